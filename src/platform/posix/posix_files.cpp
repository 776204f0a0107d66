// Files by number on POSIX descriptors.

#include "posix/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>

#include "base/failure.h"
#include "base/file_ranges.h"
#include "base/little_endian.h"
#include "posix/copy_range.h"
#include "posix/descriptor_io.h"
#include "posix/errno_failure.h"
#include "posix/paths.h"
#include "posix/unique_fd.h"

namespace zarqenta::posix {

namespace {

inline constexpr int kHighestNumber = 255;

// The number for a failed open: a missing file whose folder is missing too is a path that
// was not found.
int OpenFailureNumber(int error, const std::string& path) {
  if (error == ENOENT) {
    struct stat st {};
    if (::stat(FolderOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      return err::kPathNotFound;
    }
    return err::kFileNotFound;
  }
  return FailureNumberForErrno(error);
}

}  // namespace

struct PosixFiles::Open_ {
  UniqueFd fd;
  std::int64_t offset = 0;  // 0-based: where the next read starts
};

PosixFiles::PosixFiles() = default;
PosixFiles::~PosixFiles() = default;

namespace {

// Opens with O_NONBLOCK, so a FIFO or a device at the path cannot stall the open, refuses
// anything that is not a regular file (a folder, a FIFO, a device, a socket) with 75, then
// makes the descriptor blocking again for the reads and writes.
UniqueFd OpenRegularFile(const std::string& path, int flags) {
  UniqueFd fd;
  do {
    fd.Reset(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0600));
  } while (!fd.Valid() && errno == EINTR);
  if (!fd.Valid()) throw Failure(OpenFailureNumber(errno, path));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) throw Failure(err::kPathFileAccess);
  const int status = ::fcntl(fd.Get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) FailFromErrno(errno);
  return fd;
}

UniqueFd OpenDescriptor(const std::string& path, FileMode mode) {
  // Reading follows a symbolic link (the program's own file is reached through one).
  if (mode == FileMode::Read) return OpenRegularFile(path, O_RDONLY);
  // Never truncated here: the bytes change only once the lock is held.
  UniqueFd fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_NOFOLLOW);
  int locked;
  do {
    locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  // EWOULDBLOCK: another open file holds a lock on it.
  if (locked != 0) FailFromErrno(errno);
  return fd;
}

}  // namespace

void PosixFiles::Open(int number, const std::string& path, FileMode mode) {
  if (number < 1 || number > kHighestNumber || path.empty()) throw Failure(err::kBadFileName);
  if (open_.count(number) != 0) throw Failure(err::kFileAlreadyOpen);
  auto entry = std::make_unique<Open_>(Open_{OpenDescriptor(path, mode)});
  open_.emplace(number, std::move(entry));
}

void PosixFiles::Close(int number) {
  open_.erase(number);
}

namespace {

template <typename Map>
auto& Find(Map& open, int number) {
  auto it = open.find(number);
  if (it == open.end()) throw Failure(err::kBadFileName);
  return *it->second;
}

std::int64_t LengthOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) FailFromErrno(errno);
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace

std::int64_t PosixFiles::Length(int number) {
  return LengthOf(Find(open_, number).fd.Get());
}

std::int64_t PosixFiles::Position(int number) {
  return Find(open_, number).offset + 1;
}

void PosixFiles::Seek(int number, std::int64_t position) {
  Open_& file = Find(open_, number);
  CheckFilePosition(position);
  file.offset = position - 1;
}

std::int32_t PosixFiles::ReadInt32(int number) {
  return static_cast<std::int32_t>(LittleEndianU32(ReadBytes(number, 4), 0));
}

std::vector<std::uint8_t> PosixFiles::ReadBytes(int number, std::size_t count) {
  Open_& file = Find(open_, number);
  CheckReadInside(file.offset, count, LengthOf(file.fd.Get()));
  std::vector<std::uint8_t> bytes(count);
  ReadAll(file.fd.Get(), bytes.data(), count, file.offset);
  file.offset += static_cast<std::int64_t>(count);
  return bytes;
}

void PosixFiles::WriteBytes(int number, std::int64_t position,
                            std::span<const std::uint8_t> bytes) {
  Open_& file = Find(open_, number);
  CheckFilePosition(position);
  CheckWriteEnd(position, bytes.size());
  WriteAll(file.fd.Get(), bytes.data(), bytes.size(), position - 1);
  file.offset = position - 1 + static_cast<std::int64_t>(bytes.size());
}

void PosixFiles::CopyBytes(int from, std::int64_t fromPosition, std::int64_t count, int to,
                           std::int64_t toPosition) {
  Open_& source = Find(open_, from);
  Open_& target = Find(open_, to);
  CheckFilePosition(fromPosition);
  CheckFilePosition(toPosition);
  if (count < 0) throw Failure(err::kInvalidCall);
  CheckReadInside(fromPosition - 1, static_cast<std::uint64_t>(count), LengthOf(source.fd.Get()));
  CheckWriteEnd(toPosition, static_cast<std::uint64_t>(count));
  CopyRange(source.fd.Get(), fromPosition - 1, target.fd.Get(), toPosition - 1, count);
  source.offset = fromPosition - 1 + count;
  target.offset = toPosition - 1 + count;
}

void PosixFiles::SetLength(int number, std::int64_t length) {
  Open_& file = Find(open_, number);
  if (length < 0) throw Failure(err::kInvalidCall);
  int r;
  do {
    r = ::ftruncate(file.fd.Get(), static_cast<off_t>(length));
  } while (r != 0 && errno == EINTR);
  if (r != 0) FailFromErrno(errno);
}

UniqueFd PosixFiles::Duplicate(int number) {
  const int fd = ::fcntl(Find(open_, number).fd.Get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) FailFromErrno(errno);
  return UniqueFd(fd);
}

void PosixFiles::ShareLock(int number) {
  Open_& file = Find(open_, number);
  int r;
  do {
    r = ::flock(file.fd.Get(), LOCK_SH | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) FailFromErrno(errno);
}

void DeleteFile(const std::string& path) {
  if (path.empty()) throw Failure(err::kBadFileName);
  if (::unlink(path.c_str()) != 0) throw Failure(FailureNumberForErrno(errno));
}

}  // namespace zarqenta::posix

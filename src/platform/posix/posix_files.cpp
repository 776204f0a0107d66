// Files by number on POSIX descriptors.

#include "posix/posix_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/failure.h"
#include "posix/copy_range.h"
#include "posix/descriptor_io.h"
#include "posix/errno_failure.h"
#include "posix/paths.h"
#include "posix/unique_fd.h"

namespace zarqenta::posix {

namespace {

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

class DescriptorFile : public SystemFile {
 public:
  explicit DescriptorFile(UniqueFd fd) : fd_(std::move(fd)) {}

  int Get() const { return fd_.Get(); }

  std::int64_t Length() override {
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0) FailFromErrno(errno);
    return static_cast<std::int64_t>(st.st_size);
  }

  void ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) override {
    ReadAll(fd_.Get(), bytes.data(), bytes.size(), offset);
  }

  void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    WriteAll(fd_.Get(), bytes.data(), bytes.size(), offset);
  }

  void SetLength(std::int64_t length) override {
    int r;
    do {
      r = ::ftruncate(fd_.Get(), static_cast<off_t>(length));
    } while (r != 0 && errno == EINTR);
    if (r != 0) FailFromErrno(errno);
  }

  void ShareLock() override {
    int r;
    do {
      r = ::flock(fd_.Get(), LOCK_SH | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) FailFromErrno(errno);
  }

 private:
  UniqueFd fd_;
};

// Every file of this table is a descriptor file: it opens them all.
int DescriptorOf(SystemFile& file) {
  return static_cast<DescriptorFile&>(file).Get();
}

}  // namespace

std::unique_ptr<SystemFile> PosixFiles::OpenPath(const std::string& path, FileMode mode) {
  return std::make_unique<DescriptorFile>(OpenDescriptor(path, mode));
}

void PosixFiles::Copy(SystemFile& source, std::int64_t sourceOffset, SystemFile& target,
                      std::int64_t targetOffset, std::int64_t count) {
  CopyRange(DescriptorOf(source), sourceOffset, DescriptorOf(target), targetOffset, count);
}

UniqueFd PosixFiles::Duplicate(int number) {
  const int fd = ::fcntl(DescriptorOf(Find(number)), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) FailFromErrno(errno);
  return UniqueFd(fd);
}

void DeleteFile(const std::string& path) {
  if (path.empty()) throw Failure(err::kBadFileName);
  if (::unlink(path.c_str()) != 0) throw Failure(FailureNumberForErrno(errno));
}

}  // namespace zarqenta::posix

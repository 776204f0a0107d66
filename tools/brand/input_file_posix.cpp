/*
 * Opens, reads and identifies files through POSIX descriptors. Open takes the type, size and key
 * from the descriptor it already holds, not from the path, so they describe the very file that is
 * read later even if the name is changed meanwhile. An InputFile owns its descriptor and closes it
 * once. ReadAt takes its offset from the caller, while ReadSome moves along the descriptor's own
 * position.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/failure.h"
#include "brand/input_file.h"
#include "brand/tool_error.h"
#include "posix/descriptor_io.h"
#include "posix/unique_fd.h"

namespace zarqenta::brand {

namespace {

// What a file that is not a regular one is, for a message ("a FIFO", "a folder").
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Inode numbers repeat from one file system to another, so the device is needed beside them.
FileKey KeyOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

int Descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

InputFile InputFile::Open(const std::string& path, std::string_view option, bool followLinks) {
  posix::UniqueFd fd =
      posix::OpenFile(path, O_RDONLY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    throw std::system_error(errno, std::generic_category(), path);
  }
  if (!S_ISREG(st.st_mode)) {
    throw ToolError(path + " is " + KindOf(st.st_mode) + ", not a regular file; give a " +
                    "regular file as " + std::string(option));
  }
  return InputFile(fd.Release(), static_cast<std::int64_t>(st.st_size), KeyOf(st));
}

// The moved-from object is left with -1, since 0 is a valid descriptor; its destructor then closes
// nothing.
InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(other.size_), key_(other.key_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(Descriptor(handle_));
    handle_ = std::exchange(other.handle_, -1);
    size_ = other.size_;
    key_ = other.key_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(Descriptor(handle_));
}

void InputFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> out) const {
  posix::ReadAll(Descriptor(handle_), out.data(), out.size(), offset);
}

std::size_t InputFile::ReadSome(std::span<std::uint8_t> out) const {
  for (;;) {
    const ssize_t n = ::read(Descriptor(handle_), out.data(), out.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    // A signal that comes before any byte is read gives EINTR, and the read is tried again.
    if (errno != EINTR) throw std::system_error(errno, std::generic_category());
  }
}

OutputPlace PlaceOf(const std::string& path) {
  OutputPlace place;
  struct stat st {};
  // stat follows links and lstat does not, so both are asked. A link whose target is gone ends
  // with exists true, kind "a symbolic link" and no target.
  if (::stat(path.c_str(), &st) == 0) place.target = KeyOf(st);
  if (::lstat(path.c_str(), &st) != 0) return place;  // nothing there
  place.exists = true;
  if (!S_ISREG(st.st_mode)) place.kind = KindOf(st.st_mode);
  return place;
}

bool StandardInputIsTerminal() {
  return ::isatty(STDIN_FILENO) != 0;
}

std::size_t ReadStandardInput(std::span<std::uint8_t> out) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, out.data(), out.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw std::system_error(errno, std::generic_category());
  }
}

}  // namespace zarqenta::brand

/*
 * Moves a descriptor between owners through Release, which leaves -1 behind, so that only one
 * owner closes it.
 */
#include "posix/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zarqenta::posix {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

UniqueFd::~UniqueFd() {
  Reset();
}

int UniqueFd::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset(int fd) noexcept {
  // Descriptor 0 is valid, so only negatives count as empty.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

// Release runs before the close, so the destructor can't close a number the system has since
// reused.
int UniqueFd::Close() noexcept {
  // Never retried: on Linux the descriptor is gone even when close reports EINTR.
  const int result = ::close(Release());
  return result == 0 ? 0 : errno;
}

UniqueFd OpenFile(const std::string& path, int flags) {
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (!fd.Valid()) throw std::system_error(errno, std::generic_category(), path);
  return fd;
}

}  // namespace zarqenta::posix

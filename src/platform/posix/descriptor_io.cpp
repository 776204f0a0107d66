/*
 * Loops over pread and pwrite until the whole size is transferred, passing the offset on each
 * call, so the descriptor's own file position is neither used nor moved.
 */
#include "posix/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

#include "base/failure.h"
#include "posix/errno_failure.h"

namespace zarqenta::posix {

void WriteAll(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailFromErrno(errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
}

void ReadAll(int fd, std::uint8_t* data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailFromErrno(errno);
    }
    // Zero bytes means end of file; without this throw the loop would never end, since size would
    // stop shrinking.
    if (n == 0) throw Failure(err::kInputPastEnd);
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
}

}  // namespace zarqenta::posix

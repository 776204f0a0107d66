/*
 * Takes the part of the running program's location after the last slash, with errno cleared first
 * so that a failure is not judged by a stale value.
 */
#include "posix/own_file.h"

#include <cerrno>

#include "base/failure.h"
#include "posix/errno_failure.h"

namespace zarqenta::posix {

std::string OwnFileName() {
  errno = 0;
  const std::string location = OwnFileLocation();
  if (location.empty()) {
    if (errno == ENAMETOOLONG) throw Failure(err::kBadFileName);
    throw Failure(FailureNumberForErrno(errno));
  }
  const std::size_t slash = location.find_last_of('/');
  return slash == std::string::npos ? location : location.substr(slash + 1);
}

}  // namespace zarqenta::posix

/*
 * Finds the running program's file through its proc link: one function gives the link itself for
 * opening, the other reads its target and keeps the last path part.
 */
#include "posix/own_file.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/failure.h"
#include "posix/errno_failure.h"

namespace zarqenta::posix {

std::string OwnFilePath() {
  return "/proc/self/exe";
}

std::string OwnFileName() {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(OwnFilePath().c_str(), target.data(), target.size());
  if (n < 0) throw Failure(FailureNumberForErrno(errno));
  // readlink cuts a long target without reporting an error, so a completely filled buffer may hold
  // a shortened path and is refused.
  if (static_cast<std::size_t>(n) >= target.size()) throw Failure(err::kBadFileName);
  target.resize(static_cast<std::size_t>(n));
  // A program file removed while it runs reads back with this mark.
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.size() > kDeleted.size() &&
      std::string_view(target).substr(target.size() - kDeleted.size()) == kDeleted) {
    target.resize(target.size() - kDeleted.size());
  }
  const std::size_t slash = target.find_last_of('/');
  return slash == std::string::npos ? target : target.substr(slash + 1);
}

}  // namespace zarqenta::posix

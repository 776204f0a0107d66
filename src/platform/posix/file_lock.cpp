#include "posix/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/failure.h"
#include "posix/errno_failure.h"

namespace zarqenta::posix {

std::optional<FileLock> FileLock::TryAcquire(const std::string& path, Kind kind, bool create) {
  // A lock file that may be created is never reached through a symbolic link; an existing
  // file (the program's own, say) may be.
  const int flags = O_RDONLY | O_CLOEXEC | (create ? O_CREAT | O_NOFOLLOW : 0);
  UniqueFd fd;
  do {
    fd.Reset(::open(path.c_str(), flags, 0600));
  } while (!fd.Valid() && errno == EINTR);
  if (!fd.Valid()) throw Failure(FailureNumberForErrno(errno));
  int r;
  do {
    r = ::flock(fd.Get(), (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) return std::nullopt;
    throw Failure(FailureNumberForErrno(error));
  }
  return FileLock(std::move(fd));
}

}  // namespace zarqenta::posix

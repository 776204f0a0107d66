#include "posix/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/failure.h"
#include "posix/errno_failure.h"

namespace zarqenta::posix {

namespace {

// Whether the path still names the file open on `fd`: a lock file a clean-up removed while
// its lock was being taken no longer does.
bool PathNamesFile(const std::string& path, int fd) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

std::optional<FileLock> FileLock::OnDescriptor(UniqueFd fd, Kind kind, bool wait) {
  const int operation = (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB);
  int r;
  do {
    r = ::flock(fd.Get(), operation);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK && !wait) return std::nullopt;
    throw Failure(FailureNumberForErrno(error));
  }
  return FileLock(std::move(fd));
}

std::optional<FileLock> FileLock::TryAcquire(const std::string& path, Kind kind, bool create) {
  // A lock file that may be created is never reached through a symbolic link; an existing
  // file (the program's own, say) may be.
  const int flags = O_RDONLY | O_CLOEXEC | (create ? O_CREAT | O_NOFOLLOW : 0);
  // A clean-up removes a lock file only while it holds its lock, so once the path is made
  // again the next try holds the file the path names.
  for (int tries = 0;; ++tries) {
    UniqueFd fd;
    do {
      fd.Reset(::open(path.c_str(), flags, 0600));
    } while (!fd.Valid() && errno == EINTR);
    if (!fd.Valid()) throw Failure(FailureNumberForErrno(errno));
    std::optional<FileLock> lock = OnDescriptor(std::move(fd), kind, false);
    if (!lock || !create || PathNamesFile(path, lock->Descriptor())) return lock;
    if (tries == 8) throw Failure(err::kPathFileAccess);
  }
}

}  // namespace zarqenta::posix

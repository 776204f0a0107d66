// The working-copy and instance folders, file deletion, the program's own file and advisory
// locks on POSIX.

#include "posix/posix_host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "launch/failure.h"

namespace zarqenta::posix {

namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A folder of the program's own in the user's runtime folder: $XDG_RUNTIME_DIR/zarqenta<tail>/
// when XDG_RUNTIME_DIR is set, else /tmp/zarqenta-<uid><tail>/.
std::string RuntimeFolder(const std::string& tail) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute path counts; a relative one is not a runtime folder.
  if (runtime != nullptr && runtime[0] == '/') return WithSlash(runtime) + "zarqenta" + tail + "/";
  return "/tmp/zarqenta-" + std::to_string(::geteuid()) + tail + "/";
}

}  // namespace

std::string DefaultWorkingFolder() {
  return RuntimeFolder("");
}

std::string DefaultInstanceFolder() {
  return RuntimeFolder("-instances");
}

std::string PrepareWorkingFolder(const std::string& folder) {
  const std::string path = WithoutSlash(folder);
  if (path.empty()) throw Failure(err::kBadFileName);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    const int error = errno;
    throw Failure(error == ENOENT ? err::kPathNotFound : FailureNumberForErrno(error));
  }
  // The checks and the tightening work on the opened folder itself, so nothing can swap the
  // name for something else between them.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // ELOOP: a symbolic link; ENOTDIR: something that is not a folder.
    if (error == ELOOP || error == ENOTDIR) throw Failure(err::kPermissionDenied);
    throw Failure(FailureNumberForErrno(error));
  }
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  // A folder of ours that others may enter or write is made private again rather than
  // refused: only this user (or the administrator) can have loosened it.
  const bool tightened = ok && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  if (!ok || !tightened) throw Failure(err::kPermissionDenied);
  return path + "/";
}

void DeleteFile(const std::string& path) {
  if (path.empty()) throw Failure(err::kBadFileName);
  if (::unlink(path.c_str()) != 0) throw Failure(FailureNumberForErrno(errno));
}

std::string OwnFilePath() {
  return "/proc/self/exe";
}

std::string OwnFileName() {
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(OwnFilePath().c_str(), target.data(), target.size());
  if (n < 0) throw Failure(FailureNumberForErrno(errno));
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

std::optional<FileLock> FileLock::TryAcquire(const std::string& path, Kind kind, bool create) {
  // A lock file that may be created is never reached through a symbolic link; an existing
  // file (the program's own, say) may be.
  const int flags = O_RDONLY | O_CLOEXEC | (create ? O_CREAT | O_NOFOLLOW : 0);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw Failure(FailureNumberForErrno(errno));
  int r;
  do {
    r = ::flock(fd, (kind == Kind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw Failure(FailureNumberForErrno(error));
  }
  return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zarqenta::posix

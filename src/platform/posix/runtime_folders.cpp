// The private folders of the program in the user's runtime folder.

#include "posix/runtime_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/failure.h"
#include "base/reader_messages.h"
#include "posix/errno_failure.h"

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

std::string DefaultCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return WithSlash(cache) + "zarqenta/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return WithSlash(home) + ".cache/zarqenta/";
  return {};
}

std::vector<std::string> DefaultInstanceFolders() {
  std::vector<std::string> folders{DefaultInstanceFolder()};
  if (std::string cache = DefaultCacheFolder(); !cache.empty()) {
    cache.pop_back();  // ".../zarqenta-instances/" beside ".../zarqenta/"
    // The user's cache folder itself (~/.cache) may not be there yet; desktops make it private.
    const std::size_t end = cache.find_last_of('/');
    if (end != std::string::npos && end > 0) ::mkdir(cache.substr(0, end).c_str(), 0700);
    folders.push_back(cache + "-instances/");
  }
  return folders;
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
    // ELOOP or ENOTDIR: a symbolic link (to a folder or not), or something that is not a
    // folder.
    struct stat st {};
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(path.c_str(), &st) == 0) {
      throw UnusableFolder(path, S_ISLNK(st.st_mode) ? "is a symbolic link" : "is not a folder");
    }
    if (error == ELOOP || error == ENOTDIR) throw Failure(err::kPathFileAccess);
    throw Failure(FailureNumberForErrno(error));
  }
  struct stat st {};
  const bool read = ::fstat(fd, &st) == 0;
  const bool ours = read && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
  // A folder of ours that others may enter or write is made private again rather than
  // refused: only this user (or the administrator) can have loosened it.
  const bool tightened = ours && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  if (!read) throw Failure(err::kPathFileAccess);
  if (!ours) throw UnusableFolder(path, "belongs to another user");
  if (!tightened) throw UnusableFolder(path, "is open to other users and can't be made private");
  return path + "/";
}

std::string PrepareFirstFolder(const std::vector<std::string>& folders) {
  std::vector<Failure> refusals;
  for (const std::string& folder : folders) {
    try {
      return PrepareWorkingFolder(folder);
    } catch (const Failure& failure) {
      refusals.push_back(failure);
    }
  }
  if (refusals.size() == 1) throw refusals.front();
  throw UnusableFolders(refusals);
}

}  // namespace zarqenta::posix

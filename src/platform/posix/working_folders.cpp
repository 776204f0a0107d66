// Where working copies go: a folder per file identity in the first working folder with room,
// and the clean-up of what killed runs left there.

#include "posix/working_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/failure.h"
#include "posix/file_lock.h"
#include "posix/runtime_folders.h"
#include "posix/unique_fd.h"

namespace zarqenta::posix {

namespace {

// Room kept free beside the copy, so a full disk is never filled to its last byte.
constexpr std::int64_t kSpare = std::int64_t{1} << 20;

bool HasRoom(const std::string& folder, std::int64_t bytes) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return false;
  const auto free = static_cast<long double>(fs.f_bavail) * static_cast<long double>(fs.f_frsize);
  return free >= static_cast<long double>(bytes) + kSpare;
}

// Whether a folder entry's name can be an identity: hexadecimal digits only.
bool IsIdentityName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The private folder opened without following a link, or an empty descriptor when it is
// missing or not ours.
UniqueFd OpenOwnFolder(int at, const char* name) {
  UniqueFd fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid()) return fd;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || st.st_uid != ::geteuid()) return UniqueFd();
  return fd;
}

// The names of the entries of an open folder, "." and ".." left out; none when it can't be read.
std::vector<std::string> EntryNames(int folder) {
  std::vector<std::string> names;
  const int listFd = ::dup(folder);
  if (listFd < 0) return names;
  DIR* list = ::fdopendir(listFd);
  if (list == nullptr) {
    ::close(listFd);
    return names;
  }
  while (const dirent* entry = ::readdir(list)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(list);
  return names;
}

// Removes every entry of an identity's folder (files only: it holds nothing else), then the
// folder itself.
void RemoveIdentityFolder(int parent, const std::string& name) {
  UniqueFd folder = OpenOwnFolder(parent, name.c_str());
  if (!folder.Valid()) return;
  for (const std::string& file : EntryNames(folder.Get())) {
    ::unlinkat(folder.Get(), file.c_str(), 0);
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

std::vector<std::string> DefaultWorkingFolders() {
  std::vector<std::string> folders{DefaultWorkingFolder()};
  if (std::string cache = DefaultCacheFolder(); !cache.empty()) {
    // The user's cache folder itself (~/.cache) may not be there yet; desktops make it private.
    const std::size_t end = cache.find_last_of('/', cache.size() - 2);
    if (end != std::string::npos && end > 0) ::mkdir(cache.substr(0, end).c_str(), 0700);
    folders.push_back(cache);
  }
  return folders;
}

std::string IdentityFolder(const std::vector<std::string>& folders, std::string_view identity,
                           std::int64_t bytesNeeded) {
  if (!IsIdentityName(identity)) throw Failure(err::kBadFileName);
  bool anySafe = false;
  for (const std::string& candidate : folders) {
    std::string folder;
    try {
      folder = PrepareWorkingFolder(candidate);
    } catch (const Failure&) {
      continue;
    }
    anySafe = true;
    if (!HasRoom(folder, bytesNeeded)) continue;
    try {
      return PrepareWorkingFolder(folder + std::string(identity));
    } catch (const Failure&) {
      continue;
    }
  }
  throw Failure(anySafe ? err::kDiskFull : err::kPathFileAccess);
}

std::vector<std::string> DefaultMemoryFolders() {
  std::vector<std::string> folders;
  const std::string runtime = DefaultWorkingFolder();
  // The folder may not be there yet: its parent's file system is the one it will be on.
  const std::size_t end = runtime.find_last_of('/', runtime.size() - 2);
  if (end != std::string::npos && IsInMemory(end == 0 ? "/" : runtime.substr(0, end))) {
    folders.push_back(runtime);
  } else if (IsInMemory("/dev/shm")) {
    folders.push_back("/dev/shm/zarqenta-" + std::to_string(::geteuid()) + "/");
  }
  return folders;
}

std::string MemoryIdentityFolder(const std::vector<std::string>& folders, std::string_view identity,
                                 std::int64_t bytesNeeded) {
  std::vector<std::string> inMemory;
  bool anyUnsafe = false;
  for (const std::string& candidate : folders) {
    try {
      // Checked on the folder itself once it is made and known to be ours.
      const std::string folder = PrepareWorkingFolder(candidate);
      if (IsInMemory(folder)) inMemory.push_back(folder);
    } catch (const Failure&) {
      anyUnsafe = true;
    }
  }
  if (inMemory.empty()) {
    throw Failure(anyUnsafe ? err::kPathFileAccess : err::kNoMemoryFolder);
  }
  try {
    return IdentityFolder(inMemory, identity, bytesNeeded);
  } catch (const Failure& failure) {
    if (failure.Number() == err::kDiskFull) throw Failure(err::kNoMemoryFolder);
    throw;
  }
}

std::string InstanceLockPath(const std::string& instanceFolder, std::string_view identity) {
  return instanceFolder + std::string(identity) + ".lock";
}

void RemoveLeftCopies(const std::vector<std::string>& folders, const std::string& instanceFolder) {
  for (const std::string& candidate : folders) {
    UniqueFd parent = OpenOwnFolder(AT_FDCWD, candidate.c_str());
    if (!parent.Valid()) continue;
    for (const std::string& identity : EntryNames(parent.Get())) {
      if (!IsIdentityName(identity)) continue;
      std::optional<FileLock> lock;
      try {
        lock = FileLock::TryAcquire(InstanceLockPath(instanceFolder, identity),
                                    FileLock::Kind::Exclusive, true);
      } catch (const Failure&) {
        continue;
      }
      // Held: that file is open in a running viewer.
      if (!lock) continue;
      RemoveIdentityFolder(parent.Get(), identity);
    }
  }
}

}  // namespace zarqenta::posix

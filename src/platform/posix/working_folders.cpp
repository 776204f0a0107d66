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
#include "base/reader_messages.h"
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

// Whether a folder entry's name can be an instance lock: an identity and ".lock".
bool IsLockName(std::string_view name) {
  constexpr std::string_view kTail = ".lock";
  return name.size() > kTail.size() && name.ends_with(kTail) &&
         IsIdentityName(name.substr(0, name.size() - kTail.size()));
}

// Removes a file of `folder` whose own lock can be taken, while holding it: a working copy is
// locked by its viewer from its creation to its deletion, a lock file by its viewer for the
// run. A file held, or anything that is not a regular file, stays. `companion`, when given,
// names a file that goes with it (a lock's published window), removed first, under the lock.
void RemoveUnheldFile(int folder, const std::string& name, const std::string& companion = {}) {
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
  std::optional<FileLock> lock;
  try {
    lock = FileLock::OnDescriptor(std::move(fd), FileLock::Kind::Exclusive, false);
  } catch (const Failure&) {
    return;
  }
  if (!lock) return;
  // The name may have been given to another file meanwhile: only the one locked goes.
  struct stat named {};
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
    return;
  }
  if (!companion.empty()) ::unlinkat(folder, companion.c_str(), 0);
  ::unlinkat(folder, name.c_str(), 0);
}

// Clears an identity's folder of what no running viewer holds. A viewer holds the folder
// itself (IdentityFolder's hold) from before its copy is made, and the copy by its own lock;
// the folder is cleared only under its exclusive lock, and goes when that leaves it empty.
void ClearIdentityFolder(int parent, const std::string& name) {
  UniqueFd folder = OpenOwnFolder(parent, name.c_str());
  if (!folder.Valid()) return;
  std::optional<FileLock> held;
  try {
    held = FileLock::OnDescriptor(std::move(folder), FileLock::Kind::Exclusive, false);
  } catch (const Failure&) {
    return;
  }
  if (!held) return;
  for (const std::string& file : EntryNames(held->Descriptor())) {
    RemoveUnheldFile(held->Descriptor(), file);
  }
  // Fails (ENOTEMPTY) while a copy is still held there.
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// The identity's folder opened and held with a shared lock, so no clean-up clears it; retried
// when a clean-up removed it between its making and the hold.
FileLock HoldIdentityFolder(const std::string& folder) {
  for (int tries = 0;; ++tries) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) throw Failure(err::kPathFileAccess);
    std::optional<FileLock> lock =
        FileLock::OnDescriptor(std::move(fd), FileLock::Kind::Shared, true);
    struct stat st {};
    if (::fstat(lock->Descriptor(), &st) != 0) throw Failure(err::kPathFileAccess);
    if (st.st_nlink > 0 && st.st_uid == ::geteuid()) return std::move(*lock);
    if (tries == 8 || st.st_uid != ::geteuid()) throw Failure(err::kPathFileAccess);
    PrepareWorkingFolder(folder);
  }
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
                           std::int64_t bytesNeeded, std::optional<FileLock>* hold) {
  if (!IsIdentityName(identity)) throw Failure(err::kBadFileName);
  bool anyFull = false;
  std::vector<Failure> refusals;
  for (const std::string& candidate : folders) {
    std::string folder;
    try {
      folder = PrepareWorkingFolder(candidate);
    } catch (const Failure& failure) {
      refusals.push_back(failure);
      continue;
    }
    if (!HasRoom(folder, bytesNeeded)) {
      anyFull = true;
      continue;
    }
    try {
      std::string identityFolder = PrepareWorkingFolder(folder + std::string(identity));
      if (hold != nullptr) *hold = HoldIdentityFolder(identityFolder);
      return identityFolder;
    } catch (const Failure& failure) {
      refusals.push_back(failure);
      continue;
    }
  }
  if (anyFull) throw Failure(err::kDiskFull);
  throw UnusableFolders(refusals);
}

std::vector<std::string> DefaultMemoryFolders() {
  return MemoryFolders(DefaultWorkingFolder(), "/dev/shm");
}

namespace {

// The start of the name of a private memory folder: zarqenta-<uid>-, then mkdtemp's six.
std::string PrivateFolderPrefix() {
  return "zarqenta-" + std::to_string(::geteuid()) + "-";
}

bool IsPrivateFolderName(std::string_view name) {
  const std::string prefix = PrivateFolderPrefix();
  return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

// The reader's private folders in `root` (made by MakePrivateFolder), ours and no link.
std::vector<std::string> PrivateFolders(const std::string& root) {
  std::vector<std::string> found;
  UniqueFd parent = OpenOwnFolder(AT_FDCWD, root.c_str());
  // The root itself is shared (/dev/shm): it is opened as a folder, whoever owns it.
  if (!parent.Valid()) parent = UniqueFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.Valid()) return found;
  for (const std::string& name : EntryNames(parent.Get())) {
    if (IsPrivateFolderName(name) && OpenOwnFolder(parent.Get(), name.c_str()).Valid()) {
      found.push_back(root + "/" + name + "/");
    }
  }
  return found;
}

// A new private folder in `parent`, 0700 by mkdtemp, or none.
std::optional<std::string> MakePrivateFolder(const std::string& parent) {
  std::string name = parent + "/" + PrivateFolderPrefix() + "XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) return std::nullopt;
  return name + "/";
}

// The folder a candidate folder lies in, without its slash ("/dev/shm" of "/dev/shm/x/").
std::string ParentOf(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t end = path.find_last_of('/');
  if (end == std::string::npos) return ".";
  return end == 0 ? "/" : path.substr(0, end);
}

}  // namespace

std::vector<std::string> MemoryFolders(const std::string& runtimeFolder,
                                       const std::string& memoryRoot) {
  std::vector<std::string> folders;
  // The folder may not be there yet: its parent's file system is the one it will be on.
  const std::size_t end = runtimeFolder.find_last_of('/', runtimeFolder.size() - 2);
  if (end != std::string::npos && IsInMemory(end == 0 ? "/" : runtimeFolder.substr(0, end))) {
    folders.push_back(runtimeFolder);
  }
  // Also where the runtime folder is held in memory: it may be someone else's.
  if (IsInMemory(memoryRoot)) {
    folders.push_back(memoryRoot + "/zarqenta-" + std::to_string(::geteuid()) + "/");
    for (std::string& own : PrivateFolders(memoryRoot)) folders.push_back(std::move(own));
  }
  return folders;
}

std::string MemoryIdentityFolder(const std::vector<std::string>& folders, std::string_view identity,
                                 std::int64_t bytesNeeded, std::optional<FileLock>* hold) {
  std::vector<std::string> inMemory;
  std::vector<Failure> refusals;
  for (const std::string& candidate : folders) {
    try {
      // Checked on the folder itself once it is made and known to be ours.
      const std::string folder = PrepareWorkingFolder(candidate);
      if (IsInMemory(folder)) inMemory.push_back(folder);
    } catch (const Failure& failure) {
      refusals.push_back(failure);
    }
  }
  if (inMemory.empty() && !refusals.empty()) {
    // Every folder of a known name was refused: one of a name no one could take beforehand.
    for (const std::string& candidate : folders) {
      const std::string parent = ParentOf(candidate);
      if (!IsInMemory(parent)) continue;
      if (const std::optional<std::string> made = MakePrivateFolder(parent)) {
        try {
          inMemory.push_back(PrepareWorkingFolder(*made));
        } catch (const Failure&) {
          continue;
        }
        break;
      }
    }
  }
  if (inMemory.empty()) {
    if (refusals.empty()) throw Failure(err::kNoMemoryFolder);
    throw UnusableFolders(refusals);
  }
  try {
    return IdentityFolder(inMemory, identity, bytesNeeded, hold);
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
      if (IsIdentityName(identity)) ClearIdentityFolder(parent.Get(), identity);
    }
  }
  // The lock files of runs that ended, each removed under its own lock; a start that opened
  // one meanwhile takes a new one (FileLock::TryAcquire).
  UniqueFd locks = OpenOwnFolder(AT_FDCWD, instanceFolder.c_str());
  if (!locks.Valid()) return;
  for (const std::string& name : EntryNames(locks.Get())) {
    if (IsLockName(name)) RemoveUnheldFile(locks.Get(), name, name + ".window");
  }
}

}  // namespace zarqenta::posix

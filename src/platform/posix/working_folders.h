#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix/file_lock.h"
#include "posix/system.h"  // IsInMemory: whether a path's file system is held in memory

namespace zarqenta::posix {

// The folders working copies may go to, in the order they are tried: the runtime working
// folder (DefaultWorkingFolder), then the cache folder (DefaultCacheFolder) when there is one,
// whose parent (~/.cache) is made (0700) when missing.
std::vector<std::string> DefaultWorkingFolders();

// The folder of a file's identity inside the first of `folders` that is safe to use and whose
// file system has room for `bytesNeeded` more bytes, created (0700) and checked like its
// parent. Ends with "/". Fails with 75 when no folder is safe, naming each folder refused and
// why (PrepareFirstFolder), 61 when none has room. Given `hold`, the folder is held there
// (a shared lock on it) from before anything is made in it, so no other start's clean-up
// (RemoveLeftCopies) removes it while the lock is kept.
std::string IdentityFolder(const std::vector<std::string>& folders, std::string_view identity,
                           std::int64_t bytesNeeded, std::optional<FileLock>* hold = nullptr);

// MemoryFolders of the runtime working folder and /dev/shm.
std::vector<std::string> DefaultMemoryFolders();

// The folders a copy that must never reach a disk may go to, in the order they are tried:
// `runtimeFolder` when its file system is held in memory, then <memoryRoot>/zarqenta-<uid>/
// when `memoryRoot` is held in memory, so either serves when the other is not the reader's,
// then the reader's own private folders there that an earlier start made
// (<memoryRoot>/zarqenta-<uid>-XXXXXX/, see MemoryIdentityFolder); none when neither is in
// memory.
std::vector<std::string> MemoryFolders(const std::string& runtimeFolder,
                                       const std::string& memoryRoot);

// IdentityFolder over `folders`, taking only a folder whose file system is held in memory.
// When every one of them is refused (another user made it first, say), a private folder of a
// name no one can take beforehand (mkdtemp: <parent>/zarqenta-<uid>-XXXXXX/) is made beside
// the first refused one whose parent is held in memory, and taken. Fails with 1003 when no
// such folder has room (or there is none), 75 naming the folders refused when none is safe
// and no private one can be made.
std::string MemoryIdentityFolder(const std::vector<std::string>& folders, std::string_view identity,
                                 std::int64_t bytesNeeded, std::optional<FileLock>* hold = nullptr);

// The single-instance lock of a file's identity in the instance folder.
std::string InstanceLockPath(const std::string& instanceFolder, std::string_view identity);

// Removes what a run that ended (or was killed) left, whichever session or instance folder it
// had: in each identity's folder of `folders`, every file whose own lock can be taken (a
// working copy is locked from its creation to its deletion), removed under that lock, and the
// folder itself once empty, while no viewer holds the folder (IdentityFolder's hold); in
// `instanceFolder`, every lock file whose lock can be taken, under it. What a running viewer
// holds stays. Folders that are missing, not ours, or reached through a link are passed over.
void RemoveLeftCopies(const std::vector<std::string>& folders, const std::string& instanceFolder);

}  // namespace zarqenta::posix

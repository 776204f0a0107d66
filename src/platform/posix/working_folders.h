#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "posix/system.h"  // IsInMemory: whether a path's file system is held in memory

namespace zarqenta::posix {

// The folders working copies may go to, in the order they are tried: the runtime working
// folder (DefaultWorkingFolder), then the cache folder (DefaultCacheFolder) when there is one,
// whose parent (~/.cache) is made (0700) when missing.
std::vector<std::string> DefaultWorkingFolders();

// The folder of a file's identity inside the first of `folders` that is safe to use and whose
// file system has room for `bytesNeeded` more bytes, created (0700) and checked like its
// parent. Ends with "/". Fails with 75 when no folder is safe, 61 when none has room.
std::string IdentityFolder(const std::vector<std::string>& folders, std::string_view identity,
                           std::int64_t bytesNeeded);

// The folders a copy that must never reach a disk may go to: the runtime working folder when
// its file system is held in memory, else /dev/shm/zarqenta-<uid>/ when /dev/shm is; none
// when neither is.
std::vector<std::string> DefaultMemoryFolders();

// IdentityFolder over `folders`, taking only a folder whose file system is held in memory.
// Fails with 1003 when no such folder has room (or there is none), 75 when none is safe.
std::string MemoryIdentityFolder(const std::vector<std::string>& folders, std::string_view identity,
                                 std::int64_t bytesNeeded);

// The single-instance lock of a file's identity in the instance folder.
std::string InstanceLockPath(const std::string& instanceFolder, std::string_view identity);

// Removes what a killed run left in `folders`: the folder of every identity whose instance
// lock no process holds, with the files in it. The lock is held while they go, so no new run
// of that file starts meanwhile. Folders that are missing, not ours, or reached through a link
// are passed over.
void RemoveLeftCopies(const std::vector<std::string>& folders, const std::string& instanceFolder);

}  // namespace zarqenta::posix

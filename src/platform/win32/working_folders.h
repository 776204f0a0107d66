#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarqenta::win32 {

// The folder for working copies: %LOCALAPPDATA%\Zarqenta\, whose parent Windows keeps for
// this user alone. Fails with 75 when LOCALAPPDATA is not set to an absolute path.
std::string DefaultWorkingFolder();

// Creates the folder when missing and checks it: a reparse point (a symbolic link, a junction
// or a mount point), which would lead the copies somewhere else, or something that is not a
// folder fails with 75; a missing parent with 76. Returns the path ending with a separator
// (win32::WithSeparator).
std::string PrepareWorkingFolder(const std::string& folder);

// The folder of a file's identity inside the first of `folders` that is safe to use and whose
// disk has room for `bytesNeeded` more bytes, created and checked like its parent. Fails with
// 75 when no folder is safe, 61 when none has room, 52 for an identity that is not
// hexadecimal.
std::string IdentityFolder(const std::vector<std::string>& folders, std::string_view identity,
                           std::int64_t bytesNeeded);

// Removes what a killed run left in `folders`: the folder of every identity whose instance
// mutex no process holds, with the files in it. The mutex is held while they go, so no new run
// of that file starts meanwhile; a file another program holds open stays. Reparse points are
// passed over, never followed.
void RemoveLeftCopies(const std::vector<std::string>& folders);

}  // namespace zarqenta::win32

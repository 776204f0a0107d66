#pragma once

#include <string>
#include <vector>

namespace zarqenta::posix {

// The folder for working copies: $XDG_RUNTIME_DIR/zarqenta/ when XDG_RUNTIME_DIR is set,
// else /tmp/zarqenta-<uid>/. Ends with "/".
std::string DefaultWorkingFolder();

// The folder for the single-instance locks, beside the working folder and never the same, so
// no working-copy name can meet a lock: $XDG_RUNTIME_DIR/zarqenta-instances/ when
// XDG_RUNTIME_DIR is set, else /tmp/zarqenta-<uid>-instances/. Ends with "/".
std::string DefaultInstanceFolder();

// The folders the single-instance locks may go to, in the order they are tried: the instance
// folder above, then $XDG_CACHE_HOME/zarqenta-instances/ (else
// $HOME/.cache/zarqenta-instances/) for when the first can't be used (PrepareFirstFolder).
std::vector<std::string> DefaultInstanceFolders();

// The folder for working copies that the runtime folder has no room for:
// $XDG_CACHE_HOME/zarqenta/, else $HOME/.cache/zarqenta/; empty when neither is an absolute
// path. Ends with "/".
std::string DefaultCacheFolder();

// Creates the folder (mode 0700) when missing and checks it: a symbolic link, something that
// is not a directory, or a folder not owned by this user fails with 75, whose description
// names the folder and why (UnusableFolder of base/reader_messages.h); a folder of ours that
// others may enter is made private again (75 when it can't be). A missing parent fails with
// 76. Returns the path ending with "/". Used for the working folder and the instance folder
// alike.
std::string PrepareWorkingFolder(const std::string& folder);

// The first of `folders` that PrepareWorkingFolder accepts, prepared. When none is, fails with
// the one failure, or 75 naming every folder refused and why.
std::string PrepareFirstFolder(const std::vector<std::string>& folders);

}  // namespace zarqenta::posix

#pragma once

#include <string>

namespace zarqenta::posix {

// The folder for working copies: $XDG_RUNTIME_DIR/zarqenta/ when XDG_RUNTIME_DIR is set,
// else /tmp/zarqenta-<uid>/. Ends with "/".
std::string DefaultWorkingFolder();

// The folder for the single-instance locks, beside the working folder and never the same, so
// no working-copy name can meet a lock: $XDG_RUNTIME_DIR/zarqenta-instances/ when
// XDG_RUNTIME_DIR is set, else /tmp/zarqenta-<uid>-instances/. Ends with "/".
std::string DefaultInstanceFolder();

// The folder for working copies that the runtime folder has no room for:
// $XDG_CACHE_HOME/zarqenta/, else $HOME/.cache/zarqenta/; empty when neither is an absolute
// path. Ends with "/".
std::string DefaultCacheFolder();

// Creates the folder (mode 0700) when missing and checks it: a symbolic link, something that
// is not a directory, or a folder not owned by this user fails with 75; a folder of ours that
// others may enter is made private again. Returns the path
// ending with "/". Used for the working folder and the instance folder alike.
std::string PrepareWorkingFolder(const std::string& folder);

}  // namespace zarqenta::posix

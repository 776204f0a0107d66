#pragma once

#include <string>

#include "posix/system.h"  // OwnFilePath: the path that opens the file this process started from

namespace zarqenta::posix {

// The file name (no folder) of the file this process was started from.
std::string OwnFileName();

}  // namespace zarqenta::posix

#pragma once

#include <string>

namespace zarqenta::posix {

// The path that opens the file this process was started from.
std::string OwnFilePath();  // "/proc/self/exe"
// The file name (no folder) of the file this process was started from.
std::string OwnFileName();

}  // namespace zarqenta::posix

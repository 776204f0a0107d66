#pragma once

#include <string>

namespace zarqenta::win32 {

// The path of the file this process was started from (GetModuleFileNameW), in UTF-8.
std::string OwnFilePath();

}  // namespace zarqenta::win32

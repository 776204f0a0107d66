#pragma once

#include <string>

namespace zarqenta::posix {

// The folder part of a path: "." for a bare name, "/" for a name in the root folder.
std::string FolderOf(const std::string& path);
// The last part of a path, trailing slashes aside.
std::string FileNameOf(const std::string& path);

}  // namespace zarqenta::posix

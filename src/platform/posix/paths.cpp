/*
 * Splits paths by their text alone, without asking the file system.
 */
#include "posix/paths.h"

namespace zarqenta::posix {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // The path "/" keeps its one slash in the loop above and so yields an empty name.
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace zarqenta::posix

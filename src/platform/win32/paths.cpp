/*
 * Splits and completes Windows paths as plain text, without asking the file system whether they
 * exist.
 */
#include "win32/paths.h"

#include <string_view>

namespace zarqenta::win32 {

namespace {

constexpr std::string_view kSeparators = "\\/";

bool IsSeparator(char c) {
  return kSeparators.find(c) != std::string_view::npos;
}

}  // namespace

std::string FileNameOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && IsSeparator(p.back())) p.pop_back();
  std::size_t start = 0;
  // "C:a.pdf" has no separator, so the name starts at 2, after the drive.
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    start = 2;
  }
  const std::size_t last = p.find_last_of(kSeparators);
  // For "C:\docs\a.pdf" the last separator is at 7, which moves the start from 2 to 8.
  if (last != std::string::npos && last + 1 > start) start = last + 1;
  return p.substr(start);
}

std::string WithSeparator(std::string path) {
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  const std::size_t last = path.find_last_of(kSeparators);
  path += last == std::string::npos ? '\\' : path[last];
  return path;
}

}  // namespace zarqenta::win32

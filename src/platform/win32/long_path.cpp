#include "win32/long_path.h"

#include <windows.h>

#include <vector>

#include "win32/wide_text.h"

namespace zarqenta::win32 {

namespace {

// Below this a path is given as it is: CreateDirectoryW's own limit is MAX_PATH less the 12
// characters of an 8.3 name, so a folder's path is prefixed from there on.
constexpr std::size_t kPrefixFrom = MAX_PATH - 12;

constexpr std::wstring_view kPrefix = L"\\\\?\\";
constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";

}  // namespace

std::wstring PrefixedPath(std::wstring_view absolute) {
  if (absolute.starts_with(kPrefix) || absolute.starts_with(L"\\\\.\\")) {
    return std::wstring(absolute);
  }
  if (absolute.starts_with(L"\\\\"))
    return std::wstring(kUncPrefix) + std::wstring(absolute.substr(2));
  return std::wstring(kPrefix) + std::wstring(absolute);
}

std::wstring LongPath(std::string_view utf8) {
  std::wstring wide = Wide(utf8);
  if (wide.size() < kPrefixFrom || wide.starts_with(kPrefix)) return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::vector<wchar_t> full(needed);
  const DWORD written = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return wide;
  return PrefixedPath(std::wstring_view(full.data(), written));
}

}  // namespace zarqenta::win32

#pragma once

// A path as Windows' wide file calls take it at any length. Those calls stop at MAX_PATH (260
// characters) unless the path is in the \\?\ form, which they take as it is, up to 32767: no
// "." or ".." resolved, no "/" read as a separator. A path that would reach the limit is
// therefore made absolute and normalized first (GetFullPathNameW), then given the prefix
// (\\?\C:\... or \\?\UNC\server\share\...). A shorter path is left as it is.

#include <string>
#include <string_view>

namespace zarqenta::win32 {

// The wide path the file calls are given for a UTF-8 path. A text that is not valid UTF-8
// fails with 52, as Wide does.
std::wstring LongPath(std::string_view utf8);

// The prefixed form of an absolute, normalized wide path (the part of LongPath that needs no
// system call).
std::wstring PrefixedPath(std::wstring_view absolute);

}  // namespace zarqenta::win32

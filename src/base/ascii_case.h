#pragma once

// Letter case as addresses and names compare it: ASCII letters only, whatever the locale.

#include <string>
#include <string_view>

namespace zarqenta {

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

}  // namespace zarqenta

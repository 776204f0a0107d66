#pragma once

#include <cstddef>
#include <string>

namespace zarqenta {

// Overwrites a text's whole buffer in a way the compiler may not leave out, then empties it:
// for passwords, which are never kept.
inline void WipeText(std::string& text) {
  text.resize(text.capacity());
  volatile char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  text.clear();
}

}  // namespace zarqenta

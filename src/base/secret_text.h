#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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

// Overwrites the bytes with zeros in a way the compiler may not leave out: for a buffer that
// held a password.
inline void WipeBytes(std::span<std::uint8_t> bytes) {
  volatile std::uint8_t* data = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) data[i] = 0;
}

}  // namespace zarqenta

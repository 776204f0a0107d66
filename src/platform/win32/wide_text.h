#pragma once

// Paths and texts cross into Windows as UTF-16 and come back as UTF-8, here and nowhere else:
// everything above the platform holds UTF-8.

#include <string>
#include <string_view>

namespace zarqenta::win32 {

// UTF-8 to UTF-16. A text that is not valid UTF-8 fails with 52: it names no file.
std::wstring Wide(std::string_view utf8);

// UTF-16 to UTF-8. A lone surrogate, which Windows allows in names, becomes U+FFFD.
std::string Utf8(std::wstring_view wide);

}  // namespace zarqenta::win32

/*
 * Converts between UTF-8 and UTF-16 in two calls each way: the first measures the result, the
 * second fills a string of that size. The lengths are passed explicitly, so no terminating null is
 * counted or added.
 */
#include "win32/wide_text.h"

#include <windows.h>

#include <limits>

#include "base/failure.h"

namespace zarqenta::win32 {

std::wstring Wide(std::string_view utf8) {
  // Windows refuses a length of 0, which would otherwise look like invalid text.
  if (utf8.empty()) return {};
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw Failure(err::kBadFileName);
  }
  const int bytes = static_cast<int>(utf8.size());
  const int units =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, nullptr, 0);
  if (units <= 0) throw Failure(err::kBadFileName);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, wide.data(), units);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // One UTF-16 unit gives at most 3 UTF-8 bytes, so with this bound the byte count still fits an
  // int.
  if (wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 3)) {
    throw Failure(err::kBadFileName);
  }
  const int units = static_cast<int>(wide.size());
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) throw Failure(err::kBadFileName);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

}  // namespace zarqenta::win32

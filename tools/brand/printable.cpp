#include "brand/printable.h"

#include <cstdio>

#include "brand/writer.h"

namespace zarqenta::brand {

namespace {

void AppendEscape(std::string& out, char32_t codePoint) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(codePoint));
  out += buf;
}

// Whether a code point of text is written as an escape (\xNN or \uNNNN).
bool WrittenAsEscape(const CodePoint& c);

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether `text` holds `count` hex digits from `at`.
bool HexDigitsAt(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsHexDigit(text[i])) return false;
  }
  return true;
}

// Whether a backslash followed by text[next...] would read as one of the escapes Printable
// writes (\xNN, \uNNNN), or stands before a character written as one: only then is it doubled,
// so that a Windows path (C:\Users\..., \\server\share\...) prints as it is typed and can be
// pasted back.
bool BackslashMustBeDoubled(std::string_view text, std::size_t next) {
  if (next >= text.size()) return false;
  const char c = text[next];
  if (c == 'x') return HexDigitsAt(text, next + 1, 2);
  if (c == 'u') return HexDigitsAt(text, next + 1, 4);
  return WrittenAsEscape(CodePointAt(text, next));
}

bool WrittenAsEscape(const CodePoint& c) {
  return c.length == 0 || c.value < 0x20 || c.value == 0x7F || IsDisplayControl(c.value);
}

}  // namespace

bool IsDisplayControl(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string Printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const CodePoint c = CodePointAt(text, i);
    const auto byte = static_cast<unsigned char>(text[i]);
    if (c.length == 0 || c.value < 0x20 || c.value == 0x7F) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", byte);
      out += buf;
      ++i;
      continue;
    }
    if (c.value == '\\' && BackslashMustBeDoubled(text, i + 1)) {
      out += "\\\\";
    } else if (IsDisplayControl(c.value)) {
      AppendEscape(out, c.value);
    } else {
      out.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

std::string EscapeDisplayControls(std::string_view json) {
  std::string out;
  for (std::size_t i = 0; i < json.size();) {
    const CodePoint c = CodePointAt(json, i);
    // Bytes that form no valid sequence go to the other branch and are copied unchanged.
    if (c.length != 0 && IsDisplayControl(c.value)) {
      AppendEscape(out, c.value);
      i += c.length;
    } else {
      out += json[i];
      ++i;
    }
  }
  return out;
}

}  // namespace zarqenta::brand

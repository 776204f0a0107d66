#include "win32/windows_file_name.h"

#include <array>

#include "base/file_name.h"

namespace zarqenta::win32 {

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// COM and LPT take one digit, or a superscript one, two or three (UTF-8).
bool IsPortNumber(std::string_view tail) {
  if (tail.size() == 1) return tail[0] >= '0' && tail[0] <= '9';
  return tail == "\xC2\xB9" || tail == "\xC2\xB2" || tail == "\xC2\xB3";
}

bool IsDeviceName(std::string_view stem) {
  constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                        "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (SameLetters(stem, device)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view head = stem.substr(0, 3);
  return (SameLetters(head, "COM") || SameLetters(head, "LPT")) && IsPortNumber(stem.substr(3));
}

}  // namespace

bool IsWindowsFileName(std::string_view name) {
  if (name.empty() || !IsPlainFileName(name)) return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  // The device is read from the part before the first dot, spaces at its end left out.
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  return !IsDeviceName(stem);
}

}  // namespace zarqenta::win32

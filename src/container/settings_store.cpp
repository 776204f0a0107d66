#include "container/settings_store.h"

#include <cstddef>

namespace zarqenta {

namespace {

// The next code point of UTF-8 text at `i`, moving `i` past it. A byte that does not begin a
// well-formed sequence stands for itself, mapped above the Unicode range so that it equals
// only the same byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  std::size_t extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07;
  } else {
    ++i;
    return 0x110000 + lead;
  }
  if (i + extra >= s.size()) {
    ++i;
    return 0x110000 + lead;
  }
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto cont = static_cast<unsigned char>(s[i + k]);
    if ((cont & 0xC0) != 0x80) {
      ++i;
      return 0x110000 + lead;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  i += extra + 1;
  return c;
}

// Simple case folding for the letters of ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic; every other character folds to itself.
char32_t Fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0x80) return c;
  if (c == 0xB5) return 0x3BC;  // micro sign
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;  // no simple fold
    if (c == 0x178) return 0xFF;
    if (c == 0x17F) return 's';
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    const bool isUpper = oddUpper ? (c % 2 == 1) : (c % 2 == 0);
    return isUpper ? c + 1 : c;
  }
  if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 0x20;
  if (c == 0x3C2) return 0x3C3;  // final sigma
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  return c;
}

}  // namespace

bool SameSettingName(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (Fold(NextCodePoint(a, i)) != Fold(NextCodePoint(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

void SettingsStore::Replace(std::span<const std::uint8_t> block) {
  // Decoded in full before anything is replaced: a damaged block leaves the old content.
  entries_ = DecodeSettingsBlock(block);
}

Value SettingsStore::Read(std::string_view name, const std::optional<Value>& byDefault) const {
  // The first entry in ring order wins when a name occurs more than once.
  for (const SettingsEntry& entry : entries_) {
    if (SameSettingName(entry.name, name)) return entry.value;
  }
  return byDefault.value_or(Value());
}

}  // namespace zarqenta

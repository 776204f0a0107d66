/*
 * Decodes strictly: text is turned into bytes through a small bit buffer, and the first
 * irregularity gives no value at all.
 */
#include "base/base64.h"

namespace zarqenta {

namespace {

int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // Only the last two characters can count as padding; an '=' further forward reaches SextetOf and
  // is refused, as in "====".
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  const std::size_t sextets = text.size() - padding;
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < sextets; ++i) {
    const int value = SextetOf(text[i]);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    // At most one byte is ready per character. For "TWE=", 19 and 22 make 1238 in 12 bits: 77 goes
    // out and 6 stays in 4 bits.
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> held));
      bits &= (1u << held) - 1;
    }
  }
  // What the last character carries beyond the last byte must be zero: one text, one value.
  if (bits != 0) return std::nullopt;
  return out;
}

}  // namespace zarqenta

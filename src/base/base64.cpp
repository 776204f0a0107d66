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

// Decodes `text` a byte at a time into `put`; false for text that is not base64.
template <typename Put>
bool Decode(std::string_view text, const Put& put) {
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  const std::size_t sextets = text.size() - padding;
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < sextets; ++i) {
    const int value = SextetOf(text[i]);
    if (value < 0) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      put(static_cast<std::uint8_t>(bits >> held));
      bits &= (1u << held) - 1;
    }
  }
  // What the last character carries beyond the last byte must be zero: one text, one value.
  return bits == 0;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  if (!Decode(text, [&out](std::uint8_t byte) { out.push_back(byte); })) return std::nullopt;
  return out;
}

std::optional<Secret> DecodeBase64Secret(std::string_view text) {
  // Room for every byte the text can hold, so the buffer never moves while it fills.
  Secret out = Secret::OfSize(text.size() / 4 * 3);
  std::size_t written = 0;
  const std::span<std::uint8_t> bytes = out.Writable();
  if (!Decode(text, [&](std::uint8_t byte) { bytes[written++] = byte; })) return std::nullopt;
  out.Truncate(written);
  return out;
}

}  // namespace zarqenta

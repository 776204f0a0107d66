/*
 * Turns messages into datagram bytes and back, keeping no state. Encode dispatches on the
 * variant's type and builds the bytes with Put, WithAddress and WithExtents; Decode dispatches on
 * the first byte and reads fields back with Take and AddressOf. Both depend on the same kind
 * numbers, field order and extent range, so a layout change in one needs the same change in the
 * other.
 */
#include "web/process/web_process_messages.h"

#include <type_traits>

namespace zarqenta::desktop::web_process {

namespace {

// The first byte of a message. Both processes must agree on these numbers; 0 is no kind, so Decode
// refuses it.
enum Kind : std::uint8_t {
  kEmbed = 1,
  kNavigate = 2,
  kResize = 3,
  kReady = 4,
  kOpenLink = 5,
  kFocus = 6,
  kFocused = 7,
  kFocusLeft = 8,
};

// Two 32-bit numbers, width then height. Decode's length checks rely on this matching what
// WithExtents writes.
constexpr std::size_t kExtentsBytes = 8;
constexpr std::size_t kWindowBytes = 8;

// Zero passes, so a view with no area yet can still be described. Take can yield negative numbers,
// hence the lower bound.
bool ExtentsFit(std::int32_t width, std::int32_t height) {
  return width >= 0 && width <= kMaxExtent && height >= 0 && height <= kMaxExtent;
}

// Appends the lowest byte first, whatever the machine's byte order: a 32-bit 300 (0x12c) becomes
// 2c 01 00 00.
template <typename Number>
void Put(std::vector<std::uint8_t>& out, Number value) {
  using Unsigned = std::make_unsigned_t<Number>;
  auto bits = static_cast<Unsigned>(value);
  for (std::size_t i = 0; i < sizeof(Number); ++i) {
    out.push_back(static_cast<std::uint8_t>(bits & 0xffu));
    bits = static_cast<Unsigned>(bits >> 8);
  }
}

// Reverses Put by starting from the highest byte: 2c 01 00 00 gives 300 again. The span is not
// bounds-checked, so the caller must have checked its length first.
template <typename Number>
Number Take(std::span<const std::uint8_t> bytes, std::size_t at) {
  using Unsigned = std::make_unsigned_t<Number>;
  Unsigned bits = 0;
  for (std::size_t i = sizeof(Number); i > 0; --i) {
    bits = static_cast<Unsigned>((bits << 8) | bytes[at + i - 1]);
  }
  return static_cast<Number>(bits);
}

std::vector<std::uint8_t> WithAddress(Kind kind, const std::string& address) {
  // The added 1 is the kind byte, so the longest address is 65535 bytes.
  if (address.empty() || address.size() + 1 > kMaxMessageBytes) return {};
  std::vector<std::uint8_t> out{kind};
  out.insert(out.end(), address.begin(), address.end());
  return out;
}

std::vector<std::uint8_t> WithExtents(std::vector<std::uint8_t> out, std::int32_t width,
                                      std::int32_t height) {
  if (!ExtentsFit(width, height)) return {};
  Put(out, width);
  Put(out, height);
  return out;
}

// Needs at least one byte after the kind. Only the length is looked at; whether the text is a web
// address is left to the receiver.
std::optional<std::string> AddressOf(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return std::nullopt;
  return std::string(bytes.begin() + 1, bytes.end());
}

}  // namespace

std::vector<std::uint8_t> Encode(const Message& message) {
  return std::visit(
      [](const auto& m) -> std::vector<std::uint8_t> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, Embed>) {
          if (m.window == 0) return {};
          std::vector<std::uint8_t> out{kEmbed};
          Put(out, m.window);
          // With the kind and window already in `out`, this makes 1 + 8 + 8 = 17 bytes. A bad
          // extent drops them all.
          return WithExtents(std::move(out), m.width, m.height);
        } else if constexpr (std::is_same_v<M, Navigate>) {
          return WithAddress(kNavigate, m.address);
        } else if constexpr (std::is_same_v<M, Resize>) {
          return WithExtents({kResize}, m.width, m.height);
        } else if constexpr (std::is_same_v<M, Ready>) {
          return {kReady};
        } else if constexpr (std::is_same_v<M, OpenLink>) {
          return WithAddress(kOpenLink, m.address);
        } else if constexpr (std::is_same_v<M, Focus>) {
          if (m.entry > FocusEntry::kLast) return {};
          return {kFocus, static_cast<std::uint8_t>(m.entry)};
        } else if constexpr (std::is_same_v<M, Focused>) {
          return {kFocused};
        } else {
          // FocusLeft is what remains; a new message type without a `forward` member fails to
          // compile here until it gets its own branch.
          return {kFocusLeft, static_cast<std::uint8_t>(m.forward ? 1 : 0)};
        }
      },
      message);
}

std::optional<Message> Decode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxMessageBytes) return std::nullopt;
  switch (bytes[0]) {
    case kEmbed: {
      if (bytes.size() != 1 + kWindowBytes + kExtentsBytes) return std::nullopt;
      // The window follows the kind at 1, the width is at 1 + 8 = 9 and the height at 9 + 4 = 13.
      const Embed embed{Take<std::uint64_t>(bytes, 1), Take<std::int32_t>(bytes, 9),
                        Take<std::int32_t>(bytes, 13)};
      if (embed.window == 0 || !ExtentsFit(embed.width, embed.height)) return std::nullopt;
      return embed;
    }
    case kNavigate:
      if (auto address = AddressOf(bytes)) return Navigate{std::move(*address)};
      return std::nullopt;
    case kResize: {
      if (bytes.size() != 1 + kExtentsBytes) return std::nullopt;
      const Resize resize{Take<std::int32_t>(bytes, 1), Take<std::int32_t>(bytes, 5)};
      if (!ExtentsFit(resize.width, resize.height)) return std::nullopt;
      return resize;
    }
    case kReady:
      if (bytes.size() != 1) return std::nullopt;
      return Ready{};
    case kOpenLink:
      if (auto address = AddressOf(bytes)) return OpenLink{std::move(*address)};
      return std::nullopt;
    case kFocus:
      // The raw byte is compared before the cast, so a FocusEntry made here has a named value.
      if (bytes.size() != 2 || bytes[1] > static_cast<std::uint8_t>(FocusEntry::kLast)) {
        return std::nullopt;
      }
      return Focus{static_cast<FocusEntry>(bytes[1])};
    case kFocused:
      if (bytes.size() != 1) return std::nullopt;
      return Focused{};
    case kFocusLeft:
      if (bytes.size() != 2 || bytes[1] > 1) return std::nullopt;
      return FocusLeft{bytes[1] == 1};
    default:
      return std::nullopt;
  }
}

}  // namespace zarqenta::desktop::web_process

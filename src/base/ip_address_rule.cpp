/*
 * Sorts an IP address into ranges by its leading bits and returns a phrase saying why it is
 * refused, or an empty string when no range matches. The IPv6 rule picks out the forms that carry
 * an IPv4 address, rebuilds that number from its bytes and hands it to the IPv4 rule, so both give
 * the same reason. An embedded address that passes does not end the check: the IPv6 ranges still
 * follow.
 */
#include "base/ip_address_rule.h"

#include <algorithm>
#include <cstddef>

namespace zarqenta {

std::string Ipv4AddressProblem(std::uint32_t a) {
  const auto in = [a](std::uint32_t net, int bits) {
    return (a >> (32 - bits)) == (net >> (32 - bits));
  };
  if (in(0x7F000000, 8)) return "is this machine's own address";
  // Must precede the 240/4 test, which also covers this address.
  if (a == 0xFFFFFFFF) return "is the broadcast address of the local network";
  if (in(0x00000000, 8)) return "is no machine's address";
  if (in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16)) {
    return "is an address of a private network";
  }
  if (in(0xA9FE0000, 16)) return "is a link-local address of the local network";
  if (in(0x64400000, 10)) return "is an address of a provider's shared network";
  if (in(0xE0000000, 4)) return "is a multicast address";
  if (in(0xF0000000, 4)) return "is a reserved address";
  return {};
}

namespace {

// The caller keeps `at` at 12 or less. Each byte is widened before its shift, so a high first byte
// cannot land in an int's sign bit.
std::uint32_t Ipv4At(const std::array<std::uint8_t, 16>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

}  // namespace

std::string Ipv6AddressProblem(const std::array<std::uint8_t, 16>& b) {
  const auto zero = [&b](std::size_t from, std::size_t to) {
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from),
                       b.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t x) { return x == 0; });
  };
  if (zero(0, 16)) return "is no machine's address";
  if (zero(0, 15) && b[15] == 1) return "is this machine's own address";
  // An IPv4 address written as IPv6 is refused as the IPv4 address would be.
  const bool mapped = zero(0, 10) && b[10] == 0xFF && b[11] == 0xFF;
  const bool translated = zero(0, 8) && b[8] == 0xFF && b[9] == 0xFF && zero(10, 12);
  const bool compatible = zero(0, 12);
  const bool nat64 = b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B && zero(4, 12);
  if (mapped || translated || compatible || nat64) {
    if (std::string v4 = Ipv4AddressProblem(Ipv4At(b, 12)); !v4.empty()) return v4;
  }
  if (b[0] == 0x20 && b[1] == 0x02) {
    // 6to4: the relay's IPv4 address in the next four bytes.
    if (std::string v4 = Ipv4AddressProblem(Ipv4At(b, 2)); !v4.empty()) return v4;
  }
  if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00) {
    // Teredo: the client's IPv4 address in the last four bytes, every bit inverted.
    if (std::string v4 = Ipv4AddressProblem(~Ipv4At(b, 12)); !v4.empty()) return v4;
  }
  if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xFF && b[3] == 0x9B && b[4] == 0x00 &&
      b[5] == 0x01) {
    return "is an address of a local network's translator";
  }
  if ((b[0] & 0xFE) == 0xFC) return "is an address of a private network";
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return "is a link-local address of the local network";
  if (b[0] == 0xFF) return "is a multicast address";
  if (b[0] == 0x01 && b[1] == 0x00 && zero(2, 8)) return "is a reserved address";  // 100::/64
  return {};
}

}  // namespace zarqenta

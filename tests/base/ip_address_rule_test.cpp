#include "base/ip_address_rule.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zarqenta {
namespace {

// An IPv6 address from its eight 16-bit groups, as it is written.
std::array<std::uint8_t, 16> V6(std::initializer_list<std::uint16_t> groups) {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t at = 0;
  for (std::uint16_t g : groups) {
    bytes[at++] = static_cast<std::uint8_t>(g >> 8);
    bytes[at++] = static_cast<std::uint8_t>(g & 0xFF);
  }
  return bytes;
}

constexpr std::uint32_t V4(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(IpAddressRule, Ipv4AddressesOffThePublicWebAreRefusedWithTheirReason) {
  struct Case {
    std::uint32_t address;
    const char* problem;  // empty: on the public web
  };
  const Case cases[] = {
      {V4(93, 184, 216, 34), ""},
      {V4(8, 8, 8, 8), ""},
      {V4(1, 0, 0, 0), ""},          // just past 0/8
      {V4(9, 255, 255, 255), ""},    // just before 10/8
      {V4(11, 0, 0, 0), ""},         // just past 10/8
      {V4(172, 15, 255, 255), ""},   // just before 172.16/12
      {V4(172, 32, 0, 0), ""},       // just past it
      {V4(100, 63, 255, 255), ""},   // just before 100.64/10
      {V4(100, 128, 0, 0), ""},      // just past it
      {V4(169, 253, 0, 1), ""},      // beside 169.254/16
      {V4(192, 167, 255, 255), ""},  // beside 192.168/16
      {V4(223, 255, 255, 255), ""},  // the last before multicast
      {V4(126, 255, 255, 255), ""},  // just before loopback
      {V4(128, 0, 0, 0), ""},        // just past it
      {V4(127, 0, 0, 1), "is this machine's own address"},
      {V4(127, 255, 255, 254), "is this machine's own address"},
      {V4(0, 0, 0, 0), "is no machine's address"},
      {V4(0, 1, 2, 3), "is no machine's address"},
      {V4(10, 0, 0, 1), "is an address of a private network"},
      {V4(172, 16, 0, 0), "is an address of a private network"},
      {V4(172, 31, 255, 255), "is an address of a private network"},
      {V4(192, 168, 1, 1), "is an address of a private network"},
      {V4(169, 254, 169, 254), "is a link-local address of the local network"},
      {V4(100, 64, 0, 1), "is an address of a provider's shared network"},
      {V4(100, 127, 255, 255), "is an address of a provider's shared network"},
      {V4(224, 0, 0, 1), "is a multicast address"},
      {V4(239, 255, 255, 250), "is a multicast address"},
      {V4(240, 0, 0, 1), "is a reserved address"},
      {V4(255, 255, 255, 255), "is the broadcast address of the local network"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ipv4AddressProblem(c.address), c.problem) << std::hex << c.address;
  }
}

TEST(IpAddressRule, Ipv6AddressesOffThePublicWebAndIpv4InsideThemAreRefused) {
  struct Case {
    const char* shown;
    std::array<std::uint8_t, 16> address;
    const char* problem;
  };
  const Case cases[] = {
      {"2606:2800:220:1::", V6({0x2606, 0x2800, 0x220, 1, 0, 0, 0, 0}), ""},
      {"2001:db8::1", V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), ""},
      {"::ffff:8.8.8.8", V6({0, 0, 0, 0, 0, 0xffff, 0x0808, 0x0808}), ""},
      {"64:ff9b::8.8.8.8", V6({0x64, 0xff9b, 0, 0, 0, 0, 0x0808, 0x0808}), ""},
      {"2002:808:808::1", V6({0x2002, 0x0808, 0x0808, 0, 0, 0, 0, 1}), ""},
      {"fbff::1", V6({0xfbff, 0, 0, 0, 0, 0, 0, 1}), ""},  // just before fc00::/7
      {"fec0::1", V6({0xfec0, 0, 0, 0, 0, 0, 0, 1}), ""},  // just past fe80::/10
      {"::", V6({0, 0, 0, 0, 0, 0, 0, 0}), "is no machine's address"},
      {"::1", V6({0, 0, 0, 0, 0, 0, 0, 1}), "is this machine's own address"},
      {"fc00::1", V6({0xfc00, 0, 0, 0, 0, 0, 0, 1}), "is an address of a private network"},
      {"fd12:3456::1", V6({0xfd12, 0x3456, 0, 0, 0, 0, 0, 1}),
       "is an address of a private network"},
      {"fe80::1", V6({0xfe80, 0, 0, 0, 0, 0, 0, 1}),
       "is a link-local address of the local network"},
      {"febf::1", V6({0xfebf, 0, 0, 0, 0, 0, 0, 1}),
       "is a link-local address of the local network"},
      {"ff02::1", V6({0xff02, 0, 0, 0, 0, 0, 0, 1}), "is a multicast address"},
      {"100::1", V6({0x100, 0, 0, 0, 0, 0, 0, 1}), "is a reserved address"},
      {"::ffff:127.0.0.1", V6({0, 0, 0, 0, 0, 0xffff, 0x7f00, 1}), "is this machine's own address"},
      {"::ffff:0:10.1.2.3", V6({0, 0, 0, 0, 0xffff, 0, 0x0a01, 0x0203}),
       "is an address of a private network"},
      {"::192.168.0.1", V6({0, 0, 0, 0, 0, 0, 0xc0a8, 1}), "is an address of a private network"},
      {"64:ff9b::127.0.0.1", V6({0x64, 0xff9b, 0, 0, 0, 0, 0x7f00, 1}),
       "is this machine's own address"},
      {"64:ff9b:1::1", V6({0x64, 0xff9b, 1, 0, 0, 0, 0, 1}),
       "is an address of a local network's translator"},
      {"2002:7f00:1::", V6({0x2002, 0x7f00, 0x0001, 0, 0, 0, 0, 0}),
       "is this machine's own address"},
      {"2002:a9fe:a9fe::1", V6({0x2002, 0xa9fe, 0xa9fe, 0, 0, 0, 0, 1}),
       "is a link-local address of the local network"},
      // Teredo, the client 127.0.0.1 with every bit inverted.
      {"2001:0:4136:e378:8000:63bf:80ff:fffe",
       V6({0x2001, 0, 0x4136, 0xe378, 0x8000, 0x63bf, 0x80ff, 0xfffe}),
       "is this machine's own address"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ipv6AddressProblem(c.address), c.problem) << c.shown;
  }
}

}  // namespace
}  // namespace zarqenta

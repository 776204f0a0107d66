#pragma once

// Whether a machine at an IP address is on the public web: the rule a splash page's connections
// are held to once their names are resolved, and the rule an address a file carries is held to
// when its host is an IP address (web_address.h).

#include <array>
#include <cstdint>
#include <string>

namespace zarqenta {

// Why an IPv4 address (its four bytes as one number, the first byte highest) is not on the
// public web, or empty when it is: loopback, "this network" (0/8), private (10/8, 172.16/12,
// 192.168/16), link-local (169.254/16), a provider's shared network (100.64/10), multicast
// (224/4), reserved (240/4) and the broadcast address are not.
std::string Ipv4AddressProblem(std::uint32_t address);

// Why an IPv6 address (its sixteen bytes in network order) is not on the public web, or empty
// when it is: unspecified, loopback, unique-local (fc00::/7), link-local (fe80::/10), multicast
// (ff00::/8), the discard prefix (100::/64), a local translator's (64:ff9b:1::/48), and
// every form that carries an IPv4 address the IPv4 rule refuses (mapped ::ffff:0:0/96,
// translated ::ffff:0:0:0/96, compatible ::/96, NAT64 64:ff9b::/96, 6to4 2002::/16 and a Teredo
// client 2001::/32) are not.
std::string Ipv6AddressProblem(const std::array<std::uint8_t, 16>& address);

}  // namespace zarqenta

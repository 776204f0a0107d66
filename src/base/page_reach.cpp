#include "base/page_reach.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "base/ascii_case.h"
#include "base/names.h"

namespace zarqenta {

namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A dotted IPv4 address, four decimal parts.
std::optional<std::array<int, 4>> Ipv4(std::string_view host) {
  std::array<int, 4> parts{};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = i < 3 ? host.find('.', at) : host.size();
    if (end == std::string_view::npos || end == at || end - at > 3) return std::nullopt;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(host.data() + at, host.data() + end, value);
    if (ec != std::errc() || ptr != host.data() + end || value > 255) return std::nullopt;
    parts[static_cast<std::size_t>(i)] = value;
    at = end + 1;
  }
  return parts;
}

bool LocalIpv4(const std::array<int, 4>& a) {
  return a[0] == 0 ||                                  // this network
         a[0] == 10 ||                                 // private
         a[0] == 127 ||                                // loopback
         (a[0] == 100 && a[1] >= 64 && a[1] < 128) ||  // carrier-grade shared space
         (a[0] == 169 && a[1] == 254) ||               // link-local
         (a[0] == 172 && a[1] >= 16 && a[1] < 32) ||   // private
         (a[0] == 192 && a[1] == 168) ||               // private
         a[0] >= 224;                                  // multicast and reserved
}

// An IPv6 address that is loopback, unspecified, unique-local, link-local, or an IPv4 address
// of the machine's side written as IPv6 (mapped or compatible).
bool LocalIpv6(std::string_view host) {
  if (host.find(':') == std::string_view::npos) return false;
  const std::string h = AsciiLower(host);
  if (h == "::1" || h == "::") return true;
  if (h.rfind("fc", 0) == 0 || h.rfind("fd", 0) == 0) return true;  // fc00::/7
  if (h.rfind("fe8", 0) == 0 || h.rfind("fe9", 0) == 0 || h.rfind("fea", 0) == 0 ||
      h.rfind("feb", 0) == 0) {
    return true;  // fe80::/10
  }
  // ::ffff:a.b.c.d and ::a.b.c.d carry an IPv4 address.
  const std::size_t lastColon = h.rfind(':');
  if (h.rfind("::", 0) == 0) {
    if (const auto v4 = Ipv4(std::string_view(h).substr(lastColon + 1))) return LocalIpv4(*v4);
    // The same written in hexadecimal, ::ffff:7f00:1: refused whatever it holds.
    if (h.rfind("::ffff:", 0) == 0) return true;
  }
  return false;
}

}  // namespace

bool SplashPageMayReach(std::string_view scheme, std::string_view host) {
  const std::string s = AsciiLower(scheme);
  if (s == "data" || s == "blob" || s == "about") return true;
  // The files of the page the branded file carries, served from the viewer's memory.
  if (s == kEmbeddedPageScheme) return AsciiLower(host) == kEmbeddedPageHost;
  if (s != "http" && s != "https" && s != "ws" && s != "wss") return false;
  std::string h = AsciiLower(host);
  if (!h.empty() && h.back() == '.') h.pop_back();  // "localhost." is localhost
  if (h.empty()) return false;
  if (h == "localhost" || EndsWith(h, ".localhost")) return false;
  if (const auto v4 = Ipv4(h)) return !LocalIpv4(*v4);
  if (LocalIpv6(h)) return false;
  return true;
}

}  // namespace zarqenta

#include "base/web_address.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii_case.h"
#include "base/ip_address_rule.h"

namespace zarqenta {

bool IsWebAddress(std::string_view address) {
  std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = AsciiLower(address.substr(0, colon));
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = address.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  // A host must follow, before the first "/", "?" or "#": after any "user@" and before any
  // ":port", which is digits.
  std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    // A bracketed IPv6 literal.
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    port = authority.substr(close + 1);
    if (!port.empty() && port.front() != ':') return false;
  } else {
    const std::size_t colon = authority.find(':');
    if (colon == 0 || authority.empty()) return false;
    if (colon != std::string_view::npos) port = authority.substr(colon);
  }
  if (!port.empty()) {
    port.remove_prefix(1);
    for (char c : port) {
      if (c < '0' || c > '9') return false;
    }
  }
  for (char c : address) {
    // Control characters and blanks never belong in an address handed on.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One part of an IPv4 address as a browser reads it: decimal, "0x" hexadecimal or octal with
// a leading 0. None when it is not a number of those forms or is beyond 2^32.
std::optional<std::uint64_t> Ipv4Part(std::string_view part) {
  int base = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
    if (part.empty()) return 0;  // "0x" alone is zero
  } else if (part.size() >= 2 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    const int digit = HexDigit(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return value;
}

// The host as an IPv4 address, as a browser reads one: one to four parts, the last filling
// the bytes the others leave ("127.1" is 127.0.0.1, "0x7f000001" too), a final dot allowed.
// None for a host that is not all numbers.
std::optional<std::uint32_t> Ipv4(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty()) return std::nullopt;
  std::vector<std::uint64_t> parts;
  for (std::size_t start = 0; start <= host.size();) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::optional<std::uint64_t> part = Ipv4Part(host.substr(start, dot - start));
    if (!part) return std::nullopt;
    parts.push_back(*part);
    start = dot + 1;
  }
  if (parts.size() > 4) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] > 255) return std::nullopt;
    value |= parts[i] << (8 * (3 - i));
  }
  const std::uint64_t last = parts.back();
  if (last >= (1ull << (8 * (5 - parts.size())))) return std::nullopt;
  return static_cast<std::uint32_t>(value | last);
}

// Whether the last label of a name is a number, which makes a browser read the whole host as an
// IPv4 address (and refuse it when it is not one).
bool EndsInNumber(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const std::size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  return !last.empty() &&
         (std::all_of(last.begin(), last.end(), IsDigit) || Ipv4Part(last).has_value());
}

// The sixteen bytes of a bracketed IPv6 literal (without its brackets), a dotted IPv4 address
// allowed as its last 32 bits. None when it is not one.
std::optional<std::array<std::uint8_t, 16>> Ipv6(std::string_view text) {
  std::array<std::uint16_t, 8> pieces{};
  int count = 0;
  int compressAt = -1;
  std::size_t at = 0;
  if (text.substr(0, 2) == "::") {
    compressAt = 0;
    at = 2;
  } else if (!text.empty() && text[0] == ':') {
    return std::nullopt;
  }
  while (at < text.size()) {
    if (count == 8) return std::nullopt;
    if (text[at] == ':') {
      if (compressAt >= 0) return std::nullopt;
      compressAt = count;
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find(':', at), text.size());
    const std::string_view piece = text.substr(at, end - at);
    if (piece.find('.') != std::string_view::npos) {
      // The last 32 bits as four dotted decimal parts.
      if (end != text.size() || count > 6) return std::nullopt;
      std::uint32_t v4 = 0;
      int parts = 0;
      for (std::size_t s = 0; s <= piece.size(); ++parts) {
        const std::size_t dot = std::min(piece.find('.', s), piece.size());
        const std::string_view part = piece.substr(s, dot - s);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) {
          return std::nullopt;
        }
        unsigned value = 0;
        for (char c : part) {
          if (!IsDigit(c)) return std::nullopt;
          value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 255 || parts >= 4) return std::nullopt;
        v4 = (v4 << 8) | value;
        s = dot + 1;
      }
      if (parts != 4) return std::nullopt;
      pieces[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(v4 >> 16);
      pieces[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(v4 & 0xFFFF);
      at = end;
      break;
    }
    if (piece.empty() || piece.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : piece) {
      const int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    pieces[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(value);
    at = end;
    if (at < text.size()) {
      ++at;                                        // the ':' after the piece
      if (at == text.size()) return std::nullopt;  // a trailing single ':'
    }
  }
  if (compressAt < 0 && count != 8) return std::nullopt;
  if (compressAt >= 0) {
    if (count == 8) return std::nullopt;
    std::array<std::uint16_t, 8> spread{};
    const int tail = count - compressAt;
    for (int i = 0; i < compressAt; ++i)
      spread[static_cast<std::size_t>(i)] = pieces[static_cast<std::size_t>(i)];
    for (int i = 0; i < tail; ++i) {
      spread[static_cast<std::size_t>(8 - tail + i)] =
          pieces[static_cast<std::size_t>(compressAt + i)];
    }
    pieces = spread;
  }
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < 8; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(pieces[i] >> 8);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(pieces[i] & 0xFF);
  }
  return bytes;
}

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' || c == '_' || c == '.';
}

}  // namespace

std::string PublicWebAddressProblem(std::string_view address) {
  if (!IsWebAddress(address)) return "not an http or https address";
  // The host, as IsWebAddress found it: after "scheme://" and any "user@", before any port.
  std::string_view rest = address.substr(address.find(':') + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('\\') != std::string_view::npos) {
    // A browser reads '\' as '/' in a web address, so the host it reaches is another.
    return std::string(authority) + " holds a '\\', which a browser reads as '/'";
  }
  std::string_view host = authority.substr(
      authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  if (!host.empty() && host.front() == '[') {
    const std::string_view inside = host.substr(1, host.find(']') - 1);
    // Appended a part at a time: GCC 12 takes `"[" + std::string(...)` for an overlap at -O3.
    std::string shown = "[";
    shown.append(inside).append("]");
    const auto bytes = Ipv6(inside);
    if (!bytes) return shown + " is not an IPv6 address";
    const std::string problem = Ipv6AddressProblem(*bytes);
    return problem.empty() ? std::string() : shown + " " + problem;
  }
  host = host.substr(0, host.find(':'));
  const std::string lower = AsciiLower(host);
  if (!std::all_of(lower.begin(), lower.end(), IsNameCharacter)) {
    return std::string(host) +
           " is not a plain host name; write it in ASCII letters, digits, '-' and '.' (a name of "
           "other letters in its xn-- form)";
  }
  std::string_view name = lower;
  if (name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.find("..") != std::string_view::npos || name.front() == '.') {
    return std::string(host) + " is not a host name";
  }
  if (name == "localhost" || name.ends_with(".localhost")) {
    return std::string(host) + " is this machine's own address";
  }
  if (EndsInNumber(name)) {
    const std::optional<std::uint32_t> v4 = Ipv4(name);
    if (!v4) return std::string(host) + " is not an IPv4 address";
    const std::string problem = Ipv4AddressProblem(*v4);
    return problem.empty() ? std::string() : std::string(host) + " " + problem;
  }
  return {};
}

}  // namespace zarqenta

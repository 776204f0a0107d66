/*
 * Reads one proxy request out of the bytes received so far and rebuilds its head for the server.
 * ParseRequest finds the end of the head, cuts it into lines and checks their characters, then
 * takes the first line apart, has ParseAuthority read the address, and goes through the headers
 * last. A failed check returns at once, so later steps rely on earlier ones. Nothing is kept
 * between calls: the caller passes the whole buffer again after a read. A plain request's first
 * line and Host are written from the parsed parts, so a Host header the client sent has no effect.
 */
#include "web/proxy_request.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "base/ascii_case.h"

namespace zarqenta::desktop::proxy {

namespace {

Parse Refused(std::string why) {
  Parse parse;
  parse.status = Parse::Status::kRefused;
  parse.why = std::move(why);
  return parse;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A header name's characters (RFC 9110's token).
bool IsTokenCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Lower case alone: ParseAuthority lowers the host before it tests it.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '-' || c == '_' || c == '.';
}

bool IsHexOrColonOrDot(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || c == ':' || c == '.';
}

// Five digits at most keep the number at 99999, so from_chars can't overflow and its result needs
// no look. "65536" passes the length test and fails the range test; "", "0" and "+80" give none.
std::optional<std::uint16_t> Port(std::string_view text) {
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), IsDigit)) {
    return std::nullopt;
  }
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

struct Authority {
  std::string host;
  std::uint16_t port = 0;
};

// "host[:port]" or "[v6][:port]"; the port is required when there is no default.
std::optional<Authority> ParseAuthority(std::string_view text,
                                        std::optional<std::uint16_t> fallback) {
  Authority authority;
  std::string_view port;
  bool hasPort = false;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    // At least two characters between the brackets: "[::]" has its "]" at 3 and passes, "[]" and
    // "[1]" don't.
    if (close == std::string_view::npos || close < 3) return std::nullopt;
    authority.host = AsciiLower(text.substr(1, close - 1));
    if (!std::all_of(authority.host.begin(), authority.host.end(), IsHexOrColonOrDot)) {
      return std::nullopt;
    }
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      hasPort = true;
    }
  } else {
    // The last colon splits host from port. An IPv6 address without brackets leaves a colon in the
    // host, which IsNameCharacter refuses. Without a colon, substr takes the whole text.
    const std::size_t colon = text.rfind(':');
    const std::string_view host = text.substr(0, colon);
    if (colon != std::string_view::npos) {
      port = text.substr(colon + 1);
      hasPort = true;
    }
    authority.host = AsciiLower(host);
    if (authority.host.empty() || authority.host.size() > 253 ||
        !std::all_of(authority.host.begin(), authority.host.end(), IsNameCharacter) ||
        authority.host.front() == '.' || authority.host.find("..") != std::string::npos) {
      return std::nullopt;
    }
  }
  if (hasPort) {
    const auto number = Port(port);
    if (!number) return std::nullopt;
    authority.port = *number;
  } else if (fallback) {
    authority.port = *fallback;
  } else {
    return std::nullopt;
  }
  return authority;
}

std::string ShownAuthority(const Authority& a, std::uint16_t defaultPort) {
  // Appended a part at a time: GCC 12 takes `"[" + std::string(...)` and `":" +
  // std::to_string(...)` for an overlap at -O3.
  std::string shown;
  // A colon can only have come from the bracketed form, so the brackets go back on: "::1" with
  // port 8080 is shown as "[::1]:8080", with the default port as "[::1]".
  if (a.host.find(':') != std::string::npos) {
    shown.append("[").append(a.host).append("]");
  } else {
    shown = a.host;
  }
  if (a.port != defaultPort) shown.append(":").append(std::to_string(a.port));
  return shown;
}

// Headers the proxy consumes or replaces: they are not the server's to see.
bool IsDropped(std::string_view lowerName) {
  return lowerName == "proxy-connection" || lowerName == "proxy-authorization" ||
         lowerName == "connection" || lowerName == "keep-alive" || lowerName == "host" ||
         lowerName == "te" || lowerName == "upgrade";
}

}  // namespace

Parse ParseRequest(std::string_view bytes) {
  const std::size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    // Bounds the caller's buffer when the empty line never comes. The same limit is tested again
    // below, for a last read that brings the end but passes the limit.
    if (bytes.size() >= kMostHeadBytes) return Refused("the request's head is too long");
    // A request starts with a method: anything else is refused before it has all come.
    for (char c : bytes.substr(0, std::min<std::size_t>(bytes.size(), 16))) {
      if (c == ' ') break;
      if (c < 'A' || c > 'Z') return Refused("not a request");
    }
    return {};
  }
  if (end + 4 > kMostHeadBytes) return Refused("the request's head is too long");
  // The last line must keep its CRLF: the loop below counts on finding one, and npos + 2 would
  // wrap to 1 and loop forever. It also means there is at least one line, so lines.front() is
  // valid.
  const std::string_view head = bytes.substr(0, end + 2);  // every line with its CRLF

  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < head.size();) {
    const std::size_t crlf = head.find("\r\n", at);
    lines.push_back(head.substr(at, crlf - at));
    at = crlf + 2;
  }
  // No lone CR or LF, no NUL or other control character but a tab in a header's value.
  for (std::string_view line : lines) {
    for (char c : line) {
      // Where char is signed, a byte above 0x7f would be negative and pass for a control character
      // without this cast.
      const auto u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7f) return Refused("a control character in the head");
    }
  }

  // METHOD SP target SP HTTP/1.x
  const std::string_view first = lines.front();
  const std::size_t space1 = first.find(' ');
  const std::size_t space2 =
      space1 == std::string_view::npos ? space1 : first.find(' ', space1 + 1);
  if (space2 == std::string_view::npos || first.find(' ', space2 + 1) != std::string_view::npos) {
    return Refused("the first line is not a request line");
  }
  const std::string_view method = first.substr(0, space1);
  const std::string_view target = first.substr(space1 + 1, space2 - space1 - 1);
  const std::string_view version = first.substr(space2 + 1);
  if (method.empty() || method.size() > 16 ||
      !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return Refused("not a method");
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return Refused("not HTTP/1.x");
  if (target.empty()) return Refused("no address");

  Parse parse;
  Request& request = parse.request;
  request.headLength = end + 4;
  std::string_view path;
  bool pathNeedsSlash = false;
  Authority authority;
  if (method == "CONNECT") {
    const auto a = ParseAuthority(target, std::nullopt);
    if (!a) return Refused("the tunnel's address is not host:port");
    authority = *a;
    request.tunnel = true;
  } else {
    const std::size_t colon = target.find("://");
    if (colon == std::string_view::npos || AsciiLower(target.substr(0, colon)) != "http") {
      return Refused("not an http address");
    }
    const std::string_view rest = target.substr(colon + 3);
    const std::size_t slash = rest.find_first_of("/?#");
    const std::string_view hostPart = rest.substr(0, slash);
    // ParseAuthority would refuse the "@" as well; testing it first lets the answer name the
    // cause. One after the first "/", "?" or "#" is not part of hostPart.
    if (hostPart.find('@') != std::string_view::npos) return Refused("a user in the address");
    const auto a = ParseAuthority(hostPart, std::uint16_t{80});
    if (!a) return Refused("the address's host is no host");
    authority = *a;
    // The path, "/" before a query that has none.
    path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    pathNeedsSlash = path.empty() || path.front() != '/';
    if (path.find('#') != std::string_view::npos) return Refused("a fragment in the address");
  }
  request.host = authority.host;
  request.port = authority.port;

  std::string kept;
  std::optional<std::uint64_t> length;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos)
      return Refused("a header line is not a header");
    const std::string_view name = line.substr(0, colon);
    // Also stops a space before the colon ("Host : a") and a continuation line that starts with a
    // blank, which servers may read in different ways.
    if (!std::all_of(name.begin(), name.end(), IsTokenCharacter)) {
      return Refused("a header's name is not a name");
    }
    const std::string lower = AsciiLower(name);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // The body's end is known from Content-Length alone, which the relay counts down; chunks would
    // need a parser of their own. Tunnels are held to this too.
    if (lower == "transfer-encoding") return Refused("a body of chunks");
    if (lower == "content-length") {
      std::uint64_t n = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // "5, 5" stops short of the value's end, "-5" is no unsigned number, and one past 64 bits
      // sets ec. A repeated header passes when it gives the same number.
      if (value.empty() || ec != std::errc() || ptr != value.data() + value.size() ||
          (length && *length != n)) {
        return Refused("the body's length is not one number");
      }
      length = n;
    }
    if (IsDropped(lower)) continue;
    kept.append(line).append("\r\n");
  }
  // A tunnel's headers were checked but go nowhere: head stays empty and bodyLength 0.
  if (request.tunnel) {
    parse.status = Parse::Status::kDone;
    return parse;
  }
  request.bodyLength = length.value_or(0);
  request.head.append(method).append(pathNeedsSlash ? " /" : " ");
  request.head.append(path).append(" ").append(version).append("\r\n");
  request.head.append("Host: ").append(ShownAuthority(authority, 80)).append("\r\n");
  request.head.append(kept).append("Connection: close\r\n\r\n");
  parse.status = Parse::Status::kDone;
  return parse;
}

}  // namespace zarqenta::desktop::proxy

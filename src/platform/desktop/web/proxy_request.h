#pragma once

// A request to the splash page's proxy (reach_proxy.h), read from the bytes the web engine sends
// it, which a hostile page shapes: a tunnel (CONNECT host:port, for https and web sockets) or a
// plain http request with the whole address in its first line. Standard C++ alone, so that the
// fuzz target reads it as the proxy does.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarqenta::desktop::proxy {

// The most a request's head may take, its first line and its headers with the empty line.
inline constexpr std::size_t kMostHeadBytes = 16 * 1024;

struct Request {
  bool tunnel = false;
  // The host as asked for: a name in lower case, or an IP address (an IPv6 one without its
  // brackets). Whatever it is, what it resolves to is what the proxy checks.
  std::string host;
  std::uint16_t port = 0;
  // A plain request's head as it goes to the server: the path alone in its first line, the
  // proxy's own headers and Connection left out, the Host the address named, and
  // "Connection: close", so that the connection carries this one request. Empty for a tunnel.
  std::string head;
  // How many bytes of body follow the head (Content-Length; none for a tunnel).
  std::uint64_t bodyLength = 0;
  // How many of the bytes read the head took.
  std::size_t headLength = 0;
};

struct Parse {
  enum class Status { kIncomplete, kRefused, kDone };
  Status status = Status::kIncomplete;
  Request request;  // when kDone
  std::string why;  // when kRefused: what is wrong with the request
};

// Reads the request at the start of `bytes` (all that has come so far). Incomplete until the
// empty line after the headers; refused when it is not a well-formed request this proxy carries:
// a first line other than "METHOD target HTTP/1.x", a target other than host:port for CONNECT
// and an absolute http address for the rest, a name or port that is no name or port, an address
// with a user in it, a header line that is not "Name: value" or holds a control character, a
// Transfer-Encoding or a Content-Length that is not one number, or a head above kMostHeadBytes.
Parse ParseRequest(std::string_view bytes);

}  // namespace zarqenta::desktop::proxy

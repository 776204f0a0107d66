#pragma once

// The proxy every connection of a web page goes through (web_module.h hands it to the web
// engine): it resolves the name a request asks for itself, holds each address it resolves to to
// the public web's rule (base/ip_address_rule.h) and connects to an address it checked, so that
// neither a name that resolves to the reader's machine or network nor one that resolves
// elsewhere a moment later reaches them. A redirect is a new request, checked the same way.
// Plain http goes as a forward request of one request a connection; https and web sockets
// (and WebRTC's TCP) as a tunnel (CONNECT). It listens on 127.0.0.1 and serves only connections
// of this process's own user (read from /proc/net/tcp), and only well-formed requests
// (proxy_request.h).

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct addrinfo;

namespace zarqenta::desktop::proxy {

// Why a connection to this address (IPv4 or IPv6) is not made, or empty when it is: the public
// web's rule.
std::string PublicAddressProblem(const sockaddr* address);

// Whether the other end of a TCP connection accepted on 127.0.0.1 is a socket of this process's
// user. Linux: from /proc/net/tcp; false when the other end is not found there.
bool PeerIsSameUser(int fd);

// The addresses of a resolved name a connection may be made to, in their order, or why none.
struct Decision {
  std::vector<sockaddr_storage> connect;
  std::string why;  // when `connect` is empty
};
using Rule = std::function<std::string(const sockaddr*)>;
Decision Decide(const std::string& host, const addrinfo* resolved, const Rule& rule);

class ReachProxy {
 public:
  // Listens on 127.0.0.1 at a port the system chooses; none when it can't. `rule` is the public
  // web's unless a test gives another.
  static std::unique_ptr<ReachProxy> Start(Rule rule = PublicAddressProblem);
  ~ReachProxy();
  ReachProxy(const ReachProxy&) = delete;
  ReachProxy& operator=(const ReachProxy&) = delete;

  std::uint16_t Port() const { return port_; }

 private:
  ReachProxy(int listener, std::uint16_t port, int stopRead, int stopWrite, Rule rule);
  void AcceptLoop();
  void Serve(int client);

  int listener_;
  std::uint16_t port_;
  int stopRead_;   // polled beside every socket: readable (hung up) once the proxy stops
  int stopWrite_;  // closed to stop
  Rule rule_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int serving_ = 0;
  std::thread acceptor_;
};

// The web engine's switches that send every connection of its pages through the proxy on this
// port, loopback included, and keep WebRTC to connections through it (no UDP of its own), added
// to `flags` (QTWEBENGINE_CHROMIUM_FLAGS) in place of any proxy or WebRTC switch they held.
std::string WithProxySwitches(const std::string& flags, std::uint16_t port);

}  // namespace zarqenta::desktop::proxy

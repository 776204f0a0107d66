/*
 * Runs a proxy on the loopback interface that connects only to addresses a rule has passed. Start
 * opens the listener and a stop pipe; AcceptLoop hands each client it takes on to a detached
 * thread in Serve, which checks the peer, reads the head, resolves the name, lets Decide pick
 * addresses, connects and relays. The addresses tested are the ones connected to, with no second
 * lookup between. The threads share serving_ under mutex_ and the pipe's read end. The destructor
 * closes the write end and waits for the threads before it closes what they poll.
 */
#include "web/reach_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "base/ip_address_rule.h"
#include "web/proxy_request.h"

namespace zarqenta::desktop::proxy {

namespace {

// A connection holds a thread and up to two sockets; clients past this number are closed
// unanswered.
constexpr int kMostConnections = 128;
// For the whole head, not for one read.
constexpr int kHeadSeconds = 15;
// For one address: a name with three that don't respond can take 30 seconds.
constexpr int kConnectSeconds = 10;

// A descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  // The old descriptor moves into `other` and is closed when that goes, at the end of the
  // statement for a temporary.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Needs a blocking socket, as EAGAIN would count as a failure. Without MSG_NOSIGNAL, writing to a
// closed peer would raise SIGPIPE, which ends the process by default. A size of 0 succeeds without
// a call.
bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

void Answer(int fd, const char* status, const std::string& why) {
  std::string reply = std::string("HTTP/1.1 ") + status +
                      "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                      std::to_string(why.size()) + "\r\nConnection: close\r\n\r\n" + why;
  SendAll(fd, reply.data(), reply.size());
}

// Waits for `fd` to be ready for `events`, or the proxy to stop, or the time to pass.
bool WaitFor(int fd, short events, int stop, std::chrono::steady_clock::time_point until) {
  for (;;) {
    // Worked out again on each pass, so that a signal doesn't lengthen the wait. A negative
    // timeout would make poll wait without end, hence the test below.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {stop, POLLIN, 0}};
    const int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // The stop pipe wins even when `fd` is ready too. Its hang-up is reported without being asked
    // for. True can also mean an error on `fd`, which the caller's next call on it finds.
    if (n <= 0 || fds[1].revents != 0) return false;
    return true;
  }
}

std::string Shown(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                sizeof text);
  } else if (address->sa_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                sizeof text);
  }
  return text;
}

// A connection to the address, made within the time, or none.
Fd ConnectTo(const sockaddr_storage& address, int stop) {
  // Non-blocking, so that the wait for the connection has a limit and ends when the proxy stops.
  Fd fd(::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.Valid()) return Fd();
  const socklen_t length =
      address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    if (errno != EINPROGRESS) return Fd();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectSeconds);
    if (!WaitFor(fd.Get(), POLLOUT, stop, until)) return Fd();
    // Writable means the attempt is over, not that it succeeded: a refused connection is writable
    // too, and its error is held in SO_ERROR.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      return Fd();
    }
  }
  // Back to blocking, which SendAll relies on.
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Carries bytes both ways until either side is done. At most `clientBudget` bytes go from the
// client to the server when it is not negative: a plain request's body; more from the client
// ends the connection.
void Relay(int client, int server, int stop, std::int64_t clientBudget) {
  std::array<char, 16 * 1024> buffer;
  bool clientOpen = true;
  for (;;) {
    // The client comes last so that a count of 2 leaves it out. Once it has ended it would be
    // readable at every poll, and the loop would spin.
    pollfd fds[3] = {{server, POLLIN, 0}, {stop, POLLIN, 0}, {client, POLLIN, 0}};
    const int n = ::poll(fds, clientOpen ? 3 : 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      const ssize_t got = ::recv(server, buffer.data(), buffer.size(), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;  // the server is done: so is the connection
      if (!SendAll(client, buffer.data(), static_cast<std::size_t>(got))) return;
    }
    if (clientOpen && fds[2].revents != 0) {
      const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // The client may have sent all it has and still be waiting for the answer, so only the
        // sending half to the server is closed and the server is read on.
        clientOpen = false;
        ::shutdown(server, SHUT_WR);
        continue;
      }
      // A budget of 0 still counts: after the whole body, the client's next byte ends the
      // connection. An excess is found before any of that read is sent.
      if (clientBudget >= 0) {
        if (got > clientBudget) return;  // another request: not for this server
        clientBudget -= got;
      }
      if (!SendAll(server, buffer.data(), static_cast<std::size_t>(got))) return;
    }
  }
}

}  // namespace

std::string PublicAddressProblem(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    return Ipv4AddressProblem(
        ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
  }
  if (address->sa_family == AF_INET6) {
    std::array<std::uint8_t, 16> bytes;
    std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, 16);
    return Ipv6AddressProblem(bytes);
  }
  return "is not an internet address";
}

// Finds the client's own row in the kernel's table and compares its user with this process's. The
// accepted socket has a row as well, with the two ends the other way round; matching that one
// would compare this process with itself.
bool PeerIsSameUser(int fd) {
  sockaddr_in peer{}, self{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
      peer.sin_family != AF_INET) {
    return false;
  }
  length = sizeof self;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &length) != 0) return false;
  // The other end's socket: its local address is the peer, its remote one this socket.
  char local[32], remote[32];
  std::snprintf(local, sizeof local, "%08X:%04X", peer.sin_addr.s_addr, ntohs(peer.sin_port));
  std::snprintf(remote, sizeof remote, "%08X:%04X", self.sin_addr.s_addr, ntohs(self.sin_port));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, from, to, state, queues, timer, retransmits;
    long long uid = -1;
    if (!(fields >> slot >> from >> to >> state >> queues >> timer >> retransmits >> uid)) {
      continue;
    }
    if (from == local && to == remote) return uid == static_cast<long long>(::geteuid());
  }
  return false;
}

// A name with both refused and accepted addresses is connected to by the accepted ones, and the
// reason is dropped. Otherwise the first refusal is the one told.
Decision Decide(const std::string& host, const addrinfo* resolved, const Rule& rule) {
  Decision decision;
  for (const addrinfo* a = resolved; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    const std::string problem = rule(a->ai_addr);
    if (problem.empty()) {
      // A copy, since the caller frees the resolved list before it connects.
      sockaddr_storage address{};
      std::memcpy(&address, a->ai_addr, a->ai_addrlen);
      decision.connect.push_back(address);
    } else if (decision.why.empty()) {
      const std::string shown = Shown(a->ai_addr);
      decision.why =
          shown == host ? host + " " + problem : host + " is at " + shown + ", which " + problem;
    }
  }
  if (decision.connect.empty() && decision.why.empty()) decision.why = host + " has no address";
  if (!decision.connect.empty()) decision.why.clear();
  return decision;
}

std::unique_ptr<ReachProxy> ReachProxy::Start(Rule rule) {
  Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.Valid()) return nullptr;
  // The port stays 0, so the system picks one; getsockname then writes it into `address`.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.Get(), 64) != 0 ||
      ::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return nullptr;
  }
  int stop[2];
  if (::pipe2(stop, O_CLOEXEC) != 0) return nullptr;
  // Released only after the last step that can fail: until here an early return closes the
  // listener.
  const int fd = listener.Release();
  return std::unique_ptr<ReachProxy>(
      new ReachProxy(fd, ntohs(address.sin_port), stop[0], stop[1], std::move(rule)));
}

// acceptor_ is declared last and so starts last, when the mutex, the count and the descriptors its
// thread uses are set up. Moving it up in the class would break that.
ReachProxy::ReachProxy(int listener, std::uint16_t port, int stopRead, int stopWrite, Rule rule)
    : listener_(listener),
      port_(port),
      stopRead_(stopRead),
      stopWrite_(stopWrite),
      rule_(std::move(rule)),
      acceptor_([this] { AcceptLoop(); }) {}

ReachProxy::~ReachProxy() {
  // Every wait of the proxy's threads sees the other end hung up and ends.
  ::close(stopWrite_);
  // After this nothing raises serving_, so the wait below sees it only fall. The listener and the
  // pipe's read end are closed last, as the threads poll them.
  acceptor_.join();
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return serving_ == 0; });
  lock.unlock();
  ::close(listener_);
  ::close(stopRead_);
}

void ReachProxy::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    Fd client(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.Valid()) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (serving_ >= kMostConnections) continue;  // closed: the web engine tries again
      // Counted here and not in the new thread: otherwise the destructor could find 0 before that
      // thread had begun.
      ++serving_;
    }
    std::thread([this, fd = client.Release()] {
      Serve(fd);
      // Notified with the mutex held, so the destructor can't leave its wait and destroy idle_
      // before notify_all is done.
      std::lock_guard<std::mutex> lock(mutex_);
      if (--serving_ == 0) idle_.notify_all();
    }).detach();
  }
}

void ReachProxy::Serve(int fd) {
  Fd client(fd);
  if (!PeerIsSameUser(client.Get())) return;
  std::string bytes;
  Parse parse;
  // One deadline for all reads: a client that sends a byte now and then is still cut off.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kHeadSeconds);
  while (parse.status == Parse::Status::kIncomplete) {
    if (!WaitFor(client.Get(), POLLIN, stopRead_, until)) return;
    char buffer[4096];
    const ssize_t got = ::recv(client.Get(), buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Parsed from the start after each read. The head's limit keeps this small: at most 16383
    // bytes that were incomplete plus one read of 4096.
    parse = ParseRequest(bytes);
  }
  if (parse.status == Parse::Status::kRefused) {
    Answer(client.Get(), "400 Bad Request", parse.why);
    return;
  }
  const Request& request = parse.request;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // One socket type, or each address would be listed once for every type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* resolved = nullptr;
  const std::string port = std::to_string(request.port);
  // The port is written into each result, so the copies Decide makes can be connected to as they
  // are. A host given as a number is turned into an address here too and meets the same rule.
  if (::getaddrinfo(request.host.c_str(), port.c_str(), &hints, &resolved) != 0) {
    Answer(client.Get(), "502 Bad Gateway", request.host + " has no address");
    return;
  }
  const Decision decision = Decide(request.host, resolved, rule_);
  ::freeaddrinfo(resolved);
  if (decision.connect.empty()) {
    Answer(client.Get(), "403 Forbidden", decision.why);
    return;
  }
  Fd server;
  for (const sockaddr_storage& address : decision.connect) {
    server = ConnectTo(address, stopRead_);
    if (server.Valid()) break;
  }
  if (!server.Valid()) {
    Answer(client.Get(), "502 Bad Gateway", request.host + " can't be reached");
    return;
  }

  // A view into `bytes`, which must not change from here on. With 500 bytes read and a head of
  // 420, it holds 80.
  const std::string_view after = std::string_view(bytes).substr(request.headLength);
  if (request.tunnel) {
    static constexpr char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";
    // Less one for the closing NUL, which the client would take for the tunnel's first byte.
    if (!SendAll(client.Get(), kEstablished, sizeof kEstablished - 1)) return;
    // What the client sent along with its CONNECT must reach the server before anything Relay
    // reads.
    if (!SendAll(server.Get(), after.data(), after.size())) return;
    Relay(client.Get(), server.Get(), stopRead_, -1);
    return;
  }
  // The body's bytes that came with the head; anything past them is another request.
  if (after.size() > request.bodyLength) return;
  if (!SendAll(server.Get(), request.head.data(), request.head.size()) ||
      !SendAll(server.Get(), after.data(), after.size())) {
    return;
  }
  Relay(client.Get(), server.Get(), stopRead_,
        static_cast<std::int64_t>(request.bodyLength - after.size()));
}

std::string WithProxySwitches(const std::string& flags, std::uint16_t port) {
  std::string result;
  std::istringstream words(flags);
  std::string word;
  while (words >> word) {
    const std::string_view w(word);
    // Matched by prefix, so "--proxy" also covers "--proxy-server=..." and "--proxy-pac-url=...".
    // Left in, such switches could lead connections around this proxy. The ones added below match
    // too, so a second call replaces them instead of doubling them.
    if (w.starts_with("--proxy") || w.starts_with("--no-proxy") ||
        w.starts_with("--winhttp-proxy") || w.starts_with("--force-webrtc-ip-handling-policy") ||
        w.starts_with("--host-resolver-rules") || w.starts_with("--host-rules")) {
      continue;
    }
    result.append(word).append(" ");
  }
  result += "--proxy-server=http://127.0.0.1:" + std::to_string(port) +
            " --proxy-bypass-list=<-loopback>" +
            " --force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  return result;
}

}  // namespace zarqenta::desktop::proxy

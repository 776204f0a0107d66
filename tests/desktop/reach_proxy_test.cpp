// The splash page's proxy: the requests it reads, the addresses it refuses against a listener of
// this machine's that must never see a connection, and what it carries when it connects.

#include "web/reach_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "web/proxy_request.h"

namespace zarqenta::desktop::proxy {
namespace {

using Status = Parse::Status;

// A tunnel's target is read as host and port only. The host comes back in lower case and without
// the brackets of an IPv6 address, so [2001:db8::1]:443 gives 2001:db8::1 and 443.
TEST(ProxyRequest, ATunnelIsHostAndPort) {
  struct Case {
    const char* head;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"CONNECT example.org:443 HTTP/1.1\r\nHost: example.org:443\r\n\r\n", "example.org", 443},
      {"CONNECT Example.ORG:8443 HTTP/1.1\r\n\r\n", "example.org", 8443},
      {"CONNECT [2001:db8::1]:443 HTTP/1.1\r\n\r\n", "2001:db8::1", 443},
      {"CONNECT 127.0.0.1:3479 HTTP/1.0\r\n\r\n", "127.0.0.1", 3479},
  };
  for (const Case& c : cases) {
    const Parse parse = ParseRequest(c.head);
    ASSERT_EQ(parse.status, Status::kDone) << c.head << parse.why;
    EXPECT_TRUE(parse.request.tunnel);
    EXPECT_EQ(parse.request.host, c.host);
    EXPECT_EQ(parse.request.port, c.port);
    // The head's length takes in its closing blank line, so bytes past it would belong to the
    // tunnel and not to the request.
    EXPECT_EQ(parse.request.headLength, std::string(c.head).size());
    // Nothing of a CONNECT is passed on to the server, so there is no rewritten head.
    EXPECT_EQ(parse.request.head, "");
  }
}

TEST(ProxyRequest, APlainRequestGoesOnAsOneRequestToTheHostItNamed) {
  const std::string head =
      "POST http://Example.org:8080/a/b?c=d HTTP/1.1\r\n"
      "Host: 127.0.0.1\r\n"
      "Proxy-Connection: keep-alive\r\n"
      "Proxy-Authorization: Basic eDp5\r\n"
      "Connection: keep-alive, Upgrade\r\n"
      "Upgrade: websocket\r\n"
      "Accept: */*\r\n"
      "Content-Length: 5\r\n"
      "\r\n";
  // The body follows the head in the same bytes: bodyLength is the 5 of Content-Length, while
  // headLength stops before "hello".
  const Parse parse = ParseRequest(head + "hello");
  ASSERT_EQ(parse.status, Status::kDone) << parse.why;
  const Request& r = parse.request;
  EXPECT_FALSE(r.tunnel);
  EXPECT_EQ(r.host, "example.org");
  EXPECT_EQ(r.port, 8080);
  EXPECT_EQ(r.bodyLength, 5u);
  EXPECT_EQ(r.headLength, head.size());
  EXPECT_EQ(r.head,
            "POST /a/b?c=d HTTP/1.1\r\nHost: example.org:8080\r\nAccept: */*\r\n"
            "Content-Length: 5\r\nConnection: close\r\n\r\n");

  // A URL with neither path nor port becomes "/" and port 80. The default port is left out of
  // Host, where 8080 above was written into it.
  const Parse root = ParseRequest("GET http://example.org HTTP/1.1\r\n\r\n");
  ASSERT_EQ(root.status, Status::kDone);
  EXPECT_EQ(root.request.port, 80);
  EXPECT_EQ(root.request.head, "GET / HTTP/1.1\r\nHost: example.org\r\nConnection: close\r\n\r\n");
}

TEST(ProxyRequest, AnUnfinishedHeadWaitsAndAnythingMalformedIsRefused) {
  EXPECT_EQ(ParseRequest("").status, Status::kIncomplete);
  // The header line is complete but the blank line that ends a head is not there yet, so more
  // bytes are awaited.
  EXPECT_EQ(ParseRequest("GET http://example.org/ HTTP/1.1\r\nAccept: x\r\n").status,
            Status::kIncomplete);
  EXPECT_EQ(ParseRequest("\x16\x03\x01").status, Status::kRefused);  // TLS, not a request
  // A head that reaches kMostHeadBytes without an end is refused instead of awaited, which bounds
  // what a client can make the proxy hold.
  EXPECT_EQ(ParseRequest(std::string(kMostHeadBytes, 'A')).status, Status::kRefused);

  // Each entry is a complete head with one thing wrong, so kRefused can't be confused with
  // kIncomplete. Ports 0 and 65536 lie just outside 1 to 65535. The last five leave the body's
  // length unclear: a chunked body, two lengths that disagree, and values that are no plain number
  // or too large for one.
  const char* refused[] = {
      "GET /relative HTTP/1.1\r\n\r\n",
      "GET https://example.org/ HTTP/1.1\r\n\r\n",
      "GET file:///etc/passwd HTTP/1.1\r\n\r\n",
      "GET http://user:pw@example.org/ HTTP/1.1\r\n\r\n",
      "GET http://exa mple.org/ HTTP/1.1\r\n\r\n",
      "GET http://example.org:0/ HTTP/1.1\r\n\r\n",
      "GET http://example.org:65536/ HTTP/1.1\r\n\r\n",
      "GET http://example.org:8x/ HTTP/1.1\r\n\r\n",
      "GET http://ex%41mple.org/ HTTP/1.1\r\n\r\n",
      "GET http://.example.org/ HTTP/1.1\r\n\r\n",
      "GET http://a..b/ HTTP/1.1\r\n\r\n",
      "GET http://[::1/ HTTP/1.1\r\n\r\n",
      "GET http://[example.org]/ HTTP/1.1\r\n\r\n",
      "GET http://example.org/#part HTTP/1.1\r\n\r\n",
      "GET http://example.org/ HTTP/2\r\n\r\n",
      "GET  http://example.org/ HTTP/1.1\r\n\r\n",
      "get http://example.org/ HTTP/1.1\r\n\r\n",
      "CONNECT example.org HTTP/1.1\r\n\r\n",
      "CONNECT example.org:https HTTP/1.1\r\n\r\n",
      "CONNECT :443 HTTP/1.1\r\n\r\n",
      "GET http://example.org/ HTTP/1.1\r\nNo colon here\r\n\r\n",
      "GET http://example.org/ HTTP/1.1\r\n: empty name\r\n\r\n",
      "GET http://example.org/ HTTP/1.1\r\n folded: line\r\n\r\n",
      "GET http://example.org/ HTTP/1.1\r\nX-A: b\rc\r\n\r\n",
      "GET http://example.org/ HTTP/1.1\r\nX-A: b\nX-B: c\r\n\r\n",
      "POST http://example.org/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
      "POST http://example.org/ HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
      "POST http://example.org/ HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "POST http://example.org/ HTTP/1.1\r\nContent-Length: 1 2\r\n\r\n",
      "POST http://example.org/ HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
  };
  for (const char* head : refused) {
    EXPECT_EQ(ParseRequest(head).status, Status::kRefused) << head;
  }
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL. As a plain C string the text would end at "X-A: b"
  // and be taken for an unfinished head.
  EXPECT_EQ(ParseRequest("GET http://example.org/ HTTP/1.1\r\nX-A: b\0c\r\n\r\n"s).status,
            Status::kRefused);
}

// A listener of this machine's that the proxy must never connect to, unless a test's rule
// allows it: whether a connection reached it is whether one waits to be accepted.
class Listener {
 public:
  Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    // The port is left at 0, so the kernel picks a free one and tests can run side by side.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections into this backlog without any accept, so one made earlier
    // still waits there when Accept looks for it.
    EXPECT_EQ(::listen(fd_, 8), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // getsockname has overwritten the address with the bound one, which holds the port the kernel
    // chose.
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int Port() const { return port_; }
  // A connection made to it, waited for up to `ms`; -1 when none came.
  int Accept(int ms) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout gives 0 and an error -1, and both count as no connection.
    if (::poll(&p, 1, ms) != 1) return -1;
    // The caller owns the returned socket and closes it.
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_;
  int port_ = 0;
};

int ConnectToProxy(const ReachProxy& proxy) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(proxy.Port());
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

void SendText(int fd, const std::string& text) {
  // MSG_NOSIGNAL turns a write to a closed peer into a failed assertion; without it SIGPIPE would
  // end the whole test program.
  ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// What comes on `fd` until it closes or `until` has been read.
std::string ReadUntil(int fd, const std::string& until = "") {
  std::string got;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The 20 seconds start anew with each read. A peer that goes silent ends the loop with what
    // came so far, so the caller's comparison fails instead of the test hanging.
    if (::poll(&p, 1, 20000) != 1) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    // The search covers all that was read, so a marker split over two reads is found. Bytes that
    // came along behind the marker stay in the result.
    if (!until.empty() && got.find(until) != std::string::npos) break;
  }
  return got;
}

// One request through the proxy, and its whole answer.
std::string Through(const ReachProxy& proxy, const std::string& request) {
  const int fd = ConnectToProxy(proxy);
  SendText(fd, request);
  // With no marker given, this returns when the proxy closes the connection, so an answer that
  // left it open would cost the full wait.
  std::string answer = ReadUntil(fd);
  ::close(fd);
  return answer;
}

TEST(ReachProxy, NoAddressOfThisMachineIsReachedByAnyName) {
  const auto proxy = ReachProxy::Start();
  ASSERT_NE(proxy, nullptr);
  Listener local;
  const std::string port = std::to_string(local.Port());
  char hostName[256] = "";
  ::gethostname(hostName, sizeof hostName);
  const std::string requests[] = {
      "GET http://127.0.0.1:" + port + "/ HTTP/1.1\r\n\r\n",
      "GET http://localhost:" + port + "/ HTTP/1.1\r\n\r\n",
      "GET http://127.1:" + port + "/ HTTP/1.1\r\n\r\n",
      "GET http://0x7f000001:" + port + "/ HTTP/1.1\r\n\r\n",
      "GET http://0.0.0.0:" + port + "/ HTTP/1.1\r\n\r\n",
      "GET http://" + std::string(hostName) + ":" + port + "/ HTTP/1.1\r\n\r\n",
      "CONNECT localhost:" + port + " HTTP/1.1\r\n\r\n",
      "CONNECT 127.0.0.1:" + port + " HTTP/1.1\r\n\r\n",
      "CONNECT [::1]:" + port + " HTTP/1.1\r\n\r\n",
      "CONNECT [::ffff:127.0.0.1]:" + port + " HTTP/1.1\r\n\r\n",
  };
  for (const std::string& request : requests) {
    const std::string answer = Through(*proxy, request);
    // The host name may resolve elsewhere than this machine, or nowhere: never to a connection.
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 403 ") || answer.starts_with("HTTP/1.1 502 "))
        << request << answer;
  }
  // Index 1 is the localhost request, so the order of the array matters here. The answer's text
  // names both the host asked for and the address it resolved to.
  const std::string refused = Through(*proxy, requests[1]);
  EXPECT_NE(refused.find("localhost is at 127.0.0.1, which is this machine's own address"),
            std::string::npos)
      << refused;
  // Every answer has been read to its end by now, so a connection made for one of them would
  // already be waiting; a short wait is enough.
  EXPECT_EQ(local.Accept(100), -1) << "a connection reached this machine's listener";
}

TEST(ReachProxy, AMalformedRequestIsRefusedAndGoesNowhere) {
  const auto proxy = ReachProxy::Start();
  ASSERT_NE(proxy, nullptr);
  Listener local;
  // The header line "X" has no colon. The address would be refused as well, with 403, so the 400
  // shows that the request is judged before its destination.
  const std::string answer = Through(
      *proxy, "GET http://127.0.0.1:" + std::to_string(local.Port()) + "/ HTTP/1.1\r\nX\r\n\r\n");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << answer;
  // Bytes that are no request at all: closed before the head has come.
  EXPECT_TRUE(Through(*proxy, "\x16\x03\x01\x02\x00").starts_with("HTTP/1.1 400 "));
  EXPECT_EQ(local.Accept(100), -1);
}

// A rule that lets this machine's listener through, as the public web's rule lets a public
// address: what the proxy carries once it connects.
Rule AllowingPort(int port) {
  // An empty string allows the address, and any other string is the reason it is refused. The port
  // is captured by value because the rule is used after this function has returned.
  return [port](const sockaddr* address) -> std::string {
    if (address->sa_family == AF_INET &&
        ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port) == port) {
      return {};
    }
    // Only the one IPv4 port is let through; this machine's other ports, and its IPv6 addresses,
    // still meet the ordinary rule.
    return PublicAddressProblem(address);
  };
}

TEST(ReachProxy, APlainRequestReachesTheServerRewrittenAndItsAnswerComesBack) {
  Listener server;
  const auto proxy = ReachProxy::Start(AllowingPort(server.Port()));
  ASSERT_NE(proxy, nullptr);
  const int client = ConnectToProxy(*proxy);
  // Only "ab" of the 4 body bytes goes out with the head. The rest is sent after the server has
  // its connection, so the proxy has to connect before the body is complete.
  SendText(client, "POST http://127.0.0.1:" + std::to_string(server.Port()) +
                       "/form HTTP/1.1\r\nProxy-Connection: keep-alive\r\nContent-Length: "
                       "4\r\n\r\nab");
  const int upstream = server.Accept(5000);
  ASSERT_GE(upstream, 0);
  SendText(client, "cd");
  // The marker appears only once both halves of the body have arrived, in order. Waiting for a
  // close would not do, as the connection stays open for the answer.
  const std::string got = ReadUntil(upstream, "abcd");
  EXPECT_EQ(got, "POST /form HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                     "\r\nContent-Length: 4\r\nConnection: close\r\n\r\nabcd");
  SendText(upstream, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  ::close(upstream);
  // Read to the close: the answer comes back byte for byte, and the server's closing ends the
  // client's connection too.
  EXPECT_EQ(ReadUntil(client), "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  ::close(client);
}

TEST(ReachProxy, ATunnelCarriesBothWays) {
  Listener server;
  const auto proxy = ReachProxy::Start(AllowingPort(server.Port()));
  ASSERT_NE(proxy, nullptr);
  const int client = ConnectToProxy(*proxy);
  SendText(client, "CONNECT localhost:" + std::to_string(server.Port()) + " HTTP/1.1\r\n\r\n");
  const int upstream = server.Accept(5000);
  ASSERT_GE(upstream, 0);
  // An exact match, so nothing but the proxy's own answer precedes the server's first bytes.
  EXPECT_EQ(ReadUntil(client, "\r\n\r\n"), "HTTP/1.1 200 Connection established\r\n\r\n");
  SendText(client, "hello");
  EXPECT_EQ(ReadUntil(upstream, "hello"), "hello");
  SendText(upstream, "world");
  EXPECT_EQ(ReadUntil(client, "world"), "world");
  ::close(upstream);
  EXPECT_EQ(ReadUntil(client), "");  // the server's end closes the client's
  ::close(client);
}

TEST(ReachProxy, AConnectionOfAnotherUserIsNotServed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  Listener server;
  const auto proxy = ReachProxy::Start(AllowingPort(server.Port()));
  ASSERT_NE(proxy, nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is changed first, because once the user is no longer root the process may not
    // change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(proxy->Port());
    // Connecting is expected to succeed even for another user; the refusal shows only afterwards,
    // as a close without an answer.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    // The rule allows this destination, so the user who connects is all that is left to refuse.
    const std::string request =
        "CONNECT 127.0.0.1:" + std::to_string(server.Port()) + " HTTP/1.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char c;
    // Closed unanswered (the request unread, so perhaps reset): nothing comes back.
    ::_exit(::recv(fd, &c, 1, 0) <= 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // A failed expectation inside the child would not reach this process's results, so the child
  // reports through its exit code. It leaves by _exit, which runs none of the destructors it
  // inherited.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no other user, 3: no connection, 4: answered";
  EXPECT_EQ(server.Accept(100), -1);
}

// An address list built from a numeric address, so no name is looked up and the test needs no
// network. Asking for SOCK_STREAM gives one entry for each address instead of one for each socket
// type, which the counts of 1 below rely on.
struct Resolved {
  explicit Resolved(const char* address) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    EXPECT_EQ(::getaddrinfo(address, "443", &hints, &list), 0) << address;
  }
  ~Resolved() { ::freeaddrinfo(list); }
  addrinfo* list = nullptr;
};

TEST(ReachProxy, APublicAddressIsConnectedToAndAnyOtherAddressOfTheNameIsLeftOut) {
  Resolved publicV4("93.184.216.34"), publicV6("2606:2800:220:1::"), loopback("127.0.0.1"),
      local("fd00::1");
  const Decision toPublic = Decide("example.org", publicV4.list, PublicAddressProblem);
  ASSERT_EQ(toPublic.connect.size(), 1u);
  EXPECT_EQ(toPublic.why, "");
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(&toPublic.connect[0]);
  EXPECT_EQ(ntohl(v4->sin_addr.s_addr), 0x5DB8D822u);
  EXPECT_EQ(ntohs(v4->sin_port), 443);
  EXPECT_EQ(Decide("example.org", publicV6.list, PublicAddressProblem).connect.size(), 1u);

  // A name that resolves to this machine and to the web: only the web is connected to.
  loopback.list->ai_next = publicV4.list;
  const Decision mixed = Decide("twice.example", loopback.list, PublicAddressProblem);
  // Unlinked before the assertion below, which may leave the test at once. Still joined, the two
  // lists would both free publicV4's entry in their destructors.
  loopback.list->ai_next = nullptr;
  ASSERT_EQ(mixed.connect.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(&mixed.connect[0])->sin_addr.s_addr,
            v4->sin_addr.s_addr);

  // With every address refused there is nothing to connect to, and the reason names the host, its
  // address and the kind of address it is.
  const Decision none = Decide("inside.example", local.list, PublicAddressProblem);
  EXPECT_TRUE(none.connect.empty());
  EXPECT_EQ(none.why, "inside.example is at fd00::1, which is an address of a private network");
}

TEST(ReachProxy, TheWebEnginesSwitchesReplaceAnyProxySwitchTheyHeld) {
  // <-loopback> takes away Chromium's built-in exception for loopback addresses, so requests to
  // this machine go to the proxy as well. The WebRTC policy keeps UDP from going around it.
  EXPECT_EQ(WithProxySwitches("", 4321),
            "--proxy-server=http://127.0.0.1:4321 --proxy-bypass-list=<-loopback> "
            "--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
  // The switches that could route or resolve around the proxy are removed, --host-resolver-rules
  // among them. The two unrelated ones keep their order, and the proxy's own follow at the end.
  const std::string flags = WithProxySwitches(
      "--no-sandbox --no-proxy-server --proxy-server=http://elsewhere:1 --proxy-pac-url=x "
      "--force-webrtc-ip-handling-policy=default --host-resolver-rules=MAP "
      "--disable-gpu",
      4321);
  EXPECT_EQ(flags,
            "--no-sandbox --disable-gpu --proxy-server=http://127.0.0.1:4321 "
            "--proxy-bypass-list=<-loopback> "
            "--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
}

}  // namespace
}  // namespace zarqenta::desktop::proxy

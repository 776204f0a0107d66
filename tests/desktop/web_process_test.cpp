// The web process's side of the viewer that needs no web engine: the messages over its socket,
// the channel that carries them, how a web process knows it is one, and where the viewer starts
// one at all.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "posix/unique_fd.h"
#include "web/process/web_process_channel.h"
#include "web/process/web_process_main.h"
#include "web/process/web_process_messages.h"
#include "web/process/web_process_views.h"

namespace zarqenta::desktop::web_process {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A UTF-8 address of `size` bytes.
std::string AddressOf(std::size_t size) {
  // The 20 characters here count towards `size`: resize pads with 'a' up to it, and would cut the
  // address short for anything smaller.
  std::string address = "https://example.org/";
  address.resize(size, 'a');
  return address;
}

// An address of kMaxMessageBytes - 1 bytes is the longest that fits, as the kind takes the first
// byte. The window number 0x0123456789abcdef and the sizes 0x7654 and 0x0102 are made of differing
// bytes, so bytes swapped or dropped on the way would show.
TEST(WebProcessMessages, EachMessageComesBackAsItWasSent) {
  const std::vector<Message> messages = {
      Embed{0x0123456789abcdefULL, 640, 480},
      Embed{1, 0, 0},
      Embed{~0ULL, kMaxExtent, kMaxExtent},
      Navigate{"zarqenta-page://page/index.html"},
      Navigate{"https://example.org/\xc3\xa9t\xc3\xa9?q=1#top"},
      Navigate{AddressOf(kMaxMessageBytes - 1)},
      Resize{0x7654, 0x0102},
      Resize{0, 0},
      Ready{},
      OpenLink{"https://example.org/more"},
      OpenLink{AddressOf(kMaxMessageBytes - 1)},
      Focus{FocusEntry::kCurrent},
      Focus{FocusEntry::kFirst},
      Focus{FocusEntry::kLast},
      Focused{},
      FocusLeft{true},
      FocusLeft{false},
  };
  for (const Message& message : messages) {
    const Bytes bytes = Encode(message);
    ASSERT_FALSE(bytes.empty()) << message.index();
    EXPECT_LE(bytes.size(), kMaxMessageBytes);
    const std::optional<Message> back = Decode(bytes);
    ASSERT_TRUE(back.has_value()) << message.index();
    EXPECT_EQ(*back, message) << message.index();
  }
}

// Each entry breaks one limit: no window, an extent below zero or one past kMaxExtent, an empty
// address, an address that with its kind byte is one byte too long, or a focus entry of no known
// value. Encode reports them by returning no bytes.
TEST(WebProcessMessages, WhatCantBeSentIsNotEncoded) {
  const std::vector<Message> messages = {
      Embed{0, 640, 480},
      Embed{7, -1, 480},
      Embed{7, 640, kMaxExtent + 1},
      Resize{-5, 10},
      Navigate{""},
      Navigate{AddressOf(kMaxMessageBytes)},
      OpenLink{""},
      Focus{static_cast<FocusEntry>(3)},
  };
  for (const Message& message : messages) {
    EXPECT_TRUE(Encode(message).empty()) << message.index();
  }
}

TEST(WebProcessMessages, BytesNoPeerSendsAreRefused) {
  // The longer cases are made from valid encodings. Byte 0 is the kind; an embed then has 8 bytes
  // of window, and a resize its width in 4 bytes, the lowest first.
  Bytes embed = Encode(Embed{7, 640, 480});
  Bytes resize = Encode(Resize{640, 480});
  Bytes negative = resize;
  negative[4] = 0x80;  // the width's top byte: below zero
  Bytes noWindow = embed;
  std::fill(noWindow.begin() + 1, noWindow.begin() + 9, 0);
  Bytes wide = resize;
  // With byte 1 cleared and byte 2 set to 0x80 the width reads 0x8000; bytes 3 and 4 are already
  // zero, as 640 is 0x0280.
  wide[1] = 0x00;
  wide[2] = 0x80;  // 32768
  Bytes longNavigate = Encode(Navigate{AddressOf(kMaxMessageBytes - 1)});
  longNavigate.push_back('a');
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"nothing", {}},
      {"kind 0", {0}},
      {"an unknown kind", {9, 1, 2, 3}},
      {"kind 255", {255}},
      {"a short embed", Bytes(embed.begin(), embed.end() - 1)},
      {"a long embed",
       [&] {
         Bytes b = embed;
         b.push_back(0);
         return b;
       }()},
      {"an embed in no window", noWindow},
      {"a short resize", Bytes(resize.begin(), resize.end() - 1)},
      {"a width below zero", negative},
      {"a width too large", wide},
      {"ready with more", {Encode(Ready{})[0], 0}},
      {"focus without its entry", Bytes(1, Encode(Focus{})[0])},
      {"focus at no known entry", {Encode(Focus{})[0], 3}},
      {"focus with more", {Encode(Focus{})[0], 1, 0}},
      {"focused with more", {Encode(Focused{})[0], 0}},
      {"focus left without its way", Bytes(1, Encode(FocusLeft{})[0])},
      {"focus left at no known way", {Encode(FocusLeft{})[0], 2}},
      {"focus left with more", {Encode(FocusLeft{})[0], 1, 1}},
      {"a navigation to no address", Bytes(1, Encode(Navigate{"x"})[0])},
      {"a link to no address", Bytes(1, Encode(OpenLink{"x"})[0])},
      {"a message longer than any", longNavigate},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Decode(c.bytes).has_value()) << c.what;
  }
}

// A socket pair of the kind the viewer makes.
std::pair<posix::UniqueFd, posix::UniqueFd> SocketPair(int type = SOCK_SEQPACKET) {
  // The default SOCK_SEQPACKET keeps message boundaries, so one send arrives as one message and
  // needs no length in front. SOCK_CLOEXEC keeps the ends out of any program started from here.
  int ends[2];
  EXPECT_EQ(::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends), 0);
  return {posix::UniqueFd(ends[0]), posix::UniqueFd(ends[1])};
}

// One end's channel and what it was told.
struct Listener {
  // This and `closed` are declared before the channel and so destroyed after it, since the
  // channel's callbacks write to them.
  std::vector<Message> got;
  int closed = 0;
  std::unique_ptr<Channel> channel;

  // The callbacks hold `this`, so a Listener must stay where it was built; moving one would leave
  // them pointing at the old object.
  explicit Listener(posix::UniqueFd socket)
      : channel(std::make_unique<Channel>(
            std::move(socket),
            Channel::Events{.message = [this](const Message& m) { got.push_back(m); },
                            .closed = [this] { ++closed; }})) {}
};

TEST(WebProcessChannel, MessagesArriveInOrder) {
  auto [a, b] = SocketPair();
  Listener viewer(std::move(a)), web(std::move(b));
  const std::vector<Message> sent = {Embed{42, 300, 200}, Navigate{"https://example.org/"},
                                     Resize{310, 220}};
  for (const Message& m : sent) ASSERT_TRUE(viewer.channel->Send(m));
  ASSERT_TRUE(web.channel->Send(Ready{}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return web.got.size() == sent.size(); }, 5000));
  EXPECT_EQ(web.got, sent);
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.got.size() == 1; }, 5000));
  EXPECT_EQ(viewer.got[0], Message(Ready{}));
  EXPECT_EQ(viewer.closed + web.closed, 0);
}

TEST(WebProcessChannel, AMalformedMessageClosesTheChannelThatGetsIt) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"an unknown kind", {9, 9, 9}},
      {"an empty message", {}},
      {"one longer than any", Bytes(kMaxMessageBytes + 1, Encode(Navigate{"x"})[0])},
  };
  for (const Case& c : cases) {
    // The far end stays a bare descriptor, so that the test can write bytes that no Message
    // encodes to.
    auto [a, raw] = SocketPair();
    Listener viewer(std::move(a));
    ASSERT_TRUE(viewer.channel->Send(Navigate{"https://example.org/"}));
    ASSERT_EQ(::send(raw.Get(), c.bytes.data(), c.bytes.size(), 0),
              static_cast<ssize_t>(c.bytes.size()))
        << c.what;
    // What came after it is not read.
    const Bytes ready = Encode(Ready{});
    // Ready is its kind byte alone, hence the length of 1. It is sent before the test runs the
    // event loop, so a channel that read on after the bad message would deliver it.
    ASSERT_EQ(::send(raw.Get(), ready.data(), ready.size(), 0), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.closed > 0; }, 5000)) << c.what;
    // Gives a second closed call or a late message time to turn up, which the checks below would
    // show.
    QTest::qWait(50);
    EXPECT_EQ(viewer.closed, 1) << c.what;
    EXPECT_TRUE(viewer.got.empty()) << c.what;
    EXPECT_FALSE(viewer.channel->IsOpen()) << c.what;
    EXPECT_FALSE(viewer.channel->Send(Resize{1, 1})) << c.what;
    // The other end finds it closed.
    EXPECT_LT(::send(raw.Get(), ready.data(), ready.size(), MSG_NOSIGNAL | MSG_DONTWAIT), 0)
        << c.what;
  }
}

// Close on one end raises the closed event on the other alone, and once; the end that closed gets
// none for its own act. Afterwards neither end can send.
TEST(WebProcessChannel, TheOtherEndsGoingIsToldOnceAndClosingIsNot) {
  auto [a, b] = SocketPair();
  Listener viewer(std::move(a)), web(std::move(b));
  web.channel->Close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.closed > 0; }, 5000));
  QTest::qWait(50);
  EXPECT_EQ(viewer.closed, 1);
  EXPECT_EQ(web.closed, 0);
  EXPECT_FALSE(viewer.channel->Send(Ready{}));
  EXPECT_FALSE(web.channel->Send(Ready{}));
}

// Both parts must hold: the mark is exactly the parent's process number in decimal, and the
// descriptor is a SOCK_SEQPACKET socket. Each refused case spoils one part and keeps the other
// right, so the case named in a failure shows which check let it through.
TEST(WebProcessMark, OnlyTheParentsNumberWithItsSocketMarksAWebProcess) {
  auto [seqpacket, other] = SocketPair();
  auto [stream, streamOther] = SocketPair(SOCK_STREAM);
  auto [datagram, datagramOther] = SocketPair(SOCK_DGRAM);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  posix::UniqueFd pipeRead(pipeEnds[0]), pipeWrite(pipeEnds[1]);
  const std::string parent = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  struct Case {
    const char* what;
    std::optional<std::string> mark;
    int socket;
    bool marked;
  };
  const std::vector<Case> cases = {
      {"the parent and its socket", parent, seqpacket.Get(), true},
      {"no mark", std::nullopt, seqpacket.Get(), false},
      {"another process", self, seqpacket.Get(), false},
      {"init", "1", seqpacket.Get(), false},
      {"no number", "", seqpacket.Get(), false},
      {"a number and more", parent + "x", seqpacket.Get(), false},
      {"a number below zero", "-" + parent, seqpacket.Get(), false},
      {"a stream socket", parent, stream.Get(), false},
      {"a datagram socket", parent, datagram.Get(), false},
      {"a pipe", parent, pipeRead.Get(), false},
      {"no descriptor", parent, 1000, false},
  };
  for (const Case& c : cases) {
    // A missing mark goes in as a null pointer, the way std::getenv reports an unset variable.
    const std::optional<pid_t> viewer = MarkedViewer(c.mark ? c.mark->c_str() : nullptr, c.socket);
    EXPECT_EQ(viewer.has_value(), c.marked) << c.what;
    if (viewer) {
      EXPECT_EQ(*viewer, ::getppid()) << c.what;
    }
  }
}

TEST(WebProcessMark, TheMarkLeavesTheEnvironmentOfAnyStart) {
  ::setenv(kMarkVariable, std::to_string(::getppid()).c_str(), 1);
  // This process has no socket of a viewer's where a web process has it.
  EXPECT_FALSE(StartedAsWebProcess().has_value());
  // The variable is removed even when the answer is no; otherwise programs started from this
  // process would inherit the mark.
  EXPECT_EQ(std::getenv(kMarkVariable), nullptr);
}

// The variables WebProcessesPossible reads, set as a case gives them and put back after.
class PlatformVariables {
 public:
  // saved_ is matched to these names by position, so the constructor and the destructor must go
  // through them in the same order.
  static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY",
                                           "XDG_SESSION_TYPE"};
  PlatformVariables() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // Unset and empty are kept apart, so that a variable that was absent is removed again and
      // not left behind empty.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~PlatformVariables() {
    for (std::size_t i = 0; i < saved_.size(); ++i) Set(kNames[i], saved_[i]);
  }
  // No value unsets the variable. The environment belongs to the whole process, so a setting lasts
  // until the next Set or the destructor.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

// A QT_QPA_PLATFORM that is not empty decides: its first entry before a semicolon counts, and what
// follows a colon is left aside, so "xcb:nomitshm" passes and "wayland;xcb" does not. Without it,
// DISPLAY must not be empty, and neither WAYLAND_DISPLAY nor a "wayland" session may be there.
TEST(WebProcessViews, WebProcessesOnlyWhereTheApplicationWillBeOnX11) {
  using Value = std::optional<std::string>;
  struct Case {
    const char* what;
    Value platform, display, wayland, session;
    bool possible;
  };
  const Value none;
  const std::vector<Case> cases = {
      {"xcb asked for", "xcb", ":0", none, none, true},
      {"xcb with its arguments", "xcb:nomitshm", ":0", none, none, true},
      {"xcb first of a list", "xcb;wayland", ":0", "wayland-0", "wayland", true},
      {"xcb asked for in a Wayland session", "xcb", ":0", "wayland-0", "wayland", true},
      {"wayland first of a list", "wayland;xcb", ":0", "wayland-0", none, false},
      {"wayland asked for", "wayland", ":0", "wayland-0", none, false},
      {"offscreen", "offscreen", ":0", none, none, false},
      {"an X display alone", none, ":0", none, "x11", true},
      {"an empty platform counts as none", "", ":0", none, none, true},
      {"a Wayland display too", none, ":0", "wayland-0", none, false},
      {"a Wayland session", none, ":0", none, "wayland", false},
      {"no display", none, none, none, none, false},
      {"an empty display", none, "", none, none, false},
  };
  PlatformVariables restore;
  for (const Case& c : cases) {
    // All four are set for each case, absent ones included, so nothing carries over from the case
    // before or from the desktop the test runs on.
    PlatformVariables::Set("QT_QPA_PLATFORM", c.platform);
    PlatformVariables::Set("DISPLAY", c.display);
    PlatformVariables::Set("WAYLAND_DISPLAY", c.wayland);
    PlatformVariables::Set("XDG_SESSION_TYPE", c.session);
    EXPECT_EQ(WebProcessesPossible(), c.possible) << c.what;
  }
}

}  // namespace
}  // namespace zarqenta::desktop::web_process

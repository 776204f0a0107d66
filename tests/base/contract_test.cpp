// The late-bound contract that both hosts answer by: which names a window, a control, a line, a
// button and a control-array element answer to, which properties may only be read, and the
// hosted components' methods with their argument counts. Also the two rules for what a branded
// file may hand on: plain working-copy names and web addresses.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/component_contract.h"
#include "base/failure.h"
#include "base/file_name.h"
#include "base/page_reach.h"
#include "base/web_address.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using testing_support::FailureOf;

// Builds a control design for cases where only the kind and the index matter; name, place and size
// are fillers. The default index of -1 puts the control outside any control array, so `Index` is
// refused for it, while index 0 is already an element of one.
ControlDesign Of(ControlKind kind, int index = -1) {
  return PlaceControl("c", kind, "", 0, 0, 10, 10, "", index);
}

TEST(Contract, NamesMatchInAnyLetterCaseAndOnlyWhole) {
  EXPECT_TRUE(SameMemberName("ScaleWidth", "SCALEWIDTH"));
  EXPECT_TRUE(SameMemberName("hwnd", "hWnd"));
  // A shortened name and one with a trailing space both fail, so neither prefix matching nor
  // trimming may creep into the comparison.
  EXPECT_FALSE(SameMemberName("Width", "Widt"));
  EXPECT_FALSE(SameMemberName("Width", "Width "));
  // Property lookup has to follow the same letter-case rule as the plain name comparison.
  EXPECT_EQ(WindowProperty("tOP"), Property::Top);
}

TEST(Contract, WhichPropertiesEachKindOfObjectHas) {
  struct Case {
    const char* what;
    std::optional<ControlDesign> control;  // nullopt: a window
    std::string_view name;
    int failure;  // 0: the object has it
  };
  // The refusals matter as much as the hits: a name that is valid on one kind of object, such as
  // `Caption` or `X1`, must still fail on a kind that lacks it.
  const Case cases[] = {
      {"window ScaleWidth", std::nullopt, "ScaleWidth", 0},
      {"window hWnd", std::nullopt, "hWnd", 0},
      {"window MDIChild", std::nullopt, "mdichild", 0},
      {"a window has no index", std::nullopt, "Index", err::kNoSuchMember},
      {"a window has no end points", std::nullopt, "X1", err::kNoSuchMember},
      {"button caption", Of(ControlKind::CommandButton), "Caption", 0},
      {"a picture box has no caption", Of(ControlKind::PictureBox), "Caption", err::kNoSuchMember},
      {"a control has no client area", Of(ControlKind::PictureBox), "ScaleWidth",
       err::kNoSuchMember},
      {"a control has no window handle", Of(ControlKind::PdfControl), "hWnd", err::kNoSuchMember},
      {"line end point", Of(ControlKind::Line), "Y2", 0},
      {"a line has no Left", Of(ControlKind::Line), "Left", err::kNoSuchMember},
      {"a button has no end points", Of(ControlKind::CommandButton), "X1", err::kNoSuchMember},
      {"index inside a control array", Of(ControlKind::CommandButton, 0), "Index", 0},
      {"no index outside one", Of(ControlKind::CommandButton), "Index", err::kNoSuchMember},
      {"an unknown name", Of(ControlKind::WebBrowser), "Colour", err::kNoSuchMember},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lookup's result is dropped, since only the failure number counts; 0 means that nothing
    // was thrown.
    const int got = FailureOf([&] {
      if (c.control) {
        (void)ControlProperty(*c.control, c.name);
      } else {
        (void)WindowProperty(c.name);
      }
    });
    EXPECT_EQ(got, c.failure);
  }
}

TEST(Contract, ReadOnlyPropertiesRefuseWrites) {
  for (Property p : {Property::Name, Property::Index, Property::ScaleWidth, Property::ScaleHeight,
                     Property::MdiChild, Property::WindowHandle}) {
    EXPECT_EQ(FailureOf([p] { CheckWritable(p); }), err::kReadOnlyProperty);
  }
  for (Property p : {Property::Left, Property::Width, Property::X2, Property::Caption,
                     Property::Visible, Property::Enabled}) {
    EXPECT_EQ(FailureOf([p] { CheckWritable(p); }), 0);
  }
}

TEST(Contract, MethodsByIdentifierAndByNameAgree) {
  struct Case {
    ControlKind component;
    std::string_view name;
    std::int32_t dispid;
    std::size_t least, most;
  };
  const Case cases[] = {
      {ControlKind::WebBrowser, "Navigate2", 500, 1, 5},
      {ControlKind::WebBrowser, "NAVIGATE2", 500, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MethodContract& byName = MethodByName(c.component, c.name);
    EXPECT_EQ(&byName, &MethodById(c.component, c.dispid));
    EXPECT_EQ(byName.leastArguments, c.least);
    EXPECT_EQ(byName.mostArguments, c.most);
    EXPECT_EQ(FailureOf([&] { CheckArguments(byName, c.least); }), 0);
    EXPECT_EQ(FailureOf([&] { CheckArguments(byName, c.most + 1); }), err::kWrongArgumentCount);
    if (c.least > 0) {
      EXPECT_EQ(FailureOf([&] { CheckArguments(byName, c.least - 1); }), err::kWrongArgumentCount);
    }
  }
  // A method belongs to its own component only; the PDF control has none late-bound (its
  // document is reached typed).
  EXPECT_EQ(FailureOf([] { MethodById(ControlKind::PdfControl, 500); }), err::kNoSuchMember);
  EXPECT_EQ(FailureOf([] { MethodByName(ControlKind::CommandButton, "Navigate2"); }),
            err::kNoSuchMember);
  EXPECT_FALSE(HasMethod(ControlKind::PdfControl, "Navigate2"));
  for (std::string_view gone : {"LoadFile", "setZoom", "gotoNextPage", "setDocumentPassword"}) {
    EXPECT_FALSE(HasMethod(ControlKind::PdfControl, gone)) << gone;
  }
}

TEST(Contract, MoveTakesTwoToFourArguments) {
  // Runs one past the upper limit, so the counts on both sides of each limit are tried: 1 and 2, 4
  // and 5.
  for (std::size_t n = 0; n <= 5; ++n) {
    EXPECT_EQ(FailureOf([n] { CheckMoveArguments(n); }),
              n >= 2 && n <= 4 ? 0 : err::kWrongArgumentCount)
        << n;
  }
}

TEST(HandedOn, OnlyPlainFileNamesNameAWorkingCopy) {
  // The empty name passes here, so a caller that needs a name must test for emptiness itself, as
  // the launch sequence does. Three dots are an ordinary name, unlike one or two.
  for (std::string_view name : {"manual.pdf", "", "...", "a b.pdf", ".hidden", "\xc3\xa9.pdf"}) {
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  }
  // Both slash directions are refused, as are the two names that stand for a folder itself and its
  // parent.
  for (std::string_view name : {".", "..", "../x.pdf", "a/b", "/etc/passwd", "a\\b"}) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
  // The length is given explicitly because a view made from the bare literal would end at the null
  // character and test only "a", which is a plain name.
  EXPECT_FALSE(IsPlainFileName(std::string_view("a\0b", 3)));
}

TEST(HandedOn, OnlyWebAddressesGoToTheDesktop) {
  // Covers the optional parts of an address: scheme in capitals, no path, a query straight after
  // the host, a user, a port, a bracketed IPv6 host, and a colon with no port digits after it.
  for (std::string_view a :
       {"https://example.org/", "HTTP://example.org", "http://h?q#f", "https://user@host:8080/p",
        "http://[2001:db8::1]:8080/", "http://h:/"}) {
    EXPECT_TRUE(IsWebAddress(a)) << a;
  }
  // Near misses: other schemes, a missing slash or host, a space or line break, text before the
  // scheme, a letter inside the port, and brackets that are empty, unclosed or followed by stray
  // text.
  for (std::string_view a :
       {"file:///etc/passwd", "javascript:alert(1)", "https:/one-slash", "https://", "http:///path",
        "https://a b", "https://a\n", "ftp://example.org", "", "example.org", "-https://x",
        // No host once the user and the port are taken away.
        "https://:443/", "https://user@/", "https://u@:80", "http://[]/", "http://[::1/",
        "http://h:8o/", "http://[::1]x/"}) {
    EXPECT_FALSE(IsWebAddress(a)) << a;
  }
}

TEST(HandedOn, AFilesOwnAddressesMustBeOnThePublicWeb) {
  struct Case {
    const char* address;
    const char* problem;  // empty where the address may be used
  };
  const Case cases[] = {
      {"https://example.org/", ""},
      {"HTTP://EXAMPLE.COM", ""},
      {"https://8.8.8.8/", ""},
      {"http://user@example.org:8080/p?q#f", ""},
      {"https://www.example.org./", ""},
      {"https://my_host.example.org/", ""},
      {"http://[2001:db8::1]:8080/", ""},
      {"http://[2606:4700::1111]/", ""},
      {"https://172.32.0.1/", ""},
      {"https://100.128.0.1/", ""},
      {"https://example.1a/", ""},  // a name, since its last label is no number
      // Not web addresses at all.
      {"file:///etc/passwd", "not an http or https address"},
      {"javascript:alert(1)", "not an http or https address"},
      {"ftp://example.org/", "not an http or https address"},
      {"", "not an http or https address"},
      // This machine.
      {"http://localhost/", "localhost is this machine's own address"},
      {"http://localhost./", "localhost. is this machine's own address"},
      {"http://LocalHost:8080/", "LocalHost is this machine's own address"},
      {"http://app.localhost/", "app.localhost is this machine's own address"},
      {"http://127.0.0.1:8000/", "127.0.0.1 is this machine's own address"},
      {"http://127.1/", "127.1 is this machine's own address"},
      {"http://127.0.0.1./", "127.0.0.1. is this machine's own address"},
      {"http://0x7f000001/", "0x7f000001 is this machine's own address"},
      {"http://2130706433/", "2130706433 is this machine's own address"},
      {"http://0177.0.0.1/", "0177.0.0.1 is this machine's own address"},
      {"http://0x7F.1/", "0x7F.1 is this machine's own address"},
      {"http://evil.example@127.0.0.1/", "127.0.0.1 is this machine's own address"},
      {"http://[::1]/", "[::1] is this machine's own address"},
      {"http://[0:0:0:0:0:0:0:1]/", "[0:0:0:0:0:0:0:1] is this machine's own address"},
      {"http://[::ffff:127.0.0.1]/", "[::ffff:127.0.0.1] is this machine's own address"},
      {"http://[::FFFF:7f00:1]/", "[::FFFF:7f00:1] is this machine's own address"},
      {"http://[64:ff9b::10.0.0.1]/", "[64:ff9b::10.0.0.1] is an address of a private network"},
      // No machine, or every machine.
      {"http://0.0.0.0/", "0.0.0.0 is no machine's address"},
      {"http://0/", "0 is no machine's address"},
      {"http://[::]/", "[::] is no machine's address"},
      {"http://255.255.255.255/", "255.255.255.255 is the broadcast address of the local network"},
      // The reader's own networks.
      {"https://10.0.0.1:8080/x", "10.0.0.1 is an address of a private network"},
      {"https://172.16.5.4/", "172.16.5.4 is an address of a private network"},
      {"https://172.31.255.255/", "172.31.255.255 is an address of a private network"},
      {"https://192.168.1.1/", "192.168.1.1 is an address of a private network"},
      {"http://[fd12:3456::1]/", "[fd12:3456::1] is an address of a private network"},
      {"http://[::ffff:192.168.0.1]/", "[::ffff:192.168.0.1] is an address of a private network"},
      {"http://169.254.169.254/latest/",
       "169.254.169.254 is a link-local address of the local network"},
      {"http://[fe80::1]/", "[fe80::1] is a link-local address of the local network"},
      {"http://[FEBF::1]/", "[FEBF::1] is a link-local address of the local network"},
      {"http://100.64.0.1/", "100.64.0.1 is an address of a provider's shared network"},
      {"http://224.0.0.1/", "224.0.0.1 is a multicast address"},
      {"http://[ff02::1]/", "[ff02::1] is a multicast address"},
      {"http://240.0.0.1/", "240.0.0.1 is a reserved address"},
      // What a browser would read otherwise, or not at all.
      {"http://256.1.1.1/", "256.1.1.1 is not an IPv4 address"},
      {"http://1.2.3.4.5/", "1.2.3.4.5 is not an IPv4 address"},
      {"http://example.09/", "example.09 is not an IPv4 address"},
      {"http://[::1::2]/", "[::1::2] is not an IPv6 address"},
      {"http://[fe80::1%25eth0]/", "[fe80::1%25eth0] is not an IPv6 address"},
      {"http://127.0.0.%31/", "127.0.0.%31 is not a plain host name"},
      {"http://ex\xc3\xa4mple.org/", "ex\xc3\xa4mple.org is not a plain host name"},
      {"http://a..b/", "a..b is not a host name"},
      {"http://example.org\\@127.0.0.1/", "example.org\\@127.0.0.1 holds a '\\'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const std::string problem = PublicWebAddressProblem(c.address);
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
  }
}

TEST(HandedOn, ASplashPageReachesTheWebAndNeverTheReadersMachine) {
  struct Case {
    const char* scheme;
    const char* host;
    bool reached;
  };
  const Case cases[] = {
      {"https", "cdn.example.org", true},
      {"http", "93.184.216.34", true},
      {"wss", "example.org", true},
      {"HTTPS", "Example.ORG", true},
      {"data", "", true},
      {"blob", "", true},
      {"http", "2001:db8::1", true},
      {"http", "172.32.0.1", true},  // just past the private 172.16/12
      {"zarqenta-page", "page", true},
      {"Zarqenta-Page", "PAGE", true},
      {"zarqenta-page", "other", false},
      {"file", "", false},
      {"file", "example.org", false},
      {"qrc", "", false},
      {"ftp", "example.org", false},
      {"chrome", "settings", false},
      {"http", "localhost", false},
      {"http", "LOCALHOST.", false},
      {"http", "printer.localhost", false},
      {"http", "127.0.0.1", false},
      {"http", "127.8.9.10", false},
      {"http", "10.0.0.5", false},
      {"https", "172.16.0.1", false},
      {"https", "172.31.255.255", false},
      {"http", "192.168.1.1", false},
      {"http", "169.254.169.254", false},
      {"http", "100.64.0.1", false},
      {"http", "0.0.0.0", false},
      {"http", "224.0.0.1", false},
      {"http", "::1", false},
      {"http", "::", false},
      {"http", "fd12:3456::1", false},
      {"http", "fe80::1", false},
      {"http", "::ffff:127.0.0.1", false},
      {"http", "::ffff:7f00:1", false},
      {"http", "", false},
  };
  for (const Case& c : cases) {
    // Scheme and host are passed separately, so IPv6 hosts appear here without brackets, and a
    // failing case is reported by both parts.
    EXPECT_EQ(SplashPageMayReach(c.scheme, c.host), c.reached) << c.scheme << "://" << c.host;
  }
}

}  // namespace
}  // namespace zarqenta

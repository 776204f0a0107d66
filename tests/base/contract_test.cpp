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

ControlDesign Of(ControlKind kind, int index = -1) {
  return PlaceControl("c", kind, "", 0, 0, 10, 10, "", index);
}

TEST(Contract, NamesMatchInAnyLetterCaseAndOnlyWhole) {
  EXPECT_TRUE(SameMemberName("ScaleWidth", "SCALEWIDTH"));
  EXPECT_TRUE(SameMemberName("hwnd", "hWnd"));
  EXPECT_FALSE(SameMemberName("Width", "Widt"));
  EXPECT_FALSE(SameMemberName("Width", "Width "));
  EXPECT_EQ(WindowProperty("tOP"), Property::Top);
}

TEST(Contract, WhichPropertiesEachKindOfObjectHas) {
  struct Case {
    const char* what;
    std::optional<ControlDesign> control;  // nullopt: a window
    std::string_view name;
    int failure;  // 0: the object has it
  };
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
  for (std::size_t n = 0; n <= 5; ++n) {
    EXPECT_EQ(FailureOf([n] { CheckMoveArguments(n); }),
              n >= 2 && n <= 4 ? 0 : err::kWrongArgumentCount)
        << n;
  }
}

TEST(HandedOn, OnlyPlainFileNamesNameAWorkingCopy) {
  for (std::string_view name : {"manual.pdf", "", "...", "a b.pdf", ".hidden", "\xc3\xa9.pdf"}) {
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  }
  for (std::string_view name : {".", "..", "../x.pdf", "a/b", "/etc/passwd", "a\\b"}) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
  EXPECT_FALSE(IsPlainFileName(std::string_view("a\0b", 3)));
}

TEST(HandedOn, OnlyWebAddressesGoToTheDesktop) {
  for (std::string_view a :
       {"https://example.org/", "HTTP://example.org", "http://h?q#f", "https://user@host:8080/p",
        "http://[2001:db8::1]:8080/", "http://h:/"}) {
    EXPECT_TRUE(IsWebAddress(a)) << a;
  }
  for (std::string_view a :
       {"file:///etc/passwd", "javascript:alert(1)", "https:/one-slash", "https://", "http:///path",
        "https://a b", "https://a\n", "ftp://example.org", "", "example.org", "-https://x",
        // No host once the user and the port are taken away.
        "https://:443/", "https://user@/", "https://u@:80", "http://[]/", "http://[::1/",
        "http://h:8o/", "http://[::1]x/"}) {
    EXPECT_FALSE(IsWebAddress(a)) << a;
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
    EXPECT_EQ(SplashPageMayReach(c.scheme, c.host), c.reached) << c.scheme << "://" << c.host;
  }
}

}  // namespace
}  // namespace zarqenta

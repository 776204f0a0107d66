// zarqenta-brand's option values parsed directly, without running the tool: each parser over a
// table of good inputs (and what they give) and of bad ones (and the usage error they end with).

#include "brand/options.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "brand/tool_error.h"

namespace zarqenta::brand {
namespace {

// The message of the usage error the action ends with; nullopt when it ends without one.
template <typename Action>
std::optional<std::string> UsageErrorOf(const Action& action) {
  // Only UsageError becomes a result. Any other exception passes through to GoogleTest, which
  // fails the test, so a parser that throws the wrong type is not mistaken for one that refused
  // its input.
  try {
    action();
  } catch (const UsageError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

// Each text is parsed at both widths, so a row can show one type's range ending while the other's
// goes on: "32768" gives nothing as int16 and 32768 as int32. The refused rows fix the grammar: an
// optional minus and decimal digits, with no plus sign, blank, fraction, exponent, hex prefix or
// trailing letters. Leading zeros are dropped and do not mean octal.
TEST(BrandOptions, IntegersAreWholeDecimalNumbersInTheirTypesRange) {
  struct Case {
    const char* text;
    std::optional<std::int16_t> int16;
    std::optional<std::int32_t> int32;
  };
  // The row of twenty nines is too large even for a 64-bit integer, so a parser that reads into a
  // wider type and then narrows has to notice the overflow there too.
  const Case cases[] = {
      {"0", 0, 0},
      {"-0", 0, 0},
      {"7", 7, 7},
      {"007", 7, 7},
      {"-32768", -32768, -32768},
      {"32767", 32767, 32767},
      {"32768", std::nullopt, 32768},
      {"-32769", std::nullopt, -32769},
      {"2147483647", std::nullopt, std::numeric_limits<std::int32_t>::max()},
      {"-2147483648", std::nullopt, std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::nullopt, std::nullopt},
      {"-2147483649", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Comparing optionals checks acceptance and value at once: nullopt equals only nullopt, so a
    // text wrongly accepted fails here just as a wrong number does.
    EXPECT_EQ(ParseInteger<std::int16_t>(c.text), c.int16);
    EXPECT_EQ(ParseInteger<std::int32_t>(c.text), c.int32);
  }
}

TEST(BrandOptions, SetGivesTheNamedSettingInItsType) {
  struct Case {
    std::string assignment;
    std::string name;
    Value value;
  };
  const Case cases[] = {
      {"a=int16:-32768", "a", Value::Int16(-32768)},
      {"a=int16:32767", "a", Value::Int16(32767)},
      {"a=int16:-1", "a", Value::Int16(-1)},
      {"b=int32:-2147483648", "b", Value::Int32(std::numeric_limits<std::int32_t>::min())},
      {"b=int32:2147483647", "b", Value::Int32(std::numeric_limits<std::int32_t>::max())},
      {"d=date:45292.75", "d", Value::FromDate(Date{45292.75})},
      {"d=date:-1.25", "d", Value::FromDate(Date{-1.25})},
      {"d=date:0", "d", Value::FromDate(Date{0})},
      {"d=date:45000", "d", Value::FromDate(Date{45000})},
      {"t=text:", "t", Value::Text("")},
      {"t=text:hello world", "t", Value::Text("hello world")},
      // Only the first "=" and the first ":" after it divide; the rest is the value.
      {"t=text:a=b:c", "t", Value::Text("a=b:c")},
      {"t=text:\xC3\xBC", "t", Value::Text("\xC3\xBC")},
      {"f=bool:True", "f", Value::Boolean(true)},
      {"f=bool:true", "f", Value::Boolean(true)},
      {"f=bool:1", "f", Value::Boolean(true)},
      {"f=bool:False", "f", Value::Boolean(false)},
      {"f=bool:false", "f", Value::Boolean(false)},
      {"f=bool:0", "f", Value::Boolean(false)},
      // The name is kept as given; the writer matches it in any case.
      {"FilePosition=int32:7", "FilePosition", Value::Int32(7)},
      {"my setting=int16:1", "my setting", Value::Int16(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    const Setting s = ParseSet(c.assignment);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.value, c.value) << s.value.ToText();
  }
}

// The reasons come in order: first the shape, then the type, then the value. "x:text=1" fails on
// shape, because the first "=" leaves "1" as the rest and that has no ":". "x=:1" has both marks,
// so its empty type is what gets reported. Type names and the words for booleans are matched by
// letter case: "Int16" and "TRUE" are refused.
TEST(BrandOptions, SetRefusesWhatIsNoNameTypeAndValue) {
  struct Case {
    std::string assignment;
    const char* why;  // the part of the message after "--set <assignment>: "
  };
  const Case cases[] = {
      {"noequals", "expected NAME=TYPE:VALUE"},
      {"=text:x", "expected NAME=TYPE:VALUE"},
      {"x=text", "expected NAME=TYPE:VALUE"},
      {"x:text=1", "expected NAME=TYPE:VALUE"},
      {"", "expected NAME=TYPE:VALUE"},
      {"x=float:1", "unknown type \"float\""},
      {"x=:1", "unknown type \"\""},
      {"x=Int16:1", "unknown type \"Int16\""},
      {"x=int16:32768", "not a 16-bit integer"},
      {"x=int16:-32769", "not a 16-bit integer"},
      {"x=int16:", "not a 16-bit integer"},
      {"x=int16:1.5", "not a 16-bit integer"},
      {"x=int32:2147483648", "not a 32-bit integer"},
      {"x=int32:-2147483649", "not a 32-bit integer"},
      {"x=int32:12abc", "not a 32-bit integer"},
      {"x=int32:+5", "not a 32-bit integer"},
      {"x=date:soon", "not a day number"},
      {"x=date:", "not a day number"},
      {"x=date:1.5days", "not a day number"},
      {"x=date: 1", "not a day number"},
      {"x=bool:yes", "not a boolean"},
      {"x=bool:TRUE", "not a boolean"},
      {"x=bool:", "not a boolean"},
      {"x=bool:-1", "not a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignment);
    const std::optional<std::string> message = UsageErrorOf([&] { ParseSet(c.assignment); });
    // ASSERT, because the lines below dereference the optional; reading it while empty would be
    // undefined behaviour.
    ASSERT_TRUE(message.has_value()) << "accepted";
    const std::string head = "--set " + c.assignment + ": " + c.why;
    // The head alone is compared, so a message may go on after the reason. substr accepts a
    // message shorter than the head; the two are then simply unequal.
    EXPECT_EQ(message->substr(0, head.size()), head) << *message;
  }
}

// Three things must hold for each spelling: the assignment is refused, the message points to
// --password-file, and the secret is not repeated.
TEST(BrandOptions, SetNeverWritesThePasswordUnderAnyName) {
  // Every name the viewer's store takes for "Password": any letter case, and U+017F LONG S,
  // which folds to "s". The value must not show in the message.
  for (const char* name :
       {"password", "Password", "PASSWORD", "PassWord", "pAsSwOrD", "pa\xC5\xBF\xC5\xBFword"}) {
    // The endings run from a valid text value through other valid types to an unknown type. The
    // name has to be judged before the type: an ordinary refusal begins with the whole assignment,
    // so "nonsense:Zq-secret" reported as an unknown type would print the secret.
    for (const char* rest : {"text:Zq-secret", "int16:1", "bool:True", "nonsense:Zq-secret"}) {
      const std::string assignment = std::string(name) + "=" + rest;
      SCOPED_TRACE(assignment);
      const std::optional<std::string> message = UsageErrorOf([&] { ParseSet(assignment); });
      ASSERT_TRUE(message.has_value()) << "accepted";
      EXPECT_NE(message->find("--password-file"), std::string::npos) << *message;
      EXPECT_EQ(message->find("Zq-secret"), std::string::npos) << *message;
    }
  }
  // Names that only look like it are ordinary settings.
  for (const char* name : {"passwords", "password2", "pass word", "passwort"}) {
    // A longer word, an added digit, an inner blank and one changed letter: the password rule must
    // match the whole name, neither a prefix nor a near miss.
    SCOPED_TRACE(name);
    EXPECT_EQ(ParseSet(std::string(name) + "=text:x").name, name);
  }
}

// This parser looks at the form and the int32 range, not at what the window can show: 1x1 passes
// here, while CheckBuildOptions turns down 140x480. Either letter case of "x" divides, and leading
// zeros are allowed.
TEST(BrandOptions, SplashSizeIsTwoPositiveWholeNumbers) {
  struct Good {
    const char* text;
    std::int32_t width;
    std::int32_t height;
  };
  const Good good[] = {
      {"640x480", 640, 480},
      {"640X480", 640, 480},
      {"1x1", 1, 1},
      {"0640x0480", 640, 480},
      {"2147483647x2147483647", 2147483647, 2147483647},
  };
  for (const Good& c : good) {
    SCOPED_TRACE(c.text);
    const SplashSize size = ParseSplashSize(c.text);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
  // "0x10" is a width of zero and not a hexadecimal number. "640x480x2" fails because what follows
  // the first "x" is no whole number, and the last two rows exceed int32 by one, once on each
  // side.
  for (const char* bad : {"0x10",    "10x0",         "0x0",         "10",   "",      "x",
                          "10x",     "x10",          "axb",         "ax10", "-5x5",  "5x-5",
                          "+5x5",    "5x5 ",         " 5x5",        "5 x5", "5.5x5", "640x480x2",
                          "640*480", "2147483648x1", "1x2147483648"}) {
    SCOPED_TRACE(std::string("\"") + bad + "\"");
    const std::optional<std::string> message = UsageErrorOf([&] { ParseSplashSize(bad); });
    ASSERT_TRUE(message.has_value()) << "accepted";
    // The whole message is compared, and it is the same for each cause, whether a zero, a stray
    // blank or an overflow.
    EXPECT_EQ(*message, std::string("--splash-size ") + bad +
                            ": expected WIDTHxHEIGHT in pixels, e.g. 640x480");
  }
}

TEST(BrandOptions, ScrollBarsAreNoneRightBottomOrBoth) {
  struct Good {
    const char* text;
    bool right;
    bool bottom;
  };
  const Good good[] = {
      {"none", false, false},
      {"right", true, false},
      {"bottom", false, true},
      {"both", true, true},
  };
  for (const Good& c : good) {
    SCOPED_TRACE(c.text);
    const ScrollBars bars = ParseScrollBars(c.text);
    EXPECT_EQ(bars.right, c.right);
    EXPECT_EQ(bars.bottom, c.bottom);
  }
  // The count is asserted first because the loop indexes kScrollBarChoices by the length of the
  // local table. The loop then demands the same words in the same order, so a new choice needs a
  // row here at the matching place.
  ASSERT_EQ(std::size(kScrollBarChoices), std::size(good));
  for (std::size_t i = 0; i < std::size(good); ++i) EXPECT_EQ(kScrollBarChoices[i], good[i].text);
  for (const char* bad : {"left", "", "Right", "BOTH", " both", "both ", "top", "right,bottom"}) {
    SCOPED_TRACE(std::string("\"") + bad + "\"");
    const std::optional<std::string> message = UsageErrorOf([&] { ParseScrollBars(bad); });
    ASSERT_TRUE(message.has_value()) << "accepted";
    // rfind from position 0 can match only at the very start, so this reads as "starts with"; what
    // follows the colon is left open.
    EXPECT_EQ(message->rfind(std::string("--scrollbars ") + bad + ": ", 0), 0u) << *message;
  }
}

// "." and ".." are refused only as whole names, so ".hidden", "..." and "a..b" pass. Both kinds of
// slash are refused wherever they stand, even at the end.
TEST(BrandOptions, WorkingNameIsAPlainFileNameAndNotEmpty) {
  for (const char* good :
       {"manual.pdf", "copy of manual.pdf", ".hidden", "...", "a..b", "\xC3\xBC.pdf", "a:b"}) {
    SCOPED_TRACE(good);
    EXPECT_FALSE(UsageErrorOf([&] { CheckWorkingName(good); }).has_value());
  }
  // These are std::string and not C strings because of the last one: its explicit length of 3
  // keeps the NUL and the "b" after it. As a plain literal it would arrive as "a", which is a good
  // name.
  for (const std::string& bad :
       {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
        std::string("../escape.pdf"), std::string("/abs.pdf"), std::string("dir/"),
        std::string("a\\b"), std::string("a\0b", 3)}) {
    SCOPED_TRACE(bad);
    const std::optional<std::string> message = UsageErrorOf([&] { CheckWorkingName(bad); });
    ASSERT_TRUE(message.has_value()) << "accepted";
    const std::string expected =
        "--working-name " + bad + ": must be a plain file name (no '/', '\\', \".\" or \"..\")";
    // what() is a C string: a NUL in the name ends it there.
    EXPECT_EQ(*message, std::string(expected.c_str()));
  }
}

// One set of options that passes is the base. Each case copies it and spoils it in one respect, so
// the message has to come from that change. A new check in CheckBuildOptions needs the base to
// satisfy it first, or the other cases would stumble over it.
TEST(BrandOptions, CheckBuildOptionsFindsEachWrongValue) {
  BuildOptions good;
  good.viewer = "viewer";
  good.document = "manual.pdf";
  good.output = "Branded";
  good.plain[setting::kWorkingName] = "copy.pdf";
  good.splashSize = "640x480";
  good.scrollbars = "both";
  good.sets = {"a=int16:1", "b=text:x"};
  good.splash = "https://example.org/splash.html";
  good.exitUrl = "http://example.org/bye";
  // Far enough ahead to count as a future day whenever the test is run.
  good.expires = "2999-12-31";
  EXPECT_FALSE(UsageErrorOf([&] { CheckBuildOptions(good); }).has_value());
  // --set writes what it is given: its values are checked when the build reads them back.
  good.sets = {"splashurl=text:file:///s.html", "splashwidth=text:1"};
  // The sets stay replaced from here on, so the cases below start from these two and not from the
  // first pair.
  EXPECT_FALSE(UsageErrorOf([&] { CheckBuildOptions(good); }).has_value());
  // Options with nothing filled in pass as well: this check judges the values that are given and
  // does not ask for a viewer, document or output.
  EXPECT_FALSE(UsageErrorOf([] { CheckBuildOptions(BuildOptions{}); }).has_value());

  struct Case {
    const char* label;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they
    // change must come through the reference.
    void (*spoil)(BuildOptions&);
    const char* start;  // how the message starts
  };
  const Case cases[] = {
      {"working name", [](BuildOptions& o) { o.plain[setting::kWorkingName] = ".."; },
       "--working-name .."},
      {"splash size", [](BuildOptions& o) { o.splashSize = "640"; }, "--splash-size 640"},
      {"scroll bars", [](BuildOptions& o) { o.scrollbars = "left"; }, "--scrollbars left"},
      {"a later --set", [](BuildOptions& o) { o.sets.push_back("c=int16:x"); }, "--set c=int16:x"},
      {"password by --set", [](BuildOptions& o) { o.sets.push_back("Password=text:x"); },
       "--set cannot write the password"},
      // 640x480 is too narrow for nothing, but the bounds follow the scroll bars asked for.
      {"splash size below the bounds", [](BuildOptions& o) { o.splashSize = "140x480"; },
       "--splash-size 140x480: the splash window with both scroll bars takes 141x101 to "
       "16384x16384 pixels; give a size within them"},
      {"splash size without scroll bars",
       [](BuildOptions& o) {
         // Taking the scroll bars away is what makes 160 too narrow: with both bars the least
         // width is 141 and 160 would pass, without them it is 161.
         o.scrollbars.reset();
         o.splashSize = "160x480";
       },
       "--splash-size 160x480: the splash window with no scroll bars takes 161x101"},
      {"splash address", [](BuildOptions& o) { o.splash = "file:///s.html"; },
       "--splash file:///s.html: not an http or https address; give one such as "
       "https://example.org/"},
      {"exit address", [](BuildOptions& o) { o.exitUrl = "javascript:alert(1)"; },
       "--exit-url javascript:alert(1): not an http or https address"},
      {"expiry", [](BuildOptions& o) { o.expires = "2030-02-30"; }, "--expires 2030-02-30: "},
      {"two splash pages", [](BuildOptions& o) { o.splashPage = "welcome.html"; },
       "--splash and --splash-page both name a splash page; give one of them"},
      {"assets without a page",
       [](BuildOptions& o) {
         // The base names a splash address; it is taken out so that --splash-assets stands with no
         // splash page of either kind.
         o.splash.reset();
         o.splashAssets = "pictures";
       },
       "--splash-assets names the files of an embedded page; give --splash-page with it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh copy for each case, so that one spoilt value does not carry over into the next.
    BuildOptions options = good;
    c.spoil(options);
    const std::optional<std::string> message = UsageErrorOf([&] { CheckBuildOptions(options); });
    ASSERT_TRUE(message.has_value()) << "accepted";
    EXPECT_EQ(message->rfind(c.start, 0), 0u) << *message;
  }
}

// The viewer's bounds for a frame of 16 x 38 pixels, worked out by hand from
// splash/splash_size.h: the width is held by the Continue button (left of the browser's middle
// by 600 twips, 1815 wide, inside the client area), the height by the picture box (1500 less).
TEST(BrandOptions, SplashSizesFollowTheScrollBarRule) {
  struct Case {
    bool wanted, right, bottom;
    SplashSize least;
    const char* bars;
  };
  // The least width depends on the right bar alone: 161 without it, 141 with it. The bottom bar
  // changes the wording and not the numbers. When wanted is false the other two flags count for
  // nothing.
  const Case cases[] = {
      {false, false, false, {161, 101}, "no scroll bars"},
      {true, false, false, {161, 101}, "no scroll bars"},  // wanted, but neither said
      {false, true, true, {161, 101}, "no scroll bars"},   // said, but not wanted
      {true, true, false, {141, 101}, "a right scroll bar"},
      {true, false, true, {161, 101}, "a bottom scroll bar"},
      {true, true, true, {141, 101}, "both scroll bars"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bars);
    const SplashPixelBounds b = SplashSizesFor(c.wanted, c.right, c.bottom);
    EXPECT_EQ(b.least.width, c.least.width);
    EXPECT_EQ(b.least.height, c.least.height);
    // The upper bound is the same for all rows. The message and the sizes below spell it out as
    // 16384, so changing the constant means changing those literals too.
    EXPECT_EQ(b.largest.width, kLargestScreenPixels);
    EXPECT_EQ(b.largest.height, kLargestScreenPixels);
    const std::string bounds = "the splash window with " + std::string(c.bars) + " takes " +
                               std::to_string(c.least.width) + "x" +
                               std::to_string(c.least.height) + " to 16384x16384 pixels";
    const double w = c.least.width, h = c.least.height;
    struct Size {
      double width, height;
      bool inside;
    };
    // Both ends are inclusive. For a least size of 161x101, 161x101 is inside while 160x101 and
    // 161x100 are not, and 16384 is inside while 16385 is not. NaN has its own row because each
    // ordered comparison with it is false: a check that asks only "too small or too large?" would
    // let it through.
    for (const Size& size :
         {Size{w, h, true}, Size{16384, 16384, true}, Size{600, 600, true}, Size{w - 1, h, false},
          Size{w, h - 1, false}, Size{16385, 600, false}, Size{600, 16385, false},
          Size{std::nan(""), 600, false}, Size{600, -1, false}}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
      const std::optional<std::string> problem =
          SplashSizeProblem(size.width, size.height, c.wanted, c.right, c.bottom);
      if (size.inside) {
        EXPECT_FALSE(problem.has_value()) << *problem;
      } else {
        EXPECT_EQ(problem, bounds);
      }
    }
  }
}

TEST(BrandOptions, AddressesMustBeHttpOrHttps) {
  for (const char* good : {"http://example.org", "https://example.org/a?b=c#d", "HTTPS://x"}) {
    SCOPED_TRACE(good);
    EXPECT_FALSE(UsageErrorOf([&] { CheckWebAddress("--exit-url", good); }).has_value());
  }
  for (const char* bad : {"", "file:///etc/passwd", "ftp://example.org/", "example.org", "https://",
                          "https:example.org", "javascript:alert(1)", "https://exa mple.org/",
                          "https://example.org/\x1B[2J"}) {
    SCOPED_TRACE(bad);
    // The option's name is passed in and heads the message, so the same check serves --splash and
    // --exit-url. An accepted address gives nullopt, which differs from the expected string and
    // fails the comparison.
    EXPECT_EQ(UsageErrorOf([&] { CheckWebAddress("--splash", bad); }),
              std::string("--splash ") + bad +
                  ": not an http or https address; give one such as https://example.org/");
  }
}

TEST(BrandOptions, AddressesMustBeOnThePublicWeb) {
  for (const char* good :
       {"https://8.8.8.8/", "https://example.org:8443/", "http://[2001:db8::1]/"}) {
    SCOPED_TRACE(good);
    EXPECT_FALSE(UsageErrorOf([&] { CheckWebAddress("--splash", good); }).has_value());
  }
  struct Case {
    const char* option;
    const char* address;
    const char* message;
  };
  const Case cases[] = {
      {"--splash", "http://127.0.0.1:8000/",
       "--splash: 127.0.0.1 is this machine's own address; give a public https:// address"},
      {"--splash", "http://localhost/",
       "--splash: localhost is this machine's own address; give a public https:// address"},
      {"--splash", "http://[::ffff:127.0.0.1]/",
       "--splash: [::ffff:127.0.0.1] is this machine's own address; give a public https:// "
       "address"},
      {"--exit-url", "https://10.0.0.1:8080/x",
       "--exit-url: 10.0.0.1 is an address of a private network; give a public https:// "
       "address"},
      {"--exit-url", "http://169.254.169.254/",
       "--exit-url: 169.254.169.254 is a link-local address of the local network; give a public "
       "https:// address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(UsageErrorOf([&] { CheckWebAddress(c.option, c.address); }), std::string(c.message));
  }
}

// Each pair is checked in both directions, through ParseDay and DayText. Day 0 is 1899-12-30. 1900
// is no leap year: January 1 is 2, February 1 is 33, and 28 days later March 1 is 61. The first
// and last days of the years 0001 to 9999 are the outermost rows.
TEST(BrandOptions, DaysAreNumberedFromTheLastDayOf1899) {
  struct Case {
    const char* day;
    std::int32_t number;
  };
  const Case cases[] = {
      {"1899-12-30", 0},     {"1899-12-31", 1},       {"1900-01-01", 2},
      {"1900-03-01", 61},    {"2000-02-29", 36585},   {"2024-01-01", 45292},
      {"2030-12-31", 47848}, {"9999-12-31", 2958465}, {"0001-01-01", -693593},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(ParseDay(c.day), c.number);
    EXPECT_EQ(DayText(c.number), c.day);
  }
  // Days that do not exist stand beside texts of the wrong form. "+030-12-31" and "2030-12-3x"
  // have the right length and dashes, so each character has to be checked as a digit. ParseDay
  // answers with nullopt; the usage error is made by ParseExpires.
  for (const char* bad :
       {"", "2030-02-29", "2030-13-01", "2030-00-10", "2030-01-00", "2030-01-32", "1900-02-29",
        "0000-01-01", "30-12-31", "2030-1-01", "2030/12/31", "2030-12-31 ", " 2030-12-31",
        "2030-12-3x", "+030-12-31", "20301231", "2030-12-310"}) {
    SCOPED_TRACE(std::string("\"") + bad + "\"");
    EXPECT_EQ(ParseDay(bad), std::nullopt);
  }
}

// --expires names the last day; Expires holds the midnight that ends it.
TEST(BrandOptions, ExpiresIsTheLastDayTheDocumentMayBeRead) {
  constexpr std::int32_t kToday = 47000;  // 2028-09-04
  // Today is passed in as a fixed number, so the results do not hang on the clock. This ties the
  // number to the date that the expected messages spell out.
  ASSERT_EQ(DayText(kToday), "2028-09-04");
  EXPECT_EQ(ParseExpires("2028-09-04", kToday), kToday);  // through the end of today
  EXPECT_EQ(ParseExpires("2030-12-31", kToday), 47848);
  // One is added to the last day: 47848 is 2030-12-31, and 47849 is the midnight on which
  // 2031-01-01 begins.
  EXPECT_EQ(ExpiresValue(47848), (Date{47849}));
  EXPECT_EQ(UsageErrorOf([&] { ParseExpires("2028-09-03", kToday); }),
            "--expires 2028-09-03: that day has passed (today is 2028-09-04), so no reader could "
            "open the document; give today or a later day");
  for (const char* bad : {"2030-12-32", "tomorrow", "47849", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(UsageErrorOf([&] { ParseExpires(bad, kToday); }),
              std::string("--expires ") + bad + ": expected a day YYYY-MM-DD, e.g. 2030-12-31");
  }

  struct Last {
    double expires;
    std::optional<std::int32_t> lastDay;
  };
  // The way back from ExpiresValue: round up to a whole number, then take one off. 47849 gives
  // 47848, and so does 47848.5, since part of that day is still allowed. The result must be a day
  // that can be written: -693593 would lead to the day before 0001-01-01 and 2958466.5 to the day
  // after 9999-12-31, so both give nothing. NaN and infinity must be caught before any conversion
  // to an integer, which is undefined for them.
  for (const Last& c :
       {Last{47849, 47848}, Last{47848.5, 47848}, Last{47848.00001, 47848}, Last{47849.99, 47849},
        Last{1, 0}, Last{-693592, -693593}, Last{-693593, std::nullopt}, Last{2958466, 2958465},
        Last{2958466.5, std::nullopt}, Last{std::nan(""), std::nullopt},
        Last{INFINITY, std::nullopt}}) {
    SCOPED_TRACE(c.expires);
    EXPECT_EQ(LastDayBefore(Date{c.expires}), c.lastDay);
  }
}

TEST(BrandOptions, TodayIsTheCalendarDayOfThisComputer) {
  // The clock is read here before Today() reads it, so if midnight falls between the two, Today()
  // is the one that is a day ahead. That is why today - 1 is accepted below and today + 1 is not.
  const time_t now = ::time(nullptr);
  struct tm local {};
#ifdef _WIN32
  ::localtime_s(&local, &now);
#else
  ::localtime_r(&now, &local);
#endif
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  const std::int32_t today = Today();
  // Around midnight the two may fall on either side of it.
  EXPECT_TRUE(DayText(today) == day || DayText(today - 1) == day) << DayText(today) << " " << day;
}

}  // namespace
}  // namespace zarqenta::brand

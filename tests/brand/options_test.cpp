// zarqenta-brand's option values parsed directly, without running the tool: each parser over a
// table of good inputs (and what they give) and of bad ones (and the usage error they end with).

#include "brand/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
  try {
    action();
  } catch (const UsageError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

TEST(BrandOptions, IntegersAreWholeDecimalNumbersInTheirTypesRange) {
  struct Case {
    const char* text;
    std::optional<std::int16_t> int16;
    std::optional<std::int32_t> int32;
  };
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
    ASSERT_TRUE(message.has_value()) << "accepted";
    const std::string head = "--set " + c.assignment + ": " + c.why;
    EXPECT_EQ(message->substr(0, head.size()), head) << *message;
  }
}

TEST(BrandOptions, SetNeverWritesThePasswordUnderAnyName) {
  // Every name the viewer's store takes for "Password": any letter case, and U+017F LONG S,
  // which folds to "s". The value must not show in the message.
  for (const char* name :
       {"password", "Password", "PASSWORD", "PassWord", "pAsSwOrD", "pa\xC5\xBF\xC5\xBFword"}) {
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
    SCOPED_TRACE(name);
    EXPECT_EQ(ParseSet(std::string(name) + "=text:x").name, name);
  }
}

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
  for (const char* bad : {"0x10",    "10x0",         "0x0",         "10",   "",      "x",
                          "10x",     "x10",          "axb",         "ax10", "-5x5",  "5x-5",
                          "+5x5",    "5x5 ",         " 5x5",        "5 x5", "5.5x5", "640x480x2",
                          "640*480", "2147483648x1", "1x2147483648"}) {
    SCOPED_TRACE(std::string("\"") + bad + "\"");
    const std::optional<std::string> message = UsageErrorOf([&] { ParseSplashSize(bad); });
    ASSERT_TRUE(message.has_value()) << "accepted";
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
  ASSERT_EQ(std::size(kScrollBarChoices), std::size(good));
  for (std::size_t i = 0; i < std::size(good); ++i) EXPECT_EQ(kScrollBarChoices[i], good[i].text);
  for (const char* bad : {"left", "", "Right", "BOTH", " both", "both ", "top", "right,bottom"}) {
    SCOPED_TRACE(std::string("\"") + bad + "\"");
    const std::optional<std::string> message = UsageErrorOf([&] { ParseScrollBars(bad); });
    ASSERT_TRUE(message.has_value()) << "accepted";
    EXPECT_EQ(message->rfind(std::string("--scrollbars ") + bad + ": ", 0), 0u) << *message;
  }
}

TEST(BrandOptions, WorkingNameIsAPlainFileNameAndNotEmpty) {
  for (const char* good :
       {"manual.pdf", "copy of manual.pdf", ".hidden", "...", "a..b", "\xC3\xBC.pdf", "a:b"}) {
    SCOPED_TRACE(good);
    EXPECT_FALSE(UsageErrorOf([&] { CheckWorkingName(good); }).has_value());
  }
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

TEST(BrandOptions, CheckBuildOptionsFindsEachWrongValue) {
  BuildOptions good;
  good.viewer = "viewer";
  good.document = "manual.pdf";
  good.output = "Branded";
  good.workingName = "copy.pdf";
  good.splashSize = "640x480";
  good.scrollbars = "both";
  good.sets = {"a=int16:1", "b=text:x"};
  EXPECT_FALSE(UsageErrorOf([&] { CheckBuildOptions(good); }).has_value());
  EXPECT_FALSE(UsageErrorOf([] { CheckBuildOptions(BuildOptions{}); }).has_value());

  struct Case {
    const char* label;
    void (*spoil)(BuildOptions&);
    const char* start;  // how the message starts
  };
  const Case cases[] = {
      {"working name", [](BuildOptions& o) { o.workingName = ".."; }, "--working-name .."},
      {"splash size", [](BuildOptions& o) { o.splashSize = "640"; }, "--splash-size 640"},
      {"scroll bars", [](BuildOptions& o) { o.scrollbars = "left"; }, "--scrollbars left"},
      {"a later --set", [](BuildOptions& o) { o.sets.push_back("c=int16:x"); }, "--set c=int16:x"},
      {"password by --set", [](BuildOptions& o) { o.sets.push_back("Password=text:x"); },
       "--set cannot write the password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BuildOptions options = good;
    c.spoil(options);
    const std::optional<std::string> message = UsageErrorOf([&] { CheckBuildOptions(options); });
    ASSERT_TRUE(message.has_value()) << "accepted";
    EXPECT_EQ(message->rfind(c.start, 0), 0u) << *message;
  }
}

}  // namespace
}  // namespace zarqenta::brand

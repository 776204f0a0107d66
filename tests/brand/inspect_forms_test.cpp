// What inspect prints, made directly from settings entries without running the tool: the
// printable form of a text, the type names, the text and JSON listings, and the password
// hidden under every name the viewer takes for it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "brand/inspect.h"

namespace zarqenta::brand {
namespace {

using nlohmann::json;

// Bytes below 0x20 and the byte 0x7F become \x and two upper-case hex digits, and a backslash is
// doubled. The doubling keeps the output unambiguous: a real tab prints as \x09, while the four
// characters \x09 print as \\x09.
TEST(BrandInspectForms, PrintableKeepsEveryValueOnOneHarmlessLine) {
  struct Case {
    std::string text;
    std::string printed;
  };
  // The NUL row gives its length, since a plain literal would end at the NUL. The row with 0x1F,
  // 0x20 and ~ marks the edges: 0x1F is escaped, the space and the tilde are not. In the UTF-8 row
  // the letter e is written \x65, because a bare e would be read as another digit of the escape
  // before it.
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a\\b", "a\\\\b"},
      {"\\x09", "\\\\x09"},  // a backslash that looks like an escape is doubled
      {"tab\there", "tab\\x09here"},
      {"line\nbreak\r", "line\\x0Abreak\\x0D"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {"\x7F", "\\x7F"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1F \x20~", "\\x1F  ~"},
      // UTF-8 stays as it is.
      {"Gr\xC3\xBC\xC3\x9F\x65 \xE6\x96\x87", "Gr\xC3\xBC\xC3\x9F\x65 \xE6\x96\x87"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(Printable(c.text), c.printed);
  }
}

TEST(BrandInspectForms, TypeNamesAreThoseSetTakes) {
  struct Case {
    ValueType type;
    const char* name;
  };
  const Case cases[] = {
      {ValueType::Int16, "int16"},   {ValueType::Int32, "int32"},  {ValueType::Date, "date"},
      {ValueType::Text, "text"},     {ValueType::Boolean, "bool"}, {ValueType::Single, "single"},
      {ValueType::Double, "double"}, {ValueType::Empty, "empty"},
  };
  // EXPECT_STREQ compares the characters. EXPECT_EQ on two char pointers would compare addresses.
  for (const Case& c : cases) EXPECT_STREQ(TypeName(c.type), c.name);
}

TEST(BrandInspectForms, ListingsShowEachEntryAndTheRegion) {
  // One entry of each type in the table above. The fractions are exact in binary, so they can be
  // compared without a tolerance.
  const std::vector<SettingsEntry> entries = {
      {"protected", Value::Int16(-1)},
      {"filesize", Value::Int32(2147483647)},
      {"opened", Value::FromDate(Date{45292.75})},
      {"note", Value::Text("tab\there")},
      {"flag", Value::Boolean(false)},
      {"single", Value::Single(1.5f)},
      {"double", Value::Double(-0.25)},
      {"nothing", Value()},
  };
  // In order: position, size, whether the region lies inside the file, and whether it holds a PDF.
  const DocumentRegion region{1001, 42, true, false};
  EXPECT_EQ(TextListing(entries, region),
            "protected\tint16\t-1\n"
            "filesize\tint32\t2147483647\n"
            "opened\tdate\t45292.75\n"
            "note\ttext\ttab\\x09here\n"
            "flag\tbool\tFalse\n"
            "single\tsingle\t1.5\n"
            "double\tdouble\t-0.25\n"
            "nothing\tempty\t\n"
            "document\tposition=1001\tsize=42\tinside=yes\tpdf=no\n");

  const std::string text = JsonListing(entries, region);
  // back() on an empty string is undefined, so the test must stop here first.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // Comparing parsed values leaves spacing and key order free. It also shows the difference
  // between the forms: JSON keeps numbers, booleans and null as such and gives the real tab back,
  // where the text listing has \x09.
  const json got = json::parse(text);
  EXPECT_EQ(
      got,
      (json{{"settings", json::array({
                             {{"name", "protected"}, {"type", "int16"}, {"value", -1}},
                             {{"name", "filesize"}, {"type", "int32"}, {"value", 2147483647}},
                             {{"name", "opened"}, {"type", "date"}, {"value", 45292.75}},
                             {{"name", "note"}, {"type", "text"}, {"value", "tab\there"}},
                             {{"name", "flag"}, {"type", "bool"}, {"value", false}},
                             {{"name", "single"}, {"type", "single"}, {"value", 1.5}},
                             {{"name", "double"}, {"type", "double"}, {"value", -0.25}},
                             {{"name", "nothing"}, {"type", "empty"}, {"value", nullptr}},
                         })},
            {"document", {{"position", 1001}, {"size", 42}, {"inside", true}, {"pdf", false}}}}));
}

// With no entries the text is the document line alone and the JSON has an empty array, not a
// missing key. A missing number reads "invalid" in one and null in the other, so it can't be taken
// for 0.
TEST(BrandInspectForms, ARegionThatIsNoNumberShowsAsInvalidOrNull) {
  const DocumentRegion region{std::nullopt, std::nullopt, false, false};
  EXPECT_EQ(TextListing({}, region),
            "document\tposition=invalid\tsize=invalid\tinside=no\tpdf=no\n");
  EXPECT_EQ(
      json::parse(JsonListing({}, region)),
      (json{{"settings", json::array()},
            {"document",
             {{"position", nullptr}, {"size", nullptr}, {"inside", false}, {"pdf", false}}}}));
}

TEST(BrandInspectForms, ThePasswordIsHiddenUnderEveryNameTheViewerTakesForIt) {
  // The last name has U+017F, the long s, twice. Unicode case folding turns it into s, so a
  // comparison of ASCII letters alone would miss it.
  for (const char* name : {"password", "Password", "PASSWORD", "pa\xC5\xBF\xC5\xBFword"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsPasswordName(name));
    // The number shows that hiding goes by the name, whatever type the value has.
    for (const Value& secret : {Value::Text("Zq-secret"), Value::Int32(424242)}) {
      const std::vector<SettingsEntry> entries = {{name, secret}};
      const DocumentRegion region;
      const std::string text = TextListing(entries, region);
      // Up to the first line end is the password's entry; the document line comes after it. The
      // type stays visible.
      EXPECT_EQ(text.substr(0, text.find('\n') + 1),
                Printable(name) + "\t" + TypeName(secret.Type()) + "\t(hidden)\n");
      const json got = json::parse(JsonListing(entries, region));
      // The "hidden" key tells this null from the null of an empty value.
      EXPECT_EQ(got["settings"][0], (json{{"name", name},
                                          {"type", TypeName(secret.Type())},
                                          {"value", nullptr},
                                          {"hidden", true}}));
      // Searches the whole output, so the secret may not turn up outside its own entry either.
      for (const std::string& out : {text, JsonListing(entries, region)}) {
        EXPECT_EQ(out.find("Zq-secret"), std::string::npos) << out;
        EXPECT_EQ(out.find("424242"), std::string::npos) << out;
      }
    }
  }
  // Near misses must stay readable: a longer name, one with a space, and the entry that goes with
  // a password.
  for (const char* name : {"passwords", "pass word", "protected"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsPasswordName(name));
    const std::string text = TextListing({{name, Value::Text("shown")}}, DocumentRegion{});
    EXPECT_NE(text.find("\tshown\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace zarqenta::brand

// What inspect prints, made directly from settings entries without running the tool: the
// printable form of a text, the type names, the text and JSON listings, and the password
// hidden under every name the viewer takes for it.

#include "brand/listing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/settings_table.h"
#include "container/encrypted_document.h"

namespace zarqenta::brand {
namespace {

using nlohmann::json;

TEST(BrandInspectForms, PrintableKeepsEveryValueOnOneHarmlessLine) {
  struct Case {
    // A std::string and not a C string, because one case holds a zero byte and gives its length of
    // 3 explicitly.
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      // A backslash is doubled only where it would read as an escape: a Windows path prints as
      // it is typed.
      {"a\\b", "a\\b"},
      {"Z:\\tmp\\Manual.exe", "Z:\\tmp\\Manual.exe"},
      {"C:\\users\\x\\Manual.exe", "C:\\users\\x\\Manual.exe"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"\\x09", "\\\\x09"},
      {"\\xZZ", "\\xZZ"},
      {"\\u202E", "\\\\u202E"},
      {"\\u20", "\\u20"},
      {"end\\", "end\\"},
      {"a\\\t", "a\\\\\\x09"},  // before an escape too
      {"tab\there", "tab\\x09here"},
      {"line\nbreak\r", "line\\x0Abreak\\x0D"},
      {"\x1B[31mred", "\\x1B[31mred"},
      {"\x7F", "\\x7F"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1F \x20~", "\\x1F  ~"},
      // UTF-8 stays as it is.
      {"Gr\xC3\xBC\xC3\x9F\x65 \xE6\x96\x87", "Gr\xC3\xBC\xC3\x9F\x65 \xE6\x96\x87"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      // A right-to-left override would make "txt.exe" read as "exe.txt" and the rest of the
      // line run backwards.
      {"invoice\xE2\x80\xAEtxt.exe", "invoice\\u202Etxt.exe"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202A\\u202B\\u202C\\u202D"},
      {"\xE2\x81\xA6"
       "a\xE2\x81\xA7"
       "b\xE2\x81\xA8"
       "c\xE2\x81\xA9",
       "\\u2066a\\u2067b\\u2068c\\u2069"},
      {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200E\\u200F\\u061C"},
      // Line and paragraph separators, and the C1 controls (U+009B starts a terminal sequence).
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a\\u2028b\\u2029"},
      {"\xC2\x9B"
       "31m\xC2\x85\xC2\x80\xC2\x9F",
       "\\u009B31m\\u0085\\u0080\\u009F"},
      // Their neighbours are ordinary characters.
      {"\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xC2\xA0\xD8\x9B",
       "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xC2\xA0\xD8\x9B"},
      // A byte that starts no UTF-8 sequence (a lone C1 byte, a cut sequence) is a byte.
      {"\x9B"
       "31m",
       "\\x9B31m"},
      {"a\xE2\x80", "a\\xE2\\x80"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
  };
  for (const Case& c : cases) {
    // Labelled with the printed form, since the raw text would send its control characters to the
    // test log.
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
  // Compares characters. EXPECT_EQ on two C strings would compare their addresses.
  for (const Case& c : cases) EXPECT_STREQ(TypeName(c.type), c.name);
}

TEST(BrandInspectForms, ListingsShowEachEntryAndTheRegion) {
  // One entry for each value type, in an order that both listings must keep. The fractions 0.75,
  // 1.5 and 0.25 are exact in binary, so they can be compared without rounding.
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
  // The members are position, size, inside and pdf, as the "document" line below spells them out.
  const DocumentRegion region{1001, 42, true, false};
  // Fields are separated by tabs, and an empty value still has the tab before it. With no expiry,
  // no page and no reader switch among the entries, the "document" line is the last one.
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
  ASSERT_FALSE(text.empty());
  // The text ends in a line break, which the parser accepts as white space.
  EXPECT_EQ(text.back(), '\n');
  // Parsing first makes the check independent of spacing and key order. The note comes back with
  // its real tab, because the \x09 form belongs to the text listing. "page", "expiry" and "reader"
  // are present even when there is nothing to say, as null.
  const json got = json::parse(text);
  EXPECT_EQ(
      got, (json{{"settings", json::array({
                                  {{"name", "protected"}, {"type", "int16"}, {"value", -1}},
                                  {{"name", "filesize"}, {"type", "int32"}, {"value", 2147483647}},
                                  {{"name", "opened"}, {"type", "date"}, {"value", 45292.75}},
                                  {{"name", "note"}, {"type", "text"}, {"value", "tab\there"}},
                                  {{"name", "flag"}, {"type", "bool"}, {"value", false}},
                                  {{"name", "single"}, {"type", "single"}, {"value", 1.5}},
                                  {{"name", "double"}, {"type", "double"}, {"value", -0.25}},
                                  {{"name", "nothing"}, {"type", "empty"}, {"value", nullptr}},
                              })},
                 {"document", {{"position", 1001}, {"size", 42}, {"inside", true}, {"pdf", false}}},
                 {"page", nullptr},
                 {"expiry", nullptr},
                 {"reader", nullptr}}));
}

// Every setting of the table, written as the tool writes it (lower-case), shows as a line of
// its own with its value, or hidden for the password.
TEST(BrandInspectForms, EveryRowOfTheSettingsTableShows) {
  // Gives a value of the type each row declares. The switch has no default, so compilers that
  // check enumerations can warn when a type is added. The Boolean case breaks out to the final
  // return, which leaves no path without a value.
  const auto valueOf = [](SettingType type) {
    switch (type) {
      case SettingType::kInt16:
        return Value::Int16(3);
      case SettingType::kInt32:
        // 70000 does not fit 16 bits, so a listing that narrowed the value would show another
        // number.
        return Value::Int32(70000);
      case SettingType::kDate:
        return Value::FromDate(Date{45000.5});
      case SettingType::kText:
        return Value::Text("secret text");
      case SettingType::kBoolean:
        break;
    }
    return Value::Boolean(true);
  };
  const DocumentRegion region{1, 0, true, false};
  for (const SettingRow* row : kSettingRows) {
    SCOPED_TRACE(std::string(row->name));
    std::string name(row->name);
    // The cast to unsigned char matters: std::tolower is undefined for a negative char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Value value = valueOf(row->type);
    const std::string text = TextListing({{name, value}}, region);
    // A hidden row expects the marker in place of its value, whatever its type. A date is listed
    // as its day number, here 45000.5, so the expected text is spelled out and not taken from
    // ToText().
    const std::string shown =
        row->shown == Shown::kHidden
            ? "(hidden)"
            : Printable(value.Type() == ValueType::Date ? std::string("45000.5") : value.ToText());
    // Just the first line is compared, since the document line follows it and some settings add a
    // summary line of their own. Without a line break, npos + 1 wraps to 0 and the empty result
    // fails the check.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              name + '\t' + TypeName(value.Type()) + '\t' + shown + '\n');
    const json listed = json::parse(JsonListing({{name, value}}, region))["settings"][0];
    EXPECT_EQ(listed["name"], name);
    // The "hidden" key is left out for other settings, not written as false.
    EXPECT_EQ(listed.contains("hidden"), row->shown == Shown::kHidden);
    if (row->shown == Shown::kHidden) {
      EXPECT_TRUE(listed["value"].is_null());
    }
  }
}

TEST(BrandInspectForms, ARegionThatIsNoNumberShowsAsInvalidOrNull) {
  // Position and size are optional. Without a number the text says "invalid" and the JSON null, so
  // neither can be taken for a real 0.
  const DocumentRegion region{std::nullopt, std::nullopt, false, false};
  EXPECT_EQ(TextListing({}, region),
            "document\tposition=invalid\tsize=invalid\tinside=no\tpdf=no\n");
  EXPECT_EQ(json::parse(JsonListing({}, region)),
            (json{{"settings", json::array()},
                  {"document",
                   {{"position", nullptr}, {"size", nullptr}, {"inside", false}, {"pdf", false}}},
                  {"page", nullptr},
                  {"expiry", nullptr},
                  {"reader", nullptr}}));
}

TEST(BrandInspectForms, ThePublishersSwitchesShowWhatTheyLeaveTheReader) {
  const DocumentRegion region{1001, 42, true, true};
  struct Case {
    const char* what;
    std::vector<SettingsEntry> entries;
    const char* line;  // empty: no line
    json reader;
  };
  // Printing and copying are allowed unless switched off. Resuming is allowed too, except behind a
  // password or for an encrypted document, where it needs an explicit "resume". The password case
  // adds "allowprint" as true because "protected" by itself brings no reader line, and any of the
  // three switches does, whatever its value.
  const Case cases[] = {
      {"none: no line", {}, "", nullptr},
      {"--no-print",
       {{"allowprint", Value::Boolean(false)}},
       "reader\tprint=no\tcopy=yes\tresume=yes\n",
       {{"print", false}, {"copy", true}, {"resume", true}}},
      {"--no-copy --no-resume",
       {{"allowcopy", Value::Boolean(false)}, {"resume", Value::Boolean(false)}},
       "reader\tprint=yes\tcopy=no\tresume=no\n",
       {{"print", true}, {"copy", false}, {"resume", false}}},
      {"a file behind a password resumes only with --resume",
       {{"protected", Value::Int16(1)}, {"allowprint", Value::Boolean(true)}},
       "reader\tprint=yes\tcopy=yes\tresume=no\n",
       {{"print", true}, {"copy", true}, {"resume", false}}},
      {"an encrypted document resumes only with --resume too",
       {{"encryption", Value::Text(std::string(kEncryptionScheme))},
        {"allowcopy", Value::Boolean(false)}},
       "reader\tprint=yes\tcopy=no\tresume=no\n",
       {{"print", true}, {"copy", false}, {"resume", false}}},
      {"--resume",
       {{"protected", Value::Int16(1)}, {"resume", Value::Boolean(true)}},
       "reader\tprint=yes\tcopy=yes\tresume=yes\n",
       {{"print", true}, {"copy", true}, {"resume", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = TextListing(c.entries, region);
    const std::string line = c.line;
    if (line.empty()) {
      EXPECT_EQ(text.find("reader\t"), std::string::npos) << text;
    } else {
      // Checked at the end of the text, so the reader line must also be the last one.
      EXPECT_TRUE(text.ends_with(line)) << text;
    }
    // The first case's nullptr becomes a JSON null: the key stays even when there is no line.
    EXPECT_EQ(json::parse(JsonListing(c.entries, region))["reader"], c.reader);
  }
}

TEST(BrandInspectForms, ListingsShowTheCarriedPagesFilesOrWhyItIsRefused) {
  const DocumentRegion region{1001, 42, true, true};
  const PageListing sound{{{"welcome.html", 120}, {"pictures/\xE2\x80\xAEgnp.svg", 7}}, ""};
  EXPECT_EQ(TextListing({}, region, sound),
            "document\tposition=1001\tsize=42\tinside=yes\tpdf=yes\n"
            "page\twelcome.html\tsize=120\n"
            "page\tpictures/\\u202Egnp.svg\tsize=7\n");
  EXPECT_EQ(json::parse(JsonListing({}, region, sound))["page"],
            (json{{"files", json::array({{{"name", "welcome.html"}, {"size", 120}},
                                         {{"name", "pictures/\xE2\x80\xAEgnp.svg"}, {"size", 7}}})},
                  {"problem", nullptr}}));

  // With a problem the text has one "damaged" line and no file lines. In the JSON "files" stays an
  // array, though empty, so a reader of it can loop without a check.
  const PageListing damaged{{}, "Invalid file format (error 321)"};
  EXPECT_EQ(TextListing({}, region, damaged),
            "document\tposition=1001\tsize=42\tinside=yes\tpdf=yes\n"
            "page\tdamaged: Invalid file format (error 321)\n");
  EXPECT_EQ(json::parse(JsonListing({}, region, damaged))["page"],
            (json{{"files", json::array()}, {"problem", "Invalid file format (error 321)"}}));
}

// Every display control in a name or a text becomes a \u escape in the JSON text, and the JSON
// reads back as the very same text.
TEST(BrandInspectForms, JsonEscapesDisplayControlsAndReadsBackTheSame) {
  for (const char* control :
       {"\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",
        "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9", "\xE2\x80\x8E",
        "\xE2\x80\x8F", "\xD8\x9C", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85"}) {
    // The control goes into a value here and into a name below, because both reach the output.
    const std::string caption = std::string("Manual ") + control + "fdp.exe";
    const std::string name = std::string("note") + control;
    SCOPED_TRACE(Printable(caption));
    const std::string text =
        JsonListing({{"formcaption", Value::Text(caption)}, {name, Value::Text("x")}}, {});
    // Looks for the raw bytes anywhere in the output. The JSON library by default leaves
    // characters outside ASCII unescaped, so this depends on the extra escaping step.
    EXPECT_EQ(text.find(control), std::string::npos) << text;
    const json got = json::parse(text);
    EXPECT_EQ(got["settings"][0]["value"], caption);
    EXPECT_EQ(got["settings"][1]["name"], name);
  }
  // Other texts outside ASCII stay as they are.
  EXPECT_NE(JsonListing({{"formcaption", Value::Text("Gr\xC3\xBC\xC3\x9F\x65")}}, {})
                .find("\"Gr\xC3\xBC\xC3\x9F\x65\""),
            std::string::npos);
  // Works on finished JSON text: quotes and brackets pass unchanged, and just the control between
  // them is replaced.
  EXPECT_EQ(EscapeDisplayControls("[\"\xE2\x80\xAE\"]"), "[\"\\u202E\"]");
}

// Expires as the last day the document may be read: the day before a midnight, the day itself
// for a time within it.
TEST(BrandInspectForms, ListingsShowTheLastDayExpiresAllows) {
  struct Case {
    const char* label;
    std::vector<SettingsEntry> entries;
    const char* textLine;  // null: no expiry line
    json expiry;
  };
  // Day 0 is 1899-12-30, which makes 2030-12-31 day 47848. The midnight 47849 therefore allows
  // that day as the last, and so does noon, 47848.5. Day 2 is the start of 1900-01-01, so its last
  // day is 1899-12-31. Where two spellings are present the earlier entry wins. 3000000 lies past
  // 2958465, the last day of year 9999.
  const Case cases[] = {
      {"none", {{"formcaption", Value::Text("x")}}, nullptr, nullptr},
      {"the midnight that ends 2030-12-31",
       {{"expires", Value::FromDate(Date{47849})}},
       "expiry\tat the end of 2030-12-31\n",
       {{"last_day", "2030-12-31"}}},
      {"noon of 2030-12-31",
       {{"Expires", Value::FromDate(Date{47848.5})}},
       "expiry\tat the end of 2030-12-31\n",
       {{"last_day", "2030-12-31"}}},
      {"the first in ring order counts",
       {{"EXPIRES", Value::FromDate(Date{2})}, {"expires", Value::FromDate(Date{47849})}},
       "expiry\tat the end of 1899-12-31\n",
       {{"last_day", "1899-12-31"}}},
      {"a text",
       {{"expires", Value::Text("2030-12-31")}},
       "expiry\tinvalid\n",
       {{"last_day", nullptr}}},
      {"beyond year 9999",
       {{"expires", Value::FromDate(Date{3e6})}},
       "expiry\tinvalid\n",
       {{"last_day", nullptr}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const DocumentRegion region{1001, 42, true, true};
    const std::string text = TextListing(c.entries, region);
    const std::string document = "document\tposition=1001\tsize=42\tinside=yes\tpdf=yes\n";
    const std::size_t at = text.find(document);
    // Must stop the test here, because the next check computes an offset from this position.
    ASSERT_NE(at, std::string::npos) << text;
    // Everything after the document line has to be the expiry line or nothing, so an unexpected
    // further line fails too.
    EXPECT_EQ(text.substr(at + document.size()), c.textLine ? c.textLine : "");
    // An unusable expiry is an object whose "last_day" is null. A missing one is null itself, so
    // the two can be told apart.
    EXPECT_EQ(json::parse(JsonListing(c.entries, region))["expiry"], c.expiry);
  }
}

TEST(BrandInspectForms, ThePasswordIsHiddenUnderEveryNameTheViewerTakesForIt) {
  // The bytes C5 BF are the long s, U+017F, which folds to an ordinary s when case is ignored. A
  // check of ASCII letters alone would miss that spelling and print the password.
  for (const char* name : {"password", "Password", "PASSWORD", "pa\xC5\xBF\xC5\xBFword"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsPasswordName(name));
    // The name decides, not the type, so a number stored under it is hidden as well.
    for (const Value& secret : {Value::Text("Zq-secret"), Value::Int32(424242)}) {
      const std::vector<SettingsEntry> entries = {{name, secret}};
      const DocumentRegion region;
      const std::string text = TextListing(entries, region);
      EXPECT_EQ(text.substr(0, text.find('\n') + 1),
                Printable(name) + "\t" + TypeName(secret.Type()) + "\t(hidden)\n");
      const json got = json::parse(JsonListing(entries, region));
      // Compares the whole object, so any further key that gave something away would fail.
      EXPECT_EQ(got["settings"][0], (json{{"name", name},
                                          {"type", TypeName(secret.Type())},
                                          {"value", nullptr},
                                          {"hidden", true}}));
      // Searches both complete outputs, not just the entry's own line.
      for (const std::string& out : {text, JsonListing(entries, region)}) {
        EXPECT_EQ(out.find("Zq-secret"), std::string::npos) << out;
        EXPECT_EQ(out.find("424242"), std::string::npos) << out;
      }
    }
  }
  // Names that merely resemble it, being longer, split by a space or sharing a beginning, must
  // still show their values.
  for (const char* name : {"passwords", "pass word", "protected"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsPasswordName(name));
    const std::string text = TextListing({{name, Value::Text("shown")}}, DocumentRegion{});
    EXPECT_NE(text.find("\tshown\n"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace zarqenta::brand

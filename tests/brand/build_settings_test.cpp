// The settings a build writes, made directly from the options without running the tool: each
// option changes its own entries in place, under the names the viewer reads, and --set comes
// last.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brand/build.h"
#include "brand/tool_error.h"
#include "brand/writer.h"
#include "container/settings_store.h"

namespace zarqenta::brand {
namespace {

// Sizes in bytes that place the regions: positions count from 1, so with an image of 1000 the
// document starts at 1001 and its 50 bytes end at 1050. An embedded page then starts at 1051.
constexpr std::int64_t kImageSize = 1000;
constexpr std::int64_t kDocumentSize = 50;

// Only the three paths are set, so a build from these options differs from the defaults just in
// the brand, size and positions that Plain() fills in. Each caller gets its own copy to change.
BuildOptions Options() {
  BuildOptions o;
  o.viewer = "viewer";
  o.document = "docs/manual.pdf";
  o.output = "out/Branded";
  return o;
}

// Keeps the order and the spelling, so comparing two results also catches an entry that moved,
// doubled or changed case.
std::vector<std::string> Names(const std::vector<Setting>& settings) {
  std::vector<std::string> names;
  for (const Setting& s : settings) names.push_back(s.name);
  return names;
}

// Compares names first, since the loop indexes both lists with one counter. A failed ASSERT
// returns from this helper alone, and the calling test goes on. ASSERT_EQ also needs the void
// return type.
void ExpectSame(const std::vector<Setting>& got, const std::vector<Setting>& expected) {
  ASSERT_EQ(Names(got), Names(expected));
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].value, expected[i].value) << got[i].name << " = " << got[i].value.ToText();
    // Whether a secret is there is checked on its own, because the comparison below dereferences
    // both pointers and is skipped when either is null.
    EXPECT_EQ(got[i].secretText != nullptr, expected[i].secretText != nullptr) << got[i].name;
    if (got[i].secretText && expected[i].secretText) {
      EXPECT_TRUE(SameSecret(*got[i].secretText, *expected[i].secretText)) << got[i].name;
    }
  }
}

// What a build of "docs/manual.pdf" into "out/Branded" writes without options.
std::vector<Setting> Plain() {
  // The defaults take the bare file name, without "docs/". The entries set below depend on the
  // output name and the two sizes, which DefaultSettings is not given.
  std::vector<Setting> s = DefaultSettings("manual.pdf");
  SetSetting(s, "nameofbrand", Value::Text("Branded"));
  SetSetting(s, "filesize", Value::Int32(static_cast<std::int32_t>(kDocumentSize)));
  // 1000 + 1 = 1001, the first byte after the image. The same number goes under both
  // "fileposition" and "filepos", so a change to one must be made to the other.
  SetSetting(s, "fileposition", Value::Int32(static_cast<std::int32_t>(kImageSize + 1)));
  SetSetting(s, "filepos", Value::Int32(static_cast<std::int32_t>(kImageSize + 1)));
  return s;
}

TEST(BrandBuildSettings, EachOptionChangesItsOwnEntriesInPlace) {
  struct Case {
    const char* label;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*apply)(BuildOptions&);
    std::vector<Setting> changes;  // lower-case names, as the defaults have them
  };
  // Each row lists just what differs from Plain(). The size row shows the normalising: "0640X048"
  // accepts a capital X, drops the leading zeros and is stored as the texts "640" and "48", not as
  // integers. The scroll bar rows keep "scrollbar" at 1 as soon as either side is on.
  const Case cases[] = {
      {"none", [](BuildOptions&) {}, {}},
      {"caption",
       [](BuildOptions& o) { o.plain[setting::kCaption] = "The Manual"; },
       {{"formcaption", Value::Text("The Manual")}}},
      {"splash",
       [](BuildOptions& o) { o.splash = "file:///s.html"; },
       {{"splashscreen", Value::Boolean(true)}, {"splashurl", Value::Text("file:///s.html")}}},
      {"splash size, written as plain numbers",
       [](BuildOptions& o) { o.splashSize = "0640X048"; },
       {{"splashwidth", Value::Text("640")}, {"splashheight", Value::Text("48")}}},
      {"scroll bars none",
       [](BuildOptions& o) { o.scrollbars = "none"; },
       {{"scrollbar", Value::Int16(0)},
        {"rightscroll", Value::Int16(0)},
        {"bottomscroll", Value::Int16(0)}}},
      {"scroll bars right",
       [](BuildOptions& o) { o.scrollbars = "right"; },
       {{"scrollbar", Value::Int16(1)},
        {"rightscroll", Value::Int16(1)},
        {"bottomscroll", Value::Int16(0)}}},
      {"scroll bars bottom",
       [](BuildOptions& o) { o.scrollbars = "bottom"; },
       {{"scrollbar", Value::Int16(1)},
        {"rightscroll", Value::Int16(0)},
        {"bottomscroll", Value::Int16(1)}}},
      {"scroll bars both",
       [](BuildOptions& o) { o.scrollbars = "both"; },
       {{"scrollbar", Value::Int16(1)},
        {"rightscroll", Value::Int16(1)},
        {"bottomscroll", Value::Int16(1)}}},
      {"exit address",
       [](BuildOptions& o) { o.exitUrl = "https://example.org/bye"; },
       {{"exitscreen", Value::Boolean(true)}, {"exiturl", Value::Text("https://example.org/bye")}}},
      {"working name",
       [](BuildOptions& o) { o.plain[setting::kWorkingName] = "copy.pdf"; },
       {{"exename", Value::Text("copy.pdf")}}},
      {"every option",
       [](BuildOptions& o) {
         // All options at once, to show that none undoes another's entries. "1x2" must give width
         // 1 and height 2, and "right" gives 1, 1, 0 for the three scroll bar entries.
         o.plain[setting::kCaption] = "C";
         o.splash = "s";
         o.splashSize = "1x2";
         o.scrollbars = "right";
         o.exitUrl = "e";
         o.plain[setting::kWorkingName] = "w";
       },
       {{"formcaption", Value::Text("C")},
        {"splashscreen", Value::Boolean(true)},
        {"splashurl", Value::Text("s")},
        {"splashwidth", Value::Text("1")},
        {"splashheight", Value::Text("2")},
        {"scrollbar", Value::Int16(1)},
        {"rightscroll", Value::Int16(1)},
        {"bottomscroll", Value::Int16(0)},
        {"exitscreen", Value::Boolean(true)},
        {"exiturl", Value::Text("e")},
        {"exename", Value::Text("w")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    BuildOptions options = Options();
    c.apply(options);
    // The null pointer stands for a build without a password.
    const std::vector<Setting> got = SettingsFor(options, nullptr, kImageSize, kDocumentSize);
    // No option adds an entry: each name it writes is one the defaults already have.
    EXPECT_EQ(Names(got), Names(DefaultSettings("manual.pdf")));
    std::vector<Setting> expected = Plain();
    // The changes go over the defaults by name, so their order in the table does not matter, while
    // ExpectSame still holds the result to the order of the defaults.
    for (const Setting& change : c.changes) SetSetting(expected, change.name, change.value);
    ExpectSame(got, expected);
  }
}

TEST(BrandBuildSettings, APasswordProtectsTheDocument) {
  const auto password = std::make_shared<const Secret>("Zq-secret");
  const std::vector<Setting> got = SettingsFor(Options(), password, kImageSize, kDocumentSize);
  std::vector<Setting> expected = Plain();
  SetSetting(expected, "protected", Value::Int16(1));
  // The secret goes into the entry's secretText and not into its value, which is why ExpectSame
  // looks at the two separately.
  SetSecretSetting(expected, "password", password);
  ExpectSame(got, expected);
  // The Secret itself is shared, never copied, and the block holds its text.
  for (const Setting& s : got) {
    if (s.name == "password") {
      // Compares addresses, not contents: an equal copy of the Secret would fail here.
      EXPECT_EQ(s.secretText.get(), password.get());
    }
  }
  SettingsStore store;
  // Reads the block back through the store. The entry was written as "password" and is found as
  // "Password", so lookup ignores case, and the encoder must have taken the text from secretText.
  store.Replace(EncodeSettingsBlock(got));
  EXPECT_EQ(store.Read("Password"), Value::Text("Zq-secret"));
}

TEST(BrandBuildSettings, SetComesLastAndAddsUnknownNamesInLowerCase) {
  BuildOptions options = Options();
  options.plain[setting::kCaption] = "First";
  options.plain[setting::kWorkingName] = "copy.pdf";
  // Each item is name=type:value. "FormCaption" replaces the caption option's "First", "filesize"
  // replaces the computed 50, and "EXENAME=text:" leaves an empty text and does not remove the
  // entry. "Extra" comes twice in different case and type.
  options.sets = {"FormCaption=text:Second", "Extra=int16:-3", "filesize=int32:-5",
                  "EXENAME=text:", "extra=bool:True"};
  const std::vector<Setting> got = SettingsFor(options, nullptr, kImageSize, kDocumentSize);
  std::vector<Setting> expected = Plain();
  SetSetting(expected, "formcaption", Value::Text("Second"));
  SetSetting(expected, "filesize", Value::Int32(-5));
  SetSetting(expected, "exename", Value::Text(""));
  // One entry at the end, although "Extra" was given twice: the second item replaced int16 -3 with
  // the Boolean, type included.
  expected.push_back({"extra", Value::Boolean(true)});
  ExpectSame(got, expected);
}

// No printing and no copying are features an older viewer would ignore: the file says which
// viewers may open it. Resuming is not: an older viewer never resumes.
TEST(BrandBuildSettings, ThePublishersSwitchesAndTheViewersTheyNeed) {
  struct Case {
    const char* what;
    void (*apply)(BuildOptions&);
    std::vector<Setting> added;
  };
  // The added entries are absent from the defaults and follow them in the order listed, with
  // "minimumviewer" after the features that call for it.
  const Case cases[] = {
      {"--no-print",
       [](BuildOptions& o) { o.noPrint = true; },
       {{"allowprint", Value::Boolean(false)}, {"minimumviewer", Value::Int32(4)}}},
      {"--no-copy",
       [](BuildOptions& o) { o.noCopy = true; },
       {{"allowcopy", Value::Boolean(false)}, {"minimumviewer", Value::Int32(4)}}},
      {"--no-resume alone needs no newer viewer",
       [](BuildOptions& o) { o.noResume = true; },
       {{"resume", Value::Boolean(false)}}},
      {"--resume", [](BuildOptions& o) { o.resume = true; }, {{"resume", Value::Boolean(true)}}},
      {"--no-print with --expires: the newer format",
       [](BuildOptions& o) {
         // Expiry alone asks for format 2 and no printing for 4. A single "minimumviewer" is
         // written, with the higher number.
         o.noPrint = true;
         o.expires = "2030-12-31";
       },
       {{"expires", Value::FromDate(Date{47849})},
        {"allowprint", Value::Boolean(false)},
        {"minimumviewer", Value::Int32(4)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildOptions options = Options();
    c.apply(options);
    std::vector<Setting> expected = Plain();
    // Appended, not set by name, so the comparison also fixes where the entries stand.
    for (const Setting& s : c.added) expected.push_back(s);
    ExpectSame(SettingsFor(options, nullptr, kImageSize, kDocumentSize), expected);
  }
}

// Expires is a feature an older viewer would ignore, so the file says which viewers may open it.
TEST(BrandBuildSettings, ExpiresComesWithTheLeastViewerFormatThatHonoursIt) {
  BuildOptions options = Options();
  options.expires = "2030-12-31";
  std::vector<Setting> expected = Plain();
  expected.push_back({"expires", Value::FromDate(Date{47849})});  // the midnight ending the day
  expected.push_back({"minimumviewer", Value::Int32(2)});
  ExpectSame(SettingsFor(options, nullptr, kImageSize, kDocumentSize), expected);

  // --set comes last over both.
  options.sets = {"MinimumViewer=int32:1", "expires=date:1.5"};
  SetSetting(expected, "minimumviewer", Value::Int32(1));
  SetSetting(expected, "expires", Value::FromDate(Date{1.5}));
  ExpectSame(SettingsFor(options, nullptr, kImageSize, kDocumentSize), expected);

  // Without --expires neither is written, whatever else is asked for.
  BuildOptions plain = Options();
  plain.plain[setting::kCaption] = "C";
  plain.exitUrl = "https://example.org/";
  // A password, a caption and an exit address together still ask for no newer viewer.
  for (const Setting& s :
       SettingsFor(plain, std::make_shared<const Secret>("Zq-secret"), kImageSize, kDocumentSize)) {
    EXPECT_FALSE(SameSettingName(s.name, "expires")) << s.name;
    EXPECT_FALSE(SameSettingName(s.name, "minimumviewer")) << s.name;
  }
}

TEST(BrandBuildSettings, AnEmbeddedPageFollowsTheDocumentAndAsksForFormat3) {
  BuildOptions options = Options();
  options.splashPage = "site/welcome page.html";
  options.expires = "2030-12-31";
  std::vector<Setting> expected = Plain();
  SetSetting(expected, "splashscreen", Value::Boolean(true));
  SetSetting(expected, "splashurl", Value::Text("zarqenta-page://page/welcome%20page.html"));
  // 1000 + 50 + 1 = 1051, directly behind the document's last byte at 1050.
  expected.push_back({"splashpageposition", Value::Int32(kImageSize + kDocumentSize + 1)});
  expected.push_back({"splashpagesize", Value::Int32(321)});
  expected.push_back({"expires", Value::FromDate(Date{47849})});
  expected.push_back({"minimumviewer", Value::Int32(3)});  // the higher of the two needs
  // The place carries the bare file name with its space and the page's size of 321. The space
  // becomes %20 in the address alone, and the folder "site/" appears nowhere.
  ExpectSame(SettingsFor(options, nullptr, kImageSize, kDocumentSize,
                         EmbeddedPagePlace{"welcome page.html", 321}),
             expected);
}

TEST(BrandBuildSettings, NamesComeFromTheFileNamesOfDocumentAndOutput) {
  struct Case {
    const char* document;
    const char* output;
    const char* caption;
    const char* fileName;
    const char* brand;
  };
  // The caption loses its extension in any case, so "Guide.PDF" gives "Guide", while the file name
  // keeps it as typed. A name without an extension serves as both. The slash ending "out/dir/" is
  // ignored, which leaves "dir" as the brand.
  const Case cases[] = {
      {"manual.pdf", "Branded", "manual", "manual.pdf", "Branded"},
      {"/a/b/Guide.PDF", "/x/y/Guide", "Guide", "Guide.PDF", "Guide"},
      {"dir/notes", "out/dir/", "notes", "notes", "dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    BuildOptions options = Options();
    options.document = c.document;
    options.output = c.output;
    const std::vector<Setting> got = SettingsFor(options, nullptr, kImageSize, kDocumentSize);
    auto read = [&got](std::string_view name) {
      for (const Setting& s : got) {
        if (SameSettingName(s.name, name)) return s.value;
      }
      // An empty Value equals none of the expected texts, so a missing entry fails the comparison.
      return Value();
    };
    EXPECT_EQ(read("formcaption"), Value::Text(c.caption));
    EXPECT_EQ(read("exename"), Value::Text(c.fileName));
    EXPECT_EQ(read("nameofpdf"), Value::Text(c.fileName));
    EXPECT_EQ(read("nameofbrand"), Value::Text(c.brand));
  }
}

// The limit applies to the numbers written, not to the end of the region. An image of 2147483647
// would put the document at 2147483648, one too many, and a size of 2147483648 fails by itself.
// 2147483646 + 1 just fits, even though that document ends far beyond 32 bits.
TEST(BrandBuildSettings, ARegionBeyondThe32BitSettingsIsAToolError) {
  EXPECT_THROW(SettingsFor(Options(), nullptr, 2147483647, 0), ToolError);
  EXPECT_THROW(SettingsFor(Options(), nullptr, 0, 2147483648), ToolError);
  EXPECT_NO_THROW(SettingsFor(Options(), nullptr, 2147483646, 2147483647));
}

}  // namespace
}  // namespace zarqenta::brand

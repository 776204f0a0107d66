// The packaging tool: the settings block encoder byte by byte, encoder and reader agreeing on
// every type, whole branded files, and zarqenta-brand itself run as a program (build, then
// inspect with the viewer's own reader).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "base/chunk_digests.h"
#include "base/failure.h"
#include "brand/tool_fixture.h"
#include "brand/writer.h"
#include "container/embedded_page.h"
#include "container/settings_block.h"
#include "container/settings_store.h"
#include "posix/posix_files.h"
#include "posix/sodium_cryptography.h"
#include "support/test_helpers.h"
#include "support/viewer_elf.h"

namespace zarqenta::brand {
namespace {

// Writes each UTF-16 unit low byte first, with no length and no terminator. A character beyond
// U+FFFF is already two units in the string, so it comes out as four bytes.
Bytes Utf16Le(std::u16string_view s) {
  Bytes out;
  for (char16_t c : s) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

// Joins byte lists in the order given, so an expected entry can be written as head, name and
// value.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Reads four bytes as a little-endian signed number, starting from the highest byte: 4B 55 00 00
// gives 0x554B, which is 21835. Access goes through at(), so a position past the end throws and
// fails the test.
std::int32_t Int32At(const Bytes& b, std::size_t at) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | b.at(at + static_cast<std::size_t>(i));
  return static_cast<std::int32_t>(u);
}

// The double's bit pattern is copied into an integer with memcpy and written low byte first. For
// 1.5, which is 0x3FF8000000000000, that gives six zero bytes, then F8 and 3F.
Bytes DoubleLe(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  Bytes out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF));
  return out;
}

// ---- the encoder ----

// The two entries of the example block. The name hash (bytes 4 to 7) is the tool's own choice,
// so it is taken over from the encoded entry; every other byte must match.
TEST(BrandEncoder, ExampleEntriesComeOutByteForByte) {
  struct Case {
    Setting setting;
    std::int32_t next;
    Bytes expected;
  };
  // An entry is a head of 12 bytes, the name in UTF-16 and the value. For filesize that is 12 + 16
  // + 4 = 32 (0x20); for splashscreen 12 + 24 + 2 = 38, filled up to 40 (0x28). The head holds the
  // type at bytes 0 and 1, the name's length in units at bytes 2 and 3, and the distance to the
  // next entry at bytes 8 to 11.
  const Case cases[] = {
      {{"filesize", Value::Int32(21835)},
       32,
       Cat({{0x03, 0x00, 0x08, 0x00, 0, 0, 0, 0, 0x20, 0x00, 0x00, 0x00},
            Utf16Le(u"filesize"),
            {0x4B, 0x55, 0x00, 0x00}})},
      {{"splashscreen", Value::Boolean(true)},
       40,
       Cat({{0x0B, 0x00, 0x0C, 0x00, 0, 0, 0, 0, 0x28, 0x00, 0x00, 0x00},
            Utf16Le(u"splashscreen"),
            {0xFF, 0xFF, 0x00, 0x00}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.name);
    const Bytes entry = EncodeEntry(c.setting, c.next);
    // The sizes must agree before the next step, which copies bytes 4 to 7 out of one entry and
    // into the other.
    ASSERT_EQ(entry.size(), c.expected.size());
    Bytes expected = c.expected;
    // The hash bytes are copied into the expectation, so the comparison below passes whatever they
    // are and still covers the bytes around them.
    std::copy(entry.begin() + 4, entry.begin() + 8, expected.begin() + 4);
    EXPECT_EQ(entry, expected);
  }
}

// Head, name, value, then zero bytes up to a multiple of 4.
TEST(BrandEncoder, ValuesAndFillByType) {
  struct Case {
    std::string name;
    std::u16string name16;  // the same name in UTF-16
    Value value;
    Bytes valueAndFill;
  };
  // The fill depends on the name as well as the value. "a" with an Int16 takes 12 + 2 + 2 = 16 and
  // needs none; "ab" takes 18 and gets two zero bytes. A text has four bytes for its length in
  // UTF-16 units first: U+00E9 and U+1F600 make three units, so 12 + 2 + 4 + 6 = 24, again without
  // fill. The length does not count the fill.
  const Case cases[] = {
      {"a", u"a", Value::Int16(-2), {0xFE, 0xFF}},
      {"ab", u"ab", Value::Int16(7), {0x07, 0x00, 0x00, 0x00}},
      {"abc", u"abc", Value::Int32(-1), {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {"x", u"x", Value::Text(""), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      // U+00E9 and U+1F600, the second as a surrogate pair.
      {"x",
       u"x",
       Value::Text("\xC3\xA9\xF0\x9F\x98\x80"),
       {0x03, 0x00, 0x00, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
      {"d", u"d", Value::FromDate(Date{1.5}), Cat({DoubleLe(1.5), {0x00, 0x00}})},
      {"bb", u"bb", Value::Boolean(false), {0x00, 0x00, 0x00, 0x00}},
      // A name outside ASCII: its length counts UTF-16 code units, not UTF-8 bytes.
      {"\xC3\xBC", u"\u00FC", Value::Boolean(true), {0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " = " + c.value.ToText());
    const Bytes entry = EncodeEntry({c.name, c.value}, 0);
    const Bytes name = Utf16Le(c.name16);
    ASSERT_EQ(entry.size(), 12 + name.size() + c.valueAndFill.size());
    // The name's length stands low byte first at bytes 2 and 3. It is compared with the UTF-16
    // form, so the two UTF-8 bytes of U+00FC count as one.
    EXPECT_EQ(entry[2] | (entry[3] << 8), static_cast<int>(c.name16.size()));
    EXPECT_EQ(Bytes(entry.begin() + 12, entry.begin() + 12 + static_cast<long>(name.size())), name);
    EXPECT_EQ(Bytes(entry.begin() + 12 + static_cast<long>(name.size()), entry.end()),
              c.valueAndFill);
  }
}

TEST(BrandEncoder, InvalidUtf8BecomesReplacementCharacters) {
  // Each byte that starts no valid sequence becomes one U+FFFD, and so does the C3 cut off at the
  // end. The literal is split before the b because b is a hex digit and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b\xC3"),
            (std::vector<std::uint16_t>{'a', 0xFFFD, 'b', 0xFFFD}));
  // An encoded surrogate is not taken as one bad character: each of its three bytes is replaced on
  // its own, which gives three U+FFFD. The overlong form below gives two in the same way.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), (std::vector<std::uint16_t>(3, 0xFFFD)));  // a surrogate
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), (std::vector<std::uint16_t>(2, 0xFFFD)));      // overlong
}

TEST(BrandEncoder, BlockIsARingOfEntriesBackToBack) {
  const std::vector<Setting> settings = {{"protected", Value::Int16(0)},
                                         {"formcaption", Value::Text("Manual")},
                                         {"splashscreen", Value::Boolean(true)},
                                         {"opened", Value::FromDate(Date{45000.5})}};
  // The block starts with a header of 8 bytes, a fixed mark and then the size of the whole block
  // with the header included. The entries follow from byte 8 without gaps.
  const Bytes block = EncodeSettingsBlock(settings);
  ASSERT_GE(block.size(), 8u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), (Bytes{0x93, 0xB2, 0x00, 0x00}));
  EXPECT_EQ(Int32At(block, 4), static_cast<std::int32_t>(block.size()));

  std::size_t at = 8;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    SCOPED_TRACE(settings[i].name);
    // The entry is encoded once more on its own only to learn its length. The distance given as 0
    // does not matter, because it fills a field of fixed size.
    const Bytes entry = EncodeEntry(settings[i], 0);
    ASSERT_LE(at + entry.size(), block.size());
    // The link at byte 8 of an entry is counted from that entry's own start, so between neighbours
    // it equals the entry's length.
    const std::int32_t next = Int32At(block, at + 8);
    if (i + 1 < settings.size()) {
      EXPECT_EQ(next, static_cast<std::int32_t>(entry.size()));
    } else {
      // The last link is negative and leads from the last entry back to byte 8, which closes the
      // ring. A reader therefore can't recognise the last entry by a zero link.
      EXPECT_LT(next, 0);
      EXPECT_EQ(static_cast<std::int64_t>(at) + next, 8);  // back to the first entry
      EXPECT_EQ(at + entry.size(), block.size());          // and ends the block
    }
    at += entry.size();
  }
}

TEST(BrandEncoder, OneEntryLeadsBackToItselfAndNoneIsTheBareHeader) {
  const Bytes one = EncodeSettingsBlock({{"exename", Value::Text("a.pdf")}});
  // A single entry is its own successor, so its distance is 0. The field is at 8 for the header
  // plus 8 within the entry.
  EXPECT_EQ(Int32At(one, 8 + 8), 0);
  // Without settings the block is the header alone, and its size field says 8.
  EXPECT_EQ(EncodeSettingsBlock({}), (Bytes{0x93, 0xB2, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}));
}

TEST(BrandEncoder, ByteArrayHead) {
  const Bytes elements = {1, 2, 3};
  // The head put before the elements is 12 bytes long: four fixed bytes, the number of elements as
  // a little-endian 32-bit number (here 3), and four zero bytes. The tests of whole files further
  // down rely on this when they read the count at offset 4 and the elements at offset 12.
  EXPECT_EQ(WrapByteArray(elements), (Bytes{0x11, 0x20, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 1, 2, 3}));
}

TEST(BrandEncoder, RefusesWhatABlockCannotHold) {
  // The name's length field has 16 bits, so 65535 units is the longest name that fits and 65536
  // must throw instead of wrapping to 0.
  EXPECT_THROW(EncodeEntry({std::string(65536, 'n'), Value::Int16(0)}, 0), std::length_error);
  EXPECT_NO_THROW(EncodeEntry({std::string(65535, 'n'), Value::Int16(0)}, 0));
  // A Double and an empty Value have no form in a block. They are refused by an exception, so a
  // caller can't write an entry that no reader would understand.
  EXPECT_THROW(EncodeEntry({"d", Value::Double(1)}, 0), std::invalid_argument);
  EXPECT_THROW(EncodeEntry({"e", Value()}, 0), std::invalid_argument);
}

// ---- encoder and the viewer's reader ----

bool SameValue(const Value& a, const Value& b) {
  // Dates are compared by the bits of their day number, which is stricter than ==: a zero that
  // came back with its sign changed would be noticed. Values of other types are compared with ==.
  if (a.Type() == ValueType::Date && b.Type() == ValueType::Date) {
    const double x = a.AsDate().days, y = b.AsDate().days;
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

TEST(BrandRoundTrip, EveryTypeDecodesAsWritten) {
  // The limits of both integer sizes are here, dates before and after day 0, and texts with and
  // without fill. The text of 70000 characters is longer than a 16-bit length could count, so it
  // shows that a text's length field is wider than a name's. In the mixed text, \x65 is an e
  // written as an escape, because a plain e would be read as part of \x9F.
  const Value values[] = {
      Value::Int16(0),
      Value::Int16(-32768),
      Value::Int16(32767),
      Value::Int32(std::numeric_limits<std::int32_t>::min()),
      Value::Int32(std::numeric_limits<std::int32_t>::max()),
      Value::FromDate(Date{45292.75}),
      Value::FromDate(Date{-1.25}),
      Value::FromDate(Date{0}),
      Value::Text(""),
      Value::Text("a"),  // odd length: fill follows
      Value::Text("Gr\xC3\xBC\xC3\x9F\x65 \xE6\x96\x87\xE6\x9B\xB8 \xF0\x9F\x98\x80"),
      Value::Text(std::string(70000, 'x')),
      Value::Boolean(true),
      Value::Boolean(false),
  };
  for (const Value& v : values) {
    // The trace is cut to 40 characters, as one of the texts has 70000.
    SCOPED_TRACE(v.ToText().substr(0, 40));
    // The value first, then one more entry so the ring's step over the value is checked too.
    const Bytes block = EncodeSettingsBlock({{"k", v}, {"after", Value::Int16(5)}});
    const std::vector<SettingsEntry> entries = DecodeSettingsBlock(block);
    // The entries are read by index below, so a wrong count has to stop the test here.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "k");
    EXPECT_TRUE(SameValue(entries[0].value, v)) << entries[0].value.ToText().substr(0, 40);
    EXPECT_EQ(entries[1].name, "after");
    EXPECT_EQ(entries[1].value, Value::Int16(5));
  }
}

TEST(BrandRoundTrip, DefaultsDecodeInOrder) {
  const std::vector<Setting> settings = DefaultSettings("Manual.pdf");
  const std::vector<SettingsEntry> entries = DecodeSettingsBlock(EncodeSettingsBlock(settings));
  ASSERT_EQ(entries.size(), settings.size());
  for (std::size_t i = 0; i < settings.size(); ++i) {
    EXPECT_EQ(entries[i].name, settings[i].name);
    EXPECT_EQ(entries[i].value, settings[i].value) << settings[i].name;
  }
}

TEST(BrandSettings, SetSettingReplacesInAnyCaseAndAddsInLowerCase) {
  std::vector<Setting> s = {{"filesize", Value::Int32(1)}, {"exename", Value::Text("a")}};
  // Replacing changes the value and may change its type, here from Int32 to Text, but the entry
  // keeps its place and its stored name. A name not yet there is added at the end in lower case,
  // as SplashURL shows.
  SetSetting(s, "FileSize", Value::Text("big"));
  SetSetting(s, "SplashURL", Value::Text("https://example.org/"));
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].name, "filesize");
  EXPECT_EQ(s[0].value, Value::Text("big"));
  EXPECT_EQ(s[2].name, "splashurl");
}

TEST(BrandAssemble, ViewerReadsTheRegionAndTheSettings) {
  TempFolder dir;
  const Bytes image = SampleImage();
  const Bytes doc = SampleDocument();
  std::vector<Setting> settings = DefaultSettings("doc.pdf");
  SetSetting(settings, "formcaption", Value::Text("Caption"));
  // Assemble puts the document directly behind the viewer image, then the packager's record, the
  // settings as a byte array, and last a 32-bit position that leads to that array. It leaves no
  // gap before the document; the page alignment seen in the program's output is not part of it.
  const Bytes file = Assemble(image, doc, settings);
  WriteFile(dir / "branded", file);

  const std::int64_t record = static_cast<std::int64_t>(PackagerRecord().size());
  // The last four bytes of the file give the array's position counted from 1, hence the + 1 after
  // the sizes of image, document and record.
  const std::int32_t p = Int32At(file, file.size() - 4);
  EXPECT_EQ(p, static_cast<std::int64_t>(image.size() + doc.size()) + record + 1);
  // The array ends right before the trailing position.
  const std::int32_t n = Int32At(file, static_cast<std::size_t>(p - 1 + 4));
  EXPECT_EQ(static_cast<std::size_t>(p - 1 + 12 + n), file.size() - 4);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(image.size())), image);

  posix::PosixFiles files;
  SettingsStore store;
  // From here on the file is read through the loader on disk and not through the offsets computed
  // above, so writer and reader are checked against each other.
  LoadSettingsBlock(files, dir / "branded", store);
  EXPECT_EQ(store.Read("FileSize"), Value::Int32(static_cast<std::int32_t>(doc.size())));
  EXPECT_EQ(store.Read("FilePosition"), Value::Int32(static_cast<std::int32_t>(image.size() + 1)));
  // The position can be read under two names, and both must give the same value.
  EXPECT_EQ(store.Read("filepos"), store.Read("FilePosition"));
  EXPECT_EQ(store.Read("FormCaption"), Value::Text("Caption"));
  // The stored position counts from 1, and the vector's index from 0. Without the - 1 the
  // comparison would start at the document's second byte.
  const auto at = static_cast<long>(store.Read("FilePosition").AsInt32() - 1);
  EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + static_cast<long>(doc.size())), doc);
}

TEST(BrandAssemble, WithoutSetRegionTheGivenValuesStay) {
  std::vector<Setting> settings = DefaultSettings("doc.pdf");
  SetSetting(settings, "filesize", Value::Int32(-7));
  // The last argument set to false tells Assemble not to write the document's real position and
  // size over the settings, so -7 and the default 0 survive. This makes it possible to build files
  // whose region is wrong on purpose.
  const Bytes file = Assemble(SampleImage(), SampleDocument(), settings, false);
  const std::int32_t p = Int32At(file, file.size() - 4);
  const std::int32_t n = Int32At(file, static_cast<std::size_t>(p - 1 + 4));
  SettingsStore store;
  // The elements are handed straight to the store, without a file: the head of 12 bytes is skipped
  // and n bytes are taken.
  store.Replace(std::span<const std::uint8_t>(file).subspan(static_cast<std::size_t>(p - 1 + 12),
                                                            static_cast<std::size_t>(n)));
  EXPECT_EQ(store.Read("FileSize"), Value::Int32(-7));
  EXPECT_EQ(store.Read("FilePosition"), Value::Int32(0));
}

TEST(BrandAssemble, PositionsBeyondInt32AreRefused) {
  // The limit is kept in 64 bits so that kMax + 1 below is a valid number and not an overflow of
  // its own.
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto record = static_cast<std::int64_t>(PackagerRecord().size());
  // The settings may start at 2147483647 but no later.
  EXPECT_NO_THROW(AssembleTail(kMax - record - 1 - 10, 10, {}));
  // One byte more than the case above. There the sizes, the record and the 1 add up to exactly
  // 2147483647; here they reach 2147483648, which the 32-bit position can't hold.
  EXPECT_THROW(AssembleTail(kMax - record - 10, 10, {}), std::length_error);
  // Both sizes are at the limit, so a sum made in 32 bits would wrap and might look small enough.
  // It must throw all the same.
  EXPECT_THROW(AssembleTail(kMax, kMax, {}), std::length_error);
  std::vector<Setting> settings;
  // The document's position and size are each held to the same limit on their own, and the largest
  // value of both at once is still accepted.
  EXPECT_THROW(SetDocumentRegion(settings, kMax + 1, 0), std::length_error);
  EXPECT_THROW(SetDocumentRegion(settings, 1, kMax + 1), std::length_error);
  EXPECT_NO_THROW(SetDocumentRegion(settings, kMax, kMax));
}

// ---- zarqenta-brand, run as a program ----

TEST_F(BrandTool, BuildWritesEveryKeyInItsTypeAndInspectReadsThemBack) {
  // The file mode checked below depends on the umask the tool inherits. It is fixed at 022 here,
  // so the result does not depend on the shell the tests run from.
  const ScopedUmask mask(022);
  const json got = BuildAndInspect({});
  EXPECT_EQ(got["settings"], DefaultListing());
  // The position is reported as it is stored, counted from 1, while DocumentStart is an offset
  // from 0.
  EXPECT_EQ(got["document"], (json{{"position", DocumentStart() + 1},
                                   {"size", DocumentSize()},
                                   {"inside", true},
                                   {"pdf", true}}));

  const Bytes file = ReadFile(Path("Branded"));
  const Bytes image = SampleImage(), doc = SampleDocument();
  // The image and the document must both fit in the file before ranges of their size are cut out
  // of it below.
  ASSERT_GT(file.size(), image.size() + doc.size());
  EXPECT_EQ(Bytes(file.begin(), file.begin() + ImageSize()), image);
  // The document starts on a page of its own, zeros before it.
  EXPECT_EQ(DocumentStart() % 4096, 0);
  EXPECT_GT(DocumentStart(), ImageSize());
  // The gap between the image's end and the next page is compared with zeros byte for byte, so
  // nothing left over in a buffer may end up in the file.
  EXPECT_EQ(Bytes(file.begin() + ImageSize(), file.begin() + DocumentStart()),
            Bytes(static_cast<std::size_t>(DocumentStart() - ImageSize()), 0));
  EXPECT_EQ(Bytes(file.begin() + DocumentStart(), file.begin() + DocumentStart() + DocumentSize()),
            doc);

  struct stat st {};
  ASSERT_EQ(::stat(Path("Branded").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions together with the set-user,
  // set-group and sticky bits, which must be off.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(got["expiry"], nullptr);
  // Nothing in a plain build to warn about.
  const ToolRun again = Tool(BuildArgs({"--force"}));
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
}

TEST_F(BrandTool, OptionsAndSetChangeTheirEntriesAndNothingElse) {
  struct Change {
    std::string name;
    std::string type;
    json value;
  };
  struct Case {
    std::vector<std::string> args;
    std::vector<Change> changes;  // replaced in place, or added at the end
  };
  // An option may change several entries, and one that asks for the default, such as --scrollbars
  // none, changes nothing. The type is part of each expectation: --splash-size writes texts, while
  // --set writes the type it names, so the same setting can appear as text or as int32.
  const Case cases[] = {
      {{"--caption", "The Manual"}, {{"formcaption", "text", "The Manual"}}},
      {{"--splash", "https://example.org/s.html"},
       {{"splashscreen", "bool", true}, {"splashurl", "text", "https://example.org/s.html"}}},
      {{"--splash-size", "640x480"},
       {{"splashwidth", "text", "640"}, {"splashheight", "text", "480"}}},
      {{"--scrollbars", "none"}, {}},
      {{"--scrollbars", "right"}, {{"scrollbar", "int16", 1}, {"rightscroll", "int16", 1}}},
      {{"--scrollbars", "bottom"}, {{"scrollbar", "int16", 1}, {"bottomscroll", "int16", 1}}},
      {{"--scrollbars", "both"},
       {{"scrollbar", "int16", 1}, {"rightscroll", "int16", 1}, {"bottomscroll", "int16", 1}}},
      {{"--exit-url", "https://example.org/bye"},
       {{"exitscreen", "bool", true}, {"exiturl", "text", "https://example.org/bye"}}},
      {{"--working-name", "copy of manual.pdf"}, {{"exename", "text", "copy of manual.pdf"}}},
      // A setting an older viewer ignores: added, and no MinimumViewer with it.
      {{"--title", "Annual Report"}, {{"documenttitle", "text", "Annual Report"}}},
      {{"--password-file", "@password", "--legacy-password"}, {{"protected", "int16", 1}}},
      {{"--set", "filesize=int32:-5"}, {{"filesize", "int32", -5}}},
      // Names match in any case; the stored name stays as it was.
      {{"--set", "FilePosition=int32:7"}, {{"fileposition", "int32", 7}}},
      {{"--set", "Opened=date:45292.75"}, {{"opened", "date", 45292.75}}},
      {{"--set", "splashscreen=int16:-1"}, {{"splashscreen", "int16", -1}}},
      {{"--set", "rightscroll=text:1"}, {{"rightscroll", "text", "1"}}},
      {{"--set", "extra=bool:1", "--set", "other=bool:False"},
       {{"extra", "bool", true}, {"other", "bool", false}}},
      {{"--set", "exename=text:"}, {{"exename", "text", ""}}},
      {{"--set", "note=text:a=b:c"}, {{"note", "text", "a=b:c"}}},
      // --set comes last, over the options.
      {{"--set", "formcaption=text:Second", "--caption", "First"},
       {{"formcaption", "text", "Second"}}},
      {{"--set", "splashwidth=int32:800", "--splash-size", "300x200"},
       {{"splashwidth", "int32", 800}, {"splashheight", "text", "200"}}},
  };
  for (const Case& c : cases) {
    std::string label;
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      label += a + " ";
      // A leading @ marks a file of the test's folder, because the table's strings are written
      // without its path: "@password" becomes the path of password there.
      args.push_back(a.front() == '@' ? Path(a.substr(1)) : a);
    }
    SCOPED_TRACE(label);
    // The expectation starts from the listing without digests. A change to a known name is made in
    // place and a new name goes to the end, because the comparison below is of arrays, where order
    // counts.
    json expected = ConfiguredListing();
    for (const Change& change : c.changes) {
      json item = {{"name", change.name}, {"type", change.type}, {"value", change.value}};
      bool replaced = false;
      for (json& e : expected) {
        if (e["name"] == change.name) {
          e["type"] = change.type;
          e["value"] = change.value;
          replaced = true;
        }
      }
      if (!replaced) expected.push_back(item);
    }
    // The digests are added after the changes, since the tool writes those entries behind the ones
    // that options and --set add.
    expected = WithDigests(expected);
    const json got = BuildAndInspect(args);
    EXPECT_EQ(got["settings"], expected);
    // The document line reads the region the way the extraction reads it.
    for (const json& e : expected) {
      // The expected size is taken from the settings and not from the real document, so with
      // filesize=int32:-5 the document line must say -5 as well.
      if (e["name"] == "filesize") {
        EXPECT_EQ(got["document"]["size"], e["value"]);
      }
      if (e["name"] == "fileposition") {
        EXPECT_EQ(got["document"]["position"], e["value"]);
      }
    }
  }
}

TEST_F(BrandTool, DocumentRegionShowsWhereItLiesAndWhatItHolds) {
  struct Case {
    std::vector<std::string> sets;
    bool inside;
    bool pdf;
  };
  // A region can lie inside the file and still hold no PDF: position 1 is the start of the viewer
  // image, and a size of 0 leaves nothing to look at. Position 0 is outside because positions
  // count from 1, and two billion is far past the end whether it is the position or the size.
  const Case cases[] = {
      {{}, true, true},
      {{"fileposition=int32:1"}, true, false},  // the viewer image
      {{"filesize=int32:-1"}, false, false},
      {{"fileposition=int32:0"}, false, false},
      {{"fileposition=int32:2000000000"}, false, false},
      {{"filesize=int32:2000000000"}, false, false},
      {{"filesize=int32:0"}, true, false},
      // Read as a number, as the extraction does.
      {{"fileposition=text:" + std::to_string(DocumentStart() + 1)}, true, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& s : c.sets) args.insert(args.end(), {"--set", s});
    SCOPED_TRACE(c.sets.empty() ? std::string("defaults") : c.sets[0]);
    const json got = BuildAndInspect(args);
    EXPECT_EQ(got["document"]["inside"], c.inside);
    EXPECT_EQ(got["document"]["pdf"], c.pdf);
  }
  // A position that is no number at all.
  const json bad = BuildAndInspect({"--set", "fileposition=text:soon"});
  // A position that can't be read as a number is shown as null, and the region then counts as
  // outside the file. Inspecting such a file still gives a listing.
  EXPECT_TRUE(bad["document"]["position"].is_null());
  EXPECT_EQ(bad["document"]["inside"], false);
}

TEST_F(BrandTool, PasswordIsStoredButNeverPrinted) {
  struct Case {
    const char* label;
    std::string fileContent;  // empty: from standard input
    std::string stdinContent;
    std::string stored;
  };
  // One line end is taken off, either LF or CR LF, and nothing else: a second newline, a CR
  // without LF, and spaces at both ends belong to the password. Both sources follow the same rule.
  const Case cases[] = {
      {"file", "Zq-secret-1\n", "", "Zq-secret-1"},
      {"file, CR LF", "Zq-secret-2\r\n", "", "Zq-secret-2"},
      {"file, only one newline removed", "Zq-secret-3\n\n", "", "Zq-secret-3\n"},
      {"file, no newline", "Zq-secret-4", "", "Zq-secret-4"},
      {"stdin", "", "Zq-secret-5\n", "Zq-secret-5"},
      {"stdin, spaces kept", "", " Zq secret 6 \n", " Zq secret 6 "},
      {"file, a CR alone kept", "Zq-secret-7\r", "", "Zq-secret-7\r"},
      {"stdin, CR LF", "", "Zq-secret-8\r\n", "Zq-secret-8"},
      {"file, UTF-8 kept byte for byte",
       "Zq-Gr\xc3\xbc\xc3\x9f"
       "e-9\n",
       "",
       "Zq-Gr\xc3\xbc\xc3\x9f"
       "e-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The build below is run without --force, so the output of the previous case has to go first.
    std::filesystem::remove(Path("Branded"));
    std::vector<std::string> more;
    if (!c.fileContent.empty()) {
      WriteFile(Path("password"), c.fileContent);
      // With --legacy-password the password is written into the settings, where this test can read
      // it back. Without that option the document would be encrypted and the stored text would not
      // be there to compare.
      more = {"--password-file", Path("password"), "--legacy-password"};
    } else {
      more = {"--password-stdin", "--legacy-password"};
    }
    const ToolRun build = Tool(BuildArgs(more), c.stdinContent);
    ASSERT_EQ(build.status, 0) << build.err;

    posix::PosixFiles files;
    SettingsStore store;
    LoadSettingsBlock(files, Path("Branded"), store);
    // The password is first shown to be in the file. Otherwise an output without it, checked
    // below, would prove nothing about hiding.
    EXPECT_EQ(store.Read("Password"), Value::Text(c.stored));
    EXPECT_EQ(store.Read("Protected"), Value::Int16(1));

    const ToolRun text = Tool({"inspect", Path("Branded")});
    const ToolRun js = Tool({"inspect", "--json", Path("Branded")});
    ASSERT_EQ(text.status, 0);
    ASSERT_EQ(js.status, 0);
    EXPECT_NE(text.out.find("\npassword\ttext\t(hidden)\n"), std::string::npos) << text.out;
    const json got = json::parse(js.out);
    // In JSON the entry stays at its place, with a null value and a hidden mark, so the listing
    // still tells that a password setting exists.
    EXPECT_EQ(got["settings"][1],
              (json{{"name", "password"}, {"type", "text"}, {"value", nullptr}, {"hidden", true}}));
    // The build's own output is searched along with the two listings, and on both streams, since a
    // warning or an error message could repeat the password just as a listing could.
    for (const ToolRun* r : {&build, &text, &js}) {
      EXPECT_EQ((r->out + r->err).find("secret"), std::string::npos) << r->out << r->err;
    }
  }
}

TEST_F(BrandTool, AnEmptyPasswordIsRefused) {
  // Cancelling the viewer's prompt gives the empty text, so an empty password would let
  // anyone in.
  struct Case {
    const char* label;
    const char* fileContent;  // null: from standard input
    const char* stdinContent;
  };
  const Case cases[] = {
      {"empty file", "", ""},
      {"file with a newline only", "\n", ""},
      {"empty standard input", nullptr, ""},
      {"standard input with CR LF only", nullptr, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> more = {"--password-stdin"};
    // A null pointer means standard input, while an empty string means a file without content. The
    // two must stay distinct, because an empty file is one of the cases.
    if (c.fileContent != nullptr) {
      WriteFile(Path("password"), std::string_view(c.fileContent));
      more = {"--password-file", Path("password")};
    }
    const ToolRun run = Tool(BuildArgs(more), c.stdinContent);
    EXPECT_EQ(run.status, 1);
    // The line end is removed before the check for emptiness, so a lone newline or CR LF is
    // refused with the same words as no input at all.
    EXPECT_NE(run.err.find("password is empty"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("Branded")));
  }
}

TEST_F(BrandTool, InspectHidesEveryNameTheViewerTakesForThePassword) {
  // The viewer's lookup folds case beyond ASCII: U+017F LONG S folds to "s".
  for (const char* name : {"PASSWORD", "Password", "pa\xC5\xBF\xC5\xBFword"}) {
    SCOPED_TRACE(name);
    std::vector<Setting> settings = DefaultSettings("manual.pdf");
    // The default entry goes out first, so the only password in the file is the one under the
    // spelling being tested.
    settings.erase(std::remove_if(settings.begin(), settings.end(),
                                  [](const Setting& s) { return s.name == "password"; }),
                   settings.end());
    // The entry is pushed directly because SetSetting would change the name to lower case. The
    // file is then put together with Assemble, as the tool itself refuses a password given with
    // --set.
    settings.push_back({name, Value::Text("Zq-secret-7")});
    WriteFile(Path("Branded"), Assemble(SampleImage(), SampleDocument(), settings));
    SettingsStore store;
    posix::PosixFiles files;
    LoadSettingsBlock(files, Path("Branded"), store);
    // This shows that the viewer's lookup does take the spelling for the password. Only then does
    // it matter that inspect hides it.
    ASSERT_EQ(store.Read("Password"), Value::Text("Zq-secret-7"));

    const ToolRun text = Tool({"inspect", Path("Branded")});
    const ToolRun js = Tool({"inspect", "--json", Path("Branded")});
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(js.status, 0) << js.err;
    // The name is left out of this search since it differs from case to case; the type and the
    // hidden mark are what must be there.
    EXPECT_NE(text.out.find("\ttext\t(hidden)\n"), std::string::npos) << text.out;
    for (const ToolRun* r : {&text, &js}) {
      EXPECT_EQ((r->out + r->err).find("secret"), std::string::npos) << r->out;
    }
  }
}

TEST_F(BrandTool, TextListingIsOneLinePerSettingThenTheDocument) {
  const ToolRun build =
      Tool(BuildArgs({"--set", "opened=date:45292.75", "--set", "note=text:tab\there\\x"}));
  ASSERT_EQ(build.status, 0) << build.err;
  const ToolRun run = Tool({"inspect", Path("Branded")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Each pass cuts one line off without its newline. from ends up behind the last newline, so it
  // equals the output's size only if nothing follows that newline.
  for (std::size_t nl; (nl = run.out.find('\n', from)) != std::string::npos; from = nl + 1) {
    lines.push_back(run.out.substr(from, nl - from));
  }
  EXPECT_EQ(from, run.out.size()) << "the output ends with a newline";
  // The default listing has 23 settings, 19 of them configured and 4 for the digests. Two from
  // --set and the four closing lines for document, protection, digests and signature make 29,
  // which are the indexes 0 to 28 used below.
  ASSERT_EQ(lines.size(), DefaultListing().size() + 6);
  EXPECT_EQ(lines[0], "protected\tint16\t0");
  EXPECT_EQ(lines[1], "password\ttext\t(hidden)");
  EXPECT_EQ(lines[2], "formcaption\ttext\tmanual");
  EXPECT_EQ(lines[3], "splashscreen\tbool\tFalse");
  EXPECT_EQ(lines[9], "splashurl\ttext\t");
  EXPECT_EQ(lines[11], "filesize\tint32\t" + std::to_string(DocumentSize()));
  // Dates as the stored day number; a tab or a backslash in a text cannot break the line.
  EXPECT_EQ(lines[19], "opened\tdate\t45292.75");
  EXPECT_EQ(lines[20], "note\ttext\ttab\\x09here\\x");
  // The digest itself is not compared, only the 18 characters of name, type and tabs before it: 12
  // + 1 + 4 + 1. For the chunk digests below, the name has 20 characters and the part before the
  // value 26.
  EXPECT_EQ(lines[21].substr(0, 18), "viewerdigest\ttext\t");
  EXPECT_EQ(lines[23], "documentchunksize\tint32\t65536");
  EXPECT_EQ(lines[24].substr(0, 26), "documentchunkdigests\ttext\t");
  EXPECT_EQ(lines[25], "document\tposition=" + std::to_string(DocumentStart() + 1) +
                           "\tsize=" + std::to_string(DocumentSize()) + "\tinside=yes\tpdf=yes");
  EXPECT_EQ(lines[26], "protection\tnone");
  EXPECT_EQ(lines[27], "digests\tviewer=ok\tdocument=ok\tchunks=ok (1 of 65536 bytes)");
  EXPECT_EQ(lines[28], "signature\tmissing");
}

TEST_F(BrandTool, ADamagedDocumentIsBrandedOnlyWhenAllowed) {
  // The first 1500 bytes still begin as a PDF but lack the end mark, so the file passes the check
  // of its start and is caught by the check for damage.
  const std::string cut = testing_support::SoundPdf(std::string(3000, 'x')).substr(0, 1500);
  WriteFile(Path("cut.pdf"), cut);
  EXPECT_EQ(Tool(BuildArgs({"--quiet"}, "cut.pdf")).status, 1);
  EXPECT_FALSE(std::filesystem::exists(Path("Branded")));
  const ToolRun run = Tool(BuildArgs({"--quiet", "--allow-damaged-document"}, "cut.pdf"));
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes branded = ReadFile(Path("Branded"));
  const auto at = branded.begin() + DocumentStart();
  // Allowing a damaged document doesn't repair it: the cut bytes must stand in the file exactly as
  // they were given.
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), at));
}

TEST_F(BrandTool, ADocumentThatIsNoPdfIsRefusedUnlessNotPdfIsGiven) {
  for (std::string_view content : {std::string_view("hello, not a PDF"), std::string_view(""),
                                   std::string_view("%PDF"), std::string_view(" %PDF-1.4")}) {
    SCOPED_TRACE(std::string(content));
    // The contents cover a wrong start, no bytes at all, a start shorter than the mark, and the
    // mark behind a space. The mark has to be at the very first byte.
    WriteFile(Path("other.bin"), content);
    // --force replaces an output; it does not make a document a PDF.
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, std::vector<std::string>{"--force"}}) {
      const ToolRun refused = Tool(BuildArgs(more, "other.bin"));
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.err, "zarqenta-brand: " + Path("other.bin") +
                                 ": not a PDF document (it does not start with \"%PDF-\"); use "
                                 "--not-pdf to brand it anyway\n");
      EXPECT_FALSE(std::filesystem::exists(Path("Branded")));
    }

    // With --not-pdf even an empty document is branded. Its region of 0 bytes counts as inside the
    // file but not as a PDF.
    const ToolRun forced = Tool(BuildArgs({"--not-pdf"}, "other.bin"));
    ASSERT_EQ(forced.status, 0) << forced.err;
    const ToolRun inspect = Tool({"inspect", "--json", Path("Branded")});
    const json got = json::parse(inspect.out);
    EXPECT_EQ(got["document"]["size"], content.size());
    EXPECT_EQ(got["document"]["inside"], true);
    EXPECT_EQ(got["document"]["pdf"], false);
    // The next content must find no output, both for the check that a refused build left none and
    // for the build without --force.
    std::filesystem::remove(Path("Branded"));
  }
}

// A sparse document just large enough that the settings would start beyond 2147483647.
TEST_F(BrandTool, ATooLargeResultIsRefusedBeforeAnythingIsWritten) {
  WriteFile(Path("huge.pdf"), std::string_view("%PDF-1.4\n"));
  const auto record = static_cast<std::int64_t>(PackagerRecord().size());
  // This is the largest document whose settings still start at 2147483647: the limit less the
  // document's offset, the record and the 1 for counting from 1. The file is made one byte longer
  // than that.
  const std::int64_t limit =
      std::numeric_limits<std::int32_t>::max() - DocumentStart() - record - 1;
  // truncate lengthens the file without writing data, so on file systems with sparse files these
  // nearly 2 GiB take hardly any space. The document has no end mark either, yet the message must
  // be about the 32-bit limit.
  ASSERT_EQ(::truncate(Path("huge.pdf").c_str(), limit + 1), 0) << std::strerror(errno);
  const ToolRun run = Tool(BuildArgs({}, "huge.pdf"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("32-bit"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("Branded")));
}

TEST_F(BrandTool, WrongUsageExitsTwoWithAOneLineHint) {
  // The cases range from missing commands and options through malformed --set values and sizes to
  // working names that are paths. Numbers are checked against their type: 40000 does not fit an
  // int16, and 2147483648 is one more than an int32 holds. A password is refused on the command
  // line, both as an option and through --set in any case.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"build"},
      {"build", "--viewer", Path("viewer"), "--document", Path("manual.pdf")},
      BuildArgs({"--password", "on-the-command-line"}),
      BuildArgs({"--password-file", Path("password"), "--password-stdin"}),
      BuildArgs({"--set", "password=text:Zq-secret"}),
      BuildArgs({"--set", "PassWord=text:Zq-secret"}),
      BuildArgs({"--scrollbars", "left"}),
      BuildArgs({"--splash-size", "0x480"}),
      BuildArgs({"--splash-size", "640"}),
      BuildArgs({"--splash-size", "640x480x2"}),
      BuildArgs({"--set", "noequals"}),
      BuildArgs({"--set", "=text:x"}),
      BuildArgs({"--set", "x=text"}),
      BuildArgs({"--set", "x=float:1"}),
      BuildArgs({"--set", "x=int16:40000"}),
      BuildArgs({"--set", "x=int32:2147483648"}),
      BuildArgs({"--set", "x=int32:12abc"}),
      BuildArgs({"--set", "x=bool:yes"}),
      BuildArgs({"--set", "x=date:soon"}),
      BuildArgs({"--working-name", "../escape.pdf"}),
      BuildArgs({"--working-name", "a/b"}),
      BuildArgs({"--working-name", ".."}),
      {"inspect"},
      {"inspect", Path("viewer"), Path("viewer")},
      {"inspect", Path("viewer"), "--yaml"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string label;
    for (const std::string& a : args) label += a + " ";
    SCOPED_TRACE(label);
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // This must come before the next check. With no output, find gives npos and size() - 1 wraps
    // to the same number, so an empty message would pass as one line.
    ASSERT_FALSE(run.err.empty());
    // The first newline is also the last character, which means the message is one complete line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("Branded")));
  }
}

TEST_F(BrandTool, HelpAndVersion) {
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("build"), std::string::npos);
  EXPECT_NE(help.out.find("inspect"), std::string::npos);
  const ToolRun buildHelp = Tool({"build", "--help"});
  EXPECT_EQ(buildHelp.status, 0);
  for (const char* option :
       {"--viewer", "--document", "--output", "--password-file", "--password-stdin", "--set",
        "--force", "--not-pdf", "--rebrand", "--quiet", "--expires"}) {
    EXPECT_NE(buildHelp.out.find(option), std::string::npos) << option;
  }
  const ToolRun version = Tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(
      std::regex_match(version.out, std::regex("zarqenta-brand [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

// The reason and the number come from the viewer's own reader, read here in this process.
TEST_F(BrandTool, AFileThatCannotBeReadGivesReasonAndNumber) {
  ASSERT_EQ(Tool(BuildArgs({})).status, 0);
  const Bytes good = ReadFile(Path("Branded"));
  // Gives a copy of the branded file with another trailing position, written low byte first. The
  // number is made unsigned before it is shifted, so a negative one keeps its bit pattern: -5
  // becomes FB FF FF FF.
  auto withTrailing = [&good](std::int32_t p) {
    Bytes b = good;
    const auto u = static_cast<std::uint32_t>(p);
    for (int i = 0; i < 4; ++i)
      b[b.size() - 4 + static_cast<std::size_t>(i)] = (u >> (8 * i)) & 0xFF;
    return b;
  };
  struct Case {
    const char* name;
    std::optional<Bytes> content;  // none: no such file
  };
  // Most of these files go wrong at the trailing position: it is absent, zero, negative, leads
  // into the image or leads past the end. The last case loses 9 bytes, so the position is gone and
  // four bytes of the settings stand in its place.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"four-zeros", Bytes(4, 0)},
      {"short", Bytes{1, 2}},
      {"points-at-the-image", withTrailing(1)},
      {"points-past-the-end", withTrailing(static_cast<std::int32_t>(good.size()) + 100)},
      {"negative", withTrailing(-5)},
      {"cut-short", Bytes(good.begin(), good.end() - 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    if (c.content) WriteFile(path, *c.content);
    // Zero stands for no failure. The ASSERT after the block uses this to stop when the reader
    // accepts a file that the case takes for unreadable.
    int number = 0;
    std::string reason;
    try {
      posix::PosixFiles files;
      SettingsStore store;
      LoadSettingsBlock(files, path, store);
    } catch (const Failure& f) {
      number = f.Number();
      reason = f.Description();
    }
    ASSERT_NE(number, 0) << "the reader loads it";
    if (c.content) {
      EXPECT_EQ(number, err::kInvalidFormat);
    } else {
      EXPECT_EQ(number, err::kFileNotFound);
    }
    // The loop's variable hides the type of the same name, so no JSON value can be made inside
    // this loop. None is needed, as both forms of inspect must fail with the same plain line and
    // print nothing to standard output.
    for (bool json : {false, true}) {
      const ToolRun run = json ? Tool({"inspect", "--json", path}) : Tool({"inspect", path});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "zarqenta-brand: " + path + ": " + reason + " (error " +
                             std::to_string(number) + ")\n");
    }
  }
}

TEST_F(BrandTool, OutputIsReplacedWholeOrNotAtAll) {
  // An older file at the output path is replaced with --force, and only with it.
  WriteFile(Path("Branded"), std::string(100000, 'x'));
  const ToolRun refused = Tool(BuildArgs({}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(ReadText(Path("Branded")), std::string(100000, 'x'));
  ASSERT_EQ(Tool(BuildArgs({"--force"})).status, 0);
  const ToolRun inspect = Tool({"inspect", Path("Branded"), "--json"});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  EXPECT_EQ(json::parse(inspect.out)["settings"], DefaultListing());
  // The new file is shorter than the old 100000 bytes. A result of the old length would mean that
  // it was written over the old file and not put in its place.
  EXPECT_LT(std::filesystem::file_size(Path("Branded")), 100000u);

  // A failure after the temporary file was made (here a write beyond the file size limit)
  // removes it (TearDown checks the folder) and leaves the old output as it was.
  const Bytes before = ReadFile(Path("Branded"));
  // Start is given a file size limit as its last argument, so the tool's write fails partway
  // through. The tool runs as a separate process, and Finish waits for it and collects its output.
  const ToolRun cut = Finish(Start(BuildArgs({"--force"}), {}, 600));
  EXPECT_EQ(cut.status, 1);
  // The name of the temporary file ends in six characters that differ from run to run, so the line
  // is matched by a pattern. The file lies in the output's own folder, hidden by its leading dot.
  EXPECT_TRUE(std::regex_match(
      cut.err, std::regex("zarqenta-brand: " + Path("") +
                          "\\.Branded\\.[A-Za-z0-9]{6}: write failed: File too large\n")))
      << cut.err;
  EXPECT_EQ(ReadFile(Path("Branded")), before);

  // A folder at the output path is refused before anything is made.
  std::filesystem::create_directory(Path("folder"));
  WriteFile(Path("folder") + "/keep", std::string_view("kept"));
  std::vector<std::string> intoFolder = BuildArgs({"--force"});
  // BuildArgs gives build, --viewer, its value, --document, its value, --output, its value. Index
  // 6 is therefore the output, and 2 and 4 below are the viewer and the document.
  intoFolder[6] = Path("folder");
  const ToolRun run = Tool(intoFolder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(Path("folder")), std::string::npos) << run.err;
  // The file inside shows that --force did not clear the folder to make room for the output.
  EXPECT_EQ(ReadText(Path("folder") + "/keep"), "kept");

  // Inputs that cannot be read.
  for (const char* missing : {"no-viewer", "no-document"}) {
    std::vector<std::string> args = BuildArgs({"--force"});
    args[std::string_view(missing) == "no-viewer" ? 2 : 4] = Path(missing);
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 1) << missing;
    EXPECT_EQ(r.err, "zarqenta-brand: " + Path(missing) + ": No such file or directory\n");
  }
  std::vector<std::string> noFolder = BuildArgs({});
  noFolder[6] = Path("no/such/folder/out");
  EXPECT_EQ(Tool(noFolder).status, 1);
}

// ---- what the tool refuses, and that nothing is lost ----

// Each case is refused with its one line and status, and leaves every file in the folder (and
// anything outside it that a case names) exactly as it was, byte for byte.
TEST_F(BrandTool, EachMistakeIsRefusedAndNothingIsTouched) {
  // The members are filled by position and those left out keep their defaults. A case that names
  // another viewer must therefore give the status first, and one that gives standard input must
  // spell out everything before it. {dir} stands for the test's folder and is replaced by Expand
  // when the case runs.
  struct Case {
    const char* label;
    std::function<void()> prepare;  // makes what the case needs, after the files of SetUp
    std::vector<std::string> more;  // further options
    std::string message;            // the whole standard error; "{dir}" for the folder
    int status = 1;
    std::string viewer = "{dir}/viewer";
    std::string document = "{dir}/manual.pdf";
    std::string output = "{dir}/Branded";
    std::string input = "";  // standard input
  };
  // These helpers do nothing yet but return a function that makes the file. It runs later, after
  // Reset has restored the folder. What it needs is captured by value, since the helper's own
  // parameters are gone by then.
  auto fifo = [this](const char* name) {
    return [this, name] { ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0) << name; };
  };
  auto file = [this](const char* name, Bytes content) {
    return [this, name, content] { WriteFile(Path(name), content); };
  };
  // Builds a small viewer file in memory with one property changed, such as its format version or
  // the name of its note. A parameter of plain function pointer type is enough, as the lambdas
  // passed in capture nothing.
  auto elf = [](void (*change)(viewer_elf::ViewerElfOptions&)) {
    viewer_elf::ViewerElfOptions o;
    change(o);
    return viewer_elf::ViewerElf(o);
  };
  const std::function<void()> nothing = [] {};
  // A page, welcome.html, and its assets folder, site/, with what `more` adds to it.
  auto site = [this](std::function<void()> more) {
    // The page and its folder are made first and more runs last, so it can put files into site/
    // without creating it.
    return [this, more] {
      WriteFile(Path("welcome.html"), std::string_view("<p>"));
      std::filesystem::create_directories(Path("site"));
      more();
    };
  };
  const std::vector<std::string> withSite = {"--splash-page", "{dir}/welcome.html",
                                             "--splash-assets", "{dir}/site"};
  const std::string kUsage = " (try 'zarqenta-brand --help')";
  const std::string kdfAlone =
      "--kdf sets how the key of an encrypted document is made from its password; give "
      "--password-file or --password-stdin with it, without --legacy-password";
  const std::string signFix =
      "give the secret key file that 'zarqenta-brand keygen --output KEY' wrote";
  // A key pair from keygen, its secret key given the mode.
  auto secretKey = [this](mode_t mode) {
    // The mode is set after keygen has written the file, so the result does not depend on the mode
    // keygen chooses. The ASSERT macros leave the function early with a plain return, which works
    // because it returns nothing.
    return [this, mode] {
      ASSERT_EQ(Tool({"keygen", "--output", Path("key"), "--quiet"}).status, 0);
      ASSERT_EQ(::chmod(Path("key").c_str(), mode), 0);
    };
  };
  // The image with 500 bytes behind it is enough to count as branded. The refusal names that
  // number, so no real document or settings are needed.
  Bytes branded = SampleImage();
  branded.insert(branded.end(), 500, '%');
  Bytes cut = SampleImage();
  cut.resize(900);
  // Each message is the whole of standard error apart from the program's name at its start. Status
  // 1 is for a file or state that prevents the build, and 2 for wrong usage, whose messages also
  // end with the hint at --help. The cases that need a newer viewer name both the format found and
  // the one needed, so a change of those requirements has to be made here too.
  const Case cases[] = {
      // The output is one of the inputs.
      {"the output is the viewer",
       nothing,
       {},
       "--output {dir}/viewer is the same file as --viewer; choose another --output",
       1,
       "{dir}/viewer",
       "{dir}/manual.pdf",
       "{dir}/viewer"},
      {"the output is the document",
       nothing,
       {},
       "--output {dir}/manual.pdf is the same file as --document; choose another --output",
       1,
       "{dir}/viewer",
       "{dir}/manual.pdf",
       "{dir}/manual.pdf"},
      {"the output is the document by another path",
       [this] { std::filesystem::create_directory(Path("sub")); },
       {},
       "--output {dir}/sub/../manual.pdf is the same file as --document; choose another "
       "--output",
       1,
       "{dir}/viewer",
       "{dir}/manual.pdf",
       "{dir}/sub/../manual.pdf"},
      {"the output is a hard link to the viewer",
       [this] { ASSERT_EQ(::link(Path("viewer").c_str(), Path("Branded").c_str()), 0); },
       {},
       "--output {dir}/Branded is the same file as --viewer; choose another --output"},
      {"the output is a symbolic link to the document",
       [this] { std::filesystem::create_symlink("manual.pdf", Path("Branded")); },
       {},
       "--output {dir}/Branded is the same file as --document; choose another --output"},
      {"the output is the password file",
       nothing,
       {"--password-file", "{dir}/password"},
       "--output {dir}/password is the same file as --password-file; choose another --output",
       1,
       "{dir}/viewer",
       "{dir}/manual.pdf",
       "{dir}/password"},
      // The output is no regular file, or one that exists.
      {"the output is a FIFO",
       fifo("Branded"),
       {},
       "--output {dir}/Branded is a FIFO, not a regular file; choose another --output"},
      {"the output is a dangling symbolic link",
       [this] { std::filesystem::create_symlink("nowhere", Path("Branded")); },
       {"--force"},
       "--output {dir}/Branded is a symbolic link, not a regular file; choose another --output"},
      {"the output is a symbolic link to another file",
       [this] {
         WriteFile(Path("other"), std::string_view("other"));
         // The link's target is a valid regular file and --force is given, so the refusal can only
         // be due to the output being a link. The snapshot then shows that neither the link nor
         // the file it names was changed.
         std::filesystem::create_symlink("other", Path("Branded"));
       },
       {"--force"},
       "--output {dir}/Branded is a symbolic link, not a regular file; choose another --output"},
      {"the output is a folder",
       [this] {
         std::filesystem::create_directory(Path("Branded"));
         // With a file inside, the folder's content is part of the snapshot, and a tool that
         // replaced or emptied the folder would be noticed.
         WriteFile(Path("Branded/keep"), std::string_view("kept"));
       },
       {"--force"},
       "--output {dir}/Branded is a folder, not a regular file; choose another --output"},
      {"the output is a device",
       nothing,
       {"--force"},
       "--output /dev/null is a character device, not a regular file; choose another --output",
       1,
       "{dir}/viewer",
       "{dir}/manual.pdf",
       "/dev/null"},
      {"the output exists",
       file("Branded", Bytes(300, 'o')),
       {},
       "--output {dir}/Branded already exists; give --force to replace it"},
      // Inputs that are no regular files are refused at once, without waiting for a writer.
      {"the viewer is a FIFO",
       fifo("fifo"),
       {},
       "{dir}/fifo is a FIFO, not a regular file; give a regular file as --viewer",
       1,
       "{dir}/fifo"},
      {"the document is a FIFO",
       fifo("fifo"),
       {},
       "{dir}/fifo is a FIFO, not a regular file; give a regular file as --document",
       1,
       "{dir}/viewer",
       "{dir}/fifo"},
      {"the password file is a FIFO",
       fifo("fifo"),
       {"--password-file", "{dir}/fifo"},
       "{dir}/fifo is a FIFO, not a regular file; give a regular file as --password-file"},
      {"the viewer is a folder",
       [this] { std::filesystem::create_directory(Path("folder")); },
       {},
       "{dir}/folder is a folder, not a regular file; give a regular file as --viewer",
       1,
       "{dir}/folder"},
      {"the password file is too long",
       file("password", Bytes(4097, 'p')),
       {"--password-file", "{dir}/password"},
       "{dir}/password: the password is longer than 4096 bytes; give a file that holds the "
       "password alone"},
      {"a password with its newline too long",
       file("password",
            [] {
              // The password alone has 4096 bytes, which would fit, but the newline makes the file
              // 4097 bytes long. The limit is applied to what is read, before the line end is
              // removed.
              Bytes b(4096, 'p');
              b.push_back('\n');
              return b;
            }()),
       {"--password-file", "{dir}/password"},
       "{dir}/password: the password is longer than 4096 bytes; give a file that holds the "
       "password alone"},
      {"the password on standard input is too long",
       nothing,
       {"--password-stdin"},
       "standard input: the password is longer than 4096 bytes; give a file that holds the "
       "password alone",
       1,
       "{dir}/viewer",
       "{dir}/manual.pdf",
       "{dir}/Branded",
       std::string(100000, 'p')},
      {"the password file is missing",
       nothing,
       {"--password-file", "{dir}/nothing"},
       "{dir}/nothing: No such file or directory; give --password-file a file that holds the "
       "password, or pipe the password in with --password-stdin"},
      // The key of an encrypted document, and the publisher's key.
      {"--kdf of another name",
       nothing,
       {"--password-file", "{dir}/password", "--kdf", "extreme"},
       "--kdf extreme: expected interactive, moderate or sensitive" + kUsage,
       2},
      {"--kdf without a password", nothing, {"--kdf", "moderate"}, kdfAlone + kUsage, 2},
      {"--kdf with the stored password",
       nothing,
       {"--password-file", "{dir}/password", "--legacy-password", "--kdf", "sensitive"},
       kdfAlone + kUsage,
       2},
      {"--legacy-password without a password",
       nothing,
       {"--legacy-password"},
       "--legacy-password stores a password; give --password-file or --password-stdin with it" +
           kUsage,
       2},
      // A viewer of format 6 opens only the stream scheme of encrypted documents, not the chunks
      // the tool writes.
      {"an encrypted document with a viewer of format 6",
       file("viewer6", elf([](viewer_elf::ViewerElfOptions& o) { o.version = 6; })),
       {"--password-file", "{dir}/password"},
       "{dir}/viewer6 reads format 6, but --password-file needs a viewer of format 7 or later; "
       "give a newer --viewer",
       1,
       "{dir}/viewer6"},
      {"a password from standard input with a viewer of format 3",
       file("viewer3", elf([](viewer_elf::ViewerElfOptions& o) { o.version = 3; })),
       {"--password-stdin"},
       "{dir}/viewer3 reads format 3, but --password-stdin needs a viewer of format 7 or later; "
       "give a newer --viewer",
       1,
       "{dir}/viewer3",
       "{dir}/manual.pdf",
       "{dir}/Branded",
       "Zq-secret-1\n"},
      {"a signature with a viewer of format 3",
       [&] {
         // secretKey only returns a function, and the second pair of parentheses runs it at once.
         // The key is made with a mode the tool accepts, so the viewer's format is the one thing
         // left to refuse.
         secretKey(0600)();
         WriteFile(Path("viewer3"), elf([](viewer_elf::ViewerElfOptions& o) { o.version = 3; }));
       },
       {"--sign", "{dir}/key"},
       "{dir}/viewer3 reads format 3, but --sign needs a viewer of format 4 or later; give a "
       "newer --viewer",
       1,
       "{dir}/viewer3"},
      {"a secret key others may read",
       secretKey(0644),
       {"--sign", "{dir}/key"},
       "--sign {dir}/key: the secret key may be read by others; make it yours alone (chmod 600 "
       "{dir}/key) and give it again"},
      {"a secret key its group may read",
       secretKey(0640),
       {"--sign", "{dir}/key"},
       "--sign {dir}/key: the secret key may be read by others; make it yours alone (chmod 600 "
       "{dir}/key) and give it again"},
      {"the public key given to --sign",
       secretKey(0600),
       {"--sign", "{dir}/key.pub"},
       "--sign {dir}/key.pub holds no secret key (it does not start with "
       "\"zarqenta-secret-key\"); " +
           signFix + ", not its .pub file"},
      {"a secret key that is missing",
       nothing,
       {"--sign", "{dir}/key"},
       "--sign {dir}/key can't be read ({dir}/key: No such file or directory); " + signFix},
      // The viewer is no Zarqenta viewer, an older one, or one already branded.
      {"the viewer is no ELF file",
       nothing,
       {"--not-pdf"},
       "{dir}/manual.pdf is not a Zarqenta viewer (it is not an ELF file); give the viewer "
       "program as --viewer",
       1,
       "{dir}/manual.pdf"},
      {"the viewer has no format note",
       file("plain", elf([](viewer_elf::ViewerElfOptions& o) { o.version.reset(); })),
       {},
       "{dir}/plain is not a Zarqenta viewer (it carries no .note.zarqenta format note); give "
       "the viewer program as --viewer",
       1,
       "{dir}/plain"},
      {"the viewer's note has another name",
       file("other", elf([](viewer_elf::ViewerElfOptions& o) { o.noteName = "Zarqenta"; })),
       {},
       "{dir}/other is not a Zarqenta viewer (it carries no .note.zarqenta format note); give "
       "the viewer program as --viewer",
       1,
       "{dir}/other"},
      {"the viewer is cut short",
       file("cut", cut),
       {},
       "{dir}/cut is not a Zarqenta viewer (its section header table lies past the end of the "
       "file); give the viewer program as --viewer",
       1,
       "{dir}/cut"},
      {"the viewer is already branded",
       file("branded", branded),
       {},
       "{dir}/branded is already branded (500 bytes follow its viewer image); give --rebrand to "
       "brand its viewer image again, or the plain viewer",
       1,
       "{dir}/branded"},
      {"--expires with a viewer of format 1",
       file("viewer1", elf([](viewer_elf::ViewerElfOptions& o) { o.version = 1; })),
       {"--expires", "2999-12-31"},
       "{dir}/viewer1 reads format 1, but --expires needs a viewer of format 2 or later; give a "
       "newer --viewer",
       1,
       "{dir}/viewer1"},
      {"--no-print with a viewer of format 3",
       file("viewer3", elf([](viewer_elf::ViewerElfOptions& o) { o.version = 3; })),
       {"--no-print"},
       "{dir}/viewer3 reads format 3, but --no-print needs a viewer of format 4 or later; give a "
       "newer --viewer",
       1,
       "{dir}/viewer3"},
      {"--no-copy with a viewer of format 3",
       file("viewer3", elf([](viewer_elf::ViewerElfOptions& o) { o.version = 3; })),
       {"--no-copy", "--no-resume"},
       "{dir}/viewer3 reads format 3, but --no-copy needs a viewer of format 4 or later; give a "
       "newer --viewer",
       1,
       "{dir}/viewer3"},
      {"a viewer of format 0",
       file("viewer0", elf([](viewer_elf::ViewerElfOptions& o) { o.version = 0; })),
       {},
       "{dir}/viewer0 reads format 0, but a branded file needs a viewer of format 1 or later; "
       "give a newer --viewer",
       1,
       "{dir}/viewer0"},
      // The document.
      {"the document is no PDF",
       file("other.bin", Bytes{'h', 'i'}),
       {"--force"},
       "{dir}/other.bin: not a PDF document (it does not start with \"%PDF-\"); use --not-pdf "
       "to brand it anyway",
       1,
       "{dir}/viewer",
       "{dir}/other.bin"},
      {"the document is cut short",
       [this] {
         // The same cut document as in the test of --allow-damaged-document, here to check the
         // full message.
         WriteFile(Path("cut.pdf"), testing_support::SoundPdf(std::string(3000, 'x')).substr(0, 1500));
       },
       {},
       "{dir}/cut.pdf: the document looks damaged (it has no %%EOF end mark: it may have been "
       "cut short), and a reader would get an error in place of its pages; give "
       "--allow-damaged-document to brand it anyway",
       1,
       "{dir}/viewer",
       "{dir}/cut.pdf"},
      // Where the output goes, named by its folder and never by the temporary file.
      {"the output's folder is not there",
       nothing,
       {},
       "--output {dir}/gone/Branded: the folder {dir}/gone does not exist; create it or choose "
       "another place to save",
       1,
       "{dir}/viewer",
       "{dir}/manual.pdf",
       "{dir}/gone/Branded"},
      // Settings the viewer would not honour, named by their options (wrong usage).
      {"a splash too narrow",
       nothing,
       {"--splash-size", "160x600"},
       "--splash-size 160x600: the splash window with no scroll bars takes 161x101 to "
       "16384x16384 pixels; give a size within them" +
           kUsage,
       2},
      {"a splash too narrow for a right scroll bar",
       nothing,
       {"--splash-size", "140x600", "--scrollbars", "right"},
       "--splash-size 140x600: the splash window with a right scroll bar takes 141x101 to "
       "16384x16384 pixels; give a size within them" +
           kUsage,
       2},
      {"a splash too high",
       nothing,
       {"--splash-size", "600x16385"},
       "--splash-size 600x16385: the splash window with no scroll bars takes 161x101 to "
       "16384x16384 pixels; give a size within them" +
           kUsage,
       2},
      {"a splash page that is a file",
       nothing,
       {"--splash", "file:///s.html"},
       "--splash file:///s.html: not an http or https address; give one such as "
       "https://example.org/" +
           kUsage,
       2},
      {"an exit address of another scheme",
       nothing,
       {"--exit-url", "ftp://example.org/"},
       "--exit-url ftp://example.org/: not an http or https address; give one such as "
       "https://example.org/" +
           kUsage,
       2},
      {"a splash page on this machine",
       nothing,
       {"--splash", "http://127.0.0.1:8000/"},
       "--splash: 127.0.0.1 is this machine's own address; give a public https:// address" +
           kUsage,
       2},
      {"an exit address on the reader's network",
       nothing,
       {"--exit-url", "https://192.168.1.1/"},
       "--exit-url: 192.168.1.1 is an address of a private network; give a public https:// "
       "address" +
           kUsage,
       2},
      {"--resume and --no-resume at once",
       nothing,
       {"--resume", "--no-resume"},
       "--resume and --no-resume ask for opposite things; give one" + kUsage,
       2},
      {"an expiry that is no day",
       nothing,
       {"--expires", "2030-02-30"},
       "--expires 2030-02-30: expected a day YYYY-MM-DD, e.g. 2030-12-31" + kUsage,
       2},
      // The embedded splash page and its assets.
      {"--splash-page with a viewer of format 2",
       [&] {
         // The page exists, so the refusal is about the viewer's format and not about a missing
         // file.
         WriteFile(Path("viewer2"), elf([](viewer_elf::ViewerElfOptions& o) { o.version = 2; }));
         WriteFile(Path("welcome.html"), std::string_view("<p>hi"));
       },
       {"--splash-page", "{dir}/welcome.html"},
       "{dir}/viewer2 reads format 2, but --splash-page needs a viewer of format 3 or later; "
       "give a newer --viewer",
       1,
       "{dir}/viewer2"},
      {"a splash page that is missing",
       nothing,
       {"--splash-page", "{dir}/welcome.html"},
       "{dir}/welcome.html: No such file or directory"},
      {"a splash page that is a FIFO",
       fifo("welcome.html"),
       {"--splash-page", "{dir}/welcome.html"},
       "{dir}/welcome.html is a FIFO, not a regular file; give a regular file as --splash-page"},
      {"assets that are no folder",
       file("welcome.html", Bytes{'<', 'p', '>'}),
       {"--splash-page", "{dir}/welcome.html", "--splash-assets", "{dir}/welcome.html"},
       "{dir}/welcome.html is not a folder; give the folder of the page's pictures and styles "
       "as --splash-assets"},
      {"a symbolic link among the assets", site([this] {
         std::filesystem::create_directories(Path("site/pictures"));
         // The link leads out of the assets folder. Following it would put a file from elsewhere
         // on the machine into the branded output, so the message asks for the file itself.
         std::filesystem::create_symlink("/etc/passwd", Path("site/pictures/secret.txt"));
       }),
       withSite,
       "{dir}/site/pictures/secret.txt is a symbolic link; put the file it names into the "
       "--splash-assets folder instead"},
      {"a FIFO among the assets",
       site([this] { ASSERT_EQ(::mkfifo(Path("site/pipe").c_str(), 0600), 0); }), withSite,
       "{dir}/site/pipe is not a regular file; take it out of the --splash-assets folder"},
      {"an asset the page can't name",
       site([this] { WriteFile(Path("site/what?.png"), std::string_view("png")); }), withSite,
       "{dir}/site/what?.png: \"what?.png\" can't name a file of a splash page (no '\\', '?', "
       "'#' or control characters, no \".\" or \"..\" parts); rename it"},
      {"an asset of the page's name",
       site([this] { WriteFile(Path("site/welcome.html"), std::string_view("<p>other")); }),
       withSite,
       "{dir}/site/welcome.html has the name of the --splash-page {dir}/welcome.html; rename "
       "one of them"},
      {"assets beyond the bound", site([this] {
         WriteFile(Path("site/film.webm"), std::string_view(""));
         // The file is lengthened to exactly 64 MiB without writing data. The 3 bytes of the page
         // itself then take the sum over the bound.
         std::filesystem::resize_file(Path("site/film.webm"), 64 * 1024 * 1024);
       }),
       withSite,
       "the splash page and its assets are more than 64 MiB; give a --splash-assets folder "
       "that holds only what the page uses"},
      {"a splash page and a splash address",
       nothing,
       {"--splash", "https://example.org/", "--splash-page", "{dir}/welcome.html"},
       "--splash and --splash-page both name a splash page; give one of them" + kUsage,
       2},
      {"assets without a page",
       nothing,
       {"--splash-assets", "{dir}"},
       "--splash-assets names the files of an embedded page; give --splash-page with it" + kUsage,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from the fixture's own files again, as the one before it may have left
    // links, folders or keys behind.
    Reset();
    c.prepare();
    std::vector<std::string> args = {"build",         "--viewer",         Expand(c.viewer),
                                     "--document",    Expand(c.document), "--output",
                                     Expand(c.output)};
    for (const std::string& m : c.more) args.push_back(Expand(m));
    // The snapshot is taken after the case's preparation and before the run, so it holds what the
    // case made and any difference afterwards is the tool's doing. This also finds a temporary
    // file left behind.
    const auto before = Snapshot(dir_.Path());
    const ToolRun run = Tool(args, c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zarqenta-brand: " + Expand(c.message) + "\n");
    EXPECT_EQ(Snapshot(dir_.Path()), before);
  }
  // The snapshot covers only the test's folder, so the device that one case names as its output is
  // looked at separately: it must still be a character device and not have become a regular file.
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));
}

TEST_F(BrandTool, AnExpiryThatHasPassedIsRefused) {
  const auto before = Snapshot(dir_.Path());
  const ToolRun run = Tool(BuildArgs({"--expires", "2000-01-01"}));
  // A day in the past is treated as wrong usage, with status 2, like a date that does not exist.
  EXPECT_EQ(run.status, 2);
  // The message names the current day, so it is matched by a pattern and not compared as a fixed
  // text.
  EXPECT_TRUE(std::regex_match(
      run.err,
      std::regex("zarqenta-brand: --expires 2000-01-01: that day has passed \\(today is "
                 "[0-9]{4}-[0-9]{2}-[0-9]{2}\\), so no reader could open the document; give "
                 "today or a later day \\(try 'zarqenta-brand --help'\\)\n")))
      << run.err;
  EXPECT_EQ(Snapshot(dir_.Path()), before);
}

TEST_F(BrandTool, APasswordOf4096BytesIsTaken) {
  // Both files are exactly 4096 bytes long, the longest accepted, and the second spends one of
  // them on its newline. The stored password is then 4095 bytes. One byte more is refused in the
  // table of mistakes above.
  for (const std::string& content : {std::string(4096, 'p'), std::string(4095, 'p') + "\n"}) {
    std::filesystem::remove(Path("Branded"));
    WriteFile(Path("password"), content);
    const ToolRun run =
        Tool(BuildArgs({"--password-file", Path("password"), "--legacy-password", "--quiet"}));
    ASSERT_EQ(run.status, 0) << run.err;
    posix::PosixFiles files;
    SettingsStore store;
    LoadSettingsBlock(files, Path("Branded"), store);
    EXPECT_EQ(store.Read("Password").AsText().size(), content.back() == '\n' ? 4095u : 4096u);
  }
}

// ---- what a build tells ----

TEST_F(BrandTool, SuccessPrintsOneSummaryLine) {
  struct Case {
    std::vector<std::string> more;
    std::string summary;  // "{size}": the output's size, "{doc}": the document's
    std::string output = "Branded";
  };
  const std::string plainEnd = ", protected no, splash none, expires none";
  // The summary follows the settings as written and not the options given. With protected set to 0
  // by --set it says no, although a password was given, and a splash address without the splash
  // screen switched on counts as none. Control characters and the direction mark U+202E are
  // escaped, and so is a newline in the output's name, so the summary stays one line.
  const Case cases[] = {
      {{}, "wrote {dir}/Branded: {size} bytes, document {doc} bytes" + plainEnd},
      {{"--password-file", "{dir}/password"},
       "wrote {dir}/Branded: {size} bytes, document {doc} bytes, protected yes (encrypted, "
       "interactive), splash none, expires none"},
      {{"--password-file", "{dir}/password", "--kdf", "moderate"},
       "wrote {dir}/Branded: {size} bytes, document {doc} bytes, protected yes (encrypted, "
       "moderate), splash none, expires none"},
      {{"--password-file", "{dir}/password", "--legacy-password"},
       "wrote {dir}/Branded: {size} bytes, document {doc} bytes, protected yes (password stored "
       "in the file), splash none, expires none"},
      {{"--password-file", "{dir}/password", "--legacy-password", "--set", "protected=int16:0"},
       "wrote {dir}/Branded: {size} bytes, document {doc} bytes" + plainEnd},
      {{"--splash", "https://example.org/s.html"},
       "wrote {dir}/Branded: {size} bytes, document {doc} bytes, protected no, splash "
       "https://example.org/s.html, expires none"},
      {{"--set", "splashurl=text:https://example.org/s.html"},
       "wrote {dir}/Branded: {size} bytes, document {doc} bytes" + plainEnd},
      {{"--set", "splashscreen=int16:-1", "--set",
        "splashurl=text:https://e.org/\x1B[2J\xE2\x80\xAE"},
       "wrote {dir}/Branded: {size} bytes, document {doc} bytes, protected no, splash "
       "https://e.org/\\x1B[2J\\u202E, expires none"},
      {{"--expires", "2999-12-31"},
       "wrote {dir}/Branded: {size} bytes, document {doc} bytes, protected no, splash none, "
       "expires at the end of 2999-12-31"},
      {{},
       "wrote {dir}/line\\x0Abreak: {size} bytes, document {doc} bytes" + plainEnd,
       "line\nbreak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    std::vector<std::string> args = BuildArgs({});
    args[6] = Path(c.output);
    for (const std::string& m : c.more) args.push_back(Expand(m));
    const ToolRun run = Tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected = Expand(c.summary);
    // The output's size is known only after the run, so this part of the expectation is filled in
    // last. The 6 and the 5 below are the lengths of the placeholders {size} and {doc}.
    expected.replace(expected.find("{size}"), 6,
                     std::to_string(std::filesystem::file_size(Path(c.output))));
    expected.replace(expected.find("{doc}"), 5, std::to_string(DocumentSize()));
    EXPECT_EQ(run.out, expected + "\n");
    std::filesystem::remove(Path(c.output));
  }
}

TEST_F(BrandTool, QuietPrintsNothingAndWritesTheSame) {
  ASSERT_EQ(Tool(BuildArgs({})).status, 0);
  // The file written without --quiet is kept for the comparison at the end. The option may change
  // only what is printed, and two builds from the same inputs must give the same bytes.
  const Bytes loud = ReadFile(Path("Branded"));
  std::filesystem::remove(Path("Branded"));
  const ToolRun quiet = Tool(BuildArgs({"--quiet"}));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(ReadFile(Path("Branded")), loud);
}

// What --set writes is written, with a warning for what the tool would refuse from an option.
TEST_F(BrandTool, SetWarnsOfWhatAnOptionWouldBeRefusedFor) {
  struct Case {
    std::vector<std::string> sets;
    std::vector<std::string> warnings;
  };
  // --set is the way to write values an option would refuse, so these builds succeed and only
  // warn. A warning depends on the settings together: an expiry is warned of because MinimumViewer
  // stayed at 1, and a width of 100 because the window needs 161 without scroll bars. The last
  // case breaks two rules and gets two warnings, in this order.
  const Case cases[] = {
      {{"note=text:fine"}, {}},
      {{"exiturl=text:file:///etc/passwd", "exitscreen=bool:true"},
       {"ExitURL \"file:///etc/passwd\" is not an http or https address, which --exit-url "
        "refuses; the viewer will not open it"}},
      {{"splashscreen=bool:true", "splashurl=text:https://example.org/", "splashwidth=int32:100"},
       {"SplashWidth x SplashHeight 100x600: the splash window with no scroll bars takes "
        "161x101 to 16384x16384 pixels, which --splash-size refuses; the viewer holds it within "
        "them"}},
      {{"expires=date:401769"},
       {"Expires is set but MinimumViewer is 1: an older viewer would open the document without "
        "looking at it; give --expires, which writes both"}},
      {{"minimumviewer=int32:" + std::to_string(kViewerFormatVersion + 1)},
       {"MinimumViewer " + std::to_string(kViewerFormatVersion + 1) +
        ": the --viewer reads format " + std::to_string(kViewerFormatVersion) +
        ", so it will refuse the file; give a viewer of that format or later"}},
      {{"exename=text:", "filesize=int32:1"},
       {"Exename \"\" is not a plain file name, which --working-name refuses; the viewer will "
        "not start",
        "FilePosition and FileSize give 1 bytes at " + std::to_string(DocumentStart() + 1) +
            ", but the document is " + std::to_string(DocumentSize()) + " bytes at " +
            std::to_string(DocumentStart() + 1) + "; the viewer will not find it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sets.front());
    std::filesystem::remove(Path("Branded"));
    // --quiet silences the summary but not the warnings, which must still arrive on standard
    // error.
    std::vector<std::string> more = {"--quiet"};
    for (const std::string& s : c.sets) more.insert(more.end(), {"--set", s});
    const ToolRun run = Tool(BuildArgs(more));
    EXPECT_EQ(run.status, 0);
    std::string expected;
    for (const std::string& w : c.warnings) expected += "zarqenta-brand: warning: " + w + "\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_TRUE(std::filesystem::exists(Path("Branded")));
  }
}

TEST_F(BrandTool, ExpiresIsWrittenAsTheMidnightEndingTheDayAndShown) {
  const json got = BuildAndInspect({"--expires", "2999-12-31"});
  json expected = ConfiguredListing();
  // The stored date is the midnight after the last day on which the document opens: 401769 days
  // from 1899-12-30 is 3000-01-01. Inspect turns it back into the last day and shows 2999-12-31,
  // as given to the option.
  expected.push_back({{"name", "expires"}, {"type", "date"}, {"value", 401769}});  // 3000-01-01
  // The expiry brings MinimumViewer 2 with it, so a viewer that knows nothing of expiry refuses
  // the file and doesn't open it without a check.
  expected.push_back({{"name", "minimumviewer"}, {"type", "int32"}, {"value", 2}});
  EXPECT_EQ(got["settings"], WithDigests(expected));
  EXPECT_EQ(got["expiry"], (json{{"last_day", "2999-12-31"}}));
  const ToolRun text = Tool({"inspect", Path("Branded")});
  EXPECT_NE(text.out.find("\nexpiry\tat the end of 2999-12-31\nprotection\tnone\n"),
            std::string::npos)
      << text.out;

  // A viewer of format 1 takes a file that needs nothing newer.
  viewer_elf::ViewerElfOptions o;
  o.version = 1;
  // This replaces the viewer of the fixture for the rest of the test. A build without newer
  // settings must accept it and write no MinimumViewer.
  WriteFile(Path("viewer"), viewer_elf::ViewerElf(o));
  json settings = BuildAndInspect({})["settings"];
  // The digests and the chunks': of another viewer, the same chunks.
  settings.erase(settings.end() - 4, settings.end());
  EXPECT_EQ(settings, ConfiguredListing());
}

TEST_F(BrandTool, InspectEscapesWhatCouldSpoofALine) {
  // The caption holds U+202E, U+2066 and U+009B in UTF-8. The first two change the direction of
  // the text after them, and the third is a control character. The literal is split before "fdp"
  // because f would be read as a hex digit of the escape before it.
  const std::string caption =
      "Report\xE2\x80\xAE"
      "fdp.exe\xE2\x81\xA6\xC2\x9B";
  ASSERT_EQ(Tool(BuildArgs({"--caption", caption, "--quiet"})).status, 0);
  const ToolRun text = Tool({"inspect", Path("Branded")});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nformcaption\ttext\tReport\\u202Efdp.exe\\u2066\\u009B\n"),
            std::string::npos)
      << text.out;
  const ToolRun js = Tool({"inspect", "--json", Path("Branded")});
  ASSERT_EQ(js.status, 0) << js.err;
  // The raw bytes must be absent from the JSON too, where such characters can be written as
  // escapes.
  for (const char* raw : {"\xE2\x80\xAE", "\xE2\x81\xA6", "\xC2\x9B"}) {
    EXPECT_EQ(text.out.find(raw), std::string::npos);
    EXPECT_EQ(js.out.find(raw), std::string::npos);
  }
  // Escaping must not lose anything: once the JSON is parsed, the caption is the original again.
  // It is the third setting, hence index 2.
  EXPECT_EQ(json::parse(js.out)["settings"][2]["value"], caption);
}

TEST_F(BrandTool, TheModeFollowsTheUmask) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  // The expected mode is 0777 without the bits of the umask: 027 gives 0750, and 0137 gives 0640,
  // which isn't even executable. The tool therefore must not force an execute bit the umask takes
  // away.
  for (const Case& c : {Case{022, 0755}, Case{077, 0700}, Case{002, 0775}, Case{0, 0777},
                        Case{027, 0750}, Case{0137, 0640}}) {
    SCOPED_TRACE(c.umask);
    std::filesystem::remove(Path("Branded"));
    {
      // The umask belongs to this process and is inherited by the tool. The block ends its change
      // right after the build, so the rest of the test runs under the previous one.
      const ScopedUmask mask(c.umask);
      ASSERT_EQ(Tool(BuildArgs({"--quiet"})).status, 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat(Path("Branded").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

// A large document keeps the tool writing long after its temporary file appears; the signal
// is sent the moment the folder reports the file.
TEST_F(BrandTool, ASignalWhileWritingRemovesTheTemporaryFile) {
  WriteFile(Path("large.pdf"), std::string_view("%PDF-1.4\n"));
  // The file grows to 200 MiB, 209715200 bytes, without data being written. The end appended below
  // is made for that offset, so the document passes the check for damage and the tool goes on to
  // write it.
  ASSERT_EQ(::truncate(Path("large.pdf").c_str(), 200 << 20), 0) << std::strerror(errno);
  {
    std::ofstream end(Path("large.pdf"), std::ios::binary | std::ios::app);
    end << testing_support::PdfEnd(200 << 20);
  }
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is in place before the tool is started. Set up later, it could miss the moment the
    // temporary file is made, and the loop would wait for an event that has passed.
    ASSERT_GE(::inotify_add_watch(watch, dir_.Path().c_str(), IN_CREATE), 0);
    int ends[2];
    // poll reports the reading end as hung up once no process holds the writing end. That is why
    // this process closes its own copy right after Start; otherwise the tool's end would go
    // unnoticed.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // The tool holds the pipe's writing end: its closing tells that the tool has ended.
    const pid_t pid = Start(BuildArgs({}, "large.pdf"), {}, std::nullopt, ends[1]);
    ::close(ends[1]);
    ASSERT_GT(pid, 0);
    bool seen = false, ended = false;
    // The loop ends with whichever comes first, the temporary file or the end of the tool. Without
    // the second condition, a tool that fails early would leave the test waiting forever, since
    // poll is given no timeout.
    while (!seen && !ended) {
      pollfd fds[2] = {{watch, POLLIN, 0}, {ends[0], POLLIN, 0}};
      // An interrupted poll is simply tried again; the results in fds are not to be read in that
      // case.
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents & POLLIN) {
        // The buffer is read through inotify_event pointers, so it needs their alignment, which a
        // plain char array does not guarantee.
        alignas(inotify_event) char buf[4096];
        const ssize_t n = ::read(watch, buf, sizeof buf);
        // One read can return several events of different length. Each is a fixed part followed by
        // len bytes of name, so the step to the next one has to add both.
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
          // Names that begin with .Branded. are the tool's temporary files. Events without a name
          // have len 0 and are skipped before the name is read.
          if (e->len > 0 && std::string_view(e->name).rfind(".Branded.", 0) == 0) seen = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
      }
      ended = (fds[1].revents & (POLLHUP | POLLIN)) != 0;
    }
    // The signal is sent only if the file was seen; otherwise the tool has already ended and there
    // is nothing to interrupt.
    if (seen) ::kill(pid, signal);
    const ToolRun run = Finish(pid);
    ::close(watch);
    ::close(ends[0]);
    EXPECT_TRUE(seen) << "the tool ended first: " << run.err;
    // The status is 128 plus the signal's number, as a shell reports it: 143 for SIGTERM, which is
    // 15.
    EXPECT_EQ(run.status, 128 + signal) << run.err;
    EXPECT_FALSE(testing_support::FileExists(Path("Branded")));
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      // The temporary file's name starts with a dot, so a name of that kind still in the folder
      // means it was not removed.
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
  }
}

// --rebrand takes the viewer image of a branded file and nothing else of it: the result is the
// very file the plain viewer gives.
TEST_F(BrandTool, RebrandTakesTheViewerImageAlone) {
  // The first file is given a caption, a password, a setting of its own and an expiry, so that
  // anything carried over from it would make the new file differ.
  ASSERT_EQ(Tool(BuildArgs({"--caption", "Old caption", "--password-file", Path("password"),
                            "--set", "note=text:old-note", "--expires", "2999-12-31", "--quiet"}))
                .status,
            0);
  std::filesystem::rename(Path("Branded"), Path("old"));
  WriteFile(Path("new.pdf"), testing_support::SoundPdf("the new document"));
  std::filesystem::create_directory(Path("plain"));
  std::vector<std::string> fromPlain = BuildArgs({"--quiet"}, "new.pdf");
  fromPlain[6] = Path("plain/Branded");
  ASSERT_EQ(Tool(fromPlain).status, 0);

  const Bytes before = ReadFile(Path("old"));
  std::vector<std::string> fromOld = BuildArgs({"--rebrand", "--quiet"}, "new.pdf");
  // Index 2 is the value of --viewer: the branded file now stands in for the plain viewer.
  fromOld[2] = Path("old");
  const ToolRun run = Tool(fromOld);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The comparison is of whole files, so it covers the settings, the digests and the positions as
  // well as the image.
  EXPECT_EQ(ReadFile(Path("Branded")), ReadFile(Path("plain/Branded")));
  // The branded file is only read, and must be the same after it has served as a viewer.
  EXPECT_EQ(ReadFile(Path("old")), before);

  // Of a plain viewer, --rebrand takes the whole.
  std::filesystem::remove(Path("Branded"));
  ASSERT_EQ(Tool(BuildArgs({"--rebrand", "--quiet"}, "new.pdf")).status, 0);
  EXPECT_EQ(ReadFile(Path("Branded")), ReadFile(Path("plain/Branded")));
}

TEST_F(BrandTool, AnEmbeddedPageTravelsInsideTheFileAfterTheDocument) {
  // The page inside its own assets folder, as a site is usually laid out.
  std::filesystem::create_directories(Path("site/pictures"));
  WriteFile(Path("site/index.html"), std::string_view("<img src=\"pictures/mark.svg\">"));
  WriteFile(Path("site/pictures/mark.svg"), std::string_view("<svg/>"));
  WriteFile(Path("site/a b.css"), std::string_view("p{}"));
  const ToolRun build =
      Tool(BuildArgs({"--splash-page", Path("site/index.html"), "--splash-assets", Path("site")}));
  ASSERT_EQ(build.status, 0) << build.err;
  // The page lies in the assets folder itself but is counted once, as the page, which leaves the
  // style sheet and the picture as the 2 files.
  EXPECT_NE(build.out.find(", splash embedded index.html with 2 files ("), std::string::npos)
      << build.out;

  posix::PosixFiles files;
  SettingsStore settings;
  settings.Replace(ReadSettingsBlock(files, Path("Branded")));
  EXPECT_TRUE(settings.Read("Splashscreen").EqualsTrue());
  EXPECT_EQ(settings.Read("SplashURL").ToText(), "zarqenta-page://page/index.html");
  EXPECT_EQ(settings.Read("MinimumViewer").ToInt32(), 3);
  // The page region follows the document without a gap: offset plus size is the first byte behind
  // the document, and 1 is added because positions count from 1.
  EXPECT_EQ(settings.Read("SplashPagePosition").ToInt32(), DocumentStart() + DocumentSize() + 1);

  files.Open(kOwnFile, Path("Branded"), FileMode::Read);
  const auto region = EmbeddedPageRegionOf(settings, files.Length(kOwnFile));
  // The region is read through just below, so its absence has to stop the test here.
  ASSERT_TRUE(region.has_value());
  const EmbeddedPageIndex index = ReadEmbeddedPageIndex(files, kOwnFile, *region);
  std::vector<std::string> names;
  for (const EmbeddedFile& f : index.files) names.push_back(f.name);
  // The page comes first, and then the other files with their paths relative to the assets folder.
  // A space in a name is kept as it is.
  EXPECT_EQ(names, (std::vector<std::string>{"index.html", "a b.css", "pictures/mark.svg"}));
  const EmbeddedFile* mark = index.Find("pictures/mark.svg");
  // A file's offset counts from the start of the page region, so the region's position is added to
  // find it in the whole file.
  files.Seek(kOwnFile, region->position + mark->offset);
  EXPECT_EQ(files.ReadBytes(kOwnFile, static_cast<std::size_t>(mark->size)),
            (Bytes{'<', 's', 'v', 'g', '/', '>'}));
  // The document is where it always was, whole.
  files.Seek(kOwnFile, settings.Read("FilePosition").ToInt32());
  EXPECT_EQ(files.ReadBytes(kOwnFile, static_cast<std::size_t>(DocumentSize())), SampleDocument());
  files.Close(kOwnFile);

  const ToolRun inspect = Tool({"inspect", Path("Branded")});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  // The sizes are those of the three contents written above: 29 bytes of page, 3 of style sheet
  // and 6 of picture.
  EXPECT_NE(inspect.out.find("page\tindex.html\tsize=29\npage\ta b.css\tsize=3\n"
                             "page\tpictures/mark.svg\tsize=6\n"),
            std::string::npos)
      << inspect.out;
  // A file whose page is damaged on its way: inspect tells, as the viewer would refuse it.
  Bytes damaged = ReadFile(Path("Branded"));
  // The region's position counts from 1, so the 1 taken off gives the index of its first byte.
  // Changing that byte is enough to make the page unreadable.
  damaged.at(static_cast<std::size_t>(region->position - 1)) = 'X';
  WriteFile(Path("Damaged"), damaged);
  const ToolRun damagedInspect = Tool({"inspect", Path("Damaged")});
  // A damaged page is a finding and not a failure of inspect: the status stays 0 and the error is
  // told on the page's line.
  EXPECT_EQ(damagedInspect.status, 0) << damagedInspect.err;
  EXPECT_NE(damagedInspect.out.find("\npage\tdamaged: Invalid file format (error 321)\n"),
            std::string::npos)
      << damagedInspect.out;

  // Nothing of the folder but what the page is made of: a file beside it is no part of it.
  const ToolRun again = Tool(BuildArgs({"--force", "--splash-page", Path("site/index.html")}));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find(", splash embedded index.html with 0 files ("), std::string::npos)
      << again.out;
}

}  // namespace
}  // namespace zarqenta::brand

namespace zarqenta::brand {
namespace {

// inspect --quick reads the settings and none of the parts they guard: a document whose bytes
// changed in place lists as not checked, where the full inspect finds the change.
TEST_F(BrandTool, InspectQuickListsWithoutReadingTheParts) {
  ASSERT_EQ(Tool(BuildArgs({})).status, 0);
  Bytes file = ReadFile(Path("Branded"));
  // The bytes are changed in place, one in the document and one in the image, so sizes and
  // positions stay right and only a digest can tell. The exclusive or with 0xff changes a byte
  // whatever its value was.
  file[static_cast<std::size_t>(DocumentStart()) + 40] ^= 0xff;
  file[100] ^= 0xff;  // inside the viewer image
  WriteFile(Path("Branded"), file);

  const ToolRun full = Tool({"inspect", Path("Branded")});
  // Bad digests are reported in the listing and do not change the status. The small document is a
  // single chunk, hence 1 of 1.
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_NE(full.out.find("\ndigests\tviewer=bad\tdocument=bad\tchunks=bad (changed: 1 of 1)\n"),
            std::string::npos)
      << full.out;

  const ToolRun quick = Tool({"inspect", Path("Branded"), "--quick"});
  EXPECT_EQ(quick.status, 0) << quick.err;
  EXPECT_EQ(quick.err, "");
  const std::string notChecked = "not checked (--quick)";
  // The quick listing still shows the number of chunks and their size, as these come from the
  // settings and need no look at the document.
  EXPECT_NE(quick.out.find("\ndigests\tviewer=" + notChecked + "\tdocument=" + notChecked +
                           "\tchunks=" + notChecked + " (1 of " +
                           std::to_string(zarqenta::kDocumentChunkBytes) +
                           " bytes)\nsignature\tmissing\n"),
            std::string::npos)
      << quick.out;
  // All but the digests is the full listing's.
  const auto upToDigests = [](const std::string& listing) {
    // If the marker is missing, find gives npos and the whole listing is returned, so the
    // comparison below would then differ and not pass by accident.
    return listing.substr(0, listing.find("\ndigests\t"));
  };
  EXPECT_EQ(upToDigests(quick.out), upToDigests(full.out));

  const ToolRun asJson = Tool({"inspect", Path("Branded"), "--quick", "--json"});
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  const json listing = json::parse(asJson.out);
  EXPECT_EQ(listing["digests"]["viewer"], notChecked);
  EXPECT_EQ(listing["digests"]["document"], notChecked);
  // In JSON the state of the chunks is one level deeper than the other two, in an object of its
  // own.
  EXPECT_EQ(listing["digests"]["chunks"]["state"], notChecked);
  EXPECT_EQ(listing["signature"]["state"], "missing");

  // A verdict needs the digests checked.
  const ToolRun verify = Tool({"inspect", Path("Branded"), "--quick", "--verify", Path("key.pub")});
  // The two options contradict each other, so this is wrong usage with status 2 and not a verdict
  // on the file.
  EXPECT_EQ(verify.status, 2);
  EXPECT_NE(verify.err.find("--verify excludes --quick"), std::string::npos) << verify.err;
}

}  // namespace
}  // namespace zarqenta::brand

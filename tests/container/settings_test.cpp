/*
 * Checks how a settings block is decoded, how the store looks up its entries, and how the block is
 * found in a file. The path runs one way: the last four bytes of the file give a position, the
 * position leads to a wrapped byte array, the array holds the block, and the decoded ring of
 * entries goes into the store. Damage along that path is expected as err::kInvalidFormat, with the
 * store keeping what it had. ExampleBlock is the sound block that the store tests and the damaged
 * files build on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "container/settings_block.h"
#include "container/settings_store.h"
#include "native_platform.h"
#include "support/file_test_support.h"
#include "support/viewer_elf.h"

namespace zarqenta {
namespace {

using testing_support::Append;
using testing_support::BlockBuilder;
using testing_support::BlockOf;
using testing_support::Bytes;
using testing_support::Entry;
using testing_support::FailureOf;
using testing_support::Le16;
using testing_support::Le32;
using testing_support::TempFolder;
using testing_support::TextValue;
using testing_support::Utf16;
using testing_support::WrapArray;
using testing_support::WriteFile;

// The two entries shown byte by byte for the example block.
const Bytes kFileSizeEntry = {
    0x03, 0x00, 0x08, 0x00, 0x3F, 0x39, 0x45, 0x92, 0x20, 0x00, 0x00, 0x00,  // head
    'f',  0,    'i',  0,    'l',  0,    'e',  0,    's',  0,    'i',  0,
    'z',  0,    'e',  0,    0x4B, 0x55, 0x00, 0x00,  // 21835
};
// The head gives type 11, a name of 12 code units, the hash, and 40 as the distance to the next
// entry. Head, name and value take 12 + 24 + 2 = 38 bytes, and two bytes of fill bring the entry
// to 40.
const Bytes kSplashscreenEntry = {
    0x0B, 0x00, 0x0C, 0x00, 0x4A, 0x79, 0x9F, 0x07, 0x28, 0x00, 0x00, 0x00,  // head
    's',  0,    'p',  0,    'l',  0,    'a',  0,    's',  0,    'h',  0,    's',
    0,    'c',  0,    'r',  0,    'e',  0,    'e',  0,    'n',  0,    0xFF, 0xFF,  // true
    0x00, 0x00,                                                                    // fill
};

// The example entries, then a last entry that leads back to offset 8 from offset 80.
Bytes ExampleBlock() {
  // The entry starts at 8 + 32 + 40 = 80, and 80 - 72 = 8 leads back to the first one. Its value
  // bytes read, low byte first, as 0x0001D001, which is 118785. The hash is left at zero because
  // nothing reads it.
  Bytes fileposition = {
      0x03, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB8, 0xFF, 0xFF, 0xFF,  // next -72
      'f',  0,    'i',  0,    'l',  0,    'e',  0,    'p',  0,    'o',  0,    's',  0,
      'i',  0,    't',  0,    'i',  0,    'o',  0,    'n',  0,    0x01, 0xD0, 0x01, 0x00,
  };
  return BlockOf({kFileSizeEntry, kSplashscreenEntry, fileposition});
}

TEST(SettingsBlock, ExampleEntriesByteForByte) {
  ASSERT_EQ(kFileSizeEntry.size(), 32u);
  ASSERT_EQ(kSplashscreenEntry.size(), 40u);
  // The test encoder writes the same bytes (apart from the hash, which nothing reads).
  EXPECT_EQ(Entry(3, Utf16("filesize"), Le32(21835), 32, 0x9245393F), kFileSizeEntry);
  EXPECT_EQ(Entry(11, Utf16("splashscreen"), Le16(0xFFFF), 40, 0x079F794A), kSplashscreenEntry);

  const Bytes block = ExampleBlock();
  // The header's 8 bytes and entries of 32, 40 and 40 bytes make 120.
  ASSERT_EQ(block.size(), 120u);
  const std::vector<SettingsEntry> entries = DecodeSettingsBlock(block);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "filesize");
  EXPECT_EQ(entries[0].value, Value::Int32(21835));
  EXPECT_EQ(entries[1].name, "splashscreen");
  EXPECT_EQ(entries[1].value, Value::Boolean(true));
  EXPECT_EQ(entries[2].name, "fileposition");
  EXPECT_EQ(entries[2].value, Value::Int32(118785));
}

TEST(SettingsBlock, EveryValueType) {
  // A date is a double of eight bytes with the low half first, so the half that carries the sign,
  // the exponent and the leading digits is appended second.
  Bytes date = Le32(0);
  Append(date, Le32(0x40040000));  // the double 2.5: noon of 1 January 1900
  const Bytes block = BlockBuilder()
                          .Int16("protected", -2)
                          .Int32("big", -100000)
                          .Raw(7, "when", date)
                          .Text("caption", "The manual")
                          .Text("empty", "")
                          .Boolean("on", true)
                          .Boolean("off", false)
                          .Build();
  const std::vector<SettingsEntry> entries = DecodeSettingsBlock(block);
  ASSERT_EQ(entries.size(), 7u);
  EXPECT_EQ(entries[0].value, Value::Int16(-2));
  EXPECT_EQ(entries[1].value, Value::Int32(-100000));
  EXPECT_EQ(entries[2].value, Value::FromDate(Date{2.5}));
  EXPECT_EQ(entries[3].value, Value::Text("The manual"));
  // An empty text stays a text and is not turned into the empty value that a missing name gives.
  EXPECT_EQ(entries[4].value, Value::Text(""));
  EXPECT_EQ(entries[5].value, Value::Boolean(true));
  EXPECT_EQ(entries[6].value, Value::Boolean(false));
}

TEST(SettingsBlock, PaddingFollowsTheValue) {
  // 12 + 2 * 1 + 2 = 16: no fill; 12 + 2 * 2 + 2 = 18: two bytes of fill.
  const Bytes block = BlockBuilder().Int16("a", 1).Int16("bb", 2).Int16("c", 3).Build();
  // The third entry starts at 8 + 16 + 20 = 44. Without the fill after "bb" it would start at 42.
  ASSERT_EQ(block.size(), 8u + 16 + 20 + 16);
  const std::vector<SettingsEntry> entries = DecodeSettingsBlock(block);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].name, "c");
  EXPECT_EQ(entries[2].value, Value::Int16(3));
}

TEST(SettingsBlock, EmptyRingGivesNoEntries) {
  // The total length, in bytes 4 to 7, counts the header itself, so 8 means that no entry follows.
  const Bytes block = {0x93, 0xB2, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00};
  EXPECT_TRUE(DecodeSettingsBlock(block).empty());
}

TEST(SettingsBlock, OneEntryLeadsBackToItself) {
  // A distance of 0 from offset 8 leads to 8 again, which is the end of the ring and not an
  // endless loop.
  const Bytes block = BlockOf({Entry(2, Utf16("x"), Le16(5), 0)});
  const std::vector<SettingsEntry> entries = DecodeSettingsBlock(block);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].value, Value::Int16(5));
}

TEST(SettingsBlock, RingOrderFollowsTheOffsetsNotTheBytes) {
  // Entries at 8 (a), 24 (b) and 40 (c), each 16 bytes. The ring goes a → c → b → a: the
  // negative offset from c to b does not end the walk; only the one back to 8 does.
  const Bytes block = BlockOf({
      Entry(2, Utf16("a"), Le16(1), 32),
      Entry(2, Utf16("b"), Le16(2), -16),
      Entry(2, Utf16("c"), Le16(3), -16),
  });
  const std::vector<SettingsEntry> entries = DecodeSettingsBlock(block);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a");
  EXPECT_EQ(entries[1].name, "c");
  EXPECT_EQ(entries[2].name, "b");
}

TEST(SettingsBlock, TextsAreDecodedFromUtf16) {
  struct Case {
    Bytes units;
    std::string utf8;
  };
  // A pair joins into one character: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600. A half without its partner becomes U+FFFD and does not swallow the unit after it, so
  // in the case with two high halves the second still pairs. The expected texts are split before
  // "a" because that letter is a hex digit and would be read as part of the \xBD escape.
  const std::vector<Case> cases = {
      {{'h', 0, 'i', 0}, "hi"},
      {{0xE4, 0x00}, "\xC3\xA4"},                      // ä
      {{0xAC, 0x20}, "\xE2\x82\xAC"},                  // €
      {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {{0x3D, 0xD8}, "\xEF\xBF\xBD"},                  // high surrogate at the end
      {{0x00, 0xDE, 'a', 0},
       "\xEF\xBF\xBD"
       "a"},  // low surrogate alone
      {{0x3D, 0xD8, 'a', 0},
       "\xEF\xBF\xBD"
       "a"},  // high surrogate before a letter
      {{0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {{0x00, 0x00}, std::string(1, '\0')},  // a zero unit is kept
  };
  for (const Case& c : cases) {
    const std::vector<SettingsEntry> entries =
        DecodeSettingsBlock(BlockOf({Entry(8, Utf16("t"), TextValue(c.units), 0)}));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].value, Value::Text(c.utf8));
  }
  // Names go through the same decoding.
  const std::vector<SettingsEntry> named =
      DecodeSettingsBlock(BlockOf({Entry(2, Bytes{0x00, 0xDC, 'x', 0}, Le16(1), 0)}));
  EXPECT_EQ(named[0].name,
            "\xEF\xBF\xBD"
            "x");
}

TEST(SettingsBlock, BooleanOtherThanMinusOneIsTrue) {
  // The encoder writes 0xFFFF for true; here the stored value is 1, and it has to compare equal to
  // the same Boolean.
  const std::vector<SettingsEntry> entries =
      DecodeSettingsBlock(BlockOf({Entry(11, Utf16("b"), Le16(1), 0)}));
  EXPECT_EQ(entries[0].value, Value::Boolean(true));
}

struct DamagedBlock {
  const char* what;
  Bytes block;
};

// A block with a correct header around the given bytes.
Bytes Framed(const Bytes& body) {
  // BlockOf works out the total length from the body, so the header passes its check and the
  // decoder gets as far as the damage inside.
  return BlockOf({body});
}

std::vector<DamagedBlock> DamagedBlocks() {
  // This entry takes 12 + 2 + 2 = 16 bytes, so it fills offsets 8 to 23 of a 24-byte block. The
  // offsets in the cases below are chosen against these numbers.
  const Bytes good = Entry(2, Utf16("a"), Le16(1), 0);
  std::vector<DamagedBlock> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"shorter than the header", {0x93, 0xB2, 0x00, 0x00, 0x07, 0x00, 0x00}});
  {
    Bytes b = Framed(good);
    b[0] = 0x94;
    cases.push_back({"another format word", b});
  }
  {
    Bytes b = Framed(good);
    // The length goes from 24 to 28 while the array stays at 24 bytes. The low byte has room for
    // the 4, so no carry is needed.
    b[4] = static_cast<std::uint8_t>(b[4] + 4);
    cases.push_back({"total length larger than the array", b});
  }
  {
    Bytes b = Framed(good);
    // The array grows to 28 bytes under a stated length of 24. The two have to agree exactly, so
    // spare bytes at the end are damage too.
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    b.push_back(0);
    cases.push_back({"total length smaller than the array", b});
  }
  // Six bytes are there of the twelve that a head needs.
  cases.push_back({"entry head cut short", Framed({0x02, 0x00, 0x01, 0x00, 0, 0})});
  {
    Bytes e = Entry(2, Utf16("a"), Le16(1), 0);
    // The name would take 510 bytes in a block of 24.
    e[2] = 0xFF;  // 255 code units of name
    cases.push_back({"name runs past the end", Framed(e)});
  }
  {
    // This entry is put together by hand because Entry would fill it up to a multiple of four and
    // so supply the two bytes that are meant to be missing.
    Bytes head = Le16(3);
    Append(head, Le16(0));
    Append(head, Le32(0));
    Append(head, Le32(0));
    Append(head, Le16(1));  // two of the four bytes of a 32-bit integer
    cases.push_back({"value bytes past the end", Framed(head)});
  }
  // Twice this count does not fit in 32 bits: it would wrap to 0xFFFFFFFE. The bound has to be
  // checked without such a wrap.
  cases.push_back({"text count past the end", Framed(Entry(8, Utf16("t"), Le32(0xFFFFFFFF), 0))});
  // The count takes four bytes and only two follow the name. 12 + 2 + 2 = 16 is already a multiple
  // of four, so no fill makes up for them.
  cases.push_back({"text count cut short", Framed(Entry(8, Utf16("t"), Le16(0), 0))});
  cases.push_back({"unknown type code", Framed(Entry(5, Utf16("d"), Le32(0), 0))});
  cases.push_back({"type code 0", Framed(Entry(0, Utf16("d"), {}, 0))});
  // 8 + 16 = 24 is exactly the end of the block, the first offset at which no entry can start.
  cases.push_back({"next offset past the end", Framed(Entry(2, Utf16("a"), Le16(1), 16))});
  // Added to 8 in signed 32-bit arithmetic, this distance would overflow, so the sum needs a wider
  // type or a check beforehand.
  cases.push_back(
      {"next offset far past the end", Framed(Entry(2, Utf16("a"), Le16(1), 0x7FFFFFFF))});
  // 8 - 4 = 4 is inside the block but still in its header, so being within the array is not
  // enough.
  cases.push_back({"next offset into the header", Framed(Entry(2, Utf16("a"), Le16(1), -4))});
  // The lowest 32-bit number is written as a difference because 2147483648 by itself does not fit
  // in an int.
  cases.push_back(
      {"next offset before the block", Framed(Entry(2, Utf16("a"), Le16(1), -2147483647 - 1))});
  // The second entry, at 24, leads to itself. A distance of 0 ends the ring only at offset 8.
  cases.push_back({"next offset revisits the entry itself",
                   BlockOf({Entry(2, Utf16("a"), Le16(1), 16), Entry(2, Utf16("b"), Le16(2), 0)})});
  // The third entry leads from 40 to 24, so the walk would go round between the last two entries
  // for ever unless visited places are noticed.
  cases.push_back({"next offset revisits an earlier entry",
                   BlockOf({Entry(2, Utf16("a"), Le16(1), 16), Entry(2, Utf16("b"), Le16(2), 16),
                            Entry(2, Utf16("c"), Le16(3), -16)})});
  // 40 - 28 = 12 lies four bytes into the first entry, which covers 8 to 23. The walk has never
  // stood there, so looking for repeated offsets alone would not catch it at this step.
  cases.push_back({"next offset into the middle of an entry",
                   BlockOf({Entry(2, Utf16("a"), Le16(1), 16), Entry(2, Utf16("b"), Le16(2), 16),
                            Entry(2, Utf16("c"), Le16(3), -28)})});
  // The second entry leads to 24 + 16 = 40, the end of the block, and not back to 8. Reaching the
  // end is no substitute for closing the ring.
  cases.push_back({"ring without an end", BlockOf({Entry(2, Utf16("a"), Le16(1), 16),
                                                   Entry(2, Utf16("b"), Le16(2), 16)})});
  return cases;
}

TEST(SettingsBlock, DamageFailsWith321) {
  for (const DamagedBlock& c : DamagedBlocks()) {
    // FailureOf gives the number of the failure thrown, or 0 when nothing is thrown, so a damaged
    // block that decodes shows up here as a mismatch.
    const int number = FailureOf([&] { (void)DecodeSettingsBlock(c.block); });
    EXPECT_EQ(number, err::kInvalidFormat) << c.what;
    EXPECT_NE(number, err::kPermissionDenied) << c.what;
  }
}

TEST(SettingsStore, NamesMatchInAnyCase) {
  SettingsStore store;
  store.Replace(ExampleBlock());
  for (const char* name : {"FileSize", "filesize", "FILESIZE", "fIlEsIzE"}) {
    EXPECT_EQ(store.Read(name), Value::Int32(21835)) << name;
  }
  EXPECT_EQ(store.Read("FilePosition"), Value::Int32(118785));
  EXPECT_EQ(store.Read("Splashscreen"), Value::Boolean(true));
  // One letter less and one letter more: the whole name has to match, not the start of it.
  EXPECT_TRUE(store.Read("FileSiz").IsEmpty());
  EXPECT_TRUE(store.Read("FileSizes").IsEmpty());
}

TEST(SettingsStore, NonAsciiNamesMatchInAnyCase) {
  const Bytes block = BlockOf({Entry(
      2, Bytes{0xE4, 0x00, 0x3C, 0x04, 0x4F, 0x04, 0x3B, 0x04, 0xC3, 0x03},  // "äмялσ" lower case
      Le16(9), 0)});
  SettingsStore store;
  store.Replace(block);
  // The name in capitals, with Latin, Cyrillic and Greek letters. Case has to be folded by
  // character: in UTF-8 the small "я" is D1 8F and the capital D0 AF, so changing single bytes
  // within the ASCII range would not match them.
  EXPECT_EQ(store.Read("\xC3\x84\xD0\x9C\xD0\xAF\xD0\x9B\xCE\xA3"), Value::Int16(9));
  EXPECT_TRUE(store.Read("\xC3\x84").IsEmpty());
}

TEST(SettingsStore, DefaultsAndTheEmptyValue) {
  SettingsStore store;
  store.Replace(ExampleBlock());
  // The default comes back as given, a text here, and it is the comparison as a number that makes
  // it count as 0.
  const Value isProtected = store.Read("Protected", Value::Text("0"));
  EXPECT_EQ(isProtected, Value::Text("0"));
  EXPECT_FALSE(isProtected.ToNumber() > 0);
  const Value exename = store.Read("Exename");
  EXPECT_TRUE(exename.IsEmpty());
  EXPECT_EQ(exename.ToText(), "");
  // A default never replaces a stored value.
  EXPECT_EQ(store.Read("FileSize", Value::Int32(1)), Value::Int32(21835));
}

TEST(SettingsStore, FirstEntryOfANameWins) {
  SettingsStore store;
  store.Replace(BlockBuilder().Int16("exitscreen", 1).Int16("ExitScreen", 2).Build());
  EXPECT_EQ(store.Read("Exitscreen"), Value::Int16(1));
  // The second entry is kept in the list although Read never reaches it.
  EXPECT_EQ(store.Entries().size(), 2u);
}

TEST(SettingsStore, ContentsReplacesEverythingOrNothing) {
  SettingsStore store;
  store.Replace(ExampleBlock());
  ASSERT_EQ(store.Entries().size(), 3u);

  // Three bytes cannot be a block. The old entries survive, so decoding has to succeed before they
  // are given up.
  EXPECT_EQ(FailureOf([&] { store.Replace(Bytes{1, 2, 3}); }), err::kInvalidFormat);
  EXPECT_EQ(store.Read("FileSize"), Value::Int32(21835));
  EXPECT_EQ(store.Entries().size(), 3u);

  store.Replace(BlockBuilder().Text("exename", "doc.pdf").Build());
  EXPECT_EQ(store.Entries().size(), 1u);
  EXPECT_TRUE(store.Read("FileSize").IsEmpty());
  EXPECT_EQ(store.Read("Exename"), Value::Text("doc.pdf"));

  // A block without entries is sound, so unlike the damaged one above it does clear the store.
  store.Replace(Bytes{0x93, 0xB2, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00});
  EXPECT_TRUE(store.Entries().empty());
}

// A branded file with every key the program reads, the four it never reads, and a document
// of 21835 bytes behind a 118784-byte image, as in the layout the packaging tool writes.
Bytes ExampleSettings() {
  return BlockBuilder()
      .Int16("protected", 0)
      .Text("password", "")
      .Text("formcaption", "Manual")
      .Boolean("splashscreen", true)
      .Text("splashwidth", "600")
      .Text("splashheight", "600")
      .Int16("scrollbar", 0)
      .Int16("rightscroll", 0)
      .Int16("bottomscroll", 0)
      .Text("splashurl", "https://example.com/")
      .Text("exename", "manual.pdf")
      .Int32("filesize", 21835)
      .Int32("fileposition", 118785)
      .Boolean("exitscreen", false)
      .Text("exiturl", "")
      .Text("nameofpdf", "manual.pdf")
      .Text("nameofbrand", "Manual")
      .Text("loadingfilepath", "/home/user/manual.pdf")
      .Int32("filepos", 118785)
      .Build();
}

class LoadSettings : public ::testing::Test {
 protected:
  std::string Write(const Bytes& bytes) {
    const std::string path = folder_ / "branded";
    WriteFile(path, bytes);
    return path;
  }

  // Returns 0 when the load succeeds, despite the name, and some tests expect just that. The file
  // is written over the one before, while store_ keeps its entries between calls.
  int LoadFails(const Bytes& bytes) {
    const std::string path = Write(bytes);
    return FailureOf([&] { LoadSettingsBlock(files_, path, store_); });
  }

  TempFolder folder_;
  native::PlatformFiles files_;
  SettingsStore store_;
};

TEST_F(LoadSettings, ReadsTheBlockThroughTheTrailingPosition) {
  const Bytes block = ExampleSettings();
  const Bytes file = testing_support::BrandedFile(Bytes(118784, 0x90), Bytes(21835, '%'), block);
  const std::string path = Write(file);
  // The position counts from 1. The array starts after the image, the document and the 9 bytes
  // that BrandedFile puts between, so p = 118784 + 21835 + 9 + 1 = 140629.
  const std::size_t p = 118784 + 21835 + 9 + 1;
  // p - 1 bytes come before the array; then come its 12-byte head, the block and the four bytes of
  // the trailing position.
  ASSERT_EQ(file.size(), p - 1 + 12 + block.size() + 4);

  LoadSettingsBlock(files_, path, store_);
  EXPECT_EQ(store_.Read("FileSize"), Value::Int32(21835));
  EXPECT_EQ(store_.Read("FilePosition"), Value::Int32(118785));
  EXPECT_EQ(store_.Read("Protected", Value::Text("0")), Value::Int16(0));
  // The width is stored as the text "600" and still reads as a number.
  EXPECT_EQ(store_.Read("SplashWidth").ToNumber(), 600);
  EXPECT_TRUE(store_.Read("Splashscreen").EqualsTrue());
  EXPECT_FALSE(store_.Read("Exitscreen").EqualsTrue());
  EXPECT_EQ(store_.Read("Exename").ToText(), "manual.pdf");
  // Keys the program never asks for are held like any other.
  EXPECT_EQ(store_.Entries().size(), 19u);
  EXPECT_EQ(store_.Read("loadingfilepath").ToText(), "/home/user/manual.pdf");

  // A second load gives the same store, and the own file was closed in between.
  const std::vector<SettingsEntry> first = store_.Entries();
  LoadSettingsBlock(files_, path, store_);
  ASSERT_EQ(store_.Entries().size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(store_.Entries()[i].name, first[i].name);
    EXPECT_EQ(store_.Entries()[i].value, first[i].value);
  }
  // Asking for the length of a number that is not open fails with this error, which is how the
  // test sees that the load has closed the file.
  EXPECT_EQ(FailureOf([&] { (void)files_.Length(kOwnFile); }), err::kBadFileName);
}

TEST_F(LoadSettings, ArrayNeedNotTouchTheTrailingPosition) {
  // The block is found through the trailing position alone, wherever it points.
  Bytes file(50, 0xAA);
  // The array starts at index 50, which is position 51. Another 17 bytes then lie between its end
  // and the trailer.
  const auto position = static_cast<std::uint32_t>(file.size() + 1);
  Append(file, WrapArray(ExampleBlock()));
  Append(file, Bytes(17, 0xBB));
  Append(file, Le32(position));
  EXPECT_EQ(LoadFails(file), 0);
  EXPECT_EQ(store_.Read("FilePosition"), Value::Int32(118785));
}

struct DamagedFile {
  const char* what;
  Bytes file;
};

std::vector<DamagedFile> DamagedFiles() {
  const Bytes block = ExampleBlock();
  auto withTrailer = [](Bytes body, std::int32_t position) {
    Append(body, Le32(static_cast<std::uint32_t>(position)));
    return body;
  };
  const Bytes image(20, 0x11);
  // Puts the array straight after the 20-byte image, at position 21, so that the trailer is right
  // and the array is the part at fault.
  auto at = [&](const Bytes& array) {
    Bytes body = image;
    Append(body, array);
    return withTrailer(body, static_cast<std::int32_t>(image.size() + 1));
  };
  std::vector<DamagedFile> cases;
  cases.push_back({"empty file", {}});
  // One byte short of a trailing position.
  cases.push_back({"three bytes", {1, 0, 0}});
  cases.push_back({"trailing position 0", withTrailer(image, 0)});
  // The last four bytes read as position 0, which is before the first byte, as positions count
  // from 1.
  cases.push_back({"nothing appended, ends in zero bytes", Bytes(64, 0)});
  cases.push_back({"trailing position negative", withTrailer(image, -5)});
  cases.push_back({"trailing position past the end", withTrailer(image, 1000)});
  // Position 21 is index 20, where the trailer itself begins. It lies within the file, but four
  // bytes are too few for an array head.
  cases.push_back({"trailing position at the trailer itself", withTrailer(image, 21)});
  // The file has 8 bytes in all, the body's 4 and the trailer's 4, while the head alone takes 12.
  cases.push_back({"array head runs past the end", withTrailer(Bytes{0x11, 0x20, 0x01, 0x00}, 1)});
  // Only the type code 0x2011 with one dimension is taken. These four cases depart from it in one
  // respect each, with a sound block inside.
  cases.push_back({"type code not a byte array", at(WrapArray(block, 0x2012))});
  cases.push_back({"type code a single byte", at(WrapArray(block, 0x0011))});
  cases.push_back({"two dimensions", at(WrapArray(block, 0x2011, 2))});
  cases.push_back({"no dimension", at(WrapArray(block, 0x2011, 0))});
  {
    Bytes array = WrapArray(block);
    array[4] = 0xFF, array[5] = 0xFF, array[6] = 0xFF, array[7] = 0xFF;  // N = -1
    cases.push_back({"element count negative", at(array)});
  }
  {
    Bytes array = WrapArray(block);
    // The count becomes 0x7FFFFFFF, the largest positive one, so adding it to a start offset in
    // signed 32-bit arithmetic would overflow.
    array[4] = 0xFF, array[5] = 0xFF, array[6] = 0xFF, array[7] = 0x7F;
    cases.push_back({"element count far past the end", at(array)});
  }
  {
    Bytes array = WrapArray(block);
    array.resize(array.size() - 10);  // the last ten bytes are missing
    // The trailer then reads as part of the block: still past the end by six.
    cases.push_back({"elements run past the end", at(array)});
  }
  {
    // The array around it is sound, so this case gets through to the decoding of the block.
    Bytes damaged = block;
    damaged[0] = 0;
    cases.push_back({"damaged block", at(WrapArray(damaged))});
  }
  return cases;
}

TEST_F(LoadSettings, FormatFailuresCarry321AndCloseTheOwnFile) {
  for (const DamagedFile& c : DamagedFiles()) {
    // The store is filled before each case, so that the read further down shows that the failed
    // load left it alone.
    store_.Replace(ExampleBlock());
    const int number = LoadFails(c.file);
    EXPECT_EQ(number, err::kInvalidFormat) << c.what;
    EXPECT_NE(number, err::kPermissionDenied) << c.what;
    // The store keeps what it had, and number 1 is free again.
    EXPECT_EQ(store_.Read("FileSize"), Value::Int32(21835)) << c.what;
    EXPECT_EQ(FailureOf([&] { (void)files_.Length(kOwnFile); }), err::kBadFileName) << c.what;
  }
}

// A file with no settings block is told as not a Zarqenta file only where it can't be a branded
// one: a PDF document, or a program that is no viewer or carries nothing after its image. What
// may be a branded file cut short or spoiled stays damaged (321).
TEST_F(LoadSettings, AFileThatIsNoBrandedFileIsToldAsSuch) {
  auto text = [](std::string_view t) { return Bytes(t.begin(), t.end()); };
  // Without a version the image carries no format note, which is what tells another program from a
  // viewer here.
  auto elf = [](std::optional<std::uint32_t> version, std::size_t size) {
    viewer_elf::ViewerElfOptions o;
    o.version = version;
    o.fileSize = size;
    return viewer_elf::ViewerElf(o);
  };
  // With 300 bytes before it the header still lies in the first 1024. In the next file 1024 blanks
  // push it to index 1024, the first place outside that window.
  Bytes pdfAfterJunk = Bytes(300, ' ');
  Append(pdfAfterJunk, text("%PDF-1.7\n%%EOF\n"));
  Bytes pdfPastTheWindow = Bytes(1024, ' ');
  Append(pdfPastTheWindow, text("%PDF-1.7\n%%EOF\n"));
  Bytes viewerWithDamagedTail = elf(static_cast<std::uint32_t>(kViewerFormatVersion), 1000);
  // The last four bytes read as position 0x77777777, far past the end of this 1040-byte file.
  // Since something does follow the image, the file counts as damaged and not as an empty viewer.
  Append(viewerWithDamagedTail, Bytes(40, 0x77));
  Bytes cutShort = elf(static_cast<std::uint32_t>(kViewerFormatVersion), 1000);
  // Only 100 of the 1000 bytes are left, so it can't be said whether something once followed the
  // image, and the file stays merely damaged.
  cutShort.resize(100);
  Bytes windowsProgram = text("MZ");
  Append(windowsProgram, Bytes(200, 0));
  const struct {
    const char* what;
    Bytes file;
    int number;
  } cases[] = {
      {"a PDF document", text("%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n"),
       err::kPlainPdfFile},
      {"a PDF document with bytes before its header", pdfAfterJunk, err::kPlainPdfFile},
      {"a PDF header past the first 1024 bytes", pdfPastTheWindow, err::kInvalidFormat},
      {"a program with no format note", elf(std::nullopt, 1000), err::kNotZarqentaFile},
      {"a viewer that carries nothing", elf(static_cast<std::uint32_t>(kViewerFormatVersion), 1000),
       err::kNotZarqentaFile},
      {"a viewer whose trailer is spoiled", viewerWithDamagedTail, err::kInvalidFormat},
      {"an ELF image cut short", cutShort, err::kInvalidFormat},
      {"a program for Windows", windowsProgram, err::kInvalidFormat},
      {"a text file", text("hello, reader\n"), err::kInvalidFormat},
  };
  // Whichever number a case ends with, the own file has to be closed again, also where its start
  // was looked at to tell what kind of file it is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadFails(c.file), c.number);
    EXPECT_EQ(FailureOf([&] { (void)files_.Length(kOwnFile); }), err::kBadFileName);
  }
}

TEST_F(LoadSettings, AFailedLoadLeavesTheNextOneWorking) {
  // The second load uses the same file table and store, so it can succeed only if this failed one
  // left kOwnFile closed.
  EXPECT_EQ(LoadFails(Bytes(64, 0)), err::kInvalidFormat);
  const Bytes file = testing_support::BrandedFile(Bytes(10, 1), Bytes(5, 2), ExampleBlock());
  EXPECT_EQ(LoadFails(file), 0);
  EXPECT_EQ(store_.Read("FileSize"), Value::Int32(21835));
}

TEST_F(LoadSettings, OpenFailuresKeepTheirNumber) {
  // Failures to open pass through with their own numbers: a missing file and a folder in place of
  // a file are not reported as a bad format.
  EXPECT_EQ(FailureOf([&] { LoadSettingsBlock(files_, folder_ / "missing", store_); }),
            err::kFileNotFound);
  EXPECT_EQ(FailureOf([&] { LoadSettingsBlock(files_, folder_.Path(), store_); }),
            err::kPathFileAccess);
  // A number 1 that someone else holds open is not closed by the failed load.
  const std::string path = Write(testing_support::BrandedFile({}, {}, ExampleBlock()));
  files_.Open(kOwnFile, path, FileMode::Read);
  // The load may take on closing the number only once its own Open has succeeded. If it did so
  // earlier, this failure would close the file the test holds, and the length below could not be
  // read.
  EXPECT_EQ(FailureOf([&] { LoadSettingsBlock(files_, path, store_); }), err::kFileAlreadyOpen);
  EXPECT_GT(files_.Length(kOwnFile), 0);
  files_.Close(kOwnFile);
}

}  // namespace
}  // namespace zarqenta

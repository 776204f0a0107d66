/*
 * Checks the region of page files a viewer carries: which names it may hold, how its index is
 * parsed, where the settings place it and how a file in it is addressed. Byte layouts come from
 * Region, which builds them by hand so that cases can spoil single bytes, and from the brand
 * writer, whose output must parse the same way. Content then cuts a file back out by the offset
 * and size the parsed index gives. The tests share no state, and failures are compared by their
 * number through FailureOf.
 */
#include "container/embedded_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "brand/writer.h"
#include "support/file_test_support.h"

namespace zarqenta {
namespace {

using testing_support::Append;
using testing_support::BlockBuilder;
using testing_support::Bytes;
using testing_support::FailureOf;
using testing_support::Le16;
using testing_support::Le32;

struct File {
  std::string name;
  std::string content;
};

// A region laid out by hand: the mark, the index's length, the index, the files' bytes.
Bytes Region(const std::vector<File>& files, std::string_view mark = kEmbeddedPageMagic) {
  // Index and data grow side by side in the same file order. A record stores a size but no offset,
  // so a file's place follows from the sizes before it.
  Bytes index;
  Bytes data;
  for (const File& f : files) {
    // A record is a 2-byte name length, the name, then a 4-byte content size: "index.html" takes 2
    // + 10 + 4 = 16 bytes.
    Append(index, Le16(static_cast<std::uint16_t>(f.name.size())));
    index.insert(index.end(), f.name.begin(), f.name.end());
    Append(index, Le32(static_cast<std::uint32_t>(f.content.size())));
    data.insert(data.end(), f.content.begin(), f.content.end());
  }
  Bytes region(mark.begin(), mark.end());
  Append(region, Le32(static_cast<std::uint32_t>(index.size())));
  Append(region, index);
  Append(region, data);
  return region;
}

// The offset counts from the region's first byte, mark and index included, not from the start of
// the data. It must lie inside the region, as nothing here checks it.
std::string Content(const Bytes& region, const EmbeddedFile& f) {
  return std::string(region.begin() + f.offset, region.begin() + f.offset + f.size);
}

TEST(EmbeddedPage, NamesArePathsOfPlainParts) {
  // Dots are refused only when "." or ".." is a whole part, so "..x" and "x.." pass, as do spaces
  // and letters beyond ASCII.
  for (const char* good : {"index.html", "pictures/mark.svg", "a b/c d.png", "Grüße.css",
                           "deep/er/still/x", "..x", "x.."}) {
    EXPECT_TRUE(IsEmbeddedFileName(good)) << good;
  }
  for (const char* bad : {"", "/index.html", "pictures/", "a//b", "../secret", "a/../b", "./a",
                          "a/.", "a\\b", "a?b", "a#b", "tab\there", "line\nbreak"}) {
    EXPECT_FALSE(IsEmbeddedFileName(bad)) << bad;
  }
  // The limit is inclusive and counts the whole name.
  EXPECT_TRUE(IsEmbeddedFileName(std::string(kMostEmbeddedNameBytes, 'n')));
  EXPECT_FALSE(IsEmbeddedFileName(std::string(kMostEmbeddedNameBytes + 1, 'n')));
}

TEST(EmbeddedPage, TheIndexGivesEachFilesPlaceInTheRegion) {
  // The three records take 16 + 20 + 15 = 51 bytes, so the first content starts 4 + 51 bytes after
  // the mark and the second 9 bytes later. The empty file still gets an entry.
  const Bytes region =
      Region({{"index.html", "<p>hi</p>"}, {"pictures/a.svg", "<svg/>"}, {"empty.css", ""}});
  const EmbeddedPageIndex index =
      ParseEmbeddedPageIndex(region, static_cast<std::int64_t>(region.size()));
  ASSERT_EQ(index.files.size(), 3u);
  EXPECT_EQ(index.files[0].name, "index.html");
  EXPECT_EQ(Content(region, index.files[0]), "<p>hi</p>");
  ASSERT_NE(index.Find("pictures/a.svg"), nullptr);
  EXPECT_EQ(Content(region, *index.Find("pictures/a.svg")), "<svg/>");
  EXPECT_EQ(index.Find("empty.css")->size, 0);
  EXPECT_EQ(index.Find("Index.html"), nullptr);  // names are compared exactly
  EXPECT_EQ(index.Find("missing.png"), nullptr);
}

// Ties the writer to the parser: a change of format on one side alone fails here, even if Region
// is changed along with the parser.
TEST(EmbeddedPage, TheToolsRegionReadsBackFileForFile) {
  const std::vector<brand::EmbeddedPageFile> files = {{"welcome.html", {'<', 'b', '>'}},
                                                      {"style/site.css", {'b', '{', '}'}}};
  const Bytes region = brand::EncodeEmbeddedPage(files);
  const EmbeddedPageIndex index =
      ParseEmbeddedPageIndex(region, static_cast<std::int64_t>(region.size()));
  ASSERT_EQ(index.files.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(index.files[i].name, files[i].name);
    EXPECT_EQ(Content(region, index.files[i]),
              std::string(files[i].bytes.begin(), files[i].bytes.end()));
  }
}

TEST(EmbeddedPage, ADamagedRegionIsAnInvalidFormat) {
  struct Case {
    const char* label;
    Bytes region;
    std::int64_t regionSize;  // -1: the bytes' own size
  };
  Bytes cutInRecord = Region({{"index.html", "x"}});
  cutInRecord[kEmbeddedPageMagic.size()] = 5;  // the index ends inside its first record
  Bytes indexPastEnd = Region({{"index.html", "x"}});
  // This is the second byte of the little-endian index length, so 16 (0x0010) becomes 0x1010, or
  // 4112, far more than the region holds.
  indexPastEnd[kEmbeddedPageMagic.size() + 1] = 0x10;
  Bytes tooLong = Region({{"index.html", "x"}});
  tooLong.push_back('!');  // a byte no file owns
  const Case cases[] = {
      {"wrong mark", Region({{"index.html", "x"}}, "ZQPAGE2\n"), -1},
      {"no files", Region({}), -1},
      {"a name that climbs out", Region({{"../index.html", "x"}}), -1},
      {"an absolute name", Region({{"/etc/passwd", "x"}}), -1},
      {"one name twice", Region({{"a.html", "x"}, {"a.html", "y"}}), -1},
      {"a record cut short", cutInRecord, -1},
      {"an index past the region", indexPastEnd, -1},
      {"bytes after the last file", tooLong, -1},
      {"files past the region", Region({{"index.html", "abcdef"}}), 20},
      {"a region shorter than its header",
       Bytes(kEmbeddedPageMagic.begin(), kEmbeddedPageMagic.end()), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The size is passed apart from the bytes, so a case can claim a region shorter than the bytes
    // it hands over.
    const std::int64_t size =
        c.regionSize >= 0 ? c.regionSize : static_cast<std::int64_t>(c.region.size());
    EXPECT_EQ(FailureOf([&] { ParseEmbeddedPageIndex(c.region, size); }), err::kInvalidFormat);
  }
}

TEST(EmbeddedPage, TheRegionLiesInsideTheFileWithinItsBound) {
  const auto store = [](std::vector<std::pair<const char*, Value>> entries) {
    BlockBuilder block;
    for (const auto& [name, value] : entries) block.Int32(name, value.ToInt32());
    SettingsStore s;
    s.Replace(block.Build());
    return s;
  };
  // With neither entry set there is no region, which is an ordinary result and not a failure.
  EXPECT_FALSE(EmbeddedPageRegionOf(store({}), 1000).has_value());
  // Positions count from 1: 901 with size 100 covers the last 100 of 1000 bytes and just fits,
  // while 902 below would need 1001. The mixed spelling of the two names shows that case does not
  // matter in the lookup.
  const auto region = EmbeddedPageRegionOf(
      store({{"SplashPagePosition", Value::Int32(901)}, {"splashpagesize", Value::Int32(100)}}),
      1000);
  ASSERT_TRUE(region.has_value());
  EXPECT_EQ(region->position, 901);
  EXPECT_EQ(region->size, 100);

  struct Case {
    const char* label;
    std::int32_t position;
    std::int32_t size;
    std::int64_t fileLength;
    int failure;
  };
  // In the last case the file is long enough to hold the region, so only the bound on its size can
  // refuse it.
  const Case cases[] = {
      {"a negative size", 10, -1, 1000, err::kInvalidCall},
      {"a position below 1", 0, 100, 1000, err::kBadRecordNumber},
      {"past the end", 902, 100, 1000, err::kInputPastEnd},
      {"smaller than its header", 10, 4, 1000, err::kInvalidFormat},
      {"larger than the bound", 1, static_cast<std::int32_t>(kMostEmbeddedPageBytes + 1),
       kMostEmbeddedPageBytes + 10, err::kInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SettingsStore s = store({{"SplashPagePosition", Value::Int32(c.position)},
                                   {"SplashPageSize", Value::Int32(c.size)}});
    EXPECT_EQ(FailureOf([&] { EmbeddedPageRegionOf(s, c.fileLength); }), c.failure);
  }
  // One of the two alone is a region with the other missing: its empty value reads as 0.
  EXPECT_EQ(FailureOf([&] {
              EmbeddedPageRegionOf(store({{"SplashPageSize", Value::Int32(100)}}), 1000);
            }),
            err::kBadRecordNumber);
}

TEST(EmbeddedPage, AddressesEscapeAllButPlainCharactersAndSlashes) {
  EXPECT_EQ(EmbeddedPageAddress("index.html"), "zarqenta-page://page/index.html");
  // Escapes are made for each UTF-8 byte, so "ü" becomes %C3%BC and "ß" becomes %C3%9F.
  EXPECT_EQ(EmbeddedPageAddress("a b/Grüße~_-.png"),
            "zarqenta-page://page/a%20b/Gr%C3%BC%C3%9Fe~_-.png");
  // The percent sign must be escaped too, or a name containing one could be read back as an
  // escape.
  EXPECT_EQ(EmbeddedPageAddress("100%.html"), "zarqenta-page://page/100%25.html");
}

}  // namespace
}  // namespace zarqenta

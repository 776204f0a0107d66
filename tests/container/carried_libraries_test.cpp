// The region of libraries a portable file carries: its header found only behind the mark, with
// sizes that hold together, and a manifest whose every line is taken or refused as a whole.

#include "container/carried_libraries.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zarqenta {
namespace {

// 64 lower-case hex digits, the written form of 32 bytes. As it is a digest the parser takes, a
// line built on it can be refused only for its other fields.
const std::string kDigest(64, 'a');

// Lays a header out as the reader expects it: the mark, then the region's size, then the
// manifest's, eight bytes each.
std::vector<std::uint8_t> Header(std::string_view mark, std::uint64_t region,
                                 std::uint64_t manifest) {
  std::vector<std::uint8_t> bytes(mark.begin(), mark.end());
  for (const std::uint64_t value : {region, manifest}) {
    // Lowest byte first, whatever the machine's own order: 4000 is 0x0FA0, so it goes in as A0 0F
    // and six zeros.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  return bytes;
}

// Bytes that are no header give an empty result and no exception, so a file that carries nothing
// is not an error.
TEST(CarriedHeader, IsReadBehindTheMarkAlone) {
  const auto read = ReadCarriedHeader(Header(kCarriedMark, 4000, 300));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->regionSize, 4000u);
  EXPECT_EQ(read->manifestSize, 300u);
  // A document where the region would be: a PDF, or the mark with one letter changed.
  EXPECT_FALSE(ReadCarriedHeader(Header("%PDF-1.7\n%abcdef", 4000, 300)));
  // Only the case of the last letter differs, so the mark has to be compared to its end and with
  // case.
  EXPECT_FALSE(ReadCarriedHeader(Header("ZARQENTA-CARRIEd", 4000, 300)));
  std::vector<std::uint8_t> short_ = Header(kCarriedMark, 4000, 300);
  // The mark is whole here, but the second number has seven of its eight bytes. That too counts as
  // no header.
  short_.pop_back();
  EXPECT_FALSE(ReadCarriedHeader(short_));
}

// Behind a matching mark, sizes that can't be true throw CarriedError, where a wrong mark merely
// gives nothing. The region's size counts the header and the manifest too: kCarriedHeaderBytes +
// 300 with a manifest of 300 leaves 0 bytes for files and is refused. With 100 and 300, an
// unsigned subtraction would wrap round to a huge remainder, so the sizes must be compared without
// relying on one.
TEST(CarriedHeader, RefusesSizesThatDontHoldTogether) {
  struct Case {
    const char* what;
    std::uint64_t region;
    std::uint64_t manifest;
  };
  for (const Case& c : {
           Case{"no manifest", 4000, 0},
           Case{"a manifest beyond its bound", kMostManifestBytes * 4, kMostManifestBytes + 1},
           Case{"a region beyond its bound", kMostCarriedBytes + 1, 300},
           Case{"no room for the files", kCarriedHeaderBytes + 300, 300},
           Case{"a manifest larger than the region", 100, 300},
       }) {
    EXPECT_THROW(ReadCarriedHeader(Header(kCarriedMark, c.region, c.manifest)), CarriedError)
        << c.what;
  }
}

// The image's size is rounded up to a multiple of 4096. One already on a boundary stays as it is,
// with no empty page added, while a single byte more moves the start to 8192.
TEST(CarriedRegion, StartsAtTheFirstPageBoundaryBehindTheImage) {
  EXPECT_EQ(CarriedRegionStart(4096), 4096u);
  EXPECT_EQ(CarriedRegionStart(4097), 8192u);
  EXPECT_EQ(CarriedRegionStart(1), 4096u);
}

TEST(CarriedManifest, ReadsEachKindInOrder) {
  const std::string manifest =
      "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef 12 "
      "lib libQt6Core.so.6\n" +
      kDigest + " 0 own libsodium.so.23\n" + kDigest + " 7 plugin plugins/platforms/libqxcb.so\n";
  const std::vector<CarriedFile> files = ParseCarriedManifest(manifest);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].path, "libQt6Core.so.6");
  EXPECT_EQ(files[0].kind, CarriedFile::Kind::kLibrary);
  EXPECT_EQ(files[0].size, 12u);
  // Each pair of digits makes one byte, high digit first and in written order: "01" opens the
  // digest and "ef" closes it.
  EXPECT_EQ(files[0].digest[0], 0x01);
  EXPECT_EQ(files[0].digest[31], 0xef);
  EXPECT_EQ(files[1].kind, CarriedFile::Kind::kOwnLibrary);
  // A size of 0 is taken; an empty file is no error.
  EXPECT_EQ(files[1].size, 0u);
  EXPECT_EQ(files[2].kind, CarriedFile::Kind::kPlugin);
  EXPECT_EQ(files[2].path, "plugins/platforms/libqxcb.so");
}

TEST(CarriedManifest, RefusesWhatIsNotALineItTakes) {
  struct Case {
    const char* what;
    std::string manifest;
  };
  // The space is part of it, so the "no size" case, which adds another, has an empty field where
  // the number belongs.
  const std::string d = kDigest + " ";
  for (const Case& c : {
           Case{"empty", ""},
           Case{"no last newline", d + "1 lib a.so"},
           Case{"a short digest", std::string(63, 'a') + " 1 lib a.so\n"},
           Case{"an upper-case digest", std::string(64, 'A') + " 1 lib a.so\n"},
           Case{"no size", d + " lib a.so\n"},
           Case{"a size that is not a number", d + "1x lib a.so\n"},
           Case{"a negative size", d + "-1 lib a.so\n"},
           Case{"a size beyond its bound",
                d + std::to_string(kMostCarriedFileBytes + 1) + " lib a.so\n"},
           Case{"an unknown kind", d + "1 data a.so\n"},
           Case{"no path", d + "1 lib\n"},
           Case{"a library in a folder", d + "1 lib sub/a.so\n"},
           Case{"a library up a folder", d + "1 lib ../a.so\n"},
           Case{"a hidden name", d + "1 lib .a.so\n"},
           Case{"an absolute path", d + "1 lib /usr/lib/a.so\n"},
           Case{"a space in a name", d + "1 lib a b.so\n"},
           Case{"a plugin outside plugins/", d + "1 plugin platforms/libqxcb.so\n"},
           Case{"a plugin two folders down", d + "1 plugin plugins/a/b/c.so\n"},
           Case{"a plugin up a folder", d + "1 plugin plugins/../c.so\n"},
           Case{"a plugin with no folder", d + "1 plugin plugins/c.so\n"},
           Case{"a path given twice", d + "1 lib a.so\n" + d + "2 own a.so\n"},
           Case{"files beyond the bound together",
                d + std::to_string(kMostCarriedFileBytes) + " lib a.so\n" + d +
                    std::to_string(kMostCarriedFileBytes) + " lib b.so\n" + d +
                    std::to_string(kMostCarriedFileBytes) + " lib c.so\n" + d +
                    std::to_string(kMostCarriedFileBytes) + " lib d.so\n" + d + "1 lib e.so\n"},
       }) {
    // One bad line refuses the whole manifest. In the last case no single size is above its bound;
    // the fifth file's one byte is refused for the sum, so the sizes have to be added up across
    // lines.
    EXPECT_THROW(ParseCarriedManifest(c.manifest), CarriedError) << c.what;
  }
}

TEST(CarriedManifest, NamesTheLineThatIsWrong) {
  try {
    ParseCarriedManifest(kDigest + " 1 lib a.so\n" + kDigest + " 1 lib ../b.so\n");
    // Reached only if nothing was thrown; without it a manifest taken by mistake would pass the
    // test unnoticed.
    FAIL() << "the second line was taken";
  } catch (const CarriedError& e) {
    // Lines count from 1, and the good first line counts as well.
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
  }
}

TEST(CarriedPlugins, AreTakenOutOfTheReadersPluginPathAlone) {
  struct Case {
    const char* given;
    // Empty when no entry is left once the carried one is out, which is not the same as an empty
    // path.
    std::optional<std::string> reader;
  };
  const std::string folder = "/home/r/.cache/zarqenta/libs/ab";
  EXPECT_EQ(CarriedPluginPath(folder), folder + "/plugins");
  EXPECT_EQ(CarriedPlatformPluginPath(folder), folder + "/plugins/platforms");
  for (const Case& c : {
           Case{"/home/r/.cache/zarqenta/libs/ab/plugins", std::nullopt},
           Case{"/home/r/.cache/zarqenta/libs/ab/plugins:/opt/qt/plugins", "/opt/qt/plugins"},
           Case{"/opt/qt/plugins", "/opt/qt/plugins"},
           // Another file's folder, or one whose name starts as this one's, stays.
           Case{"/home/r/.cache/zarqenta/libs/abc/plugins",
                "/home/r/.cache/zarqenta/libs/abc/plugins"},
           Case{"/home/r/.cache/zarqenta/libs/ab/pluginsX:/a",
                "/home/r/.cache/zarqenta/libs/ab/pluginsX:/a"},
       }) {
    // Entries are split at colons and compared whole. From "<folder>/plugins:/opt/qt/plugins" the
    // first goes and "/opt/qt/plugins" stays; "ab/pluginsX" merely begins like the carried entry,
    // so a prefix match would wrongly drop it.
    EXPECT_EQ(ReaderPluginPath(c.given, folder), c.reader) << c.given;
  }
}

}  // namespace
}  // namespace zarqenta

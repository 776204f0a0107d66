// The region --portable carries, as the tool opens it before a byte is written: taken when its
// header, size and manifest hold together, refused naming the file and what is wrong; and the
// places the tool and the publisher's window look for it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "brand/portable.h"
#include "brand/printable.h"
#include "brand/tool_error.h"
#include "container/carried_libraries.h"
#include "support/temp_folder.h"

namespace zarqenta::brand {
namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

const std::string kLine = std::string(64, 'a') + " 5 lib a.so\n" + std::string(64, 'b') +
                          " 7 plugin plugins/platforms/libqxcb.so\n";

// A region of the manifest and `packed` bytes, its header giving `size` (or its real size).
std::string Region(const std::string& manifest, std::string packed, std::int64_t size = -1) {
  const std::uint64_t real = kCarriedHeaderBytes + manifest.size() + packed.size();
  std::string bytes(kCarriedMark);
  for (const std::uint64_t value :
       {size < 0 ? real : static_cast<std::uint64_t>(size), std::uint64_t{manifest.size()}}) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  }
  return bytes + manifest + packed;
}

TEST(PortableRegion, IsTakenWhenItsPartsHoldTogether) {
  TempFolder dir;
  const std::string bytes = Region(kLine, "packed files");
  WriteFile(dir / "region", bytes);
  const CarriedRegionFile region = OpenCarriedRegion(dir / "region");
  EXPECT_EQ(region.size, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(region.files, 2u);
  EXPECT_EQ(region.unpackedSize, 12);
}

TEST(PortableRegion, IsRefusedNamingWhatIsWrong) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* said;
  };
  for (const Case& c : {
           Case{"empty", "", "shorter than a region's header"},
           Case{"another file", std::string(64, 'x'), "its mark is missing"},
           Case{"cut short", Region(kLine, "packed", 4000), "not the size its header gives"},
           Case{"longer", Region(kLine, "packed") + "more", "not the size its header gives"},
           Case{"a bad manifest", Region(kLine + "nonsense\n", "packed"), "line 3"},
       }) {
    TempFolder dir;
    WriteFile(dir / "region", c.bytes);
    try {
      OpenCarriedRegion(dir / "region");
      ADD_FAILURE() << c.what << ": taken";
    } catch (const ToolError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("--portable: " + Printable(dir / "region") + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.said), std::string::npos) << c.what << ": " << message;
    }
  }
}

#ifndef _WIN32
// Where an installed tool finds the libraries: a POSIX install's own layout.
TEST(PortableRegion, IsLookedForBesideTheProgramThenInTheInstalledLibraryFolder) {
  const std::vector<std::string> places = CarriedLibrariesPlaces("/opt/zq/bin/zarqenta-brand");
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], "/opt/zq/bin/zarqenta-carried-libraries");
  EXPECT_EQ(places[1].rfind("/opt/zq/lib", 0), 0u) << places[1];
  EXPECT_TRUE(places[1].ends_with("/zarqenta/zarqenta-carried-libraries")) << places[1];
}
#endif

}  // namespace
}  // namespace zarqenta::brand

// zarqenta-brand build --portable, as a publisher runs it: the libraries the build collected
// beside the tool carried behind the viewer image, the document behind them where its settings
// say, both digests holding; and a portable file rebranded gives up its libraries with the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "brand/tool_fixture.h"
#include "brand/writer.h"
#include "container/carried_libraries.h"

namespace zarqenta::brand {
namespace {

// The region the build made beside the tool; none in a build without the desktop viewer.
std::optional<Bytes> BuiltRegion() {
  const std::filesystem::path region =
      std::filesystem::path(ZARQENTA_BRAND_TOOL).parent_path() / "zarqenta-carried-libraries";
  if (!std::filesystem::is_regular_file(region)) return std::nullopt;
  return ReadFile(region.string());
}

bool AllZero(const Bytes& bytes, std::size_t from, std::size_t to) {
  return std::all_of(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to),
                     [](std::uint8_t b) { return b == 0; });
}

TEST_F(BrandTool, APortableFileCarriesTheLibrariesBehindTheViewerImage) {
  const std::optional<Bytes> region = BuiltRegion();
  if (!region) GTEST_SKIP() << "built without the desktop viewer: no libraries to carry";
  const json listing = BuildAndInspect({"--portable"});
  const Bytes file = ReadFile(Path("Branded"));
  const Bytes image = SampleImage();
  const Bytes document = SampleDocument();

  const std::size_t start = CarriedRegionStart(image.size());
  const auto documentStart = static_cast<std::size_t>(
      brand::DocumentStart(static_cast<std::int64_t>(start + region->size())));
  ASSERT_GT(file.size(), documentStart + document.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin()));
  EXPECT_TRUE(AllZero(file, image.size(), start));
  EXPECT_TRUE(std::equal(region->begin(), region->end(), file.begin() + static_cast<long>(start)))
      << "the region is not carried as the build made it";
  EXPECT_TRUE(AllZero(file, start + region->size(), documentStart));
  EXPECT_TRUE(std::equal(document.begin(), document.end(),
                         file.begin() + static_cast<long>(documentStart)));
  EXPECT_EQ(listing["document"]["position"], documentStart + 1);
  EXPECT_EQ(listing["digests"]["viewer"], "ok");
  EXPECT_EQ(listing["digests"]["document"], "ok");
}

TEST_F(BrandTool, APortableFileRebrandedCarriesNoLibrariesUnlessAskedAgain) {
  if (!BuiltRegion()) GTEST_SKIP() << "built without the desktop viewer: no libraries to carry";
  ASSERT_EQ(Tool(BuildArgs({"--quiet"})).status, 0);
  std::filesystem::rename(Path("Branded"), Path("plain"));
  ASSERT_EQ(Tool(BuildArgs({"--portable", "--quiet"})).status, 0);
  std::filesystem::rename(Path("Branded"), Path("portable"));

  std::vector<std::string> args = BuildArgs({"--rebrand", "--quiet"});
  args[2] = Path("portable");
  ASSERT_EQ(Tool(args).status, 0);
  EXPECT_EQ(ReadFile(Path("Branded")), ReadFile(Path("plain")));

  std::filesystem::remove(Path("Branded"));
  args.push_back("--portable");
  ASSERT_EQ(Tool(args).status, 0);
  EXPECT_EQ(ReadFile(Path("Branded")), ReadFile(Path("portable")));
}

// The launcher looks for the libraries where a file that carries none has its document: a
// document that starts as they do is refused there, and taken behind them.
TEST_F(BrandTool, ADocumentThatStartsAsCarriedLibrariesIsRefusedUnlessPortable) {
  WriteFile(Path("odd.bin"), std::string(kCarriedMark) + "and more bytes");
  const ToolRun refused = Tool(BuildArgs({"--not-pdf"}, "odd.bin"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("brand it with --portable"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(Path("Branded")));
  if (!BuiltRegion()) GTEST_SKIP() << "built without the desktop viewer: no libraries to carry";
  const ToolRun portable = Tool(BuildArgs({"--not-pdf", "--portable"}, "odd.bin"));
  EXPECT_EQ(portable.status, 0) << portable.err;
}

}  // namespace
}  // namespace zarqenta::brand

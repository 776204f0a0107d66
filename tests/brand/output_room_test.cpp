// Whether the branded file can be written where it is to go, told before a byte is written and
// naming the folder: a missing folder, one this user may not write to, a disk without room.

#include "brand/output_room.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "support/temp_folder.h"

namespace zarqenta::brand {
namespace {

using testing_support::TempFolder;

TEST(OutputRoom, TheFolderIsTheOutputsOwn) {
  EXPECT_EQ(OutputFolderOf("/home/p/out.zq"), "/home/p");
  EXPECT_EQ(OutputFolderOf("out.zq"), ".");
  EXPECT_EQ(OutputFolderOf("/out.zq"), "/");
  EXPECT_EQ(OutputFolderOf("a/b/out.zq"), "a/b");
}

TEST(OutputRoom, AMissingFolderOrAFullDiskIsToldByTheFolder) {
  const TempFolder temp;
  const std::string here = temp.Path() + "/out.zq";
  EXPECT_EQ(OutputRoomProblem(here, 1000), std::nullopt);

  const std::string missing = temp.Path() + "/not there/out.zq";
  const auto gone = OutputRoomProblem(missing, 1000);
  ASSERT_TRUE(gone.has_value());
  EXPECT_NE(gone->find("the folder " + temp.Path() + "/not there does not exist"),
            std::string::npos)
      << *gone;

  // No disk has this much room: the problem names the folder and both sizes.
  const auto full = OutputRoomProblem(here, std::numeric_limits<std::int64_t>::max() / 2);
  ASSERT_TRUE(full.has_value());
  EXPECT_NE(full->find("the folder " + temp.Path() + " has "), std::string::npos) << *full;
  EXPECT_NE(full->find(" free, and the branded file needs about "), std::string::npos) << *full;
  EXPECT_EQ(full->find(".tmp"), std::string::npos) << *full;

  // A file where the folder should be is no folder.
  testing_support::WriteFile(temp.Path() + "/file", std::string_view("x"));
  EXPECT_TRUE(OutputRoomProblem(temp.Path() + "/file/out.zq", 1).has_value());
}

TEST(OutputRoom, AReadOnlyFolderIsTold) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
  const TempFolder temp;
  const std::string folder = temp.Path() + "/locked";
  ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
  const auto problem = OutputRoomProblem(folder + "/out.zq", 1);
  ::chmod(folder.c_str(), 0755);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("the folder " + folder + " cannot be written to"), std::string::npos)
      << *problem;
}

TEST(OutputRoom, SizesReadAsAPersonReadsThem) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  } const cases[] = {{1, "1 byte"},
                     {999, "999 bytes"},
                     {1500, "1.5 kB"},
                     {12'000'000, "12 MB"},
                     {1'234'000'000, "1.2 GB"}};
  for (const Case& c : cases) EXPECT_EQ(ByteSizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace zarqenta::brand

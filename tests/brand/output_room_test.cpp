// Whether the branded file can be written where it is to go, told before a byte is written and
// naming the folder: a missing folder, one this user may not write to, a disk without room.

#include "brand/output_room.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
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

#ifndef _WIN32
// The problem a folder of mode 0555 gives, asked as a user it does not let in: the caller, or
// as the administrator (whom no mode stops) a child that has become "nobody".
std::optional<std::string> ReadOnlyFolderProblem(const std::string& folder) {
  if (::geteuid() != 0) return OutputRoomProblem(folder + "/out.zq", 1);
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const std::optional<std::string> problem = OutputRoomProblem(folder + "/out.zq", 1);
    const std::string said = problem ? "1" + *problem : "0";
    (void)!::write(pipe[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.empty()) return "the child failed";
  if (said[0] == '0') return std::nullopt;
  return said.substr(1);
}

TEST(OutputRoom, AReadOnlyFolderIsTold) {
  const TempFolder temp;
  // The way to it open to the child.
  ASSERT_EQ(::chmod(temp.Path().c_str(), 0755), 0);
  const std::string folder = temp.Path() + "/locked";
  ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const std::optional<std::string> problem = ReadOnlyFolderProblem(folder);
  ::chmod(folder.c_str(), 0755);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("the folder " + folder + " cannot be written to"), std::string::npos)
      << *problem;
}
#endif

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

// One instance per branded file on Windows: a named mutex of the user's session, asked by real
// second processes; and the program's own file as Windows names it.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/failure.h"
#include "sim/branded_files.h"
#include "support/test_helpers.h"
#include "win32/instance_mutex.h"
#include "win32/own_file.h"
#include "win32/paths.h"
#include "win32/system_calls.h"

namespace zarqenta::win32 {
namespace {

using testing::Program;
using testing_support::FailureOf;
using testing_support::Path8;
using testing_support::TempFolder;
using testing_support::WriteFile;

// The probe is built beside this test.
std::string Probe() {
  // Cuts the file name off the running test's own path and keeps the final separator: for
  // "C:\out\tests.exe", 16 bytes less the 9 of "tests.exe" leaves "C:\out\", to which the probe's
  // name is added.
  const std::string own = OwnFilePath();
  return own.substr(0, own.size() - FileNameOf(own).size()) + "zarqenta_instance_probe.exe";
}

// Lets a path written with slashes compare equal to the one the probe reports. Going byte by byte
// cannot harm UTF-8 text, because the bytes of a multi-byte character are all 0x80 or above.
std::string Normalized(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(InstanceMutex, ItsNameHoldsTheSessionTheUserAndTheIdentity) {
  const std::string sid = UserSid();
  // rfind from position 0 can match only at the very start, so this asks whether the text begins
  // with "S-1-".
  EXPECT_EQ(sid.rfind("S-1-", 0), 0u) << sid;
  EXPECT_EQ(InstanceMutexName("0123abcd"), "Local\\Zarqenta-" + sid + "-0123abcd");
  // A backslash in a mutex name ends its namespace prefix, so one inside an identity would change
  // where the name lives. Mutex names are also case-sensitive, so capitals would give one identity
  // a second name.
  for (const char* bad : {"", "0123ABCD", "..\\x", "ab cd", "Global\\x"}) {
    EXPECT_EQ(FailureOf([&] { (void)InstanceMutexName(bad); }), err::kBadFileName) << bad;
  }
}

TEST(InstanceMutex, OneHolderAtATimeAndNoneOnceItLetsGo) {
  std::optional<InstanceMutex> first = InstanceMutex::TryTake("5eed");
  ASSERT_TRUE(first.has_value());
  // The same thread asks again and must be refused, although Windows lets the owner of a mutex
  // wait on it again. In the next line the taken mutex is a temporary, let go at the end of the
  // statement.
  EXPECT_FALSE(InstanceMutex::TryTake("5eed").has_value());
  EXPECT_TRUE(InstanceMutex::TryTake("5eee").has_value());
  first.reset();
  EXPECT_TRUE(InstanceMutex::TryTake("5eed").has_value());
}

TEST(InstanceMutex, TwoStartsOfOneFileUnderAnyNameMakeOneInstance) {
  TempFolder folder;
  const auto bytes = sim::BrandedBytes(sim::Settings());
  WriteFile(folder / "Manual.exe", bytes);
  std::filesystem::create_directory(Path8(folder / "copied"));
  WriteFile(folder / "copied/Handbuch \xF0\x9D\x92\x9F.exe", bytes);
  auto other = sim::Settings();
  brand::SetSetting(other, "formcaption", Value::Text("Another document"));
  WriteFile(folder / "Other.exe", sim::BrandedBytes(other));

  // The first probe keeps running while its input pipe is open, until Finish is called below.
  // Reading its "instance" line before the second one starts rules out a race between the two.
  Program first(Probe(), {folder / "Manual.exe"});
  const std::string identity = first.ReadLine();
  ASSERT_EQ(identity.rfind("identity ", 0), 0u) << identity;
  ASSERT_EQ(first.ReadLine(), "instance");

  Program second(Probe(), {folder / "Manual.exe"});
  EXPECT_EQ(second.ReadLine(), identity);
  EXPECT_EQ(second.ReadLine(), "running");
  EXPECT_EQ(second.Finish(), 3);

  // Same bytes under another name and in another folder: the identity follows the content, not the
  // path.
  Program copied(Probe(), {folder / "copied/Handbuch \xF0\x9D\x92\x9F.exe"});
  EXPECT_EQ(copied.ReadLine(), identity);
  EXPECT_EQ(copied.ReadLine(), "running");
  EXPECT_EQ(copied.Finish(), 3);

  // Another file opens beside it.
  Program beside(Probe(), {folder / "Other.exe"});
  EXPECT_NE(beside.ReadLine(), identity);
  EXPECT_EQ(beside.ReadLine(), "instance");
  EXPECT_EQ(beside.Finish(), 0);

  // Once the first has ended, the next start is the instance.
  EXPECT_EQ(first.Finish(), 0);
  Program next(Probe(), {folder / "Manual.exe"});
  EXPECT_EQ(next.ReadLine(), identity);
  EXPECT_EQ(next.ReadLine(), "instance");
  EXPECT_EQ(next.Finish(), 0);
}

TEST(OwnFile, IsThePathWindowsStartedTheProgramFromOutsideTheBasicPlaneToo) {
  TempFolder folder;
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // "f" of "fung" would be read as part of \xBC.
  const std::string name =
      "Pr\xC3\xBC"
      "fung \xF0\x9D\x92\x9F \xF0\x9F\x93\x84.exe";
  std::filesystem::copy_file(Path8(Probe()), Path8(folder / name));
  Program probe(folder / name, {});
  EXPECT_EQ(probe.ReadLine(), "own " + Normalized(folder / name));
  EXPECT_EQ(probe.Finish(), 0);
}

}  // namespace
}  // namespace zarqenta::win32

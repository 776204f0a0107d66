// The instance lock, the working folders beside it and the window a second start raises.

#include <gtest/gtest.h>

#include "posix/file_lock.h"
#include "qt_host_fixture.h"
#include "x11/instance_raise.h"

namespace zarqenta::desktop {
namespace {

// The lock goes to a runtime folder of the test's own, never the user's.
class QtHostInstanceTest : public QtHostTest {
 protected:
  static std::string MakePrivate(const std::string& path) {
    std::filesystem::create_directory(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  const std::string runtime_ = MakePrivate(folder_ / "run");
  testing_support::ScopedEnvironment env_{"XDG_RUNTIME_DIR", runtime_};
  // The cache folder too, so that nothing of the user's own is looked at.
  testing_support::ScopedEnvironment cache_{"XDG_CACHE_HOME", folder_ / "cache"};
};

constexpr const char* kIdentity = "0123456789abcdef0123456789abcdef";

TEST_F(QtHostInstanceTest, TheFirstInstanceOfAFileHoldsItsLockAndASecondSeesIt) {
  ASSERT_FALSE(host_.process.PreviousInstance(kIdentity));
  EXPECT_FALSE(host_.process.PreviousInstance(kIdentity));  // asked again, the holder still says no
  // The lock is named after the file's identity, in a private folder of its own.
  const std::string lock = runtime_ + "/zarqenta-instances/" + kIdentity + ".lock";
  ASSERT_TRUE(testing_support::FileExists(lock));
  EXPECT_EQ(std::filesystem::status(runtime_ + "/zarqenta-instances").permissions(),
            std::filesystem::perms::owner_all);
  EXPECT_FALSE(
      posix::FileLock::TryAcquire(lock, posix::FileLock::Kind::Exclusive, false).has_value());
  QtHost second;
  EXPECT_TRUE(second.process.PreviousInstance(kIdentity));
  // Another file is another instance.
  QtHost other;
  EXPECT_FALSE(other.process.PreviousInstance("fedcba9876543210fedcba9876543210"));
}

TEST_F(QtHostInstanceTest, TheWorkingCopyGoesToTheIdentitysFolderApartFromTheLocks) {
  ASSERT_FALSE(host_.process.PreviousInstance(kIdentity));
  const std::string folder = host_.files.WorkingFolder(kIdentity, 1000);
  EXPECT_EQ(folder, runtime_ + "/zarqenta/" + kIdentity + "/");
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  // Opened for writing, a working copy is locked exclusively: no instance lock holds it.
  const std::string copy = folder + kIdentity + ".lock";
  EXPECT_EQ(FailureOf([&] { host_.files.FileTable().Open(kWorkingCopy, copy, FileMode::Write); }),
            0);
  host_.files.FileTable().Close(kWorkingCopy);
  EXPECT_TRUE(testing_support::FileExists(copy));
}

TEST_F(QtHostInstanceTest, WhatAKilledRunLeftGoesAndARunningOnesCopyStays) {
  // A run of another file that is still going holds its lock; one that was killed does not.
  const std::string running = "11111111111111111111111111111111";
  const std::string killed = "22222222222222222222222222222222";
  QtHost other;
  ASSERT_FALSE(other.process.PreviousInstance(running));
  const std::string runningCopy = other.files.WorkingFolder(running, 10) + "manual.pdf";
  testing_support::WriteFile(runningCopy, "shown");
  std::string killedCopy;
  {
    QtHost gone;
    ASSERT_FALSE(gone.process.PreviousInstance(killed));
    killedCopy = gone.files.WorkingFolder(killed, 10) + "manual.pdf";
    testing_support::WriteFile(killedCopy, "left");
  }
  ASSERT_FALSE(host_.process.PreviousInstance(kIdentity));
  host_.files.RemoveLeftCopies();
  EXPECT_TRUE(testing_support::FileExists(runningCopy));
  EXPECT_FALSE(testing_support::FileExists(killedCopy));
  EXPECT_FALSE(testing_support::FileExists(runtime_ + "/zarqenta/" + killed));
  // The next start of the killed file works at once: its lock is free.
  QtHost next;
  EXPECT_FALSE(next.process.PreviousInstance(killed));
}

TEST(InstanceWindow, OnlyADecimalNumberIsAWindowIdentifier) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> window;
  } cases[] = {
      {"12345\n", 12345u},
      {"4194311", 4194311u},
      {"4294967295\n", 4294967295u},
      {"1", 1u},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"0", std::nullopt},
      {"0123", std::nullopt},
      {"4294967296", std::nullopt},
      {"99999999999", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5\n\n", std::nullopt},
      {"0x1c00007", std::nullopt},
      {"12a", std::nullopt},
      {std::string("12\0", 3), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWindowIdentifier(c.text), c.window) << c.text;
}

TEST(InstanceWindow, TheNameIsReadOnlyFromAFileOfItsOwn) {
  testing_support::TempFolder folder;
  const std::string lock = folder / "0123.lock";
  const std::string path = InstanceWindowPath(lock);
  EXPECT_EQ(path, lock + ".window");
  EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt) << "no file";
  testing_support::WriteFile(path, "77\n");
  EXPECT_EQ(PublishedInstanceWindow(lock), 77u);
  testing_support::WriteFile(path, "77\n" + std::string(100, ' '));
  EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt) << "longer than a number";
  std::filesystem::remove(path);
  const std::string elsewhere = folder / "elsewhere";
  testing_support::WriteFile(elsewhere, "78\n");
  std::filesystem::create_symlink(elsewhere, path);
  EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt) << "a link";
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt) << "a folder";
  std::filesystem::remove(path);
  ForgetInstanceWindow(lock);  // nothing there: nothing happens
  EXPECT_FALSE(testing_support::FileExists(path));
}

TEST_F(QtHostInstanceTest, TheInstanceNamesTheWindowItShowedLastForASecondStart) {
  const std::string lock = runtime_ + "/zarqenta-instances/" + kIdentity + ".lock";
  const std::string published = InstanceWindowPath(lock);
  // What a killed run left goes when the next run takes the lock.
  std::filesystem::create_directories(runtime_ + "/zarqenta-instances");
  testing_support::WriteFile(published, "4242\n");
  {
    QtHost host;
    RecordingForm splash(ViewerLikeDesign()), viewer(ViewerLikeDesign());
    host.windows.Show(splash);  // before the lock is taken: no instance to name it for
    ASSERT_FALSE(host.process.PreviousInstance(kIdentity));
    EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt);
    host.windows.Show(splash);
    const auto splashWindow = static_cast<std::uint32_t>(WindowOf(splash).Widget()->winId());
    EXPECT_EQ(PublishedInstanceWindow(lock), splashWindow);
    EXPECT_EQ(std::filesystem::status(published).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The viewer replaces the splash.
    host.windows.Show(viewer);
    host.windows.Unload(splash);
    const auto viewerWindow = static_cast<std::uint32_t>(WindowOf(viewer).Widget()->winId());
    EXPECT_NE(viewerWindow, splashWindow);
    EXPECT_EQ(PublishedInstanceWindow(lock), viewerWindow);
    {
      // A second start finds it, and leaves it: on this desktop (not X11) raising the window
      // does nothing more.
      QtHost second;
      ASSERT_TRUE(second.process.PreviousInstance(kIdentity));
      second.process.RaisePreviousInstance();
    }
    EXPECT_EQ(PublishedInstanceWindow(lock), viewerWindow);
    host.windows.Unload(viewer);
  }
  // Only temporary files of its own were beside it, and all are gone with the instance.
  EXPECT_FALSE(testing_support::FileExists(published));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(runtime_ + "/zarqenta-instances")) {
    left.push_back(entry.path().filename());
  }
  EXPECT_EQ(left, (std::vector<std::string>{std::string(kIdentity) + ".lock"}));
}

}  // namespace
}  // namespace zarqenta::desktop

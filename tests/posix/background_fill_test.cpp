#include "posix/background_fill.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <random>
#include <string>

#include "base/failure.h"
#include "posix/file_lock.h"
#include "posix/unique_fd.h"
#include "support/file_test_support.h"

namespace zarqenta {
namespace {

using posix::BackgroundFill;
using posix::FileLock;
using posix::OpenFile;
using posix::UniqueFd;
using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// The copy's descriptor as the program holds it while the fill runs: open for writing and
// locked exclusively.
UniqueFd LockedForWriting(const std::string& path) {
  UniqueFd fd = OpenFile(path, O_WRONLY | O_CREAT);
  EXPECT_EQ(::flock(fd.Get(), LOCK_EX | LOCK_NB), 0);
  return fd;
}

class BackgroundFillTest : public ::testing::Test {
 protected:
  // Fills `copy` from `region` bytes at `offset` of `source`; the number `ended` gave.
  int Fill(const std::string& source, std::int64_t offset, std::int64_t region,
           const std::string& copy) {
    std::promise<int> ended;
    BackgroundFill fill(OpenFile(source, O_RDONLY), offset, region, LockedForWriting(copy),
                        [&ended](int failure) { ended.set_value(failure); });
    const int waited = fill.Wait();
    const int reported = ended.get_future().get();
    EXPECT_EQ(waited, reported);
    return reported;
  }

  TempFolder folder_;
};

TEST_F(BackgroundFillTest, CopiesTheRegionAcrossChunksCutsAnOlderLongerCopyAndSharesTheLock) {
  // More than one of the fill's chunks, not a whole number of them, at an odd offset.
  const Bytes all = testing_support::RandomBytes((std::size_t{17} << 20) + 12345, 7);
  const std::string source = folder_ / "branded";
  WriteFile(source, all);
  const std::int64_t offset = 4097;
  const std::int64_t size = static_cast<std::int64_t>(all.size()) - offset - 99;
  const std::string copy = folder_ / "copy.pdf";
  WriteFile(copy, Bytes(all.size() + 500, 0xAB));  // left by an earlier run

  std::promise<int> ended;
  UniqueFd held = LockedForWriting(copy);
  BackgroundFill fill(OpenFile(source, O_RDONLY), offset, size,
                      UniqueFd(::fcntl(held.Get(), F_DUPFD_CLOEXEC, 0)),
                      [&ended](int failure) { ended.set_value(failure); });
  ASSERT_EQ(ended.get_future().get(), 0);
  EXPECT_EQ(ReadFile(copy), Bytes(all.begin() + offset, all.begin() + offset + size));
  // The lock the program holds is shared now: readers may come, writers may not.
  EXPECT_TRUE(FileLock::TryAcquire(copy, FileLock::Kind::Shared, false).has_value());
  EXPECT_FALSE(FileLock::TryAcquire(copy, FileLock::Kind::Exclusive, false).has_value());
}

TEST_F(BackgroundFillTest, ASourceThatEndsEarlyIsReportedOnceWithItsNumber) {
  const std::string source = folder_ / "short";
  WriteFile(source, testing_support::RandomBytes(1000, 3));
  EXPECT_EQ(Fill(source, 10, 5000, folder_ / "copy.pdf"), err::kInputPastEnd);
}

TEST_F(BackgroundFillTest, AFileThatMayGrowNoFurtherIsADiskFull) {
  // In a child, with the size a file may have held to 1 MiB and the signal for it ignored, as
  // a full disk stops the copy part-way.
  const std::string source = folder_ / "big";
  WriteFile(source, testing_support::RandomBytes(std::size_t{3} << 20, 5));
  const std::string copy = folder_ / "copy.pdf";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::promise<int> ended;
    BackgroundFill fill(OpenFile(source, O_RDONLY), 0, std::int64_t{3} << 20,
                        LockedForWriting(copy),
                        [&ended](int failure) { ended.set_value(failure); });
    ::_exit(ended.get_future().get() == err::kDiskFull ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(BackgroundFillTest, AStoppedFillReportsNothingAndLeavesTheCopyIncomplete) {
  // A region of many chunks, stopped as soon as the fill has started: it stops after the chunk
  // it is in.
  const std::string source = folder_ / "sparse";
  {
    UniqueFd fd = OpenFile(source, O_WRONLY | O_CREAT);
    ASSERT_EQ(::ftruncate(fd.Get(), std::int64_t{4} << 30), 0);
  }
  const std::string copy = folder_ / "copy.pdf";
  bool reported = false;
  {
    BackgroundFill fill(OpenFile(source, O_RDONLY), 0, std::int64_t{4} << 30,
                        LockedForWriting(copy), [&reported](int) { reported = true; });
    fill.Stop();
  }
  EXPECT_FALSE(reported);
  EXPECT_LT(ReadFile(copy).size(), std::size_t{4} << 30);
}

TEST_F(BackgroundFillTest, AHeldFillCopiesNothingUntilLetGo) {
  const Bytes all = testing_support::RandomBytes(100000, 9);
  const std::string source = folder_ / "branded";
  WriteFile(source, all);
  // Stopped while held: not a byte written, nothing reported.
  const std::string stopped = folder_ / "stopped.pdf";
  bool reported = false;
  {
    BackgroundFill fill(
        OpenFile(source, O_RDONLY), 0, 100000, LockedForWriting(stopped),
        [&reported](int) { reported = true; }, true);
    fill.Stop();
  }
  EXPECT_FALSE(reported);
  EXPECT_TRUE(ReadFile(stopped).empty());
  // Let go: the whole copy.
  const std::string copy = folder_ / "copy.pdf";
  std::promise<int> ended;
  BackgroundFill fill(
      OpenFile(source, O_RDONLY), 0, 100000, LockedForWriting(copy),
      [&ended](int failure) { ended.set_value(failure); }, true);
  fill.Go();
  EXPECT_EQ(ended.get_future().get(), 0);
  EXPECT_EQ(ReadFile(copy), all);
}

}  // namespace
}  // namespace zarqenta

/*
 * Checks, against real files in temporary folders, a table that opens files under numbers and the
 * POSIX helpers beside it for copying, locking, deleting and finding folders. The table counts
 * positions from 1 while CopyRange takes offsets from 0, so expected bytes are worked out
 * differently in the two groups of tests. Failures come back as numbers through FailureOf, and
 * many tests then look at the position, length or contents to show that a refused call changed
 * nothing. Lock tests depend on order: a lock is taken, a rival is refused, the holder is closed
 * or destroyed, and the rival is tried again.
 */
#include "posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/failure.h"
#include "posix/copy_range.h"
#include "posix/errno_failure.h"
#include "posix/file_lock.h"
#include "posix/own_file.h"
#include "posix/runtime_folders.h"
#include "support/file_test_support.h"

namespace zarqenta {
namespace {

using posix::FileLock;
using posix::PosixFiles;
using testing_support::Bytes;
using testing_support::FailureOf;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Each test gets a new fixture, so file numbers and file names can be reused from test to test
// without clashing.
class PosixFilesTest : public ::testing::Test {
 protected:
  std::string Make(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_ / name;
    WriteFile(path, bytes);
    return path;
  }

  TempFolder folder_;
  // Declared after folder_ and therefore destroyed before it: files a test leaves open are closed
  // before the folder object goes.
  PosixFiles files_;
};

// Reading moves the position on by the bytes taken: two bytes from position 1 leave it at 3.
TEST_F(PosixFilesTest, ReadsAtOneBasedPositions) {
  const std::string path = Make("f", {0x10, 0x20, 0x30, 0x40, 0x50, 0xFE, 0xFF, 0xFF, 0xFF});
  files_.Open(1, path, FileMode::Read);
  EXPECT_EQ(files_.Length(1), 9);
  EXPECT_EQ(files_.Position(1), 1);
  EXPECT_EQ(files_.ReadBytes(1, 2), (Bytes{0x10, 0x20}));
  EXPECT_EQ(files_.Position(1), 3);
  files_.Seek(1, 1);
  // The lowest byte comes first, so 10 20 30 40 reads as 0x40302010.
  EXPECT_EQ(files_.ReadInt32(1), 0x40302010);
  files_.Seek(1, 6);
  EXPECT_EQ(files_.ReadInt32(1), -2);  // FE FF FF FF
  // Four bytes from position 6 end at 10, one past the last of the 9 bytes; a read of no bytes
  // still succeeds there.
  EXPECT_EQ(files_.Position(1), 10);
  EXPECT_TRUE(files_.ReadBytes(1, 0).empty());
}

TEST_F(PosixFilesTest, ReadingPastTheEndFailsWith62AndKeepsThePosition) {
  const std::string path = Make("f", {1, 2, 3, 4, 5});
  files_.Open(1, path, FileMode::Read);
  files_.Seek(1, 3);
  // From position 3 only the bytes 3, 4 and 5 are left, one too few for an Int32. The read is all
  // or nothing: no short result, and the position stays at 3.
  EXPECT_EQ(FailureOf([&] { (void)files_.ReadInt32(1); }), err::kInputPastEnd);
  EXPECT_EQ(files_.Position(1), 3);
  EXPECT_EQ(FailureOf([&] { (void)files_.ReadBytes(1, 4); }), err::kInputPastEnd);
  // A huge count fails the same way and allocates nothing.
  EXPECT_EQ(FailureOf([&] { (void)files_.ReadBytes(1, std::size_t{1} << 62); }),
            err::kInputPastEnd);
  // A position past the end may be set; reading there fails.
  files_.Seek(1, 100);
  EXPECT_EQ(FailureOf([&] { (void)files_.ReadBytes(1, 1); }), err::kInputPastEnd);
  // Position 6 is just past the five bytes. Asking for nothing there is no failure, while asking
  // for one byte at 100 was.
  files_.Seek(1, 6);
  EXPECT_TRUE(files_.ReadBytes(1, 0).empty());
}

TEST_F(PosixFilesTest, PositionsBelowOneFailWith63) {
  const std::string path = Make("f", {1, 2, 3});
  files_.Open(1, path, FileMode::Read);
  files_.Open(2, folder_ / "w", FileMode::Write);
  const Bytes one = {1};
  EXPECT_EQ(FailureOf([&] { files_.Seek(1, 0); }), err::kBadRecordNumber);
  EXPECT_EQ(FailureOf([&] { files_.Seek(1, -1); }), err::kBadRecordNumber);
  EXPECT_EQ(FailureOf([&] { files_.WriteBytes(2, 0, one); }), err::kBadRecordNumber);
  // CopyBytes takes the source number, its start, the count, the target number and its start. This
  // call has a source start of 0, the next a target start of 0, so each end is checked by itself.
  EXPECT_EQ(FailureOf([&] { files_.CopyBytes(1, 0, 1, 2, 1); }), err::kBadRecordNumber);
  EXPECT_EQ(FailureOf([&] { files_.CopyBytes(1, 1, 1, 2, 0); }), err::kBadRecordNumber);
  // None of the refused seeks and copies moved the source.
  EXPECT_EQ(files_.Position(1), 1);
}

TEST_F(PosixFilesTest, NumbersOpenOnceAndOnlyWhileOpen) {
  const std::string path = Make("f", {1, 2, 3});
  files_.Open(1, path, FileMode::Read);
  EXPECT_EQ(FailureOf([&] { files_.Open(1, path, FileMode::Read); }), err::kFileAlreadyOpen);
  // The failed open left the first one working.
  EXPECT_EQ(files_.Length(1), 3);
  files_.Close(1);
  // A number that is closed, or was not opened at all like 7 and 2 below, gives the same failure
  // whichever call meets it.
  EXPECT_EQ(FailureOf([&] { (void)files_.Length(1); }), err::kBadFileName);
  EXPECT_EQ(FailureOf([&] { (void)files_.ReadInt32(1); }), err::kBadFileName);
  EXPECT_EQ(FailureOf([&] { files_.Seek(1, 1); }), err::kBadFileName);
  EXPECT_EQ(FailureOf([&] { (void)files_.Position(7); }), err::kBadFileName);
  EXPECT_EQ(FailureOf([&] { files_.SetLength(2, 0); }), err::kBadFileName);
  files_.Close(1);  // closing again does nothing
  files_.Open(1, path, FileMode::Read);
  EXPECT_EQ(files_.ReadBytes(1, 3), (Bytes{1, 2, 3}));
  // Numbers run from 1 to 255; the same file may be open under two numbers.
  files_.Open(255, path, FileMode::Read);
  EXPECT_EQ(FailureOf([&] { files_.Open(0, path, FileMode::Read); }), err::kBadFileName);
  EXPECT_EQ(FailureOf([&] { files_.Open(256, path, FileMode::Read); }), err::kBadFileName);
  // An empty path gives the bad-name number, not the one for a missing file.
  EXPECT_EQ(FailureOf([&] { files_.Open(3, "", FileMode::Read); }), err::kBadFileName);
}

TEST_F(PosixFilesTest, OpenFailuresMapToTheirNumbers) {
  struct Case {
    const char* what;
    std::string path;
    FileMode mode;
    int number;
  };
  const std::string file = Make("plain", {1});
  ::symlink(file.c_str(), (folder_ / "link").c_str());
  ::mkfifo((folder_ / "fifo").c_str(), 0600);
  // readlink adds no ending zero. The zeroed buffer, with one byte held back from the call, keeps
  // the path terminated.
  char self[4096] = {};
  // The link is resolved here so that the last case opens the program by its real path. Passing
  // /proc/self/exe itself would be writing to a symbolic link, which fails with the same number
  // and would hide what the case is about.
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::vector<Case> cases = {
      {"missing file", folder_ / "missing", FileMode::Read, err::kFileNotFound},
      {"missing folder", folder_ / "no/such", FileMode::Read, err::kPathNotFound},
      {"missing folder for writing", folder_ / "no/such", FileMode::Write, err::kPathNotFound},
      {"a file used as a folder", file + "/x", FileMode::Read, err::kPathNotFound},
      {"a folder read as a file", folder_.Path(), FileMode::Read, err::kPathFileAccess},
      {"a folder written as a file", folder_.Path(), FileMode::Write, err::kPathFileAccess},
      {"a folder with a slash", folder_.Path() + "/", FileMode::Write, err::kPathFileAccess},
      {"a symbolic link written", folder_ / "link", FileMode::Write, err::kPermissionDenied},
      {"a FIFO written", folder_ / "fifo", FileMode::Write, err::kPathFileAccess},
      {"a device read", "/dev/null", FileMode::Read, err::kPathFileAccess},
      {"a running program written", self, FileMode::Write, err::kPermissionDenied},
  };
  // Every case uses number 2, so an open that failed but kept the number would also upset the
  // cases after it.
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { files_.Open(2, c.path, c.mode); }), c.number) << c.what;
    // A failed open leaves the number free.
    EXPECT_EQ(FailureOf([&] { (void)files_.Length(2); }), err::kBadFileName) << c.what;
  }
  // A symbolic link may be read through; it is only never written through.
  files_.Open(1, folder_ / "link", FileMode::Read);
  EXPECT_EQ(files_.ReadBytes(1, 1), (Bytes{1}));
  EXPECT_EQ(ReadFile(file), (Bytes{1}));
}

TEST_F(PosixFilesTest, AFifoReadFailsWith75WithoutWaitingForAWriter) {
  const std::string fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A blocking open of a FIFO waits until someone opens its other end.
  std::future<int> failure = std::async(std::launch::async, [&] {
    // The thread has its own table, so the fixture's is not used from two threads.
    PosixFiles files;
    return FailureOf([&] { files.Open(1, fifo, FileMode::Read); });
  });
  // The wait is bounded because a future from std::async joins its thread when destroyed: with an
  // open that blocks, the test would hang instead of failing.
  if (failure.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Opening the writing end lets a waiting open go on, so the test can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // ADD_FAILURE records the failure and goes on, so the writer is still closed and the result
    // still collected.
    ADD_FAILURE() << "opening a FIFO for reading waited for a writer";
    // A non-blocking open for writing fails when no reader has the FIFO open, so there may be no
    // descriptor to close.
    if (writer >= 0) ::close(writer);
  }
  EXPECT_EQ(failure.get(), err::kPathFileAccess);
}

// The expected numbers are written out instead of taken from the err constants, so a changed
// constant shows up here too. Several errors share a number: a full disk and a used-up quota are
// both 61.
TEST_F(PosixFilesTest, ErrnoValuesMapToNumbers) {
  struct Case {
    int error;
    int number;
  };
  const std::vector<Case> cases = {
      {EACCES, 70},      {EPERM, 70},  {EROFS, 70},  {ETXTBSY, 70}, {EBUSY, 70},
      {EWOULDBLOCK, 70}, {ELOOP, 70},  {ENOENT, 53}, {ENOTDIR, 76}, {EISDIR, 75},
      {ENOSPC, 61},      {EDQUOT, 61}, {EIO, 75},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posix::FailureNumberForErrno(c.error), c.number) << c.error;
  }
}

TEST_F(PosixFilesTest, WritingCreatesPrivateFilesAndNeverTruncatesOnOpen) {
  const std::string path = folder_ / "w";
  // With no mask, the mode the open asks for reaches the file unchanged, so 0600 must come from
  // the table and not from the user's settings. The mask belongs to the whole process and is put
  // back right after the open.
  const mode_t old = ::umask(0);
  files_.Open(2, path, FileMode::Write);
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const Bytes abc = {'a', 'b', 'c'};
  files_.WriteBytes(2, 1, abc);
  // The first write fills positions 1 to 3. Starting at 6 leaves 4 and 5 as the gap, and three
  // bytes from 6 put the position at 9.
  files_.WriteBytes(2, 6, abc);  // past the end: the gap reads as zero bytes
  EXPECT_EQ(files_.Position(2), 9);
  files_.Close(2);
  EXPECT_EQ(ReadFile(path), (Bytes{'a', 'b', 'c', 0, 0, 'a', 'b', 'c'}));

  files_.Open(2, path, FileMode::Write);
  // Still 8 after reopening for writing: the open kept the contents, and the one-byte write below
  // replaces only the second byte.
  EXPECT_EQ(files_.Length(2), 8);
  const Bytes z = {'z'};
  files_.WriteBytes(2, 2, z);
  files_.Close(2);
  EXPECT_EQ(ReadFile(path), (Bytes{'a', 'z', 'c', 0, 0, 'a', 'b', 'c'}));
}

TEST_F(PosixFilesTest, SetLengthCutsAndExtends) {
  const std::string path = Make("w", {1, 2, 3, 4, 5, 6});
  files_.Open(2, path, FileMode::Write);
  files_.SetLength(2, 2);
  EXPECT_EQ(files_.Length(2), 2);
  // Growing from 2 back to 4 gives zero bytes, not the 3 and 4 that were cut off.
  files_.SetLength(2, 4);
  EXPECT_EQ(FailureOf([&] { files_.SetLength(2, -1); }), err::kInvalidCall);
  files_.Close(2);
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 0, 0}));
}

TEST_F(PosixFilesTest, WrongDirectionFails) {
  const std::string path = Make("f", {1, 2, 3});
  files_.Open(1, path, FileMode::Read);
  files_.Open(2, Make("w", {9, 9}), FileMode::Write);
  const Bytes one = {1};
  EXPECT_EQ(FailureOf([&] { files_.WriteBytes(1, 1, one); }), err::kPathFileAccess);
  EXPECT_EQ(FailureOf([&] { (void)files_.ReadBytes(2, 1); }), err::kPathFileAccess);
  // Wrong at both ends: number 2 is open for writing but is the source, and number 1 is open for
  // reading but is the target.
  EXPECT_EQ(FailureOf([&] { files_.CopyBytes(2, 1, 1, 1, 1); }), err::kPathFileAccess);
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
}

TEST_F(PosixFilesTest, WritingTakesAnExclusiveLock) {
  const std::string path = Make("w", {1, 2, 3});
  {
    // A shared lock, as a viewer of the file holds it, keeps writers out.
    std::optional<FileLock> reader = FileLock::TryAcquire(path, FileLock::Kind::Shared, false);
    // The lock has to stay in a live variable: it is given up at the end of this block, which is
    // what lets the open after it succeed.
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(FailureOf([&] { files_.Open(2, path, FileMode::Write); }), err::kPermissionDenied);
    // Reading needs no lock.
    files_.Open(1, path, FileMode::Read);
    files_.Close(1);
  }
  files_.Open(2, path, FileMode::Write);
  // The open file holds the lock: a second table, and any other lock, are refused.
  PosixFiles other;
  // Both tables are in one process, so the lock must belong to the open file. Record locks, which
  // belong to a process, would not conflict here.
  EXPECT_EQ(FailureOf([&] { other.Open(2, path, FileMode::Write); }), err::kPermissionDenied);
  EXPECT_FALSE(FileLock::TryAcquire(path, FileLock::Kind::Shared, false).has_value());
  files_.Close(2);
  // Closing the number gives the lock up.
  other.Open(2, path, FileMode::Write);
  other.Close(2);
  // Neither the refused opens nor the granted ones changed the contents.
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
}

TEST_F(PosixFilesTest, DestroyingTheTableClosesEverything) {
  const std::string path = Make("w", {});
  {
    // No Close is called: leaving the block has to release the lock by destroying the table.
    PosixFiles table;
    table.Open(2, path, FileMode::Write);
    EXPECT_FALSE(FileLock::TryAcquire(path, FileLock::Kind::Exclusive, false).has_value());
  }
  EXPECT_TRUE(FileLock::TryAcquire(path, FileLock::Kind::Exclusive, false).has_value());
}

TEST_F(PosixFilesTest, CopyBytesAcrossManyChunks) {
  // The odd 12345 bytes make the last chunk a partial one, so both whole chunks and a remainder
  // are copied.
  const std::size_t size = 3 * posix::kCopyChunk + 12345;
  const Bytes source = testing_support::RandomBytes(size + 100, 7);
  const std::string path = Make("src", source);
  files_.Open(1, path, FileMode::Read);
  files_.Open(2, folder_ / "dst", FileMode::Write);
  // Source position 51 is index 50, and target position 3 is index 2. The target therefore begins
  // with two zero bytes and ends up size + 2 bytes long.
  files_.CopyBytes(1, 51, static_cast<std::int64_t>(size), 2, 3);
  // Both positions end one past the last byte copied.
  EXPECT_EQ(files_.Position(1), 51 + static_cast<std::int64_t>(size));
  EXPECT_EQ(files_.Position(2), 3 + static_cast<std::int64_t>(size));
  files_.CopyBytes(1, 1, 0, 2, 1);  // nothing to copy
  files_.Close(2);
  const Bytes copied = ReadFile(folder_ / "dst");
  ASSERT_EQ(copied.size(), size + 2);
  EXPECT_EQ(copied[0], 0);
  EXPECT_EQ(copied[1], 0);
  EXPECT_TRUE(std::equal(copied.begin() + 2, copied.end(), source.begin() + 50));
}

TEST_F(PosixFilesTest, CopyBytesChecksTheSourceRegionFirst) {
  const std::string path = Make("src", testing_support::RandomBytes(1000, 3));
  files_.Open(1, path, FileMode::Read);
  files_.Open(2, folder_ / "dst", FileMode::Write);
  // The source has 1000 bytes, so 1000 bytes from position 2 would need a byte 1001.
  EXPECT_EQ(FailureOf([&] { files_.CopyBytes(1, 2, 1000, 2, 1); }), err::kInputPastEnd);
  // Even an empty region has to start within the file or just past its end: 1001 is allowed below,
  // 1002 is not.
  EXPECT_EQ(FailureOf([&] { files_.CopyBytes(1, 1002, 0, 2, 1); }), err::kInputPastEnd);
  EXPECT_EQ(FailureOf([&] { files_.CopyBytes(1, 1, -1, 2, 1); }), err::kInvalidCall);
  // The target is still empty, so the region was checked before anything was written, not found
  // short part-way.
  EXPECT_EQ(files_.Length(2), 0);
  files_.CopyBytes(1, 1001, 0, 2, 1);  // an empty region just past the end is inside
  files_.CopyBytes(1, 1, 1000, 2, 1);
  EXPECT_EQ(files_.Length(2), 1000);
}

TEST(CopyRange, BothMethodsCopyExactly) {
  TempFolder folder;
  const std::size_t size = 2 * posix::kCopyChunk + 777;
  const Bytes source = testing_support::RandomBytes(size, 11);
  WriteFile(folder / "src", source);
  // Each method is asked for by name, so the chunk loop is tested even where the kernel's copy
  // works.
  for (posix::CopyMethod method : {posix::CopyMethod::Kernel, posix::CopyMethod::Chunks}) {
    const int in = ::open((folder / "src").c_str(), O_RDONLY | O_CLOEXEC);
    // O_TRUNC empties the target for each method. Without it, the second could pass on the bytes
    // the first had left.
    const int out =
        ::open((folder / "dst").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    // Offsets count from 0 here: size - 10 bytes written from offset 5 make a target of size - 5
    // bytes, the first 5 being a gap.
    posix::CopyRange(in, 10, out, 5, static_cast<std::int64_t>(size - 10), method);
    ::close(out);
    const Bytes copied = ReadFile(folder / "dst");
    ASSERT_EQ(copied.size(), size - 5);
    EXPECT_TRUE(std::equal(copied.begin() + 5, copied.end(), source.begin() + 10));

    // An input that ends before the count is input past the end.
    const int sink = ::open((folder / "sink").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(sink, 0);
    // Starting at 100, the input is 100 bytes short of the count, and both methods must report
    // that instead of ending quietly.
    EXPECT_EQ(FailureOf([&] {
                posix::CopyRange(in, 100, sink, 0, static_cast<std::int64_t>(size), method);
              }),
              err::kInputPastEnd);
    ::close(sink);
    ::close(in);
  }
}

TEST(CopyRange, FallsBackWhereTheKernelRefuses) {
  // The kernel refuses overlapping ranges of one file (EINVAL); the chunk loop, which reads
  // a whole chunk before it writes it, then does the copy.
  TempFolder folder;
  const Bytes source = testing_support::RandomBytes(5000, 5);
  WriteFile(folder / "src", source);
  const int in = ::open((folder / "src").c_str(), O_RDONLY | O_CLOEXEC);
  const int same = ::open((folder / "src").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(in, 0);
  ASSERT_GE(same, 0);
  // Bytes 0 to 2999 go to 1000 to 3999, so 1000 to 2999 are both read and overwritten. The result
  // is right only if all 3000 bytes are read before the first write; a chunk shorter than that
  // would pick up bytes already replaced.
  posix::CopyRange(in, 0, same, 1000, 3000, posix::CopyMethod::Kernel);
  ::close(same);
  ::close(in);
  const Bytes after = ReadFile(folder / "src");
  ASSERT_EQ(after.size(), 5000u);
  // The comparison is with the bytes in memory, since the file is both source and target. The two
  // checks after it show that nothing outside the target range changed.
  EXPECT_TRUE(std::equal(after.begin() + 1000, after.begin() + 4000, source.begin()));
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 1000, source.begin()));
  EXPECT_TRUE(std::equal(after.begin() + 4000, after.end(), source.begin() + 4000));
}

TEST(PosixHost, DeleteFile) {
  TempFolder folder;
  WriteFile(folder / "f", {1});
  posix::DeleteFile(folder / "f");
  EXPECT_NE(::access((folder / "f").c_str(), F_OK), 0);
  EXPECT_EQ(FailureOf([&] { posix::DeleteFile(folder / "f"); }), err::kFileNotFound);
  // A folder is refused with its own number, not removed and not reported as missing.
  EXPECT_EQ(FailureOf([&] { posix::DeleteFile(folder.Path()); }), err::kPathFileAccess);
  EXPECT_EQ(FailureOf([&] { posix::DeleteFile(""); }), err::kBadFileName);
}

TEST(PosixHost, OwnFile) {
  EXPECT_EQ(posix::OwnFilePath(), "/proc/self/exe");
  // This is the name of the test program itself, so renaming its build target means changing this
  // line.
  EXPECT_EQ(posix::OwnFileName(), "zarqenta_posix_tests");
  PosixFiles files;
  files.Open(1, posix::OwnFilePath(), FileMode::Read);
  // The four bytes that begin every ELF file: the path opens the running program, although it is a
  // link, because the table reads through links.
  EXPECT_EQ(files.ReadBytes(1, 4), (Bytes{0x7F, 'E', 'L', 'F'}));
}

TEST(PosixHost, DefaultWorkingAndInstanceFolders) {
  // The fallback name carries the effective user id, so users sharing /tmp get different folders.
  const std::string tmp = "/tmp/zarqenta-" + std::to_string(::geteuid());
  struct Case {
    std::optional<std::string> runtime;  // XDG_RUNTIME_DIR; nullopt: not set
    std::string working;
    std::string instances;
  };
  // An ending slash on the variable makes no difference, and a relative value counts as not set.
  // Every result ends in one slash.
  const std::vector<Case> cases = {
      {"/run/user/1234", "/run/user/1234/zarqenta/", "/run/user/1234/zarqenta-instances/"},
      {"/run/user/1234/", "/run/user/1234/zarqenta/", "/run/user/1234/zarqenta-instances/"},
      {"relative", tmp + "/", tmp + "-instances/"},
      {std::nullopt, tmp + "/", tmp + "-instances/"},
  };
  for (const Case& c : cases) {
    testing_support::ScopedEnvironment env("XDG_RUNTIME_DIR", c.runtime);
    const std::string what = c.runtime.value_or("(not set)");
    EXPECT_EQ(posix::DefaultWorkingFolder(), c.working) << what;
    EXPECT_EQ(posix::DefaultInstanceFolder(), c.instances) << what;
  }
}

TEST(PosixHost, TheInstanceFolderIsPreparedPrivateBesideTheWorkingFolder) {
  TempFolder runtime;
  testing_support::ScopedEnvironment env("XDG_RUNTIME_DIR", runtime.Path());
  const std::string instances = posix::PrepareWorkingFolder(posix::DefaultInstanceFolder());
  const std::string working = posix::PrepareWorkingFolder(posix::DefaultWorkingFolder());
  EXPECT_EQ(instances, runtime / "zarqenta-instances/");
  EXPECT_NE(instances, working);
  struct stat st {};
  ASSERT_EQ(::lstat(instances.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Owner only: the runtime folder's place is not relied on for privacy, the folder's own mode is
  // checked.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Something planted at its place is refused like at the working folder's.
  TempFolder other;
  testing_support::ScopedEnvironment planted("XDG_RUNTIME_DIR", other.Path());
  // The link leads to a folder that exists, so the refusal is for the link and not for a missing
  // target.
  ASSERT_EQ(::symlink(runtime.Path().c_str(), (other / "zarqenta-instances").c_str()), 0);
  EXPECT_EQ(FailureOf([] { posix::PrepareWorkingFolder(posix::DefaultInstanceFolder()); }),
            err::kPathFileAccess);
}

TEST(PosixHost, FileLocks) {
  TempFolder folder;
  const std::string path = folder / "lock";
  // The last argument says whether a missing file may be created: here it is, while with false
  // further down a missing file is a failure.
  std::optional<FileLock> a = FileLock::TryAcquire(path, FileLock::Kind::Shared, true);
  ASSERT_TRUE(a.has_value());
  std::optional<FileLock> b = FileLock::TryAcquire(path, FileLock::Kind::Shared, false);
  EXPECT_TRUE(b.has_value());
  EXPECT_FALSE(FileLock::TryAcquire(path, FileLock::Kind::Exclusive, false).has_value());
  // Given up so that the lock about to be moved is the only one left on the path, and the refusal
  // after the move can come from nothing else.
  b.reset();
  // A moved lock is still held; the moved-from object gives nothing up.
  FileLock moved = std::move(*a);
  a.reset();
  EXPECT_FALSE(FileLock::TryAcquire(path, FileLock::Kind::Exclusive, false).has_value());
  // Assigning over a held lock must give the old one up first or last, but give it up: the
  // exclusive lock on path is granted right after, with moved now holding the other file.
  moved = std::move(*FileLock::TryAcquire(folder / "other", FileLock::Kind::Exclusive, true));
  std::optional<FileLock> c = FileLock::TryAcquire(path, FileLock::Kind::Exclusive, false);
  EXPECT_TRUE(c.has_value());
  // An empty result means that someone else holds the lock. A file that isn't there is a failure
  // with a number, so callers can tell the two apart.
  EXPECT_EQ(FailureOf([&] {
              (void)FileLock::TryAcquire(folder / "missing", FileLock::Kind::Shared, false);
            }),
            err::kFileNotFound);
  ::symlink(path.c_str(), (folder / "link").c_str());
  // Refused although the target exists and creating is allowed: a lock is not taken through a
  // symbolic link.
  EXPECT_EQ(
      FailureOf([&] { (void)FileLock::TryAcquire(folder / "link", FileLock::Kind::Shared, true); }),
      err::kPermissionDenied);
}

}  // namespace
}  // namespace zarqenta

// The POSIX helpers zarqenta-brand writes its output with: a descriptor with one owner, and a
// file replaced whole or not at all. Failures name the file and give the system's reason,
// exactly as the tool reports them.

#include "posix/atomic_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "posix/copy_range.h"
#include "posix/unique_fd.h"
#include "support/test_helpers.h"

namespace zarqenta::posix {
namespace {

using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

bool IsOpen(int fd) {
  // F_GETFD fails for a number that holds no descriptor. It can't tell which file the number
  // stands for, so a number that a later open takes again reads as open: check right after the
  // close.
  return ::fcntl(fd, F_GETFD) != -1;
}

// The names in the folder, hidden ones too.
std::vector<std::string> Listing(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator skips "." and ".." but gives names in no set order; sorted, they can be compared
  // with a whole list, where a temporary file left behind shows as one name too many.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes Pattern(std::size_t size) {
  Bytes out(size);
  // i * 131 alone repeats every 256 bytes, so i / 977 shifts it: bytes 0 and 1024 would both be 0,
  // but 1024 / 977 makes the second 1. The whole repeats after 977 * 256 = 250112 bytes.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 131 + i / 977);
  return out;
}

TEST(UniqueFd, ClosesWhenItGoesAndMovesItsDescriptor) {
  TempFolder folder;
  WriteFile(folder / "f", std::string_view("x"));
  // Kept outside the block, so that the number can still be checked once its owners are gone.
  int fd = -1;
  {
    UniqueFd a = OpenFile(folder / "f", O_RDONLY);
    fd = a.Get();
    ASSERT_TRUE(a.Valid());
    // Only O_RDONLY was passed, so OpenFile has to add the close-on-exec flag itself.
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a.Valid());  // moved from: holds nothing
    EXPECT_EQ(b.Get(), fd);
    UniqueFd c;
    c = std::move(b);
    EXPECT_EQ(c.Get(), fd);
    EXPECT_TRUE(IsOpen(fd));
  }
  // All three owners have gone by now, but only c still held the descriptor.
  EXPECT_FALSE(IsOpen(fd));

  // Assigning over a held descriptor closes it; Release gives one up unclosed.
  UniqueFd first = OpenFile(folder / "f", O_RDONLY);
  const int firstFd = first.Get();
  // The new file is opened before the assignment closes the old one, so the two numbers must
  // differ and the check that firstFd is closed can't be misled by reuse.
  first = OpenFile(folder / "f", O_RDONLY);
  EXPECT_NE(first.Get(), firstFd);
  EXPECT_FALSE(IsOpen(firstFd));
  // From here the test owns the descriptor and has to close it itself.
  const int released = first.Release();
  EXPECT_FALSE(first.Valid());
  EXPECT_TRUE(IsOpen(released));
  ::close(released);
}

TEST(UniqueFd, CloseReportsItsResult) {
  TempFolder folder;
  WriteFile(folder / "f", std::string_view("x"));
  UniqueFd fd = OpenFile(folder / "f", O_RDONLY);
  const int number = fd.Get();
  EXPECT_EQ(fd.Close(), 0);
  EXPECT_FALSE(fd.Valid());
  EXPECT_FALSE(IsOpen(number));
  // The result is the error number itself, not -1 with errno set.
  EXPECT_EQ(fd.Close(), EBADF);  // nothing held
}

TEST(UniqueFd, OpenFileNamesThePathAndTheReason) {
  TempFolder folder;
  struct Case {
    std::string path;
    int flags;
    int error;
  };
  // A missing file, a missing folder on the way, and a folder, which can be opened for reading but
  // not for writing.
  const Case cases[] = {
      {folder / "missing", O_RDONLY, ENOENT},
      {folder / "missing/below", O_RDONLY, ENOENT},
      {folder.Path(), O_WRONLY, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      OpenFile(c.path, c.flags);
      ADD_FAILURE() << "opened";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.error);
      // The full path as given comes first, then the system's text for the code.
      EXPECT_EQ(std::string(e.what()), c.path + ": " + std::strerror(c.error));
    }
  }
}

TEST(AtomicOutput, PathPartsForTheTemporaryName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  // A bare name lies in ".", and a name directly below the root keeps "/" as its folder, not an
  // empty string.
  const Case cases[] = {
      {"out", ".", "out"},         {"dir/out", "dir", "out"}, {"/out", "/", "out"},
      {"/a/b/out", "/a/b", "out"}, {"./out", ".", "out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderOf(c.path), c.folder);
    EXPECT_EQ(FileNameOf(c.path), c.name);
  }
  // Slashes at the end are dropped before the last part is taken, or the name would be empty.
  EXPECT_EQ(FileNameOf("dir/out/"), "out");
  EXPECT_EQ(FileNameOf("dir/out//"), "out");
}

TEST(AtomicOutput, CommitPutsTheWholeFileInPlaceWithItsMode) {
  TempFolder folder;
  const std::string output = folder / "Branded";
  WriteFile(output, std::string(100000, 'o'));          // an older file is replaced
  const Bytes input = Pattern(kCopyChunk * 2 + 12345);  // more than one chunk
  WriteFile(folder / "input", input);
  const Bytes tail = {1, 2, 3, 4, 5};
  {
    AtomicOutput out(output);
    const std::string temporary = out.TemporaryPath();
    // The temporary file has to be in the output's own folder: a rename replaces a file in one
    // step only within one filesystem.
    EXPECT_EQ(FolderOf(temporary), folder.Path());
    EXPECT_EQ(FileNameOf(temporary).rfind(".Branded.", 0), 0u) << temporary;
    struct stat st {};
    ASSERT_EQ(::stat(temporary.c_str(), &st), 0);
    // While it is being written, only the owner may read or write the file; the final mode comes
    // with Commit.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const UniqueFd in = OpenFile(folder / "input", O_RDONLY);
    out.CopyFrom(in.Get(), folder / "input", static_cast<std::int64_t>(input.size()));
    // The first copy has read the whole input through this same descriptor, yet this one must add
    // the input's first 7 bytes, not meet its end.
    out.CopyFrom(in.Get(), folder / "input", 7);  // always from the start
    out.Write(tail);
    out.Write({});
    EXPECT_EQ(ReadFile(output), Bytes(100000, 'o')) << "replaced before Commit";
    out.Commit(0755);
    EXPECT_TRUE(out.TemporaryPath().empty());
  }
  // Appended through an iterator: GCC 12 takes the range insert here for an overrun it is not.
  Bytes expected = input;
  // What the calls should have left, in order: the input, its first 7 bytes again, then the 5 of
  // tail, 12 bytes more than the input.
  std::copy(input.begin(), input.begin() + 7, std::back_inserter(expected));
  std::copy(tail.begin(), tail.end(), std::back_inserter(expected));
  EXPECT_EQ(ReadFile(output), expected);
  struct stat st {};
  ASSERT_EQ(::stat(output.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Branded", "input"}));
}

TEST(AtomicOutput, WithoutCommitTheOutputStaysAsItWas) {
  TempFolder folder;
  WriteFile(folder / "Branded", std::string_view("old"));
  {
    AtomicOutput out(folder / "Branded");
    // Written but never committed: when out goes, its temporary file must go too, and "old" must
    // stay.
    out.Write(Pattern(1000));
  }
  EXPECT_EQ(ReadFile(folder / "Branded"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Branded"}));
  { AtomicOutput out(folder / "New"); }
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Branded"}));
}

TEST(AtomicOutput, NoFolderGivesTheFolderAndTheReason) {
  TempFolder folder;
  try {
    // The constructor already creates the temporary file, so a missing folder shows here, before
    // anything is written. The message names the folder, not the output.
    AtomicOutput out(folder / "no/such/out");
    ADD_FAILURE() << "made " << out.TemporaryPath();
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
    EXPECT_EQ(std::string(e.what()),
              folder / "no/such" + ": cannot create a temporary file: " + std::strerror(ENOENT));
  }
}

TEST(AtomicOutput, AnOutputThatCannotBeReplacedLeavesNothingBehind) {
  TempFolder folder;
  // A folder stands where the output should go. The temporary file is made beside it, so
  // construction and writing succeed and only Commit fails.
  std::filesystem::create_directory(folder / "Branded");
  WriteFile(folder / "Branded/keep", std::string_view("kept"));
  {
    AtomicOutput out(folder / "Branded");
    out.Write(Pattern(10));
    try {
      out.Commit(0755);
      ADD_FAILURE() << "renamed over a folder";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EISDIR);
      EXPECT_EQ(std::string(e.what()),
                folder / "Branded" + ": cannot replace it: " + std::strerror(EISDIR));
    }
  }
  // Checked after the block, since the temporary file of a failed Commit is removed by the time
  // out is gone.
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Branded"}));
  EXPECT_EQ(ReadFile(folder / "Branded/keep"), (Bytes{'k', 'e', 'p', 't'}));
}

TEST(AtomicOutput, AnInputThatFailsOrEndsEarlyIsNamed) {
  TempFolder folder;
  WriteFile(folder / "short", std::string_view("12345"));
  AtomicOutput out(folder / "Branded");

  const UniqueFd in = OpenFile(folder / "short", O_RDONLY);
  try {
    // Asks for 6 bytes of a file of 5. Reading at the end is no error to the system, so there is
    // no code to report and a plain runtime_error is expected. The name passed is only a label for
    // the message.
    out.CopyFrom(in.Get(), "short input", 6);
    ADD_FAILURE() << "copied past the end";
  } catch (const std::system_error&) {
    // system_error derives from runtime_error, so it has to be caught first; the other way round,
    // this branch could never be reached.
    ADD_FAILURE() << "an early end is no system error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "short input: the file got shorter while it was being read");
  }

  // The descriptor is open and valid, but reading from one opened only for writing fails with
  // EBADF, which gives a real read error without a broken disk.
  const UniqueFd writeOnly = OpenFile(folder / "short", O_WRONLY);
  try {
    out.CopyFrom(writeOnly.Get(), "write-only input", 1);
    ADD_FAILURE() << "read a write-only descriptor";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EBADF);
    EXPECT_EQ(std::string(e.what()),
              std::string("write-only input: read failed: ") + std::strerror(EBADF));
  }
}

}  // namespace
}  // namespace zarqenta::posix

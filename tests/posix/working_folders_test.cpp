// Where working copies go and what a killed run leaves: the folder of a file's identity in the
// first working folder that is safe and has room, the clean-up at the next start, and the
// deletion however the process ends.

#include "posix/working_folders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/failure.h"
#include "posix/abnormal_end.h"
#include "posix/file_lock.h"
#include "posix/runtime_folders.h"
#include "posix/sodium_cryptography.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using testing_support::FailureOf;
using testing_support::FileExists;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Thirty-two lower-case hexadecimal digits, a name IdentityFolder accepts; the refused ones are
// tried in OnlyAnIdentityNamesAFolder.
constexpr const char* kIdentity = "00112233445566778899aabbccddeeff";
constexpr std::int64_t kSmall = 1000;

TEST(IdentityFolder, TheFirstSafeFolderWithRoomHoldsAPrivateFolderOfTheIdentity) {
  TempFolder root;
  // Nothing exists under root yet, so this one call has to make both run and the identity's folder
  // inside it.
  const std::string folder = posix::IdentityFolder({root / "run"}, kIdentity, kSmall);
  EXPECT_EQ(folder, root / "run/" + kIdentity + "/");
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: all rights for the owner, none
  // for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Asked again, the same folder.
  EXPECT_EQ(posix::IdentityFolder({root / "run"}, kIdentity, kSmall), folder);
}

TEST(IdentityFolder, AnUnsafeOrFullFolderGivesWayToTheNext) {
  TempFolder root;
  TempFolder elsewhere;
  // The link leads to a real, writable folder, so being a link is the only thing that can rule it
  // out.
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (root / "link").c_str()), 0);
  WriteFile(root / "file", "not a folder");
  struct Case {
    const char* what;
    std::vector<std::string> folders;
    std::int64_t bytes;
    std::string chosen;  // empty: fails
    int failure;
  };
  // 2^62 bytes, about 4.6 million million million: more than a disk has free, yet still within a
  // signed 64-bit count.
  const std::int64_t kTooMuch = std::int64_t{1} << 62;
  // The last two cases tell the failures apart: when no folder passes the checks the error is
  // about access, and when folders pass but lack room it is a full disk.
  const Case cases[] = {
      {"a link, then a good one", {root / "link", root / "good"}, kSmall, root / "good/", 0},
      {"no folder there, then a good one",
       {root / "no/such", root / "good"},
       kSmall,
       root / "good/",
       0},
      {"a file, then a good one", {root / "file", root / "good"}, kSmall, root / "good/", 0},
      {"none safe", {root / "link", root / "file"}, kSmall, "", err::kPathFileAccess},
      {"safe but none with room", {root / "good", root / "other"}, kTooMuch, "", err::kDiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stays empty when IdentityFolder throws, which is why the path is compared only for cases
    // that name a chosen folder. A failure of 0 stands for a call that threw nothing.
    std::string got;
    EXPECT_EQ(FailureOf([&] { got = posix::IdentityFolder(c.folders, kIdentity, c.bytes); }),
              c.failure);
    if (!c.chosen.empty()) {
      EXPECT_EQ(got, c.chosen + kIdentity + "/");
    }
  }
  // Nothing was made through the link.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
}

TEST(IdentityFolder, TheCacheFolderComesAfterTheRuntimeFolderAndItsParentIsMade) {
  TempFolder root;
  ASSERT_EQ(::mkdir((root / "home").c_str(), 0700), 0);
  testing_support::ScopedEnvironment runtime("XDG_RUNTIME_DIR", root / "run");
  // With no XDG_CACHE_HOME to go by, the cache folder has to be worked out from HOME, as
  // home/.cache/zarqenta/.
  testing_support::ScopedEnvironment cache("XDG_CACHE_HOME", std::nullopt);
  testing_support::ScopedEnvironment home("HOME", root / "home");
  EXPECT_EQ(posix::DefaultWorkingFolders(),
            (std::vector<std::string>{root / "run/zarqenta/", root / "home/.cache/zarqenta/"}));
  // Only home was made beforehand, so .cache can exist here only because DefaultWorkingFolders
  // made it.
  EXPECT_TRUE(std::filesystem::is_directory(root / "home/.cache"));
}

TEST(IdentityFolder, OnlyAnIdentityNamesAFolder) {
  TempFolder root;
  // An identity becomes part of a path, so names that climb out or hold a slash must fail before a
  // folder is made. The last one is hexadecimal but for its closing g.
  for (const char* bad : {"", "..", "../x", "ABCDEF", "a/b", "0123456789abcdefg"}) {
    EXPECT_EQ(FailureOf([&] { posix::IdentityFolder({root / "run"}, bad, kSmall); }),
              err::kBadFileName)
        << bad;
  }
}

TEST(LeftCopies, AKilledRunsFolderGoesAndARunningOnesStays) {
  TempFolder root;
  const std::string instances = posix::PrepareWorkingFolder(root / "instances");
  const std::string running = "11111111111111111111111111111111";
  const std::string killed = "22222222222222222222222222222222";
  const std::vector<std::string> folders{root / "run", root / "cache"};
  const std::string runningCopy = posix::IdentityFolder(folders, running, kSmall) + "a.pdf";
  const std::string killedCopy = posix::IdentityFolder(folders, killed, kSmall) + "a.pdf";
  // The cache folder is passed alone, because with both folders in the list run would be chosen
  // first and nothing would be left in the cache.
  const std::string cachedCopy = posix::IdentityFolder({root / "cache"}, killed, kSmall) + "b.pdf";
  WriteFile(runningCopy, "shown");
  WriteFile(killedCopy, "left");
  WriteFile(cachedCopy, "left too");
  WriteFile(root / "run/notes.txt", "not a copy");
  // Holding the identity's lock is what marks a run as alive. The optional has to stay in scope
  // past RemoveLeftCopies, since letting go of the lock would turn the running copy into a left
  // one.
  std::optional<posix::FileLock> held = posix::FileLock::TryAcquire(
      posix::InstanceLockPath(instances, running), posix::FileLock::Kind::Exclusive, true);
  ASSERT_TRUE(held.has_value());

  posix::RemoveLeftCopies(folders, instances);
  EXPECT_TRUE(FileExists(runningCopy));
  EXPECT_FALSE(FileExists(killedCopy));
  // The identity's folder goes as well, not just the copy in it.
  EXPECT_FALSE(FileExists(root / "run/" + killed));
  EXPECT_FALSE(FileExists(cachedCopy));             // in every working folder
  EXPECT_TRUE(FileExists(root / "run/notes.txt"));  // only identities' folders are touched
  // The killed file's lock is free again at once.
  EXPECT_TRUE(posix::FileLock::TryAcquire(posix::InstanceLockPath(instances, killed),
                                          posix::FileLock::Kind::Exclusive, true)
                  .has_value());
}

TEST(LeftCopies, AFolderReachedThroughALinkIsPassedOver) {
  TempFolder root;
  TempFolder elsewhere;
  const std::string instances = posix::PrepareWorkingFolder(root / "instances");
  const std::string killed = "22222222222222222222222222222222";
  // The copy is made by its real path, and nobody holds a lock on its identity. Reached without a
  // link it would count as left behind, so the link alone must save it.
  const std::string theirs = posix::IdentityFolder({elsewhere / "z"}, killed, kSmall) + "a.pdf";
  WriteFile(theirs, "someone's");
  ASSERT_EQ(::symlink((elsewhere / "z").c_str(), (root / "run").c_str()), 0);
  posix::RemoveLeftCopies({root / "run"}, instances);
  EXPECT_TRUE(FileExists(theirs));
}

// The list of paths belongs to the process, not to a test, so it is emptied before and after each
// one. The destructor's body runs before folder_ is destroyed, so the paths are forgotten while
// their folder still exists.
class AbnormalEnd : public ::testing::Test {
 protected:
  AbnormalEnd() { posix::ForgetAbnormalEndPaths(); }
  ~AbnormalEnd() override { posix::ForgetAbnormalEndPaths(); }
  TempFolder folder_;
};

TEST_F(AbnormalEnd, TheAddedPathsGoAndAPathGoneAlreadyIsNoMatter) {
  WriteFile(folder_ / "a", "a");
  WriteFile(folder_ / "b", "b");
  posix::DeleteAtAbnormalEnd(folder_ / "a");
  posix::DeleteAtAbnormalEnd(folder_ / "a");  // once is enough
  posix::DeleteAtAbnormalEnd(folder_ / "b");
  posix::DeleteAtAbnormalEnd(folder_ / "gone");
  // Called directly, so the deletion can be checked without ending the test process.
  posix::RunAbnormalEndDeletion();
  EXPECT_FALSE(FileExists(folder_ / "a"));
  EXPECT_FALSE(FileExists(folder_ / "b"));
}

TEST_F(AbnormalEnd, TheListIsBounded) {
  // Paths 0 to 7 fill the list; the ninth is refused with an error, so a caller learns that its
  // file would not be deleted.
  for (int i = 0; i < 8; ++i) posix::DeleteAtAbnormalEnd(folder_ / std::to_string(i));
  EXPECT_EQ(FailureOf([&] { posix::DeleteAtAbnormalEnd(folder_ / "one more"); }),
            err::kInvalidCall);
  EXPECT_EQ(FailureOf([&] { posix::DeleteAtAbnormalEnd(std::string(5000, 'x')); }),
            err::kInvalidCall);
}

TEST_F(AbnormalEnd, EndingSignalsAndExitDeleteThePaths) {
  struct Case {
    const char* what;
    int signal;  // 0: the process calls exit(), as the toolkit does when the display goes
  };
  for (Case c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP},
                 Case{"exit", 0}}) {
    SCOPED_TRACE(c.what);
    const std::string copy = folder_ / (std::string("copy-") + c.what);
    WriteFile(copy, "document");
    // The ending has to happen in a child. The path is added there too, so the parent's own list
    // stays empty.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      posix::DeleteAtAbnormalEnd(copy);
      posix::DeleteAtSignalsAndExit();
      // A signal that ends the process never lets the next line run. If it were swallowed, the
      // child would exit with 7 and the WIFSIGNALED check below would fail.
      if (c.signal != 0) ::raise(c.signal);
      std::exit(7);
    }
    int status = 0;
    // The child deletes the copy while it is ending, so the file may be looked for only once the
    // child has been waited for.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(FileExists(copy));
    if (c.signal != 0) {
      // Ended as the signal ends a process, so whoever started it can tell.
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      // The deletion must not change the exit status the process asked for.
      EXPECT_EQ(WEXITSTATUS(status), 7);
    }
  }
}

TEST(Sodium, TheDigestOfPartsIsTheDigestOfTheirBytesInOrder) {
  posix::SodiumCryptography crypto;
  const std::vector<std::uint8_t> a{1, 2, 3}, b{4, 5}, whole{1, 2, 3, 4, 5}, other{1, 2, 3, 5, 4};
  // The spans only view the vectors above, which must outlive them.
  const std::span<const std::uint8_t> parts[] = {a, b};
  const std::span<const std::uint8_t> one[] = {whole};
  const std::span<const std::uint8_t> swapped[] = {other};
  // Where the parts are cut must not matter: {1,2,3} then {4,5} hashes like {1,2,3,4,5}, while
  // swapping the last two bytes gives another digest.
  EXPECT_EQ(crypto.GenericHash(parts), crypto.GenericHash(one));
  EXPECT_NE(crypto.GenericHash(parts), crypto.GenericHash(swapped));
  // One part with a null pointer and no length is still valid input, and gives a computed digest
  // rather than a value-initialised one.
  const std::span<const std::uint8_t> none[] = {std::span<const std::uint8_t>()};
  EXPECT_NE(crypto.GenericHash(none), Cryptography::Digest{});
}

}  // namespace
}  // namespace zarqenta

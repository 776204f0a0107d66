// Where working copies go and what a killed run leaves: the folder of a file's identity in the
// first working folder that is safe and has room, the clean-up at the next start, and the
// deletion however the process ends.

#include "posix/working_folders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/reader_messages.h"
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
  const std::string cachedCopy = posix::IdentityFolder({root / "cache"}, killed, kSmall) + "b.pdf";
  WriteFile(runningCopy, "shown");
  WriteFile(killedCopy, "left");
  WriteFile(cachedCopy, "left too");
  WriteFile(root / "run/notes.txt", "not a copy");
  std::optional<posix::FileLock> held = posix::FileLock::TryAcquire(
      posix::InstanceLockPath(instances, running), posix::FileLock::Kind::Exclusive, true);
  ASSERT_TRUE(held.has_value());
  // The running viewer locks its copy, as it does from its creation to its deletion.
  std::optional<posix::FileLock> shown =
      posix::FileLock::TryAcquire(runningCopy, posix::FileLock::Kind::Exclusive, false);
  ASSERT_TRUE(shown.has_value());

  posix::RemoveLeftCopies(folders, instances);
  EXPECT_TRUE(FileExists(runningCopy));
  EXPECT_FALSE(FileExists(killedCopy));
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

// Something another local user made beforehand where a folder of ours goes.
struct Hostile {
  const char* what;
  const char* why;  // as the refusal tells it
  // Makes it at `path`; false: it can't be made here (the reason is printed and the row skipped).
  bool (*make)(const std::string& path, const std::string& elsewhere);
};

bool ChownedAway(const std::string& path) {
  // Another user's folder can only be made by the administrator; elsewhere the row skips.
  if (::geteuid() != 0) {
    std::printf("another user's folder needs the tests to run as root: row skipped\n");
    return false;
  }
  return ::chown(path.c_str(), 65534, 65534) == 0;
}

const Hostile kHostile[] = {
    {"another user's folder", "belongs to another user",
     [](const std::string& path, const std::string&) {
       return ::mkdir(path.c_str(), 0700) == 0 && ChownedAway(path);
     }},
    {"another user's folder open to all (0777)", "belongs to another user",
     [](const std::string& path, const std::string&) {
       return ::mkdir(path.c_str(), 0777) == 0 && ::chmod(path.c_str(), 0777) == 0 &&
              ChownedAway(path);
     }},
    {"a symbolic link", "is a symbolic link",
     [](const std::string& path, const std::string& elsewhere) {
       return ::symlink(elsewhere.c_str(), path.c_str()) == 0;
     }},
    {"a file", "is not a folder",
     [](const std::string& path, const std::string&) {
       WriteFile(path, "not a folder");
       return true;
     }},
};

TEST(HostileFolders, EachGivesWayToAnotherFolderOrIsNamedInTheMessage) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    TempFolder root;
    TempFolder elsewhere;
    const std::string hostile = root / "zarqenta-instances";
    if (!h.make(hostile, elsewhere.Path())) continue;
    const std::string refusal = "The folder " + hostile + " " + h.why;

    // The instance locks take the next folder, or tell which one was refused and why.
    EXPECT_EQ(posix::PrepareFirstFolder({hostile, root / "cache-instances"}),
              root / "cache-instances/");
    Failure failure(0);
    try {
      (void)posix::PrepareFirstFolder({hostile});
    } catch (const Failure& f) {
      failure = f;
    }
    EXPECT_EQ(failure.Number(), err::kPathFileAccess);
    EXPECT_EQ(failure.Description(), refusal);
    // Met while the file is read, it is no fault of the file.
    const std::string message = StartFailureMessage(StartStep::ReadingFile, failure);
    EXPECT_EQ(message.find("This file can't be read"), std::string::npos) << message;
    EXPECT_NE(message.find("Error 75: " + refusal), std::string::npos) << message;

    // The working copies: the same, with every folder refused named.
    try {
      (void)posix::IdentityFolder({hostile, root / "no/such"}, kIdentity, kSmall);
      ADD_FAILURE() << "no folder was safe";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::kPathFileAccess);
      EXPECT_EQ(f.Description().find(refusal), 0u) << f.Description();
    }
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
  }
}

TEST(HostileFolders, AMemoryFolderNotTheReadersGivesWayOrIsNamed) {
  TempFolder disk;
  testing_support::ScopedEnvironment inMemory("TEST_TMPDIR", "/dev/shm");
  TempFolder shm;
  if (!posix::IsInMemory(shm.Path())) GTEST_SKIP() << "/dev/shm is not held in memory here";
  if (posix::IsInMemory(disk.Path())) GTEST_SKIP() << "the temporary folder is held in memory";
  const std::string ours = shm / ("zarqenta-" + std::to_string(::geteuid())) + "/";
  // The runtime folder on a disk is never a memory folder; in memory, it comes first and the
  // shared one still serves when it is not the reader's.
  EXPECT_EQ(posix::MemoryFolders(disk / "zarqenta/", shm.Path()), std::vector<std::string>{ours});
  ASSERT_EQ(::mkdir((shm / "run").c_str(), 0700), 0);
  EXPECT_EQ(posix::MemoryFolders(shm / "run/zarqenta/", shm.Path()),
            (std::vector<std::string>{shm / "run/zarqenta/", ours}));
  const std::string privatePrefix = "zarqenta-" + std::to_string(::geteuid()) + "-";
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    TempFolder elsewhere;
    const std::string hostile = shm / "run/zarqenta";
    std::filesystem::remove_all(hostile);
    if (!h.make(hostile, elsewhere.Path())) continue;
    EXPECT_EQ(posix::MemoryIdentityFolder({hostile, ours}, kIdentity, kSmall),
              ours + kIdentity + "/");
    // Alone, it gives way to a private folder beside it, of a name no one could take first:
    // the reader's own, 0700, in memory; the next start finds it among the memory folders.
    const std::string taken = posix::MemoryIdentityFolder({hostile}, kIdentity, kSmall);
    const std::string privateFolder =
        taken.substr(0, taken.size() - std::string_view(kIdentity).size() - 1);
    EXPECT_EQ(privateFolder.rfind(shm / ("run/" + privatePrefix), 0), 0u) << taken;
    EXPECT_EQ(privateFolder.size(), (shm / ("run/" + privatePrefix)).size() + 7) << taken;
    struct stat st {};
    ASSERT_EQ(::lstat(privateFolder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(posix::IsInMemory(privateFolder));
    const std::vector<std::string> found = posix::MemoryFolders(disk / "zarqenta/", shm / "run");
    EXPECT_NE(std::find(found.begin(), found.end(), privateFolder), found.end());
    std::filesystem::remove_all(privateFolder);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
    std::filesystem::remove_all(ours);
  }
  // Where no private folder can be made in memory beside it (here: it lies on a disk), the
  // folder refused is named, and no other folder is blamed.
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    TempFolder elsewhere;
    const std::string hostile = disk / "zarqenta";
    std::filesystem::remove_all(hostile);
    if (!h.make(hostile, elsewhere.Path())) continue;
    const std::string refusal = "The folder " + hostile + " " + h.why;
    try {
      (void)posix::MemoryIdentityFolder({hostile}, kIdentity, kSmall);
      ADD_FAILURE() << "no folder was safe";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::kPathFileAccess);
      EXPECT_EQ(f.Description(), refusal);
      const std::string message = StartFailureMessage(StartStep::WorkingCopy, f);
      EXPECT_NE(message.find("Error 75: " + refusal), std::string::npos) << message;
      EXPECT_EQ(message.find("runtime folder"), std::string::npos) << message;
    }
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
  }
}

// Two sessions of one user (two runtime folders, so two instance folders) share one memory
// folder: the second's clean-up goes by each copy's own lock, never by its own instance
// folder.
TEST(LeftCopies, ASecondSessionsCleanUpLeavesTheFirstsHeldCopy) {
  TempFolder first;
  TempFolder second;
  TempFolder memory;
  const std::string firstLocks = posix::PrepareWorkingFolder(first / "instances");
  const std::string secondLocks = posix::PrepareWorkingFolder(second / "instances");
  const std::string shown = "11111111111111111111111111111111";
  const std::string killed = "22222222222222222222222222222222";
  const std::string openElsewhere = "33333333333333333333333333333333";
  // The first session's viewer: its instance lock, its copy locked.
  std::optional<posix::FileLock> instance = posix::FileLock::TryAcquire(
      posix::InstanceLockPath(firstLocks, shown), posix::FileLock::Kind::Exclusive, true);
  ASSERT_TRUE(instance.has_value());
  const std::string shownCopy = posix::IdentityFolder({memory / "m"}, shown, kSmall) + "a.pdf";
  WriteFile(shownCopy, "shown");
  std::optional<posix::FileLock> copyLock =
      posix::FileLock::TryAcquire(shownCopy, posix::FileLock::Kind::Exclusive, false);
  ASSERT_TRUE(copyLock.has_value());
  // A copy of a file the first session holds too, beside one its killed run left.
  const std::string heldCopy =
      posix::IdentityFolder({memory / "m"}, openElsewhere, kSmall) + "held.pdf";
  const std::string leftCopy =
      posix::IdentityFolder({memory / "m"}, openElsewhere, kSmall) + "left.pdf";
  WriteFile(heldCopy, "shown");
  WriteFile(leftCopy, "left");
  std::optional<posix::FileLock> heldLock =
      posix::FileLock::TryAcquire(heldCopy, posix::FileLock::Kind::Shared, false);
  ASSERT_TRUE(heldLock.has_value());
  const std::string killedCopy = posix::IdentityFolder({memory / "m"}, killed, kSmall) + "a.pdf";
  WriteFile(killedCopy, "left");

  posix::RemoveLeftCopies({second / "run", memory / "m"}, secondLocks);
  EXPECT_TRUE(FileExists(shownCopy));
  EXPECT_TRUE(FileExists(heldCopy));
  EXPECT_FALSE(FileExists(leftCopy));
  EXPECT_FALSE(FileExists(killedCopy));
  EXPECT_FALSE(FileExists(memory / "m/" + killed));
  // Once the first viewer lets go, the next clean-up takes what it left.
  copyLock.reset();
  posix::RemoveLeftCopies({second / "run", memory / "m"}, secondLocks);
  EXPECT_FALSE(FileExists(memory / "m/" + shown));
}

TEST(LeftCopies, EmptyLockFilesAndIdentityFoldersGoUnlessHeld) {
  TempFolder root;
  const std::string locks = posix::PrepareWorkingFolder(root / "instances");
  const std::string running = "11111111111111111111111111111111";
  const std::string ended = "22222222222222222222222222222222";
  const std::string starting = "33333333333333333333333333333333";
  std::optional<posix::FileLock> held = posix::FileLock::TryAcquire(
      posix::InstanceLockPath(locks, running), posix::FileLock::Kind::Exclusive, true);
  ASSERT_TRUE(held.has_value());
  // A run that ended left its lock file and the name of its window.
  (void)posix::FileLock::TryAcquire(posix::InstanceLockPath(locks, ended),
                                    posix::FileLock::Kind::Exclusive, true);
  WriteFile(posix::InstanceLockPath(locks, ended) + ".window", "12345");
  WriteFile(locks + "notes.txt", "not a lock");
  // An identity folder left empty, and one a starting viewer holds before its copy is made.
  const std::string emptyFolder = posix::IdentityFolder({root / "run"}, ended, kSmall);
  std::optional<posix::FileLock> startingHold;
  const std::string startingFolder =
      posix::IdentityFolder({root / "run"}, starting, kSmall, &startingHold);
  ASSERT_TRUE(startingHold.has_value());

  posix::RemoveLeftCopies({root / "run"}, locks);
  EXPECT_TRUE(FileExists(posix::InstanceLockPath(locks, running)));
  EXPECT_FALSE(FileExists(posix::InstanceLockPath(locks, ended)));
  EXPECT_FALSE(FileExists(posix::InstanceLockPath(locks, ended) + ".window"));
  EXPECT_TRUE(FileExists(locks + "notes.txt"));
  EXPECT_FALSE(FileExists(emptyFolder));
  EXPECT_TRUE(FileExists(startingFolder));
  // The running viewer's lock is still the one its path names: a new start is refused.
  EXPECT_FALSE(posix::FileLock::TryAcquire(posix::InstanceLockPath(locks, running),
                                           posix::FileLock::Kind::Exclusive, true)
                   .has_value());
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

// The working folder in the user's local application data and the working copy in it, through
// the Windows file system as the program's start uses it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "container/document_state.h"
#include "container/extraction.h"
#include "sim/branded_files.h"
#include "support/held_file.h"
#include "support/test_helpers.h"
#include "win32/bcrypt_cryptography.h"
#include "win32/instance_mutex.h"
#include "win32/system_calls.h"
#include "win32/win32_file_system.h"
#include "win32/working_folders.h"

namespace zarqenta::win32 {
namespace {

using testing::NamesIn;
using testing_support::Bytes;
using testing_support::FailureOf;
using testing_support::FileExists;
using testing_support::HeldElsewhere;
using testing_support::ReadFile;
using testing_support::ScopedEnvironment;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Made only of lowercase hex digits, as InstanceMutexName and WorkingFolder want an identity.
constexpr const char* kIdentity = "00112233445566778899aabbccddeeff";

// A user's local application data in a temporary folder whose name lies outside the Basic
// Multilingual Plane, and a branded file in it.
class LocalAppData : public ::testing::Test {
 protected:
  // The initializers build on each other: local_ needs folder_, and the variable needs local_. The
  // body then makes the folder, since the tests expect the program to add only its own folder
  // below it.
  LocalAppData()
      : local_(folder_ / "AppData \xF0\x9D\x92\x9F"),
        environment_("LOCALAPPDATA", local_),
        ownFile_(folder_ / "Manual.exe") {
    std::filesystem::create_directory(testing_support::Path8(local_));
    WriteFile(ownFile_, sim::BrandedBytes(sim::Settings()));
  }
  std::string Zarqenta() const { return local_ + "\\Zarqenta\\"; }

  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse, so the environment setting ends before the folder it points to.
  TempFolder folder_;
  std::string local_;
  ScopedEnvironment environment_;
  std::string ownFile_;
};

TEST_F(LocalAppData, TheWorkingFolderIsMadeThereAndHoldsAFolderPerIdentity) {
  EXPECT_EQ(DefaultWorkingFolder(), Zarqenta());
  Win32FileSystem files;
  EXPECT_EQ(files.WorkingFolder(kIdentity, 100), Zarqenta() + kIdentity + "\\");
  EXPECT_EQ(NamesIn(local_), std::vector<std::string>{"Zarqenta"});
  // The folder's only entry is the identity, so nothing else was made on the way.
  EXPECT_EQ(NamesIn(Zarqenta()), std::vector<std::string>{kIdentity});
  // Asked again, it is taken as it is.
  EXPECT_EQ(files.WorkingFolder(kIdentity, 100), Zarqenta() + kIdentity + "\\");
  // An identity becomes part of a path, so one that could climb out of the working folder is
  // refused before any folder is made from it.
  EXPECT_EQ(FailureOf([&] { (void)files.WorkingFolder("../elsewhere", 100); }), err::kBadFileName);
}

TEST_F(LocalAppData, AStartWritesTheCopyThereAndItsEndTakesItAway) {
  Win32FileSystem files({ownFile_, {}});
  BcryptCryptography crypto;
  DocumentState state;
  // The calls build on one another: the settings are read first, the identity is worked out next,
  // and ExtractDocument uses both to choose the folder and the name of the copy.
  LoadSettingsBlock(files, state);
  IdentifyFile(files, crypto, state);
  ASSERT_EQ(state.identity.size(), 32u);
  ExtractDocument(files, crypto, state);
  const std::string copy = Zarqenta() + state.identity + "\\manual.pdf";
  EXPECT_EQ(state.workingCopyPath, copy);
  EXPECT_EQ(ReadFile(copy), sim::SmallDocument());
  // Held from its creation on: another program may read it, none may write it.
  EXPECT_TRUE(HeldElsewhere::Possible(copy, HeldElsewhere::Kind::Shared));
  // Kept from writers, the copy stays what was extracted for as long as the program shows it.
  EXPECT_FALSE(HeldElsewhere::Possible(copy, HeldElsewhere::Kind::Exclusive));
  DeleteWorkingCopy(files, state);
  EXPECT_FALSE(FileExists(copy));
}

TEST_F(LocalAppData, ACopyHeldByAnotherProgramFailsTheStartWith70AndStaysAsItIs) {
  Win32FileSystem files({ownFile_, {}});
  BcryptCryptography crypto;
  DocumentState state;
  LoadSettingsBlock(files, state);
  IdentifyFile(files, crypto, state);
  // Asking for the folder makes it, so a file can be put where the extraction will want to write.
  const std::string copy = files.WorkingFolder(state.identity, 0) + "manual.pdf";
  WriteFile(copy, "shown");
  {
    const HeldElsewhere holder(copy, HeldElsewhere::Kind::Shared);
    EXPECT_EQ(FailureOf([&] { ExtractDocument(files, crypto, state); }), err::kPermissionDenied);
    EXPECT_EQ(ReadFile(copy), (Bytes{'s', 'h', 'o', 'w', 'n'}));
  }
  // The same state is used again after the failure, so a refused extraction must leave it fit for
  // another try. This time the old "shown" is replaced by the document.
  ExtractDocument(files, crypto, state);
  EXPECT_EQ(ReadFile(copy), sim::SmallDocument());
  DeleteWorkingCopy(files, state);
}

TEST_F(LocalAppData, AWorkingCopyNamedAsADeviceWritesNothing) {
  for (const std::string name :
       {"CON", "nul.pdf", "COM1", "lpt1.txt", "manual.pdf.", "manual.pdf:hidden"}) {
    auto settings = sim::Settings();
    // This setting gives the working copy its name, so the text comes from the branded file and
    // not from the user.
    brand::SetSetting(settings, "exename", Value::Text(name));
    // The branded file is written anew for each name, and the file system, cryptography and state
    // are made afresh, so no pass rests on the one before.
    WriteFile(ownFile_, sim::BrandedBytes(settings));
    Win32FileSystem files({ownFile_, {}});
    BcryptCryptography crypto;
    DocumentState state;
    LoadSettingsBlock(files, state);
    IdentifyFile(files, crypto, state);
    EXPECT_EQ(FailureOf([&] { ExtractDocument(files, crypto, state); }), err::kBadFileName) << name;
    // The folder for the identity is looked up with the state's own identity. A name cut short by
    // Windows, such as "manual.pdf" from "manual.pdf.", would show up in this list.
    EXPECT_EQ(NamesIn(Zarqenta() + state.identity), std::vector<std::string>{}) << name;
  }
}

TEST_F(LocalAppData, AWorkingFolderThatIsALinkOrAFileIsNotUsed) {
  TempFolder elsewhere;
  // The link stands exactly where the program wants its folder. Following it would put document
  // copies in a place chosen by whoever made the link.
  if (!testing::MakeSymbolicLink(elsewhere.Path(), local_ + "\\Zarqenta", true) ||
      !testing::IsReparsePoint(local_ + "\\Zarqenta")) {
    GTEST_SKIP() << "this system makes no symbolic links for the test";
  }
  Win32FileSystem files;
  EXPECT_EQ(FailureOf([&] { (void)files.WorkingFolder(kIdentity, 0); }), err::kPathFileAccess);
  // The refusal must come before a folder for the identity is made, since one made through the
  // link would appear here.
  EXPECT_EQ(NamesIn(elsewhere.Path()), std::vector<std::string>{});
}

TEST_F(LocalAppData, AFileInThePlaceOfTheFolderOrNoUsableLocalAppDataIsRefused) {
  WriteFile(local_ + "\\Zarqenta", "not a folder");
  Win32FileSystem files;
  EXPECT_EQ(FailureOf([&] { (void)files.WorkingFolder(kIdentity, 0); }), err::kPathFileAccess);
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("relative\\AppData")}) {
    // Each value hides the fixture's setting for one pass: first the variable is absent, then it
    // holds a relative path, which would depend on the current folder.
    const ScopedEnvironment unset("LOCALAPPDATA", value);
    EXPECT_EQ(FailureOf([] { (void)DefaultWorkingFolder(); }), err::kPathFileAccess);
  }
  // Only the last folder of a path may be made, so a missing parent is a failure and is not filled
  // in.
  EXPECT_EQ(FailureOf([&] { (void)PrepareWorkingFolder(folder_ / "no\\such"); }),
            err::kPathNotFound);
}

TEST_F(LocalAppData, WhatAKilledRunLeftGoesUnlessItsFileIsStillOpenSomewhere) {
  Win32FileSystem files;
  // Three folders for three cases: "0a" belongs to nobody, "0b" to a running instance, and "0c"
  // has its file open elsewhere.
  const std::string left = files.WorkingFolder("0a", 0);
  WriteFile(left + "manual.pdf", "left");
  const std::string running = files.WorkingFolder("0b", 0);
  WriteFile(running + "manual.pdf", "shown");
  const std::string held = files.WorkingFolder("0c", 0);
  WriteFile(held + "manual.pdf", "theirs");
  WriteFile(Zarqenta() + "notes.txt", "not an identity");
  // The mutex is what marks "0b" as running, since its copy is not held open by anyone here.
  const std::optional<InstanceMutex> instance = InstanceMutex::TryTake("0b");
  ASSERT_TRUE(instance.has_value());
  {
    const HeldElsewhere holder(held + "manual.pdf", HeldElsewhere::Kind::Exclusive);
    files.RemoveLeftCopies();
    // Only "0a" goes in the first pass. A copy that cannot be removed does not stop the pass with
    // a failure, and "notes.txt" stays because its name is no identity.
    EXPECT_EQ(NamesIn(Zarqenta()), (std::vector<std::string>{"0b", "0c", "notes.txt"}));
    EXPECT_EQ(ReadFile(held + "manual.pdf"), (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
  }
  // The holder let go and no run has that file: it goes too. The running one stays.
  files.RemoveLeftCopies();
  EXPECT_EQ(NamesIn(Zarqenta()), (std::vector<std::string>{"0b", "notes.txt"}));
  EXPECT_EQ(ReadFile(running + "manual.pdf"), (Bytes{'s', 'h', 'o', 'w', 'n'}));
}

}  // namespace
}  // namespace zarqenta::win32

// Files by number on Windows handles: the working copy opened with no sharing, its names,
// its removal, and what others may do with it.

#include "win32/win32_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "support/held_file.h"
#include "support/test_helpers.h"
#include "win32/system_calls.h"

namespace zarqenta::win32 {
namespace {

using testing::NamesIn;
using testing_support::Bytes;
using testing_support::FailureOf;
using testing_support::FileExists;
using testing_support::HeldElsewhere;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

const std::string kNonBmpName = "\xF0\x9D\x92\x9F manual \xF0\x9F\x93\x84.pdf";

TEST(Win32Files, EachNameWindowsReadsOtherwiseIsRefusedBeforeAnythingIsOpened) {
  TempFolder folder;
  Win32Files files;
  // Device names count in either case and with an extension, and Windows would drop a final dot or
  // space or open a stream after a colon. Each of these would lead to something other than a file
  // of that name.
  for (const std::string name : {"CON", "nul", "NUL.txt", "com1.pdf", "LPT9", "CONOUT$",
                                 "manual.pdf.", "manual.pdf ", "manual.pdf:stream", "a?b"}) {
    EXPECT_EQ(FailureOf([&] { files.Open(kWorkingCopy, folder / name, FileMode::Write); }),
              err::kBadFileName)
        << name;
    // The number was not left open by the refused call, so asking its length fails too.
    EXPECT_EQ(FailureOf([&] { (void)files.Length(kWorkingCopy); }), err::kBadFileName) << name;
  }
  // Nothing was made in the folder: no stream, no file of a shortened name.
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{});
}

TEST(Win32Files, ADeviceOrAFolderOpenedForReadingIsNoFile) {
  TempFolder folder;
  Win32Files files;
  // Opened for reading, "NUL" gets past the name check that stops it for writing, and is refused
  // for what it turns out to be. The two cases below tell a missing file in a folder that exists
  // from a missing folder on the way.
  EXPECT_EQ(FailureOf([&] { files.Open(kOwnFile, "NUL", FileMode::Read); }), err::kPathFileAccess);
  EXPECT_EQ(FailureOf([&] { files.Open(kOwnFile, folder.Path(), FileMode::Read); }),
            err::kPathFileAccess);
  EXPECT_EQ(FailureOf([&] { files.Open(kOwnFile, folder / "missing", FileMode::Read); }),
            err::kFileNotFound);
  EXPECT_EQ(FailureOf([&] { files.Open(kOwnFile, folder / "no/such", FileMode::Read); }),
            err::kPathNotFound);
}

TEST(Win32Files, ANameOutsideTheBasicPlaneIsWrittenAndReadUnderThatName) {
  TempFolder folder;
  Win32Files files;
  const Bytes bytes = testing_support::RandomBytes(3000, 7);
  files.Open(kWorkingCopy, folder / kNonBmpName, FileMode::Write);
  files.WriteBytes(kWorkingCopy, 1, bytes);
  files.Close(kWorkingCopy);
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{kNonBmpName});
  files.Open(kOwnFile, folder / kNonBmpName, FileMode::Read);
  EXPECT_EQ(files.Length(kOwnFile), 3000);
  // Positions count from 1, so position 1001 is the byte at index 1000, and five bytes end before
  // index 1005.
  files.Seek(kOwnFile, 1001);
  EXPECT_EQ(files.ReadBytes(kOwnFile, 5), Bytes(bytes.begin() + 1000, bytes.begin() + 1005));
  EXPECT_EQ(ReadFile(folder / kNonBmpName), bytes);
}

TEST(Win32Files, ACopyOpenForWritingLetsNoOneInAndIsNeverTruncatedOnOpen) {
  TempFolder folder;
  const std::string copy = folder / "manual.pdf";
  WriteFile(copy, "left from before");
  Win32Files files;
  files.Open(kWorkingCopy, copy, FileMode::Write);
  // "left from before" is 16 bytes long. Were the file cut on opening, the length would be 0, and
  // a copy that turned out to belong to someone else would already be lost.
  EXPECT_EQ(files.Length(kWorkingCopy), 16);
  EXPECT_FALSE(HeldElsewhere::Possible(copy, HeldElsewhere::Kind::Shared));
  EXPECT_FALSE(HeldElsewhere::Possible(copy, HeldElsewhere::Kind::Exclusive));
  // A second table of the same process is no different from another program.
  Win32Files other;
  // Windows checks sharing for each handle, not for each process, so a second table here stands in
  // for a second program.
  EXPECT_EQ(FailureOf([&] { other.Open(kWorkingCopy, copy, FileMode::Write); }),
            err::kPermissionDenied);

  // Shared: others may read it, and no one may write it.
  files.SetLength(kWorkingCopy, 4);
  // From here the number no longer keeps readers out. The length is cut to 4 beforehand, so the
  // reader below sees just "left".
  files.ShareLock(kWorkingCopy);
  EXPECT_TRUE(HeldElsewhere::Possible(copy, HeldElsewhere::Kind::Shared));
  EXPECT_FALSE(HeldElsewhere::Possible(copy, HeldElsewhere::Kind::Exclusive));
  EXPECT_EQ(ReadFile(copy), (Bytes{'l', 'e', 'f', 't'}));
  // The table still reads it.
  files.Seek(kWorkingCopy, 1);
  EXPECT_EQ(files.ReadBytes(kWorkingCopy, 4), (Bytes{'l', 'e', 'f', 't'}));
}

TEST(Win32Files, ACopyHeldByAnotherProgramIsRefusedWith70AndLeftAsItIs) {
  TempFolder folder;
  const std::string copy = folder / "manual.pdf";
  WriteFile(copy, "theirs");
  Win32Files files;
  for (auto kind : {HeldElsewhere::Kind::Shared, HeldElsewhere::Kind::Exclusive}) {
    // The holder lives for one pass of the loop, so each kind of hold is tried alone and nothing
    // holds the file after the loop.
    const HeldElsewhere holder(copy, kind);
    EXPECT_EQ(FailureOf([&] { files.Open(kWorkingCopy, copy, FileMode::Write); }),
              err::kPermissionDenied);
    // Read while the holder still has the file: the refused opening neither cut it nor wrote to
    // it.
    EXPECT_EQ(ReadFile(copy), (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
  }
  files.Open(kWorkingCopy, copy, FileMode::Write);  // let go: taken
}

TEST(Win32Files, ALinkAtTheCopyIsNotFollowed) {
  TempFolder folder;
  const std::string precious = folder / "precious";
  WriteFile(precious, "keep");
  const std::string copy = folder / "manual.pdf";
  // Both questions are needed: if the call succeeded without making a reparse point, the test
  // would open a plain file and say nothing about links.
  if (!testing::MakeSymbolicLink(precious, copy, false) || !testing::IsReparsePoint(copy)) {
    GTEST_SKIP() << "this system makes no symbolic links for the test";
  }
  Win32Files files;
  // Following the link would hand the table a file outside its control, which a later write or
  // removal would hit. The refusal has to come from the opening itself, and the target keeps its
  // bytes.
  EXPECT_EQ(FailureOf([&] { files.Open(kWorkingCopy, copy, FileMode::Write); }),
            err::kPermissionDenied);
  EXPECT_EQ(ReadFile(precious), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST(Win32Files, RemovingACopyOpenForWritingTakesItAwayWhenItsNumberCloses) {
  TempFolder folder;
  const std::string copy = folder / "manual.pdf";
  Win32Files files;
  files.Open(kWorkingCopy, copy, FileMode::Write);
  files.WriteBytes(kWorkingCopy, 1, Bytes(100, 'x'));
  // The file is still open under its number here, so the removal must work along with the table's
  // own handle. The name is only expected to be gone after Close.
  files.Remove(copy);
  files.Close(kWorkingCopy);
  EXPECT_FALSE(FileExists(copy));

  // Shared, it goes by its name; removed by someone else already, it is what the removal
  // wanted (53 where Windows tells the removal is under way, nothing where Wine does not).
  files.Open(kWorkingCopy, copy, FileMode::Write);
  files.ShareLock(kWorkingCopy);
  files.Remove(copy);
  // FailureOf gives 0 when nothing is thrown, which is why 0 stands for a second removal that
  // passed quietly.
  const int again = FailureOf([&] { files.Remove(copy); });
  EXPECT_TRUE(again == 0 || again == err::kFileNotFound) << again;
  files.Close(kWorkingCopy);
  EXPECT_FALSE(FileExists(copy));
}

TEST(Win32Files, WhatCanNotBeRemovedSaysWhy) {
  TempFolder folder;
  Win32Files files;
  EXPECT_EQ(FailureOf([&] { files.Remove(folder / "missing"); }), err::kFileNotFound);
  EXPECT_EQ(FailureOf([&] { files.Remove(folder.Path()); }), err::kPathFileAccess);
  const std::string readOnly = folder / "read-only.pdf";
  WriteFile(readOnly, "x");
  testing::SetReadOnly(readOnly, true);
  // The attribute alone blocks the removal, since nothing has the file open. It is cleared
  // afterwards so that the file is an ordinary one again.
  EXPECT_EQ(FailureOf([&] { files.Remove(readOnly); }), err::kPermissionDenied);
  testing::SetReadOnly(readOnly, false);
  const std::string held = folder / "held.pdf";
  WriteFile(held, "x");
  {
    // The inner block ends the hold before the last removal, which shows that the hold was the
    // only obstacle.
    const HeldElsewhere holder(held, HeldElsewhere::Kind::Exclusive);
    EXPECT_EQ(FailureOf([&] { files.Remove(held); }), err::kPermissionDenied);
  }
  files.Remove(held);
  EXPECT_FALSE(FileExists(held));
}

TEST(Win32Files, NumbersPositionsAndLengthsFollowTheFileTableRules) {
  TempFolder folder;
  Win32Files files;
  const std::string path = folder / "f.bin";
  // 0 and 256 are both refused as numbers, with the same failure as an empty path.
  EXPECT_EQ(FailureOf([&] { files.Open(0, path, FileMode::Write); }), err::kBadFileName);
  EXPECT_EQ(FailureOf([&] { files.Open(256, path, FileMode::Write); }), err::kBadFileName);
  EXPECT_EQ(FailureOf([&] { files.Open(kWorkingCopy, "", FileMode::Write); }), err::kBadFileName);
  files.Open(kWorkingCopy, path, FileMode::Write);
  EXPECT_EQ(FailureOf([&] { files.Open(kWorkingCopy, path, FileMode::Write); }),
            err::kFileAlreadyOpen);
  // Four bytes from position 3 fill positions 3 to 6, which makes the length 6 and leaves 1 and 2
  // as the gap.
  files.WriteBytes(kWorkingCopy, 3, Bytes{1, 2, 3, 4});
  EXPECT_EQ(files.Length(kWorkingCopy), 6);  // the gap reads as zeros
  files.Seek(kWorkingCopy, 1);
  // The bytes at positions 1 to 4 are 0, 0, 1, 2. Read with the lowest byte first they give
  // 0x02010000, and the position moves on to 5.
  EXPECT_EQ(files.ReadInt32(kWorkingCopy), 0x02010000);
  EXPECT_EQ(files.Position(kWorkingCopy), 5);
  // Only positions 5 and 6 are left, so asking for three bytes fails instead of giving two.
  EXPECT_EQ(FailureOf([&] { (void)files.ReadBytes(kWorkingCopy, 3); }), err::kInputPastEnd);
  EXPECT_EQ(FailureOf([&] { files.Seek(kWorkingCopy, 0); }), err::kBadRecordNumber);
  files.SetLength(kWorkingCopy, 2);
  EXPECT_EQ(files.Length(kWorkingCopy), 2);
  // A large copy goes in bounded pieces and arrives whole.
  const Bytes big = testing_support::RandomBytes(3 * (1 << 20) + 17, 3);
  WriteFile(folder / "big.bin", big);
  files.Open(kOwnFile, folder / "big.bin", FileMode::Read);
  // Copies from position 2 to the end, 3,145,744 bytes, to position 1 of the target. The target's
  // position afterwards is one past that count, which equals the size of the source.
  files.CopyBytes(kOwnFile, 2, static_cast<std::int64_t>(big.size()) - 1, kWorkingCopy, 1);
  EXPECT_EQ(files.Position(kWorkingCopy), static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(FailureOf([&] {
              // Asks for one byte more than the source has from position 2. The content checked at
              // the end holds whether the failed call wrote nothing or wrote the same bytes again.
              files.CopyBytes(kOwnFile, 2, static_cast<std::int64_t>(big.size()), kWorkingCopy, 1);
            }),
            err::kInputPastEnd);
  files.Close(kWorkingCopy);
  EXPECT_EQ(ReadFile(path), Bytes(big.begin() + 1, big.end()));
}

}  // namespace
}  // namespace zarqenta::win32

#include "container/extraction.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/failure.h"
#include "native_platform.h"
#include "support/file_test_support.h"
#include "support/held_file.h"

namespace zarqenta {
namespace {

using testing_support::BlockBuilder;
using testing_support::BrandedFile;
using testing_support::Bytes;
using testing_support::FailureOf;
using testing_support::FileExists;
using testing_support::HeldElsewhere;
using testing_support::Path8;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Files by number on real files, whose range copy may be made to fail part-way, as a disk
// that fills up does.
class CopyFailingFiles : public native::PlatformFiles {
 public:
  void CopyBytes(int from, std::int64_t fromPosition, std::int64_t count, int to,
                 std::int64_t toPosition) override {
    if (!failWith)
      return native::PlatformFiles::CopyBytes(from, fromPosition, count, to, toPosition);
    native::PlatformFiles::CopyBytes(from, fromPosition, count / 2, to, toPosition);
    throw Failure(*failWith);
  }
  std::optional<int> failWith;
};

// The file system of the platform on real files, as extraction needs it.
class FileHost : public FileSystem {
 public:
  FileHost(std::string ownFile, std::string workingFolder)
      : ownFile_(std::move(ownFile)), workingFolder_(std::move(workingFolder)) {}

  Files& FileTable() override { return files_; }
  std::string OwnFilePath() override { return ownFile_; }
  std::string WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override {
    ++workingFolderCalls;
    return native::IdentityFolder({workingFolder_}, identity, bytesNeeded);
  }
  void RemoveLeftCopies() override { throw std::logic_error("not in these tests"); }
  void DeleteAtAbnormalEnd(const std::string& path) override { abnormalEnd.push_back(path); }
  void DeleteFile(const std::string& path) override { native::RemoveFile(files_, path); }

  CopyFailingFiles files_;
  int workingFolderCalls = 0;
  std::vector<std::string> abnormalEnd;

 private:
  std::string ownFile_;
  std::string workingFolder_;
};

// The identity the tests give their files: extraction takes it as the start worked it out.
constexpr const char* kIdentity = "00112233445566778899aabbccddeeff";

// Every byte value, several times over, in an order that is not sorted.
Bytes AllByteValues() {
  Bytes out;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 256; ++i) out.push_back(static_cast<std::uint8_t>((i * 7 + round) % 256));
  }
  return out;
}

class Extraction : public ::testing::Test {
 protected:
  Extraction() : host_(folder_ / "Manual", folder_ / "work") {}

  // Writes the branded file with the document behind a 300-byte image and loads its
  // settings; `withRegion` adds the entries for the document's real region.
  void Brand(const Bytes& document, BlockBuilder settings, bool withRegion = true) {
    image_ = Bytes(300, 0xCC);
    document_ = document;
    if (withRegion) {
      settings.Int32("fileposition", static_cast<std::int32_t>(image_.size() + 1));
      settings.Int32("filesize", static_cast<std::int32_t>(document.size()));
    }
    WriteFile(folder_ / "Manual", BrandedFile(image_, document_, settings.Build()));
    LetGo();
    LoadSettingsBlock(host_, state_);
    state_.identity = kIdentity;
  }
  void Brand(const Bytes& document, const std::string& exename = "manual.pdf") {
    Brand(document, BlockBuilder().Text("exename", exename));
  }

  // The identity's folder, and where the working copy of a name goes in it.
  std::string IdentityFolder() const { return folder_ / "work/" + kIdentity; }
  std::string CopyNamed(const std::string& name) const { return IdentityFolder() + "/" + name; }
  std::string WorkingCopy() const { return CopyNamed("manual.pdf"); }

  // Both numbers are free after a failed extraction.
  void ExpectFilesClosed() {
    EXPECT_EQ(FailureOf([&] { (void)host_.files_.Length(kOwnFile); }), err::kBadFileName);
    EXPECT_EQ(FailureOf([&] { (void)host_.files_.Length(kWorkingCopy); }), err::kBadFileName);
  }
  // After one that went through, the own file is closed and the copy still held.
  void ExpectCopyHeld() {
    EXPECT_EQ(FailureOf([&] { (void)host_.files_.Length(kOwnFile); }), err::kBadFileName);
    EXPECT_EQ(host_.files_.Length(kWorkingCopy), static_cast<std::int64_t>(document_.size()));
    EXPECT_TRUE(state_.workingCopyHeld);
  }
  // Lets go of a copy an extraction holds, as the viewer's unload would, without deleting it.
  void LetGo() {
    host_.files_.Close(kWorkingCopy);
    state_.workingCopyHeld = false;
  }

  TempFolder folder_;
  FileHost host_;
  native::PlatformCryptography crypto_;
  DocumentState state_;
  Bytes image_;
  Bytes document_;
};

TEST_F(Extraction, EveryByteValueReachesTheWorkingCopy) {
  Brand(AllByteValues());
  ExtractDocument(host_, crypto_, state_);
  EXPECT_EQ(state_.workingCopyName, "manual.pdf");
  EXPECT_EQ(state_.workingCopyPath, WorkingCopy());
  EXPECT_EQ(ReadFile(WorkingCopy()), AllByteValues());
  ExpectCopyHeld();
  // From its creation on it goes however the process ends.
  EXPECT_EQ(host_.abnormalEnd, std::vector<std::string>{WorkingCopy()});
}

TEST_F(Extraction, ACopyThatFailsPartWayIsDeletedAgain) {
  Brand(AllByteValues());
  host_.files_.failWith = err::kDiskFull;
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kDiskFull);
  EXPECT_FALSE(FileExists(WorkingCopy()));
  EXPECT_TRUE(state_.workingCopyPath.empty());
  ExpectFilesClosed();
}

TEST_F(Extraction, DeletingTheCopyLetsGoOfItAndAGoneCopyIsFine) {
  Brand(AllByteValues());
  ExtractDocument(host_, crypto_, state_);
  DeleteWorkingCopy(host_, state_);
  EXPECT_FALSE(FileExists(WorkingCopy()));
  ExpectFilesClosed();

  // Deleted by someone else while it was shown: what the deletion wanted.
  Brand(AllByteValues());
  ExtractDocument(host_, crypto_, state_);
  std::filesystem::remove(Path8(WorkingCopy()));
  EXPECT_EQ(FailureOf([&] { DeleteWorkingCopy(host_, state_); }), 0);
  ExpectFilesClosed();

  // Any other failure passes on, and the copy stays held.
  Brand(AllByteValues());
  ExtractDocument(host_, crypto_, state_);
  state_.workingCopyPath = IdentityFolder();  // a folder: unlink refuses it
  EXPECT_EQ(FailureOf([&] { DeleteWorkingCopy(host_, state_); }), err::kPathFileAccess);
  EXPECT_TRUE(state_.workingCopyHeld);
}

TEST_F(Extraction, TheCopyIsLockedFromCreationToDeletion) {
  Brand(AllByteValues());
  ExtractDocument(host_, crypto_, state_);
  // Shared while held: another reader may look, no one may write.
  EXPECT_FALSE(HeldElsewhere::Possible(WorkingCopy(), HeldElsewhere::Kind::Exclusive));
  EXPECT_TRUE(HeldElsewhere::Possible(WorkingCopy(), HeldElsewhere::Kind::Shared));
}

TEST_F(Extraction, TheNameIsUsedExactlyAsStored) {
  Brand(Bytes{'%', 'P', 'D', 'F'}, "Report 2024 (final).PDF.bin");
  ExtractDocument(host_, crypto_, state_);
  EXPECT_EQ(ReadFile(CopyNamed("Report 2024 (final).PDF.bin")), (Bytes{'%', 'P', 'D', 'F'}));
}

TEST_F(Extraction, EmptyDocumentMakesAnEmptyCopy) {
  Brand(Bytes{});
  ExtractDocument(host_, crypto_, state_);
  ASSERT_TRUE(FileExists(WorkingCopy()));
  EXPECT_TRUE(ReadFile(WorkingCopy()).empty());
}

TEST_F(Extraction, ALeftoverCopyIsReplacedWhole) {
  Brand(AllByteValues());
  native::PrepareWorkingFolder(folder_ / "work");
  native::PrepareWorkingFolder(IdentityFolder());
  WriteFile(WorkingCopy(), Bytes(5000, 'X'));
  ExtractDocument(host_, crypto_, state_);
  EXPECT_EQ(ReadFile(WorkingCopy()), AllByteValues());

  // A shorter leftover is overwritten from its first byte as well.
  LetGo();
  WriteFile(WorkingCopy(), Bytes(3, 'Y'));
  ExtractDocument(host_, crypto_, state_);
  EXPECT_EQ(ReadFile(WorkingCopy()), AllByteValues());
}

TEST_F(Extraction, ARegionPastTheEndFailsBeforeTheCopyIsTouched) {
  // The region starts at the document but runs far past the end of the file.
  Brand(Bytes(100, 'd'),
        BlockBuilder()
            .Text("exename", "manual.pdf")
            .Int32("filesize", 1 << 30)
            .Int32("fileposition", 301),
        false);
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kInputPastEnd);
  EXPECT_EQ(state_.workingCopyName, "manual.pdf");
  EXPECT_FALSE(FileExists(WorkingCopy()));
  ExpectFilesClosed();

  native::PrepareWorkingFolder(folder_ / "work");
  native::PrepareWorkingFolder(IdentityFolder());
  WriteFile(WorkingCopy(), Bytes{'o', 'l', 'd'});
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kInputPastEnd);
  EXPECT_EQ(ReadFile(WorkingCopy()), (Bytes{'o', 'l', 'd'}));
}

TEST_F(Extraction, RegionAndSizeRules) {
  struct Case {
    const char* what;
    std::optional<std::int32_t> size;
    std::optional<std::int32_t> position;
    int number;
  };
  const std::int32_t end = 300 + 64 + 9;  // the document ends here; the record follows
  const std::vector<Case> cases = {
      {"position 0", 10, 0, err::kBadRecordNumber},
      {"position negative", 10, -1, err::kBadRecordNumber},
      {"position missing", 10, std::nullopt, err::kBadRecordNumber},
      {"size negative", -1, 301, err::kInvalidCall},
      {"position past the end", 0, 1 << 30, err::kInputPastEnd},
      {"size past the end", 1 << 30, 301, err::kInputPastEnd},
      {"largest size", 2147483647, 2147483647, err::kInputPastEnd},
      {"size missing: an empty copy", std::nullopt, 301, 0},
      {"a region reaching into the record", 70, 301, 0},
      {"the record and the settings", 200, end - 100, 0},
  };
  for (const Case& c : cases) {
    BlockBuilder settings;
    settings.Text("exename", "manual.pdf");
    if (c.size) settings.Int32("filesize", *c.size);
    if (c.position) settings.Int32("fileposition", *c.position);
    Brand(Bytes(64, 'd'), settings, false);
    EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), c.number) << c.what;
    if (c.number == 0) LetGo();
    ExpectFilesClosed();
    if (c.number == 0) {
      const Bytes file = ReadFile(folder_ / "Manual");
      const std::size_t from = static_cast<std::size_t>(c.position.value_or(1) - 1);
      const std::size_t size = static_cast<std::size_t>(c.size.value_or(0));
      EXPECT_EQ(ReadFile(WorkingCopy()), Bytes(file.begin() + static_cast<long>(from),
                                               file.begin() + static_cast<long>(from + size)))
          << c.what;
    }
    std::filesystem::remove(Path8(WorkingCopy()));
  }
}

TEST_F(Extraction, SettingsReadAsNumbersFromOtherTypes) {
  // A text that reads as a number is taken; one that does not fails with 13.
  Brand(AllByteValues(),
        BlockBuilder()
            .Text("exename", "manual.pdf")
            .Text("filesize", " 16 ")
            .Int16("fileposition", 301),
        false);
  ExtractDocument(host_, crypto_, state_);
  EXPECT_EQ(ReadFile(WorkingCopy()), Bytes(document_.begin(), document_.begin() + 16));

  Brand(AllByteValues(),
        BlockBuilder()
            .Text("exename", "manual.pdf")
            .Text("filesize", "many")
            .Int32("fileposition", 301),
        false);
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kTypeMismatch);
  ExpectFilesClosed();
}

TEST_F(Extraction, AWorkingCopyHeldElsewhereFailsWith70) {
  Brand(AllByteValues());
  native::PrepareWorkingFolder(folder_ / "work");
  native::PrepareWorkingFolder(IdentityFolder());
  const Bytes shown = {'s', 'h', 'o', 'w', 'n'};
  WriteFile(WorkingCopy(), shown);
  for (auto kind : {HeldElsewhere::Kind::Shared, HeldElsewhere::Kind::Exclusive}) {
    const HeldElsewhere holder(WorkingCopy(), kind);
    EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kPermissionDenied);
    EXPECT_EQ(ReadFile(WorkingCopy()), shown);
    ExpectFilesClosed();
  }
  // Once the holder lets go, the extraction goes through.
  ExtractDocument(host_, crypto_, state_);
  EXPECT_EQ(ReadFile(WorkingCopy()), AllByteValues());
}

TEST_F(Extraction, ANameThatIsNotAPlainFileNameWritesNothing) {
  const std::vector<std::string> names = {
      "../x", "a/b", "a\\b", ".", "..", std::string("a\0b", 3), "/etc/passwd", "x/", "\\",
  };
  for (const std::string& name : names) {
    Brand(AllByteValues(), name);
    EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kBadFileName)
        << name;
    EXPECT_EQ(state_.workingCopyName, name);
    ExpectFilesClosed();
  }
  // Nothing was written anywhere, and the folder was not even prepared.
  EXPECT_EQ(host_.workingFolderCalls, 0);
  EXPECT_FALSE(FileExists(folder_ / "x"));
  EXPECT_FALSE(FileExists(folder_ / "work"));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(Path8(folder_.Path()))) {
    left.push_back(testing_support::Utf8Of(e.path().filename()));
  }
  EXPECT_EQ(left, std::vector<std::string>{"Manual"});
}

TEST_F(Extraction, AMissingNameFailsOnTheFolderItself) {
  Brand(AllByteValues(), BlockBuilder());
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kPathFileAccess);
  EXPECT_EQ(state_.workingCopyName, "");
  ExpectFilesClosed();
  Brand(AllByteValues(), "");
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kPathFileAccess);
}

TEST_F(Extraction, TheNameIsSetWhenTheOwnFileIsMissing) {
  Brand(AllByteValues());
  std::filesystem::remove(Path8(folder_ / "Manual"));
  state_.workingCopyName.clear();
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kFileNotFound);
  EXPECT_EQ(state_.workingCopyName, "manual.pdf");
  ExpectFilesClosed();
}

TEST_F(Extraction, AnOpenNumberIsLeftAlone) {
  // A number already open elsewhere fails the extraction with 55 and stays open.
  Brand(AllByteValues());
  host_.files_.Open(kWorkingCopy, folder_ / "other", FileMode::Write);
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kFileAlreadyOpen);
  EXPECT_EQ(FailureOf([&] { (void)host_.files_.Length(kOwnFile); }), err::kBadFileName);
  EXPECT_EQ(host_.files_.Length(kWorkingCopy), 0);
  host_.files_.Close(kWorkingCopy);
}

// What only POSIX systems have: symbolic links, modes and owners. The Windows platform's own
// tests have the reparse-point cases (Wine makes none, so there they skip).
#ifndef _WIN32
TEST_F(Extraction, ASymbolicLinkAtTheWorkingCopyIsNotFollowed) {
  Brand(AllByteValues());
  native::PrepareWorkingFolder(folder_ / "work");
  native::PrepareWorkingFolder(IdentityFolder());
  const Bytes precious = {'k', 'e', 'e', 'p'};
  WriteFile(folder_ / "precious", precious);
  ASSERT_EQ(::symlink((folder_ / "precious").c_str(), WorkingCopy().c_str()), 0);
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kPermissionDenied);
  EXPECT_EQ(ReadFile(folder_ / "precious"), precious);
  ExpectFilesClosed();

  // A dangling link creates nothing at its target either.
  std::filesystem::remove(Path8(WorkingCopy()));
  ASSERT_EQ(::symlink((folder_ / "planted").c_str(), WorkingCopy().c_str()), 0);
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host_, crypto_, state_); }), err::kPermissionDenied);
  EXPECT_FALSE(FileExists(folder_ / "planted"));
}

class WorkingFolder : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(WorkingFolder, CreatedPrivate) {
  const std::string path = folder_ / "work";
  EXPECT_EQ(native::PrepareWorkingFolder(path), path + "/");
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  // Prepared again, it is taken as it is.
  EXPECT_EQ(native::PrepareWorkingFolder(path + "/"), path + "/");
}

TEST_F(WorkingFolder, ALooserFolderOfOursIsMadePrivate) {
  const std::string path = folder_ / "work";
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  native::PrepareWorkingFolder(path);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WorkingFolder, UnsafeFoldersFailWith75) {
  const std::string real = folder_ / "real";
  ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(real.c_str(), (folder_ / "link").c_str()), 0);
  WriteFile(folder_ / "file", {1});
  EXPECT_EQ(FailureOf([&] { native::PrepareWorkingFolder(folder_ / "link"); }),
            err::kPathFileAccess);
  EXPECT_EQ(FailureOf([&] { native::PrepareWorkingFolder(folder_ / "link/"); }),
            err::kPathFileAccess);
  EXPECT_EQ(FailureOf([&] { native::PrepareWorkingFolder(folder_ / "file"); }),
            err::kPathFileAccess);
  EXPECT_EQ(FailureOf([&] { native::PrepareWorkingFolder(folder_ / "no/such"); }),
            err::kPathNotFound);

  // An extraction into a symbolic-link folder writes nothing through it.
  FileHost host(folder_ / "Manual", folder_ / "link");
  native::PlatformCryptography crypto;
  DocumentState state;
  Bytes document = AllByteValues();
  WriteFile(folder_ / "Manual",
            BrandedFile(Bytes(10, 0), document,
                        BlockBuilder()
                            .Text("exename", "manual.pdf")
                            .Int32("filesize", static_cast<std::int32_t>(document.size()))
                            .Int32("fileposition", 11)
                            .Build()));
  LoadSettingsBlock(host, state);
  state.identity = kIdentity;
  EXPECT_EQ(FailureOf([&] { ExtractDocument(host, crypto, state); }), err::kPathFileAccess);
  EXPECT_FALSE(FileExists(real + "/" + kIdentity));
}

TEST_F(WorkingFolder, AFolderOfSomeoneElseFailsWith75) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the administrator to give a folder away";
  const std::string path = folder_ / "theirs";
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  EXPECT_EQ(FailureOf([&] { native::PrepareWorkingFolder(path); }), err::kPathFileAccess);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

#endif  // _WIN32

}  // namespace
}  // namespace zarqenta

// Paths past Windows' 260 characters: given to the file calls in the \\?\ form, made absolute
// and normalized first.

#include "win32/long_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "support/test_helpers.h"
#include "win32/system_calls.h"
#include "win32/wide_text.h"
#include "win32/win32_files.h"

namespace zarqenta::win32 {
namespace {

using testing_support::Bytes;
using testing_support::FailureOf;
using testing_support::TempFolder;

TEST(LongPath, TheFormsOfAnAbsolutePathTakeTheirPrefixOnce) {
  struct Case {
    std::wstring absolute;
    std::wstring prefixed;
  };
  const Case cases[] = {
      {L"C:\\Users\\a\\manual.pdf", L"\\\\?\\C:\\Users\\a\\manual.pdf"},
      {L"\\\\server\\share\\manual.pdf", L"\\\\?\\UNC\\server\\share\\manual.pdf"},
      {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
      {L"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrefixedPath(c.absolute), c.prefixed) << Utf8(c.absolute);
  }
}

TEST(LongPath, AShortPathIsGivenAsItIsALongOneAbsoluteNormalizedAndPrefixed) {
  EXPECT_EQ(LongPath("manual.pdf"), L"manual.pdf");
  EXPECT_EQ(LongPath("C:/a/../b.pdf"), L"C:/a/../b.pdf");
  const std::string part(60, 'd');
  // This path is 321 characters as asked. Its .. cancels one of the five 60-character parts, which
  // leaves 257 before the prefix, and the prefix is expected all the same.
  const std::string asked =
      "C:/" + part + "/" + part + "/../" + part + "/" + part + "/" + part + "/manual.pdf";
  const std::wstring expected = L"\\\\?\\C:\\" + Wide(part) + L"\\" + Wide(part) + L"\\" +
                                Wide(part) + L"\\" + Wide(part) + L"\\manual.pdf";
  EXPECT_EQ(LongPath(asked), expected);
  // The byte FF never occurs in UTF-8, so a long name holding it must fail as a bad file name.
  EXPECT_EQ(FailureOf([] { (void)LongPath(std::string(300, 'a') + "\xFF"); }), err::kBadFileName);
}

TEST(LongPath, AFileAtAPathOf300CharactersIsWrittenReadAndRemoved) {
  TempFolder folder;
  std::string path = folder.Path();
  std::vector<std::string> folders;
  // Each round adds 41 characters and makes that one folder, since its parent must already exist.
  while (path.size() < 260) {
    path += "\\" + std::string(40, 'f');
    ASSERT_TRUE(testing::MakeFolder(path)) << path.size();
    folders.push_back(path);
  }
  // The 5 counts the backslash and ".pdf": from a folder path of 270 characters, 25 letters bring
  // the whole to 300.
  path += "\\" + std::string(300 - path.size() - 5, 'm') + ".pdf";
  ASSERT_EQ(path.size(), 300u);
  Win32Files files;
  const Bytes bytes = testing_support::RandomBytes(5000, 3);
  files.Open(kWorkingCopy, path, FileMode::Write);
  files.WriteBytes(kWorkingCopy, 1, bytes);
  files.Close(kWorkingCopy);
  files.Open(kOwnFile, path, FileMode::Read);
  // A length of exactly 5000 shows that position 1, used for the write, is the file's first byte.
  EXPECT_EQ(files.Length(kOwnFile), 5000);
  EXPECT_EQ(files.ReadBytes(kOwnFile, 5000), bytes);
  files.Close(kOwnFile);
  files.Remove(path);
  EXPECT_FALSE(testing::ExistsAtAnyLength(path));
  // The folders too, deepest first: the temporary folder's own clean-up stops at the limit.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    EXPECT_TRUE(testing::RemoveEmptyFolder(*it)) << it->size();
  }
}

}  // namespace
}  // namespace zarqenta::win32

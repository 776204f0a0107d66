// The reading places kept between runs and the reader's preferences, in real files of a
// temporary folder: a place kept is recalled, the newest of 500 kept and the oldest dropped;
// a file missing, damaged, too large, a link or open to others holds no place and never fails;
// the folder and the file are the user's alone.

#include "posix/reading_places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "posix/reader_preferences.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"

namespace zarqenta::posix {
namespace {

using testing_support::WriteFile;

std::string ReadFile(const std::string& path) {
  const testing_support::Bytes bytes = testing_support::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// A 32-digit identity made of a number.
std::string Identity(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%032x", n);
  return text;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReadingPlaces, APlaceKeptIsRecalledAndTheFolderAndFileAreTheUsersAlone) {
  testing_support::TempFolder folder;
  const std::string state = folder / "state/zarqenta/";
  ReadingPlaces places(state);
  EXPECT_EQ(places.Recall(Identity(1)), std::nullopt) << "nothing kept yet, nothing made";
  EXPECT_FALSE(std::filesystem::exists(state));

  places.Keep(Identity(1), ReadingPlace{7, 130});
  places.Keep(Identity(2), ReadingPlace{2, 55.5});
  places.Keep(Identity(1), ReadingPlace{9, 100});  // the same file again: its place replaced
  EXPECT_EQ(places.Recall(Identity(1)), (ReadingPlace{9, 100}));
  EXPECT_EQ(places.Recall(Identity(2)), (ReadingPlace{2, 55.5}));
  EXPECT_EQ(places.Recall(Identity(3)), std::nullopt);
  EXPECT_EQ(ModeOf(state), 0700u);
  EXPECT_EQ(ModeOf(state + "places"), 0600u);
  // Only the identity, the page and the zoom: no name, title or path.
  EXPECT_EQ(ReadFile(state + "places"),
            "zarqenta places 1\n" + Identity(2) + " 2 55.5\n" + Identity(1) + " 9 100\n");
}

TEST(ReadingPlaces, FiveHundredAreKeptTheOneLeftLongestAgoDroppedFirst) {
  testing_support::TempFolder folder;
  ReadingPlaces places(folder / "z/");
  for (int n = 0; n < 500; ++n) places.Keep(Identity(n), ReadingPlace{n + 1, 100});
  // Reopened, the first file becomes the newest: the second is now the oldest.
  places.Keep(Identity(0), ReadingPlace{3, 100});
  places.Keep(Identity(500), ReadingPlace{1, 90});
  EXPECT_EQ(places.Recall(Identity(0)), (ReadingPlace{3, 100}));
  EXPECT_EQ(places.Recall(Identity(1)), std::nullopt);
  EXPECT_EQ(places.Recall(Identity(2)), (ReadingPlace{3, 100}));
  EXPECT_EQ(places.Recall(Identity(500)), (ReadingPlace{1, 90}));
  const std::string text = ReadFile(folder / "z/places");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 501) << "a header and 500 places";
}

TEST(ReadingPlaces, AFileThatIsNoneOfOursHoldsNoPlaceAndIsReplacedByTheNextKeep) {
  const std::string good = "zarqenta places 1\n" + Identity(1) + " 4 100\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"another header", "zarqenta places 2\n" + Identity(1) + " 4 100\n"},
      {"cut short", good.substr(0, good.size() - 3)},
      {"a page of 0", "zarqenta places 1\n" + Identity(1) + " 0 100\n"},
      {"a zoom that is no number", "zarqenta places 1\n" + Identity(1) + " 4 nan\n"},
      {"an identity in capitals", "zarqenta places 1\n" + std::string(32, 'A') + " 4 100\n"},
      {"a line beside the good one", good + "garbage\n"},
      {"binary noise", std::string("\0\xff\x01zarqenta", 12)},
      {"too large to be ours", good + std::string(300 * 1024, '#')},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "z").c_str(), 0700), 0);
    WriteFile(folder / "z/places", c.text);
    ReadingPlaces places(folder / "z/");
    EXPECT_EQ(places.Recall(Identity(1)), std::nullopt);
    places.Keep(Identity(2), ReadingPlace{5, 100});
    EXPECT_EQ(places.Recall(Identity(2)), (ReadingPlace{5, 100}));
    EXPECT_EQ(places.Recall(Identity(1)), std::nullopt);
  }
}

TEST(ReadingPlaces, LinksAndFoldersOthersMayEnterAreNotTrusted) {
  testing_support::TempFolder folder;
  // The places file a link to a good file elsewhere: not read, and not written through.
  ASSERT_EQ(::mkdir((folder / "z").c_str(), 0700), 0);
  WriteFile(folder / "elsewhere", "zarqenta places 1\n" + Identity(1) + " 4 100\n");
  ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), (folder / "z/places").c_str()), 0);
  ReadingPlaces places(folder / "z/");
  EXPECT_EQ(places.Recall(Identity(1)), std::nullopt);
  places.Keep(Identity(2), ReadingPlace{5, 100});
  EXPECT_EQ(ReadFile(folder / "elsewhere"), "zarqenta places 1\n" + Identity(1) + " 4 100\n");

  // The folder itself a link: nothing is kept in it.
  testing_support::TempFolder other;
  ASSERT_EQ(::mkdir((other / "real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((other / "real").c_str(), (other / "z").c_str()), 0);
  ReadingPlaces linked(other / "z/");
  linked.Keep(Identity(2), ReadingPlace{5, 100});
  EXPECT_FALSE(std::filesystem::exists(other / "real/places"));

  // A folder of ours that others may enter is made private again before the file is written.
  testing_support::TempFolder open;
  ASSERT_EQ(::mkdir((open / "z").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((open / "z").c_str(), 0777), 0);
  ReadingPlaces widened(open / "z/");
  widened.Keep(Identity(2), ReadingPlace{5, 100});
  EXPECT_EQ(ModeOf(open / "z"), 0700u);
  EXPECT_EQ(widened.Recall(Identity(2)), (ReadingPlace{5, 100}));
}

TEST(ReadingPlaces, WhatCannotBeKeptIsLostWithoutAFailure) {
  testing_support::TempFolder folder;
  ReadingPlaces none("");
  none.Keep(Identity(1), ReadingPlace{2, 100});
  EXPECT_EQ(none.Recall(Identity(1)), std::nullopt);
  ReadingPlaces places(folder / "z/");
  places.Keep("not an identity", ReadingPlace{2, 100});
  places.Keep(Identity(1), ReadingPlace{0, 100});
  places.Keep(Identity(2), ReadingPlace{2, -5});
  EXPECT_FALSE(std::filesystem::exists(folder / "z/places"));
  // A folder that can't be made (its parent is a file).
  WriteFile(folder / "file", "x");
  ReadingPlaces under(folder / "file/z/");
  under.Keep(Identity(1), ReadingPlace{2, 100});
  EXPECT_EQ(under.Recall(Identity(1)), std::nullopt);
}

TEST(ReaderPreferences, ResumeIsOnUnlessTheReaderSaysOtherwise) {
  struct Case {
    const char* what;
    std::optional<std::string> text;  // nullopt: no file
    bool resumes;
  };
  const Case cases[] = {
      {"no file", std::nullopt, true},
      {"an empty file", "", true},
      {"resume=false", "resume=false\n", false},
      {"blanks and letter case", "  Resume =  FALSE \r\n", false},
      {"no, off, 0", "resume=off\n", false},
      {"the last line of a name wins", "resume=false\nresume=true\n", true},
      {"a comment is no setting", "# resume=false\n", true},
      {"another name", "resumes=false\n", true},
      {"a value that is no truth value", "resume=later\n", true},
      {"no newline at the end", "theme=dark\nresume=0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempFolder folder;
    if (c.text) WriteFile(folder / "zarqenta.conf", *c.text);
    EXPECT_EQ(ReaderPreferences(folder / "zarqenta.conf").Truth("resume", true), c.resumes);
  }
}

}  // namespace
}  // namespace zarqenta::posix

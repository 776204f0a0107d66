// The publishers' keys a reader has seen, in real files of a temporary folder: what is kept is
// recalled as it was, in its order; the folder and the file are the user's alone, replaced
// whole; a file missing, damaged, hostile, too large or a link holds nothing and never fails;
// what is written stays within the bounds.

#include "posix/publisher_keys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_helpers.h"

namespace zarqenta::posix {
namespace {

using testing_support::WriteFile;

// A key of 64 hexadecimal digits made of a number.
std::string Key(int n) {
  std::string text = std::to_string(n);
  return std::string(64 - text.size(), 'a') + text;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(PublisherKeys, WhatIsKeptIsRecalledInItsOrderByTheUserAlone) {
  testing_support::TempFolder folder;
  const std::string state = folder / "state/zarqenta/";
  PublisherKeys keys(state);
  EXPECT_TRUE(keys.Recall().empty());
  EXPECT_FALSE(std::filesystem::exists(state)) << "nothing kept yet, nothing made";

  // Any bytes a caption may hold, a line's end and a zero among them.
  const std::vector<SeenPublisher> seen{
      {Key(1), {"Annual report", std::string("two\nlines\0and", 13)}},
      {Key(2), {"Price list"}},
  };
  keys.Keep(seen);
  EXPECT_EQ(keys.Recall(), seen);
  EXPECT_EQ(ModeOf(state), 0700u);
  EXPECT_EQ(ModeOf(state + "publishers"), 0600u);
  // Replaced whole, with no temporary file left beside it.
  keys.Keep({seen[1]});
  EXPECT_EQ(keys.Recall(), std::vector<SeenPublisher>{seen[1]});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(state), {}), 1);
}

TEST(PublisherKeys, ADamagedOrHostileFileHoldsNothing) {
  const std::string key = "key " + Key(1) + "\n";
  const std::string header = "zarqenta publishers 1\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"another header", "zarqenta publishers 2\n" + key + "name 41\n"},
      {"cut short", header + key + "name 41"},
      {"a key too short", header + "key abc\nname 41\n"},
      {"a key in capitals", header + "key " + std::string(64, 'A') + "\nname 41\n"},
      {"a name before any key", header + "name 41\n" + key + "name 41\n"},
      {"a key without a name", header + key + "key " + Key(2) + "\nname 41\n"},
      {"a last key without a name", header + key},
      {"a key twice", header + key + "name 41\n" + key + "name 42\n"},
      {"a name twice", header + key + "name 41\nname 41\n"},
      {"an odd name", header + key + "name 414\n"},
      {"an empty name", header + key + "name \n"},
      {"a name past its bound",
       header + key + "name " + std::string(2 * kMostNameBytes + 2, '4') + "\n"},
      {"another line", header + key + "name 41\nplace 1\n"},
      {"a carriage return", header + key + "name 41\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(ParsePublisherKeys(c.text).empty());
  }
  std::string names = header + key;
  for (std::size_t i = 0; i <= kMostNamesPerPublisher; ++i) {
    names += "name " + std::string(4, "0123456789abcdef"[i % 16]) + std::to_string(10 + i) + "\n";
  }
  EXPECT_TRUE(ParsePublisherKeys(names).empty()) << "more names under a key than the bound";
  std::string many = header;
  for (std::size_t i = 0; i <= kMostSeenPublishers; ++i) {
    many += "key " + Key(static_cast<int>(i)) + "\nname 41\n";
  }
  EXPECT_TRUE(ParsePublisherKeys(many).empty()) << "more keys than the bound";
  EXPECT_EQ(ParsePublisherKeys(header + key + "name 41\n"),
            (std::vector<SeenPublisher>{{Key(1), {"A"}}}));

  // On disk: too large, a link, not a plain file.
  testing_support::TempFolder folder;
  const std::string state = folder / "zarqenta/";
  std::filesystem::create_directories(state);
  ::chmod(state.c_str(), 0700);
  PublisherKeys keys(state);
  WriteText(state + "publishers",
            header + key + "name 41\n" + std::string(PublisherKeys::kLargestFile, '\n'));
  EXPECT_TRUE(keys.Recall().empty());
  WriteText(folder / "elsewhere", header + key + "name 41\n");
  std::filesystem::remove(state + "publishers");
  std::filesystem::create_symlink(folder / "elsewhere", state + "publishers");
  EXPECT_TRUE(keys.Recall().empty());
  std::filesystem::remove(state + "publishers");
  std::filesystem::create_directory(state + "publishers");
  EXPECT_TRUE(keys.Recall().empty());
  keys.Keep({{Key(1), {"A"}}});  // can't replace a folder: lost, and nothing fails
}

TEST(PublisherKeys, WhatIsWrittenStaysWithinTheBoundsTheOldestLeftOut) {
  std::vector<SeenPublisher> seen;
  for (int i = 0; i < static_cast<int>(kMostSeenPublishers) + 3; ++i) {
    seen.push_back({Key(i), {"File " + std::to_string(i)}});
  }
  // A publisher not of the file's form is left out, the others kept.
  seen.insert(seen.begin() + 5, SeenPublisher{"not a key", {"X"}});
  std::vector<SeenPublisher> back = ParsePublisherKeys(PublisherKeysText(seen));
  ASSERT_EQ(back.size(), kMostSeenPublishers);
  EXPECT_EQ(back.front().key, Key(3));
  EXPECT_EQ(back.back(), seen.back());

  // Names as long as they may be, under as many keys as there may be: the text fits its bound
  // by leaving the keys seen longest ago out.
  std::vector<SeenPublisher> large;
  for (int i = 0; i < static_cast<int>(kMostSeenPublishers); ++i) {
    SeenPublisher p{Key(i), {}};
    for (std::size_t n = 0; n < kMostNamesPerPublisher; ++n) {
      p.captions.push_back(std::to_string(n) + std::string(kMostNameBytes - 4, 'x'));
    }
    large.push_back(std::move(p));
  }
  const std::string text = PublisherKeysText(large);
  EXPECT_LE(text.size(), PublisherKeys::kLargestFile);
  back = ParsePublisherKeys(text);
  ASSERT_FALSE(back.empty());
  EXPECT_LT(back.size(), large.size());
  EXPECT_EQ(back.back(), large.back());
}

}  // namespace
}  // namespace zarqenta::posix

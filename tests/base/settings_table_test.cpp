// The settings table's rows hold together: what the viewer, the tool and the publisher take
// from it would otherwise go wrong quietly (a name read under another's row, an option declared
// twice, a setting no viewer version claims).

#include "base/settings_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/format_version.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using testing_support::Lower;

TEST(SettingsTable, NamesAreUniqueInAnyLetterCase) {
  std::set<std::string> seen;
  for (const SettingRow* row : kSettingRows) {
    EXPECT_FALSE(row->name.empty());
    EXPECT_TRUE(seen.insert(Lower(row->name)).second) << row->name;
  }
}

TEST(SettingsTable, EveryRowHasATypeAndAVersionAViewerOfThisBuildReads) {
  for (const SettingRow* row : kSettingRows) {
    SCOPED_TRACE(std::string(row->name));
    EXPECT_LE(static_cast<int>(row->type), static_cast<int>(SettingType::kBoolean));
    EXPECT_GE(row->since, 1);
    EXPECT_LE(row->since, kViewerFormatVersion);
    // MinimumViewer exists from format 2 on: nothing before it can be refused by an older viewer.
    if (row->older == WhenOlder::kRefuses) {
      EXPECT_GE(row->since, 2);
    }
  }
}

TEST(SettingsTable, EveryPlainOptionIsATextWithItsOwnNameAndHelp) {
  std::set<std::string> plainOptions;
  std::set<std::string> formKeys;
  for (const SettingRow* row : kSettingRows) {
    SCOPED_TRACE(std::string(row->name));
    switch (row->optionKind) {
      case OptionKind::kNone:
        EXPECT_TRUE(row->option.empty());
        break;
      case OptionKind::kCode:
        EXPECT_TRUE(row->option.starts_with("--"));
        EXPECT_TRUE(row->help.empty()) << "the code that declares it gives its help";
        break;
      case OptionKind::kPlain:
        EXPECT_TRUE(row->option.starts_with("--"));
        EXPECT_EQ(row->type, SettingType::kText);
        EXPECT_FALSE(row->help.empty());
        EXPECT_FALSE(row->valueName.empty());
        EXPECT_TRUE(plainOptions.insert(std::string(row->option)).second) << row->option;
        break;
    }
    if (!row->formKey.empty()) {
      EXPECT_EQ(row->optionKind, OptionKind::kPlain);
      EXPECT_FALSE(row->formLabel.empty());
      EXPECT_TRUE(formKeys.insert(std::string(row->formKey)).second) << row->formKey;
    }
  }
  // A plain option is never the name of an option the code declares.
  for (const SettingRow* row : kSettingRows) {
    if (row->optionKind == OptionKind::kCode) {
      EXPECT_EQ(plainOptions.count(std::string(row->option)), 0u) << row->option;
    }
  }
}

TEST(SettingsTable, ExactlyThePasswordIsHidden) {
  for (const SettingRow* row : kSettingRows) {
    EXPECT_EQ(row->shown == Shown::kHidden, row == &setting::kPassword) << row->name;
  }
}

}  // namespace
}  // namespace zarqenta

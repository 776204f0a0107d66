// The reader's state on the desktop: the places kept in the reader's state folder and the
// preference read from the reader's configuration, as a run finds them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/qt_reader_state.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"

namespace zarqenta::desktop {
namespace {

// The reader's folders pointed at a temporary folder for the test, and put back after.
class ReaderFolders {
 public:
  explicit ReaderFolders(const std::string& root)
      : state_(Saved("XDG_STATE_HOME")), config_(Saved("XDG_CONFIG_HOME")) {
    ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  }
  ~ReaderFolders() {
    Restore("XDG_STATE_HOME", state_);
    Restore("XDG_CONFIG_HOME", config_);
  }
  ReaderFolders(const ReaderFolders&) = delete;
  ReaderFolders& operator=(const ReaderFolders&) = delete;

 private:
  static std::optional<std::string> Saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::optional<std::string> state_, config_;
};

TEST(QtReaderState, APlaceKeptInOneRunIsRecalledInTheNextByItsIdentityAlone) {
  testing_support::TempFolder folder;
  ReaderFolders folders(folder.Path());
  {
    QtReaderState run;
    EXPECT_EQ(run.RecallPlace("a1b2"), std::nullopt);
    run.KeepPlace("a1b2", ReadingPlace{7, 150});
  }
  QtReaderState next;
  EXPECT_EQ(next.RecallPlace("a1b2"), (ReadingPlace{7, 150}));
  EXPECT_EQ(next.RecallPlace("c3d4"), std::nullopt);
}

TEST(QtReaderState, TheReaderResumesUnlessTheConfigurationSaysNotAskedAgainEachTime) {
  testing_support::TempFolder folder;
  ReaderFolders folders(folder.Path());
  QtReaderState reader;
  EXPECT_TRUE(reader.ReaderResumes());  // no configuration at all
  std::filesystem::create_directories(folder.Path() + "/config/zarqenta");
  testing_support::WriteFile(folder.Path() + "/config/zarqenta/zarqenta.conf", "resume = off\n");
  EXPECT_FALSE(reader.ReaderResumes());
  testing_support::WriteFile(folder.Path() + "/config/zarqenta/zarqenta.conf", "resume=yes\n");
  EXPECT_TRUE(reader.ReaderResumes());
}

}  // namespace
}  // namespace zarqenta::desktop

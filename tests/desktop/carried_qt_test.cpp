// Whether the system's Qt can show a portable viewer's page in a web process: every Qt library
// that process loads there, each of 6.4 or later, as its real file is named; and a viewer on the
// carried Qt with no such system refuses a web view rather than load a web engine.

#include "web/carried_qt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "support/temp_folder.h"

namespace zarqenta::desktop {
namespace {

const std::vector<std::string> kNeeded = {
    "libQt6Core",         "libQt6Gui",           "libQt6Widgets",         "libQt6Pdf",
    "libQt6PrintSupport", "libQt6WebEngineCore", "libQt6WebEngineWidgets"};

// A library folder where each needed library is its soname linked to a file of `version`, the
// one named by `other` (when given) of `otherVersion` instead, or missing for an empty one.
void MakeFolder(const std::string& folder, const std::string& version,
                const std::string& other = "", const std::string& otherVersion = "") {
  for (const std::string& name : kNeeded) {
    const std::string real = name == other ? otherVersion : version;
    if (real.empty()) continue;
    testing_support::WriteFile(folder + "/" + name + ".so." + real, std::string_view("elf"));
    std::filesystem::create_symlink(name + ".so." + real, folder + "/" + name + ".so.6");
  }
}

TEST(SystemWebEngine, IsTakenOnlyWithEveryQtLibraryOf64OrLater) {
  struct Case {
    const char* what;
    std::string version, other, otherVersion;
    bool available;
  };
  for (const Case& c : {
           Case{"6.4.2 throughout", "6.4.2", "", "", true},
           Case{"6.8.2 throughout", "6.8.2", "", "", true},
           Case{"6.10 throughout", "6.10.0", "", "", true},
           Case{"a web engine of 6.3", "6.4.2", "libQt6WebEngineCore", "6.3.1", false},
           Case{"no web engine", "6.4.2", "libQt6WebEngineWidgets", "", false},
           Case{"no QtPdf", "6.4.2", "libQt6Pdf", "", false},
           Case{"Qt 6.2 throughout", "6.2.4", "", "", false},
           Case{"a name with no minor number", "6.4.2", "libQt6Core", "6.x.1", false},
       }) {
    testing_support::TempFolder dir;
    MakeFolder(dir.Path(), c.version, c.other, c.otherVersion);
    EXPECT_EQ(SystemWebEngineAvailable({dir.Path()}), c.available) << c.what;
  }
}

TEST(SystemWebEngine, IsFoundAcrossTheSystemsFolders) {
  testing_support::TempFolder first, second;
  MakeFolder(first.Path(), "6.4.2", "libQt6WebEngineCore", "");
  MakeFolder(second.Path(), "", "libQt6WebEngineCore", "6.4.2");
  EXPECT_FALSE(SystemWebEngineAvailable({first.Path()}));
  EXPECT_TRUE(SystemWebEngineAvailable({first.Path(), second.Path()}));
}

TEST(SystemWebEngine, NoWebViewsRefuseAViewAsAnEngineThatCantStart) {
  NoWebViews views;
  try {
    views.NewView(nullptr);
    FAIL() << "a view was made";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), WebEngineFailure().Number());
  }
}

}  // namespace
}  // namespace zarqenta::desktop

/*
 * Tells from the environment whether the carried Qt is in use, strips its plugin folders from
 * there, and probes library folders for a usable system Qt. The first two read the same variable,
 * kCarriedQtVariable, take an empty value as unset, and leave it as it is. The probe goes by file
 * names alone: it follows each soname to its real file and reads the minor version there, loading
 * nothing.
 */
#include "web/carried_qt.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "container/carried_libraries.h"

namespace zarqenta::desktop {

namespace {

// The Qt libraries a web process of the viewer loads: the viewer module's and the web module's.
constexpr const char* kSystemQtNeeded[] = {"libQt6Core.so.6",
                                           "libQt6Gui.so.6",
                                           "libQt6Widgets.so.6",
                                           "libQt6Pdf.so.6",
                                           "libQt6PrintSupport.so.6",
                                           "libQt6WebEngineCore.so.6",
                                           "libQt6WebEngineWidgets.so.6"};

// The version a library's real file is named by ("libQt6Core.so.6.4.2"): 6.4 or later.
bool RecentEnough(const std::filesystem::path& real) {
  const std::string name = real.filename().string();
  // "libQt6Core.so.6.4.2" matches at 10, so the parse starts at 16, reads 4 and stops at the dot.
  // A name ending in a bare ".so.6" gives no minor version and is refused.
  const std::size_t at = name.find(".so.6.");
  if (at == std::string::npos) return false;
  const char* from = name.data() + at + 6;
  const char* end = name.data() + name.size();
  int minor = 0;
  const auto [stop, error] = std::from_chars(from, end, minor);
  return error == std::errc() && (stop == end || *stop == '.') && minor >= 4;
}

bool FoundIn(const std::vector<std::string>& folders, const char* soname) {
  for (const std::string& folder : folders) {
    std::error_code error;
    // A missing file sets `error` instead of throwing, and the search goes on to the next folder,
    // as it does past a copy that is too old.
    const std::filesystem::path real =
        std::filesystem::canonical(std::filesystem::path(folder) / soname, error);
    if (!error && RecentEnough(real)) return true;
  }
  return false;
}

}  // namespace

bool RunsOnCarriedQt() {
  const char* folder = std::getenv(kCarriedQtVariable);
  return folder != nullptr && *folder != '\0';
}

void GiveReaderQtEnvironmentBack() {
  const char* folder = std::getenv(kCarriedQtVariable);
  if (folder == nullptr || *folder == '\0') return;
  if (const char* given = std::getenv("QT_PLUGIN_PATH"); given != nullptr) {
    if (const std::optional<std::string> reader = ReaderPluginPath(given, folder)) {
      setenv("QT_PLUGIN_PATH", reader->c_str(), 1);
    } else {
      unsetenv("QT_PLUGIN_PATH");
    }
  }
  // Removed only when it is exactly the carried path; any other value stays.
  if (const char* given = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH");
      given != nullptr && given == CarriedPlatformPluginPath(folder)) {
    unsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
  }
}

bool SystemWebEngineAvailable(const std::vector<std::string>& folders) {
  for (const char* soname : kSystemQtNeeded) {
    if (!FoundIn(folders, soname)) return false;
  }
  return true;
}

bool SystemWebEngineAvailable() {
  return SystemWebEngineAvailable({"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu",
                                   "/usr/lib64", "/lib64", "/usr/lib", "/usr/local/lib"});
}

QWidget* NoWebViews::NewView(QWidget* parent) {
  (void)parent;
  // Throws rather than returning null, so a caller has to catch it.
  throw WebEngineFailure();
}

}  // namespace zarqenta::desktop

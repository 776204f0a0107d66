// The desktop tests' entry on Qt's offscreen platform; started as a message process, the test
// program reports what it was handed instead of showing it.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>

#include "engine/message_process.h"
#include "qt_host_fixture.h"

namespace zarqenta::desktop {
namespace {

// The test program started as a message process (StartMessageProcess): it writes the name it
// was started under, the descriptors it has open and the text it was handed to the file
// kMessageReportVariable names, whole or not at all, in place of showing a message box. Exit
// status 0 once it is written.
int ReportHandedMessage(const char* name) {
  const char* report = std::getenv(kMessageReportVariable);
  if (report == nullptr) return 2;
  DIR* list = ::opendir("/proc/self/fd");
  if (list == nullptr) return 3;
  std::vector<int> descriptors;
  while (const dirent* entry = ::readdir(list)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(list)) descriptors.push_back(fd);
  }
  ::closedir(list);
  std::sort(descriptors.begin(), descriptors.end());
  const std::optional<std::string> text = ReadMessageFromParent(kMessageDescriptor);
  if (!text) return 4;
  std::string content = "name " + std::string(name) + "\ndescriptors";
  for (int fd : descriptors) content += " " + std::to_string(fd);
  content += "\n" + *text;
  const std::string part = std::string(report) + ".part";
  testing_support::WriteFile(part, content);
  std::filesystem::rename(part, report);
  return 0;
}

}  // namespace
}  // namespace zarqenta::desktop

int main(int argc, char** argv) {
  if (zarqenta::desktop::IsMessageProcess(argc, argv)) {
    return zarqenta::desktop::ReportHandedMessage(argv[0]);
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "missing_libraries.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/reader_messages.h"

extern char** environ;

namespace zarqenta::launcher {

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// True when the program was found and ran to its end.
bool Run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A tool found but unable to show anything (no display it can reach) counts as not there.
  return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

}  // namespace

std::string MissingLibrariesMessage(const std::string& why) {
  return "This document can't be shown: the Zarqenta viewer needs the Qt 6 libraries (6.4 or "
         "later: Widgets, PDF and WebEngine), and this computer does not have them.\n\n"
         "Install them, then open the document again:\n"
         "  Debian, Ubuntu: sudo apt install libqt6pdf6 libqt6widgets6 libqt6webenginewidgets6 "
         "qt6-qpa-plugins\n"
         "  Arch Linux: sudo pacman -S qt6-webengine\n"
         "Readers who receive such documents often can install the Zarqenta viewer package "
         "instead, which brings them.\n\n"
         "(" +
         why + ")";
}

std::string DamagedFileMessage(const std::string& why) {
  return std::string(kDamagedFileText) + "\n\n(" + why + ")";
}

void TellReader(const std::string& text) {
  std::fprintf(stderr, "zarqenta: %s\n", text.c_str());
  std::fflush(stderr);
  if (!HasDisplay()) return;
  const std::string title = "Zarqenta";
  const std::vector<std::vector<std::string>> tools = {
      {"zenity", "--error", "--title", title, "--no-markup", "--text", text},
      {"kdialog", "--title", title, "--error", text},
      {"xmessage", "-center", text},
      {"notify-send", "--urgency=critical", title, text},
  };
  for (const auto& command : tools) {
    if (Run(command)) return;
  }
}

}  // namespace zarqenta::launcher

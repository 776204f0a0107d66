#include "missing_libraries.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/reader_messages.h"
#include "x11_message.h"

extern char** environ;

namespace zarqenta::launcher {

namespace {

// A variable set to an empty value counts as unset.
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
  // The pointers borrow from `command`, which must outlive the spawn; the cast only meets the
  // signature, as posix_spawnp doesn't change the strings.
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

std::optional<std::string> NotFoundIn(const std::string& why) {
  // "NAME: reason", where the module's own path may come first: the last part before a reason
  // that names a library, without its folder.
  std::optional<std::string> named;
  std::size_t at = 0;
  for (std::size_t end; (end = why.find(": ", at)) != std::string::npos; at = end + 2) {
    std::string part = why.substr(at, end - at);
    part =
        part.substr(part.find_last_of('/') == std::string::npos ? 0 : part.find_last_of('/') + 1);
    if (part.find(".so") != std::string::npos && part.find(' ') == std::string::npos) {
      named = part;
    }
  }
  return named;
}

std::optional<std::string> ProbeLibrary(const std::string& soname) {
  void* handle = dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle != nullptr) {
    dlclose(handle);
    return std::nullopt;
  }
  const char* error = dlerror();
  std::optional<std::string> notFound = NotFoundIn(error != nullptr ? error : "");
  return notFound ? notFound : std::optional<std::string>(soname);
}

std::vector<std::string> MissingLibraries(std::span<const ModuleLibrary> libraries,
                                          const LibraryProbe& probe, const std::string& why) {
  std::vector<std::string> missing;
  auto add = [&missing](const std::string& soname) {
    if (std::find(missing.begin(), missing.end(), soname) == missing.end()) {
      missing.push_back(soname);
    }
  };
  for (const ModuleLibrary& library : libraries) {
    // Only a library the loader can't find itself counts: one whose own library is missing is
    // there, and that other library is on the list too.
    if (const std::optional<std::string> notFound = probe(library.soname);
        notFound && *notFound == library.soname) {
      add(library.soname);
    }
  }
  if (const std::optional<std::string> named = NotFoundIn(why)) add(*named);
  // What another missing library needs comes with its package.
  std::set<std::string> needed;
  for (const ModuleLibrary& library : libraries) {
    if (std::find(missing.begin(), missing.end(), library.soname) == missing.end()) continue;
    std::istringstream needs(library.needs);
    for (std::string name; needs >> name;) needed.insert(name);
  }
  std::vector<std::string> top;
  bool guiMissing = false;
  for (const std::string& soname : missing) {
    if (soname == "libQt6Gui.so.6") guiMissing = true;
    if (!needed.contains(soname)) top.push_back(soname);
  }
  // Qt loads its platform plugin itself, which a package of its own may bring.
  if (guiMissing) top.emplace_back(kPlatformPlugin);
  return top;
}

std::string MissingLibrariesMessage(const std::vector<std::string>& missing, Distribution family,
                                    const std::string& why) {
  std::string text =
      "This document can't be shown: this computer lacks libraries the Zarqenta viewer needs "
      "(Qt 6.4 or later).\n\nInstall them, then open the document again:\n";
  std::vector<std::string> unknown;
  for (const std::string& soname : missing) {
    if (!PackageOf(soname, Distribution::Debian)) unknown.push_back(soname);
  }
  if (family != Distribution::Unknown) {
    text += "  " + InstallCommand(family, PackagesOf(missing, family)) + "\n";
  } else {
    const struct {
      const char* name;
      Distribution family;
    } families[] = {{"Debian, Ubuntu", Distribution::Debian},
                    {"Fedora", Distribution::Fedora},
                    {"Arch Linux", Distribution::Arch}};
    for (const auto& f : families) {
      text += std::string("  ") + f.name + ": " +
              InstallCommand(f.family, PackagesOf(missing, f.family)) + "\n";
    }
  }
  for (const std::string& soname : unknown) {
    text += "  and the package that provides " + soname + "\n";
  }
  text +=
      "\nIf you can't install programs on this computer, ask the document's publisher for its "
      "portable file,\nwhich carries these libraries itself.\n\n(";
  if (!missing.empty()) {
    text += "missing: ";
    for (std::size_t i = 0; i < missing.size(); ++i) text += (i > 0 ? ", " : "") + missing[i];
    text += "; ";
  }
  return text + why + ")";
}

std::string DamagedFileMessage(const std::string& why) {
  return std::string(kDamagedFileText) + "\n\n(" + why + ")";
}

void TellReader(const std::string& text) {
  std::fprintf(stderr, "zarqenta: %s\n", text.c_str());
  std::fflush(stderr);
  if (!HasDisplay()) return;
  const std::string title = "Zarqenta";
  const char* x11 = std::getenv("DISPLAY");
  if (x11 != nullptr && *x11 != '\0' && ShowX11Message(title, text)) return;
  const std::vector<std::vector<std::string>> tools = {
      {"zenity", "--error", "--title", title, "--no-markup", "--text", text},
      {"kdialog", "--title", title, "--error", text},
      {"xmessage", "-center", text},
      {"notify-send", "--urgency=critical", title, text},
      // A desktop without notify-send (Wayland, no X server) still has its bus.
      {"gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
       "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.Notify",
       "zarqenta", "0", "dialog-error", title, text, "[]", "{}", "0"},
  };
  for (const auto& command : tools) {
    if (Run(command)) return;
  }
}

}  // namespace zarqenta::launcher

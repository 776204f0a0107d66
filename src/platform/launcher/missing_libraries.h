#pragma once

// What a reader is told when the viewer's libraries are missing: exactly the packages of their
// distribution that bring what is missing, found from the viewer module's libraries as the build
// recorded them; shown in a window of its own on X11, else through the desktop's own tools, and
// on standard error always.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library_packages.h"

namespace zarqenta::launcher {

// A library the viewer module needs, directly or through another (not the C and C++ runtimes),
// and the libraries of this list it needs itself, separated by spaces.
struct ModuleLibrary {
  const char* soname;
  const char* needs;
};

// The viewer module's libraries, recorded when it was built (module_libraries.cmake, in each
// launcher executable).
std::span<const ModuleLibrary> ViewerModuleLibraries();

// Whether a library can be loaded: none when it can, else the soname the loader could not find
// (the library itself, or one it needs).
using LibraryProbe = std::function<std::optional<std::string>(const std::string& soname)>;

// The probe on this machine's loader.
std::optional<std::string> ProbeLibrary(const std::string& soname);

// The library a loader's reason names as the one it could not load ("libfoo.so.1: cannot open
// shared object file: ...", "/usr/lib/libfoo.so.1: file too short"), without its folder; none
// when it names none.
std::optional<std::string> NotFoundIn(const std::string& why);

// The libraries missing here whose packages bring the rest: each missing library of `libraries`
// (or named not found by the module's own reason `why`) that no other missing one needs, in the
// list's order, and Qt's platform plugin where Qt's GUI library is missing.
std::vector<std::string> MissingLibraries(std::span<const ModuleLibrary> libraries,
                                          const LibraryProbe& probe, const std::string& why);

// The words for those libraries on that distribution, with the loader's reason last.
std::string MissingLibrariesMessage(const std::vector<std::string>& missing, Distribution family,
                                    const std::string& why);

// The words for this machine: the viewer module's libraries probed, the distribution read from
// /etc/os-release (machine_message.cpp, in each launcher executable).
std::string MissingLibrariesMessage(const std::string& why);

// The words for a file cut short of the viewer it carries: the viewer's own words for a
// damaged file (base/reader_messages.h), with the reason last.
std::string DamagedFileMessage(const std::string& why);

// Shows `text` in a window of its own on an X display (libX11 loaded at run time), else with the
// first of zenity, kdialog, xmessage or notify-send found on PATH when there is a display
// (started without a shell, waited for), and writes it to standard error.
void TellReader(const std::string& text);

}  // namespace zarqenta::launcher

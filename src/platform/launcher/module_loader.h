#pragma once

// The viewer proper is a module carried inside the executable, which itself links only the C
// and C++ runtimes: on a machine without the libraries the viewer needs (Qt), the executable
// still starts and can say what to install.

#include <span>
#include <string>

namespace zarqenta::launcher {

using ViewerMain = int (*)(int argc, char** argv);

// The module's bytes (embedded_viewer.cpp).
std::span<const unsigned char> EmbeddedViewerModule();

// Loads the module from memory and gives its entry; none, with the loader's reason in `why`,
// when it or a library it needs can't be loaded.
ViewerMain LoadViewerModule(std::span<const unsigned char> module, std::string& why);

}  // namespace zarqenta::launcher

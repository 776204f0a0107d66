#pragma once

// Modules carried inside the executable, loaded from memory: the viewer proper, which the
// executable (linking only the C and C++ runtimes) loads first, so that on a machine without
// the libraries the viewer needs (Qt) it still starts and can say what to install; and the web
// engine's module, which the viewer loads for a splash page.

#include <optional>
#include <span>
#include <string>

namespace zarqenta::launcher {

using ViewerMain = int (*)(int argc, char** argv);

// The viewer module's bytes (embedded_viewer.cpp), read from the executable's own file; none,
// with the reason in `why`, when the file is cut short of them.
std::optional<std::span<const unsigned char>> EmbeddedViewerModule(std::string& why);

// Loads a module from its bytes, through a memory file called `name`, every symbol bound at once
// and seen by later loads; its handle, or none with the loader's reason in `why` when it or a
// library it needs can't be loaded. The memory file stays open for the run: the loader knows a
// module by its path, /proc/self/fd/N, and would take a module loaded later from a memory file
// of the same number for this one.
void* LoadModuleFromMemory(std::span<const unsigned char> module, const char* name,
                           std::string& why);

// The viewer module loaded, and its entry; none, with the reason in `why`.
ViewerMain LoadViewerModule(std::span<const unsigned char> module, std::string& why);

}  // namespace zarqenta::launcher

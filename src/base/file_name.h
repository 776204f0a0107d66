#pragma once

#include <string_view>

namespace zarqenta {

// Whether a name read from a branded file may name a file inside the working-copy folder and
// nothing else: no "/", "\" or NUL, and not "." or "..". The empty name passes; it names the
// folder itself, which then fails to open as a file.
bool IsPlainFileName(std::string_view name);

}  // namespace zarqenta

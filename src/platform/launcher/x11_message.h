#pragma once

// A message in a window of its own on the X display, through libX11 loaded at run time (every X11
// desktop has it; the launcher links nothing but the C and C++ runtimes): the text and an OK
// button, closed by the button, Return, Escape or the window manager's close.

#include <string>

namespace zarqenta::launcher {

// Shows the window and waits for it to be closed; false, having shown nothing, when libX11 or
// the display can't be opened.
bool ShowX11Message(const std::string& title, const std::string& text);

}  // namespace zarqenta::launcher

#pragma once

// Bringing the window of another instance to the front: the instance that shows a file writes
// its window's identifier into its instance lock file, and a second start asks the window
// manager to activate that window.

#include <string>

class QWidget;

namespace zarqenta::desktop {

// Writes the widget's window identifier into the instance lock file at `lockPath`.
void PublishInstanceWindow(const std::string& lockPath, const QWidget& window);

// Asks the window manager to activate the window the lock file at `lockPath` names, as a pager
// would. Does nothing when the file names none or the desktop is not X11.
void RaiseWindowOfInstance(const std::string& lockPath);

}  // namespace zarqenta::desktop

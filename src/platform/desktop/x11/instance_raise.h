#pragma once

// Bringing the window of another instance to the front. The instance that shows a file names
// its window shown last in a small file beside its instance lock ("<lock>.window", in the
// private instance folder); a second start reads it and asks the window manager to activate
// that window, as a pager would.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace zarqenta::desktop {

// The file beside the instance lock at `lockPath` that names the instance's window.
std::string InstanceWindowPath(const std::string& lockPath);

// Names the widget's window in that file: its identifier in decimal and a line end, written
// whole or not at all (a temporary file renamed over it), mode 0600. A failure is not
// reported: the second start then raises nothing.
void PublishInstanceWindow(const std::string& lockPath, const QWidget& window);

// Removes the file, when there is one.
void ForgetInstanceWindow(const std::string& lockPath);

// The window identifier in what another process wrote: decimal digits without a leading zero
// and an optional line end, a value from 1 to 2^32 - 1; nullopt for anything else.
std::optional<std::uint32_t> ParseWindowIdentifier(std::string_view text);

// The window the file names: a regular file of this user's, not reached through a link, that
// holds a window identifier and nothing else; nullopt otherwise.
std::optional<std::uint32_t> PublishedInstanceWindow(const std::string& lockPath);

// Asks the window manager to activate the window the file names, with the EWMH
// _NET_ACTIVE_WINDOW message from a pager. Does nothing when the file names none, the window
// is gone, or the desktop is not X11.
void RaiseWindowOfInstance(const std::string& lockPath);

}  // namespace zarqenta::desktop

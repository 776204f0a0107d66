#pragma once

// The installed viewer started with no file (from the desktop's menu) asks for one.

#include <optional>
#include <string>

namespace zarqenta::desktop {

// The title of the Open dialog.
inline constexpr const char* kChooseDocumentTitle = "Open a Zarqenta document";

// The branded file the reader chooses in an Open dialog, as an absolute path, or nothing when
// the reader cancels. Needs the application.
std::optional<std::string> ChooseDocument();

}  // namespace zarqenta::desktop

#pragma once

// The names that the window designs and the settings block use at run time. They are data:
// windows and controls are found by these names (in any letter case), settings are read by
// them, and branded files already in readers' hands carry them. Each is written here once,
// the settings' in their table.

#include <string_view>

#include "base/settings_table.h"

namespace zarqenta {

// Windows and their controls, as the designs name them.
namespace names {
inline constexpr std::string_view kStartupWindow = "frmbrandedfile";
inline constexpr std::string_view kSplashPicture = "picSplash";  // clips the browser
inline constexpr std::string_view kSplashBrowser = "wbSplash";
inline constexpr std::string_view kContinueButton = "cmdClose";

inline constexpr std::string_view kViewerWindow = "frmPDF";
inline constexpr std::string_view kDocumentPicture = "picFile";  // clips the PDF control
inline constexpr std::string_view kPdfControl = "AcroPDF1";
inline constexpr std::string_view kPreviousButton = "CmdPrevious";
inline constexpr std::string_view kNextButton = "cmdNext";
inline constexpr std::string_view kZoomInButton = "cmdZoom";
inline constexpr std::string_view kZoomOutButton = "cmdZoomout";
}  // namespace names

// The settings of the settings block are named by their rows in settings_table.h.

// The reader's preferences, in $XDG_CONFIG_HOME/zarqenta/zarqenta.conf as NAME=VALUE lines.
namespace preference {
inline constexpr std::string_view kResume = "resume";  // "false": no file resumes
}  // namespace preference

// The address scheme and host under which the viewer serves an embedded splash page.
inline constexpr std::string_view kEmbeddedPageScheme = "zarqenta-page";
inline constexpr std::string_view kEmbeddedPageHost = "page";

}  // namespace zarqenta

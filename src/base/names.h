#pragma once

// The names that the window designs and the settings block use at run time. They are data:
// windows and controls are found by these names (in any letter case), settings are read by
// them, and branded files already in readers' hands carry them. Each is written here once.

#include <string_view>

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

// Settings of the settings block, as the program reads them (any letter case).
namespace setting {
inline constexpr std::string_view kWorkingName = "Exename";            // the working copy's name
inline constexpr std::string_view kDocumentSize = "FileSize";          // bytes of the document
inline constexpr std::string_view kDocumentPosition = "FilePosition";  // its 1-based place
inline constexpr std::string_view kProtected = "Protected";
inline constexpr std::string_view kPassword = "Password";
inline constexpr std::string_view kCaption = "FormCaption";
inline constexpr std::string_view kSplash = "Splashscreen";
inline constexpr std::string_view kSplashAddress = "SplashURL";
inline constexpr std::string_view kSplashWidth = "SplashWidth";
inline constexpr std::string_view kSplashHeight = "SplashHeight";
inline constexpr std::string_view kScrollBars = "Scrollbar";
inline constexpr std::string_view kRightScrollBar = "Rightscroll";
inline constexpr std::string_view kBottomScrollBar = "Bottomscroll";
inline constexpr std::string_view kExitPage = "Exitscreen";
inline constexpr std::string_view kExitAddress = "ExitURL";
// The least viewer format version (format_version.h) that may open the file; absent: 1.
inline constexpr std::string_view kMinimumViewer = "MinimumViewer";
// The last day the document may be read, a date.
inline constexpr std::string_view kExpires = "Expires";
// The embedded splash page's region (container/embedded_page.h): its 1-based place and size.
inline constexpr std::string_view kEmbeddedPagePosition = "SplashPagePosition";
inline constexpr std::string_view kEmbeddedPageSize = "SplashPageSize";
// 32-byte BLAKE2b digests, base64 text, of the bytes before the document (the viewer image and
// what pads it), of the document's region as stored and of the embedded splash page's region.
inline constexpr std::string_view kViewerDigest = "ViewerDigest";
inline constexpr std::string_view kDocumentDigest = "DocumentDigest";
inline constexpr std::string_view kEmbeddedPageDigest = "SplashPageDigest";
// An encrypted document (container/encrypted_document.h): the scheme's name and version, the
// key derivation's salt (base64) and limits, the stream's chunk size and header (base64).
inline constexpr std::string_view kEncryption = "Encryption";
inline constexpr std::string_view kEncryptionVersion = "EncryptionVersion";
inline constexpr std::string_view kKeySalt = "KeySalt";
inline constexpr std::string_view kKeyOperations = "KeyOperations";
inline constexpr std::string_view kKeyMemory = "KeyMemory";
inline constexpr std::string_view kChunkSize = "ChunkSize";
inline constexpr std::string_view kStreamHeader = "StreamHeader";
// The publisher's Ed25519 public key and signature, base64 text; the block's last entry
// (container/signature.h).
inline constexpr std::string_view kSignature = "Signature";
// The publisher's switches, truth values; absent means allowed. Printing and selecting or
// copying text; resuming where the reader left off (for an encrypted document only when true).
inline constexpr std::string_view kAllowPrint = "AllowPrint";
inline constexpr std::string_view kAllowCopy = "AllowCopy";
inline constexpr std::string_view kResume = "Resume";
}  // namespace setting

// The reader's preferences, in $XDG_CONFIG_HOME/zarqenta/zarqenta.conf as NAME=VALUE lines.
namespace preference {
inline constexpr std::string_view kResume = "resume";  // "false": no file resumes
}  // namespace preference

// The address scheme and host under which the viewer serves an embedded splash page.
inline constexpr std::string_view kEmbeddedPageScheme = "zarqenta-page";
inline constexpr std::string_view kEmbeddedPageHost = "page";

}  // namespace zarqenta

#pragma once

#include <string_view>

namespace zarqenta::win32 {

// Whether Windows takes a name of a file inside a folder as that file and nothing else: a
// plain file name (base/file_name.h), not empty, and none of what Windows reads otherwise:
// - a device: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9 (and COM or LPT with a
//   superscript 1, 2 or 3), CONIN$ and CONOUT$, in any letter case, alone or before a dot
//   ("nul.txt", "Com1.tar.gz") and with spaces before that dot;
// - a trailing dot or space, which Windows drops, so that the name opens another file;
// - a ':', which names a stream of another file ("a.pdf:hidden") or a drive;
// - the characters < > " | ? * and the control characters below U+0020.
bool IsWindowsFileName(std::string_view name);

}  // namespace zarqenta::win32

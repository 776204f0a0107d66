#pragma once

// What a reader is told when the viewer's libraries are missing: what to install, through the
// desktop's own dialog tools where there is a display, and on standard error always.

#include <string>

namespace zarqenta::launcher {

// The words, with the loader's reason last.
std::string MissingLibrariesMessage(const std::string& why);

// The words for a file cut short of the viewer it carries: the viewer's own words for a
// damaged file (base/reader_messages.h), with the reason last.
std::string DamagedFileMessage(const std::string& why);

// Shows `text` with the first of zenity, kdialog, xmessage or notify-send found on PATH when
// there is a display (started without a shell, waited for), and writes it to standard error.
void TellReader(const std::string& text);

}  // namespace zarqenta::launcher

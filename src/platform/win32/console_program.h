#pragma once

// What a console program needs from Windows to behave as it does on POSIX systems: its
// arguments as UTF-8, and standard streams that carry bytes as they are.

#include <string>
#include <vector>

namespace zarqenta::win32 {

// The program's command line split as Windows splits it (CommandLineToArgvW), each argument in
// UTF-8; the first is the program. Fails with 52 when the command line can't be read.
std::vector<std::string> Utf8Arguments();

// Standard input, output and error in binary mode, so that a line ends in "\n" alone, as it
// does on POSIX systems, and a console shows UTF-8 as such.
void UseBytesOnStandardStreams();

}  // namespace zarqenta::win32

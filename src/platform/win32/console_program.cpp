/*
 * Fetches the process's command line from Windows as UTF-16 and converts it argument by argument,
 * and switches the C streams and the console's output to untranslated UTF-8.
 */
#include "win32/console_program.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "base/failure.h"
#include "win32/wide_text.h"

namespace zarqenta::win32 {

std::vector<std::string> Utf8Arguments() {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) throw Failure(err::kBadFileName);
  std::vector<std::string> out;
  try {
    for (int i = 0; i < count; ++i) out.push_back(Utf8(arguments[i]));
  } catch (...) {
    ::LocalFree(arguments);
    // Utf8 may throw halfway; the array, a single block from CommandLineToArgvW, is freed first.
    throw;
  }
  ::LocalFree(arguments);
  return out;
}

void UseBytesOnStandardStreams() {
  // Text mode would write "\n" as "\r\n" and take a Ctrl+Z byte in the input as its end.
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace zarqenta::win32

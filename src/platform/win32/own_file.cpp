#include "win32/own_file.h"

#include <windows.h>

#include "base/failure.h"
#include "win32/error_failure.h"
#include "win32/wide_text.h"

namespace zarqenta::win32 {

std::string OwnFilePath() {
  // Paths may be longer than MAX_PATH; the buffer grows until the whole path fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) FailFromLastError();
    if (n < path.size()) {
      path.resize(n);
      return Utf8(path);
    }
    if (path.size() >= 32768) throw Failure(err::kBadFileName);
    path.resize(path.size() * 2);
  }
}

}  // namespace zarqenta::win32

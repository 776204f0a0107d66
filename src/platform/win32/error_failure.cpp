/*
 * Turns Windows error codes into readable text and into the program's own failure numbers. The two
 * throwing functions go through FailureNumberForError, so a code gives the same number whether a
 * caller passes it or it is read from the thread.
 */
#include "win32/error_failure.h"

#include <windows.h>

#include "base/failure.h"
#include "win32/wide_text.h"

namespace zarqenta::win32 {

std::string ErrorText(unsigned long error) {
  LPWSTR text = nullptr;
  // With ALLOCATE_BUFFER Windows allocates the text and stores its address in `text`, hence the
  // cast; LocalFree releases it. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are
  // given for them.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring words = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  while (!words.empty() &&
         (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ')) {
    words.pop_back();
  }
  // A code Windows has no text for still gives something to show, such as "Windows error 5" for 5.
  if (words.empty()) return "Windows error " + std::to_string(error);
  try {
    return Utf8(words);
  } catch (const Failure&) {
    return "Windows error " + std::to_string(error);
  }
}

int FailureNumberForError(unsigned long error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
      return err::kPermissionDenied;
    case ERROR_FILE_NOT_FOUND:
      return err::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return err::kPathNotFound;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return err::kBadFileName;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return err::kDiskFull;
    default:
      return err::kPathFileAccess;
  }
}

[[noreturn]] void FailFromError(unsigned long error) {
  throw Failure(FailureNumberForError(error));
}

[[noreturn]] void FailFromLastError() {
  // The last error must be read before another Windows call can replace it, so call this straight
  // after the one that failed.
  FailFromError(::GetLastError());
}

}  // namespace zarqenta::win32

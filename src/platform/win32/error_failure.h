#pragma once

#include <string>

namespace zarqenta::win32 {

// Windows' own words for an error code, in UTF-8, without the line end ("Access is denied.").
std::string ErrorText(unsigned long error);

// The run-time number for a Windows error code (GetLastError): a file held open elsewhere
// (ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION), access denied, a write-protected disk and a
// link where none may be (ERROR_CANT_ACCESS_FILE, ERROR_CANT_RESOLVE_FILENAME) give 70; a missing
// file 53; a missing folder 76; a name Windows refuses 52; a full disk 61; others 75.
int FailureNumberForError(unsigned long error);

// Throws the failure for a Windows error code.
[[noreturn]] void FailFromError(unsigned long error);

// Throws the failure for the calling thread's last error.
[[noreturn]] void FailFromLastError();

}  // namespace zarqenta::win32

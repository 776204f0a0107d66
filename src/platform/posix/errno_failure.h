#pragma once

namespace zarqenta::posix {

// The error number for an errno value: EACCES, EPERM, EROFS, ETXTBSY, EBUSY, EWOULDBLOCK
// (a held lock) give 70; ENOENT 53; ENOTDIR 76; EISDIR 75; ENOSPC and EDQUOT 61; ELOOP (a symbolic
// link where none may be) 70; others 75.
int FailureNumberForErrno(int error);

// Throws the failure for an errno value.
[[noreturn]] void FailFromErrno(int error);

}  // namespace zarqenta::posix

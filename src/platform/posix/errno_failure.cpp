/*
 * Sorts errno values into the program's own failure numbers and throws them, so callers can pass
 * on errno straight from a failed call.
 */
#include "posix/errno_failure.h"

#include <cerrno>

#include "base/failure.h"

namespace zarqenta::posix {

int FailureNumberForErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK:
    case ELOOP:
      return err::kPermissionDenied;
    case ENOENT:
      return err::kFileNotFound;
    case ENOTDIR:
      return err::kPathNotFound;
    case EISDIR:
      return err::kPathFileAccess;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the size a file may have here
      return err::kDiskFull;
    // An errno not listed above, EIO for instance, ends here, so no value is left without a
    // number.
    default:
      return err::kPathFileAccess;
  }
}

[[noreturn]] void FailFromErrno(int error) {
  throw Failure(FailureNumberForErrno(error));
}

}  // namespace zarqenta::posix

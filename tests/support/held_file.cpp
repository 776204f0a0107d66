/*
 * Holds a file the way another program would, so that tests can meet one they can't take for
 * themselves. The constructor takes the hold by the Windows or the POSIX branch and throws
 * std::runtime_error when it isn't granted. The hold lasts as long as the object, and the probe
 * simply builds one and drops it again.
 */
#include "support/held_file.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "win32/wide_text.h"
#else
#include <optional>

#include "posix/file_lock.h"
#endif

namespace zarqenta::testing_support {

#ifdef _WIN32
struct HeldElsewhere::Hold {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Also runs when the constructor throws, since hold_ is built by then; the handle is still
  // INVALID_HANDLE_VALUE in that case and isn't closed.
  ~Hold() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

HeldElsewhere::HeldElsewhere(const std::string& path, Kind kind) : hold_(std::make_unique<Hold>()) {
  const std::wstring wide = win32::Wide(path);
  hold_->handle = kind == Kind::Shared
                      ? ::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                      : ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hold_->handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold " + path);
}
#else
struct HeldElsewhere::Hold {
  std::optional<posix::FileLock> lock;
};

HeldElsewhere::HeldElsewhere(const std::string& path, Kind kind) : hold_(std::make_unique<Hold>()) {
  hold_->lock = posix::FileLock::TryAcquire(
      path, kind == Kind::Shared ? posix::FileLock::Kind::Shared : posix::FileLock::Kind::Exclusive,
      false);
  if (!hold_->lock) throw std::runtime_error("cannot hold " + path);
}
#endif

// Defaulted here and not in the header, because unique_ptr can delete a Hold only where the type
// is complete.
HeldElsewhere::~HeldElsewhere() = default;

bool HeldElsewhere::Possible(const std::string& path, Kind kind) {
  try {
    const HeldElsewhere held(path, kind);
  } catch (const std::runtime_error&) {
    return false;
  }
  return true;
}

}  // namespace zarqenta::testing_support

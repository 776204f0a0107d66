#pragma once

#include <optional>
#include <string>
#include <utility>

#include "posix/unique_fd.h"

namespace zarqenta::posix {

// An advisory lock held on a file for the life of the object.
class FileLock {
 public:
  enum class Kind { Shared, Exclusive };
  // Takes the lock without waiting; nullopt when another process holds a conflicting one.
  // `create` makes a missing file (mode 0600). Fails with the errno's number otherwise.
  static std::optional<FileLock> TryAcquire(const std::string& path, Kind kind, bool create);

  // Moved, not copied; the lock goes with the descriptor.
 private:
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace zarqenta::posix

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
  // `create` makes a missing file (mode 0600); a lock file removed by a clean-up while it was
  // being taken (RemoveLeftCopies) is made again, so the lock held is always the one its path
  // names. Fails with the errno's number otherwise.
  static std::optional<FileLock> TryAcquire(const std::string& path, Kind kind, bool create);

  // The lock on an open descriptor (a file or a folder), waited for when `wait`, else nullopt
  // when another open file holds a conflicting one. Fails with the errno's number otherwise.
  static std::optional<FileLock> OnDescriptor(UniqueFd fd, Kind kind, bool wait);

  // The descriptor the lock is on.
  int Descriptor() const noexcept { return fd_.Get(); }

  // Moved, not copied; the lock goes with the descriptor.
 private:
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace zarqenta::posix

#pragma once

#include <optional>
#include <string>

namespace zarqenta::posix {

// An advisory lock held on a file for the life of the object.
class FileLock {
 public:
  enum class Kind { Shared, Exclusive };
  // Takes the lock without waiting; nullopt when another process holds a conflicting one.
  // `create` makes a missing file (mode 0600). Fails with the errno's number otherwise.
  static std::optional<FileLock> TryAcquire(const std::string& path, Kind kind, bool create);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zarqenta::posix

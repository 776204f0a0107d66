#pragma once

#include <string>

namespace zarqenta::posix {

// A descriptor held by one owner and closed when the owner goes. Movable, not copyable.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int Release() noexcept;
  // Closes the descriptor held (its result not looked at) and holds `fd` instead.
  void Reset(int fd = -1) noexcept;
  // Closes now and gives the result: 0, or the errno of the failed close (EBADF when nothing
  // was held). For a file whose writes must be known to have landed. Nothing is held after it.
  [[nodiscard]] int Close() noexcept;

 private:
  int fd_ = -1;
};

// Opens the path with O_CLOEXEC added to `flags`. Fails with std::system_error whose what() is
// "<path>: <the system's reason>".
UniqueFd OpenFile(const std::string& path, int flags);

}  // namespace zarqenta::posix

#pragma once

namespace zarqenta::win32 {

// A kernel handle held by one owner and closed when the owner goes. Movable, not copyable.
// Holds void* so that this header needs no system header.
class UniqueHandle {
 public:
  UniqueHandle() noexcept = default;
  // Takes `handle`; INVALID_HANDLE_VALUE and null both stand for none.
  explicit UniqueHandle(void* handle) noexcept;
  UniqueHandle(UniqueHandle&& other) noexcept;
  UniqueHandle& operator=(UniqueHandle&& other) noexcept;
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle();

  void* Get() const noexcept { return handle_; }
  bool Valid() const noexcept { return handle_ != nullptr; }
  // Closes the handle held and holds `handle` instead.
  void Reset(void* handle = nullptr) noexcept;

 private:
  void* handle_ = nullptr;
};

}  // namespace zarqenta::win32

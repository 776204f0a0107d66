/*
 * Owns a kernel handle and closes it once. Held turns INVALID_HANDLE_VALUE into null on the way
 * in, so the other members test for null alone.
 */
#include "win32/unique_handle.h"

#include <windows.h>

#include <utility>

namespace zarqenta::win32 {

namespace {

void* Held(void* handle) {
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace

UniqueHandle::UniqueHandle(void* handle) noexcept : handle_(Held(handle)) {}

UniqueHandle::UniqueHandle(UniqueHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
  if (this != &other) Reset(std::exchange(other.handle_, nullptr));
  return *this;
}

UniqueHandle::~UniqueHandle() {
  Reset();
}

// `handle` must not be the one already held, which is closed before the new one is stored.
void UniqueHandle::Reset(void* handle) noexcept {
  if (handle_ != nullptr) ::CloseHandle(handle_);
  handle_ = Held(handle);
}

}  // namespace zarqenta::win32

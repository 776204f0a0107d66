#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "win32/unique_handle.h"

namespace zarqenta::win32 {

// The user's security identifier as text ("S-1-5-21-..."). Fails with 75 when the process's
// token can't be read.
std::string UserSid();

// The name of the instance mutex of a file identity: Local\Zarqenta-<user's SID>-<identity>,
// in the session's own namespace, so that another user's or another session's viewer of the
// same file is never taken for this one. An identity that is not hexadecimal fails with 52.
std::string InstanceMutexName(std::string_view identity);

// One running instance per file identity: a named mutex, there for as long as a process holds
// a handle on it. Windows closes the handles of a process however it ends, so a killed run
// leaves no instance behind.
class InstanceMutex {
 public:
  // Makes this process the instance of the identity; nullopt when a process (this one
  // included) is one already. Fails with 75 when the mutex can't be made.
  static std::optional<InstanceMutex> TryTake(std::string_view identity);

 private:
  explicit InstanceMutex(UniqueHandle handle) : handle_(std::move(handle)) {}
  UniqueHandle handle_;
};

}  // namespace zarqenta::win32

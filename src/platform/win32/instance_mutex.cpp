#include "win32/instance_mutex.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <vector>

#include "base/failure.h"
#include "win32/wide_text.h"

namespace zarqenta::win32 {

namespace {

bool IsIdentity(std::string_view identity) {
  if (identity.empty() || identity.size() > 64) return false;
  for (char c : identity) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string UserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    throw Failure(err::kPathFileAccess);
  }
  const UniqueHandle tokenHandle(token);
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    throw Failure(err::kPathFileAccess);
  }
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  LPWSTR text = nullptr;
  if (!::ConvertSidToStringSidW(user->User.Sid, &text)) throw Failure(err::kPathFileAccess);
  const std::string sid = Utf8(text);
  ::LocalFree(text);
  return sid;
}

std::string InstanceMutexName(std::string_view identity) {
  if (!IsIdentity(identity)) throw Failure(err::kBadFileName);
  return "Local\\Zarqenta-" + UserSid() + "-" + std::string(identity);
}

std::optional<InstanceMutex> InstanceMutex::TryTake(std::string_view identity) {
  const std::wstring name = Wide(InstanceMutexName(identity));
  HANDLE handle = ::CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = ::GetLastError();
  // A mutex of that name that this user may not open belongs to no viewer of this user: the
  // name holds the user's SID. It is taken as held all the same, and nothing is shown twice.
  if (handle == nullptr) {
    if (error == ERROR_ACCESS_DENIED) return std::nullopt;
    throw Failure(err::kPathFileAccess);
  }
  UniqueHandle held(handle);
  if (error == ERROR_ALREADY_EXISTS) return std::nullopt;
  return InstanceMutex(std::move(held));
}

}  // namespace zarqenta::win32

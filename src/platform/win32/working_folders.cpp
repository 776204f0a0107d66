// Where working copies go on Windows: a folder per file identity in the user's local
// application data, and the clean-up of what killed runs left there.

#include "win32/working_folders.h"

#include <windows.h>

#include <optional>

#include "base/failure.h"
#include "win32/error_failure.h"
#include "win32/instance_mutex.h"
#include "win32/paths.h"
#include "win32/unique_handle.h"
#include "win32/wide_text.h"

namespace zarqenta::win32 {

namespace {

// Room kept free beside the copy, so a full disk is never filled to its last byte.
constexpr std::int64_t kSpare = std::int64_t{1} << 20;

bool IsIdentityName(std::wstring_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (wchar_t c : name) {
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
  }
  return true;
}

bool HasRoom(const std::wstring& folder, std::int64_t bytes) {
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
  return static_cast<long double>(available.QuadPart) >= static_cast<long double>(bytes) + kSpare;
}

// The folder at the path opened as itself (a reparse point not followed), with what it is.
struct OpenedFolder {
  UniqueHandle handle;
  DWORD attributes = 0;
};
std::optional<OpenedFolder> OpenAsItself(const std::wstring& path) {
  OpenedFolder folder;
  folder.handle.Reset(::CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.handle.Valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(folder.handle.Get(), &info)) return std::nullopt;
  folder.attributes = info.dwFileAttributes;
  return folder;
}

bool IsPlainFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::wstring WithoutSeparator(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// Removes the files of an identity's folder (it holds nothing else; anything held open
// elsewhere stays), then the folder when it is empty.
void RemoveIdentityFolder(const std::wstring& folder) {
  // Looked at again as itself just before: a folder swapped for a link since it was listed is
  // left alone, and nothing is removed through it.
  const std::optional<OpenedFolder> opened = OpenAsItself(folder);
  if (!opened || !IsPlainFolder(opened->attributes)) return;
  WIN32_FIND_DATAW entry{};
  const std::wstring pattern = folder + L"\\*";
  HANDLE list = ::FindFirstFileW(pattern.c_str(), &entry);
  if (list != INVALID_HANDLE_VALUE) {
    do {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      ::DeleteFileW((folder + L"\\" + entry.cFileName).c_str());
    } while (::FindNextFileW(list, &entry));
    ::FindClose(list);
  }
  ::RemoveDirectoryW(folder.c_str());  // fails, and stays, while a held file is left in it
}

}  // namespace

std::string DefaultWorkingFolder() {
  std::wstring value(MAX_PATH, L'\0');
  DWORD n =
      ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(value.size()));
  if (n >= value.size()) {
    value.resize(n);
    n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), static_cast<DWORD>(n));
  }
  if (n == 0 || n >= value.size()) throw Failure(err::kPathFileAccess);
  value.resize(n);
  // Only a path from a drive's root ("C:\...") or a share ("\\server\...") counts.
  const bool absolute =
      (value.size() >= 3 && value[1] == L':' && (value[2] == L'\\' || value[2] == L'/')) ||
      value.starts_with(L"\\\\");
  if (!absolute) throw Failure(err::kPathFileAccess);
  return Utf8(WithoutSeparator(value)) + "\\Zarqenta\\";
}

std::string PrepareWorkingFolder(const std::string& folder) {
  const std::wstring path = WithoutSeparator(Wide(folder));
  if (path.empty()) throw Failure(err::kBadFileName);
  if (!::CreateDirectoryW(path.c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) throw Failure(err::kPathNotFound);
    if (error != ERROR_ALREADY_EXISTS) FailFromError(error);
  }
  // The check is made on the opened folder itself, not on its name read again.
  const std::optional<OpenedFolder> opened = OpenAsItself(path);
  if (!opened || !IsPlainFolder(opened->attributes)) throw Failure(err::kPathFileAccess);
  return WithSeparator(folder);
}

std::string IdentityFolder(const std::vector<std::string>& folders, std::string_view identity,
                           std::int64_t bytesNeeded) {
  if (!IsIdentityName(Wide(identity))) throw Failure(err::kBadFileName);
  bool anySafe = false;
  for (const std::string& candidate : folders) {
    std::string folder;
    try {
      folder = PrepareWorkingFolder(candidate);
    } catch (const Failure&) {
      continue;
    }
    anySafe = true;
    if (!HasRoom(Wide(folder), bytesNeeded)) continue;
    try {
      return PrepareWorkingFolder(folder + std::string(identity));
    } catch (const Failure&) {
      continue;
    }
  }
  throw Failure(anySafe ? err::kDiskFull : err::kPathFileAccess);
}

void RemoveLeftCopies(const std::vector<std::string>& folders) {
  for (const std::string& candidate : folders) {
    std::wstring parent;
    try {
      parent = WithoutSeparator(Wide(candidate));
    } catch (const Failure&) {
      continue;
    }
    const std::optional<OpenedFolder> opened = OpenAsItself(parent);
    if (!opened || !IsPlainFolder(opened->attributes)) continue;
    WIN32_FIND_DATAW entry{};
    HANDLE list = ::FindFirstFileW((parent + L"\\*").c_str(), &entry);
    if (list == INVALID_HANDLE_VALUE) continue;
    std::vector<std::wstring> identities;
    do {
      if (IsPlainFolder(entry.dwFileAttributes) && IsIdentityName(entry.cFileName)) {
        identities.emplace_back(entry.cFileName);
      }
    } while (::FindNextFileW(list, &entry));
    ::FindClose(list);
    for (const std::wstring& identity : identities) {
      std::optional<InstanceMutex> instance;
      try {
        instance = InstanceMutex::TryTake(Utf8(identity));
      } catch (const Failure&) {
        continue;
      }
      // Held: that file is open in a running viewer.
      if (!instance) continue;
      RemoveIdentityFolder(parent + L"\\" + identity);
    }
  }
}

}  // namespace zarqenta::win32

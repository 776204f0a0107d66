// Files by number on Windows handles.

#include "win32/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <span>

#include "base/failure.h"
#include "win32/error_failure.h"
#include "win32/long_path.h"
#include "win32/paths.h"
#include "win32/unique_handle.h"
#include "win32/wide_text.h"
#include "win32/windows_file_name.h"

namespace zarqenta::win32 {

namespace {

// The most bytes one ReadFile or WriteFile moves.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit too, so it must be ruled out or a
  // missing path would pass for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The number for a failed open or removal: a folder where a file was meant is 75, whatever
// Windows said (it says access denied).
int FailureAt(const std::wstring& path, DWORD error) {
  if (error == ERROR_ACCESS_DENIED && IsFolder(path)) return err::kPathFileAccess;
  return FailureNumberForError(error);
}

// Each transfer names its own place in the file, so nothing depends on the handle's file pointer.
// The offset is split in two halves: 5 GiB (0x140000000) gives Offset 0x40000000 and OffsetHigh 1.
OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

std::int64_t LengthOf(HANDLE handle) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) FailFromLastError();
  return size.QuadPart;
}

// Goes on until `size` bytes are in, as one call moves at most 1 GiB and may bring fewer: 2.5 GiB
// takes at least three calls. A size of 0 reads nothing.
void ReadAll(HANDLE handle, std::uint8_t* data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min(size, kMostPerCall));
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    if (!::ReadFile(handle, data, want, &got, &at)) {
      const DWORD error = ::GetLastError();
      // With an OVERLAPPED offset, a read at the end of the file fails with this error instead of
      // returning 0 bytes. It can happen even after a length check, since files opened for reading
      // let others write to them.
      if (error == ERROR_HANDLE_EOF) throw Failure(err::kInputPastEnd);
      FailFromError(error);
    }
    if (got == 0) throw Failure(err::kInputPastEnd);
    data += got;
    size -= got;
    offset += got;
  }
}

void WriteAll(HANDLE handle, const std::uint8_t* data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(std::min(size, kMostPerCall));
    OVERLAPPED at = At(offset);
    DWORD put = 0;
    if (!::WriteFile(handle, data, want, &put, &at)) FailFromLastError();
    data += put;
    size -= put;
    offset += put;
  }
}

// The file at the handle must be a plain file on a disk: a folder, a device (NUL, CON), a pipe
// fail with 75, and a reparse point, opened as itself rather than followed, with 70.
void CheckPlainFile(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) throw Failure(err::kPathFileAccess);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) FailFromLastError();
  // Tested before the folder bit, because a link to a folder carries both and is to give 70. An
  // open for reading follows the link, so there it is the target that is checked.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    throw Failure(err::kPermissionDenied);
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw Failure(err::kPathFileAccess);
}

bool DeletePending(HANDLE handle) {
  FILE_STANDARD_INFO info{};
  // A query that fails counts as not pending, and the removal then goes ahead and reports its own
  // error.
  return ::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) &&
         info.DeletePending;
}

// A file on a handle, with the path it was opened by: ShareLock opens it again.
class HandleFile : public SystemFile {
 public:
  HandleFile(UniqueHandle handle, std::wstring path, bool writing)
      : handle_(std::move(handle)), path_(std::move(path)), writing_(writing) {}

  HANDLE Get() const { return handle_.Get(); }
  const std::wstring& Path() const { return path_; }
  bool Writing() const { return writing_; }

  std::int64_t Length() override { return LengthOf(handle_.Get()); }

  void ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) override {
    ReadAll(handle_.Get(), bytes.data(), bytes.size(), offset);
  }

  void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    WriteAll(handle_.Get(), bytes.data(), bytes.size(), offset);
  }

  void SetLength(std::int64_t length) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    if (!::SetFileInformationByHandle(handle_.Get(), FileEndOfFileInfo, &end, sizeof end)) {
      FailFromLastError();
    }
  }

  // A file opened for writing is opened again for reading, shared with readers and with a
  // deletion; one whose second open fails is left closed (and the table closes its number).
  void ShareLock() override {
    if (!writing_) return;
    if (!::FlushFileBuffers(handle_.Get())) FailFromLastError();
    handle_.Reset();
    HANDLE reading =
        ::CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (reading == INVALID_HANDLE_VALUE) FailFromLastError();
    handle_.Reset(reading);
    writing_ = false;
  }

 private:
  UniqueHandle handle_;
  std::wstring path_;
  bool writing_;  // opened for writing, with no sharing, until ShareLock
};

}  // namespace

std::unique_ptr<SystemFile> Win32Files::OpenPath(const std::string& path, FileMode mode) {
  if (mode == FileMode::Write && !IsWindowsFileName(FileNameOf(path))) {
    throw Failure(err::kBadFileName);
  }
  std::wstring wide = LongPath(path);
  HANDLE handle =
      mode == FileMode::Read
          // Read as POSIX reads: others may go on reading, writing and removing it.
          ? ::CreateFileW(wide.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
          // Never truncated here: the bytes change only once the file is ours alone.
          : ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                          nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw Failure(FailureAt(wide, ::GetLastError()));
  auto file =
      std::make_unique<HandleFile>(UniqueHandle(handle), std::move(wide), mode == FileMode::Write);
  CheckPlainFile(file->Get());
  return file;
}

void Win32Files::Remove(const std::string& path) {
  if (path.empty()) throw Failure(err::kBadFileName);
  const std::wstring wide = LongPath(path);
  // Every file of this table is a handle file: it opens them all.
  HandleFile* open = nullptr;
  ForEachOpen([&](SystemFile& file) {
    auto& handleFile = static_cast<HandleFile&>(file);
    if (open == nullptr && handleFile.Path() == wide) open = &handleFile;
  });
  if (open != nullptr) {
    if (DeletePending(open->Get())) throw Failure(err::kFileNotFound);
    // Shared with a deletion, it is removed by its name below.
    if (open->Writing()) {
      FILE_DISPOSITION_INFO disposition{};
      disposition.DeleteFile = TRUE;
      if (!::SetFileInformationByHandle(open->Get(), FileDispositionInfo, &disposition,
                                        sizeof disposition)) {
        FailFromLastError();
      }
      return;
    }
  }
  if (!::DeleteFileW(wide.c_str())) throw Failure(FailureAt(wide, ::GetLastError()));
}

}  // namespace zarqenta::win32

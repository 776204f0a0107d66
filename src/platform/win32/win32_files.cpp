// Files by number on Windows handles.

#include "win32/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "base/failure.h"
#include "base/file_ranges.h"
#include "base/little_endian.h"
#include "win32/error_failure.h"
#include "win32/paths.h"
#include "win32/unique_handle.h"
#include "win32/wide_text.h"
#include "win32/windows_file_name.h"

namespace zarqenta::win32 {

namespace {

// File numbers run from 1 to this one.
inline constexpr int kHighestNumber = 255;
// The most bytes one ReadFile or WriteFile moves, and the copy's buffer.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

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

}  // namespace

// One open file. Outside ShareLock its handle is valid, and the path is kept for reopening the
// file and for finding it in Remove.
struct Win32Files::Open_ {
  UniqueHandle handle;
  std::wstring path;
  bool writing = false;     // opened for writing, with no sharing, until ShareLock
  std::int64_t offset = 0;  // 0-based: where the next read starts
};

Win32Files::Win32Files() = default;
// Defined here, where Open_ is complete, as destroying the table's entries needs the full type. It
// closes the files still open.
Win32Files::~Win32Files() = default;

void Win32Files::Open(int number, const std::string& path, FileMode mode) {
  if (number < 1 || number > kHighestNumber || path.empty()) throw Failure(err::kBadFileName);
  if (open_.count(number) != 0) throw Failure(err::kFileAlreadyOpen);
  // Only an open for writing can create a file, so only then is the name checked, before anything
  // is made.
  if (mode == FileMode::Write && !IsWindowsFileName(FileNameOf(path))) {
    throw Failure(err::kBadFileName);
  }
  auto entry = std::make_unique<Open_>();
  entry->path = Wide(path);
  entry->writing = mode == FileMode::Write;
  // Writing asks for DELETE access because Remove later deletes through this handle, and for the
  // reparse point itself so that CheckPlainFile sees a link instead of its target.
  HANDLE handle =
      mode == FileMode::Read
          // Read as POSIX reads: others may go on reading, writing and removing it.
          ? ::CreateFileW(entry->path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
          // Never truncated here: the bytes change only once the file is ours alone.
          : ::CreateFileW(entry->path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                          nullptr);
  // The error is read before FailureAt looks up the path's attributes, which could replace it.
  if (handle == INVALID_HANDLE_VALUE) throw Failure(FailureAt(entry->path, ::GetLastError()));
  entry->handle.Reset(handle);
  // The entry already owns the handle, so a refusal closes it, and the number stays free.
  CheckPlainFile(handle);
  open_.emplace(number, std::move(entry));
}

void Win32Files::Close(int number) {
  // Erasing the entry closes its handle; a number that isn't open is ignored.
  open_.erase(number);
}

namespace {

template <typename Map>
auto& Find(Map& open, int number) {
  auto it = open.find(number);
  if (it == open.end()) throw Failure(err::kBadFileName);
  // The reference holds until the entry is erased.
  return *it->second;
}

}  // namespace

std::int64_t Win32Files::Length(int number) {
  return LengthOf(Find(open_, number).handle.Get());
}

std::int64_t Win32Files::Position(int number) {
  return Find(open_, number).offset + 1;
}

void Win32Files::Seek(int number, std::int64_t position) {
  Open_& file = Find(open_, number);
  CheckFilePosition(position);
  // Callers count positions from 1: Seek to 5 stores offset 4, and Position gives 5 back. The
  // file's length isn't looked at until something is read.
  file.offset = position - 1;
}

std::int32_t Win32Files::ReadInt32(int number) {
  // The lowest byte comes first: 01 02 00 00 gives 513, and FF FF FF FF gives -1. The position
  // moves on by 4.
  return static_cast<std::int32_t>(LittleEndianU32(ReadBytes(number, 4), 0));
}

std::vector<std::uint8_t> Win32Files::ReadBytes(int number, std::size_t count) {
  Open_& file = Find(open_, number);
  // Checked before the buffer is made, so a count that is refused allocates nothing.
  CheckReadInside(file.offset, count, LengthOf(file.handle.Get()));
  std::vector<std::uint8_t> bytes(count);
  ReadAll(file.handle.Get(), bytes.data(), count, file.offset);
  file.offset += static_cast<std::int64_t>(count);
  return bytes;
}

void Win32Files::WriteBytes(int number, std::int64_t position,
                            std::span<const std::uint8_t> bytes) {
  Open_& file = Find(open_, number);
  CheckFilePosition(position);
  CheckWriteEnd(position, bytes.size());
  WriteAll(file.handle.Get(), bytes.data(), bytes.size(), position - 1);
  // Reached only when the whole write succeeded. Three bytes at position 5 fill offsets 4 to 6 and
  // leave the offset at 7, which Position reports as 8.
  file.offset = position - 1 + static_cast<std::int64_t>(bytes.size());
}

void Win32Files::CopyBytes(int from, std::int64_t fromPosition, std::int64_t count, int to,
                           std::int64_t toPosition) {
  Open_& source = Find(open_, from);
  Open_& target = Find(open_, to);
  CheckFilePosition(fromPosition);
  CheckFilePosition(toPosition);
  if (count < 0) throw Failure(err::kInvalidCall);
  // Both ranges are checked before the first byte moves, so a refused call leaves the target as it
  // was.
  CheckReadInside(fromPosition - 1, static_cast<std::uint64_t>(count),
                  LengthOf(source.handle.Get()));
  CheckWriteEnd(toPosition, static_cast<std::uint64_t>(count));
  // At most 1 MiB, however long the copy: 2.5 MiB goes in pieces of 1, 1 and 0.5 MiB. For a count
  // of 0 the buffer is empty and the loop doesn't run.
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyChunk)));
  for (std::int64_t done = 0; done < count;) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(count - done, static_cast<std::int64_t>(buffer.size())));
    ReadAll(source.handle.Get(), buffer.data(), n, fromPosition - 1 + done);
    WriteAll(target.handle.Get(), buffer.data(), n, toPosition - 1 + done);
    done += static_cast<std::int64_t>(n);
  }
  source.offset = fromPosition - 1 + count;
  // When both numbers are the same file, this later assignment decides its offset.
  target.offset = toPosition - 1 + count;
}

void Win32Files::SetLength(int number, std::int64_t length) {
  Open_& file = Find(open_, number);
  if (length < 0) throw Failure(err::kInvalidCall);
  // Sets the end directly, without moving a file pointer. The entry's offset stays too and may
  // then lie past the end; the next read is checked against the new length.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  if (!::SetFileInformationByHandle(file.handle.Get(), FileEndOfFileInfo, &end, sizeof end)) {
    FailFromLastError();
  }
}

void Win32Files::ShareLock(int number) {
  auto it = open_.find(number);
  if (it == open_.end()) throw Failure(err::kBadFileName);
  Open_& file = *it->second;
  if (!file.writing) return;
  // Flushed while the file is still held alone; if that fails, the entry keeps its writing handle.
  if (!::FlushFileBuffers(file.handle.Get())) FailFromLastError();
  // The writing handle shares nothing, not even with this process, so it must be closed before the
  // file can be opened again. The new handle lets others read and delete the file but not write to
  // it.
  file.handle.Reset();
  HANDLE reading =
      ::CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (reading == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // The entry has no handle any more, so it leaves the table. The error was saved first because
    // later calls may change it, and `file` must not be used after this.
    open_.erase(it);
    FailFromError(error);
  }
  file.handle.Reset(reading);
  // A second ShareLock now returns at once, and Remove deletes the file by its name.
  file.writing = false;
}

void Win32Files::Remove(const std::string& path) {
  if (path.empty()) throw Failure(err::kBadFileName);
  const std::wstring wide = Wide(path);
  for (auto& [number, file] : open_) {
    if (file->path != wide) continue;
    // A file already marked for deletion counts as gone, although its name may last until the
    // handles on it close.
    if (DeletePending(file->handle.Get())) throw Failure(err::kFileNotFound);
    if (!file->writing) break;  // shared with a deletion: removed by its name below
    FILE_DISPOSITION_INFO disposition{};
    // Deleting by name would fail with a sharing violation against our own exclusive handle, so
    // the file is marked through that handle. It goes when the handle closes; until then the
    // number stays open.
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(file->handle.Get(), FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
      FailFromLastError();
    }
    return;
  }
  if (!::DeleteFileW(wide.c_str())) throw Failure(FailureAt(wide, ::GetLastError()));
}

}  // namespace zarqenta::win32

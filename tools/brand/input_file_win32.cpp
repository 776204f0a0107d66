// The tool's input files on Windows handles. Paths are UTF-8, converted at each call.

#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/failure.h"
#include "brand/input_file.h"
#include "brand/tool_error.h"
#include "win32/error_failure.h"
#include "win32/long_path.h"
#include "win32/wide_text.h"

namespace zarqenta::brand {

namespace {

HANDLE Handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

[[noreturn]] void FailAt(const std::string& path, DWORD error) {
  throw ToolError(path + ": " + win32::ErrorText(error));
}

// Joins the volume's serial number and the file's index, so two names of one file give equal keys.
// The high half is widened before the shift, since shifting 32 bits by 32 is undefined: high 1 and
// low 2 give 0x100000002.
FileKey KeyOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// What a file that is not a regular one is, for a message ("a folder", "a device").
const char* KindOf(DWORD attributes, DWORD type) {
  // A link to a folder may carry both attributes, so the link is tested first and named as such.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return "a symbolic link";
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a folder";
  if (type == FILE_TYPE_PIPE) return "a pipe";
  if (type == FILE_TYPE_CHAR) return "a character device";
  return "not a regular file";
}

std::wstring WideOrRefuse(const std::string& path) {
  try {
    return win32::LongPath(path);
  } catch (const Failure&) {
    throw ToolError(path + ": not a valid UTF-8 name");
  }
}

}  // namespace

// FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, so that it is refused below by its kind
// and not with a bare system error. Without followLinks the handle is the link's own, and its
// reparse attribute gets it refused.
InputFile InputFile::Open(const std::string& path, std::string_view option, bool followLinks) {
  const std::wstring wide = WideOrRefuse(path);
  // Others may go on reading and writing it, as on POSIX systems; a file that gets shorter
  // meanwhile is found out by the copy.
  HANDLE handle = ::CreateFileW(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
      nullptr);
  if (handle == INVALID_HANDLE_VALUE) FailAt(path, ::GetLastError());
  // The object owns the handle from here on, so its destructor closes it when a check below
  // throws.
  InputFile file(reinterpret_cast<std::intptr_t>(handle), 0, {});
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = ::GetFileType(handle);
  // Pipes and devices aren't asked for file information; KindOf then gets attributes 0, which
  // leaves the type to name the kind.
  const bool described = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
  if (!described ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    throw ToolError(path + " is " + KindOf(described ? info.dwFileAttributes : 0, type) +
                    ", not a regular file; give a regular file as " + std::string(option));
  }
  file.size_ = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                         info.nFileSizeLow);
  file.key_ = KeyOf(info);
  return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), size_(other.size_), key_(other.key_) {}

// Closes the handle held so far before taking the other's. Moving onto itself must skip this, or
// the object would keep a closed handle.
InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != 0) ::CloseHandle(Handle(handle_));
    handle_ = std::exchange(other.handle_, 0);
    size_ = other.size_;
    key_ = other.key_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (handle_ != 0) ::CloseHandle(Handle(handle_));
}

// Fills the whole span or throws, so an input that ends early is never a short result. One
// ReadFile may give fewer bytes than asked, hence the loop. On a synchronous handle it also moves
// the file position, so a later ReadSome goes on from there.
void InputFile::ReadAt(std::int64_t offset, std::span<std::uint8_t> out) const {
  while (!out.empty()) {
    // ReadFile counts in 32 bits, so a pass asks for 1 GiB at most; a span of 3 GiB takes at least
    // three.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size(), 1u << 30));
    OVERLAPPED at{};
    // Offset 0x100000005 becomes Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    if (!::ReadFile(Handle(handle_), out.data(), want, &got, &at)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) throw Failure(err::kInputPastEnd);
      win32::FailFromError(error);
    }
    // A successful read of nothing would otherwise repeat for ever.
    if (got == 0) throw Failure(err::kInputPastEnd);
    out = out.subspan(got);
    offset += got;
  }
}

namespace {

// One read from the current position: it may return less than the span holds, and 0 stands for the
// end of the input.
std::size_t ReadSomeOf(HANDLE handle, std::span<std::uint8_t> out) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size(), 1u << 30));
  if (!::ReadFile(handle, out.data(), want, &got, nullptr)) {
    const DWORD error = ::GetLastError();
    // The writing end of a pipe closed: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    throw std::runtime_error(win32::ErrorText(error));
  }
  return got;
}

}  // namespace

std::size_t InputFile::ReadSome(std::span<std::uint8_t> out) const {
  return ReadSomeOf(Handle(handle_), out);
}

// Looks at the path twice. The first open follows links and gives the key of the file reached; the
// second stops at the name itself and decides exists and kind. A link that leads nowhere thus
// exists, as "a symbolic link", with no target set.
OutputPlace PlaceOf(const std::string& path) {
  OutputPlace place;
  const std::wstring wide = WideOrRefuse(path);
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE target = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(target, &info)) place.target = KeyOf(info);
    ::CloseHandle(target);
  }
  HANDLE itself =
      ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (itself == INVALID_HANDLE_VALUE) {
    // Something is there that can't even be looked at (held with no sharing, or not ours): it
    // exists, and is not for the tool to replace.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      place.exists = true;
      place.kind = "a file that can't be opened";
    }
    return place;
  }
  place.exists = true;
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = ::GetFileType(itself);
  const bool described = type == FILE_TYPE_DISK && ::GetFileInformationByHandle(itself, &info);
  ::CloseHandle(itself);
  if (!described ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    place.kind = KindOf(described ? info.dwFileAttributes : 0, type);
  }
  return place;
}

bool StandardInputIsTerminal() {
  DWORD mode = 0;
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  // GetConsoleMode succeeds only on a console, so input redirected from a file or a pipe gives
  // false.
  return input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode) != 0;
}

std::size_t ReadStandardInput(std::span<std::uint8_t> out) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  // A process may have no standard input at all; it is read as an empty one.
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return 0;
  return ReadSomeOf(input, out);
}

}  // namespace zarqenta::brand

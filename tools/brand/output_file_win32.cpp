// The output on Windows: a temporary file beside it, marked for deletion from the start, so
// that Windows itself removes it however the tool ends (killed too); Commit takes the mark
// off and renames the file over the output through its own handle.

#include <windows.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "brand/output_file.h"
#include "brand/tool_error.h"
#include "win32/error_failure.h"
#include "win32/long_path.h"
#include "win32/paths.h"
#include "win32/unique_handle.h"
#include "win32/wide_text.h"

namespace zarqenta::brand {

namespace {

// Upper bound on what CopyFrom holds in memory: a source of 2.5 MiB goes through in three reads,
// of 1 MiB, 1 MiB and 512 KiB.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// The error code comes in as an argument because later calls, such as those that build the
// message, may change what GetLastError returns.
[[noreturn]] void Fail(const std::string& path, const char* what, DWORD error) {
  throw ToolError(path + ": " + what + ": " + win32::ErrorText(error));
}

// The folder part of the path as it was written, up to its last separator (or a drive's
// colon); empty for a bare name, which lies in the current folder.
std::string FolderPart(const std::string& path) {
  const std::size_t last = path.find_last_of("\\/");
  // The separator stays on so that a file name can be appended directly: "out\a.exe" gives "out\".
  if (last != std::string::npos) return path.substr(0, last + 1);
  // "C:a.exe" gives "C:", which means the current folder of that drive; an added backslash would
  // turn it into the drive's root.
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

bool MarkForDeletion(HANDLE handle, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

}  // namespace

struct OutputFile::System {
  std::string output;
  std::string temporary;
  win32::UniqueHandle file;
  bool marked = false;     // Windows deletes it when the handle closes
  bool committed = false;  // renamed over the output
};

OutputFile::OutputFile(const std::string& output) : system_(std::make_unique<System>()) {
  System& s = *system_;
  s.output = output;
  std::wstring wideOutput;
  try {
    wideOutput = win32::LongPath(output);
  } catch (const Failure&) {
    throw ToolError(output + ": not a valid UTF-8 name");
  }
  const std::string folder = FolderPart(output);
  std::random_device seed;
  std::mt19937 gen(seed());
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100 && !s.file.Valid(); ++attempt) {
    std::string suffix(6, 'x');
    for (char& c : suffix) c = kLetters[gen() % kLetters.size()];
    s.temporary = folder + "." + win32::FileNameOf(output) + "." + suffix;
    s.file.Reset(::CreateFileW(win32::LongPath(s.temporary).c_str(), GENERIC_WRITE | DELETE, 0,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!s.file.Valid()) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        Fail(folder.empty() ? std::string(".") : folder, "cannot create a temporary file", error);
      }
    }
  }
  if (!s.file.Valid()) {
    throw ToolError((folder.empty() ? std::string(".") : folder) +
                    ": cannot create a temporary file: every name tried is taken");
  }
  s.marked = MarkForDeletion(s.file.Get(), true);
}

OutputFile::~OutputFile() {
  System& s = *system_;
  const bool leftBehind = s.file.Valid() && !s.committed && !s.marked;
  s.file.Reset();
  if (leftBehind) ::DeleteFileW(win32::LongPath(s.temporary).c_str());
}

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
  System& s = *system_;
  while (!bytes.empty()) {
    // WriteFile counts in a DWORD, so one call gets at most 1 GiB. The span moves on by what was
    // really written, which may be less than was asked.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(s.file.Get(), bytes.data(), want, &put, nullptr)) {
      Fail(s.temporary, "write failed", ::GetLastError());
    }
    bytes = bytes.subspan(put);
  }
}

void OutputFile::CopyFrom(const InputFile& from, const std::string& fromPath, std::int64_t size,
                          const std::function<void(std::span<const std::uint8_t>)>& seen) {
  // A size of zero or less gives an empty buffer, and the loop below then doesn't run.
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kChunk)));
  for (std::int64_t at = 0; at < size;) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(size - at, static_cast<std::int64_t>(buffer.size())));
    try {
      from.ReadAt(at, std::span(buffer.data(), n));
    } catch (const Failure& f) {
      if (f.Number() == err::kInputPastEnd) {
        throw std::runtime_error(fromPath + ": the file got shorter while it was being read");
      }
      throw ToolError(fromPath + ": read failed: " + f.Description());
    }
    // The callback gets the very bytes that are written next, in file order, so a caller can work
    // on the content without a second read.
    if (seen) seen(std::span<const std::uint8_t>(buffer.data(), n));
    Write(std::span(buffer.data(), n));
    at += static_cast<std::int64_t>(n);
  }
}

void OutputFile::Commit() {
  System& s = *system_;
  if (!::FlushFileBuffers(s.file.Get())) Fail(s.temporary, "flush", ::GetLastError());
  if (s.marked && !MarkForDeletion(s.file.Get(), false)) {
    Fail(s.temporary, "cannot keep it", ::GetLastError());
  }
  s.marked = false;
  const std::wstring target = win32::LongPath(s.output);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::copy(target.begin(), target.end(), rename->FileName);
  if (!::SetFileInformationByHandle(s.file.Get(), FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size()))) {
    const DWORD error = ::GetLastError();
    s.marked = MarkForDeletion(s.file.Get(), true);
    Fail(s.output, "cannot replace it", error);
  }
  s.committed = true;
  s.file.Reset();
}

}  // namespace zarqenta::brand

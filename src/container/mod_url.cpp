#include "container/mod_url.h"

#include <cstdint>
#include <string_view>

#include "launch/failure.h"
#include "launch/files.h"

namespace zarqenta {

namespace {

// The working-copy file name comes from the file being read: it must name a file inside the
// working-copy folder and nothing else. The empty name is let through; it names the folder
// itself, which then fails to open as a file.
bool IsPlainFileName(std::string_view name) {
  if (name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

void LoadSettingsBlock(Host& host, ModUrl& state) {
  LoadSettingsBlock(host.FileTable(), host.OwnFilePath(), state.settings);
}

std::string WorkingCopyPath(Host& host, const ModUrl& state) {
  return host.WorkingFolder() + state.workingCopyName;
}

void ExtractDocument(Host& host, ModUrl& state) {
  // Set before any file is opened, so the name is kept whatever fails later.
  state.workingCopyName = state.settings.ReadProperty("Exename").ToText();
  if (!IsPlainFileName(state.workingCopyName)) throw Failure(err::kBadFileName);

  Files& files = host.FileTable();
  files.Open(kOwnFile, host.OwnFilePath(), FileMode::Read);
  FileGuard own(files, kOwnFile);

  const std::int64_t size = state.settings.ReadProperty("FileSize").ToInt32();
  const std::int64_t position = state.settings.ReadProperty("FilePosition").ToInt32();
  if (size < 0) throw Failure(err::kInvalidCall);
  if (position < 1) throw Failure(err::kBadRecordNumber);
  // The whole region must lie inside the own file; this is found out before the working copy
  // is touched.
  const std::int64_t length = files.Length(kOwnFile);
  if (position - 1 > length || size > length - (position - 1)) {
    throw Failure(err::kInputPastEnd);
  }

  files.Open(kWorkingCopy, WorkingCopyPath(host, state), FileMode::Write);
  FileGuard copy(files, kWorkingCopy);  // closed before the own file
  // Copied in bounded memory, whatever the document's size.
  files.CopyBytes(kOwnFile, position, size, kWorkingCopy, 1);
  // A longer working copy left from an earlier run loses its tail: the file is the document.
  files.SetLength(kWorkingCopy, size);
}

}  // namespace zarqenta

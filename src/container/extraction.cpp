#include "container/extraction.h"

#include <cstdint>

#include "base/failure.h"
#include "base/file_name.h"
#include "base/files.h"
#include "base/names.h"
#include "container/settings_block.h"

namespace zarqenta {

void LoadSettingsBlock(FileSystem& fs, DocumentState& state) {
  LoadSettingsBlock(fs.FileTable(), fs.OwnFilePath(), state.settings);
}

std::string WorkingCopyPath(FileSystem& fs, const DocumentState& state) {
  return fs.WorkingFolder() + state.workingCopyName;
}

void ExtractDocument(FileSystem& fs, DocumentState& state) {
  // Set before any file is opened, so the name is kept whatever fails later. It comes from the
  // file being read: it must name a file inside the working-copy folder and nothing else.
  state.workingCopyName = state.settings.Read(setting::kWorkingName).ToText();
  if (!IsPlainFileName(state.workingCopyName)) throw Failure(err::kBadFileName);

  Files& files = fs.FileTable();
  files.Open(kOwnFile, fs.OwnFilePath(), FileMode::Read);
  FileGuard own(files, kOwnFile);

  const std::int64_t size = state.settings.Read(setting::kDocumentSize).ToInt32();
  const std::int64_t position = state.settings.Read(setting::kDocumentPosition).ToInt32();
  if (size < 0) throw Failure(err::kInvalidCall);
  if (position < 1) throw Failure(err::kBadRecordNumber);
  // The whole region must lie inside the own file; this is found out before the working copy
  // is touched.
  const std::int64_t length = files.Length(kOwnFile);
  if (position - 1 > length || size > length - (position - 1)) {
    throw Failure(err::kInputPastEnd);
  }

  files.Open(kWorkingCopy, WorkingCopyPath(fs, state), FileMode::Write);
  FileGuard copy(files, kWorkingCopy);  // closed before the own file
  // Copied in bounded memory, whatever the document's size.
  files.CopyBytes(kOwnFile, position, size, kWorkingCopy, 1);
  // A longer working copy left from an earlier run loses its tail: the file is the document.
  files.SetLength(kWorkingCopy, size);
}

}  // namespace zarqenta

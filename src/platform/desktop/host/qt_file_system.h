#pragma once

// The files on the desktop: the files by number on POSIX descriptors, the program's own file,
// the working folders, and the working copy written by a thread of its own while the document
// shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/host.h"
#include "document/working_copy_fill.h"
#include "posix/file_lock.h"
#include "posix/posix_files.h"

namespace zarqenta::desktop {

class QtFileSystem : public FileSystem {
 public:
  // `ownFile`: the branded file the program reads. `fillFailed` is called on the user-interface
  // thread with the failure number of a fill that failed, once no message is up
  // (working_copy_fill.h).
  QtFileSystem(std::string ownFile, std::function<void(int)> fillFailed);
  QtFileSystem(const QtFileSystem&) = delete;
  QtFileSystem& operator=(const QtFileSystem&) = delete;

  Files& FileTable() override { return files_; }
  std::string OwnFilePath() override { return ownFile_; }
  std::string WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override;
  std::string MemoryWorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override;
  void RemoveLeftCopies() override;
  void DeleteAtAbnormalEnd(const std::string& path) override;
  void DeleteFile(const std::string& path) override;
  // The copy is written by a thread of its own; until it goes, the PDF control reads the
  // document from the own file's region. A copy that fails ends the run with its message.
  // A digest to check is checked in that same thread, as the bytes are copied.
  void FillWorkingCopy(const std::string& path, std::int64_t position, std::int64_t size,
                       DigestCheck check) override;
  DocumentSource FillDecryptedCopy(const std::string& path, std::int64_t position,
                                   EncryptedChunks chunks, DigestCheck check) override;
  void StopFillingWorkingCopy() override;

  // The fill: the regions the PDF controls read meanwhile, and the messages it waits on.
  WorkingCopyFill& Fill() { return fill_; }

 private:
  // The hold on the working copy's folder, kept for the run so no other start's clean-up
  // removes it (posix::IdentityFolder).
  std::optional<posix::FileLock>& HoldFor(std::string_view identity);

  posix::PosixFiles files_;
  std::string heldIdentity_;
  std::optional<posix::FileLock> folderHold_;
  std::string ownFile_;
  // Last: it stops before anything it calls on goes.
  WorkingCopyFill fill_;
};

}  // namespace zarqenta::desktop

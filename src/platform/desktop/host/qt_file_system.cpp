#include "host/qt_file_system.h"

#include <utility>
#include <vector>

#include "posix/abnormal_end.h"
#include "posix/runtime_folders.h"
#include "posix/working_folders.h"

namespace zarqenta::desktop {

QtFileSystem::QtFileSystem(std::string ownFile, std::function<void(int)> fillFailed)
    : ownFile_(std::move(ownFile)), fill_(std::move(fillFailed)) {}

std::string QtFileSystem::WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) {
  return posix::IdentityFolder(posix::DefaultWorkingFolders(), identity, bytesNeeded,
                               &HoldFor(identity));
}

std::string QtFileSystem::MemoryWorkingFolder(std::string_view identity, std::int64_t bytesNeeded) {
  return posix::MemoryIdentityFolder(posix::DefaultMemoryFolders(), identity, bytesNeeded,
                                     &HoldFor(identity));
}

void QtFileSystem::RemoveLeftCopies() {
  std::vector<std::string> folders = posix::DefaultWorkingFolders();
  for (std::string& folder : posix::DefaultMemoryFolders()) folders.push_back(std::move(folder));
  posix::RemoveLeftCopies(folders, posix::PrepareFirstFolder(posix::DefaultInstanceFolders()));
}

std::optional<posix::FileLock>& QtFileSystem::HoldFor(std::string_view identity) {
  // A run shows one file: a new identity lets go of the folder of the one before.
  if (heldIdentity_ != identity) folderHold_.reset();
  heldIdentity_ = identity;
  return folderHold_;
}

void QtFileSystem::DeleteAtAbnormalEnd(const std::string& path) {
  posix::DeleteAtAbnormalEnd(path);
}

void QtFileSystem::DeleteFile(const std::string& path) {
  posix::DeleteFile(path);
}

void QtFileSystem::FillWorkingCopy(const std::string&, std::int64_t position, std::int64_t size,
                                   DigestCheck check) {
  // The copy's path is not needed: the viewer reads the region itself while the copy is written.
  fill_.Start(files_, position, size, std::move(check));
}

DocumentSource QtFileSystem::FillDecryptedCopy(const std::string&, std::int64_t position,
                                               EncryptedChunks chunks, DigestCheck check) {
  // The viewer reads the region through a device that opens each chunk it reads, while the copy
  // is decrypted behind it.
  const DocumentRegion region{position, chunks.SealedSize()};
  fill_.Start(files_, position, region.size, std::move(check), std::move(chunks));
  return region;
}

void QtFileSystem::StopFillingWorkingCopy() {
  fill_.Stop();
}

}  // namespace zarqenta::desktop

// No system header here: <windows.h> would rename DeleteFile.

#include "win32/win32_file_system.h"

#include <utility>

#include "win32/abnormal_end.h"
#include "win32/own_file.h"
#include "win32/working_folders.h"

namespace zarqenta::win32 {

Win32FileSystem::Win32FileSystem() : Win32FileSystem(Options{}) {}

Win32FileSystem::Win32FileSystem(Options options) : options_(std::move(options)) {}

std::vector<std::string> Win32FileSystem::Folders() const {
  // Worked out at each call; folders given in the options replace the default rather than add to
  // it.
  if (!options_.workingFolders.empty()) return options_.workingFolders;
  return {DefaultWorkingFolder()};
}

std::string Win32FileSystem::OwnFilePath() {
  // The qualifier picks the namespace's function; the bare name would call this member again.
  return options_.ownFile.empty() ? win32::OwnFilePath() : options_.ownFile;
}

std::string Win32FileSystem::WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) {
  return IdentityFolder(Folders(), identity, bytesNeeded);
}

void Win32FileSystem::RemoveLeftCopies() {
  win32::RemoveLeftCopies(Folders());
}

void Win32FileSystem::DeleteAtAbnormalEnd(const std::string& path) {
  // Added first: a path that is refused throws before any handler is registered. Registering again
  // on later calls does nothing once it has succeeded.
  win32::DeleteAtAbnormalEnd(path);
  DeleteAtConsoleEventsAndExit();
}

void Win32FileSystem::DeleteFile(const std::string& path) {
  // Goes through the file table because a file open there for writing shares nothing and has to be
  // deleted through its own handle.
  files_.Remove(path);
}

bool Win32FileSystem::PreviousInstance(std::string_view identity) {
  // Asking again would find this process's own mutex and report it as another instance.
  if (instance_) return false;
  instance_ = InstanceMutex::TryTake(identity);
  return !instance_.has_value();
}

}  // namespace zarqenta::win32

#pragma once

// The file system part of a host on Windows: the program's own file, the working folder in the
// user's local application data, files by number on handles, and one instance per file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"
#include "win32/instance_mutex.h"
#include "win32/win32_files.h"

namespace zarqenta::win32 {

class Win32FileSystem : public FileSystem {
 public:
  struct Options {
    std::string ownFile;                      // empty: the file this process started from
    std::vector<std::string> workingFolders;  // empty: DefaultWorkingFolder() alone
  };
  Win32FileSystem();
  explicit Win32FileSystem(Options options);

  Files& FileTable() override { return files_; }
  std::string OwnFilePath() override;
  std::string WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override;
  void RemoveLeftCopies() override;
  void DeleteAtAbnormalEnd(const std::string& path) override;
  void DeleteFile(const std::string& path) override;

  // What a Windows host answers Process::PreviousInstance with: whether another process is the
  // instance of the identity; the first call that finds none makes this process the instance,
  // for as long as this object lives.
  bool PreviousInstance(std::string_view identity);

 private:
  std::vector<std::string> Folders() const;

  Options options_;
  Win32Files files_;
  std::optional<InstanceMutex> instance_;
};

}  // namespace zarqenta::win32

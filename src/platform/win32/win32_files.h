#pragma once

#include <memory>
#include <string>

#include "base/file_table.h"

namespace zarqenta::win32 {

// Files by number on Windows handles, paths in UTF-8 converted to UTF-16 at the call. Every
// handle is closed when its number is closed and when the table is destroyed.
//
// A file opened for writing is opened with no sharing at all (share mode 0): while it is open
// nothing else may open it, and a file another program holds open fails with 70 (the working
// copy's "File already exist"). Its name must be one Windows takes as that file
// (IsWindowsFileName), else 52 before anything is opened. A reparse point (a symbolic link, a
// junction) at the path is never followed: 70. ShareLock reopens it for reading, shared with
// readers and with a deletion, so that others may then read it and no one may write it; between
// the two opens the file is open nowhere for a moment.
class Win32Files : public FileTable {
 public:
  // Removes the file at `path`. One open here for writing under that path, which nothing else
  // may open to remove it, is marked through its own handle and goes when its number closes;
  // any other file goes by its name. Missing (or removed by someone else already) fails with
  // 53, a folder with 75, a file held elsewhere or not ours to remove with 70.
  void Remove(const std::string& path);

 protected:
  std::unique_ptr<SystemFile> OpenPath(const std::string& path, FileMode mode) override;
};

}  // namespace zarqenta::win32

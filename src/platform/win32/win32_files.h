#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/files.h"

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
class Win32Files : public Files {
 public:
  Win32Files();
  ~Win32Files() override;
  Win32Files(const Win32Files&) = delete;
  Win32Files& operator=(const Win32Files&) = delete;

  void Open(int number, const std::string& path, FileMode mode) override;
  void Close(int number) override;
  std::int64_t Length(int number) override;
  std::int64_t Position(int number) override;
  void Seek(int number, std::int64_t position) override;
  std::int32_t ReadInt32(int number) override;
  std::vector<std::uint8_t> ReadBytes(int number, std::size_t count) override;
  void WriteBytes(int number, std::int64_t position, std::span<const std::uint8_t> bytes) override;
  void CopyBytes(int from, std::int64_t fromPosition, std::int64_t count, int to,
                 std::int64_t toPosition) override;
  void SetLength(int number, std::int64_t length) override;
  void ShareLock(int number) override;

  // Removes the file at `path`. One open here for writing under that path, which nothing else
  // may open to remove it, is marked through its own handle and goes when its number closes;
  // any other file goes by its name. Missing (or removed by someone else already) fails with
  // 53, a folder with 75, a file held elsewhere or not ours to remove with 70.
  void Remove(const std::string& path);

 private:
  struct Open_;
  std::map<int, std::unique_ptr<Open_>> open_;
};

}  // namespace zarqenta::win32

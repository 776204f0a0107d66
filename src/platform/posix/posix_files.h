#pragma once

#include <memory>
#include <string>

#include "base/file_table.h"
#include "posix/unique_fd.h"

namespace zarqenta::posix {

// Files by number on POSIX descriptors. Every descriptor is closed when its number is closed
// and when the table is destroyed.
class PosixFiles : public FileTable {
 public:
  // A descriptor of its own on an open number's file, sharing its offset and flock; fails with
  // 52 for a number not open.
  UniqueFd Duplicate(int number);

 protected:
  std::unique_ptr<SystemFile> OpenPath(const std::string& path, FileMode mode) override;
  // The system's own copy where it can (CopyRange).
  void Copy(SystemFile& source, std::int64_t sourceOffset, SystemFile& target,
            std::int64_t targetOffset, std::int64_t count) override;
};

// Removes a file: missing fails with 53, not permitted with 70, a directory with 75.
void DeleteFile(const std::string& path);

}  // namespace zarqenta::posix

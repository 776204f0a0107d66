#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/files.h"
#include "posix/unique_fd.h"

namespace zarqenta::posix {

// Files by number on POSIX descriptors. Every descriptor is closed when its number is closed
// and when the table is destroyed.
class PosixFiles : public Files {
 public:
  PosixFiles();
  ~PosixFiles() override;
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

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

  // A descriptor of its own on an open number's file, sharing its offset and flock; fails with
  // 52 for a number not open.
  UniqueFd Duplicate(int number);

 private:
  struct Open_;
  std::map<int, std::unique_ptr<Open_>> open_;
};

// Removes a file: missing fails with 53, not permitted with 70, a directory with 75.
void DeleteFile(const std::string& path);

}  // namespace zarqenta::posix

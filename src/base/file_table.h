#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "base/files.h"

namespace zarqenta {

// A file the system has open, as a files-by-number table reads and writes it: the few calls
// each platform supplies (descriptors on POSIX, handles on Windows). Offsets are 0-based and
// checked by the table before they get here; failures are the system's, as `Failure`s.
class SystemFile {
 public:
  virtual ~SystemFile() = default;

  virtual std::int64_t Length() = 0;
  // All of `bytes` from `offset`: a file that ends first fails with 62.
  virtual void ReadAt(std::int64_t offset, std::span<std::uint8_t> bytes) = 0;
  virtual void WriteAt(std::int64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual void SetLength(std::int64_t length) = 0;
  // The exclusive hold of a file opened for writing made a shared one (Files::ShareLock).
  virtual void ShareLock() = 0;
};

// The files-by-number table over the files a platform opens: the numbers, the positions, the
// checks before every read and write and the failures they give, the same on every system.
class FileTable : public Files {
 public:
  FileTable();
  ~FileTable() override;
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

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

 protected:
  // The file at `path` opened as `mode` says (files.h), for a number the table has checked.
  virtual std::unique_ptr<SystemFile> OpenPath(const std::string& path, FileMode mode) = 0;
  // Copies `count` bytes from `sourceOffset` of `source` to `targetOffset` of `target`, both in
  // range: through a buffer of 1 MiB at the most, unless the system copies itself.
  virtual void Copy(SystemFile& source, std::int64_t sourceOffset, SystemFile& target,
                    std::int64_t targetOffset, std::int64_t count);

  // The open file of `number`; fails with 52 for a number not open.
  SystemFile& Find(int number);
  // Each open file, in the order of their numbers.
  template <typename Visit>
  void ForEachOpen(Visit visit) {
    for (auto& [number, entry] : open_) visit(*entry.file);
  }

 private:
  struct Entry {
    std::unique_ptr<SystemFile> file;
    std::int64_t offset = 0;  // 0-based: where the next read starts
  };
  Entry& EntryOf(int number);

  std::map<int, Entry> open_;
};

}  // namespace zarqenta

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zarqenta {

// File numbers the program uses.
inline constexpr int kOwnFile = 1;      // the program's own file, opened for reading
inline constexpr int kWorkingCopy = 2;  // the working copy, opened for writing

enum class FileMode {
  Read,   // an existing file, read only
  Write,  // created when missing (mode 0600), never truncated on open, never through a
          // symbolic link, and locked exclusively: a lock held elsewhere fails with 70
};

// Files reached by number. Positions are 1-based: position 1 is a file's first byte.
// Failures: a number that is still open fails with 55 on Open; a number that is not open fails
// with 52; reading past the end fails with 62; a position below 1 fails with 63; errors of the
// system map to their numbers (70 permission denied or locked, 53 not found, 76 path not
// found, 75 anything opened as a file that is not a regular file: a folder, a FIFO, a device).
class Files {
 public:
  virtual ~Files() = default;

  virtual void Open(int number, const std::string& path, FileMode mode) = 0;
  // Closes the number; closing a number that is not open does nothing.
  virtual void Close(int number) = 0;
  virtual std::int64_t Length(int number) = 0;
  // The current 1-based position: where the next read starts.
  virtual std::int64_t Position(int number) = 0;
  virtual void Seek(int number, std::int64_t position) = 0;
  // A little-endian signed 32-bit integer at the current position.
  virtual std::int32_t ReadInt32(int number) = 0;
  // `count` bytes at the current position.
  virtual std::vector<std::uint8_t> ReadBytes(int number, std::size_t count) = 0;
  // Writes at a 1-based position; the current position moves past the written bytes.
  virtual void WriteBytes(int number, std::int64_t position,
                          std::span<const std::uint8_t> bytes) = 0;
  // Copies `count` bytes from position `fromPosition` of file `from` to position `toPosition`
  // of file `to`, in bounded memory whatever the count.
  virtual void CopyBytes(int from, std::int64_t fromPosition, std::int64_t count, int to,
                         std::int64_t toPosition) = 0;
  // Cuts or extends the file to `length` bytes.
  virtual void SetLength(int number, std::int64_t length) = 0;
  // Turns the exclusive lock of a file opened for writing into a shared one: it may then be
  // read elsewhere (the PDF control takes a shared lock of its own) and written nowhere. One that
  // fails closes the number: the file is never left open without its lock.
  virtual void ShareLock(int number) = 0;
};

// Closes a file number when the scope ends, on every path.
class FileGuard {
 public:
  FileGuard(Files& files, int number) : files_(files), number_(number) {}
  FileGuard(const FileGuard&) = delete;
  FileGuard& operator=(const FileGuard&) = delete;
  ~FileGuard() { files_.Close(number_); }

 private:
  Files& files_;
  int number_;
};

}  // namespace zarqenta

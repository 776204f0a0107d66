#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "launch/files.h"

namespace zarqenta::posix {

// The error number for an errno value: EACCES, EPERM, EROFS, ETXTBSY, EBUSY, EWOULDBLOCK
// (a held lock) give 70; ENOENT 53; ENOTDIR 76; EISDIR 75; ELOOP (a symbolic link where none
// may be) 70; others 75.
int FailureNumberForErrno(int error);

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

 private:
  struct Open_;
  std::map<int, std::unique_ptr<Open_>> open_;
};

// The folder for working copies: $XDG_RUNTIME_DIR/zarqenta/ when XDG_RUNTIME_DIR is set,
// else /tmp/zarqenta-<uid>/. Ends with "/".
std::string DefaultWorkingFolder();

// The folder for the single-instance locks, beside the working folder and never the same, so
// no working-copy name can meet a lock: $XDG_RUNTIME_DIR/zarqenta-instances/ when
// XDG_RUNTIME_DIR is set, else /tmp/zarqenta-<uid>-instances/. Ends with "/".
std::string DefaultInstanceFolder();

// Creates the folder (mode 0700) when missing and checks it: a symbolic link, something that
// is not a directory, or a folder not owned by this user fails with 70. Returns the path
// ending with "/". Used for the working folder and the instance folder alike.
std::string PrepareWorkingFolder(const std::string& folder);

// Removes a file: missing fails with 53, not permitted with 70, a directory with 75.
void DeleteFile(const std::string& path);

// The path that opens the file this process was started from.
std::string OwnFilePath();  // "/proc/self/exe"
// The file name (no folder) of the file this process was started from.
std::string OwnFileName();

// An advisory lock held on a file for the life of the object.
class FileLock {
 public:
  enum class Kind { Shared, Exclusive };
  // Takes the lock without waiting; nullopt when another process holds a conflicting one.
  // `create` makes a missing file (mode 0600). Fails with the errno's number otherwise.
  static std::optional<FileLock> TryAcquire(const std::string& path, Kind kind, bool create);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zarqenta::posix

#pragma once

// The files the tool reads: regular files only, opened so that nothing else can make it wait.
// input_file_posix.cpp and input_file_win32.cpp implement it for each system.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarqenta::brand {

// Which file a path leads to, whatever the name: two names of one file have the same key.
struct FileKey {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileKey&) const = default;
};

// A regular file opened for reading. Opened without waiting, so that a FIFO is refused at once
// instead of waiting for a writer.
class InputFile {
 public:
  // Opens `path` for reading; anything but a regular file fails with a ToolError that names the
  // option it was given as. With `followLinks` false a symbolic link at the path (on Windows
  // any reparse point) is refused the same way. Fails with std::system_error (POSIX) or
  // ToolError (Windows), "<path>: <the system's reason>", when it can't be opened.
  static InputFile Open(const std::string& path, std::string_view option, bool followLinks = true);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();

  std::int64_t Size() const { return size_; }
  const FileKey& Key() const { return key_; }
  // The system's own handle of the file: a descriptor on POSIX, a HANDLE on Windows.
  std::intptr_t NativeHandle() const { return handle_; }

  // Exactly `out.size()` bytes at 0-based `offset`; fails with Failure (62 when the file ends
  // first).
  void ReadAt(std::int64_t offset, std::span<std::uint8_t> out) const;
  // Up to `out.size()` bytes from where the last call ended (the start at first); 0 at the end.
  // Fails with std::runtime_error whose what() is the system's reason.
  std::size_t ReadSome(std::span<std::uint8_t> out) const;

 private:
  InputFile(std::intptr_t handle, std::int64_t size, FileKey key)
      : handle_(handle), size_(size), key_(key) {}
  std::intptr_t handle_;
  std::int64_t size_ = 0;
  FileKey key_;
};

// The whole content of an opened input.
std::vector<std::uint8_t> ReadWhole(const InputFile& in, const std::string& path);

// What stands where the tool is to write a file.
struct OutputPlace {
  bool exists = false;            // anything at the path itself, a link included
  const char* kind = nullptr;     // what it is when it is not a regular file ("a folder")
  std::optional<FileKey> target;  // the file the path leads to, through links
};
OutputPlace PlaceOf(const std::string& path);

// Up to `out.size()` bytes of standard input; 0 at its end. Fails as ReadSome does.
std::size_t ReadStandardInput(std::span<std::uint8_t> out);

// Whether standard input is a terminal (on Windows a console), where a password would show as
// typed.
bool StandardInputIsTerminal();

}  // namespace zarqenta::brand

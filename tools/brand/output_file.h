#pragma once

// The branded executable the tool writes, whole or not at all. output_file_posix.cpp and
// output_file_win32.cpp implement it for each system.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "brand/input_file.h"

namespace zarqenta::brand {

// The bytes go to a temporary file beside the output; Commit puts it in place of the output.
// Until then the temporary file goes however the tool ends: an error, a signal or Ctrl+C (on
// Windows a kill too), and the output stays as it was. A failure throws std::system_error or
// ToolError, "<path>: <what failed>: <the system's reason>".
class OutputFile {
 public:
  explicit OutputFile(const std::string& output);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Appends the bytes.
  void Write(std::span<const std::uint8_t> bytes);
  // Appends exactly `size` bytes from the start of `from`, a chunk at a time, each chunk shown
  // to `seen` (when given) as it is written; `fromPath` names it in a failure (the read failed,
  // or the file got shorter).
  void CopyFrom(const InputFile& from, const std::string& fromPath, std::int64_t size,
                const std::function<void(std::span<const std::uint8_t>)>& seen = {});
  // Makes the file a program as this system makes one (POSIX: mode 0777 less the umask),
  // flushes it to the disk and puts it in place of the output.
  void Commit();

 private:
  struct System;
  std::unique_ptr<System> system_;
};

}  // namespace zarqenta::brand

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "posix/paths.h"
#include "posix/unique_fd.h"

namespace zarqenta::posix {

// A file that is written whole or not at all. The bytes go to a hidden temporary file beside
// the output (".<name>.XXXXXX" in the output's folder, mode 0600 while it is written); Commit
// gives it its mode, flushes it to disk and renames it over the output. Destroyed before
// Commit has renamed it, the object removes the temporary file and the output stays as it was.
//
// A system call that fails throws std::system_error whose what() is
// "<path>: <what failed>: <the system's reason>"; an input that ends early throws
// std::runtime_error.
class AtomicOutput {
 public:
  explicit AtomicOutput(std::string output);
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;
  ~AtomicOutput();

  // The temporary file, while there is one.
  const std::string& TemporaryPath() const { return temporary_; }

  // Appends the bytes ("write failed").
  void Write(std::span<const std::uint8_t> bytes);
  // Appends exactly `size` bytes from the start of the descriptor `from`, a chunk at a time;
  // `fromPath` names it in a failure ("read failed", or that the file got shorter).
  // `seen`, when given, is shown each chunk before it is written.
  void CopyFrom(int from, const std::string& fromPath, std::int64_t size,
                const std::function<void(std::span<const std::uint8_t>)>& seen = {});
  // Mode, fsync, close, rename over the output ("chmod", "fsync", "close", then "cannot
  // replace it" under the output's name), then a sync of the folder that may fail unseen.
  void Commit(mode_t mode);

 private:
  std::string output_;
  std::string temporary_;  // empty once renamed
  UniqueFd fd_;
};

}  // namespace zarqenta::posix

// Fuzzes reading a whole branded file: the input is written to a file, loaded with
// LoadSettingsBlock through the POSIX file table, and when it loads, the document region that
// FileSize and FilePosition name is copied to a working file the way the extraction copies it.
// Only numbered Failures may come out; a copy that succeeds must hold exactly the region.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "container/settings.h"
#include "launch/failure.h"
#include "launch/files.h"
#include "posix/posix_host.h"

namespace {

// Two scratch files for the life of the fuzzing process, removed at its end.
class Scratch {
 public:
  Scratch() : input_(Make("input")), working_(Make("working")) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    ::unlink(input_.c_str());
    ::unlink(working_.c_str());
  }
  const std::string& Input() const { return input_; }
  const std::string& Working() const { return working_; }

 private:
  static std::string Make(const char* what) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") +
                          "/zarqenta-fuzz-" + what + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) std::abort();
    ::close(fd);
    return name.data();
  }
  std::string input_;
  std::string working_;
};

void WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
  std::vector<std::uint8_t> out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::uint8_t chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
    out.insert(out.end(), chunk, chunk + n);
  ::close(fd);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fuzzing process reuses one pair of files for every input.
  static Scratch scratch;
  WriteWhole(scratch.Input(), data, size);

  zarqenta::posix::PosixFiles files;
  zarqenta::PropertyBag store;
  try {
    zarqenta::LoadSettingsBlock(files, scratch.Input(), store);
  } catch (const zarqenta::Failure&) {
    return 0;
  }

  std::int32_t position = 0, length = 0;
  try {
    (void)store.ReadProperty("Exename").ToText();
    length = store.ReadProperty("FileSize").ToInt32();
    position = store.ReadProperty("FilePosition").ToInt32();
    files.Open(zarqenta::kOwnFile, scratch.Input(), zarqenta::FileMode::Read);
    zarqenta::FileGuard own(files, zarqenta::kOwnFile);
    files.Open(zarqenta::kWorkingCopy, scratch.Working(), zarqenta::FileMode::Write);
    zarqenta::FileGuard working(files, zarqenta::kWorkingCopy);
    files.CopyBytes(zarqenta::kOwnFile, position, length, zarqenta::kWorkingCopy, 1);
    files.SetLength(zarqenta::kWorkingCopy, length);
  } catch (const zarqenta::Failure&) {
    return 0;
  }
  // The copy succeeded, so the region lies inside the input and the working file is exactly it.
  // (An empty region may name any position from 1 on.)
  if (position < 1 || length < 0 ||
      (length > 0 &&
       static_cast<std::int64_t>(position) - 1 + length > static_cast<std::int64_t>(size))) {
    __builtin_trap();
  }
  const std::vector<std::uint8_t> copied = ReadWhole(scratch.Working());
  const std::vector<std::uint8_t> region =
      length == 0
          ? std::vector<std::uint8_t>()
          : std::vector<std::uint8_t>(data + (position - 1), data + (position - 1) + length);
  if (copied != region) __builtin_trap();
  return 0;
}

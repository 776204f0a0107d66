// Fuzzes reading a whole branded file as the program does: the input is written to a file,
// loaded with LoadSettingsBlock through a host whose own file it is, and when it loads, the
// document is extracted with ExtractDocument into a private working folder. Only numbered
// Failures may come out; an extraction that succeeds must leave exactly the region that
// FileSize and FilePosition name in the working copy.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "container/mod_url.h"
#include "launch/failure.h"
#include "launch/files.h"
#include "launch/host.h"
#include "posix/posix_host.h"

namespace {

// A private folder for the life of the fuzzing process, removed with everything in it at its
// end: the input file and the working folder.
class Scratch {
 public:
  Scratch() : root_(Make()), input_(root_ + "/input"), work_(root_ + "/work/") {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::string& Input() const { return input_; }
  const std::string& Work() const { return work_; }

 private:
  static std::string Make() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zarqenta-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }
  std::string root_;
  std::string input_;
  std::string work_;
};

// The host of one input: its own file is the input, its working folder the scratch one.
// Extraction needs nothing else; any other call is a fault of the fuzz target's own.
class FuzzHost : public zarqenta::Host {
 public:
  explicit FuzzHost(const Scratch& scratch) : scratch_(scratch) {}

  zarqenta::Files& FileTable() override { return files_; }
  std::string OwnFilePath() override { return scratch_.Input(); }
  std::string WorkingFolder() override {
    return zarqenta::posix::PrepareWorkingFolder(scratch_.Work());
  }

  bool PreviousInstance() override { Unexpected(); }
  void MessageBox(std::string_view, int, std::optional<std::string_view>) override { Unexpected(); }
  std::string InputPrompt(std::string_view, std::string_view, zarqenta::Echo) override {
    Unexpected();
  }
  void EndProcess() override { Unexpected(); }
  void Start(zarqenta::Form&) override { Unexpected(); }
  void Show(zarqenta::Form&) override { Unexpected(); }
  void Unload(zarqenta::Form&) override { Unexpected(); }
  void DeleteFile(const std::string&) override { Unexpected(); }
  void ShellOpen(std::int64_t, std::string_view, std::string_view) override { Unexpected(); }

 private:
  [[noreturn]] static void Unexpected() {
    throw std::logic_error("the extraction called a host member it does not need");
  }
  const Scratch& scratch_;
  zarqenta::posix::PosixFiles files_;
};

void WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

// Empties the working folder, so the working copies of earlier inputs (named by their
// Exename) neither pile up nor meet a later input.
void EmptyWorkingFolder(const Scratch& scratch) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Work(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fuzzing process reuses one scratch folder for every input.
  static Scratch scratch;
  WriteWhole(scratch.Input(), data, size);

  FuzzHost host(scratch);
  zarqenta::ModUrl state;
  try {
    zarqenta::LoadSettingsBlock(host, state);
  } catch (const zarqenta::Failure&) {
    return 0;
  }

  std::string copyPath;
  try {
    zarqenta::ExtractDocument(host, state);
    copyPath = zarqenta::WorkingCopyPath(host, state);
  } catch (const zarqenta::Failure&) {
    EmptyWorkingFolder(scratch);
    return 0;
  }
  // The extraction succeeded, so the region lies inside the input and the working copy is
  // exactly it. (An empty region may name any position from 1 on.)
  const std::int64_t length = state.settings.ReadProperty("FileSize").ToInt32();
  const std::int64_t position = state.settings.ReadProperty("FilePosition").ToInt32();
  if (position < 1 || length < 0 ||
      (length > 0 && position - 1 + length > static_cast<std::int64_t>(size))) {
    __builtin_trap();
  }
  const std::vector<std::uint8_t> copied = ReadWhole(copyPath);
  const std::vector<std::uint8_t> region =
      length == 0
          ? std::vector<std::uint8_t>()
          : std::vector<std::uint8_t>(data + (position - 1), data + (position - 1) + length);
  if (copied != region) __builtin_trap();
  EmptyWorkingFolder(scratch);
  return 0;
}

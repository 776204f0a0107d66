// Output files replaced whole: a temporary file beside them, renamed into place.

#include "posix/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "posix/copy_range.h"

namespace zarqenta::posix {

namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int error) {
  throw std::system_error(error, std::generic_category(), path + ": " + what);
}

}  // namespace

AtomicOutput::AtomicOutput(std::string output) : output_(std::move(output)) {
  // For b.pdf the pattern is .b.pdf.XXXXXX in the same folder, since rename can't cross file
  // systems.
  const std::string pattern = FolderOf(output_) + "/." + FileNameOf(output_) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkostemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  name.push_back('\0');
  fd_.Reset(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd_.Valid()) {
    // Saved at once, because building the message could change errno.
    const int error = errno;
    Fail(FolderOf(output_), "cannot create a temporary file", error);
  }
  temporary_ = name.data();
}

AtomicOutput::~AtomicOutput() {
  // A name still held here means that Commit didn't get as far as the rename.
  if (!temporary_.empty()) {
    fd_.Reset();
    ::unlink(temporary_.c_str());
  }
}

void AtomicOutput::Write(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_.Get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(temporary_, "write failed", errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Read and written here rather than by CopyRange, so that a failure names the file it happened
// to and gives the system's reason.
void AtomicOutput::CopyFrom(int from, const std::string& fromPath, std::int64_t size,
                            const std::function<void(std::span<const std::uint8_t>)>& seen) {
  constexpr auto kChunk = static_cast<std::int64_t>(kCopyChunk);
  // No larger than the input: a size of 100 gets 100 bytes, and zero or less gets none, as the
  // loop then doesn't run.
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kChunk)));
  std::int64_t left = size;
  off_t at = 0;
  while (left > 0) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size()));
    // Reading at an explicit position starts at byte 0 wherever the descriptor stands, and leaves
    // its own offset alone.
    const ssize_t n = ::pread(from, buffer.data(), want, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(fromPath, "read failed", errno);
    }
    if (n == 0) {
      throw std::runtime_error(fromPath + ": the file got shorter while it was being read");
    }
    // Only the `n` bytes just read, which may be fewer than `want`; the rest of the buffer can
    // hold an earlier chunk.
    const std::span<const std::uint8_t> chunk(buffer.data(), static_cast<std::size_t>(n));
    if (seen) seen(chunk);
    Write(chunk);
    at += n;
    left -= n;
  }
}

// The order matters: mode and contents are settled on the temporary file before the rename, so the
// output's name doesn't come to stand for a file whose bytes haven't been flushed. A failure up to
// and including the rename throws with `temporary_` still set, which leaves the removal to the
// destructor.
void AtomicOutput::Commit(mode_t mode) {
  if (::fchmod(fd_.Get(), mode) != 0) Fail(temporary_, "chmod", errno);
  if (::fsync(fd_.Get()) != 0) Fail(temporary_, "fsync", errno);
  // Close hands back the error number itself, so errno isn't consulted here.
  if (const int error = fd_.Close(); error != 0) Fail(temporary_, "close", error);
  if (::rename(temporary_.c_str(), output_.c_str()) != 0) {
    Fail(output_, "cannot replace it", errno);
  }
  // From here the destructor has nothing to unlink.
  temporary_.clear();
  // Makes the rename itself durable; a folder that cannot be synced is no failure.
  const UniqueFd folder(::open(FolderOf(output_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Valid()) (void)::fsync(folder.Get());
}

}  // namespace zarqenta::posix

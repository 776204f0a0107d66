#include "posix/copy_range.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/failure.h"
#include "posix/descriptor_io.h"
#include "posix/errno_failure.h"
#include "posix/system.h"

namespace zarqenta::posix {

namespace {

// The buffer starts on a page and holds whole pages: the system then moves whole pages between
// it and the page cache, which is much faster than from an address a few bytes past a page.
constexpr std::size_t kBufferAlignment = 4096;

struct FreeBuffer {
  void operator()(std::uint8_t* p) const { std::free(p); }
};

void CopyChunks(int in, std::int64_t inOffset, int out, std::int64_t outOffset,
                std::int64_t count) {
  if (count == 0) return;
  const std::size_t bufferSize = static_cast<std::size_t>(
      std::min<std::int64_t>(count, static_cast<std::int64_t>(kCopyChunk)));
  const std::size_t allocated =
      (bufferSize + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
  std::unique_ptr<std::uint8_t, FreeBuffer> buffer(
      static_cast<std::uint8_t*>(std::aligned_alloc(kBufferAlignment, allocated)));
  if (!buffer) throw Failure(err::kOutOfMemory);
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::int64_t>(count, static_cast<std::int64_t>(bufferSize)));
    ReadAll(in, buffer.get(), n, inOffset);
    WriteAll(out, buffer.get(), n, outOffset);
    inOffset += static_cast<std::int64_t>(n);
    outOffset += static_cast<std::int64_t>(n);
    count -= static_cast<std::int64_t>(n);
  }
}

}  // namespace

void CopyRange(int in, std::int64_t inOffset, int out, std::int64_t outOffset, std::int64_t count,
               CopyMethod method) {
  if (count < 0 || inOffset < 0 || outOffset < 0) throw Failure(err::kInvalidCall);
  if (method == CopyMethod::Kernel) {
    while (count > 0) {
      // The kernel copies without a buffer of ours; it may do less than asked a call.
      const std::size_t ask =
          static_cast<std::size_t>(std::min<std::int64_t>(count, std::int64_t{1} << 30));
      const std::int64_t n = KernelCopy(in, &inOffset, out, &outOffset, ask);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
          // The system cannot copy between these two files itself: the rest goes in chunks.
          break;
        }
        FailFromErrno(errno);
      }
      if (n == 0) throw Failure(err::kInputPastEnd);
      count -= n;
    }
  }
  CopyChunks(in, inOffset, out, outOffset, count);
}

}  // namespace zarqenta::posix

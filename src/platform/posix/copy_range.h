#pragma once

#include <cstddef>
#include <cstdint>

namespace zarqenta::posix {

// The size of the buffer the portable copy uses: the most memory a copy ever takes.
inline constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

enum class CopyMethod {
  Kernel,  // the system's own copy (KernelCopy), falling back to the chunk loop where the system
           // refuses it
  Chunks,  // the chunk loop alone
};

// Copies `count` bytes from offset `inOffset` (0-based) of descriptor `in` to offset
// `outOffset` of descriptor `out`. Fails with 62 when the input ends early and with the errno's
// number on a system error.
void CopyRange(int in, std::int64_t inOffset, int out, std::int64_t outOffset, std::int64_t count,
               CopyMethod method = CopyMethod::Kernel);

}  // namespace zarqenta::posix

#pragma once

// The checks every files-by-number table makes before it reads or writes, whatever the system
// under it: the same numbers on every platform.

#include <cstdint>
#include <limits>

#include "base/failure.h"

namespace zarqenta {

// A 1-based position below 1: "Bad record number" (63).
inline void CheckFilePosition(std::int64_t position) {
  if (position < 1) throw Failure(err::kBadRecordNumber);
}

// A read of `count` bytes from 0-based `offset` of a file of `length` bytes that would pass its
// end: "Input past end of file" (62), checked before anything is allocated, so that a count
// from damaged data costs nothing.
inline void CheckReadInside(std::int64_t offset, std::uint64_t count, std::int64_t length) {
  if (offset > length || count > static_cast<std::uint64_t>(length - offset)) {
    throw Failure(err::kInputPastEnd);
  }
}

// A write of `count` bytes at 1-based `position` whose end no file position can hold: 75.
inline void CheckWriteEnd(std::int64_t position, std::uint64_t count) {
  if (count >
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - (position - 1))) {
    throw Failure(err::kPathFileAccess);
  }
}

}  // namespace zarqenta

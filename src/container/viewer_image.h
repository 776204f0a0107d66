#pragma once

// What the tool learns from a --viewer file before it brands it: whether it is a Zarqenta
// viewer (its format note, base/format_version.h), the format version it reads, and where its
// ELF image ends, so that a file that carries more (one already branded) is told apart.
//
// The file is untrusted input: every offset and size it gives is checked against the file's
// size before a byte is read, in 64-bit arithmetic that cannot wrap.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>

namespace zarqenta {

// A file that is no ELF64 little-endian file, or whose headers point outside it; what() is the
// reason, in words that follow "is not a Zarqenta viewer (".
struct ImageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ViewerImage {
  // The largest end of the ELF header, the program header table, the section header table and
  // every segment's and section's bytes in the file. Bytes beyond it do not belong to the image.
  std::uint64_t imageEnd = 0;
  // The description of the note named "Zarqenta" of type kFormatNoteType in the section
  // ".note.zarqenta"; none when there is no such note.
  std::optional<std::uint32_t> formatVersion;
};

// The largest section name table and format note section the reader takes; real ones are a few
// hundred bytes and 28 bytes.
inline constexpr std::uint64_t kMostSectionNameBytes = 1 << 20;
inline constexpr std::uint64_t kMostNoteSectionBytes = 4096;

// Fills `out` with the bytes at `offset` of the file. The reader asks only for ranges that lie
// inside the file's size.
using ReadAt = std::function<void(std::uint64_t offset, std::span<std::uint8_t> out)>;

// Reads the image of a file of `size` bytes. Fails with ImageError.
ViewerImage ReadViewerImage(std::uint64_t size, const ReadAt& read);
// The same over bytes in memory.
ViewerImage ReadViewerImage(std::span<const std::uint8_t> file);

}  // namespace zarqenta

#pragma once

// Small ELF64 little-endian files made by hand, standing in for the viewer: an ELF header, one
// program header, a section name table, the format note section and a payload section, then
// the section header table at the very end, as a linker lays a program out. The fields can be
// read and changed in place to spoil them.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_version.h"

namespace zarqenta::viewer_elf {

using Bytes = std::vector<std::uint8_t>;

struct ViewerElfOptions {
  // The note's description as a 32-bit version; none: no format note section at all.
  std::optional<std::uint32_t> version = static_cast<std::uint32_t>(kViewerFormatVersion);
  std::string noteName = std::string(kFormatNoteName) + '\0';  // the NUL counts
  std::uint32_t noteType = kFormatNoteType;
  std::uint32_t descSize = 4;  // the version in the first 4 bytes, zeros after
  std::string sectionName = std::string(kFormatNoteSection);
  std::size_t fileSize = 1000;  // the payload section fills the file up to this size
};

// The section headers in order.
inline constexpr std::size_t kNullSection = 0;
inline constexpr std::size_t kNameSection = 1;
inline constexpr std::size_t kNoteSection = 2;  // with a note; else the payload's place
inline constexpr std::size_t kElfHeaderSize = 64;
inline constexpr std::size_t kProgramHeaderAt = 64;
inline constexpr std::size_t kSectionHeaderSize = 64;

inline std::uint64_t GetLe(const Bytes& b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}

inline void PutLe(Bytes& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
  }
}

// Where the section header table starts, and section header `i` in it.
inline std::size_t SectionTableAt(const Bytes& elf) {
  return static_cast<std::size_t>(GetLe(elf, 40, 8));
}
inline std::size_t SectionHeaderAt(const Bytes& elf, std::size_t i) {
  return SectionTableAt(elf) + i * kSectionHeaderSize;
}
// A section's file offset and size.
inline std::size_t SectionOffset(const Bytes& elf, std::size_t i) {
  return static_cast<std::size_t>(GetLe(elf, SectionHeaderAt(elf, i) + 24, 8));
}

inline std::size_t Pad4(std::size_t n) {
  return (n + 3) / 4 * 4;
}

inline Bytes ViewerElf(const ViewerElfOptions& o = {}) {
  const bool note = o.version.has_value();
  std::string names =
      std::string(1, '\0') + o.sectionName + '\0' + ".shstrtab" + '\0' + ".text" + '\0';
  const std::size_t noteNameAt = 1;
  const std::size_t namesNameAt = noteNameAt + o.sectionName.size() + 1;
  const std::size_t textNameAt = namesNameAt + 10;

  Bytes noteBytes;
  if (note) {
    noteBytes.resize(12 + Pad4(o.noteName.size()) + Pad4(o.descSize));
    PutLe(noteBytes, 0, o.noteName.size(), 4);
    PutLe(noteBytes, 4, o.descSize, 4);
    PutLe(noteBytes, 8, o.noteType, 4);
    std::copy(o.noteName.begin(), o.noteName.end(), noteBytes.begin() + 12);
    if (o.descSize >= 4) PutLe(noteBytes, 12 + Pad4(o.noteName.size()), *o.version, 4);
  }

  const std::size_t sections = note ? 4 : 3;
  const std::size_t namesAt = kProgramHeaderAt + 56;
  const std::size_t noteAt = Pad4(namesAt + names.size());
  const std::size_t textAt = noteAt + noteBytes.size();
  const std::size_t tableAt = o.fileSize - sections * kSectionHeaderSize;
  Bytes elf(o.fileSize, 0);
  if (tableAt < textAt) return elf;  // too small a file asked for; the callers never do

  // The ELF header: 64-bit, little-endian, version 1, an executable for x86-64.
  const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
  std::copy(std::begin(ident), std::end(ident), elf.begin());
  PutLe(elf, 16, 2, 2);         // e_type: ET_EXEC
  PutLe(elf, 18, 62, 2);        // e_machine: x86-64
  PutLe(elf, 20, 1, 4);         // e_version
  PutLe(elf, 24, 0x401000, 8);  // e_entry
  PutLe(elf, 32, kProgramHeaderAt, 8);
  PutLe(elf, 40, tableAt, 8);
  PutLe(elf, 52, kElfHeaderSize, 2);
  PutLe(elf, 54, 56, 2);
  PutLe(elf, 56, 1, 2);
  PutLe(elf, 58, kSectionHeaderSize, 2);
  PutLe(elf, 60, sections, 2);
  PutLe(elf, 62, kNameSection, 2);

  // One loadable segment over everything before the section header table.
  PutLe(elf, kProgramHeaderAt, 1, 4);      // PT_LOAD
  PutLe(elf, kProgramHeaderAt + 4, 5, 4);  // read and execute
  PutLe(elf, kProgramHeaderAt + 8, 0, 8);
  PutLe(elf, kProgramHeaderAt + 32, tableAt, 8);
  PutLe(elf, kProgramHeaderAt + 40, tableAt, 8);

  std::copy(names.begin(), names.end(), elf.begin() + static_cast<long>(namesAt));
  std::copy(noteBytes.begin(), noteBytes.end(), elf.begin() + static_cast<long>(noteAt));
  for (std::size_t i = textAt; i < tableAt; ++i) elf[i] = static_cast<std::uint8_t>(i * 7 + 3);

  auto section = [&](std::size_t i, std::size_t name, std::uint32_t type, std::size_t at,
                     std::size_t size) {
    const std::size_t h = tableAt + i * kSectionHeaderSize;
    PutLe(elf, h, name, 4);
    PutLe(elf, h + 4, type, 4);
    PutLe(elf, h + 24, at, 8);
    PutLe(elf, h + 32, size, 8);
    PutLe(elf, h + 48, 1, 8);  // sh_addralign
  };
  section(kNameSection, namesNameAt, 3, namesAt, names.size());              // SHT_STRTAB
  if (note) section(kNoteSection, noteNameAt, 7, noteAt, noteBytes.size());  // SHT_NOTE
  section(note ? 3 : 2, textNameAt, 1, textAt, tableAt - textAt);            // SHT_PROGBITS
  return elf;
}

}  // namespace zarqenta::viewer_elf

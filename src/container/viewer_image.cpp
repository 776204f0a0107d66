// A small ELF64 little-endian reader: the headers, the section names and one note, nothing
// more. Every range is checked against the file's size before it is read.

#include "container/viewer_image.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/format_version.h"

namespace zarqenta {

namespace {

// The sizes and places of the ELF64 structures.
constexpr std::uint64_t kElfHeaderSize = 64;
constexpr std::uint64_t kProgramHeaderSize = 56;
constexpr std::uint64_t kSectionHeaderSize = 64;
// Three 32-bit words: the name's size, the description's size and the type.
constexpr std::uint64_t kNoteHeaderSize = 12;
constexpr std::uint32_t kSectionNull = 0;         // SHT_NULL
constexpr std::uint32_t kSectionNoBits = 8;       // SHT_NOBITS: no bytes in the file
constexpr std::uint16_t kExtended = 0xFFFF;       // PN_XNUM, SHN_XINDEX: the count is elsewhere
constexpr std::uint16_t kFirstReserved = 0xFF00;  // SHN_LORESERVE

using Bytes = std::vector<std::uint8_t>;

// Starts at the highest byte and shifts down to the lowest, so the bytes 01 02 give 0x0201
// whatever the byte order of the machine. Like U16, U32 and U64, it checks no bounds: the caller
// must know that the bytes are there.
std::uint64_t Le(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
std::uint16_t U16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(Le(b.data() + at, 2));
}
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(Le(b.data() + at, 4));
}
std::uint64_t U64(const Bytes& b, std::size_t at) {
  return Le(b.data() + at, 8);
}

// 9 becomes 12 and 12 stays 12. The callers pass sizes read from 32-bit fields, so adding 3 cannot
// wrap in 64 bits.
std::uint64_t RoundUp4(std::uint64_t n) {
  return (n + 3) / 4 * 4;
}

// Gives access to the file through the caller's callback and keeps the furthest end of the ranges
// counted by Extent. It holds the callback by reference, so the callback must outlive it.
class Reader {
 public:
  Reader(std::uint64_t size, const ReadAt& read) : size_(size), read_(read) {}

  // Whether `length` bytes from `offset` lie inside the file.
  bool Inside(std::uint64_t offset, std::uint64_t length) const {
    // Written as a subtraction because offset + length could wrap. With a size of 100, offset 90
    // and length 20 fail as 20 > 10; the first test keeps the subtraction from going below zero.
    return offset <= size_ && length <= size_ - offset;
  }

  // The bytes of a range that lies inside the file (checked by the caller).
  Bytes Read(std::uint64_t offset, std::uint64_t length) const {
    // Allocates the full length at once, so an unchecked length from the file must not get this
    // far.
    Bytes out(static_cast<std::size_t>(length));
    if (!out.empty()) read_(offset, out);
    return out;
  }

  // Counts a range into the image; one past the end of the file is refused with `what`.
  void Extent(std::uint64_t offset, std::uint64_t length, const std::string& what) {
    // An empty range has no bytes in the file, so its offset is ignored even if it points past the
    // end.
    if (length == 0) return;
    if (!Inside(offset, length)) throw ImageError(what + " lies past the end of the file");
    // The sum cannot wrap here: Inside has shown that it is at most the file's size.
    end_ = std::max(end_, offset + length);
  }

  std::uint64_t End() const { return end_; }

 private:
  std::uint64_t size_;
  const ReadAt& read_;
  std::uint64_t end_ = 0;
};

struct Section {
  std::uint32_t name;
  std::uint32_t type;
  std::uint64_t offset;
  std::uint64_t size;
};

// The format version in the notes of the section, if one of them is the format note.
std::optional<std::uint32_t> FormatVersionIn(const Bytes& notes) {
  // A note's name size counts the closing NUL, so the compared text must include it: "Zarqenta" is
  // stored with size 9.
  const std::string_view wanted(kFormatNoteName.data(), kFormatNoteName.size() + 1);  // its NUL
  std::uint64_t at = 0;
  // `at` never passes the end, so the subtraction cannot wrap. Fewer than 12 bytes left over
  // cannot hold a note header and are ignored.
  while (notes.size() - at >= kNoteHeaderSize) {
    const std::uint64_t nameSize = U32(notes, at);
    const std::uint64_t descSize = U32(notes, at + 4);
    const std::uint32_t type = U32(notes, at + 8);
    const std::uint64_t nameAt = at + kNoteHeaderSize;
    const std::uint64_t left = notes.size() - nameAt;
    // The name counts with its padding because the description starts after it; the description
    // counts without, so the last note may lack its final padding.
    if (RoundUp4(nameSize) > left || descSize > left - RoundUp4(nameSize)) {
      throw ImageError("a note in its " + std::string(kFormatNoteSection) +
                       " section runs past the section's end");
    }
    // For a note at 0 with a name of 9 bytes, the name starts at 12, takes 12 with padding, and
    // the description starts at 24.
    const std::uint64_t descAt = nameAt + RoundUp4(nameSize);
    const std::string_view name(reinterpret_cast<const char*>(notes.data() + nameAt),
                                static_cast<std::size_t>(nameSize));
    if (name == wanted && type == kFormatNoteType) {
      if (descSize != 4) {
        throw ImageError("its format note holds " + std::to_string(descSize) +
                         " bytes, not the 4 of a format version");
      }
      return U32(notes, static_cast<std::size_t>(descAt));
    }
    // The limit stops `at` at the section's end when the last description's padding is missing.
    at = descAt + std::min<std::uint64_t>(RoundUp4(descSize), notes.size() - descAt);
  }
  return std::nullopt;
}

}  // namespace

ViewerImage ReadViewerImage(std::uint64_t size, const ReadAt& read) {
  Reader file(size, read);
  // The range is tested first, so a file shorter than four bytes is refused without a read.
  if (!file.Inside(0, 4) || file.Read(0, 4) != Bytes{0x7F, 'E', 'L', 'F'}) {
    throw ImageError("it is not an ELF file");
  }
  if (!file.Inside(0, kElfHeaderSize)) throw ImageError("its ELF header is cut short");
  const Bytes header = file.Read(0, kElfHeaderSize);
  if (header[4] != 2 || header[5] != 1 || header[6] != 1) {
    throw ImageError("it is not a 64-bit little-endian ELF file of version 1");
  }
  file.Extent(0, kElfHeaderSize, "its ELF header");

  const std::uint64_t phoff = U64(header, 32);
  const std::uint64_t shoff = U64(header, 40);
  const std::uint16_t phentsize = U16(header, 54);
  const std::uint16_t phnum = U16(header, 56);
  const std::uint16_t shentsize = U16(header, 58);
  const std::uint16_t shnum = U16(header, 60);
  const std::uint16_t shstrndx = U16(header, 62);

  // In the extended form the real counts stand in section header 0. Refusing it here lets the
  // 16-bit values below be taken as they are.
  if (phnum == kExtended || (shnum == 0 && shoff != 0) || shstrndx == kExtended) {
    throw ImageError("it counts its headers in the extended form, which this tool does not read");
  }
  if (phnum > 0) {
    if (phentsize != kProgramHeaderSize) {
      throw ImageError("its program headers are " + std::to_string(phentsize) +
                       " bytes each, not 56");
    }
    // Extent comes before Read, so the table is known to lie in the file before memory is taken
    // for it. The product is formed in 64 bits.
    file.Extent(phoff, std::uint64_t{phnum} * phentsize, "its program header table");
    const Bytes table = file.Read(phoff, std::uint64_t{phnum} * phentsize);
    for (std::uint16_t i = 0; i < phnum; ++i) {
      const std::size_t at = std::size_t{i} * phentsize;
      // Offset 8 holds the segment's place in the file and offset 32 its size there. The size in
      // memory, which may be larger, does not count toward the image's end.
      file.Extent(U64(table, at + 8), U64(table, at + 32), "segment " + std::to_string(i));
    }
  }

  if (shnum == 0) throw ImageError("it has no section header table");
  if (shentsize != kSectionHeaderSize) {
    throw ImageError("its section headers are " + std::to_string(shentsize) +
                     " bytes each, not 64");
  }
  file.Extent(shoff, std::uint64_t{shnum} * shentsize, "its section header table");
  const Bytes table = file.Read(shoff, std::uint64_t{shnum} * shentsize);
  std::vector<Section> sections;
  for (std::uint16_t i = 0; i < shnum; ++i) {
    const std::size_t at = std::size_t{i} * shentsize;
    const Section s{U32(table, at), U32(table, at + 4), U64(table, at + 24), U64(table, at + 32)};
    // These two types occupy no file bytes, so their offset and size are neither checked nor
    // counted.
    if (s.type != kSectionNull && s.type != kSectionNoBits) {
      file.Extent(s.offset, s.size, "section " + std::to_string(i));
    }
    sections.push_back(s);
  }

  // Index 0 is the reserved null section. The bounds are tested before `sections` is indexed, and
  // a section without file bytes is refused because its range went unchecked above.
  if (shstrndx == 0 || shstrndx >= shnum || shstrndx >= kFirstReserved ||
      sections[shstrndx].type == kSectionNull || sections[shstrndx].type == kSectionNoBits) {
    throw ImageError("it has no section name table");
  }
  const Section& names = sections[shstrndx];
  // The table lies inside the file by now, but the file may be huge; the limit bounds the memory
  // taken for it.
  if (names.size > kMostSectionNameBytes) {
    throw ImageError("its section name table is larger than " +
                     std::to_string(kMostSectionNameBytes) + " bytes");
  }
  const Bytes nameTable = file.Read(names.offset, names.size);

  ViewerImage image;
  for (std::uint16_t i = 0; i < shnum; ++i) {
    const Section& s = sections[i];
    if (s.type == kSectionNull) continue;
    // A name offset beyond the table is cut to its end, where the search finds no NUL, so it fails
    // the same way as an unterminated name.
    const auto start = nameTable.begin() + std::min<std::uint64_t>(s.name, nameTable.size());
    const auto nul = std::find(start, nameTable.end(), std::uint8_t{0});
    if (nul == nameTable.end()) {
      throw ImageError("the name of section " + std::to_string(i) +
                       " lies outside its section name table");
    }
    // Every name is checked; the first format note found counts.
    if (std::string_view(reinterpret_cast<const char*>(&*start),
                         static_cast<std::size_t>(nul - start)) != kFormatNoteSection ||
        s.type == kSectionNoBits || image.formatVersion) {
      continue;
    }
    if (s.size > kMostNoteSectionBytes) {
      throw ImageError("its " + std::string(kFormatNoteSection) + " section is larger than " +
                       std::to_string(kMostNoteSectionBytes) + " bytes");
    }
    // The range passed Extent in the loop above. A section without the format note leaves the
    // version unset, so a later section of the same name is still searched.
    image.formatVersion = FormatVersionIn(file.Read(s.offset, s.size));
  }
  image.imageEnd = file.End();
  return image;
}

// The lambda copies the span, not the bytes, which must stay valid during the call. It copies
// without a check of its own because Reader asks only for ranges already found inside the size.
ViewerImage ReadViewerImage(std::span<const std::uint8_t> bytes) {
  return ReadViewerImage(bytes.size(), [bytes](std::uint64_t offset, std::span<std::uint8_t> out) {
    std::memcpy(out.data(), bytes.data() + offset, out.size());
  });
}

}  // namespace zarqenta

// The viewer image reader over hand-made ELF files: the format note found, missing or under
// another name, the image's end, and every header or range that points outside the file
// refused without a byte read from outside it.

#include "container/viewer_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/viewer_elf.h"

namespace zarqenta {
namespace {

using viewer_elf::Bytes;
using viewer_elf::GetLe;
using viewer_elf::kNameSection;
using viewer_elf::kNoteSection;
using viewer_elf::kProgramHeaderAt;
using viewer_elf::PutLe;
using viewer_elf::SectionHeaderAt;
using viewer_elf::SectionOffset;
using viewer_elf::ViewerElf;
using viewer_elf::ViewerElfOptions;

// Two below the largest 64-bit value, so an offset of kHuge plus even a small size wraps: kHuge +
// 4 is 2, which a check of offset + size against the file's size would take for a range inside the
// file.
constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max() - 1;

// Read fills one of the two: `image` when the reader returned, `error` when it threw an
// ImageError.
struct Outcome {
  std::optional<ViewerImage> image;
  std::string error;  // the ImageError's reason
};

// Reads the file through a reader that fails the test for any range outside it.
Outcome Read(const Bytes& file) {
  Outcome outcome;
  const ReadAt read = [&file](std::uint64_t offset, std::span<std::uint8_t> out) {
    // The size is compared with what is left after the offset, since offset + size could wrap. The
    // first test keeps the subtraction from going below zero.
    if (offset > file.size() || out.size() > file.size() - offset) {
      ADD_FAILURE() << "read " << out.size() << " bytes at " << offset << " of a file of "
                    << file.size();
      // ADD_FAILURE records the failure without stopping, so this return is what keeps the copy
      // below from running past `file`.
      return;
    }
    std::copy(file.begin() + static_cast<long>(offset),
              file.begin() + static_cast<long>(offset + out.size()), out.begin());
  };
  // Another kind of exception is not caught here and fails the calling test.
  try {
    outcome.image = ReadViewerImage(file.size(), read);
  } catch (const ImageError& e) {
    outcome.error = e.what();
  }
  return outcome;
}

// Takes a plain function pointer, so the lambdas handed to it can't capture; each changes the
// default options before the file is built.
Bytes Elf(void (*change)(ViewerElfOptions&)) {
  ViewerElfOptions o;
  change(o);
  return ViewerElf(o);
}

// A file without a matching note is still a good image: its end is given and the version left
// unset. The section's name, the note's name with its NUL and the note's type must all match.
TEST(ViewerImage, TheFormatNoteAndTheImagesEnd) {
  struct Case {
    const char* label;
    Bytes file;
    std::uint64_t imageEnd;
    std::optional<std::uint32_t> version;
  };
  const Bytes plain = ViewerElf();
  Bytes branded = plain;
  // The end must stay 1000 in this file of 6000 bytes, so it has to come from the headers and not
  // from the size handed to the reader.
  branded.insert(branded.end(), 5000, 0x25);
  // 70000 doesn't fit in 16 bits, so the version has to be read as a full 32-bit number.
  // "Zarqentb\0" is given its length of 9 because a string made from the bare literal would stop
  // before the NUL, and the case would then differ in two ways.
  const Case cases[] = {
      {"the viewer", plain, 1000, kViewerFormatVersion},
      {"a branded file: what follows is no part of the image", branded, 1000, kViewerFormatVersion},
      {"format 1", Elf([](ViewerElfOptions& o) { o.version = 1; }), 1000, 1},
      {"a later format", Elf([](ViewerElfOptions& o) { o.version = 70000; }), 1000, 70000},
      {"a larger file", Elf([](ViewerElfOptions& o) { o.fileSize = 40000; }), 40000,
       kViewerFormatVersion},
      {"no note section", Elf([](ViewerElfOptions& o) { o.version.reset(); }), 1000, std::nullopt},
      {"another name", Elf([](ViewerElfOptions& o) { o.noteName = std::string("Zarqentb\0", 9); }),
       1000, std::nullopt},
      {"the name without its NUL", Elf([](ViewerElfOptions& o) { o.noteName = "Zarqenta"; }), 1000,
       std::nullopt},
      {"the name of another program", Elf([](ViewerElfOptions& o) { o.noteName = "GNU"; }), 1000,
       std::nullopt},
      {"another note type", Elf([](ViewerElfOptions& o) { o.noteType = 3; }), 1000, std::nullopt},
      {"the note in a section of another name",
       Elf([](ViewerElfOptions& o) { o.sectionName = ".note.zarqentb"; }), 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Outcome got = Read(c.file);
    // ASSERT leaves the test here, as the lines below dereference the optional.
    ASSERT_TRUE(got.image.has_value()) << got.error;
    EXPECT_EQ(got.image->imageEnd, c.imageEnd);
    EXPECT_EQ(got.image->formatVersion, c.version);
  }
}

TEST(ViewerImage, TheFormatNoteIsFoundAfterOtherNotes) {
  // A GNU note (name "GNU\0", 16 bytes of description) before the format note in the section.
  const Bytes note = ViewerElf();
  const std::size_t at = SectionOffset(note, kNoteSection);
  // The note takes 28 bytes: 12 for its two sizes and type, the 9-byte name padded to 12, and 4
  // for the version.
  const Bytes formatNote(note.begin() + static_cast<long>(at),
                         note.begin() + static_cast<long>(at) + 28);
  // Name size 4, description size 16, type 3, then the name. With the 16 bytes added below, this
  // note is 12 + 4 + 16 = 32 bytes long, and the reader must step over it by those sizes to reach
  // the format note at 32.
  Bytes notes = {4, 0, 0, 0, 16, 0, 0, 0, 3, 0, 0, 0, 'G', 'N', 'U', 0};
  notes.insert(notes.end(), 16, 0xAB);
  notes.insert(notes.end(), formatNote.begin(), formatNote.end());
  // Put both into the payload section's bytes and point the note section at them.
  Bytes file = note;
  const std::size_t payload = SectionOffset(file, 3);
  std::copy(notes.begin(), notes.end(), file.begin() + static_cast<long>(payload));
  // A section header holds its offset at 24 and its size at 32. Both must change: the new size is
  // 32 + 28 = 60, and with the old one the section would end before the format note does.
  PutLe(file, SectionHeaderAt(file, kNoteSection) + 24, payload, 8);
  PutLe(file, SectionHeaderAt(file, kNoteSection) + 32, notes.size(), 8);
  const Outcome got = Read(file);
  ASSERT_TRUE(got.image.has_value()) << got.error;
  EXPECT_EQ(got.image->formatVersion, static_cast<std::uint32_t>(kViewerFormatVersion));
}

// Each case spoils one thing of a good viewer file.
TEST(ViewerImage, DamageIsRefusedWithItsReason) {
  struct Case {
    const char* label;
    // A std::function, since the helpers below return lambdas that capture their numbers.
    std::function<void(Bytes&)> spoil;
    std::string reason;
    // The case of the 4097-byte note section needs a larger file: in one of 1000 bytes its range
    // would also lie past the end, and the case could meet that refusal instead.
    std::size_t fileSize = 1000;  // of the good file spoilt
  };
  // Here `at` counts from the start of the file, where the ELF header lies. The numbers are
  // captured by copy because the returned lambda runs after this call has ended.
  auto field = [](std::size_t at, std::uint64_t v, int bytes) {
    return [=](Bytes& f) { PutLe(f, at, v, bytes); };
  };
  // Here `at` counts from the start of the section's own header, which is looked up when the
  // lambda runs, as there is no file before that.
  auto sectionField = [](std::size_t section, std::size_t at, std::uint64_t v, int bytes) {
    return [=](Bytes& f) { PutLe(f, SectionHeaderAt(f, section) + at, v, bytes); };
  };
  auto cut = [](std::size_t size) { return [=](Bytes& f) { f.resize(size); }; };
  // The section header table ends at byte 1000, so a cut to 999 takes one byte of it; 0xFEFF
  // headers of 64 bytes would need 4177856. A program header at 990 would end at 1046, and the
  // 28-byte note there at 1018. A name size of 0xFFFFFFFF, rounded up to a multiple of 4 in 32
  // bits, would wrap to 0. A description of 17 needs 12 + 12 + 17 = 41 bytes, and a section of 26
  // ends two bytes into the version.
  const Case cases[] = {
      {"empty", cut(0), "it is not an ELF file"},
      {"three bytes", cut(3), "it is not an ELF file"},
      {"another magic", field(1, 'X', 1), "it is not an ELF file"},
      {"the header cut short", cut(63), "its ELF header is cut short"},
      {"32-bit", field(4, 1, 1), "it is not a 64-bit little-endian ELF file of version 1"},
      {"big-endian", field(5, 2, 1), "it is not a 64-bit little-endian ELF file of version 1"},
      {"another version", field(6, 0, 1), "it is not a 64-bit little-endian ELF file of version 1"},
      {"the section header table cut off", cut(999),
       "its section header table lies past the end of the file"},
      {"the section header table far away", field(40, kHuge, 8),
       "its section header table lies past the end of the file"},
      {"too many sections", field(60, 0xFEFF, 2),
       "its section header table lies past the end of the file"},
      {"a section header table without a count", field(60, 0, 2),
       "it counts its headers in the extended form, which this tool does not read"},
      {"no section header table at all",
       [](Bytes& f) {
         // Offset and count are both cleared: a count of 0 with the offset left in place is taken
         // for the extended form, as in the case above.
         PutLe(f, 40, 0, 8);
         PutLe(f, 60, 0, 2);
       },
       "it has no section header table"},
      {"extended program header count", field(56, 0xFFFF, 2),
       "it counts its headers in the extended form, which this tool does not read"},
      {"extended name table index", field(62, 0xFFFF, 2),
       "it counts its headers in the extended form, which this tool does not read"},
      {"short section headers", field(58, 40, 2), "its section headers are 40 bytes each, not 64"},
      {"short program headers", field(54, 32, 2), "its program headers are 32 bytes each, not 56"},
      {"the program header table far away", field(32, 990, 8),
       "its program header table lies past the end of the file"},
      {"the program header table wrapping round", field(32, kHuge, 8),
       "its program header table lies past the end of the file"},
      {"a segment past the end", field(kProgramHeaderAt + 32, 1001, 8),
       "segment 0 lies past the end of the file"},
      {"a segment wrapping round",
       [](Bytes& f) {
         // Offset and size add up to 2 in 64 bits, so only a check that can't wrap finds this
         // segment outside the file.
         PutLe(f, kProgramHeaderAt + 8, kHuge, 8);
         PutLe(f, kProgramHeaderAt + 32, 4, 8);
       },
       "segment 0 lies past the end of the file"},
      {"a section past the end", sectionField(3, 32, 10000, 8),
       "section 3 lies past the end of the file"},
      {"a section wrapping round", sectionField(3, 24, kHuge, 8),
       "section 3 lies past the end of the file"},
      {"the note section past the end", sectionField(kNoteSection, 24, 990, 8),
       "section 2 lies past the end of the file"},
      {"no name table index", field(62, 0, 2), "it has no section name table"},
      {"a name table index beyond the sections", field(62, 4, 2), "it has no section name table"},
      {"a name table without bytes", sectionField(kNameSection, 4, 8, 4),
       "it has no section name table"},
      {"a name table of no type", sectionField(kNameSection, 4, 0, 4),
       "it has no section name table"},
      {"a name beyond the name table", sectionField(kNoteSection, 0, 5000, 4),
       "the name of section 2 lies outside its section name table"},
      {"a name without its end in the name table",
       [](Bytes& f) {
         // The table's last byte is the NUL that ends section 3's name. Without it, a search for
         // the end not bounded by the table would run on into the bytes behind it.
         const std::size_t names = SectionOffset(f, kNameSection);
         const auto size =
             static_cast<std::size_t>(GetLe(f, SectionHeaderAt(f, kNameSection) + 32, 8));
         PutLe(f, names + size - 1, 'x', 1);  // the last name loses its NUL
       },
       "the name of section 3 lies outside its section name table"},
      {"a note section too large to be one", sectionField(kNoteSection, 32, 4097, 8),
       "its .note.zarqenta section is larger than 4096 bytes", 10000},
      {"a note name running past the section",
       [](Bytes& f) { PutLe(f, SectionOffset(f, kNoteSection), 0xFFFFFFFF, 4); },
       "a note in its .note.zarqenta section runs past the section's end"},
      {"a note description running past the section",
       [](Bytes& f) { PutLe(f, SectionOffset(f, kNoteSection) + 4, 17, 4); },
       "a note in its .note.zarqenta section runs past the section's end"},
      {"a note section cut inside the note", sectionField(kNoteSection, 32, 26, 8),
       "a note in its .note.zarqenta section runs past the section's end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ViewerElfOptions o;
    o.fileSize = c.fileSize;
    // Built anew for each case, so that one case's damage doesn't reach the next.
    Bytes file = ViewerElf(o);
    c.spoil(file);
    const Outcome got = Read(file);
    // The message may dereference the image because gtest evaluates it only when the check fails,
    // that is, when there is an image.
    EXPECT_FALSE(got.image.has_value()) << "read; the image ends at " << got.image->imageEnd;
    EXPECT_EQ(got.error, c.reason);
  }
}

TEST(ViewerImage, AFormatNoteOfAnotherSizeIsRefused) {
  // Name and type match here, so a wrong size is an error, while a note of another type only
  // leaves the version unset.
  for (std::uint32_t size : {0u, 2u, 8u}) {
    SCOPED_TRACE(size);
    ViewerElfOptions o;
    o.descSize = size;
    const Outcome got = Read(ViewerElf(o));
    EXPECT_FALSE(got.image.has_value());
    EXPECT_EQ(got.error, "its format note holds " + std::to_string(size) +
                             " bytes, not the 4 of a format version");
  }
}

TEST(ViewerImage, ANoteSectionWithoutBytesHoldsNoNote) {
  Bytes file = ViewerElf();
  // Offset and size still span the note's bytes; the type alone says that the section has none in
  // the file, so the reader must not parse them.
  PutLe(file, SectionHeaderAt(file, kNoteSection) + 4, 8, 4);  // SHT_NOBITS
  const Outcome got = Read(file);
  ASSERT_TRUE(got.image.has_value()) << got.error;
  EXPECT_EQ(got.image->formatVersion, std::nullopt);
}

// The section header table copied to 480..736, past the sections but short of the file's end,
// and the segment cut to the headers' 120 bytes.
void MoveSectionTableForward(Bytes& f) {
  const std::size_t from = viewer_elf::SectionTableAt(f);
  std::copy(f.begin() + static_cast<long>(from), f.begin() + static_cast<long>(from) + 256,
            f.begin() + 480);
  // The header now names the copy. The old table's bytes stay at the end of the file, but no
  // longer count towards the image's end.
  PutLe(f, 40, 480, 8);
  // 64 bytes of ELF header and 56 of one program header; a longer segment could set the end
  // instead of the part under test.
  PutLe(f, kProgramHeaderAt + 32, 120, 8);
}

// A header that reaches further than the sections: the end counts every table and range.
TEST(ViewerImage, TheImageEndsWhereItsFurthestPartEnds) {
  struct Case {
    const char* label;
    std::function<void(Bytes&)> change;
    std::uint64_t end;
  };
  // The first case stays at 1000 because the section header table, which ends there, counts as
  // well.
  const Case cases[] = {
      {"a segment shorter than the file", [](Bytes& f) { PutLe(f, kProgramHeaderAt + 32, 10, 8); },
       1000},
      {"the section table moved forward, the segment and sections short of the end",
       [](Bytes& f) {
         MoveSectionTableForward(f);
         // Section 3 now ends before the moved table, so the table decides: 480 + 4 * 64 = 736.
         PutLe(f, SectionHeaderAt(f, 3) + 32, 100, 8);
       },
       736},
      {"a section reaching furthest",
       [](Bytes& f) {
         MoveSectionTableForward(f);
         // The size is what lies between the section's start and 900, which takes it past the
         // table's end at 736.
         PutLe(f, SectionHeaderAt(f, 3) + 32, 900 - SectionOffset(f, 3), 8);
       },
       900},
      {"a section without bytes reaching beyond the file",
       [](Bytes& f) {
         // Type 8 is SHT_NOBITS: the size of 2^30 takes no room in the file, so it is neither
         // refused as past the end nor counted.
         PutLe(f, SectionHeaderAt(f, 3) + 4, 8, 4);
         PutLe(f, SectionHeaderAt(f, 3) + 32, 1u << 30, 8);
       },
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes file = ViewerElf();
    c.change(file);
    const Outcome got = Read(file);
    ASSERT_TRUE(got.image.has_value()) << got.error;
    EXPECT_EQ(got.image->imageEnd, c.end);
    EXPECT_EQ(got.image->formatVersion, static_cast<std::uint32_t>(kViewerFormatVersion));
  }
}

TEST(ViewerImage, BytesInMemoryReadTheSame) {
  const Bytes file = ViewerElf();
  const ViewerImage image = ReadViewerImage(file);
  EXPECT_EQ(image.imageEnd, file.size());
  EXPECT_EQ(image.formatVersion, static_cast<std::uint32_t>(kViewerFormatVersion));
  // 500 bytes hold the whole ELF header but not the section header table, which starts at 1000 -
  // 256 = 744.
  EXPECT_THROW(ReadViewerImage(Bytes(file.begin(), file.begin() + 500)), ImageError);
}

}  // namespace
}  // namespace zarqenta

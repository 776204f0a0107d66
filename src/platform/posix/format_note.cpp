// The note that marks an executable as a Zarqenta viewer and tells which branded-file format
// it reads (base/format_version.h). Linked into every viewer image; the packaging tool refuses
// an image without it.

#include <cstdint>

#include "base/format_version.h"

namespace zarqenta {

namespace {

struct FormatNote {
  std::uint32_t nameSize = kFormatNoteName.size() + 1;
  std::uint32_t descriptionSize = sizeof(std::uint32_t);
  std::uint32_t type = kFormatNoteType;
  char name[12] = "Zarqenta";  // with its NUL, padded to four bytes
  std::uint32_t version = static_cast<std::uint32_t>(kViewerFormatVersion);
};
static_assert(sizeof(FormatNote) == 28);

[[gnu::used, gnu::section(".note.zarqenta"), gnu::aligned(4)]] const FormatNote kFormatNote{};

}  // namespace

}  // namespace zarqenta

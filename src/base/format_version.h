#pragma once

// The version of the branded-file format a viewer reads. Every viewer image carries it in an
// ELF note, so that the packaging tool can tell a viewer from any other program and know what
// it can read:
//   section ".note.zarqenta", note name "Zarqenta" (with its NUL, 9 bytes), type
//   kFormatNoteType, description a little-endian 32-bit kViewerFormatVersion.
// A file that uses a feature an older viewer would ignore carries MinimumViewer, and a viewer
// whose version is below it refuses the file.

#include <cstdint>
#include <string_view>

namespace zarqenta {

// 1: the original format. 2: MinimumViewer, Expires. 3: an embedded splash page. 4: encrypted
// documents, signatures, and the publisher's switches AllowPrint, AllowCopy and Resume.
// 5: DocumentTitle. 6: the document's chunk digests (DocumentChunkSize, DocumentChunkDigests),
// which an older viewer ignores. What each setting came with is its row's (settings_table.h).
inline constexpr std::int32_t kViewerFormatVersion = 6;

inline constexpr std::string_view kFormatNoteSection = ".note.zarqenta";
inline constexpr std::string_view kFormatNoteName = "Zarqenta";
inline constexpr std::uint32_t kFormatNoteType = 1;

}  // namespace zarqenta

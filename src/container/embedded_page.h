#pragma once

// A splash page carried inside the branded file: the page and the files it uses (pictures,
// styles, scripts), in a region of their own after the document, found through
// SplashPagePosition and SplashPageSize as the document is found through FilePosition and
// FileSize. The viewer serves it under its own address scheme (base/names.h), never from a path.
//
// The region:
//   kEmbeddedPageMagic (8 bytes), the index's length in bytes (32-bit little-endian), the index,
//   then each file's bytes, back to back in the index's order, to the region's end.
// The index, one record per file:
//   the name's length in bytes (16-bit little-endian), the name (UTF-8, an EmbeddedFileName),
//   the file's size in bytes (32-bit little-endian).
// The first file is the page.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/cryptography.h"
#include "base/files.h"
#include "base/host.h"
#include "container/document_state.h"
#include "container/settings_store.h"

namespace zarqenta {

inline constexpr std::string_view kEmbeddedPageMagic = "ZQPAGE1\n";
inline constexpr std::size_t kEmbeddedPageHeaderSize = kEmbeddedPageMagic.size() + 4;
// Bounds on what a region may hold, checked before anything is read or allocated.
inline constexpr std::int64_t kMostEmbeddedPageBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMostEmbeddedFiles = 4096;
inline constexpr std::size_t kMostEmbeddedNameBytes = 1024;

// Whether a name may name a file of an embedded page: '/'-separated parts, each a plain file
// name (base/file_name.h) that is not "." or "..", no empty part, no leading or trailing '/',
// no character below U+0020, no '\', '?' or '#', at most kMostEmbeddedNameBytes.
bool IsEmbeddedFileName(std::string_view name);

struct EmbeddedFile {
  std::string name;
  std::int64_t offset = 0;  // from the region's first byte
  std::int64_t size = 0;
};

struct EmbeddedPageIndex {
  std::vector<EmbeddedFile> files;  // files[0] is the page

  // The file of that name (names compared exactly), or none.
  const EmbeddedFile* Find(std::string_view name) const;
};

// The region as SplashPagePosition and SplashPageSize give it, checked to lie wholly inside a
// file of `fileLength` bytes and to hold no more than kMostEmbeddedPageBytes; none when the file
// carries no page (neither setting present). Fails as DocumentRegionOf does (5, 63, 62), and
// with 321 for a region too small for its header or larger than the bound.
std::optional<DocumentRegion> EmbeddedPageRegionOf(const SettingsStore& settings,
                                                   std::int64_t fileLength);

// The index's length, from the region's first kEmbeddedPageHeaderSize bytes; fails with 321 for
// a wrong mark or a length the region can't hold.
std::size_t EmbeddedIndexLength(std::span<const std::uint8_t> header, std::int64_t regionSize);

// The index from the region's header and index bytes (`head`, at least kEmbeddedPageHeaderSize
// plus the index's length). Fails with 321 unless it lists 1 to kMostEmbeddedFiles files with
// valid, distinct names whose sizes fill the rest of a region of `regionSize` bytes exactly.
EmbeddedPageIndex ParseEmbeddedPageIndex(std::span<const std::uint8_t> head,
                                         std::int64_t regionSize);

// Reads the header and index of the region from an open file.
EmbeddedPageIndex ReadEmbeddedPageIndex(Files& files, int number, const DocumentRegion& region);

// The address at which the viewer serves the page's file of that name, the name
// percent-encoded but for its '/'.
std::string EmbeddedPageAddress(std::string_view name);

// Fails with 321 when the file stores its page's digest (SplashPageDigest) and the region's
// bytes are not what it names, of the open file or already read into memory; does nothing for a
// file without the digest (an older file). Nothing of a page is served before this passed: a
// signed file's signature holds the digest, and is checked before it.
void CheckEmbeddedPageDigest(Files& files, int number, Cryptography& crypto,
                             const SettingsStore& settings, const DocumentRegion& region);
void CheckEmbeddedPageDigest(std::span<const std::uint8_t> region, Cryptography& crypto,
                             const SettingsStore& settings);

// Fails as EmbeddedPageRegionOf, ReadEmbeddedPageIndex and CheckEmbeddedPageDigest do when the
// program's own file carries a page that can't be served; does nothing for a file that carries
// none.
void CheckEmbeddedPage(FileSystem& files, Cryptography& crypto, const DocumentState& state);

}  // namespace zarqenta

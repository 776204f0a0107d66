#pragma once

// The libraries a portable branded file carries: a region the tool puts at the first 4096-byte
// boundary after the viewer image, before the document (whose position the settings give, so a
// viewer finds it behind the region as anywhere else). The launcher reads it before the viewer
// module is loaded, unpacks the files into the reader's cache and loads the module against them.
//
// The region: kCarriedMark, the region's size and the manifest's size (64-bit little-endian),
// the manifest, then one xz stream of the files' bytes back to back in the manifest's order.
// The manifest is a line a file, "DIGEST SIZE KIND PATH\n": DIGEST the file's BLAKE2b-256 in
// lower-case hex, SIZE its bytes in decimal, KIND `lib` (loaded in the manifest's order, each
// after the libraries it needs), `own` (the same, needed by the viewer module alone, not by Qt)
// or `plugin` (placed for Qt to load), PATH a plain file name for a library and
// plugins/FOLDER/NAME for a plugin. scripts/carried_libraries.py writes it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zarqenta {

inline constexpr std::string_view kCarriedMark = "ZARQENTA-CARRIED";

// The environment variable the launcher sets to the unpacked folder when the viewer runs on the
// libraries its file carries; a web process of that viewer finds them by it too.
inline constexpr const char* kCarriedQtVariable = "ZARQENTA_CARRIED_QT";
inline constexpr std::size_t kCarriedHeaderBytes = 32;
// Bounds a region is held to before a byte of it is used: far above what is carried (a manifest
// of about 6 KiB, 70 MiB unpacked).
inline constexpr std::uint64_t kMostManifestBytes = 1 << 20;
inline constexpr std::uint64_t kMostCarriedFileBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kMostCarriedBytes = std::uint64_t{4} << 30;

// The carried plugin folders the launcher puts first in QT_PLUGIN_PATH and as
// QT_QPA_PLATFORM_PLUGIN_PATH, for the unpacked `folder`.
std::string CarriedPluginPath(std::string_view folder);
std::string CarriedPlatformPluginPath(std::string_view folder);
// QT_PLUGIN_PATH as the reader gave it, from `given` with the carried folder first; none when
// the reader gave none.
std::optional<std::string> ReaderPluginPath(std::string_view given, std::string_view folder);

// Where the region starts behind a viewer image that ends at `imageEnd`.
constexpr std::uint64_t CarriedRegionStart(std::uint64_t imageEnd) {
  return (imageEnd + 4095) / 4096 * 4096;
}

struct CarriedHeader {
  std::uint64_t regionSize = 0;  // the whole region, header included
  std::uint64_t manifestSize = 0;
};

// The header at the region's place: none when the bytes there do not start with the mark (a file
// that carries no libraries has its document there). Fails with CarriedError when they do, but
// its sizes don't hold together.
std::optional<CarriedHeader> ReadCarriedHeader(std::span<const std::uint8_t> header);

struct CarriedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CarriedFile {
  enum class Kind { kLibrary, kOwnLibrary, kPlugin };
  std::array<std::uint8_t, 32> digest{};
  std::uint64_t size = 0;
  Kind kind = Kind::kLibrary;
  std::string path;  // relative to the unpacked folder
};

// The manifest's files, in order. Fails with CarriedError naming the line that is malformed, a
// path that is not one the format allows (no "..", no other folders), a path given twice, or
// sizes beyond the bounds.
std::vector<CarriedFile> ParseCarriedManifest(std::string_view manifest);

}  // namespace zarqenta

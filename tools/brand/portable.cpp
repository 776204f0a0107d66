/*
 * Finds the region of carried libraries that belongs to the running program, and opens such a
 * region. The search tries two places derived from the program's own path and takes the first
 * regular file, without looking inside it. Opening reads the header, then the manifest right
 * behind it, and adds up the sizes the manifest lists.
 */
#include "brand/portable.h"

#include <array>
#include <filesystem>
#include <string_view>

#include "brand/printable.h"
#include "brand/tool_error.h"
#include "container/carried_libraries.h"

#ifndef ZARQENTA_INSTALLED_CARRIED
// Joined to the program's folder: /opt/bin/tool gives /opt/lib/zarqenta once normalized. An
// absolute path defined here replaces the folder instead.
#define ZARQENTA_INSTALLED_CARRIED "../lib/zarqenta"
#endif

namespace zarqenta::brand {

std::vector<std::string> CarriedLibrariesPlaces(const std::string& programPath) {
  const std::filesystem::path folder = std::filesystem::path(programPath).parent_path();
  return {
      (folder / kCarriedLibrariesName).string(),
      (folder / ZARQENTA_INSTALLED_CARRIED / kCarriedLibrariesName).lexically_normal().string()};
}

std::optional<std::string> FindCarriedLibraries() {
#ifdef _WIN32
  return std::nullopt;
#else
  std::error_code error;
  // The link names the program's real file, whatever the working directory or the name it was
  // started by.
  const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  for (const std::string& place : CarriedLibrariesPlaces(own.string())) {
    // The overload with an error code does not throw, so a place that cannot be examined counts as
    // absent and the search goes on.
    if (std::filesystem::is_regular_file(place, error)) return place;
  }
  return std::nullopt;
#endif
}

CarriedRegionFile OpenCarriedRegion(const std::string& path) {
  CarriedRegionFile region{.file = InputFile::Open(path, "--portable")};
  region.size = region.file.Size();
  const std::string named = Printable(path);
  try {
    std::array<std::uint8_t, kCarriedHeaderBytes> head{};
    // Must come before ReadAt, which is asked for a full header.
    if (region.size < static_cast<std::int64_t>(head.size())) {
      throw CarriedError("shorter than a region's header");
    }
    region.file.ReadAt(0, head);
    const std::optional<CarriedHeader> header = ReadCarriedHeader(head);
    if (!header) throw CarriedError("no region of carried libraries (its mark is missing)");
    if (header->regionSize != static_cast<std::uint64_t>(region.size)) {
      throw CarriedError("its size is not the size its header gives");
    }
    std::string manifest(header->manifestSize, '\0');
    region.file.ReadAt(
        static_cast<std::int64_t>(kCarriedHeaderBytes),
        std::span(reinterpret_cast<std::uint8_t*>(manifest.data()), manifest.size()));
    const std::vector<CarriedFile> files = ParseCarriedManifest(manifest);
    region.files = files.size();
    for (const CarriedFile& file : files) {
      region.unpackedSize += static_cast<std::int64_t>(file.size);
    }
  } catch (const CarriedError& e) {
    // A CarriedError knows nothing of the file, so the option and the printable path are added
    // here.
    throw ToolError("--portable: " + named + ": " + e.what());
  }
  return region;
}

}  // namespace zarqenta::brand

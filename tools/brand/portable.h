#pragma once

// zarqenta-brand build --portable: the libraries the file then carries
// (container/carried_libraries.h), a region the build makes beside the tool
// (cmake/carried_libraries.cmake), found where the tool is in the build tree and where it is
// installed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brand/input_file.h"

namespace zarqenta::brand {

// The file's name, next to the tool.
inline constexpr const char* kCarriedLibrariesName = "zarqenta-carried-libraries";

// Where the region is looked for, for a program at `programPath`: its own folder (the build puts
// it beside the tool and the publisher's window), then the installed library folder.
std::vector<std::string> CarriedLibrariesPlaces(const std::string& programPath);

// The first of the places that holds the region, for the program running; none when none does
// (or the system has no portable files: Windows).
std::optional<std::string> FindCarriedLibraries();

// A region file opened and checked: its mark, its sizes against the file's, its manifest. Fails
// with ToolError naming the file and what is wrong.
struct CarriedRegionFile {
  InputFile file;
  std::int64_t size = 0;
  std::int64_t unpackedSize = 0;  // the carried files' bytes
  std::size_t files = 0;
};
CarriedRegionFile OpenCarriedRegion(const std::string& path);

}  // namespace zarqenta::brand

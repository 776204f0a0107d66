#pragma once

// zarqenta-brand build: the viewer, the document and the settings written as one branded
// executable.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brand/options.h"
#include "brand/writer.h"

namespace zarqenta::brand {

// How a PDF document starts: build looks for it in the document, inspect in the region the
// settings name.
inline constexpr std::string_view kPdfMagic = "%PDF-";

// The settings of a build: the defaults, the options over them, the document's region (it
// follows an image of `imageSize` bytes), then each --set in order. A password, when given,
// protects the document. Fails with ToolError when the region does not fit the settings and
// with UsageError for a --set that does not parse.
std::vector<Setting> SettingsFor(const BuildOptions& options, std::optional<std::string> password,
                                 std::int64_t imageSize, std::int64_t documentSize);

// Checks the options, then writes the output whole or not at all. Returns the exit status.
int RunBuild(const BuildOptions& options);

}  // namespace zarqenta::brand

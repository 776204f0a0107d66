#pragma once

// Real branded files for the tests, made by the packaging tool's writer from small stand-ins.

#include <cstdint>
#include <string_view>
#include <vector>

#include "brand/writer.h"

namespace zarqenta::sim {

// The small stand-ins a branded file is made of.
std::vector<std::uint8_t> SmallImage();     // a few bytes standing for the program image
std::vector<std::uint8_t> SmallDocument();  // "%PDF-1.4" ... "%%EOF\r\n"

// The packaging tool's defaults for the document "manual.pdf": caption "manual", working copy
// "manual.pdf", no password, no splash, no exit page.
std::vector<brand::Setting> Settings();
// Removes every setting of that name (any letter case).
void RemoveSetting(std::vector<brand::Setting>& settings, std::string_view name);

// Settings with a splash window of that size in pixels (texts, as the tool writes them) showing
// https://example.com/welcome.
std::vector<brand::Setting> SplashSettings(const char* width = "600", const char* height = "600");

// A branded file's bytes, the document's region filled in.
std::vector<std::uint8_t> BrandedBytes(const std::vector<brand::Setting>& settings);

}  // namespace zarqenta::sim

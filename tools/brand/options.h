#pragma once

// The build command's options and the parsers for their values. No input or output here: a
// parser returns the value or throws UsageError.

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "brand/writer.h"

namespace zarqenta::brand {

struct BuildOptions {
  std::string viewer;
  std::string document;
  std::string output;
  std::optional<std::string> caption;
  std::optional<std::string> passwordFile;
  bool passwordStdin = false;
  std::optional<std::string> splash;
  std::optional<std::string> splashSize;
  std::optional<std::string> scrollbars;
  std::optional<std::string> exitUrl;
  std::optional<std::string> workingName;
  std::vector<std::string> sets;
  bool force = false;
};

// A whole decimal integer of the type: an optional "-", digits, nothing else.
template <typename Int>
std::optional<Int> ParseInteger(std::string_view s) {
  Int v{};
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || ptr != end || s.empty()) return std::nullopt;
  return v;
}

// --set NAME=TYPE:VALUE, TYPE one of int16, int32, date (a day number), text or bool. The
// password cannot be set this way, under any name the viewer takes for it.
Setting ParseSet(const std::string& assignment);

struct SplashSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
// --splash-size WIDTHxHEIGHT (or WIDTHXHEIGHT), both whole numbers above 0.
SplashSize ParseSplashSize(const std::string& size);

// The values --scrollbars takes.
inline constexpr std::array<std::string_view, 4> kScrollBarChoices = {"none", "right", "bottom",
                                                                      "both"};
struct ScrollBars {
  bool right = false;
  bool bottom = false;
};
// --scrollbars, one of kScrollBarChoices.
ScrollBars ParseScrollBars(const std::string& choice);

// --working-name: a plain file name as the viewer takes one, and not empty.
void CheckWorkingName(const std::string& name);

// Every check of the option values, so that wrong usage is found before any file is touched.
void CheckBuildOptions(const BuildOptions& options);

}  // namespace zarqenta::brand

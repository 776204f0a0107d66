#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/secret.h"

namespace zarqenta {

// The bytes of standard base64 text (A-Z a-z 0-9 + /, '=' padding to a multiple of four
// characters), as the settings block holds binary values; none for any other text: another
// character, a missing or misplaced '=', or bits left over in the last character.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);
// The same decoding into a Secret (a key file's secret key); none, and nothing left behind,
// for text that is not base64.
std::optional<Secret> DecodeBase64Secret(std::string_view text);

}  // namespace zarqenta

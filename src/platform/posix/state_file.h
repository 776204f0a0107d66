#pragma once

// A file of the reader's state read back (reading places, the publishers' keys seen): outside
// bytes, so taken only as the reader's own regular file, never through a link, and only up to
// a bound.

#include <cstddef>
#include <optional>
#include <string>

namespace zarqenta::posix {

// The whole file at `path`, or none when it is missing, not a regular file of the reader's own,
// reached through a link, larger than `mostBytes`, or can't be read whole.
std::optional<std::string> ReadStateFile(const std::string& path, std::size_t mostBytes);

}  // namespace zarqenta::posix

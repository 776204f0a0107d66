#pragma once

// The files the tool reads: regular files only, opened so that nothing else can make it wait.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "posix/unique_fd.h"

namespace zarqenta::brand {

// What a file that is not a regular one is, for a message ("a FIFO", "a folder").
const char* KindOf(mode_t mode);

// A regular file opened for reading. Opened without waiting, so that a FIFO is refused at once
// instead of waiting for a writer; for a regular file the flag changes nothing.
struct InputFile {
  posix::UniqueFd fd;
  struct stat st {};
};

// Opens `path` for reading, with `extraFlags` (O_NOFOLLOW, say) added; anything but a regular
// file fails with a ToolError that names the option it was given as.
InputFile OpenInput(const std::string& path, std::string_view option, int extraFlags = 0);

// The whole content of an opened input.
std::vector<std::uint8_t> ReadWhole(const InputFile& in, const std::string& path);

bool SameFile(const struct stat& a, const struct stat& b);

}  // namespace zarqenta::brand

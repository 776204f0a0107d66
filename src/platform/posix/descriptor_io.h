#pragma once

#include <cstddef>
#include <cstdint>

namespace zarqenta::posix {

// Writes all `size` bytes at `offset` (0-based) of the descriptor, going on after partial writes
// and interrupted calls; fails with the errno's number.
void WriteAll(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset);

// Reads exactly `size` bytes at `offset`; fails with 62 when the file ends first and with the
// errno's number on a system error.
void ReadAll(int fd, std::uint8_t* data, std::size_t size, std::int64_t offset);

}  // namespace zarqenta::posix

#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zarqenta {

// The cryptography the program uses, supplied by the platform from a well-kept library.
class Cryptography {
 public:
  virtual ~Cryptography() = default;

  using Digest = std::array<std::uint8_t, 16>;
  // A keyless digest of the parts, fed one after the other: BLAKE2b (libsodium) on POSIX
  // systems, the first 16 bytes of a SHA-256 (Windows' own BCrypt) on Windows. What it names
  // lives on one computer (the working folder, the running instance), so the two need not
  // agree.
  virtual Digest GenericHash(std::span<const std::span<const std::uint8_t>> parts) = 0;
};

}  // namespace zarqenta

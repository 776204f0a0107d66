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
  // A keyless BLAKE2b digest of the parts, fed one after the other.
  virtual Digest GenericHash(std::span<const std::span<const std::uint8_t>> parts) = 0;
};

}  // namespace zarqenta

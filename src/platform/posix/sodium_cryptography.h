#pragma once

#include "base/cryptography.h"

namespace zarqenta::posix {

// The program's cryptography on libsodium.
class SodiumCryptography : public Cryptography {
 public:
  // Fails with 51 when libsodium can't start.
  SodiumCryptography();
  Digest GenericHash(std::span<const std::span<const std::uint8_t>> parts) override;
};

}  // namespace zarqenta::posix

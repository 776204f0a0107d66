#pragma once

#include "base/cryptography.h"

namespace zarqenta::win32 {

// The program's cryptography on Windows' own library (BCrypt): the digest is the first 16
// bytes of a SHA-256 of the parts.
class BcryptCryptography : public Cryptography {
 public:
  // Fails with 51 when the SHA-256 provider can't be opened.
  BcryptCryptography();
  ~BcryptCryptography() override;
  BcryptCryptography(const BcryptCryptography&) = delete;
  BcryptCryptography& operator=(const BcryptCryptography&) = delete;

  Digest GenericHash(std::span<const std::span<const std::uint8_t>> parts) override;

 private:
  void* algorithm_ = nullptr;  // BCRYPT_ALG_HANDLE
};

}  // namespace zarqenta::win32

#include "win32/bcrypt_cryptography.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <array>

#include "base/failure.h"

namespace zarqenta::win32 {

namespace {

bool Ok(NTSTATUS status) {
  return status >= 0;
}

// Closes a hash object on every path.
struct HashGuard {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~HashGuard() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
  }
};

}  // namespace

BcryptCryptography::BcryptCryptography() {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!Ok(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    throw Failure(err::kInternalError);
  }
  algorithm_ = algorithm;
}

BcryptCryptography::~BcryptCryptography() {
  ::BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), 0);
}

Cryptography::Digest BcryptCryptography::GenericHash(
    std::span<const std::span<const std::uint8_t>> parts) {
  HashGuard guard;
  // The hash object's memory is the provider's own (no buffer of ours given).
  if (!Ok(::BCryptCreateHash(static_cast<BCRYPT_ALG_HANDLE>(algorithm_), &guard.hash, nullptr, 0,
                             nullptr, 0, 0))) {
    throw Failure(err::kInternalError);
  }
  for (std::span<const std::uint8_t> part : parts) {
    // BCrypt takes at most 4 GiB a call.
    while (!part.empty()) {
      const std::size_t n = std::min<std::size_t>(part.size(), 0xFFFFFFFFu);
      if (!Ok(::BCryptHashData(guard.hash, const_cast<PUCHAR>(part.data()), static_cast<ULONG>(n),
                               0))) {
        throw Failure(err::kInternalError);
      }
      part = part.subspan(n);
    }
  }
  std::array<std::uint8_t, 32> sha256{};
  if (!Ok(::BCryptFinishHash(guard.hash, sha256.data(), static_cast<ULONG>(sha256.size()), 0))) {
    throw Failure(err::kInternalError);
  }
  Digest digest{};
  std::copy_n(sha256.begin(), digest.size(), digest.begin());
  return digest;
}

}  // namespace zarqenta::win32

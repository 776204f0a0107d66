#include "posix/sodium_cryptography.h"

#include <sodium.h>

#include "base/failure.h"

namespace zarqenta::posix {

SodiumCryptography::SodiumCryptography() {
  // 0: started now, 1: started before; either is fine.
  if (::sodium_init() < 0) throw Failure(err::kInternalError);
}

Cryptography::Digest SodiumCryptography::GenericHash(
    std::span<const std::span<const std::uint8_t>> parts) {
  crypto_generichash_state state;
  Digest digest{};
  ::crypto_generichash_init(&state, nullptr, 0, digest.size());
  for (std::span<const std::uint8_t> part : parts) {
    ::crypto_generichash_update(&state, part.data(), part.size());
  }
  ::crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

}  // namespace zarqenta::posix

#pragma once

// The program's cryptography with a stand-in key derivation that costs nothing, so that the
// fuzzer spends its time on the format, the decryption and the signature rather than on
// Argon2id: the key is a keyed BLAKE2b digest of the salt and the password. The seeds of the
// decryption path are made with it too (fuzz_seed_brand), under kFuzzPassword, so that the
// fuzz target opens them.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "posix/sodium_cryptography.h"

namespace zarqenta::fuzzing {

class FastKeyCryptography : public posix::SodiumCryptography {
 protected:
  void DeriveKey(std::string_view password, std::span<const std::uint8_t> salt, KeyLimits,
                 std::span<std::uint8_t, kKeyBytes> key) override {
    const std::span<const std::uint8_t> parts[] = {
        salt, {reinterpret_cast<const std::uint8_t*>(password.data()), password.size()}};
    const Digest half = GenericHash(parts);
    std::copy(half.begin(), half.end(), key.begin());
    std::copy(half.begin(), half.end(), key.begin() + half.size());
  }
};

// The password the fuzzer's encrypted inputs are made with and opened with.
inline constexpr std::string_view kFuzzPassword = "fuzz";

}  // namespace zarqenta::fuzzing

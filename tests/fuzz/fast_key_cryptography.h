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
  Secret DeriveKey(const Secret& password, std::span<const std::uint8_t> salt, KeyLimits) override {
    const std::span<const std::uint8_t> parts[] = {salt, password.Bytes()};
    const Digest half = GenericHash(parts);
    Secret key = Secret::OfSize(kKeyBytes);
    std::copy(half.begin(), half.end(), key.Writable().begin());
    std::copy(half.begin(), half.end(), key.Writable().begin() + half.size());
    return key;
  }
};

// The password the fuzzer's encrypted inputs are made with and opened with.
inline constexpr std::string_view kFuzzPassword = "fuzz";

}  // namespace zarqenta::fuzzing

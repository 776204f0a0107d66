#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/cryptography.h"
#include "base/secret.h"

namespace zarqenta::posix {

// The program's cryptography on libsodium, and what the packaging tool needs besides: random
// bytes, the encrypting side of the stream, Ed25519 keys and signatures.
class SodiumCryptography : public Cryptography {
 public:
  // Fails with 51 when libsodium can't start.
  SodiumCryptography();
  Digest GenericHash(std::span<const std::span<const std::uint8_t>> parts) override;
  std::unique_ptr<ContentHash> StartContentHash() override;
  std::unique_ptr<StreamDecryption> StartDecryption(const Secret& password,
                                                    std::span<const std::uint8_t> salt,
                                                    KeyLimits limits,
                                                    std::span<const std::uint8_t> header) override;
  bool SignatureHolds(std::span<const std::uint8_t> message,
                      std::span<const std::uint8_t> signature,
                      std::span<const std::uint8_t> publicKey) override;

  // The library's interactive, moderate and sensitive limits.
  static KeyLimits InteractiveLimits();
  static KeyLimits ModerateLimits();
  static KeyLimits SensitiveLimits();

  void RandomBytes(std::span<std::uint8_t> out);

  // Seals chunks of a stream in order.
  class StreamEncryption {
   public:
    virtual ~StreamEncryption() = default;
    // The stream's header, which the opening side needs.
    virtual std::span<const std::uint8_t> Header() const = 0;
    // The sealed chunk (kStreamChunkOverhead bytes longer), marked last when `last`.
    virtual std::vector<std::uint8_t> Seal(std::span<const std::uint8_t> plain, bool last) = 0;
  };
  // Derives the key as StartDecryption does and starts a stream with a fresh header; the key is
  // wiped once the stream holds it.
  std::unique_ptr<StreamEncryption> StartEncryption(const Secret& password,
                                                    std::span<const std::uint8_t> salt,
                                                    KeyLimits limits);

  static constexpr std::size_t kSecretKeyBytes = 64;
  struct KeyPair {
    std::array<std::uint8_t, kPublicKeyBytes> publicKey{};
    Secret secretKey;  // kSecretKeyBytes
  };
  KeyPair NewKeyPair();
  // The public key of a secret key; fails with 5 for one of another length.
  std::array<std::uint8_t, kPublicKeyBytes> PublicKeyOf(const Secret& secretKey);
  std::array<std::uint8_t, kSignatureBytes> Sign(std::span<const std::uint8_t> message,
                                                 const Secret& secretKey);

  // Overwrites the bytes in a way the compiler may not leave out.
  static void Wipe(std::span<std::uint8_t> bytes);

  // Standard base64 with padding.
  static std::string Base64(std::span<const std::uint8_t> bytes);
  // The same of a secret (a secret key written to its file), as a Secret.
  static Secret Base64Secret(const Secret& bytes);

 protected:
  static constexpr std::size_t kKeyBytes = 32;
  // The stream's key (kKeyBytes) from the password: Argon2id13 here. Fails with 7 when it finds
  // no memory.
  virtual Secret DeriveKey(const Secret& password, std::span<const std::uint8_t> salt,
                           KeyLimits limits);
};

}  // namespace zarqenta::posix

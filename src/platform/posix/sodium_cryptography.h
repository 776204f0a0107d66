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
  std::unique_ptr<ChunkKey> StartChunkDecryption(const Secret& password,
                                                 std::span<const std::uint8_t> salt,
                                                 KeyLimits limits,
                                                 std::span<const std::uint8_t> nonceBase) override;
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

  // Seals the chunks of a document each on its own (Cryptography::ChunkKey opens them).
  class ChunkSealer {
   public:
    virtual ~ChunkSealer() = default;
    // The file's random nonce base, which the opening side needs.
    virtual std::span<const std::uint8_t> NonceBase() const = 0;
    // Chunk `index` of `count`, kChunkTagBytes longer than `plain`.
    virtual std::vector<std::uint8_t> Seal(std::uint64_t index, std::uint64_t count,
                                           std::span<const std::uint8_t> plain) const = 0;
  };
  // Derives the key as StartChunkDecryption does, with a fresh random nonce base.
  std::unique_ptr<ChunkSealer> StartChunkEncryption(const Secret& password,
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

  // Memory for plain text that is kept from swap where the system allows (sodium_malloc: locked,
  // between guard pages) and overwritten when it goes. Fails with 7 when none can be had.
  class LockedBytes {
   public:
    explicit LockedBytes(std::size_t size);
    ~LockedBytes();
    LockedBytes(const LockedBytes&) = delete;
    LockedBytes& operator=(const LockedBytes&) = delete;
    std::span<std::uint8_t> Bytes() { return {data_, size_}; }

   private:
    std::uint8_t* data_;
    std::size_t size_;
  };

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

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

namespace zarqenta::win32 {

// The program's cryptography on Windows' own library (BCrypt): the digest is the first 16
// bytes of a SHA-256 of the parts. BCrypt has no BLAKE2b, Argon2id, XChaCha20-Poly1305 secret
// stream or Ed25519, and Debian has no libsodium for mingw-w64, so everything else, the
// interface's members and the packaging tool's alike (the same members as
// posix::SodiumCryptography), fails with 51 and a description that says libsodium is missing.
// Nothing passes unchecked: a content digest, a decryption or a signature is never taken as
// good here.
class BcryptCryptography : public Cryptography {
 public:
  // Fails with 51 when the SHA-256 provider can't be opened.
  BcryptCryptography();
  ~BcryptCryptography() override;
  BcryptCryptography(const BcryptCryptography&) = delete;
  BcryptCryptography& operator=(const BcryptCryptography&) = delete;

  Digest GenericHash(std::span<const std::span<const std::uint8_t>> parts) override;

  // Each fails with 51: this build has no libsodium.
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

  // The packaging tool's members, which it asks only where libsodium is (native::kHasLibsodium);
  // each fails with 51 here.
  static KeyLimits InteractiveLimits();
  static KeyLimits ModerateLimits();
  static KeyLimits SensitiveLimits();
  void RandomBytes(std::span<std::uint8_t> out);
  class StreamEncryption {
   public:
    virtual ~StreamEncryption() = default;
    virtual std::span<const std::uint8_t> Header() const = 0;
    virtual std::vector<std::uint8_t> Seal(std::span<const std::uint8_t> plain, bool last) = 0;
  };
  std::unique_ptr<StreamEncryption> StartEncryption(const Secret& password,
                                                    std::span<const std::uint8_t> salt,
                                                    KeyLimits limits);
  class ChunkSealer {
   public:
    virtual ~ChunkSealer() = default;
    virtual std::span<const std::uint8_t> NonceBase() const = 0;
    virtual std::vector<std::uint8_t> Seal(std::uint64_t index, std::uint64_t count,
                                           std::span<const std::uint8_t> plain) const = 0;
  };
  std::unique_ptr<ChunkSealer> StartChunkEncryption(const Secret& password,
                                                    std::span<const std::uint8_t> salt,
                                                    KeyLimits limits);
  static constexpr std::size_t kSecretKeyBytes = 64;
  struct KeyPair {
    std::array<std::uint8_t, kPublicKeyBytes> publicKey{};
    Secret secretKey;
  };
  KeyPair NewKeyPair();
  std::array<std::uint8_t, kPublicKeyBytes> PublicKeyOf(const Secret& secretKey);
  std::array<std::uint8_t, kSignatureBytes> Sign(std::span<const std::uint8_t> message,
                                                 const Secret& secretKey);
  static std::string Base64(std::span<const std::uint8_t> bytes);

  // Overwrites the bytes in a way the compiler may not leave out (WipeMemory).
  static void Wipe(std::span<std::uint8_t> bytes);

 private:
  void* algorithm_ = nullptr;  // BCRYPT_ALG_HANDLE
};

}  // namespace zarqenta::win32

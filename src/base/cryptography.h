#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/secret.h"

namespace zarqenta {

// The cryptography the program uses, supplied by the platform from a well-kept library. No key
// ever leaves the platform: the program hands over a password and gets a stream that opens
// chunks.
class Cryptography {
 public:
  virtual ~Cryptography() = default;

  using Digest = std::array<std::uint8_t, 16>;
  // A keyless digest of the parts, fed one after the other: BLAKE2b (libsodium) on POSIX
  // systems, the first 16 bytes of a SHA-256 (Windows' own BCrypt) on Windows. What it names
  // lives on one computer (the working folder, the running instance), so the two need not
  // agree.
  virtual Digest GenericHash(std::span<const std::span<const std::uint8_t>> parts) = 0;

  // A keyless 32-byte BLAKE2b digest of bytes given a piece at a time: what a branded file
  // stores of its viewer image, its document and its splash page.
  using ContentDigest = std::array<std::uint8_t, 32>;
  class ContentHash {
   public:
    virtual ~ContentHash() = default;
    virtual void Update(std::span<const std::uint8_t> bytes) = 0;
    // The digest of everything given; the hash is spent.
    virtual ContentDigest Final() = 0;
  };
  virtual std::unique_ptr<ContentHash> StartContentHash() = 0;

  // The limits of the Argon2id key derivation: passes and memory. A file gives them, so they are
  // checked against these bounds (the library's least and its "sensitive" limits) before use.
  struct KeyLimits {
    std::uint64_t operations = 0;
    std::uint64_t memoryBytes = 0;
  };
  static constexpr std::uint64_t kLeastKeyOperations = 1;
  static constexpr std::uint64_t kMostKeyOperations = 4;
  static constexpr std::uint64_t kLeastKeyMemory = 8192;
  static constexpr std::uint64_t kMostKeyMemory = std::uint64_t{1} << 30;
  static constexpr std::size_t kSaltBytes = 16;
  // XChaCha20-Poly1305 secret stream: its header, and what each chunk gains.
  static constexpr std::size_t kStreamHeaderBytes = 24;
  static constexpr std::size_t kStreamChunkOverhead = 17;

  // Opens the chunks of an encrypted stream in order.
  class StreamDecryption {
   public:
    virtual ~StreamDecryption() = default;
    // The plain bytes of the next chunk in `plain`, and whether the chunk was marked the
    // stream's last; false, `plain` empty, when it does not authenticate.
    virtual bool Open(std::span<const std::uint8_t> chunk, std::vector<std::uint8_t>& plain,
                      bool& last) = 0;
  };
  // Derives the key from the password (Argon2id with the salt and limits) into memory the
  // platform wipes, starts the stream from its header and wipes the key. None when the library
  // refuses the header. Fails with 7 when the derivation finds no memory.
  virtual std::unique_ptr<StreamDecryption> StartDecryption(
      const Secret& password, std::span<const std::uint8_t> salt, KeyLimits limits,
      std::span<const std::uint8_t> header) = 0;

  // XChaCha20-Poly1305 (IETF) of each chunk of a document on its own, so that any chunk opens
  // without those before it: the nonce is the file's random nonce base with the chunk's index
  // (64-bit little-endian) XORed into its last 8 bytes, and the associated data names the chunk's
  // index, the document's chunk count and whether the chunk is the last, so that a chunk moved,
  // dropped, repeated or cut off does not open.
  static constexpr std::size_t kNonceBaseBytes = 24;
  static constexpr std::size_t kChunkTagBytes = 16;
  class ChunkKey {
   public:
    virtual ~ChunkKey() = default;
    // Opens chunk `index` of `count` into `plain`, which holds kChunkTagBytes fewer bytes than
    // `sealed`; false, with `plain` overwritten with zeros, when it does not authenticate. Safe
    // to call from several threads at once.
    virtual bool Open(std::uint64_t index, std::uint64_t count,
                      std::span<const std::uint8_t> sealed,
                      std::span<std::uint8_t> plain) const = 0;
  };
  // Derives the key as StartDecryption does into memory the platform wipes with the ChunkKey.
  // None for a nonce base of another length. Fails with 7 when the derivation finds no memory.
  virtual std::unique_ptr<ChunkKey> StartChunkDecryption(
      const Secret& password, std::span<const std::uint8_t> salt, KeyLimits limits,
      std::span<const std::uint8_t> nonceBase) = 0;

  // Ed25519.
  static constexpr std::size_t kPublicKeyBytes = 32;
  static constexpr std::size_t kSignatureBytes = 64;
  // Whether the detached signature of the message holds for the public key.
  virtual bool SignatureHolds(std::span<const std::uint8_t> message,
                              std::span<const std::uint8_t> signature,
                              std::span<const std::uint8_t> publicKey) = 0;
};

}  // namespace zarqenta

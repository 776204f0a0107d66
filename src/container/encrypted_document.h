#pragma once

// An encrypted document, in one of two schemes.
//
// The chunk scheme, which the tool writes: the region holds the PDF in chunks of
// EncryptedChunks::kPlainChunkBytes plain bytes, each sealed on its own with XChaCha20-Poly1305
// (base/encrypted_chunks.h, Cryptography::ChunkKey), so that any chunk opens without those
// before it. Its settings are those below with kChunkScheme and NonceBase (base64 of
// Cryptography::kNonceBaseBytes random bytes) in place of StreamHeader; the tool writes
// MinimumViewer 7 for it.
//
// The stream scheme, which files made before it carry and which keeps opening: the region holds an
// XChaCha20-Poly1305 secret stream of the PDF in chunks of kEncryptedChunkBytes plain bytes (the
// last one shorter, or empty for an empty document, and marked the last), each sealed
// kStreamChunkOverhead bytes longer. The key comes from the reader's password through Argon2id; the
// file stores no password, no hash of one and no key, only what the derivation and the stream need:
//   Encryption         text   kEncryptionScheme
//   EncryptionVersion  int32  kEncryptionSchemeVersion
//   KeySalt            text   base64 of Cryptography::kSaltBytes bytes
//   KeyOperations      int32  Argon2id passes
//   KeyMemory          int32  Argon2id memory in bytes
//   ChunkSize          int32  kEncryptedChunkBytes
//   StreamHeader       text   base64 of Cryptography::kStreamHeaderBytes bytes
// The decrypted document goes only to a folder held in memory (FileSystem::MemoryWorkingFolder).

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/cryptography.h"
#include "base/encrypted_chunks.h"
#include "base/files.h"
#include "base/secret.h"
#include "container/document_state.h"
#include "container/settings_store.h"

namespace zarqenta {

inline constexpr std::string_view kEncryptionScheme = "argon2id-xchacha20poly1305-secretstream";
inline constexpr std::string_view kChunkScheme = "argon2id-xchacha20poly1305-chunks";
inline constexpr std::int32_t kEncryptionSchemeVersion = 1;
inline constexpr std::int64_t kEncryptedChunkBytes = 64 * 1024;
inline constexpr std::int64_t kSealedChunkBytes =
    kEncryptedChunkBytes + static_cast<std::int64_t>(Cryptography::kStreamChunkOverhead);

// Whether the file's document is encrypted: it has an Encryption setting.
bool IsEncrypted(const SettingsStore& settings);

struct EncryptionParameters {
  bool chunked = false;  // the chunk scheme; else the stream scheme
  std::vector<std::uint8_t> salt;
  Cryptography::KeyLimits limits;
  std::vector<std::uint8_t> header;     // the stream scheme's
  std::vector<std::uint8_t> nonceBase;  // the chunk scheme's
  std::int64_t plainSize = 0;           // the decrypted document's bytes
};

// The parameters of an encrypted document whose region holds `regionSize` bytes, checked before
// any key is derived: another scheme or version, another chunk size, limits outside the
// library's bounds (Cryptography::kLeastKeyOperations ... kMostKeyMemory), a salt, header or
// nonce base of another length, or a region no document of the scheme's chunks can fill, each
// fail with 321.
EncryptionParameters EncryptionOf(const SettingsStore& settings, std::int64_t regionSize);

// The plain size of a stream of `sealedSize` bytes; none when no stream has that size.
std::optional<std::int64_t> PlainSizeOfStream(std::int64_t sealedSize);
// The sealed size of a stream of `plainSize` plain bytes.
std::int64_t StreamSizeOf(std::int64_t plainSize);

// A document the password opened. The stream scheme's: the stream after its first chunk, that
// chunk's plain bytes, and the hash of the region's bytes read so far. The chunk scheme's: the
// key its chunks open with (its first chunk opened with it).
struct UnlockedDocument {
  std::shared_ptr<const Cryptography::ChunkKey> chunkKey;
  std::unique_ptr<Cryptography::StreamDecryption> stream;
  std::unique_ptr<Cryptography::ContentHash> hash;
  std::vector<std::uint8_t> firstPlain;
  bool firstWasLast = false;
};

// Derives the key from the password and opens the region's first chunk from the open file
// `number`; none when the chunk does not authenticate (a wrong password). The stream alone
// cannot tell a wrong key from a damaged chunk: when the file stores the region's digest
// (`expected`), a first chunk that does not open is checked against it, and a region that
// differs from its digest fails with 321 (damage), whatever the password. Without a digest a
// chunk that does not open is taken as a wrong password. Nothing is written.
std::unique_ptr<UnlockedDocument> UnlockDocument(
    Files& files, int number, Cryptography& crypto, const EncryptionParameters& parameters,
    const DocumentRegion& region, const Secret& password,
    const std::optional<Cryptography::ContentDigest>& expected);

// The chunks of a document of the chunk scheme the password opened.
EncryptedChunks ChunksOf(const UnlockedDocument& unlocked, const EncryptionParameters& parameters);

// For the stream scheme: writes the whole plain document to the start of kWorkingCopy: the first
// chunk, then each later one as it is read from kOwnFile and opened. A chunk that does not
// authenticate, a stream marked last too early or never, or a region whose digest differs from
// `expected` fail with 321; the copy is then incomplete and the caller deletes it.
void DecryptDocument(Files& files, UnlockedDocument& unlocked,
                     const EncryptionParameters& parameters, const DocumentRegion& region,
                     const std::optional<Cryptography::ContentDigest>& expected);

}  // namespace zarqenta

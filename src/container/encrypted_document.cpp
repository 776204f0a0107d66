/*
 * Reads an encrypted document's parameters from the settings, tries the password on the first
 * chunk and, for the stream scheme, writes out the plain document. EncryptionOf comes first, as
 * its result feeds UnlockDocument, ChunksOf and DecryptDocument. UnlockDocument returns an
 * UnlockedDocument that carries the state onward: a key for the chunk scheme, or a stream, a
 * running hash and the first plain chunk for the stream scheme. ChunksOf serves the former and
 * DecryptDocument the latter, going on at the second chunk. Damage is thrown as a failure, while a
 * password that doesn't fit gives a null result.
 */
#include "container/encrypted_document.h"

#include <algorithm>
#include <string>

#include "base/base64.h"
#include "base/failure.h"
#include "base/names.h"
#include "base/secret.h"
#include "container/content_digests.h"

namespace zarqenta {

namespace {

[[noreturn]] void Damaged(const std::string& what) {
  throw Failure(err::kInvalidFormat, "Invalid file format: " + what);
}

// Both integer types are accepted and widened to 64 bits, so callers can compare the number
// without narrowing it.
std::int64_t NumberOf(const SettingsStore& settings, std::string_view name) {
  const Value v = settings.Read(name);
  if (v.Type() != ValueType::Int32 && v.Type() != ValueType::Int16) {
    Damaged(std::string(name) + " is missing or not a number");
  }
  return v.ToInt32();
}

// A setting that isn't text leaves `bytes` unset and fails like one of the wrong length. The
// length must match exactly, because the derivation and the ciphers take inputs of fixed size.
std::vector<std::uint8_t> BytesOf(const SettingsStore& settings, std::string_view name,
                                  std::size_t length) {
  const Value v = settings.Read(name);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (v.Type() == ValueType::Text) bytes = DecodeBase64(v.AsText());
  if (!bytes || bytes->size() != length) {
    Damaged(std::string(name) + " is not base64 of " + std::to_string(length) + " bytes");
  }
  return std::move(*bytes);
}

// The sealed chunk that starts `offset` bytes into a stream of `sealedSize` bytes.
std::int64_t SealedChunkAt(std::int64_t offset, std::int64_t sealedSize) {
  // Chunks are full except perhaps the last: with 30 bytes left the result is 30. The offset must
  // lie below sealedSize, or the length would be zero or negative.
  return std::min(kSealedChunkBytes, sealedSize - offset);
}

}  // namespace

bool IsEncrypted(const SettingsStore& settings) {
  return !settings.Read(setting::kEncryption).IsEmpty();
}

std::optional<std::int64_t> PlainSizeOfStream(std::int64_t sealedSize) {
  constexpr auto kOverhead = static_cast<std::int64_t>(Cryptography::kStreamChunkOverhead);
  if (sealedSize < kOverhead) return std::nullopt;
  // Rounds up, so a partial chunk counts. One full sealed chunk followed by kOverhead + 10 bytes
  // gives 2 chunks, a last one of kOverhead + 10, and a plain size of 65536 + 10 = 65546.
  const std::int64_t chunks = (sealedSize + kSealedChunkBytes - 1) / kSealedChunkBytes;
  const std::int64_t last = sealedSize - (chunks - 1) * kSealedChunkBytes;
  // A last chunk too short for its overhead; an empty last chunk after a full one is no stream
  // this tool writes either (a full chunk is then the last).
  if (last < kOverhead || (chunks > 1 && last == kOverhead)) return std::nullopt;
  return sealedSize - chunks * kOverhead;
}

std::int64_t StreamSizeOf(std::int64_t plainSize) {
  // An empty document still has one chunk, which carries the end mark, hence the minimum of 1.
  // 65536 plain bytes take one chunk, 65537 take two.
  const std::int64_t chunks =
      std::max<std::int64_t>(1, (plainSize + kEncryptedChunkBytes - 1) / kEncryptedChunkBytes);
  return plainSize + chunks * static_cast<std::int64_t>(Cryptography::kStreamChunkOverhead);
}

EncryptionParameters EncryptionOf(const SettingsStore& settings, std::int64_t regionSize) {
  // One ChunkSize check below serves both schemes, which holds only while their plain chunks are
  // equally large.
  static_assert(EncryptedChunks::kPlainChunkBytes == kEncryptedChunkBytes);
  const Value scheme = settings.Read(setting::kEncryption);
  EncryptionParameters p;
  if (scheme.Type() == ValueType::Text && scheme.AsText() == kChunkScheme) {
    p.chunked = true;
  } else if (scheme.Type() != ValueType::Text || scheme.AsText() != kEncryptionScheme) {
    Damaged("unknown encryption scheme");
  }
  if (NumberOf(settings, setting::kEncryptionVersion) != kEncryptionSchemeVersion) {
    Damaged("unknown encryption version");
  }
  if (NumberOf(settings, setting::kChunkSize) != kEncryptedChunkBytes) {
    Damaged("the encrypted chunks are not of 64 KiB");
  }
  const std::int64_t operations = NumberOf(settings, setting::kKeyOperations);
  const std::int64_t memory = NumberOf(settings, setting::kKeyMemory);
  // The sign is tested while the numbers are still signed, since the casts below would turn a
  // negative one into a huge limit.
  if (operations < 0 || memory < 0) Damaged("the key derivation's limits are negative");
  p.limits = {static_cast<std::uint64_t>(operations), static_cast<std::uint64_t>(memory)};
  // The file names its own derivation cost, so the upper bounds keep it from demanding unlimited
  // time or memory, and the lower ones from asking for too weak a derivation.
  if (p.limits.operations < Cryptography::kLeastKeyOperations ||
      p.limits.operations > Cryptography::kMostKeyOperations ||
      p.limits.memoryBytes < Cryptography::kLeastKeyMemory ||
      p.limits.memoryBytes > Cryptography::kMostKeyMemory) {
    Damaged("the key derivation's limits are out of bounds");
  }
  p.salt = BytesOf(settings, setting::kKeySalt, Cryptography::kSaltBytes);
  // Each scheme fills only its own field: the chunk scheme leaves `header` empty, the stream
  // scheme `nonceBase`. The plain size follows from the region's size, by each scheme's own rule.
  if (p.chunked) {
    p.nonceBase = BytesOf(settings, setting::kNonceBase, Cryptography::kNonceBaseBytes);
    const std::optional<EncryptedChunks> chunks = EncryptedChunks::OfSealedSize(regionSize);
    if (!chunks) Damaged("the encrypted document's size fits no chunks");
    p.plainSize = chunks->plainSize;
    return p;
  }
  p.header = BytesOf(settings, setting::kStreamHeader, Cryptography::kStreamHeaderBytes);
  const std::optional<std::int64_t> plain = PlainSizeOfStream(regionSize);
  if (!plain) Damaged("the encrypted document's size fits no stream");
  p.plainSize = *plain;
  return p;
}

std::unique_ptr<UnlockedDocument> UnlockDocument(
    Files& files, int number, Cryptography& crypto, const EncryptionParameters& parameters,
    const DocumentRegion& region, const Secret& password,
    const std::optional<Cryptography::ContentDigest>& expected) {
  auto unlocked = std::make_unique<UnlockedDocument>();
  // The region is no longer read than its digest needs to tell damage from a wrong key.
  const auto wrongKeyOrDamage = [&]() -> std::unique_ptr<UnlockedDocument> {
    if (expected &&
        DigestOfRange(files, number, crypto, region.position, region.size) != *expected) {
      Damaged("the document does not match its digest");
    }
    return nullptr;
  };
  if (parameters.chunked) {
    unlocked->chunkKey = crypto.StartChunkDecryption(password, parameters.salt, parameters.limits,
                                                     parameters.nonceBase);
    if (!unlocked->chunkKey) Damaged("the nonce base is refused");
    // ChunksOf copies the key out of `unlocked`, so chunkKey has to be set before this call.
    EncryptedChunks chunks = ChunksOf(*unlocked, parameters);
    files.Seek(number, region.position);
    const std::vector<std::uint8_t> first =
        files.ReadBytes(number, static_cast<std::size_t>(chunks.SealedLength(0)));
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(chunks.PlainLength(0)));
    const bool opened = chunks.Open(0, first, plain);
    // This chunk was opened only to try the key, and can be opened again later, so its plain bytes
    // are wiped whether or not it opened.
    WipeMemory(plain.data(), plain.size());
    if (!opened) return wrongKeyOrDamage();
    return unlocked;
  }
  unlocked->stream =
      crypto.StartDecryption(password, parameters.salt, parameters.limits, parameters.header);
  if (!unlocked->stream) Damaged("the stream's header is refused");
  files.Seek(number, region.position);
  const std::vector<std::uint8_t> first =
      files.ReadBytes(number, static_cast<std::size_t>(SealedChunkAt(0, region.size)));
  // A secret stream opens its chunks in order and moves on with each, so the first can't be opened
  // again. Its plain bytes and end mark are therefore kept for DecryptDocument.
  if (!unlocked->stream->Open(first, unlocked->firstPlain, unlocked->firstWasLast)) {
    // A region whose bytes are its digest's was not damaged: the key was wrong.
    return wrongKeyOrDamage();
  }
  unlocked->hash = crypto.StartContentHash();
  // The digest covers the region as stored, so the sealed bytes are hashed, not the plain ones.
  unlocked->hash->Update(first);
  return unlocked;
}

EncryptedChunks ChunksOf(const UnlockedDocument& unlocked, const EncryptionParameters& parameters) {
  EncryptedChunks chunks = EncryptedChunks::OfPlainSize(parameters.plainSize);
  chunks.key = unlocked.chunkKey;
  return chunks;
}

// Needs an UnlockedDocument of the stream scheme, since stream and hash are null for the other,
// together with the region and parameters it was opened with. It can run only once on it, because
// both the stream and the hash move forward.
void DecryptDocument(Files& files, UnlockedDocument& unlocked,
                     const EncryptionParameters& parameters, const DocumentRegion& region,
                     const std::optional<Cryptography::ContentDigest>& expected) {
  // `read` counts sealed bytes and `written` plain ones; they drift apart by the overhead of each
  // chunk. Both start past the first chunk, which UnlockDocument has already opened and hashed.
  std::int64_t read = SealedChunkAt(0, region.size);
  bool last = unlocked.firstWasLast;
  files.WriteBytes(kWorkingCopy, 1, unlocked.firstPlain);
  std::int64_t written = static_cast<std::int64_t>(unlocked.firstPlain.size());
  std::vector<std::uint8_t> plain;
  while (read < region.size) {
    // Tested before the next read: bytes remain although the previous chunk was marked the last,
    // so something was appended.
    if (last) Damaged("the encrypted document goes on after its last chunk");
    const std::int64_t n = SealedChunkAt(read, region.size);
    files.Seek(kOwnFile, region.position + read);
    const std::vector<std::uint8_t> sealed = files.ReadBytes(kOwnFile, static_cast<std::size_t>(n));
    // Chunks must reach the hash in file order, right after the first one, for the result to equal
    // the digest of the whole region.
    unlocked.hash->Update(sealed);
    if (!unlocked.stream->Open(sealed, plain, last)) {
      Damaged("a chunk of the encrypted document does not authenticate");
    }
    // File positions count from 1: after 65536 bytes the next chunk goes to 65537.
    files.WriteBytes(kWorkingCopy, written + 1, plain);
    written += static_cast<std::int64_t>(plain.size());
    read += n;
  }
  std::fill(plain.begin(), plain.end(), std::uint8_t{0});
  // A stream cut off exactly between two chunks still has chunks that all authenticate; only the
  // missing end mark shows the loss.
  if (!last) Damaged("the encrypted document ends before its last chunk");
  if (written != parameters.plainSize) Damaged("the encrypted document has another size");
  // The hash is complete only after the last chunk, so a mismatch shows up when the whole copy has
  // already been written.
  if (expected && unlocked.hash->Final() != *expected) {
    Damaged("the document does not match its digest");
  }
}

}  // namespace zarqenta

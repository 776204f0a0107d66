/*
 * Reads the digests kept in the settings and checks ranges of an open file against them.
 * StoredDigest and StoredChunkDigests return none for an absent setting and throw kInvalidFormat
 * for a malformed one, so callers can tell the two apart. ChangedChunks and DigestOfRange seek
 * once and then read onward, which moves the position of the file number they are given.
 */
#include "container/content_digests.h"

#include <algorithm>
#include <vector>

#include "base/base64.h"
#include "base/failure.h"
#include "base/settings_table.h"

namespace zarqenta {

std::optional<Cryptography::ContentDigest> StoredDigest(const SettingsStore& settings,
                                                        std::string_view name) {
  const Value stored = settings.Read(name);
  if (stored.IsEmpty()) return std::nullopt;
  if (stored.Type() != ValueType::Text) {
    throw Failure(err::kInvalidFormat, "Invalid file format: a digest is not text");
  }
  const std::optional<std::vector<std::uint8_t>> bytes = DecodeBase64(stored.AsText());
  Cryptography::ContentDigest digest{};
  if (!bytes || bytes->size() != digest.size()) {
    throw Failure(err::kInvalidFormat, "Invalid file format: a digest is not 32 bytes of base64");
  }
  std::copy(bytes->begin(), bytes->end(), digest.begin());
  return digest;
}

std::optional<ChunkDigests> StoredChunkDigests(const SettingsStore& settings,
                                               std::int64_t regionSize) {
  const Value size = settings.Read(setting::kDocumentChunkSize);
  const Value list = settings.Read(setting::kDocumentChunkDigests);
  // Both settings absent means no chunk digests. One without the other fails the type check below,
  // because an empty value is neither Int32 nor Text.
  if (size.IsEmpty() && list.IsEmpty()) return std::nullopt;
  if (size.Type() != ValueType::Int32 || list.Type() != ValueType::Text) {
    throw Failure(err::kInvalidFormat, "Invalid file format: the chunk digests are incomplete");
  }
  const std::optional<std::vector<std::uint8_t>> bytes = DecodeBase64(list.AsText());
  if (!bytes) {
    throw Failure(err::kInvalidFormat, "Invalid file format: the chunk digests are not base64");
  }
  std::optional<ChunkDigests> chunks = ChunkListOf(*bytes, size.ToInt32(), regionSize);
  if (!chunks) {
    throw Failure(err::kInvalidFormat,
                  "Invalid file format: the chunk digests do not fit the document");
  }
  return chunks;
}

// Returns the indexes of the chunks that don't hold, in ascending order; an empty list means that
// all of them do.
std::vector<std::int64_t> ChangedChunks(Files& files, int number, Cryptography& crypto,
                                        const ChunkDigests& chunks, std::int64_t position) {
  std::vector<std::int64_t> changed;
  if (chunks.regionSize > 0) files.Seek(number, position);
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(chunks.digests.size()); ++i) {
    // Every chunk is read, even after a changed one, because the next read starts where this one
    // ended.
    const std::vector<std::uint8_t> bytes =
        files.ReadBytes(number, static_cast<std::size_t>(chunks.ChunkLength(i)));
    if (!ChunkHolds(crypto, chunks, i, bytes)) changed.push_back(i);
  }
  return changed;
}

Cryptography::ContentDigest DigestOfRange(Files& files, int number, Cryptography& crypto,
                                          std::int64_t position, std::int64_t size) {
  // Reading in pieces of 1 MiB keeps memory use small for a large range: 2.5 MiB is hashed as 1, 1
  // and 0.5. A size of 0 reads nothing and gives the digest of empty content.
  constexpr std::int64_t kChunk = std::int64_t{1} << 20;
  const std::unique_ptr<Cryptography::ContentHash> hash = crypto.StartContentHash();
  if (size > 0) files.Seek(number, position);
  for (std::int64_t done = 0; done < size;) {
    const std::int64_t n = std::min(kChunk, size - done);
    hash->Update(files.ReadBytes(number, static_cast<std::size_t>(n)));
    done += n;
  }
  return hash->Final();
}

bool DigestMatches(Files& files, int number, Cryptography& crypto, const SettingsStore& settings,
                   std::string_view name, std::int64_t position, std::int64_t size) {
  // Without a stored digest the result is false and the file is not read, so false means either
  // absent or different. A malformed digest throws instead.
  const std::optional<Cryptography::ContentDigest> stored = StoredDigest(settings, name);
  return stored && *stored == DigestOfRange(files, number, crypto, position, size);
}

std::string DigestHex(std::span<const std::uint8_t> digest) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : digest) {
    // The high half goes first, and a small byte keeps its leading zero: 10 becomes "0a".
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace zarqenta

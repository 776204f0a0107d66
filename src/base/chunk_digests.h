#pragma once

// The document's digests a chunk at a time: the region cut into chunks of one size (the last
// one shorter), each with its 32-byte BLAKE2b digest, so that a reader of any part of the
// document can check the chunks it reads before their bytes are used, without hashing the whole
// region first. A file stores them as DocumentChunkSize and DocumentChunkDigests (the digests one
// after the other, base64 text) beside DocumentDigest (container/content_digests.h reads them).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/cryptography.h"

namespace zarqenta {

// The chunk size the tool writes.
inline constexpr std::int64_t kDocumentChunkBytes = std::int64_t{1} << 20;
// The sizes a reader accepts from a file, checked before use: a chunk is read and hashed whole,
// so it must be small enough to hold in memory a few at a time, and large enough that a long
// document's list stays short.
inline constexpr std::int64_t kLeastDocumentChunkBytes = std::int64_t{1} << 16;
inline constexpr std::int64_t kMostDocumentChunkBytes = std::int64_t{1} << 22;

struct ChunkDigests {
  std::int64_t chunkSize = kDocumentChunkBytes;
  std::int64_t regionSize = 0;
  std::vector<Cryptography::ContentDigest> digests;

  // The chunk that holds 0-based `offset` of the region.
  std::int64_t ChunkAt(std::int64_t offset) const { return offset / chunkSize; }
  // Where chunk `index` starts in the region, and its length.
  std::int64_t ChunkStart(std::int64_t index) const { return index * chunkSize; }
  std::int64_t ChunkLength(std::int64_t index) const;
};

// How many chunks of `chunkSize` bytes a region of `regionSize` bytes has; 0 for an empty one.
std::int64_t ChunkCount(std::int64_t regionSize, std::int64_t chunkSize);

// The digests one after the other, as DocumentChunkDigests stores them (before base64).
std::vector<std::uint8_t> ChunkListBytes(std::span<const Cryptography::ContentDigest> digests);

// The list read back from those bytes for a region of `regionSize` bytes in chunks of
// `chunkSize`: none when the chunk size is outside the bounds above, or the bytes are not
// exactly one digest a chunk.
std::optional<ChunkDigests> ChunkListOf(std::span<const std::uint8_t> bytes, std::int64_t chunkSize,
                                        std::int64_t regionSize);

// Hashes a region given a piece at a time, in pieces of any size, a chunk at a time: `chunkDone`
// is called with each chunk's index and digest as soon as its last byte is given (the last,
// shorter one at Finish).
class ChunkHasher {
 public:
  using ChunkDone = std::function<void(std::int64_t index, const Cryptography::ContentDigest&)>;
  ChunkHasher(Cryptography& crypto, std::int64_t chunkSize, ChunkDone chunkDone);
  void Update(std::span<const std::uint8_t> bytes);
  // Ends the chunk under way, if any bytes of it were given.
  void Finish();

 private:
  Cryptography& crypto_;
  std::int64_t chunkSize_;
  ChunkDone chunkDone_;
  std::unique_ptr<Cryptography::ContentHash> hash_;
  std::int64_t index_ = 0;
  std::int64_t inChunk_ = 0;
};

// Checks a region given from its start a piece at a time against its chunk digests: fails with
// 321 as soon as a chunk's last byte is given and its digest differs, and at Finish when fewer
// or more bytes than the region's were given.
class ChunkCheck {
 public:
  ChunkCheck(Cryptography& crypto, std::shared_ptr<const ChunkDigests> chunks);
  void Update(std::span<const std::uint8_t> bytes);
  void Finish();

 private:
  std::shared_ptr<const ChunkDigests> chunks_;
  std::int64_t given_ = 0;
  ChunkHasher hasher_;
};

// Whether `bytes` are chunk `index` of the list as stored: its length and its digest.
bool ChunkHolds(Cryptography& crypto, const ChunkDigests& chunks, std::int64_t index,
                std::span<const std::uint8_t> bytes);

}  // namespace zarqenta

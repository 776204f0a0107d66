/*
 * Maps between a document's plain size, its sealed size and its chunks, and opens one chunk on its
 * own. Either factory settles plainSize and count, and the other methods compute from these two.
 * The key is set separately, and Open refuses until it is there.
 */
#include "base/encrypted_chunks.h"

#include <algorithm>

namespace zarqenta {

namespace {

constexpr auto kTag = static_cast<std::int64_t>(Cryptography::kChunkTagBytes);

}  // namespace

EncryptedChunks EncryptedChunks::OfPlainSize(std::int64_t plainSize) {
  EncryptedChunks chunks;
  chunks.plainSize = plainSize;
  // Rounds up: 65536 bytes give one chunk, 65537 give two. Zero bytes would give none, so the
  // floor of 1 supplies the empty chunk.
  chunks.count = std::max<std::int64_t>(1, (plainSize + kPlainChunkBytes - 1) / kPlainChunkBytes);
  return chunks;
}

std::optional<EncryptedChunks> EncryptedChunks::OfSealedSize(std::int64_t sealedSize) {
  if (sealedSize < kTag) return std::nullopt;
  const std::int64_t count = (sealedSize + kSealedChunkBytes - 1) / kSealedChunkBytes;
  const std::int64_t last = sealedSize - (count - 1) * kSealedChunkBytes;
  // An empty last chunk after a full one is no document's: the full one is then the last.
  if (last < kTag || (count > 1 && last == kTag)) return std::nullopt;
  return OfPlainSize(sealedSize - count * kTag);
}

std::int64_t EncryptedChunks::SealedSize() const {
  return plainSize + count * kTag;
}

std::int64_t EncryptedChunks::ChunkAt(std::int64_t offset) const {
  // With 131072 plain bytes in two chunks, the end offset divides to 2, which the clamp holds to
  // 1.
  return std::clamp<std::int64_t>(offset / kPlainChunkBytes, 0, count - 1);
}

std::int64_t EncryptedChunks::PlainLength(std::int64_t index) const {
  return std::clamp<std::int64_t>(plainSize - PlainStart(index), 0, kPlainChunkBytes);
}

bool EncryptedChunks::Open(std::int64_t index, std::span<const std::uint8_t> sealed,
                           std::span<std::uint8_t> plain) const {
  if (!key || index < 0 || index >= count ||
      static_cast<std::int64_t>(sealed.size()) != SealedLength(index) ||
      static_cast<std::int64_t>(plain.size()) != PlainLength(index)) {
    // A refused call still clears the buffer, so a caller never reads stale bytes as plain text.
    std::fill(plain.begin(), plain.end(), std::uint8_t{0});
    return false;
  }
  return key->Open(static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(count), sealed,
                   plain);
}

}  // namespace zarqenta

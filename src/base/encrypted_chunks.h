#pragma once

// The layout of a document encrypted a chunk at a time (container/encrypted_document.h, the
// chunk scheme): kPlainChunkBytes of plain text a chunk (the last one shorter, and one empty
// chunk for an empty document), each sealed Cryptography::kChunkTagBytes longer, one after the
// other from the region's start. Any chunk is found and opened without those before it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "base/cryptography.h"

namespace zarqenta {

struct EncryptedChunks {
  static constexpr std::int64_t kPlainChunkBytes = 64 * 1024;
  static constexpr std::int64_t kSealedChunkBytes =
      kPlainChunkBytes + static_cast<std::int64_t>(Cryptography::kChunkTagBytes);

  std::int64_t plainSize = 0;
  std::int64_t count = 1;  // never 0: an empty document is one empty chunk
  std::shared_ptr<const Cryptography::ChunkKey> key;

  // The chunks of a document of `plainSize` plain bytes; no key yet.
  static EncryptedChunks OfPlainSize(std::int64_t plainSize);
  // Those of a region of `sealedSize` bytes; none when no document seals to that size.
  static std::optional<EncryptedChunks> OfSealedSize(std::int64_t sealedSize);

  std::int64_t SealedSize() const;
  // The chunk that holds 0-based plain offset `offset` (the last one for the end).
  std::int64_t ChunkAt(std::int64_t offset) const;
  std::int64_t PlainStart(std::int64_t index) const { return index * kPlainChunkBytes; }
  std::int64_t PlainLength(std::int64_t index) const;
  std::int64_t SealedStart(std::int64_t index) const { return index * kSealedChunkBytes; }
  std::int64_t SealedLength(std::int64_t index) const {
    return PlainLength(index) + static_cast<std::int64_t>(Cryptography::kChunkTagBytes);
  }

  // Opens chunk `index`'s sealed bytes into `plain` (PlainLength(index) bytes); false, and
  // nothing of it in `plain`, when the lengths are not the chunk's or it does not authenticate.
  bool Open(std::int64_t index, std::span<const std::uint8_t> sealed,
            std::span<std::uint8_t> plain) const;
};

}  // namespace zarqenta

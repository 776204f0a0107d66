#include "base/chunk_digests.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/failure.h"

namespace zarqenta {

namespace {

constexpr std::size_t kDigestBytes = std::tuple_size_v<Cryptography::ContentDigest>;

[[noreturn]] void ChunkDamaged() {
  throw Failure(err::kInvalidFormat, "The document does not match its chunk digests");
}

}  // namespace

std::int64_t ChunkDigests::ChunkLength(std::int64_t index) const {
  return std::min(chunkSize, regionSize - ChunkStart(index));
}

std::int64_t ChunkCount(std::int64_t regionSize, std::int64_t chunkSize) {
  if (regionSize <= 0 || chunkSize <= 0) return 0;
  return (regionSize - 1) / chunkSize + 1;
}

std::vector<std::uint8_t> ChunkListBytes(std::span<const Cryptography::ContentDigest> digests) {
  std::vector<std::uint8_t> out;
  out.reserve(digests.size() * kDigestBytes);
  for (const Cryptography::ContentDigest& d : digests) out.insert(out.end(), d.begin(), d.end());
  return out;
}

std::optional<ChunkDigests> ChunkListOf(std::span<const std::uint8_t> bytes, std::int64_t chunkSize,
                                        std::int64_t regionSize) {
  if (chunkSize < kLeastDocumentChunkBytes || chunkSize > kMostDocumentChunkBytes) {
    return std::nullopt;
  }
  if (regionSize < 0) return std::nullopt;
  const std::int64_t count = ChunkCount(regionSize, chunkSize);
  // The count is at most a region's size over the least chunk: no product below overflows.
  if (bytes.size() % kDigestBytes != 0 ||
      static_cast<std::int64_t>(bytes.size() / kDigestBytes) != count) {
    return std::nullopt;
  }
  ChunkDigests chunks;
  chunks.chunkSize = chunkSize;
  chunks.regionSize = regionSize;
  chunks.digests.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < chunks.digests.size(); ++i) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * kDigestBytes), kDigestBytes,
                chunks.digests[i].begin());
  }
  return chunks;
}

ChunkHasher::ChunkHasher(Cryptography& crypto, std::int64_t chunkSize, ChunkDone chunkDone)
    : crypto_(crypto), chunkSize_(chunkSize), chunkDone_(std::move(chunkDone)) {}

void ChunkHasher::Update(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (!hash_) hash_ = crypto_.StartContentHash();
    const std::size_t n = static_cast<std::size_t>(
        std::min(chunkSize_ - inChunk_, static_cast<std::int64_t>(bytes.size())));
    hash_->Update(bytes.first(n));
    bytes = bytes.subspan(n);
    inChunk_ += static_cast<std::int64_t>(n);
    if (inChunk_ == chunkSize_) Finish();
  }
}

void ChunkHasher::Finish() {
  if (!hash_) return;
  const Cryptography::ContentDigest digest = hash_->Final();
  hash_.reset();
  inChunk_ = 0;
  chunkDone_(index_++, digest);
}

ChunkCheck::ChunkCheck(Cryptography& crypto, std::shared_ptr<const ChunkDigests> chunks)
    : chunks_(std::move(chunks)),
      hasher_(crypto, chunks_->chunkSize,
              [this](std::int64_t index, const Cryptography::ContentDigest& digest) {
                if (index >= static_cast<std::int64_t>(chunks_->digests.size()) ||
                    chunks_->digests[static_cast<std::size_t>(index)] != digest) {
                  ChunkDamaged();
                }
              }) {}

void ChunkCheck::Update(std::span<const std::uint8_t> bytes) {
  given_ += static_cast<std::int64_t>(bytes.size());
  if (given_ > chunks_->regionSize) ChunkDamaged();
  hasher_.Update(bytes);
}

void ChunkCheck::Finish() {
  if (given_ != chunks_->regionSize) ChunkDamaged();
  hasher_.Finish();
}

bool ChunkHolds(Cryptography& crypto, const ChunkDigests& chunks, std::int64_t index,
                std::span<const std::uint8_t> bytes) {
  if (index < 0 || index >= static_cast<std::int64_t>(chunks.digests.size())) return false;
  if (static_cast<std::int64_t>(bytes.size()) != chunks.ChunkLength(index)) return false;
  const std::unique_ptr<Cryptography::ContentHash> hash = crypto.StartContentHash();
  hash->Update(bytes);
  return hash->Final() == chunks.digests[static_cast<std::size_t>(index)];
}

}  // namespace zarqenta

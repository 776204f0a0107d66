// The document's digests computed on every core are the sequential ones, byte for byte: the
// whole digest of one stream and each chunk's as ChunkHasher gives them, for regions that end
// anywhere against the chunks and the pieces the hasher lends.

#include "brand/parallel_digests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "native_platform.h"

namespace zarqenta::brand {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

ParallelDocumentHash::Digests Sequential(Cryptography& crypto, const Bytes& bytes,
                                         std::int64_t chunkSize) {
  ParallelDocumentHash::Digests d;
  const auto whole = crypto.StartContentHash();
  whole->Update(bytes);
  ChunkHasher chunks(crypto, chunkSize,
                     [&d](std::int64_t index, const Cryptography::ContentDigest& digest) {
                       EXPECT_EQ(index, static_cast<std::int64_t>(d.chunks.size()));
                       d.chunks.push_back(digest);
                     });
  chunks.Update(bytes);
  chunks.Finish();
  d.whole = whole->Final();
  return d;
}

ParallelDocumentHash::Digests Parallel(Cryptography& crypto, const Bytes& bytes,
                                       std::int64_t chunkSize, unsigned threads) {
  ParallelDocumentHash hash(crypto, chunkSize, threads);
  for (std::size_t done = 0; done < bytes.size();) {
    const std::span<std::uint8_t> buffer = hash.NextBuffer();
    const std::size_t n = std::min(buffer.size(), bytes.size() - done);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n, buffer.begin());
    hash.Submit(n);
    done += n;
  }
  return hash.Finish();
}

TEST(ParallelDocumentHash, GivesTheSequentialDigestsForRegionsOfEveryShape) {
  if constexpr (!native::kHasLibsodium) GTEST_SKIP() << "no libsodium in this build";
  native::PlatformCryptography crypto;
  constexpr std::int64_t kSmall = kLeastDocumentChunkBytes;
  // A piece is 8 MiB of chunks: with 64 KiB chunks, 128 of them.
  constexpr std::size_t kPiece = 8 << 20;
  struct Case {
    const char* name;
    std::size_t size;
    std::int64_t chunkSize;
  };
  const Case cases[] = {
      {"empty", 0, kDocumentChunkBytes},
      {"one byte", 1, kDocumentChunkBytes},
      {"exactly one chunk", static_cast<std::size_t>(kDocumentChunkBytes), kDocumentChunkBytes},
      {"one chunk and a byte", static_cast<std::size_t>(kDocumentChunkBytes) + 1,
       kDocumentChunkBytes},
      {"many chunks, a short last one", 13 * static_cast<std::size_t>(kDocumentChunkBytes) + 4097,
       kDocumentChunkBytes},
      // More pieces than the hasher holds, so that its buffers are lent again and again.
      {"many pieces of small chunks", 5 * kPiece + 3 * static_cast<std::size_t>(kSmall) + 9,
       kSmall},
      {"exactly one piece", kPiece, kSmall},
      {"a piece and a byte", kPiece + 1, kSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = Noise(c.size, static_cast<unsigned>(c.size));
    const ParallelDocumentHash::Digests expected = Sequential(crypto, bytes, c.chunkSize);
    for (unsigned threads : {1u, 3u, 0u}) {
      SCOPED_TRACE(threads);
      const ParallelDocumentHash::Digests got = Parallel(crypto, bytes, c.chunkSize, threads);
      EXPECT_EQ(got.whole, expected.whole);
      EXPECT_EQ(got.chunks, expected.chunks);
    }
  }
}

TEST(ParallelDocumentHash, StopsCleanlyWhenTheReadingStopsMidway) {
  if constexpr (!native::kHasLibsodium) GTEST_SKIP() << "no libsodium in this build";
  native::PlatformCryptography crypto;
  // Pieces handed over and never finished, then one lent and never handed back: the threads end
  // with the hasher (a hang or a crash here is the fault).
  for (int given = 0; given < 6; ++given) {
    ParallelDocumentHash hash(crypto, kLeastDocumentChunkBytes, 2);
    for (int i = 0; i < given; ++i) {
      const std::span<std::uint8_t> buffer = hash.NextBuffer();
      std::fill(buffer.begin(), buffer.end(), static_cast<std::uint8_t>(i));
      hash.Submit(buffer.size());
    }
    (void)hash.NextBuffer();
  }
  // A misuse is told, not hashed.
  ParallelDocumentHash hash(crypto, kLeastDocumentChunkBytes, 1);
  EXPECT_THROW(hash.Submit(1), std::logic_error);
  const std::span<std::uint8_t> buffer = hash.NextBuffer();
  EXPECT_THROW(hash.NextBuffer(), std::logic_error);
  EXPECT_THROW(hash.Submit(buffer.size() + 1), std::logic_error);
}

}  // namespace
}  // namespace zarqenta::brand

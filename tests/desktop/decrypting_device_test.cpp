// The device the PDF engine reads a document encrypted a chunk at a time through: it hands out
// exactly the plain text, across chunk edges and past what it keeps, and nothing of a chunk that
// does not open.

#include "document/decrypting_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/chunk_digests.h"
#include "posix/sodium_cryptography.h"
#include "posix/unique_fd.h"
#include "sim/protected_files.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"

namespace zarqenta::desktop {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kPlain = EncryptedChunks::kPlainChunkBytes;
constexpr std::int64_t kBefore = 4096;  // what stands before the region in the file
constexpr std::string_view kPassword = "Zq-device-1";

class DecryptingDeviceTest : public ::testing::Test {
 protected:
  // The document sealed a chunk at a time, each chunk one entry.
  void Seal(std::int64_t size) {
    document_ = sim::DocumentOfSize(static_cast<std::size_t>(size));
    Bytes salt(Cryptography::kSaltBytes, 0x42);
    const auto sealer = crypto_.StartChunkEncryption(Secret(kPassword), salt, sim::kLeastLimits);
    chunks_ = EncryptedChunks::OfPlainSize(size);
    chunks_.key = crypto_.StartChunkDecryption(Secret(kPassword), salt, sim::kLeastLimits,
                                               sealer->NonceBase());
    sealed_.clear();
    for (std::int64_t i = 0; i < chunks_.count; ++i) {
      sealed_.push_back(sealer->Seal(
          static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(chunks_.count),
          std::span(document_).subspan(static_cast<std::size_t>(chunks_.PlainStart(i)),
                                       static_cast<std::size_t>(chunks_.PlainLength(i)))));
    }
    Write(sealed_);
  }
  // The file holds the chunks after kBefore bytes.
  void Write(const std::vector<Bytes>& chunks) {
    Bytes file(kBefore, 0x55);
    const Bytes region = sim::Joined(chunks);
    file.insert(file.end(), region.begin(), region.end());
    testing_support::WriteFile(path_, file);
  }
  // With the region's chunk digests (64 KiB of the sealed bytes: their edges are not the
  // encrypted chunks') when `digests`.
  std::unique_ptr<DecryptingDevice> Open(bool digests) {
    RegionCheck check;
    check.damaged = [this] { ++damagedTold_; };
    if (digests) {
      const Bytes region = sim::Joined(sealed_);
      std::vector<Cryptography::ContentDigest> list;
      ChunkHasher hasher(
          crypto_, kLeastDocumentChunkBytes,
          [&](std::int64_t, const Cryptography::ContentDigest& d) { list.push_back(d); });
      hasher.Update(region);
      hasher.Finish();
      check.chunks = std::make_shared<const ChunkDigests>(
          *ChunkListOf(ChunkListBytes(list), kLeastDocumentChunkBytes,
                       static_cast<std::int64_t>(region.size())));
      check.crypto = &crypto_;
    }
    auto device = std::make_unique<DecryptingDevice>(
        posix::UniqueFd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)), kBefore, chunks_,
        std::move(check));
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device;
  }
  // What a read of `n` bytes at `at` gives: its result and the buffer, filled with 0xEE first.
  static std::pair<qint64, Bytes> Read(QIODevice& device, std::int64_t at, std::int64_t n) {
    Bytes buffer(static_cast<std::size_t>(n), 0xEE);
    device.seek(at);
    const qint64 got = device.read(reinterpret_cast<char*>(buffer.data()), n);
    return {got, buffer};
  }
  Bytes Part(std::int64_t at, std::int64_t n) const {
    return Bytes(document_.begin() + at, document_.begin() + at + n);
  }

  testing_support::TempFolder folder_;
  std::string path_ = folder_ / "Manual";
  posix::SodiumCryptography crypto_;
  Bytes document_;
  std::vector<Bytes> sealed_;
  EncryptedChunks chunks_;
  int damagedTold_ = 0;
};

TEST_F(DecryptingDeviceTest, HandsOutThePlainTextAcrossChunkEdges) {
  Seal(3 * kPlain + 100);
  for (bool digests : {false, true}) {
    SCOPED_TRACE(digests ? "with chunk digests" : "without");
    const auto device = Open(digests);
    const std::int64_t size = static_cast<std::int64_t>(document_.size());
    EXPECT_EQ(device->size(), size);
    struct Span {
      std::int64_t at, n;
    };
    for (const Span r : {Span{0, 10}, Span{kPlain - 3, 7}, Span{1, size - 1}, Span{size - 50, 50},
                         Span{3 * kPlain, 100}, Span{2 * kPlain, kPlain}}) {
      const auto [got, bytes] = Read(*device, r.at, r.n);
      EXPECT_EQ(got, r.n) << r.at;
      EXPECT_EQ(bytes, Part(r.at, r.n)) << r.at;
    }
    EXPECT_EQ(Read(*device, size, 10).first, 0) << "nothing past the end";
    EXPECT_FALSE(device->Damaged());
  }
  EXPECT_EQ(damagedTold_, 0);
}

TEST_F(DecryptingDeviceTest, ReadsPastWhatItKeepsComeBackTheSame) {
  Seal((DecryptingDevice::kKeptChunks + 6) * kPlain + 1);
  const auto device = Open(true);
  const std::int64_t size = static_cast<std::int64_t>(document_.size());
  for (std::int64_t at : {std::int64_t{0}, size - 1, std::int64_t{5}, size / 2}) {
    const std::int64_t n = std::min<std::int64_t>(size - at, 3 * kPlain);
    EXPECT_EQ(Read(*device, at, n).second, Part(at, n)) << at;
  }
  EXPECT_EQ(Read(*device, 0, size).second, document_);
  EXPECT_FALSE(device->Damaged());
}

TEST_F(DecryptingDeviceTest, ADamagedChunkIsRefusedBeforeAnyOfItsBytesIsHandedOut) {
  struct Case {
    const char* label;
    std::function<void(std::vector<Bytes>&)> change;
    bool digests;
  };
  const Case cases[] = {
      {"a bit flipped", [](std::vector<Bytes>& c) { c[2][40] ^= 0x04; }, false},
      {"a bit flipped, with digests", [](std::vector<Bytes>& c) { c[2][40] ^= 0x04; }, true},
      {"chunks 2 and 3 swapped", [](std::vector<Bytes>& c) { std::swap(c[2], c[3]); }, false},
      {"chunk 1 in chunk 2's place", [](std::vector<Bytes>& c) { c[2] = c[1]; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Seal(4 * kPlain);
    std::vector<Bytes> changed = sealed_;
    c.change(changed);
    Write(changed);
    if (c.digests) {
      // The digests of the region as changed: only the chunk's own tag tells.
      sealed_ = changed;
    }
    damagedTold_ = 0;
    const auto device = Open(c.digests);
    EXPECT_EQ(Read(*device, 10, 20).second, Part(10, 20)) << "chunk 0 opens";
    // From chunk 1 into chunk 2: the read fails, and nothing of chunk 2 is in the buffer.
    const auto [got, bytes] = Read(*device, 2 * kPlain - 10, 40);
    EXPECT_EQ(got, -1);
    EXPECT_TRUE(
        std::all_of(bytes.begin() + 10, bytes.end(), [](std::uint8_t b) { return b == 0xEE; }));
    EXPECT_TRUE(device->Damaged());
    EXPECT_EQ(damagedTold_, 1);
    // Done with: sound chunks are refused too, and it is told once.
    EXPECT_EQ(Read(*device, 10, 20).first, -1);
    EXPECT_EQ(damagedTold_, 1);
  }
}

}  // namespace
}  // namespace zarqenta::desktop

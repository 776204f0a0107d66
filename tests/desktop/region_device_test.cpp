// The device the PDF engine reads the document's region through: with chunk digests it hands
// out only bytes it has checked, and none of a chunk that differs from its digest.

#include "document/region_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

constexpr std::int64_t kChunk = kLeastDocumentChunkBytes;
constexpr std::int64_t kBefore = 4096;  // what stands before the region in the file

class RegionDeviceTest : public ::testing::Test {
 protected:
  RegionDeviceTest() : document_(sim::DocumentOfSize(3 * kChunk + 100)) {
    std::vector<Cryptography::ContentDigest> digests;
    ChunkHasher hasher(crypto_, kChunk, [&](std::int64_t, const Cryptography::ContentDigest& d) {
      digests.push_back(d);
    });
    hasher.Update(document_);
    hasher.Finish();
    chunks_ = std::make_shared<const ChunkDigests>(
        *ChunkListOf(ChunkListBytes(digests), kChunk, static_cast<std::int64_t>(document_.size())));
    Write(document_);
  }

  // The file holds `region` after kBefore bytes.
  void Write(const Bytes& region) {
    Bytes file(kBefore, 0x55);
    file.insert(file.end(), region.begin(), region.end());
    testing_support::WriteFile(path_, file);
  }
  std::unique_ptr<RegionDevice> Open(bool checked) {
    RegionCheck check;
    if (checked) check = {chunks_, &crypto_, [this] { ++damagedTold_; }};
    auto device = std::make_unique<RegionDevice>(
        posix::UniqueFd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)), kBefore,
        static_cast<std::int64_t>(document_.size()), std::move(check));
    // Unbuffered: each read is the device's own, as the engine's reads are through its buffer.
    device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return device;
  }
  // What a read of `n` bytes at `at` gives: its result and the buffer, filled with 0xEE first.
  static std::pair<qint64, Bytes> Read(RegionDevice& device, std::int64_t at, std::int64_t n) {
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
  std::shared_ptr<const ChunkDigests> chunks_;
  int damagedTold_ = 0;
};

TEST_F(RegionDeviceTest, ASoundRegionReadsAsItsBytesAcrossChunks) {
  for (bool checked : {false, true}) {
    SCOPED_TRACE(checked);
    const auto device = Open(checked);
    const std::int64_t size = static_cast<std::int64_t>(document_.size());
    struct Read {
      std::int64_t at, n;
    };
    for (const Read r : {Read{0, 10}, Read{kChunk - 3, 7}, Read{1, size - 1}, Read{size - 50, 50},
                         Read{3 * kChunk, 100}}) {
      const auto [got, bytes] = this->Read(*device, r.at, r.n);
      EXPECT_EQ(got, r.n);
      EXPECT_EQ(bytes, Part(r.at, r.n));
    }
    EXPECT_FALSE(device->Damaged());
  }
  EXPECT_EQ(damagedTold_, 0);
}

TEST_F(RegionDeviceTest, AChangedChunkIsRefusedBeforeAnyOfItsBytesIsHandedOut) {
  Bytes changed = document_;
  changed[2 * kChunk + 17] ^= 1;
  Write(changed);
  const auto device = Open(true);
  EXPECT_EQ(Read(*device, 10, 20).first, 20) << "chunk 0 is sound";
  // A read from chunk 1 into the changed chunk 2: it fails, and nothing of chunk 2 is in the
  // buffer, not even the bytes before the change.
  const auto [got, bytes] = Read(*device, 2 * kChunk - 10, 40);
  EXPECT_EQ(got, -1);
  EXPECT_TRUE(
      std::all_of(bytes.begin() + 10, bytes.end(), [](std::uint8_t b) { return b == 0xEE; }));
  EXPECT_TRUE(device->Damaged());
  EXPECT_EQ(damagedTold_, 1);
  // The device is done with: sound chunks are refused too, and it is told once.
  EXPECT_EQ(Read(*device, 10, 20).first, -1);
  EXPECT_EQ(Read(*device, 2 * kChunk, 10).first, -1);
  EXPECT_EQ(damagedTold_, 1);
  // Unchecked, the changed byte goes through as it did before chunk digests.
  const auto plain = Open(false);
  EXPECT_EQ(Read(*plain, 2 * kChunk, 20).second,
            Bytes(changed.begin() + 2 * kChunk, changed.begin() + 2 * kChunk + 20));
}

TEST_F(RegionDeviceTest, ACheckedChunkIsHandedOutAsCheckedThoughTheFileChangesAfter) {
  const auto device = Open(true);
  EXPECT_EQ(Read(*device, 0, 10).second, Part(0, 10));
  // The file changed under the device once chunk 0 was checked: what it hands out of chunk 0 is
  // what it hashed, never a second read.
  Bytes changed = document_;
  changed[5] ^= 1;
  changed[kChunk + 5] ^= 1;
  Write(changed);
  EXPECT_EQ(Read(*device, 0, 10).second, Part(0, 10));
  // A chunk first read after the change is checked then, and refused.
  EXPECT_EQ(Read(*device, kChunk, 10).first, -1);
  EXPECT_EQ(damagedTold_, 1);
}

TEST_F(RegionDeviceTest, ARegionCutShortOrAListOfAnotherSizeIsRefused) {
  Write(Bytes(document_.begin(), document_.end() - 1));
  EXPECT_EQ(Read(*Open(true), 3 * kChunk, 10).first, -1) << "the last chunk cut short";
  EXPECT_EQ(damagedTold_, 1);
  Write(document_);
  auto other = std::make_shared<ChunkDigests>(*chunks_);
  other->regionSize -= 1;
  RegionDevice device(posix::UniqueFd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC)), kBefore,
                      static_cast<std::int64_t>(document_.size()), {other, &crypto_, nullptr});
  device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  EXPECT_EQ(Read(device, 0, 10).first, -1);
}

}  // namespace
}  // namespace zarqenta::desktop

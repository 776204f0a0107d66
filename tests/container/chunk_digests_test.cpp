// The document's chunk digests: the list as stored and read back within its bounds, a changed
// chunk found, and the check of a region given a piece at a time.

#include "base/chunk_digests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/names.h"
#include "brand/writer.h"
#include "container/content_digests.h"
#include "container/settings_block.h"
#include "container/settings_store.h"
#include "posix/posix_files.h"
#include "posix/sodium_cryptography.h"
#include "sim/branded_files.h"
#include "sim/protected_files.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using sim::Bytes;
using testing_support::FailureOf;
using testing_support::TempFolder;
using testing_support::WriteFile;

// 64 bits wide, so sums such as 3 * kChunk + 7 are worked out in the type that sizes and positions
// use.
constexpr std::int64_t kChunk = kDocumentChunkBytes;

// Each chunk's digest of `document`, as the tool computes them.
std::vector<Cryptography::ContentDigest> DigestsOf(Cryptography& crypto, const Bytes& document,
                                                   std::int64_t chunkSize = kChunk) {
  std::vector<Cryptography::ContentDigest> digests;
  ChunkHasher hasher(crypto, chunkSize,
                     [&](std::int64_t index, const Cryptography::ContentDigest& digest) {
                       // The digests are stored by arrival alone, so the list is right only if the
                       // chunks are reported in order, from 0 and with none left out.
                       EXPECT_EQ(index, static_cast<std::int64_t>(digests.size()));
                       digests.push_back(digest);
                     });
  // Pieces that straddle the chunks' ends, as a copy's reads do.
  for (std::size_t at = 0; at < document.size(); at += 300001) {
    // The last piece is cut to what is left, as a subspan past the end is undefined. 700000 bytes
    // go in as 300001, 300001 and 99998.
    hasher.Update(
        std::span(document).subspan(at, std::min<std::size_t>(300001, document.size() - at)));
  }
  // The hasher can't know that a short last chunk is complete until it is told, so its digest
  // comes only now. Returning without this would lose it.
  hasher.Finish();
  return digests;
}

TEST(ChunkDigests, TheListComesBackForEveryRegionSize) {
  posix::SodiumCryptography crypto;
  // The sizes sit on both sides of a chunk's end: 0 bytes make no chunk, kChunk - 1 and kChunk
  // make one, kChunk + 1 makes two, and 3 * kChunk + 7 makes four, the last of 7 bytes.
  for (std::int64_t size :
       {std::int64_t{0}, std::int64_t{1}, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 7}) {
    SCOPED_TRACE(size);
    const Bytes document = sim::DocumentOfSize(static_cast<std::size_t>(size));
    const auto digests = DigestsOf(crypto, document);
    ASSERT_EQ(static_cast<std::int64_t>(digests.size()), ChunkCount(size, kChunk));
    // The stored bytes hold digests and nothing else, so the chunk size and the region's size have
    // to be given again to read them.
    const std::optional<ChunkDigests> back = ChunkListOf(ChunkListBytes(digests), kChunk, size);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->digests, digests);
    for (std::int64_t i = 0; i < ChunkCount(size, kChunk); ++i) {
      // Start and length come from the list read back, so a wrong bound for the short last chunk
      // would show up as a digest that doesn't hold.
      const auto bytes =
          std::span(document).subspan(static_cast<std::size_t>(back->ChunkStart(i)),
                                      static_cast<std::size_t>(back->ChunkLength(i)));
      EXPECT_TRUE(ChunkHolds(crypto, *back, i, bytes)) << i;
    }
  }
}

// A region of 3 * kChunk + 7 bytes needs exactly four digests of 32 bytes, 128 in all. One chunk
// more in the region would need 160, so the same list no longer fits. An empty list fits an empty
// region only.
TEST(ChunkDigests, AListThatDoesNotFitItsRegionIsRefused) {
  posix::SodiumCryptography crypto;
  const std::int64_t size = 3 * kChunk + 7;
  const Bytes list = ChunkListBytes(DigestsOf(crypto, sim::DocumentOfSize(size)));
  struct Case {
    const char* what;
    Bytes bytes;
    std::int64_t chunkSize;
    std::int64_t regionSize;
    bool taken;
  };
  const Case cases[] = {
      {"as written", list, kChunk, size, true},
      {"a digest short", Bytes(list.begin(), list.end() - 32), kChunk, size, false},
      {"a byte short", Bytes(list.begin(), list.end() - 1), kChunk, size, false},
      {"a digest more",
       [&] {
         // The digest is added to a copy, as inserting a vector's own range into itself is not
         // allowed.
         Bytes more = list;
         more.insert(more.end(), list.begin(), list.begin() + 32);
         return more;
       }(),
       kChunk, size, false},
      {"empty for a document", {}, kChunk, size, false},
      {"a longer region", list, kChunk, size + kChunk, false},
      {"chunks below the least size", list, kLeastDocumentChunkBytes - 1, size, false},
      {"chunks above the most size", list, kMostDocumentChunkBytes + 1, size, false},
      {"a negative chunk size", list, -kChunk, size, false},
      {"an empty region", {}, kChunk, 0, true},
      {"a negative region", {}, kChunk, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A list that doesn't fit comes back empty and throws nothing; turning that into a failure is
    // left to the caller.
    EXPECT_EQ(ChunkListOf(c.bytes, c.chunkSize, c.regionSize).has_value(), c.taken);
  }
}

TEST(ChunkDigests, TheStoredListIsReadOrRefusedAsDamage) {
  posix::SodiumCryptography crypto;
  const Bytes document = sim::DocumentOfSize(2 * kChunk + 1);
  const std::string list =
      posix::SodiumCryptography::Base64(ChunkListBytes(DigestsOf(crypto, document)));
  // Three digests are 96 bytes, or 128 characters. Without the last 44, 84 remain: still good
  // base64, but 63 bytes, which is no whole number of digests. So the refusal comes from the
  // length and not from the decoding.
  const std::string truncated = list.substr(0, list.size() - 44);
  struct Case {
    const char* what;
    std::optional<Value> size;
    std::optional<Value> digests;
    int failure;  // 0: read (or none stored)
  };
  const Case cases[] = {
      {"as written", Value::Int32(kChunk), Value::Text(list), 0},
      {"an older file", std::nullopt, std::nullopt, 0},
      {"the size alone", Value::Int32(kChunk), std::nullopt, err::kInvalidFormat},
      {"the list alone", std::nullopt, Value::Text(list), err::kInvalidFormat},
      {"a truncated list", Value::Int32(kChunk), Value::Text(truncated), err::kInvalidFormat},
      {"a list that is no base64", Value::Int32(kChunk), Value::Text("not base64!"),
       err::kInvalidFormat},
      {"a size out of bounds", Value::Int32(1 << 30), Value::Text(list), err::kInvalidFormat},
      {"a size of another type", Value::Text("1048576"), Value::Text(list), err::kInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<brand::Setting> settings = sim::Settings();
    // A case without a value leaves the entry out altogether. Both missing is a file with no
    // digests, which is fine; one without the other is damage.
    if (c.size) brand::SetSetting(settings, setting::kDocumentChunkSize, *c.size);
    if (c.digests) brand::SetSetting(settings, setting::kDocumentChunkDigests, *c.digests);
    SettingsStore store;
    store.Replace(brand::EncodeSettingsBlock(settings));
    std::optional<ChunkDigests> chunks;
    // FailureOf gives 0 when nothing is thrown, so one column serves for both outcomes.
    EXPECT_EQ(FailureOf([&] { chunks = StoredChunkDigests(store, 2 * kChunk + 1); }), c.failure);
    EXPECT_EQ(chunks.has_value(), c.failure == 0 && c.size.has_value());
  }
}

TEST(ChunkDigests, TheChangedChunksOfAFileAreFound) {
  posix::SodiumCryptography crypto;
  TempFolder folder;
  const Bytes document = sim::DocumentOfSize(4 * kChunk + 10);
  Bytes file = sim::ProtectedBytes(sim::Settings(), document);
  const std::string path = folder / "Manual";
  SettingsStore store;
  posix::PosixFiles files;
  // Writes the bytes as a file and checks them against the digests in that file's own settings,
  // with the document's position read from there too.
  auto changedWith = [&](const Bytes& f) {
    WriteFile(path, f);
    LoadSettingsBlock(files, path, store);
    const std::int64_t position = store.Read(setting::kDocumentPosition).ToInt32();
    const std::optional<ChunkDigests> chunks =
        StoredChunkDigests(store, static_cast<std::int64_t>(document.size()));
    EXPECT_TRUE(chunks);
    files.Open(kOwnFile, path, FileMode::Read);
    // The next call opens the same number again, so it has to be free once this one returns, but
    // not before ChangedChunks has read the file.
    FileGuard own(files, kOwnFile);
    return ChangedChunks(files, kOwnFile, crypto, *chunks, position);
  };
  EXPECT_EQ(changedWith(file), std::vector<std::int64_t>{});
  // The document follows directly on the image, so the image's size is the offset of its first
  // byte.
  const std::size_t start = sim::SmallImage().size();
  // Flipping a bit changes the byte whatever it held, where writing a fixed value might not.
  file[start + 1 * kChunk + 5] ^= 1;
  file[start + 4 * kChunk + 9] ^= 1;  // the last, short chunk's last byte
  // Both are listed, so the search goes on past the first chunk that differs.
  EXPECT_EQ(changedWith(file), (std::vector<std::int64_t>{1, 4}));
}

TEST(ChunkDigests, AChangedChunkFailsTheCheckBeforeTheBytesAfterIt) {
  posix::SodiumCryptography crypto;
  const Bytes document = sim::DocumentOfSize(3 * kChunk);
  const auto chunks = std::make_shared<const ChunkDigests>(
      *ChunkListOf(ChunkListBytes(DigestsOf(crypto, document)), kChunk, 3 * kChunk));
  // Gives the bytes in half chunks, and returns the failure with the number of bytes given before
  // it.
  auto given = [&](const Bytes& bytes) {
    ChunkCheck check(crypto, chunks);
    std::int64_t checked = 0;
    const int failure = FailureOf([&] {
      for (std::size_t at = 0; at < bytes.size(); at += kChunk / 2) {
        check.Update(
            std::span(bytes).subspan(at, std::min<std::size_t>(kChunk / 2, bytes.size() - at)));
        // Set only after Update has returned, so a piece that fails is not counted.
        checked = static_cast<std::int64_t>(at + kChunk / 2);
      }
      check.Finish();
    });
    return std::make_pair(failure, checked);
  };
  EXPECT_EQ(given(document), std::make_pair(0, 3 * kChunk));
  Bytes changed = document;
  // The change lies in the third half chunk, which is still taken because chunk 1 isn't complete;
  // the fourth completes it and fails, leaving the count at one and a half chunks.
  changed[kChunk + 1] ^= 1;
  // Failed on the piece that ends chunk 1: nothing of chunk 2 was given.
  EXPECT_EQ(given(changed),
            std::make_pair(static_cast<int>(err::kInvalidFormat), kChunk + kChunk / 2));
  // The chunks before the last still hold; the last one never fills up. The count adds half a
  // chunk even for the short piece, so only the failure is compared.
  const Bytes shorter(document.begin(), document.end() - 1);
  EXPECT_EQ(given(shorter).first, err::kInvalidFormat) << "fewer bytes than the region";
}

}  // namespace
}  // namespace zarqenta

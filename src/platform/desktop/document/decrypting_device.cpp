/*
 * Serves reads of the plain text by opening the sealed chunks they touch and copying from a small
 * cache of opened ones. The cache, the buffer for sealed bytes and the failure flag are shared by
 * all reads and used under one mutex.
 */
#include "document/decrypting_device.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zarqenta::desktop {

namespace {

constexpr auto kPlainChunk = static_cast<std::size_t>(EncryptedChunks::kPlainChunkBytes);

}  // namespace

// The base is initialised first, so it takes the sealed size before `chunks` is moved from; the
// buffers after it count from chunks_. A document of 3 chunks gets 3 slots, not 64.
DecryptingDevice::DecryptingDevice(posix::UniqueFd file, std::int64_t offset,
                                   EncryptedChunks chunks, RegionCheck check)
    : RegionDevice(std::move(file), offset, chunks.SealedSize(), std::move(check)),
      chunks_(std::move(chunks)),
      plain_(static_cast<std::size_t>(std::min(kKeptChunks, chunks_.count)) * kPlainChunk),
      slots_(static_cast<std::size_t>(std::min(kKeptChunks, chunks_.count))),
      sealed_(static_cast<std::size_t>(EncryptedChunks::kSealedChunkBytes)) {}

qint64 DecryptingDevice::readData(char* data, qint64 maxSize) {
  const qint64 at = pos();
  const qint64 n = std::min<qint64>(maxSize, chunks_.plainSize - at);
  if (n <= 0) return 0;
  bool found = false;
  {
    std::lock_guard lock(mutex_);
    qint64 done = 0;
    while (done < n && !failed_) {
      const std::int64_t index = chunks_.ChunkAt(at + done);
      const std::uint8_t* chunk = PlainChunk(index);
      if (chunk == nullptr) break;
      const std::int64_t from = at + done - chunks_.PlainStart(index);
      // Stops at the chunk's end: with chunks of 65536 bytes, 1000 bytes from 65000 are copied as
      // 536 from chunk 0 and 464 from chunk 1.
      const qint64 take = std::min<qint64>(n - done, chunks_.PlainLength(index) - from);
      std::memcpy(data + done, chunk + from, static_cast<std::size_t>(take));
      done += take;
    }
    if (done == n) return n;
    found = failed_;
  }
  // Called after the mutex is released, so that whatever hears of the damage doesn't run under it.
  if (found) MarkDamaged();
  return -1;
}

// Reuses the slot used longest ago; a slot never filled has `used` 0 and so goes first. The
// pointer returned holds only until the next call, which may overwrite that slot.
const std::uint8_t* DecryptingDevice::PlainChunk(std::int64_t index) {
  const std::span<std::uint8_t> kept = plain_.Bytes();
  Slot* oldest = &slots_.front();
  for (Slot& slot : slots_) {
    if (slot.index == index) {
      slot.used = ++clock_;
      return kept.data() + (&slot - slots_.data()) * kPlainChunk;
    }
    if (slot.used < oldest->used) oldest = &slot;
  }
  const std::span<std::uint8_t> into =
      kept.subspan(static_cast<std::size_t>(oldest - slots_.data()) * kPlainChunk,
                   static_cast<std::size_t>(chunks_.PlainLength(index)));
  oldest->index = -1;
  const qint64 length = chunks_.SealedLength(index);
  const std::span<std::uint8_t> sealed(sealed_.data(), static_cast<std::size_t>(length));
  // Open fills `into` only with bytes that authenticated, and with zeros otherwise.
  if (ReadRegion(reinterpret_cast<char*>(sealed.data()), chunks_.SealedStart(index), length) !=
          length ||
      !chunks_.Open(index, sealed, into)) {
    // One bad chunk ends all reading: the plain text already kept is wiped and the slots are
    // emptied, so no later read is served from them.
    failed_ = true;
    posix::SodiumCryptography::Wipe(kept);
    for (Slot& slot : slots_) slot = {};
    return nullptr;
  }
  oldest->index = index;
  oldest->used = ++clock_;
  return into.data();
}

}  // namespace zarqenta::desktop

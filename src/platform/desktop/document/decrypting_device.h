#pragma once

// A read-only device over the plain text of a document encrypted a chunk at a time
// (base/encrypted_chunks.h), read from the region of the branded file that holds it sealed: a
// read is mapped to the chunks that hold its bytes, and each chunk is read whole (through the
// region device below, which checks it against the document's chunk digests when the file has
// them), opened and so authenticated before any of its bytes are handed out. The plain text of
// the chunks opened last (kKeptChunks of them) is kept for the reads that follow in memory kept
// from swap and overwritten when it goes. A chunk that does not authenticate fails the read and
// every read after it, and the region check's `damaged` hears of it as of a changed chunk.

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/encrypted_chunks.h"
#include "document/region_device.h"
#include "posix/sodium_cryptography.h"

namespace zarqenta::desktop {

class DecryptingDevice : public RegionDevice {
 public:
  // The plain chunks kept: 4 MiB, within the usual limit on locked memory.
  static constexpr std::int64_t kKeptChunks = 64;

  // The chunks sealed in `chunks.SealedSize()` bytes of `file` from 0-based `offset`.
  DecryptingDevice(posix::UniqueFd file, std::int64_t offset, EncryptedChunks chunks,
                   RegionCheck check = {});

  qint64 size() const override { return chunks_.plainSize; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;

 private:
  struct Slot {
    std::int64_t index = -1;
    std::uint64_t used = 0;
  };
  // Chunk `index`'s plain bytes once opened, under mutex_; null when it could not be read or
  // does not authenticate.
  const std::uint8_t* PlainChunk(std::int64_t index);

  EncryptedChunks chunks_;
  std::mutex mutex_;  // the engine's reads may come from the render worker
  posix::SodiumCryptography::LockedBytes plain_;  // kKeptChunks slots of a plain chunk
  std::vector<Slot> slots_;
  std::vector<std::uint8_t> sealed_;
  std::uint64_t clock_ = 0;
  bool failed_ = false;
};

}  // namespace zarqenta::desktop

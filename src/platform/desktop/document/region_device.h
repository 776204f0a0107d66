#pragma once

// A read-only device over a region of a file: the PDF engine reads the document straight from
// the branded file while its working copy is still being written. Given the document's chunk
// digests, it hands out only bytes it has checked: each chunk it reads from is read whole and
// hashed first, and the checked chunks' bytes are kept (a few megabytes at most) for the reads
// that follow, so a byte handed out is one that was hashed, never a second read of the file.

#include <QIODevice>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "base/chunk_digests.h"
#include "base/cryptography.h"
#include "posix/unique_fd.h"

namespace zarqenta::desktop {

// What a device checks the region's chunks against, and who hears of one that differs.
struct RegionCheck {
  std::shared_ptr<const ChunkDigests> chunks;
  Cryptography* crypto = nullptr;
  // Called once, on the thread that read, when a chunk differs from its digest.
  std::function<void()> damaged;
};

class RegionDevice : public QIODevice {
 public:
  // The most bytes of checked chunks a device keeps (at least two chunks).
  static constexpr std::int64_t kKeptBytes = std::int64_t{8} << 20;

  // `size` bytes of `file` from 0-based `offset`; the device owns the descriptor. With a check
  // whose chunks cover `size` bytes, a read that reaches a chunk that differs from its digest
  // fails and hands out none of its bytes, and every read fails from then on.
  RegionDevice(posix::UniqueFd file, std::int64_t offset, std::int64_t size,
               RegionCheck check = {});

  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }

  // Whether a chunk was found to differ from its digest.
  bool Damaged() const;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  struct KeptChunk {
    std::int64_t index;
    std::vector<std::uint8_t> bytes;
  };
  qint64 ReadPlain(char* data, qint64 at, qint64 n);
  qint64 ReadChecked(char* data, qint64 at, qint64 n);
  // Chunk `index`'s bytes once checked, kept as the most recently used; null when it could not
  // be read or differs.
  const std::vector<std::uint8_t>* CheckedChunk(std::int64_t index);

  posix::UniqueFd file_;
  std::int64_t offset_;
  std::int64_t size_;
  RegionCheck check_;
  mutable std::mutex mutex_;   // the engine's reads may come from the render worker
  std::list<KeptChunk> kept_;  // the most recently used first
  std::int64_t keptBytes_ = 0;
  bool damaged_ = false;
};

}  // namespace zarqenta::desktop

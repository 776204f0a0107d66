/*
 * Serves a file's region as a seekable read-only device. readData clamps each request to the
 * region, then either reads the descriptor directly or copies from chunks that CheckedChunk has
 * hashed and kept. The mutex guards the kept chunks and the damage flag; once that flag is set,
 * checked reads fail for good.
 */
#include "document/region_device.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zarqenta::desktop {

namespace {

// Reads `n` bytes at `at` of the descriptor; how many it got before the file ended, or -1.
qint64 ReadAt(int fd, char* data, qint64 n, std::int64_t at) {
  qint64 done = 0;
  while (done < n) {
    // pread may give fewer bytes than asked, so the loop goes on from `done`; it leaves the
    // descriptor's own offset alone, so reads need no seek.
    const ssize_t r =
        ::pread(fd, data + done, static_cast<std::size_t>(n - done), static_cast<off_t>(at + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return done > 0 ? done : -1;
    done += r;
  }
  return done;
}

}  // namespace

RegionDevice::RegionDevice(posix::UniqueFd file, std::int64_t offset, std::int64_t size,
                           RegionCheck check)
    : file_(std::move(file)), offset_(offset), size_(size), check_(std::move(check)) {
  // A list of another region's chunks checks nothing of this one: every read fails.
  if (check_.chunks && (check_.crypto == nullptr || check_.chunks->regionSize != size_)) {
    damaged_ = true;
  }
}

bool RegionDevice::Damaged() const {
  std::lock_guard lock(mutex_);
  return damaged_;
}

qint64 RegionDevice::readData(char* data, qint64 maxSize) {
  const qint64 at = pos();
  // With a size of 1000 and a position of 900, a request for 512 bytes becomes 100; at the end it
  // is 0.
  const qint64 n = std::min<qint64>(maxSize, size_ - at);
  if (n <= 0) return 0;
  if (!check_.chunks) return ReadPlain(data, at, n);
  return ReadChecked(data, at, n);
}

qint64 RegionDevice::ReadPlain(char* data, qint64 at, qint64 n) {
  return ReadAt(file_.Get(), data, n, offset_ + at);
}

qint64 RegionDevice::ReadChecked(char* data, qint64 at, qint64 n) {
  bool found = false;
  {
    std::lock_guard lock(mutex_);
    qint64 done = 0;
    while (done < n && !damaged_) {
      const std::int64_t index = check_.chunks->ChunkAt(at + done);
      const std::vector<std::uint8_t>* chunk = CheckedChunk(index);
      if (chunk == nullptr) break;
      const std::int64_t from = at + done - check_.chunks->ChunkStart(index);
      // For a chunk of 4096 bytes starting at 4096, a read at 5000 has `from` 904 and takes at
      // most 3192 bytes; the next turn starts at the following chunk.
      const qint64 take = std::min<qint64>(n - done, static_cast<qint64>(chunk->size()) - from);
      std::memcpy(data + done, chunk->data() + from, static_cast<std::size_t>(take));
      done += take;
    }
    if (done == n) return n;
    // Also true when the constructor set the flag, so the first read of a mismatched list tells
    // the callback too.
    found = damaged_;
  }
  // Outside the lock: whoever hears of it may ask the device again.
  if (found && check_.damaged) {
    const std::function<void()> once = std::move(check_.damaged);
    check_.damaged = nullptr;
    once();
  }
  return -1;
}

const std::vector<std::uint8_t>* RegionDevice::CheckedChunk(std::int64_t index) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->index != index) continue;
    // Splicing moves the node, not its bytes.
    kept_.splice(kept_.begin(), kept_, it);
    return &kept_.front().bytes;
  }
  const std::int64_t length = check_.chunks->ChunkLength(index);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  const qint64 got = ReadAt(file_.Get(), reinterpret_cast<char*>(bytes.data()), length,
                            offset_ + check_.chunks->ChunkStart(index));
  // A chunk cut short is as changed as one whose bytes differ.
  if (got != length || !ChunkHolds(*check_.crypto, *check_.chunks, index, bytes)) {
    damaged_ = true;
    kept_.clear();
    keptBytes_ = 0;
    return nullptr;
  }
  // Chunks of 3 MiB stay under the 8 MiB limit two at a time; chunks of 5 MiB raise it to 10 MiB.
  // Room is made before the new chunk goes in, so the returned pointer holds until a later call
  // evicts it.
  const std::int64_t most = std::max(kKeptBytes, 2 * check_.chunks->chunkSize);
  while (!kept_.empty() && keptBytes_ + length > most) {
    keptBytes_ -= static_cast<std::int64_t>(kept_.back().bytes.size());
    kept_.pop_back();
  }
  keptBytes_ += length;
  kept_.push_front({index, std::move(bytes)});
  return &kept_.front().bytes;
}

}  // namespace zarqenta::desktop

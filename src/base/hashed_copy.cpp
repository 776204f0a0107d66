/*
 * Copies the document through memory in pieces of at most 1 MiB, hashing the same bytes it writes.
 * The caller must supply a hash.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "base/host.h"

namespace zarqenta {

namespace {

constexpr std::int64_t kHashedChunk = std::int64_t{1} << 20;

}  // namespace

void CopyHashed(Files& files, std::int64_t position, std::int64_t size, DigestCheck& check) {
  std::optional<ChunkCheck> chunks;
  if (check.chunks && check.crypto != nullptr) chunks.emplace(*check.crypto, check.chunks);
  // One seek is enough, since each read moves the position on.
  files.Seek(kOwnFile, position);
  for (std::int64_t done = 0; done < size;) {
    const std::int64_t n = std::min(kHashedChunk, size - done);
    const std::vector<std::uint8_t> bytes = files.ReadBytes(kOwnFile, static_cast<std::size_t>(n));
    check.hash->Update(bytes);
    if (chunks) chunks->Update(bytes);
    files.WriteBytes(kWorkingCopy, done + 1, bytes);
    done += n;
  }
  if (chunks) chunks->Finish();
  // The whole digest is known only after the last write, so a mismatch leaves the copied bytes in
  // place.
  if (check.hash->Final() != check.expected) {
    throw Failure(err::kInvalidFormat, "The document does not match its digest");
  }
}

}  // namespace zarqenta

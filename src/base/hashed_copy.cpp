#include <algorithm>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "base/host.h"
#include "base/secret.h"

namespace zarqenta {

namespace {

constexpr std::int64_t kHashedChunk = std::int64_t{1} << 20;

}  // namespace

void CopyHashed(Files& files, std::int64_t position, std::int64_t size, DigestCheck& check) {
  std::optional<ChunkCheck> chunks;
  if (check.chunks && check.crypto != nullptr) chunks.emplace(*check.crypto, check.chunks);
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
  if (check.hash->Final() != check.expected) {
    throw Failure(err::kInvalidFormat, "The document does not match its digest");
  }
}

void CopyDecrypted(Files& files, std::int64_t position, const EncryptedChunks& chunks,
                   DigestCheck& check) {
  std::optional<ChunkCheck> digests;
  if (check.chunks && check.crypto != nullptr) digests.emplace(*check.crypto, check.chunks);
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(EncryptedChunks::kPlainChunkBytes));
  struct Wiped {
    std::vector<std::uint8_t>& bytes;
    ~Wiped() { WipeMemory(bytes.data(), bytes.size()); }
  } wiped{plain};
  files.Seek(kOwnFile, position);
  for (std::int64_t index = 0; index < chunks.count; ++index) {
    const std::vector<std::uint8_t> sealed =
        files.ReadBytes(kOwnFile, static_cast<std::size_t>(chunks.SealedLength(index)));
    if (check.hash) check.hash->Update(sealed);
    if (digests) digests->Update(sealed);
    const std::span<std::uint8_t> out(plain.data(),
                                      static_cast<std::size_t>(chunks.PlainLength(index)));
    if (!chunks.Open(index, sealed, out)) {
      throw Failure(err::kInvalidFormat, "A chunk of the encrypted document does not authenticate");
    }
    files.WriteBytes(kWorkingCopy, chunks.PlainStart(index) + 1, out);
  }
  if (digests) digests->Finish();
  if (check.hash && check.hash->Final() != check.expected) {
    throw Failure(err::kInvalidFormat, "The document does not match its digest");
  }
}

}  // namespace zarqenta

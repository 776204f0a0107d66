#pragma once

// The document's digests from one read of it, on every core: the whole digest (DocumentDigest)
// is one BLAKE2b stream and goes in order on a thread of its own, while each chunk's
// (DocumentChunkDigests) is independent of the others and goes to a pool of threads. The caller
// reads the document a piece at a time into buffers the hasher lends, hands each back filled,
// and may go on using its bytes (to write them) until it asks for the next buffer; the same
// bytes are hashed and written, and at most a few pieces are in memory at once.
//
// Build writes the digests this gives, inspect checks a file's against them; both are the
// sequential ones of base/chunk_digests.h's ChunkHasher and a whole ContentHash, byte for byte.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "base/chunk_digests.h"
#include "base/cryptography.h"

namespace zarqenta::brand {

class ParallelDocumentHash {
 public:
  struct Digests {
    Cryptography::ContentDigest whole{};
    std::vector<Cryptography::ContentDigest> chunks;  // none for an empty region
  };

  // Chunks of `chunkSize` bytes; `threads` hash them (0: as many as keep ahead of the whole
  // digest, a few), one more hashes the whole. `crypto`'s StartContentHash is called from them.
  explicit ParallelDocumentHash(Cryptography& crypto, std::int64_t chunkSize = kDocumentChunkBytes,
                                unsigned threads = 0);
  ParallelDocumentHash(const ParallelDocumentHash&) = delete;
  ParallelDocumentHash& operator=(const ParallelDocumentHash&) = delete;
  // Stops the threads, whatever is left unhashed (a build that failed midway).
  ~ParallelDocumentHash();

  // The buffer for the region's next piece, PieceBytes() long: a whole number of chunks. Waits
  // until what was last given in it is hashed.
  std::span<std::uint8_t> NextBuffer();
  // The first `size` bytes of the buffer NextBuffer gave last are the region's next ones. Only
  // the region's last piece may be shorter than PieceBytes().
  void Submit(std::size_t size);
  // The digests of every byte submitted, once all are hashed.
  Digests Finish();

  std::size_t PieceBytes() const { return pieceBytes_; }

 private:
  struct Piece {
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    std::int64_t firstChunk = 0;
    int pending = 0;  // the hashes of it not yet done: the whole's and one a chunk
  };
  struct ChunkTask {
    std::size_t piece;
    std::int64_t index;  // in the region
    std::size_t at;      // in the piece
    std::size_t length;
  };

  void HashWhole();
  void HashChunks();
  void Done(std::size_t piece, std::exception_ptr error);
  void RethrowLocked();

  Cryptography& crypto_;
  std::int64_t chunkSize_;
  std::size_t pieceBytes_;
  std::unique_ptr<Cryptography::ContentHash> whole_;

  std::mutex mutex_;
  std::condition_variable work_;   // the hashing threads wait for pieces, and to stop
  std::condition_variable freed_;  // the caller waits for a piece to be hashed
  std::vector<Piece> pieces_;
  std::size_t next_ = 0;  // the pieces lent so far; the next one is next_ % pieces_.size()
  bool lent_ = false;     // a buffer is lent and not submitted
  std::deque<std::size_t> wholeQueue_;
  std::deque<ChunkTask> chunkQueue_;
  std::vector<Cryptography::ContentDigest> chunks_;
  std::int64_t chunkCount_ = 0;
  bool stopping_ = false;
  std::exception_ptr error_;

  std::vector<std::thread> threads_;  // last: started once everything above is made
};

}  // namespace zarqenta::brand

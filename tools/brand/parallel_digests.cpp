#include "brand/parallel_digests.h"

#include <algorithm>
#include <stdexcept>

namespace zarqenta::brand {

namespace {

// A piece holds this many bytes of chunks, and this many pieces are in memory: one being read
// (and written) while the others are hashed.
constexpr std::int64_t kPieceTarget = std::int64_t{8} << 20;
constexpr std::size_t kPieces = 4;

// A chunk's digest costs what the whole digest's share of it does, so two threads keep the
// chunks ahead of the whole digest, and a third covers one that the system runs less. More only
// take cores from the whole digest's thread, the one every build and inspect waits for, on a
// machine that runs other work (measured: tools/bench/tool_bench.py).
constexpr unsigned kMostChunkThreads = 3;

unsigned ChunkThreads(unsigned asked) {
  if (asked > 0) return asked;
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 2 ? cores - 2 : 1, 1u, kMostChunkThreads);
}

}  // namespace

ParallelDocumentHash::ParallelDocumentHash(Cryptography& crypto, std::int64_t chunkSize,
                                           unsigned threads)
    : crypto_(crypto),
      chunkSize_(chunkSize),
      pieceBytes_(static_cast<std::size_t>(chunkSize *
                                           std::max<std::int64_t>(1, kPieceTarget / chunkSize))),
      whole_(crypto.StartContentHash()),
      pieces_(kPieces) {
  if (chunkSize <= 0) throw std::invalid_argument("a chunk size must be positive");
  for (Piece& p : pieces_) p.bytes.resize(pieceBytes_);
  try {
    threads_.emplace_back([this] { HashWhole(); });
    for (unsigned i = 0, n = ChunkThreads(threads); i < n; ++i) {
      threads_.emplace_back([this] { HashChunks(); });
    }
  } catch (...) {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    throw;
  }
}

ParallelDocumentHash::~ParallelDocumentHash() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void ParallelDocumentHash::RethrowLocked() {
  if (error_) std::rethrow_exception(error_);
}

std::span<std::uint8_t> ParallelDocumentHash::NextBuffer() {
  std::unique_lock lock(mutex_);
  if (lent_) throw std::logic_error("a buffer is lent and not submitted");
  Piece& piece = pieces_[next_ % pieces_.size()];
  freed_.wait(lock, [&] { return piece.pending == 0 || error_; });
  RethrowLocked();
  lent_ = true;
  return piece.bytes;
}

void ParallelDocumentHash::Submit(std::size_t size) {
  {
    const std::lock_guard lock(mutex_);
    if (!lent_ || size > pieceBytes_) throw std::logic_error("no buffer of that size is lent");
    RethrowLocked();
    lent_ = false;
    const std::size_t slot = next_++ % pieces_.size();
    if (size == 0) return;
    Piece& piece = pieces_[slot];
    piece.size = size;
    piece.firstChunk = chunkCount_;
    const auto chunk = static_cast<std::size_t>(chunkSize_);
    const std::size_t count = (size + chunk - 1) / chunk;
    piece.pending = 1 + static_cast<int>(count);
    chunkCount_ += static_cast<std::int64_t>(count);
    chunks_.resize(static_cast<std::size_t>(chunkCount_));
    wholeQueue_.push_back(slot);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = i * chunk;
      chunkQueue_.push_back(
          {slot, piece.firstChunk + static_cast<std::int64_t>(i), at, std::min(chunk, size - at)});
    }
  }
  work_.notify_all();
}

ParallelDocumentHash::Digests ParallelDocumentHash::Finish() {
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] {
      return error_ || std::all_of(pieces_.begin(), pieces_.end(),
                                   [](const Piece& p) { return p.pending == 0; });
    });
    RethrowLocked();
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  return {whole_->Final(), std::move(chunks_)};
}

void ParallelDocumentHash::Done(std::size_t piece, std::exception_ptr error) {
  bool freed = false;
  {
    const std::lock_guard lock(mutex_);
    freed = --pieces_[piece].pending == 0;
    if (error && !error_) {
      error_ = error;
      freed = true;
    }
  }
  // Only the caller waits for a piece to be done.
  if (freed) freed_.notify_one();
}

// The pieces in the order they were submitted, one stream.
void ParallelDocumentHash::HashWhole() {
  for (;;) {
    std::size_t slot = 0;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !wholeQueue_.empty(); });
      if (stopping_) return;
      slot = wholeQueue_.front();
      wholeQueue_.pop_front();
    }
    std::exception_ptr error;
    try {
      const Piece& piece = pieces_[slot];
      whole_->Update({piece.bytes.data(), piece.size});
    } catch (...) {
      error = std::current_exception();
    }
    Done(slot, error);
  }
}

void ParallelDocumentHash::HashChunks() {
  for (;;) {
    ChunkTask task{};
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !chunkQueue_.empty(); });
      if (stopping_) return;
      task = chunkQueue_.front();
      chunkQueue_.pop_front();
    }
    std::exception_ptr error;
    try {
      const std::unique_ptr<Cryptography::ContentHash> hash = crypto_.StartContentHash();
      hash->Update({pieces_[task.piece].bytes.data() + task.at, task.length});
      const Cryptography::ContentDigest digest = hash->Final();
      const std::lock_guard lock(mutex_);
      chunks_[static_cast<std::size_t>(task.index)] = digest;
    } catch (...) {
      error = std::current_exception();
    }
    Done(task.piece, error);
  }
}

}  // namespace zarqenta::brand

#include "posix/background_fill.h"

#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "posix/copy_range.h"
#include "posix/descriptor_io.h"
#include "posix/errno_failure.h"
#include "posix/system.h"

namespace zarqenta::posix {

namespace {

// Small enough that a stop waits for little, large enough that the copy runs at full speed.
constexpr std::int64_t kFillChunk = std::int64_t{16} << 20;
// A copy that is hashed passes through memory: a buffer the caches hold.
constexpr std::int64_t kHashedChunk = std::int64_t{1} << 20;

// The result of a call that sets errno, retried when a signal cut it short.
template <typename Call>
void Retried(Call call) {
  int r;
  do {
    r = call();
  } while (r != 0 && errno == EINTR);
  if (r != 0) FailFromErrno(errno);
}

// A fill that is waited for runs at the usual priority, so that a busy processor does not keep
// the waiting reader waiting.
void RunAsUsual(pthread_t thread) {
  sched_param parameters{};
  ::pthread_setschedparam(thread, SCHED_OTHER, &parameters);
}

}  // namespace

BackgroundFill::BackgroundFill(UniqueFd in, std::int64_t inOffset, std::int64_t count, UniqueFd out,
                               std::function<void(int)> ended, bool held, DigestCheck check)
    : in_(std::move(in)),
      out_(std::move(out)),
      ended_(std::move(ended)),
      check_(std::move(check)),
      held_(held) {
  thread_ = std::thread([this, inOffset, count] { Run(inOffset, count); });
}

BackgroundFill::~BackgroundFill() {
  Stop();
}

void BackgroundFill::Stop() {
  {
    std::lock_guard lock(gate_);
    stop_ = true;
    if (thread_.joinable()) RunAsUsual(thread_.native_handle());
  }
  opened_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundFill::Go() {
  {
    std::lock_guard lock(gate_);
    held_ = false;
  }
  opened_.notify_all();
}

int BackgroundFill::Wait() {
  {
    std::lock_guard lock(gate_);
    if (thread_.joinable()) RunAsUsual(thread_.native_handle());
    waited_ = true;
  }
  if (thread_.joinable()) thread_.join();
  return failure_;
}

void BackgroundFill::Run(std::int64_t inOffset, std::int64_t count) {
  {
    std::unique_lock lock(gate_);
    opened_.wait(lock, [this] { return !held_ || stop_; });
    // The copy takes only what the processor would otherwise leave unused, so that it never
    // slows down the reader's window (a fill of a large document costs a core for a while).
    if (!stop_ && !waited_) RunOnlyWhenIdle(::pthread_self());
  }
  try {
    if (check_.hash) {
      // A changed chunk ends the copy as soon as it is read, not at the end of the document.
      std::optional<ChunkCheck> chunks;
      if (check_.chunks && check_.crypto != nullptr) chunks.emplace(*check_.crypto, check_.chunks);
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(kHashedChunk, count)));
      for (std::int64_t done = 0; done < count;) {
        if (stop_) return;
        const std::int64_t n = std::min(kHashedChunk, count - done);
        ReadAll(in_.Get(), buffer.data(), static_cast<std::size_t>(n), inOffset + done);
        check_.hash->Update({buffer.data(), static_cast<std::size_t>(n)});
        if (chunks) chunks->Update({buffer.data(), static_cast<std::size_t>(n)});
        WriteAll(out_.Get(), buffer.data(), static_cast<std::size_t>(n), done);
        done += n;
      }
      if (chunks) chunks->Finish();
      if (check_.hash->Final() != check_.expected) throw Failure(err::kInvalidFormat);
    } else {
      for (std::int64_t done = 0; done < count;) {
        if (stop_) return;
        const std::int64_t n = std::min(kFillChunk, count - done);
        CopyRange(in_.Get(), inOffset + done, out_.Get(), done, n);
        done += n;
      }
    }
    // A longer working copy left from an earlier run loses its tail: the file is the document.
    Retried([&] { return ::ftruncate(out_.Get(), static_cast<off_t>(count)); });
    Retried([&] { return ::flock(out_.Get(), LOCK_SH | LOCK_NB); });
  } catch (const Failure& failure) {
    failure_ = failure.Number();
  }
  if (!stop_ && ended_) ended_(failure_);
}

}  // namespace zarqenta::posix

#pragma once

// A working copy filled by a thread of its own, so that the document can be shown meanwhile.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "base/host.h"
#include "posix/unique_fd.h"

namespace zarqenta::posix {

class BackgroundFill {
 public:
  // Copies `count` bytes from 0-based `inOffset` of `in` to the start of `out`, in chunks,
  // then cuts `out` to `count` bytes and turns its exclusive flock shared. `ended` is called
  // once, on the copying thread, with 0 or the failure's run-time number, unless the fill was
  // stopped. A fill made `held` copies nothing until it is let go (Go): the copy then does not
  // compete with the start of the document's window for the disk and the memory. The copy
  // runs at idle priority until it is stopped or waited for. With a digest to check, the bytes
  // pass through the fill's memory to be hashed as they are copied (no second read), and a copy
  // whose digest differs ends with 321 before its lock turns shared; with chunk digests, a chunk
  // that differs ends it with 321 as soon as it is read.
  BackgroundFill(UniqueFd in, std::int64_t inOffset, std::int64_t count, UniqueFd out,
                 std::function<void(int)> ended, bool held = false, DigestCheck check = {});
  // Stops the fill and waits for its thread.
  ~BackgroundFill();
  BackgroundFill(const BackgroundFill&) = delete;
  BackgroundFill& operator=(const BackgroundFill&) = delete;

  // Asks the copy to stop after the chunk it is in and waits for the thread; the copy is then
  // incomplete, which is what a copy about to be deleted may be.
  void Stop();
  // Lets a held fill start; nothing for one under way.
  void Go();
  // Waits for the fill to end of itself; its failure number, or 0.
  int Wait();

 private:
  void Run(std::int64_t inOffset, std::int64_t count);

  UniqueFd in_;
  UniqueFd out_;
  std::function<void(int)> ended_;
  DigestCheck check_;
  std::atomic<bool> stop_{false};
  std::mutex gate_;
  std::condition_variable opened_;
  bool held_;
  bool waited_ = false;  // under gate_
  std::atomic<int> failure_{0};
  std::thread thread_;
};

}  // namespace zarqenta::posix

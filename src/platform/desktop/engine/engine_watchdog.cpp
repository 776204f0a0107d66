#include "engine/engine_watchdog.h"

#include <utility>

namespace zarqenta::desktop {

EngineWatchdog::EngineWatchdog(std::chrono::milliseconds bound, std::function<void()> expired)
    : bound_(bound), expired_(std::move(expired)), thread_([this] { Run(); }) {}

EngineWatchdog::~EngineWatchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

EngineWatchdog::Watch::Watch(EngineWatchdog* watchdog) : watchdog_(watchdog) {
  if (watchdog_ == nullptr) return;
  {
    std::lock_guard lock(watchdog_->mutex_);
    slot_ = watchdog_->open_.insert(watchdog_->open_.end(),
                                    Slot{std::chrono::steady_clock::now() + watchdog_->bound_});
  }
  watchdog_->changed_.notify_all();
}

EngineWatchdog::Watch::~Watch() {
  if (watchdog_ == nullptr) return;
  // The thread finds the watch gone when it wakes at its deadline; no need to wake it now.
  std::lock_guard lock(watchdog_->mutex_);
  watchdog_->open_.erase(slot_);
}

void EngineWatchdog::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The oldest watch not yet reported: the first to reach its deadline.
    auto oldest = open_.begin();
    while (oldest != open_.end() && oldest->reported) ++oldest;
    if (oldest == open_.end()) {
      changed_.wait(lock);
    } else if (const auto deadline = oldest->deadline;
               std::chrono::steady_clock::now() < deadline) {
      // A copy: the watch may end, and its slot go, while the thread waits.
      changed_.wait_until(lock, deadline);
    } else {
      // Once for each watch; the call it watches is on another thread, which needs the lock
      // free to end its watch meanwhile.
      oldest->reported = true;
      lock.unlock();
      expired_();
      lock.lock();
    }
  }
}

EngineProbe::EngineProbe(EngineWatchdog& watchdog, std::chrono::milliseconds interval,
                         std::function<void()> ask)
    : watchdog_(watchdog), interval_(interval), ask_(std::move(ask)), thread_([this] { Run(); }) {}

EngineProbe::~EngineProbe() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  thread_.join();
}

void EngineProbe::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_.wait_for(lock, interval_, [this] { return stopping_; })) {
    lock.unlock();
    {
      EngineWatchdog::Watch watch(&watchdog_);
      ask_();
    }
    lock.lock();
  }
}

}  // namespace zarqenta::desktop

/*
 * Hands out one process-wide recursive mutex and counts the threads queued for it.
 */
#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

std::recursive_mutex& EngineMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::atomic<int> waiters{0};

}  // namespace

EngineLock::Waiting::Waiting() {
  waiters.fetch_add(1, std::memory_order_relaxed);
}

EngineLock::EngineLock(EngineWatchdog* watchdog)
    : watch_(watchdog), waiting_(), lock_(EngineMutex()) {
  // Runs once lock_ is held, so the count covers just the wait; a hint needs no ordering.
  waiters.fetch_sub(1, std::memory_order_relaxed);
}

bool EngineLock::Wanted() {
  return waiters.load(std::memory_order_relaxed) > 0;
}

}  // namespace zarqenta::desktop

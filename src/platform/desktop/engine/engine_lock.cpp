#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

std::recursive_mutex& EngineMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

EngineLock::EngineLock(EngineWatchdog* watchdog) : watch_(watchdog), lock_(EngineMutex()) {}

}  // namespace zarqenta::desktop

/*
 * Keeps a table of named moments, filled by MarkStartPhase once EnableStartPhases has been given a
 * setting, and formats it on request. The table is guarded by a mutex, so marks may come from
 * different threads.
 */
#include "bench/start_phases.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace zarqenta::desktop {

namespace {

struct Mark {
  // Only the pointer is kept, so the name must outlive the table.
  const char* name = nullptr;
  std::int64_t ns = 0;
};

// Once the table is full, further names are dropped silently.
constexpr std::size_t kMostMarks = 32;

std::atomic<bool> enabled{false};
std::mutex marksMutex;
std::array<Mark, kMostMarks> marks;
std::size_t markCount = 0;

std::int64_t RealtimeNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

void EnableStartPhases(const char* firstPaintSetting) {
  if (firstPaintSetting != nullptr) enabled.store(true, std::memory_order_relaxed);
}

bool StartPhasesEnabled() {
  return enabled.load(std::memory_order_relaxed);
}

void MarkStartPhase(const char* name) {
  if (!enabled.load(std::memory_order_relaxed)) return;
  // Taken before the lock, so that waiting for another thread doesn't delay the moment recorded.
  const std::int64_t now = RealtimeNs();
  std::lock_guard lock(marksMutex);
  for (std::size_t i = 0; i < markCount; ++i) {
    if (std::strcmp(marks[i].name, name) == 0) return;
  }
  if (markCount < kMostMarks) marks[markCount++] = Mark{name, now};
}

std::string StartPhasesText(std::int64_t originNs) {
  std::lock_guard lock(marksMutex);
  std::string text;
  for (std::size_t i = 0; i < markCount; ++i) {
    char field[96];
    // A mark 12,340,000 ns after the origin is written as 12.34; one made before the origin comes
    // out negative.
    std::snprintf(field, sizeof field, "%s%s=%.2f", text.empty() ? "" : " ", marks[i].name,
                  static_cast<double>(marks[i].ns - originNs) / 1e6);
    text += field;
  }
  return text;
}

}  // namespace zarqenta::desktop

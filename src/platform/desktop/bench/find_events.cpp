/*
 * Formats one moment of a find as a line on standard error, with the second pair only when
 * `field2` is given.
 */
#include "bench/find_events.h"

#include <cstdio>
#include <ctime>

#include "bench/start_phases.h"

namespace zarqenta::desktop {

void FindEvent(const char* name, const char* field, long long value, const char* field2,
               long long value2) {
  if (!StartPhasesEnabled()) return;
  timespec t{};
  // Read before the line is formatted, so that the time spent writing isn't counted.
  clock_gettime(CLOCK_REALTIME, &t);
  const long long ns = static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
  if (field2 != nullptr) {
    std::fprintf(stderr, "find-event %s %lld %s=%lld %s=%lld\n", name, ns, field, value, field2,
                 value2);
  } else {
    std::fprintf(stderr, "find-event %s %lld %s=%lld\n", name, ns, field, value);
  }
  std::fflush(stderr);
}

}  // namespace zarqenta::desktop

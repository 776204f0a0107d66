#include "bench/first_paint_report.h"

#include <unistd.h>

#include <QTimer>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "bench/start_phases.h"

namespace zarqenta::desktop {

namespace {

std::int64_t NowNs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Nanoseconds since the process started, by the kernel's start time (field 22 of
// /proc/self/stat, in clock ticks since boot); -1 when it can't be read.
std::int64_t NsSinceProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = stat.rfind(')');  // the command name may hold blanks and parentheses
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // After the name come the state (field 3) and so on; the start time is field 22.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return -1;
  }
  long long ticks = 0;
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), ticks);
  (void)ptr;
  long hz = sysconf(_SC_CLK_TCK);
  if (ec != std::errc() || hz <= 0) return -1;
  std::int64_t startNs = static_cast<std::int64_t>(ticks) * (1000000000 / hz);
  return NowNs(CLOCK_BOOTTIME) - startNs;
}

}  // namespace

FirstPaintReport::FirstPaintReport(const char* setting) {
  if (setting == nullptr) return;
  enabled_ = true;
  std::string_view text(setting);
  long long epochNs = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), epochNs);
  // A time in nanoseconds since the epoch has at least 16 digits; "1" and the like are flags.
  constexpr long long kEarliestEpochNs = 1000000000000000;
  if (ec == std::errc() && ptr == text.data() + text.size() && epochNs >= kEarliestEpochNs) {
    fromEpochNs_ = epochNs;
  }
}

void FirstPaintReport::Watch(QWidget& view, std::function<void()>& painted,
                             std::function<bool()> showsPage) {
  if (!enabled_) return;
  painted = [this, &view, showsPage = std::move(showsPage)] {
    if (reported_ || !showsPage()) return;
    reported_ = true;
    // After this paint has been put on the screen.
    QTimer::singleShot(0, &view, [this] { Write(); });
  };
}

void FirstPaintReport::Write() const {
  MarkStartPhase("first-paint");
  const std::int64_t now = NowNs(CLOCK_REALTIME);
  const std::int64_t ns = fromEpochNs_ ? now - *fromEpochNs_ : NsSinceProcessStart();
  std::fprintf(stderr, "first-paint %.1f\n", static_cast<double>(ns) / 1e6);
  // The phases on a line of their own after it, counted from the same origin.
  const std::string phases = StartPhasesText(now - ns);
  if (!phases.empty()) std::fprintf(stderr, "start-phases %s\n", phases.c_str());
  std::fflush(stderr);
}

}  // namespace zarqenta::desktop

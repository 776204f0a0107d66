#pragma once

// The report of a view's first painted page for the start-up benchmark.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace zarqenta::desktop {

// Given a setting, writes one line "first-paint <ms>" to standard error once a watched view has
// painted a rendered page for the first time. The milliseconds count from the moment the setting
// gives, in nanoseconds since the epoch (as `date +%s%N` prints it), or, when it holds anything
// else, from the process start as the kernel records it (to its clock tick). Nothing is watched
// and nothing written without a setting. Only the benchmark's programs have one to give
// (first_paint_setting.h); the viewer that is shipped never does.
class FirstPaintReport {
 public:
  explicit FirstPaintReport(const char* setting);

  bool Enabled() const { return enabled_; }
  // Watches a view that calls its `onPainted` after every paint and tells by
  // `ShowsRenderedPage()` whether that paint showed a rendered page.
  template <typename View>
  void Watch(View& view) {
    Watch(view, view.onPainted, [&view] { return view.ShowsRenderedPage(); });
  }
  // Watches `view`: sets `painted`, which the view calls after every paint; the report goes out
  // after the first paint for which `showsPage` gives true.
  void Watch(QWidget& view, std::function<void()>& painted, std::function<bool()> showsPage);

 private:
  void Write() const;

  bool enabled_ = false;
  std::optional<std::int64_t> fromEpochNs_;
  bool reported_ = false;
};

}  // namespace zarqenta::desktop

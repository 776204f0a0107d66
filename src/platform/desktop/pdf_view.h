#pragma once

// The PDF view the PDF control shows, and the report of its first painted page for the start-up
// benchmark. Only QtPdf and QtWidgets here: the benchmark's plain viewer uses them too.
//
// QPdfView renders its page images on a worker thread of QtPdf's, holding the engine meanwhile;
// on the user-interface thread it calls the engine when it lays the pages out again (a new
// document, a new size or zoom) and waits for the worker when its document changes. Those calls
// go under the engine watchdog (engine_watchdog.h); the PDF control's probe finds the worker
// held inside the engine when nothing else calls it (pdf_control.h).

#include <QPdfView>
#include <cstdint>
#include <functional>
#include <optional>

namespace zarqenta::desktop {

class EngineWatchdog;

// A QPdfView that hands Ctrl+wheel turns to its owner and tells it when it has painted.
class PdfView : public QPdfView {
  Q_OBJECT

 public:
  explicit PdfView(QWidget* parent);

  // The watchdog over the view's own calls into the engine (its resizes and paints); none by
  // default.
  void SetWatchdog(EngineWatchdog* watchdog) { watchdog_ = watchdog; }

  // Called with the notches of a wheel turned while Ctrl is held (positive away from the user);
  // gives true when it took them, and the view then does not scroll.
  std::function<bool(int)> onCtrlWheel;
  // Called after every paint of the view's pages.
  std::function<void()> onPainted;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  EngineWatchdog* watchdog_ = nullptr;
  int wheelRest_ = 0;  // eighths of a degree not yet a whole notch
};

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
  // Watches the view; the report goes out after the first paint that follows the arrival of a
  // rendered page image.
  void Watch(PdfView& view);

 private:
  void Write() const;

  bool enabled_ = false;
  std::optional<std::int64_t> fromEpochNs_;
  bool reported_ = false;
};

}  // namespace zarqenta::desktop

#pragma once

// The PDF view the PDF control shows, and the report of its first painted page for the start-up
// benchmark. Only QtPdf and QtWidgets here: the benchmark's plain viewer uses them too.

#include <QPdfView>
#include <cstdint>
#include <functional>
#include <optional>

namespace zarqenta::desktop {

// A QPdfView that hands Ctrl+wheel turns to its owner and tells it when it has painted.
class PdfView : public QPdfView {
  Q_OBJECT

 public:
  explicit PdfView(QWidget* parent);

  // Called with the notches of a wheel turned while Ctrl is held (positive away from the user);
  // gives true when it took them, and the view then does not scroll.
  std::function<bool(int)> onCtrlWheel;
  // Called after every paint of the view's pages.
  std::function<void()> onPainted;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int wheelRest_ = 0;  // eighths of a degree not yet a whole notch
};

// When ZARQENTA_REPORT_FIRST_PAINT is set, writes one line "first-paint <ms>" to standard error
// once a watched view has painted a rendered page for the first time. The milliseconds count from
// the moment the variable gives, in nanoseconds since the epoch (as `date +%s%N` prints it), or,
// when it holds anything else, from the process start as the kernel records it (to its clock
// tick). Nothing is watched and nothing written when the variable is unset.
class FirstPaintReport {
 public:
  FirstPaintReport();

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

#pragma once

// QtPdf's own view as the start-up benchmark's baseline shows it, with the first-paint report
// (first_paint_report.h). Only QtPdf and QtWidgets here.
//
// QPdfView renders each page it shows as one image at the zoom shown, on a worker thread of
// QtPdf's, and paints a blank page until the image arrives.

#include <QPdfView>
#include <functional>

#include "bench/first_paint_report.h"

namespace zarqenta::desktop {

// A QPdfView that tells when it has painted, and whether a rendered page was there to paint.
class PlainPdfView : public QPdfView {
  Q_OBJECT

 public:
  explicit PlainPdfView(QWidget* parent);

  // A rendered page image has arrived and the document is still there to show.
  bool ShowsRenderedPage() const;

  // Called after every paint of the view's pages.
  std::function<void()> onPainted;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool arrived_ = false;
};

}  // namespace zarqenta::desktop

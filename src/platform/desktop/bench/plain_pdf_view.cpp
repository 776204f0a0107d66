#include "bench/plain_pdf_view.h"

#include <QPdfDocument>
#include <QPdfPageRenderer>

#include "bench/start_phases.h"

namespace zarqenta::desktop {

PlainPdfView::PlainPdfView(QWidget* parent) : QPdfView(parent) {
  // The view's renderer hands it the page images; the paint after an arrival shows the page.
  if (auto* renderer = findChild<QPdfPageRenderer*>()) {
    connect(renderer, &QPdfPageRenderer::pageRendered, this, [this] {
      MarkStartPhase("page-rendered");
      arrived_ = true;
    });
  } else {
    arrived_ = true;  // no renderer to watch: the first paint with a document counts
  }
}

bool PlainPdfView::ShowsRenderedPage() const {
  return arrived_ && document() != nullptr && document()->status() == QPdfDocument::Status::Ready;
}

void PlainPdfView::paintEvent(QPaintEvent* event) {
  QPdfView::paintEvent(event);
  if (onPainted) onPainted();
}

}  // namespace zarqenta::desktop

#include "document/print_document.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "document/tile_renderer.h"
#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

// The rows of one band of a printed page.
constexpr int kBandRows = 512;

}  // namespace

void PrintPages(QPdfDocument& document, QPrinter& printer, int first, int last,
                EngineWatchdog* watchdog) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  const QRect paper = painter.viewport();  // device pixels of the printable area
  const double dotsPerPoint = printer.resolution() / 72.0;
  for (int page = first; page <= last; ++page) {
    if (page != first && !printer.newPage()) break;
    QSizeF points;
    {
      EngineLock engine(watchdog);
      points = document.pagePointSize(page);
    }
    if (points.isEmpty()) continue;
    // At the printer's resolution, smaller only when the page is larger than the paper.
    const double fit = std::min({1.0, paper.width() / (points.width() * dotsPerPoint),
                                 paper.height() / (points.height() * dotsPerPoint)});
    const QSize size(qRound(points.width() * dotsPerPoint * fit),
                     qRound(points.height() * dotsPerPoint * fit));
    const QPoint origin(paper.left() + (paper.width() - size.width()) / 2,
                        paper.top() + (paper.height() - size.height()) / 2);
    for (int top = 0; top < size.height(); top += kBandRows) {
      const QRect band(0, top, size.width(), std::min(kBandRows, size.height() - top));
      QImage image;
      {
        EngineLock engine(watchdog);
        image = RenderTile(document, TileJob{Tile{TileKey{page, 0, 0, top}, band}, size, 0});
      }
      if (!image.isNull()) painter.drawImage(band.translated(origin), image);
    }
  }
  painter.end();
}

void PrintWithDialog(QPdfDocument& document, QWidget* parent, EngineWatchdog* watchdog) {
  const int count = document.pageCount();
  if (count <= 0) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setFromTo(1, count);
  QPrintDialog dialog(&printer, parent);
  dialog.setMinMax(1, count);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (dialog.exec() != QDialog::Accepted) return;
  int first = 0, last = count - 1;
  if (printer.printRange() == QPrinter::PageRange) {
    first = std::clamp(printer.fromPage() - 1, 0, count - 1);
    last = std::clamp(printer.toPage() - 1, first, count - 1);
  }
  PrintPages(document, printer, first, last, watchdog);
}

}  // namespace zarqenta::desktop

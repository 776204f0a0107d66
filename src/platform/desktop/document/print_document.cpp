/*
 * Asks the user for a printer and pages, then prints them from a worker thread while a dialog
 * shows progress. Ask settles the choices on the calling thread and starts a job; its worker goes
 * through the pages and draws each one band by band. Progress and outcome come back as queued
 * calls to the job's own thread, so the callbacks touch widgets there and not on the worker.
 * Cancelling takes effect between pages. The document is borrowed by reference throughout and must
 * outlive the job.
 */
#include "document/print_document.h"

#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <algorithm>

#include "document/tile_renderer.h"
#include "engine/engine_lock.h"

namespace zarqenta::desktop {

namespace {

// The rows of one band of a printed page.
constexpr int kBandRows = 512;

// Draws one page centred on `paper`. A letter page (612 by 792 points) at 600 dots per inch is
// 5100 by 6600 dots; on a printable area of 4900 by 6400 the width decides, fit is about 0.961 and
// the page takes 4900 by 6341 dots.
void PrintPage(QPdfDocument& document, QPainter& painter, const QRect& paper, int page,
               double printerDpi, double renderDpi, EngineWatchdog* watchdog) {
  QSizeF points;
  {
    EngineLock engine(watchdog);
    points = document.pagePointSize(page);
  }
  if (points.isEmpty()) return;
  // The page's size on the paper, in the printer's dots: its own, smaller only when the page is
  // larger than the paper.
  const double dotsPerPoint = printerDpi / 72.0;
  const double fit = std::min({1.0, paper.width() / (points.width() * dotsPerPoint),
                               paper.height() / (points.height() * dotsPerPoint)});
  const QSizeF onPaper(points.width() * dotsPerPoint * fit, points.height() * dotsPerPoint * fit);
  const QPointF origin(paper.left() + (paper.width() - onPaper.width()) / 2,
                       paper.top() + (paper.height() - onPaper.height()) / 2);
  // The rendered image, in the dots of the resolution rendered at.
  const double ratio = renderDpi / printerDpi;
  const QSize size(qRound(onPaper.width() * ratio), qRound(onPaper.height() * ratio));
  if (size.isEmpty()) return;
  // Printer dots to one rendered pixel. Taken from the rounded width, so that the bands span the
  // page's width exactly; the same factor places the rows, which keeps the bands adjoining.
  const double scale = onPaper.width() / size.width();
  // Bands bound the memory a page takes, whatever its height. An image 3171 rows high makes seven:
  // six of 512 and a last one of 99. With a scale of 2, the second starts 1024 dots below the
  // origin.
  for (int top = 0; top < size.height(); top += kBandRows) {
    const QRect band(0, top, size.width(), std::min(kBandRows, size.height() - top));
    QImage image;
    {
      // Held for the rendering alone, so that the engine is free while the band is painted to the
      // printer.
      EngineLock engine(watchdog);
      image = RenderTile(document, TileJob{Tile{TileKey{page, 0, 0, top}, band}, size, 0});
    }
    if (image.isNull()) continue;
    // The engine leaves the paper transparent: on white, the spool needs no mask.
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
      QPainter onWhite(&opaque);
      onWhite.drawImage(0, 0, image);
    }
    const QRectF target(origin.x(), origin.y() + top * scale, band.width() * scale,
                        band.height() * scale);
    painter.drawImage(target, opaque);
  }
}

}  // namespace

int RenderDotsPerInch(const QPrinter& printer) {
  return std::clamp(printer.resolution(), 1, kMostDotsPerInch);
}

void PreselectPages(QPrinter& printer, int pageCount) {
  printer.setFromTo(1, std::max(1, pageCount));
  printer.setPrintRange(pageCount > kLongDocumentPages ? QPrinter::CurrentPage
                                                       : QPrinter::AllPages);
}

// Turns the dialog's pages, counted from 1, into an inclusive range counted from 0. Pages 3 to 5
// of 10 give 2 to 4; an end before the start, such as 3 to 2, gives page 3 alone.
std::optional<PrintPages> ChosenPages(const QPrinter& printer, int pageCount, int currentPage) {
  if (pageCount <= 0) return std::nullopt;
  switch (printer.printRange()) {
    case QPrinter::CurrentPage: {
      const int page = std::clamp(currentPage, 0, pageCount - 1);
      return PrintPages{page, page};
    }
    case QPrinter::PageRange: {
      const int first = std::clamp(printer.fromPage() - 1, 0, pageCount - 1);
      return PrintPages{first, std::clamp(printer.toPage() - 1, first, pageCount - 1)};
    }
    default:
      return PrintPages{0, pageCount - 1};
  }
}

bool PrintOnPrinter(QPdfDocument& document, QPrinter& printer, PrintPages pages,
                    EngineWatchdog* watchdog, const std::function<bool(int)>& pagePrinted) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRect paper = painter.viewport();  // device pixels of the printable area
  const double printerDpi = printer.resolution();
  const double renderDpi = RenderDotsPerInch(printer);
  bool whole = true;
  for (int page = pages.first; page <= pages.last; ++page) {
    // Beginning the painter has already opened the first page, so a new one is asked for only
    // between pages.
    if (page != pages.first && !printer.newPage()) {
      whole = false;
      break;
    }
    PrintPage(document, painter, paper, page, printerDpi, renderDpi, watchdog);
    // A false answer after the last page changes nothing: all pages are drawn by then, and the
    // print counts as whole.
    if (!pagePrinted(page - pages.first + 1) && page != pages.last) {
      whole = false;
      printer.abort();
      break;
    }
  }
  painter.end();
  return whole;
}

PrintJob::PrintJob(QPdfDocument& document, std::unique_ptr<QPrinter> printer, PrintPages pages,
                   EngineWatchdog* watchdog)
    : document_(document), printer_(std::move(printer)), pages_(pages), watchdog_(watchdog) {}

// Waits for the page being printed to end. The join comes before the members go, as the worker
// uses the printer and the document until then.
PrintJob::~PrintJob() {
  cancelled_ = true;
  if (worker_.joinable()) worker_.join();
}

void PrintJob::Start() {
  if (running_ || worker_.joinable()) return;
  running_ = true;
  worker_ = std::thread([this] { Run(); });
}

void PrintJob::Run() {
  const bool whole = PrintOnPrinter(document_, *printer_, pages_, watchdog_, [this](int printed) {
    QMetaObject::invokeMethod(
        this,
        [this, printed] {
          if (onProgress) onProgress(printed, pages_.Count());
        },
        Qt::QueuedConnection);
    return !cancelled_;
  });
  Outcome outcome = whole ? Outcome::Printed : Outcome::Failed;
  if (!whole && cancelled_) {
    outcome = Outcome::Cancelled;
    // What no printer took back: a file printed to goes, as the job does.
    if (printer_->printerState() != QPrinter::Aborted && !printer_->outputFileName().isEmpty()) {
      QFile::remove(printer_->outputFileName());
    }
  }
  // Posted last, after the progress calls, so onFinished comes after them. The join in it is
  // short, since the worker has nothing left to do but return.
  QMetaObject::invokeMethod(
      this,
      [this, outcome] {
        if (worker_.joinable()) worker_.join();
        running_ = false;
        if (onFinished) onFinished(outcome);
      },
      Qt::QueuedConnection);
}

std::unique_ptr<PrintRun> PrintRun::Ask(QPdfDocument& document, int currentPage, QWidget* parent,
                                        EngineWatchdog* watchdog) {
  int count = 0;
  {
    // Let go before the dialog opens, which would otherwise keep the engine locked for as long as
    // the user takes to choose.
    EngineLock engine(watchdog);
    count = document.pageCount();
  }
  if (count <= 0) return nullptr;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  PreselectPages(*printer, count);
  QPrintDialog dialog(printer.get(), parent);
  dialog.setMinMax(1, count);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  const std::optional<PrintPages> pages = ChosenPages(*printer, count, currentPage);
  if (!pages) return nullptr;

  std::unique_ptr<PrintRun> run(new PrintRun);
  const int total = pages->Count();
  run->progress_ = std::make_unique<QProgressDialog>(
      QStringLiteral("Printing page 1 of %1…").arg(total), QStringLiteral("Cancel"), 0, total,
      parent != nullptr ? parent->window() : nullptr);
  QProgressDialog& progress = *run->progress_;
  progress.setWindowTitle(QStringLiteral("Printing"));
  progress.setWindowModality(Qt::WindowModal);
  // Reaching the last page's value would otherwise reset and hide the dialog before the printer
  // has finished; onFinished hides it instead.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(0);
  progress.setValue(0);
  run->job_ = std::make_unique<PrintJob>(document, std::move(printer), *pages, watchdog);
  PrintJob& job = *run->job_;
  QObject::connect(&progress, &QProgressDialog::canceled, &job, [&job, &progress] {
    job.Cancel();
    progress.setLabelText(QStringLiteral("Cancelling after this page…"));
  });
  job.onProgress = [&progress](int printed, int all) {
    progress.setValue(printed);
    if (printed < all && !progress.wasCanceled()) {
      progress.setLabelText(QStringLiteral("Printing page %1 of %2…").arg(printed + 1).arg(all));
    }
  };
  job.onFinished = [&progress](PrintJob::Outcome) { progress.hide(); };
  job.Start();
  return run;
}

// The job goes first: its callbacks hold a reference to the progress dialog, and its end joins the
// worker and drops the calls still queued.
PrintRun::~PrintRun() {
  job_.reset();
}

}  // namespace zarqenta::desktop

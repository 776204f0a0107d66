// Printing on Qt's offscreen platform, to a PDF file in place of a printer: the pages asked for,
// one sheet each, rendered at the resolution chosen for the printer in bands that meet as the
// whole page; the dialog's choice of pages; the job on its worker, the event loop answering
// meanwhile, and cancelled part way.

#include "document/print_document.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "test_pdfs.h"

namespace zarqenta::desktop {
namespace {

using test_pdfs::CellColour;
using test_pdfs::CellPages;
using test_pdfs::CellPdf;

// The sizes of the images a PDF that Qt wrote holds, in the order written.
std::vector<QSize> ImagesIn(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromLatin1(file.readAll());
  static const QRegularExpression image(
      QStringLiteral(R"(/Subtype\s*/Image\s*/Width\s+(\d+)\s*/Height\s+(\d+))"));
  std::vector<QSize> sizes;
  for (const QRegularExpressionMatch& m : image.globalMatch(text)) {
    sizes.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
  }
  return sizes;
}

bool PrintAll(QPdfDocument& document, QPrinter& printer, PrintPages pages) {
  return PrintOnPrinter(document, printer, pages, nullptr, [](int) { return true; });
}

void ToPdfFile(QPrinter& printer, const std::string& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setFullPage(true);
}

TEST(PrintDocument, ThePagesAskedForEachOnASheetAtTheResolutionChosen) {
  testing_support::TempFolder folder;
  // Cells of 36 points: a band of 512 printer dots at 1200 an inch is 15.36 points, so bands
  // meet inside the cells and across their edges alike.
  const CellPages cells{3, 612, 792, 36};
  testing_support::WriteFile(folder / "cells.pdf", CellPdf(cells));
  QPdfDocument document;
  ASSERT_EQ(document.load(QString::fromStdString(folder / "cells.pdf")), QPdfDocument::Error::None);

  QPrinter printer(QPrinter::HighResolution);
  ToPdfFile(printer, folder / "printed.pdf");
  ASSERT_GE(printer.resolution(), 300);
  ASSERT_TRUE(PrintAll(document, printer, {1, 2}));

  QPdfDocument printed;
  ASSERT_EQ(printed.load(QString::fromStdString(folder / "printed.pdf")),
            QPdfDocument::Error::None);
  ASSERT_EQ(printed.pageCount(), 2);
  // The sheet shows the page's cells where the page has them.
  const QImage sheet = printed.render(0, QSize(612, 792));
  int checked = 0;
  for (int row = 0; row < 22; row += 3) {
    for (int column = 0; column < 17; column += 3) {
      const QColor want = CellColour(column, row);
      const QColor got = sheet.pixelColor(column * 36 + 18, row * 36 + 18);
      EXPECT_NEAR(got.red(), want.red(), 24) << column << "," << row;
      EXPECT_NEAR(got.blue(), want.blue(), 24) << column << "," << row;
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
  // No band leaves a seam: no cell is white, so no row down the sheet is, looked at closer than
  // the dots rendered (a strip of the sheet at 8 pixels a point).
  QPdfDocumentRenderOptions closer;
  const QSize sheetSize(612 * 8, 792 * 8);
  closer.setScaledSize(sheetSize);
  // QtPdf 6.4 scales a clipped render by the clip's width less one pixel (tile_renderer.h).
  closer.setScaledClipRect(QRect(800, 0, 9, sheetSize.height() + 1));
  const QImage strip = printed.render(1, QSize(8, sheetSize.height()), closer);
  ASSERT_EQ(strip.height(), sheetSize.height());
  for (int y = 8; y < strip.height() - 8; ++y) {
    // The engine leaves unpainted paper transparent (what was printed is opaque).
    const QColor c = strip.pixelColor(4, y);
    ASSERT_FALSE(c.alpha() < 250 || (c.red() > 200 && c.green() > 200 && c.blue() > 200))
        << "an unprinted row at " << y;
  }
}

TEST(PrintDocument, ARangeIsRenderedAtThePrintersResolutionAtMostThreeHundredDotsAnInch) {
  testing_support::TempFolder folder;
  testing_support::WriteFile(folder / "cells.pdf", CellPdf({5, 612, 792, 36}));
  QPdfDocument document;
  ASSERT_EQ(document.load(QString::fromStdString(folder / "cells.pdf")), QPdfDocument::Error::None);
  struct Case {
    int printerDpi;
    int renderedDpi;
  };
  for (const Case c : {Case{1200, 300}, Case{600, 300}, Case{300, 300}, Case{150, 150}}) {
    SCOPED_TRACE(c.printerDpi);
    const std::string out = folder / ("at" + std::to_string(c.printerDpi) + ".pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(c.printerDpi);
    ToPdfFile(printer, out);
    ASSERT_EQ(printer.resolution(), c.printerDpi);
    EXPECT_EQ(RenderDotsPerInch(printer), c.renderedDpi);
    ASSERT_TRUE(PrintAll(document, printer, {1, 3}));

    QPdfDocument printed;
    ASSERT_EQ(printed.load(QString::fromStdString(out)), QPdfDocument::Error::None);
    EXPECT_EQ(printed.pageCount(), 3);
    // Each page a column of bands as wide as the letter page at that resolution, as tall
    // together as three of them.
    const int width = 612 * c.renderedDpi / 72, height = 792 * c.renderedDpi / 72;
    const std::vector<QSize> images = ImagesIn(out);
    ASSERT_FALSE(images.empty());
    int rows = 0;
    for (const QSize& size : images) {
      EXPECT_EQ(size.width(), width);
      rows += size.height();
    }
    EXPECT_EQ(rows, 3 * height);
  }
}

TEST(PrintDocument, TheDialogChoosesTheCurrentPageOfALongDocumentAndAllOfAShortOne) {
  struct Case {
    int pages;
    QPrinter::PrintRange preselected;
  };
  for (const Case c :
       {Case{1, QPrinter::AllPages}, Case{kLongDocumentPages, QPrinter::AllPages},
        Case{kLongDocumentPages + 1, QPrinter::CurrentPage}, Case{2415, QPrinter::CurrentPage}}) {
    QPrinter printer;
    PreselectPages(printer, c.pages);
    EXPECT_EQ(printer.printRange(), c.preselected) << c.pages;
  }
  // What each choice prints, the reader on page 7 (0-based 6) of 60.
  QPrinter printer;
  printer.setPrintRange(QPrinter::CurrentPage);
  EXPECT_EQ(ChosenPages(printer, 60, 6)->first, 6);
  EXPECT_EQ(ChosenPages(printer, 60, 6)->last, 6);
  EXPECT_EQ(ChosenPages(printer, 60, 99)->first, 59);
  printer.setPrintRange(QPrinter::PageRange);
  printer.setFromTo(3, 9);
  EXPECT_EQ(ChosenPages(printer, 60, 6)->first, 2);
  EXPECT_EQ(ChosenPages(printer, 60, 6)->last, 8);
  printer.setFromTo(55, 70);
  EXPECT_EQ(ChosenPages(printer, 60, 6)->last, 59);
  printer.setPrintRange(QPrinter::AllPages);
  EXPECT_EQ(ChosenPages(printer, 60, 6)->Count(), 60);
  EXPECT_FALSE(ChosenPages(printer, 0, 0).has_value());
}

// A job on its worker, the event loop of the test's thread counting its timer's ticks.
struct JobRun {
  std::vector<int> progress;
  std::optional<PrintJob::Outcome> outcome;
  int ticks = 0;
  int ticksWhilePrinting = 0;

  void Run(PrintJob& job, bool cancelAtOnce = false) {
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
    job.onProgress = [&](int printed, int) {
      if (progress.empty()) ticks = 0;
      progress.push_back(printed);
    };
    job.onFinished = [&](PrintJob::Outcome o) {
      outcome = o;
      ticksWhilePrinting = ticks;
      loop.quit();
    };
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ticker.start();
    job.Start();
    EXPECT_TRUE(job.Running());
    if (cancelAtOnce) job.Cancel();
    loop.exec();
  }
};

TEST(PrintDocument, AJobPrintsOnItsWorkerWhileTheEventLoopGoesOn) {
  testing_support::TempFolder folder;
  testing_support::WriteFile(folder / "cells.pdf", CellPdf({6, 612, 792, 36}));
  QPdfDocument document;
  ASSERT_EQ(document.load(QString::fromStdString(folder / "cells.pdf")), QPdfDocument::Error::None);
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  ToPdfFile(*printer, folder / "job.pdf");
  PrintJob job(document, std::move(printer), {0, 5}, nullptr);
  JobRun run;
  run.Run(job);
  ASSERT_EQ(run.outcome, PrintJob::Outcome::Printed);
  EXPECT_FALSE(job.Running());
  EXPECT_EQ(run.progress, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // The loop answered between the first page printed and the last.
  EXPECT_GT(run.ticksWhilePrinting, 0);
  QPdfDocument printed;
  ASSERT_EQ(printed.load(QString::fromStdString(folder / "job.pdf")), QPdfDocument::Error::None);
  EXPECT_EQ(printed.pageCount(), 6);
}

TEST(PrintDocument, CancelStopsAfterThePageBeingPrintedAndLeavesNoFile) {
  testing_support::TempFolder folder;
  testing_support::WriteFile(folder / "cells.pdf", CellPdf({12, 612, 792, 36}));
  QPdfDocument document;
  ASSERT_EQ(document.load(QString::fromStdString(folder / "cells.pdf")), QPdfDocument::Error::None);
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  const std::string out = folder / "cancelled.pdf";
  ToPdfFile(*printer, out);
  PrintJob job(document, std::move(printer), {0, 11}, nullptr);
  JobRun run;
  // Cancelled as the first page is being printed: that page is printed, then the job stops.
  run.Run(job, true);
  ASSERT_EQ(run.outcome, PrintJob::Outcome::Cancelled);
  EXPECT_EQ(run.progress, std::vector<int>{1});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

TEST(PrintDocument, AJobLeftRunningStopsWhenItGoes) {
  testing_support::TempFolder folder;
  testing_support::WriteFile(folder / "cells.pdf", CellPdf({40, 612, 792, 36}));
  QPdfDocument document;
  ASSERT_EQ(document.load(QString::fromStdString(folder / "cells.pdf")), QPdfDocument::Error::None);
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  const std::string out = folder / "dropped.pdf";
  ToPdfFile(*printer, out);
  {
    PrintJob job(document, std::move(printer), {0, 39}, nullptr);
    job.Start();
  }
  // The job went before its last page: aborted, no file.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

}  // namespace
}  // namespace zarqenta::desktop

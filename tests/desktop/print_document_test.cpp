// Printing on Qt's offscreen platform, to a PDF file in place of a printer: the pages asked for,
// one sheet each, drawn at the printer's resolution in bands that meet as the whole page.

#include "document/print_document.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPrinter>
#include <string>

#include "support/temp_folder.h"
#include "test_pdfs.h"

namespace zarqenta::desktop {
namespace {

using test_pdfs::CellColour;
using test_pdfs::CellPages;
using test_pdfs::CellPdf;

TEST(PrintDocument, ThePagesAskedForEachOnASheetAtThePrintersResolution) {
  testing_support::TempFolder folder;
  // Cells of 36 points: a band of 512 printer dots at 1200 an inch is 15.36 points, so bands
  // meet inside the cells and across their edges alike.
  const CellPages cells{3, 612, 792, 36};
  testing_support::WriteFile(folder / "cells.pdf", CellPdf(cells));
  QPdfDocument document;
  ASSERT_EQ(document.load(QString::fromStdString(folder / "cells.pdf")), QPdfDocument::Error::None);

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(folder / "printed.pdf"));
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setFullPage(true);
  ASSERT_GE(printer.resolution(), 300);
  PrintPages(document, printer, 1, 2, nullptr);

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
  // the printer's dots (a strip of the sheet at 8 pixels a point).
  QPdfDocumentRenderOptions closer;
  const QSize sheetSize(612 * 8, 792 * 8);
  closer.setScaledSize(sheetSize);
  // QtPdf 6.4 scales a clipped render by the clip's width less one pixel (tile_renderer.h).
  closer.setScaledClipRect(QRect(800, 0, 9, sheetSize.height() + 1));
  const QImage strip = printed.render(1, QSize(8, sheetSize.height()), closer);
  ASSERT_EQ(strip.height(), sheetSize.height());
  for (int y = 8; y < strip.height() - 8; ++y) {
    // The engine leaves unpainted paper transparent.
    const QColor c = strip.pixelColor(4, y);
    ASSERT_FALSE(c.alpha() < 250 || (c.red() > 200 && c.green() > 200 && c.blue() > 200))
        << "an unprinted row at " << y;
  }
}

}  // namespace
}  // namespace zarqenta::desktop

// The start-up benchmark's baseline: one PDF in a plain QPdfView window, the way the viewer shows
// its document (continuous pages at 100 %), with the same first-paint report. No web engine and
// nothing else of the viewer.
//
//   ZARQENTA_REPORT_FIRST_PAINT=$(date +%s%N) zarqenta-plainview FILE.pdf

#include <QApplication>
#include <QFile>
#include <QPdfDocument>
#include <cstdio>

#include "first_paint_setting.h"
#include "plain_pdf_view.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zarqenta-plainview FILE.pdf\n", stderr);
    return 2;
  }
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  zarqenta::desktop::FirstPaintReport report(zarqenta::desktop::FirstPaintSetting());

  // The size of the viewer's PDF control (12015 x 8295 twips).
  zarqenta::desktop::PlainPdfView view(nullptr);
  view.resize(801, 553);
  QPdfDocument document;
  view.setPageMode(QPdfView::PageMode::MultiPage);
  view.setZoomMode(QPdfView::ZoomMode::Custom);
  view.setZoomFactor(1.0);
  view.setDocument(&document);
  report.Watch(view);
  if (document.load(QFile::decodeName(argv[1])) != QPdfDocument::Error::None) {
    std::fprintf(stderr, "zarqenta-plainview: %s: cannot load it\n", argv[1]);
    return 1;
  }
  view.setWindowTitle(QStringLiteral("zarqenta-plainview"));
  view.show();
  return app.exec();
}

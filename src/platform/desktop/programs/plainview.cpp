// The start-up benchmark's baseline: one PDF in a plain QPdfView window, the way the viewer shows
// its document (continuous pages at 100 %), with the same first-paint report. No web engine and
// nothing else of the viewer. The keys the benchmark presses do what they do in the viewer:
// Page Down / Page Up turn a page, Ctrl+Plus / Ctrl+Minus zoom by 10 % within the PDF control's
// bounds (base/document_control.h).
//
//   ZARQENTA_REPORT_FIRST_PAINT=$(date +%s%N) zarqenta-plainview FILE.pdf

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <algorithm>
#include <cstdio>

#include "base/document_control.h"
#include "bench/first_paint_setting.h"
#include "bench/plain_pdf_view.h"
#include "bench/start_phases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zarqenta-plainview FILE.pdf\n", stderr);
    return 2;
  }
  zarqenta::desktop::EnableStartPhases(zarqenta::desktop::FirstPaintSetting());
  zarqenta::desktop::MarkStartPhase("module-loaded");  // the program's own main(): nothing to load
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  zarqenta::desktop::MarkStartPhase("qapplication");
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
  zarqenta::desktop::MarkStartPhase("viewer-window-made");
  zarqenta::desktop::MarkStartPhase("document-opened");
  if (document.load(QFile::decodeName(argv[1])) != QPdfDocument::Error::None) {
    std::fprintf(stderr, "zarqenta-plainview: %s: cannot load it\n", argv[1]);
    return 1;
  }
  zarqenta::desktop::MarkStartPhase("document-loaded");
  // The viewer's page and zoom keys, on the view and on its viewport (whichever has the focus).
  class ViewerKeys : public QObject {
   public:
    ViewerKeys(QPdfView& view, QPdfDocument& document) : view_(view), document_(document) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool control = key->modifiers().testFlag(Qt::ControlModifier);
      switch (key->key()) {
        case Qt::Key_PageDown:
          Turn(1);
          return true;
        case Qt::Key_PageUp:
          Turn(-1);
          return true;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
          if (!control) break;
          Zoom(10);
          return true;
        case Qt::Key_Minus:
          if (!control) break;
          Zoom(-10);
          return true;
        default:
          break;
      }
      return QObject::eventFilter(watched, event);
    }

   private:
    void Turn(int by) {
      const int last = document_.pageCount() - 1;
      if (last < 0) return;
      const int page = std::clamp(view_.pageNavigator()->currentPage() + by, 0, last);
      view_.pageNavigator()->jump(page, QPointF(), view_.zoomFactor());
    }
    // In whole percent, as the viewer keeps its zoom, so 70 steps from 100 % reach 800 %.
    void Zoom(int byPercent) {
      percent_ = std::clamp(percent_ + byPercent, static_cast<int>(zarqenta::kLeastZoomPercent),
                            static_cast<int>(zarqenta::kMostZoomPercent));
      view_.setZoomFactor(percent_ / 100.0);
    }

    QPdfView& view_;
    QPdfDocument& document_;
    int percent_ = 100;
  };
  ViewerKeys keys(view, document);
  view.installEventFilter(&keys);
  view.viewport()->installEventFilter(&keys);

  view.setWindowTitle(QStringLiteral("zarqenta-plainview"));
  view.show();
  zarqenta::desktop::MarkStartPhase("window-shown");
  return app.exec();
}

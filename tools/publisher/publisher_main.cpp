// zarqenta-publisher: the publisher's window, which makes branded files of the viewer installed
// beside it.

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <memory>

#include "publisher/preview_web.h"
#include "publisher/publisher_window.h"

int main(int argc, char** argv) {
  // The splash preview's web engine takes the scheme of a carried page only before the
  // application exists; the engine itself starts when a page is first previewed.
  QString why;
  const std::unique_ptr<zarqenta::publisher::PreviewWeb> web =
      zarqenta::publisher::PreviewWeb::Prepare(why);
  if (!web) {
    std::fprintf(stderr, "zarqenta-publisher: the splash preview can't show pages: %s\n",
                 why.toLocal8Bit().constData());
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarqenta Publisher");
  QApplication::setDesktopFileName("zarqenta-publisher");
  const QString viewer = QDir(QCoreApplication::applicationDirPath()).filePath("zarqenta");
  zarqenta::publisher::PublisherWindow window(viewer, web.get());
  window.show();
  return app.exec();
}

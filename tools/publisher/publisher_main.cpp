// zarqenta-publisher: the publisher's window, which makes branded files of the viewer installed
// beside it; started again by the window, its splash preview.

#include <QApplication>
#include <QDir>

#include "publisher/preview_process.h"
#include "publisher/publisher_window.h"

int main(int argc, char** argv) {
  if (zarqenta::publisher::IsPreviewProcess()) {
    return zarqenta::publisher::RunPreviewProcess(argc, argv);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarqenta Publisher");
  QApplication::setDesktopFileName("zarqenta-publisher");
  const QString viewer = QDir(QCoreApplication::applicationDirPath()).filePath("zarqenta");
  zarqenta::publisher::PublisherWindow window(viewer);
  window.show();
  return app.exec();
}

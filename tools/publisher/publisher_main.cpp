// zarqenta-publisher: the publisher's window, which makes branded files of the viewer installed
// beside it.

#include <QApplication>
#include <QDir>

#include "publisher/publisher_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarqenta Publisher");
  QApplication::setDesktopFileName("zarqenta-publisher");
  const QString viewer = QDir(QCoreApplication::applicationDirPath()).filePath("zarqenta");
  zarqenta::publisher::PublisherWindow window(viewer);
  window.show();
  return app.exec();
}

#include "host/document_choice.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace zarqenta::desktop {

std::optional<std::string> ChooseDocument() {
  // Qt's own dialog: the same on every desktop, and no platform theme's process to wait for.
  const QString chosen = QFileDialog::getOpenFileName(
      nullptr, QString::fromUtf8(kChooseDocumentTitle),
      QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
      QStringLiteral("Zarqenta documents (*.zq);;All files (*)"), nullptr,
      QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return std::nullopt;
  return QDir(chosen).absolutePath().toStdString();
}

}  // namespace zarqenta::desktop

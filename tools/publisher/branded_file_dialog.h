#pragma once

// What zarqenta-brand inspect shows of a branded file (its protection, digests, signature and
// every setting, escaped), and "Use these settings", which fills the form for a new build from
// it: never its password or its document.

#include <QDialog>

#include "publisher/publisher_form.h"

namespace zarqenta::publisher {

class BrandedFileDialog : public QDialog {
  Q_OBJECT

 public:
  BrandedFileDialog(const QString& path, const brand::Inspection& inspection,
                    QWidget* parent = nullptr);

 signals:
  void useSettings(const zarqenta::publisher::FilledForm& filled);

 private:
  FilledForm filled_;
};

// Asks for a branded file and shows it; a file the viewer refuses is told with the viewer's
// reason and number. Returns the dialog shown, or none.
BrandedFileDialog* OpenBrandedFile(QWidget* parent);

}  // namespace zarqenta::publisher

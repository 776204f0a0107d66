#pragma once

// The document a branded file carries: chosen, typed or dropped; its first page as a thumbnail
// with its page count and size, or why it is refused.

#include <QGroupBox>
#include <map>
#include <string>

#include "publisher/publisher_form.h"

class QLabel;
class QLineEdit;
class QPdfDocument;

namespace zarqenta::publisher {

class FieldProblem;

class DocumentSection : public QGroupBox {
  Q_OBJECT

 public:
  explicit DocumentSection(QWidget* parent = nullptr);

  std::string Document() const;
  void SetDocument(const std::string& path);
  // Shows the document's problem under its field; the thumbnail goes with a refused document.
  void ShowProblems(const std::map<Field, std::string>& problems);

 signals:
  void changed();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Choose();
  void ShowThumbnail();

  QLineEdit* path_;
  QLabel* thumbnail_;
  QLabel* facts_;
  FieldProblem* problem_;
  QPdfDocument* pdf_;
  QString shownPath_;  // the document the thumbnail is of
  bool refused_ = true;
};

}  // namespace zarqenta::publisher

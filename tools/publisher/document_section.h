#pragma once

// The document a branded file carries: chosen, typed or dropped; its first page as a thumbnail
// with its page count and size, or why it is refused.

#include <QGroupBox>
#include <map>
#include <optional>
#include <string>

#include "publisher/publisher_form.h"

class QCheckBox;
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
  bool AllowDamaged() const;
  void SetAllowDamaged(bool allow);
  // Why the PDF engine readers have cannot show the document, told as the form tells a field's
  // problem; none when it opens, when it asks for its own password or when there is no
  // document to load. Loads the document when its path changed.
  std::optional<std::string> EngineProblem();
  // Marks the document's field with its problem; the thumbnail goes with a refused document.
  void ShowProblems(const std::map<Field, std::string>& problems);

 signals:
  void changed();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Choose();
  void ShowThumbnail();
  // Loads the document at the path in the field, when it is not the one loaded.
  void Load();

  QLineEdit* path_;
  QLabel* thumbnail_;
  QLabel* facts_;
  FieldProblem* problem_;
  QCheckBox* allowDamaged_;
  QPdfDocument* pdf_;
  QString loadedPath_;  // the document pdf_ was asked to load
  enum class Engine { kNone, kShown, kPassword, kCannotOpen } engine_ = Engine::kNone;
  QString shownPath_;  // the document the thumbnail is of
  bool refused_ = true;
};

}  // namespace zarqenta::publisher

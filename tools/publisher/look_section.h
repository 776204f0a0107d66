#pragma once

// How the branded file looks to a reader: the plain settings' fields (the window's caption, the
// document window's), the splash window (none, a web
// address, or a page carried in the file with its folder of assets), its size and scroll bars,
// a preview of it at its real size, and the page opened when the reader closes the document.

#include <QGroupBox>
#include <map>
#include <string>
#include <vector>

#include "publisher/publisher_form.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zarqenta::publisher {

class FieldProblem;

class LookSection : public QGroupBox {
  Q_OBJECT

 public:
  explicit LookSection(QWidget* parent = nullptr);

  void WriteInto(PublisherForm& form) const;
  void ReadFrom(const PublisherForm& form);
  void ShowProblems(const std::map<Field, std::string>& problems);
  // The height the rows of the splash window that show the most would add to the section as
  // it is: what the window keeps room for, so that choosing a splash window scrolls nothing.
  int HiddenSplashRoom() const;

 signals:
  void changed();
  void previewWanted();

 private:
  void ShowSplashRows();
  // The rows shown for a kind of splash window.
  std::vector<QWidget*> SplashRows(SplashKind kind) const;
  void ShowSeenSize();

  // A plain setting's field (settings_table.h), one a row with a form field.
  struct PlainLine {
    const SettingRow* row;
    QLineEdit* line;
    FieldProblem* problem;
  };

  QFormLayout* layout_;
  std::vector<PlainLine> plain_;
  QComboBox* splash_;
  QLineEdit* address_;
  QWidget* addressRow_;
  QLineEdit* page_;
  QWidget* pageRow_;
  QLineEdit* assets_;
  QWidget* assetsRow_;
  QSpinBox* width_;
  QSpinBox* height_;
  QWidget* sizeRow_;
  QLabel* seenSize_;
  QComboBox* scrollbars_;
  QLineEdit* exit_;
  FieldProblem* addressProblem_;
  FieldProblem* pageProblem_;
  FieldProblem* assetsProblem_;
  FieldProblem* sizeProblem_;
  FieldProblem* exitProblem_;
};

}  // namespace zarqenta::publisher

#pragma once

// The publisher's window: the document, its look, its protection and its build, each a section;
// every edit checks the whole form as the tool would and keeps Build off while anything is
// refused. The settings used last come back at the next start.

#include <QList>
#include <QMainWindow>

#include "publisher/publisher_form.h"

class QScrollArea;

namespace zarqenta::publisher {

class BuildSection;
class DocumentSection;
class FieldProblem;
class LookSection;
class PreviewProcess;
class ProtectionSection;

class PublisherWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `viewer`: the viewer the files are made of.
  explicit PublisherWindow(const QString& viewer, QWidget* parent = nullptr);
  ~PublisherWindow() override;

  // The whole form at its tallest (with the rows of any splash window) and what a build says,
  // without scrolling: the size the window opens at where the screen has room for it.
  QSize sizeHint() const override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  PublisherForm Form() const;
  void Fill(const PublisherForm& form);
  std::map<Field, std::string> AllProblems(const PublisherForm& form);
  void Check();
  void RevealProblems();
  void SayWhy();
  void Build();
  void ShowPreview();
  void OpenBrandedFile();
  void UseSettings(const FilledForm& filled);
  QString ViewerProblem() const;

  QString viewer_;
  QWidget* page_;
  QScrollArea* scroll_;
  DocumentSection* document_;
  LookSection* look_;
  ProtectionSection* protection_;
  BuildSection* build_;
  QList<FieldProblem*> problems_;  // every field's, in the form's order
  QMetaObject::Connection focusWatch_;
  PreviewProcess* preview_;      // the splash preview, a process of its own
  bool filling_ = false;         // the form is being filled: one check at the end
  bool closeWhenBuilt_ = false;  // closed while a build ran: closes once it is cancelled
};

}  // namespace zarqenta::publisher

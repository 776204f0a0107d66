#include "publisher/publisher_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/secret.h"
#include "brand/options.h"
#include "publisher/branded_file_dialog.h"
#include "publisher/build_section.h"
#include "publisher/document_section.h"
#include "publisher/field_problem.h"
#include "publisher/look_section.h"
#include "publisher/preview_process.h"
#include "publisher/protection_section.h"
#include "publisher/remembered_form.h"

namespace zarqenta::publisher {

namespace {

constexpr int kWidth = 800;      // the width the form is drawn for
constexpr int kFrameTitle = 40;  // what a window manager's frame takes of a screen's height

}  // namespace

PublisherWindow::PublisherWindow(const QString& viewer, QWidget* parent)
    : QMainWindow(parent), viewer_(viewer), preview_(new PreviewProcess(this)) {
  setObjectName("publisherWindow");
  setWindowTitle("Zarqenta Publisher");

  auto* page = new QWidget(this);
  page_ = page;
  auto* layout = new QVBoxLayout(page);
  document_ = new DocumentSection(page);
  look_ = new LookSection(page);
  protection_ = new ProtectionSection(page);
  build_ = new BuildSection(page);
  for (QWidget* section : std::initializer_list<QWidget*>{document_, look_, protection_, build_}) {
    layout->addWidget(section);
  }
  layout->addStretch(1);
  // A screen too small for the whole form scrolls it.
  auto* scroll = new QScrollArea(this);
  scroll_ = scroll;
  scroll->setWidget(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  setCentralWidget(scroll);
  // The field that takes the keyboard (by its mnemonic, by Tab, by Build's problems) is shown.
  // What Build waits for follows the keyboard to the refused field that has it.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                        [this, scroll, page](QWidget*, QWidget* now) {
                          if (now != nullptr && page->isAncestorOf(now))
                            scroll->ensureWidgetVisible(now, 20, 60);
                          SayWhy();
                        });

  QMenu* file = menuBar()->addMenu("&File");
  QAction* open =
      file->addAction("&Open a branded file...", this, &PublisherWindow::OpenBrandedFile);
  open->setObjectName("openBrandedFile");
  open->setShortcut(QKeySequence::Open);
  file->addSeparator();
  QAction* quit = file->addAction("&Quit", this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  // An edit makes the last build's outcome one of another form.
  const auto edited = [this] {
    if (!filling_) build_->ForgetEnded();
    Check();
  };
  connect(document_, &DocumentSection::changed, this, edited);
  connect(look_, &LookSection::changed, this, edited);
  connect(look_, &LookSection::previewWanted, this, &PublisherWindow::ShowPreview);
  connect(protection_, &ProtectionSection::changed, this, edited);
  connect(build_, &BuildSection::changed, this, edited);
  connect(build_, &BuildSection::buildWanted, this, &PublisherWindow::Build);
  connect(build_, &BuildSection::built, this, [this] { Remember(Form()); });
  connect(build_, &BuildSection::buildingChanged, this, [this](bool building) {
    for (QWidget* section : std::initializer_list<QWidget*>{document_, look_, protection_}) {
      section->setEnabled(!building);
    }
    if (!building) Check();
    if (!building && closeWhenBuilt_) close();
  });

  // A problem is said once its field was touched: edited, or left after it had the keyboard.
  problems_ = page->findChildren<FieldProblem*>();
  for (FieldProblem* problem : problems_) {
    connect(problem, &FieldProblem::touched, this, &PublisherWindow::Check);
  }

  Fill(RememberedForm());
  // As large as the whole form, within the screen less a window frame's title.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize room = screen ? screen->availableGeometry().size() : QSize(800, 960);
  resize(sizeHint().boundedTo(room - QSize(0, kFrameTitle)));
}

QSize PublisherWindow::sizeHint() const {
  // The main window's own hint holds the scroll area's, which is bounded: the page's in place
  // of it.
  const QSize page = page_->sizeHint();
  const QSize scroll = scroll_->sizeHint();
  const QSize own = QMainWindow::sizeHint();
  return QSize(std::max({kWidth, own.width() - scroll.width() + page.width()}),
               own.height() - scroll.height() + page.height() + look_->HiddenSplashRoom());
}

// The keyboard leaves each widget as the window's go: what it says no longer matters.
PublisherWindow::~PublisherWindow() {
  disconnect(focusWatch_);
}

void PublisherWindow::closeEvent(QCloseEvent* event) {
  if (build_->Building() && !closeWhenBuilt_) {
    // Held while the publisher answers, so that nothing more is written meanwhile.
    build_->Pause();
    if (QMessageBox::question(this, "A build is running",
                              "Stop the build and close? Nothing of it is kept.") !=
        QMessageBox::Yes) {
      build_->Resume();
      event->ignore();
      return;
    }
    // A build past its last chunk when it was held may have ended written meanwhile.
    build_->DiscardWritten();
  }
  if (build_->Building()) {
    // The window closes once the cancelled build has removed what it wrote.
    closeWhenBuilt_ = true;
    build_->Cancel();
    event->ignore();
    return;
  }
  Remember(Form());
  preview_->Close();
  event->accept();
}

PublisherForm PublisherWindow::Form() const {
  PublisherForm form;
  form.document = document_->Document();
  form.allowDamaged = document_->AllowDamaged();
  form.output = build_->Output();
  form.portable = build_->Portable();
  look_->WriteInto(form);
  protection_->WriteInto(form);
  return form;
}

void PublisherWindow::Fill(const PublisherForm& form) {
  filling_ = true;
  document_->SetDocument(form.document);
  document_->SetAllowDamaged(form.allowDamaged);
  build_->SetOutput(form.output);
  build_->SetPortable(form.portable);
  look_->ReadFrom(form);
  protection_->ReadFrom(form);
  filling_ = false;
  // A filled field was not the publisher's edit: its problem waits until it is touched.
  for (FieldProblem* problem : problems_) problem->Forget();
  Check();
}

// The form's problems as the tool gives them, with what only the window can tell: whether the
// PDF engine opens the document, and whether the output's disk has room for the file.
std::map<Field, std::string> PublisherWindow::AllProblems(const PublisherForm& form) {
  std::map<Field, std::string> problems =
      ProblemsOf(form, protection_->Password(), protection_->PasswordAgain(), brand::Today());
  if (!problems.contains(Field::kDocument) && !form.allowDamaged) {
    if (auto engine = document_->EngineProblem()) {
      problems.emplace(Field::kDocument, std::move(*engine));
    }
  }
  if (!problems.contains(Field::kOutput)) {
    if (auto room = OutputRoomProblemOf(form, viewer_.toStdString())) {
      problems.emplace(Field::kOutput, std::move(*room));
    }
  }
  return problems;
}

// An empty text means the viewer can be used. Asked anew on each Check, so a viewer put back in
// place is noticed at the next edit.
QString PublisherWindow::ViewerProblem() const {
  const QFileInfo viewer(viewer_);
  if (viewer.isFile() && viewer.isExecutable()) return {};
  return QString(
             "The viewer the files are made of is missing (%1 is not there): reinstall "
             "Zarqenta.")
      .arg(viewer_);
}

// Every field as the tool checks it, its problem said once the field was touched; Build is off
// while a problem is said. Build pressed says every field's.
void PublisherWindow::Check() {
  if (filling_ || build_->Building()) return;
  const PublisherForm form = Form();
  const std::map<Field, std::string> problems = AllProblems(form);
  document_->ShowProblems(problems);
  look_->ShowProblems(problems);
  protection_->ShowProblems(problems);
  build_->ShowProblems(problems);
  SayWhy();
  preview_->Update(form);  // the preview, once opened, follows every edit
}

// Beside Build, the problem of the marked field that has the keyboard, else of the first one
// marked, and how many are; or that the viewer is missing, which no field puts right.
void PublisherWindow::SayWhy() {
  if (filling_ || build_->Building()) return;
  std::vector<const FieldProblem*> said;
  const FieldProblem* told = nullptr;
  for (const FieldProblem* problem : problems_) {
    if (problem->Problem().isEmpty()) continue;
    said.push_back(problem);
    if (told == nullptr && problem->HasKeyboard()) told = problem;
  }
  if (told == nullptr && !said.empty()) told = said.front();
  QString why = ViewerProblem();
  QString tail;
  const bool viewer = !why.isEmpty();
  if (!viewer && told != nullptr) {
    why = told->Name() + ": " + told->Problem();
    if (said.size() > 1) {
      tail = QString(" (Build waits for %1 fields marked)").arg(said.size());
    }
  }
  build_->SetBuildable(said.empty() && !viewer, why, tail);
}

// Build pressed with problems no field said yet: every field says its own, and the first one
// refused takes the keyboard.
void PublisherWindow::RevealProblems() {
  for (FieldProblem* problem : problems_) problem->Reveal();
  Check();
  for (FieldProblem* problem : problems_) {
    if (problem->Problem().isEmpty()) continue;
    if (QWidget* field = problem->Control(); field != nullptr && field->isEnabled()) {
      field->setFocus(Qt::OtherFocusReason);
      SayWhy();  // told by the focus change too, but only while the window is active
    }
    return;
  }
}

void PublisherWindow::Build() {
  const PublisherForm form = Form();
  Secret password = protection_->Password();
  const bool refused = !AllProblems(form).empty();
  if (refused || !ViewerProblem().isEmpty()) {
    RevealProblems();
    return;
  }
  if (!form.password) password.Wipe();
  build_->Start(OptionsOf(form, viewer_.toStdString()), std::move(password));
}

void PublisherWindow::ShowPreview() {
  preview_->Show(Form());
}

void PublisherWindow::OpenBrandedFile() {
  BrandedFileDialog* dialog = publisher::OpenBrandedFile(this);
  if (dialog == nullptr) return;
  connect(dialog, &BrandedFileDialog::useSettings, this, &PublisherWindow::UseSettings);
  dialog->show();
}

// A new build from another file's settings: the document and the output chosen here stay.
void PublisherWindow::UseSettings(const FilledForm& filled) {
  PublisherForm form = filled.form;
  form.document = document_->Document();
  form.output = build_->Output();
  form.portable = build_->Portable();
  Fill(form);
}

}  // namespace zarqenta::publisher

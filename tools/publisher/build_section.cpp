/*
 * Lets the user choose an output path, runs a build through BuildWorker and tells how it ended.
 * Pressing Build only emits buildWanted; the build begins when the owner calls Start with the
 * options. From then on building_ is true until one of the worker's three end signals reaches
 * Ended, which puts the controls back and emits buildingChanged. written_ carries the output path
 * from Start to the handlers: it stays set after a build that succeeded, for "Open it" and
 * DiscardWritten, and is cleared by the other two ends.
 */
#include "publisher/build_section.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextDocument>
#include <QVBoxLayout>
#include <exception>

#include "brand/listing.h"
#include "brand/portable.h"
#include "publisher/build_worker.h"
#include "publisher/field_problem.h"
#include "publisher/file_words.h"

namespace zarqenta::publisher {

namespace {

// The lines of a build's words: what was built and a line of each fact of it.
constexpr int kReportLines = 8;

}  // namespace

BuildSection::BuildSection(QWidget* parent)
    : QGroupBox("Build", parent), worker_(new BuildWorker(this)) {
  setObjectName("buildSection");
  auto* label = new QLabel("Sa&ve as:", this);
  output_ = new QLineEdit(this);
  output_->setObjectName("output");
  output_->setAccessibleName("save as");
  output_->setPlaceholderText("the branded file to write");
  label->setBuddy(output_);
  auto* choose = new QPushButton("Choose...", this);
  choose->setObjectName("chooseOutput");
  outputProblem_ = new FieldProblem(Field::kOutput, "Save as", {output_}, this);
  // What Build waits for, and what the last build came to, in one place beside Build: a row
  // as high as two lines whatever it says.
  blocked_ = new FittedLabel(2, this);
  blocked_->setObjectName("buildBlocked");
  blocked_->setAccessibleName("problem");
  blocked_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  blocked_->setStyleSheet(QString("color: %1;").arg(ProblemColour().name()));

  build_ = new QPushButton("&Build", this);
  build_->setObjectName("build");
  // buildable_ starts false, so Build stays off until SetBuildable turns it on.
  build_->setEnabled(false);
  // The portable choice stands beside it, after it in the Tab order too; the window's rows stay
  // as they were.
  build_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  portable_ = new QCheckBox(this);
  portable_->setObjectName("portable");
  if (const std::optional<std::string> carried = brand::FindCarriedLibraries()) {
    // Bytes to MiB with one decimal: 31981568 bytes are shown as 30.5.
    const double mebibytes =
        static_cast<double>(brand::OpenCarriedRegion(*carried).size) / (1024.0 * 1024.0);
    portable_->setText(QString("Opens without Qt (adds %1 MiB)").arg(mebibytes, 0, 'f', 1));
    portable_->setToolTip(
        "The file carries Qt and the libraries it needs, so that it opens where they are not "
        "installed");
  } else {
    portable_->setText("Opens without Qt (not in this build)");
    portable_->setEnabled(false);
  }
  progress_ = new QProgressBar(this);
  progress_->setObjectName("buildProgress");
  progress_->setAccessibleName("build progress");
  progress_->setRange(0, 100);
  progress_->setValue(0);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("cancelBuild");
  cancel_->setToolTip("Stops the build and leaves nothing behind (Esc)");
  // A shortcut works only while its button is shown and enabled, so Esc does nothing here unless a
  // build runs and has not been asked to stop.
  cancel_->setShortcut(Qt::Key_Escape);
  cancel_->setEnabled(false);
  // Both show while a build runs.
  progress_->hide();
  cancel_->hide();
  status_ = new FittedLabel(2, this);
  status_->setObjectName("buildStatus");
  status_->setAccessibleName("build status");
  status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* saidRow = new QWidget(this);
  saidRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  saidRow->setFixedHeight(blocked_->height());
  said_ = new QStackedLayout(saidRow);
  said_->addWidget(status_);
  said_->addWidget(blocked_);
  report_ = new QPlainTextEdit(this);
  report_->setObjectName("buildReport");
  report_->setAccessibleName("build report");
  report_->setReadOnly(true);
  // Every line of a build's words without a scroll bar, its room kept from the start so that
  // the window opens as large as it will be once a file is built.
  report_->setFixedHeight(
      kReportLines * report_->fontMetrics().lineSpacing() +
      2 * (report_->frameWidth() + static_cast<int>(report_->document()->documentMargin())) + 4);
  QSizePolicy kept = report_->sizePolicy();
  kept.setRetainSizeWhenHidden(true);
  report_->setSizePolicy(kept);
  report_->hide();
  open_ = new QPushButton("&Open it", this);
  open_->setObjectName("openIt");
  open_->setToolTip("Starts the new file as a reader would");
  open_->hide();

  auto* outputRow = new QHBoxLayout;
  outputRow->addWidget(label);
  outputRow->addWidget(output_, 1);
  outputRow->addWidget(choose);
  auto* buildRow = new QHBoxLayout;
  buildRow->addWidget(build_, 0, Qt::AlignLeft);
  buildRow->addWidget(progress_, 1);
  buildRow->addWidget(cancel_);
  buildRow->addWidget(portable_);
  buildRow->addWidget(saidRow, 1);
  buildRow->addWidget(open_);
  // The button keeps its place in the row while hidden, so the text beside it does not change
  // width when the button comes and goes.
  QSizePolicy place = open_->sizePolicy();
  place.setRetainSizeWhenHidden(true);
  open_->setSizePolicy(place);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(outputRow);
  layout->addLayout(buildRow);
  layout->addWidget(report_);

  // Also fires for text set by SetOutput, so filling the field from code emits changed as typing
  // does.
  connect(output_, &QLineEdit::textChanged, this, &BuildSection::changed);
  connect(portable_, &QCheckBox::toggled, this, &BuildSection::changed);
  connect(choose, &QPushButton::clicked, this, &BuildSection::ChooseOutput);
  connect(build_, &QPushButton::clicked, this, &BuildSection::buildWanted);
  connect(cancel_, &QPushButton::clicked, this, &BuildSection::Cancel);
  connect(open_, &QPushButton::clicked, this, [this] {
    // As a reader starts it: the file itself, with no argument.
    if (!QProcess::startDetached(written_, {})) {
      QMessageBox::warning(this, "Could not open it",
                           QString("%1 could not be started.").arg(written_));
    }
  });
  connect(worker_, &BuildWorker::progressed, progress_, &QProgressBar::setValue);
  connect(worker_, &BuildWorker::warned, this, [this](const QString& warning) {
    report_->appendPlainText("warning: " + warning);
    report_->show();
  });
  connect(worker_, &BuildWorker::succeeded, this, [this](const QString& summary) {
    // What was built, in words, from the file as the viewer reads it; the tool's line when it
    // can't be read back.
    QString words = summary;
    // When reading back throws, words is not assigned and still holds the summary; the worker has
    // already told success, so the build ends as built.
    try {
      const std::string path = written_.toStdString();
      words =
          QString::fromStdString(BuiltWords(QFileInfo(written_).fileName().toStdString(),
                                            QFileInfo(written_).size(), brand::InspectFile(path)));
    } catch (const std::exception&) {
    }
    report_->appendPlainText(words);
    report_->show();
    Ended("Built.", true);
  });
  connect(worker_, &BuildWorker::failed, this, [this](const QString& message) {
    // Whole in the report, however long it is beside Build.
    report_->appendPlainText("Not built: " + message);
    report_->show();
    Ended("Not built: " + message, false);
  });
  connect(worker_, &BuildWorker::cancelled, this,
          [this] { Ended("Cancelled: nothing was written.", false); });
}

std::string BuildSection::Output() const {
  return output_->text().toStdString();
}

void BuildSection::SetOutput(const std::string& path) {
  output_->setText(QString::fromStdString(path));
}

bool BuildSection::Portable() const {
  return portable_->isChecked();
}

void BuildSection::SetPortable(bool portable) {
  // A wish for the libraries is dropped where this build has none. isEnabled is also false while a
  // parent widget is disabled, so call this with the section enabled.
  portable_->setChecked(portable && portable_->isEnabled());
}

void BuildSection::ShowProblems(const std::map<Field, std::string>& problems) {
  outputProblem_->ShowFrom(problems);
}

// While a build runs the answer is only stored: the build's status stays in front and the button
// stays off. Ended then sets Build from the last value stored, so calls made during a build count.
void BuildSection::SetBuildable(bool buildable, const QString& why, const QString& tail) {
  buildable_ = buildable;
  blocked_->SetWhole(why, tail);
  if (!building_) said_->setCurrentWidget(why.isEmpty() ? status_ : blocked_);
  build_->setEnabled(buildable_ && !building_);
}

bool BuildSection::Building() const {
  return building_;
}

void BuildSection::Start(const brand::BuildOptions& options, Secret password) {
  const QString output = QString::fromStdString(options.output);
  // Any answer but Yes returns before anything has changed: no signal is emitted and the last
  // build's outcome stays on show.
  if (QFileInfo::exists(output) &&
      QMessageBox::question(this, "Replace the file?",
                            QString("%1 exists already. Replace it?").arg(output)) !=
          QMessageBox::Yes) {
    return;
  }
  building_ = true;
  written_.clear();
  build_->setEnabled(false);
  cancel_->setEnabled(true);
  open_->hide();
  report_->clear();
  report_->hide();
  progress_->setValue(0);
  said_->setCurrentWidget(status_);
  progress_->show();
  cancel_->show();
  status_->SetWhole("Building...");
  emit buildingChanged(true);
  worker_->Start(options, std::move(password));
  // Set once the worker has started, yet before succeeded can be handled: the worker's signals are
  // queued and wait until control is back in the event loop.
  written_ = output;
}

void BuildSection::Cancel() {
  // This only asks. building_ stays true until the worker tells its end, and a request that comes
  // after the last chunk was checked can still end as built. The disabled button keeps it from
  // being asked twice.
  if (!building_) return;
  worker_->Cancel();
  cancel_->setEnabled(false);
  status_->SetWhole("Cancelling...");
}

void BuildSection::Pause() {
  if (building_) worker_->Pause();
}

void BuildSection::Resume() {
  // Not guarded by building_, since the build may have ended since Pause; clearing the pause then
  // changes nothing.
  worker_->Resume();
}

void BuildSection::DiscardWritten() {
  // With no build running, a path left here belongs to one that succeeded, since Ended clears it
  // otherwise. The file is deleted without asking, so call this only when the user chose to stop;
  // a second call finds the path empty.
  if (written_.isEmpty() || building_) return;
  QFile::remove(written_);
  written_.clear();
  open_->hide();
  status_->SetWhole("Stopped: nothing was kept.");
}

void BuildSection::ForgetEnded() {
  if (building_) return;
  status_->SetWhole({});
  report_->clear();
  report_->hide();
  open_->hide();
}

void BuildSection::ChooseOutput() {
  // Replacing a file is asked when Build is pressed.
  // Suggested and added as .zq, the extension the viewer is registered for.
  const QString file = QFileDialog::getSaveFileName(
      this, "Save the branded file as", output_->text(), "Zarqenta files (*.zq);;All files (*)",
      nullptr, QFileDialog::DontConfirmOverwrite);
  // Empty means the dialog was cancelled. The extension may change the name picked, so the
  // question about replacing a file has to wait for the final path in Start.
  if (!file.isEmpty())
    output_->setText(QString::fromStdString(WithBrandedExtension(file.toStdString())));
}

void BuildSection::Ended(const QString& status, bool written) {
  // Cleared before the signals go out, so that a slot asking Building, or calling ForgetEnded or
  // DiscardWritten, finds the build over. buildingChanged comes before built.
  building_ = false;
  cancel_->setEnabled(false);
  cancel_->hide();
  progress_->hide();
  status_->SetWhole(status);
  if (!written) {
    written_.clear();
    progress_->setValue(0);
  }
  open_->setVisible(written);
  build_->setEnabled(buildable_);
  emit buildingChanged(false);
  if (written) {
    open_->setFocus();
    emit built();
  }
}

}  // namespace zarqenta::publisher

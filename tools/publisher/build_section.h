#pragma once

// Where the branded file goes and its build: Build while nothing is refused (beside it, what it
// waits for), the progress of a large document with Cancel, then what was built in words with
// the tool's warnings, and "Open it", which starts the new file as a reader would.

#include <QGroupBox>
#include <map>
#include <string>

#include "base/secret.h"
#include "brand/options.h"
#include "publisher/publisher_form.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;

namespace zarqenta::publisher {

class BuildWorker;
class FieldProblem;
class FittedLabel;

class BuildSection : public QGroupBox {
  Q_OBJECT

 public:
  explicit BuildSection(QWidget* parent = nullptr);

  std::string Output() const;
  void SetOutput(const std::string& path);
  // Whether the file carries the libraries the viewer needs (--portable).
  bool Portable() const;
  void SetPortable(bool portable);
  void ShowProblems(const std::map<Field, std::string>& problems);
  // Whether Build may be pressed: nothing refused and the viewer there. `why` (cut to its
  // lines if it must be, `tail` after it kept whole) is said beside Build in place of the last
  // build's outcome; nothing is said when it is empty.
  void SetBuildable(bool buildable, const QString& why, const QString& tail = {});
  bool Building() const;
  void Start(const brand::BuildOptions& options, Secret password);
  // Stops the build that runs at its next chunk; it ends as cancelled.
  void Cancel();
  // Holds the build that runs at its next chunk, while the window asks, and lets it go on.
  void Pause();
  void Resume();
  // Removes the file the last build wrote, when one ended written since it was asked to stop.
  void DiscardWritten();
  // The last build's outcome goes once the form changes: it told of another form.
  void ForgetEnded();
  BuildWorker* Worker() const { return worker_; }

 signals:
  void changed();
  void buildWanted();
  // A build ended with the file written (the window remembers its settings then) or not.
  void built();
  void buildingChanged(bool building);

 private:
  void ChooseOutput();
  void Ended(const QString& status, bool written);

  QLineEdit* output_;
  QCheckBox* portable_;
  FieldProblem* outputProblem_;
  FittedLabel* blocked_;
  QPushButton* build_;
  QProgressBar* progress_;
  QPushButton* cancel_;
  FittedLabel* status_;
  QStackedLayout* said_;  // the outcome or what Build waits for, one at a time
  QPlainTextEdit* report_;
  QPushButton* open_;
  BuildWorker* worker_;
  bool buildable_ = false;
  bool building_ = false;
  QString written_;  // the file the last build wrote
};

}  // namespace zarqenta::publisher

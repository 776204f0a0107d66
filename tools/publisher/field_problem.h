#pragma once

// The label under a field that says why the build would refuse it: red, word-wrapped, empty
// while the field is fine. It says nothing until its field was edited or left (or every field's
// is asked for, as Build does), and it always takes the room of its lines, so that no control
// moves when a problem comes or goes.

#include <QLabel>
#include <initializer_list>
#include <map>
#include <string>

#include "publisher/publisher_form.h"

namespace zarqenta::publisher {

class FieldProblem : public QLabel {
  Q_OBJECT

 public:
  // `lines`: the lines a problem is given (one, two for a field whose problems run long); a
  // longer one is cut with "..." and shown whole as a tip.
  FieldProblem(Field field, const QString& objectName, QWidget* parent = nullptr, int lines = 1);

  // The fields whose edit, or whose leaving, makes this label say its field's problem.
  void Watch(std::initializer_list<QWidget*> fields);
  // Says the problem from now on, touched or not (Build was pressed).
  void Reveal();
  // Says nothing until a field is touched again (the form was filled, not edited).
  void Forget();
  bool Touched() const { return touched_; }
  // The first field watched: the one a publisher is taken to for this problem.
  QWidget* Watched() const { return watched_; }

  // Shows the problem of this label's field once it was touched; hides the text when it has
  // none. Returns whether a problem is shown.
  bool ShowFrom(const std::map<Field, std::string>& problems);
  // The problem said, whole, or empty.
  const QString& Problem() const { return problem_; }

 signals:
  void touched();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Touch();
  void Fit();

  Field field_;
  int lines_;
  bool touched_ = false;
  QWidget* watched_ = nullptr;
  QString problem_;
};

// The text cut at a word so that it takes at most `lines` lines of `width` pixels in `metrics`,
// ending with "..." when it was cut.
QString FittedText(const QString& text, const QFontMetrics& metrics, int width, int lines);

}  // namespace zarqenta::publisher

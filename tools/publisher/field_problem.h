#pragma once

// Why the build would refuse a field, told without taking any room of the form's: the field is
// marked (tinted, with a red mark at its end whose tip is the problem, and the problem as its
// description to a screen reader), and the one line beside Build says the problem of the
// field that has the keyboard, else the first one's. A problem says nothing until its field
// was edited or left (or every field's is asked for, as Build does). Nothing is added to a
// layout or taken from one, so no control moves when a problem comes or goes.

#include <QLabel>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "publisher/publisher_form.h"

class QAction;

namespace zarqenta::publisher {

class FieldProblem : public QObject {
  Q_OBJECT

 public:
  // `name`: the field as the line beside Build names it ("Exit address"). `marked`: the
  // controls marked while the problem shows, the first the one a publisher is taken to; each
  // is watched as well. `parent` owns it: the field's section.
  FieldProblem(Field field, const QString& name, std::initializer_list<QWidget*> marked,
               QObject* parent);

  // More fields whose edit, or whose leaving, makes the problem said.
  void Watch(std::initializer_list<QWidget*> fields);
  // Says the problem from now on, touched or not (Build was pressed).
  void Reveal();
  // Says nothing until a field is touched again (the form was filled, not edited).
  void Forget();
  bool Touched() const { return touched_; }
  // The field a publisher is taken to for this problem.
  QWidget* Control() const;
  // Whether one of the marked controls has the keyboard (or had it last in its window).
  bool HasKeyboard() const;
  // Whether `control` is marked now.
  bool Marks(const QWidget* control) const;

  // Marks the field with its problem once it was touched, and unmarks it when it has none.
  // Returns whether a problem is said.
  bool ShowFrom(const std::map<Field, std::string>& problems);
  // The problem said, whole, or empty.
  const QString& Problem() const { return problem_; }
  const QString& Name() const { return name_; }

 signals:
  void touched();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One control marked, and what it was before.
  struct Mark {
    QPointer<QWidget> control;
    QAction* sign = nullptr;  // the mark at a line's end; none on other controls
    QString tip;
    QString description;
  };

  void Touch();
  void Show(bool shown);

  Field field_;
  QString name_;
  std::vector<Mark> marks_;
  bool touched_ = false;
  bool shown_ = false;
  QString problem_;
};

// A label that keeps to `lines` lines of its width: a longer text is cut at a word with "..."
// before `tail` (which is kept whole), and shown whole as its tip and to a screen reader.
class FittedLabel : public QLabel {
  Q_OBJECT

 public:
  FittedLabel(int lines, QWidget* parent = nullptr);
  void SetWhole(const QString& text, const QString& tail = {});
  QString Whole() const { return whole_ + tail_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Fit();

  int lines_;
  QString whole_;
  QString tail_;
};

// The text cut at a word so that, with `tail` after it, it takes at most `lines` lines of
// `width` pixels in `metrics`; "..." marks where it was cut.
QString FittedText(const QString& text, const QFontMetrics& metrics, int width, int lines,
                   const QString& tail = {});

// The colour a refused field is tinted with, and the one its problem is said in.
QColor RefusedTint();
QColor ProblemColour();

}  // namespace zarqenta::publisher

/*
 * Marks a form field with its problem only after the field was edited or left. Edits and focus
 * losses end in Touch, which emits touched once; a later ShowFrom looks up the field's problem and
 * has Show apply or undo the marks. touched_ decides whether a problem may be said, while problem_
 * and shown_ record what the controls carry now, so repeated calls do no work and saved tips
 * survive. FittedText and FittedLabel separately keep a message to a fixed number of lines,
 * cutting it again when the width changes.
 */
#include "publisher/field_problem.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>

namespace zarqenta::publisher {

namespace {

// A red disc with a white "!", as high as a line's text.
QIcon ProblemSign(int pixels) {
  // Twice the pixels with a ratio of 2 keeps the sign sharp on dense screens, while the drawing
  // below still counts in units from 0 to `pixels`.
  QPixmap sign(pixels * 2, pixels * 2);
  sign.setDevicePixelRatio(2.0);
  sign.fill(Qt::transparent);
  QPainter paint(&sign);
  paint.setRenderHint(QPainter::Antialiasing);
  paint.setPen(Qt::NoPen);
  paint.setBrush(ProblemColour());
  paint.drawEllipse(QRectF(0.5, 0.5, pixels - 1.0, pixels - 1.0));
  paint.setBrush(Qt::white);
  const double middle = pixels / 2.0;
  // At 16 pixels the stroke is 2 wide, the bar runs from 3.2 to 9.6 and the dot is centred at 12;
  // below 12 pixels the stroke stays at 1.5.
  const double stroke = std::max(1.5, pixels / 8.0);
  paint.drawRoundedRect(QRectF(middle - stroke / 2, pixels * 0.2, stroke, pixels * 0.4), stroke / 2,
                        stroke / 2);
  paint.drawEllipse(QPointF(middle, pixels * 0.75), stroke * 0.6, stroke * 0.6);
  return QIcon(sign);
}

}  // namespace

QColor RefusedTint() {
  return QColor(0xfd, 0xe7, 0xea);
}

QColor ProblemColour() {
  return QColor(0xb0, 0x00, 0x20);
}

QString FittedText(const QString& text, const QFontMetrics& metrics, int width, int lines,
                   const QString& tail) {
  const auto fits = [&](const QString& candidate) {
    // The rectangle is practically unlimited in height, so only the width makes the text wrap and
    // the height found tells how many lines it needs.
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, candidate);
    return bounds.height() <= lines * metrics.lineSpacing();
  };
  // A width of zero or less means there is no layout to fit yet, so nothing is cut.
  if (width <= 0 || fits(text + tail)) return text + tail;
  QString cut = text;
  while (!cut.isEmpty()) {
    const qsizetype space = cut.lastIndexOf(' ');
    // Each pass drops the last word, or one character when no space is left past the start: "Exit
    // address" becomes "Exit", then "Exi". The text gets shorter every time, so the loop ends.
    cut.truncate(space > 0 ? space : cut.size() - 1);
    const QString candidate = cut + QChar(0x2026) + tail;
    if (fits(candidate)) return candidate;
  }
  // Not even one character fitted. The tail is still returned whole, even if it takes more than
  // `lines` lines.
  return QChar(0x2026) + tail;
}

FieldProblem::FieldProblem(Field field, const QString& name, std::initializer_list<QWidget*> marked,
                           QObject* parent)
    : QObject(parent), field_(field), name_(name) {
  for (QWidget* control : marked) {
    Mark mark;
    mark.control = control;
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
      const int pixels = line->fontMetrics().height();
      mark.sign = line->addAction(ProblemSign(pixels), QLineEdit::TrailingPosition);
      // Built from the control's own object name, which must therefore be set before the
      // FieldProblem is made.
      mark.sign->setObjectName(control->objectName() + "Problem");
      mark.sign->setVisible(false);
    }
    marks_.push_back(mark);
  }
  Watch(marked);
}

void FieldProblem::Watch(std::initializer_list<QWidget*> fields) {
  for (QWidget* field : fields) {
    // The filter notices leaving and the connections notice editing; a widget of another class is
    // watched for leaving alone. The change signals also fire when code sets a value, so filling a
    // form counts as touching until Forget is called.
    field->installEventFilter(this);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
      connect(line, &QLineEdit::textChanged, this, &FieldProblem::Touch);
    } else if (auto* date = qobject_cast<QDateEdit*>(field)) {
      connect(date, &QDateEdit::dateChanged, this, &FieldProblem::Touch);
    } else if (auto* spin = qobject_cast<QSpinBox*>(field)) {
      connect(spin, &QSpinBox::valueChanged, this, &FieldProblem::Touch);
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
      connect(combo, &QComboBox::currentIndexChanged, this, &FieldProblem::Touch);
    } else if (auto* button = qobject_cast<QAbstractButton*>(field)) {
      connect(button, &QAbstractButton::toggled, this, &FieldProblem::Touch);
    }
  }
}

bool FieldProblem::eventFilter(QObject* watched, QEvent* event) {
  // Left after it had the keyboard, edited or not; not when the whole window lost the keyboard
  // or a popup of the field's own took it.
  if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Touch();
  }
  return QObject::eventFilter(watched, event);
}

void FieldProblem::Touch() {
  if (touched_) return;
  // Set before the signal, so that a slot calling ShowFrom already finds the field touched.
  touched_ = true;
  emit touched();
}

void FieldProblem::Reveal() {
  // Neither this nor Forget emits touched or changes a control: the marks follow at the next
  // ShowFrom.
  touched_ = true;
}

void FieldProblem::Forget() {
  touched_ = false;
}

QWidget* FieldProblem::Control() const {
  // Null when nothing is marked or the first control has been destroyed, as the QPointer then
  // clears itself.
  return marks_.empty() ? nullptr : marks_.front().control.data();
}

bool FieldProblem::HasKeyboard() const {
  for (const Mark& mark : marks_) {
    if (mark.control == nullptr) continue;
    // The window's own: the field a publisher was in stays it while another window is active.
    const QWidget* focus = mark.control->window()->focusWidget();
    if (focus != nullptr && (mark.control == focus || mark.control->isAncestorOf(focus))) {
      return true;
    }
  }
  return false;
}

bool FieldProblem::Marks(const QWidget* control) const {
  if (!shown_) return false;
  for (const Mark& mark : marks_) {
    if (mark.control == control) return true;
  }
  return false;
}

bool FieldProblem::ShowFrom(const std::map<Field, std::string>& problems) {
  const auto it = problems.find(field_);
  const QString problem =
      it == problems.end() || !touched_ ? QString() : QString::fromStdString(it->second);
  // Nothing to do when the same words are already shown. A different problem for a marked field
  // goes on to Show, which then changes only the words.
  if (problem == problem_ && shown_ == !problem.isEmpty()) return shown_;
  problem_ = problem;
  Show(!problem_.isEmpty());
  return shown_;
}

// The marks change the controls' colours, tips and descriptions, never their size.
void FieldProblem::Show(bool shown) {
  for (Mark& mark : marks_) {
    QWidget* control = mark.control;
    if (control == nullptr) continue;
    // Saved only on the way from unmarked to marked. On a change of words the tip already is a
    // problem, and saving it would lose the original.
    if (shown && !shown_) {
      mark.tip = control->toolTip();
      mark.description = control->accessibleDescription();
      QPalette tinted = control->palette();
      tinted.setColor(QPalette::Base, RefusedTint());
      control->setPalette(tinted);
    }
    if (shown) {
      control->setToolTip(problem_);
      control->setAccessibleDescription(problem_);
    } else if (shown_) {
      control->setPalette(QPalette());  // as its parent's again
      control->setToolTip(mark.tip);
      control->setAccessibleDescription(mark.description);
    }
    if (mark.sign != nullptr) {
      mark.sign->setToolTip(problem_);
      mark.sign->setVisible(shown);
    }
  }
  // Set after the loop, since every control in it compares the old state with the new one.
  shown_ = shown;
}

FittedLabel::FittedLabel(int lines, QWidget* parent) : QLabel(parent), lines_(lines) {
  setWordWrap(true);
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  // As high as its lines whatever it says, as wide as it is given.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(lines_ * fontMetrics().lineSpacing() + 2);
}

void FittedLabel::SetWhole(const QString& text, const QString& tail) {
  whole_ = text;
  tail_ = tail;
  Fit();
}

void FittedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void FittedLabel::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  // The first real fit: while the label was hidden, Fit left the text whole.
  Fit();
}

void FittedLabel::Fit() {
  // Until it is laid out its width is none of the window's: the text stays whole.
  const int width = isVisible() ? contentsRect().width() : 0;
  const QString fitted = FittedText(whole_, fontMetrics(), width, lines_, tail_);
  // A resize that leaves the cut where it was does not set the text again.
  if (fitted != text()) setText(fitted);
  const QString whole = Whole();
  setToolTip(fitted == whole ? QString() : whole);
  setAccessibleDescription(whole);
}

}  // namespace zarqenta::publisher

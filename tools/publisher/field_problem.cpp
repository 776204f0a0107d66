#include "publisher/field_problem.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>

namespace zarqenta::publisher {

QString FittedText(const QString& text, const QFontMetrics& metrics, int width, int lines) {
  const auto fits = [&](const QString& candidate) {
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, candidate);
    return bounds.height() <= lines * metrics.lineSpacing();
  };
  if (width <= 0 || fits(text)) return text;
  QString cut = text;
  while (!cut.isEmpty()) {
    const qsizetype space = cut.lastIndexOf(' ');
    cut.truncate(space > 0 ? space : cut.size() - 1);
    const QString candidate = cut + QChar(0x2026);
    if (fits(candidate)) return candidate;
  }
  return QString(QChar(0x2026));
}

FieldProblem::FieldProblem(Field field, const QString& objectName, QWidget* parent, int lines)
    : QLabel(parent), field_(field), lines_(lines) {
  setObjectName(objectName);
  setAccessibleName("problem");
  setWordWrap(true);
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setStyleSheet("color: #b00020;");
  // The room of its lines whether it says something or not.
  setFixedHeight(lines_ * fontMetrics().lineSpacing() + 2);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  QSizePolicy kept = sizePolicy();
  kept.setRetainSizeWhenHidden(true);
  setSizePolicy(kept);
  hide();
}

void FieldProblem::Watch(std::initializer_list<QWidget*> fields) {
  for (QWidget* field : fields) {
    if (watched_ == nullptr) watched_ = field;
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
  return QLabel::eventFilter(watched, event);
}

void FieldProblem::Touch() {
  if (touched_) return;
  touched_ = true;
  emit touched();
}

void FieldProblem::Reveal() {
  touched_ = true;
}

void FieldProblem::Forget() {
  touched_ = false;
}

bool FieldProblem::ShowFrom(const std::map<Field, std::string>& problems) {
  const auto it = problems.find(field_);
  if (it == problems.end() || !touched_) {
    problem_.clear();
    clear();
    setToolTip({});
    hide();
    return false;
  }
  problem_ = QString::fromStdString(it->second);
  Fit();
  show();
  return true;
}

void FieldProblem::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (!problem_.isEmpty()) Fit();
}

// The problem in the label's lines; whole in the tip and to a screen reader when it is cut.
void FieldProblem::Fit() {
  // Until it is laid out on the screen its width is none of the window's: the text stays whole.
  const int width = isVisible() ? contentsRect().width() : 0;
  const QString fitted = FittedText(problem_, fontMetrics(), width, lines_);
  if (fitted != text()) setText(fitted);
  setToolTip(fitted == problem_ ? QString() : problem_);
  setAccessibleDescription(problem_);
}

}  // namespace zarqenta::publisher

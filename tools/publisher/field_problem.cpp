/*
 * Looks up its own field in the problems given, so one map can be handed to several labels and
 * each picks out its part.
 */
#include "publisher/field_problem.h"

namespace zarqenta::publisher {

FieldProblem::FieldProblem(Field field, const QString& objectName, QWidget* parent)
    : QLabel(parent), field_(field) {
  setObjectName(objectName);
  setAccessibleName("problem");
  setWordWrap(true);
  // Left to guess the format, QLabel could render a message that looks like HTML.
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setStyleSheet("color: #b00020;");
  hide();
}

void FieldProblem::ShowFrom(const std::map<Field, std::string>& problems) {
  const auto it = problems.find(field_);
  if (it == problems.end()) {
    clear();
    hide();
    return;
  }
  setText(QString::fromStdString(it->second));
  show();
}

}  // namespace zarqenta::publisher

#pragma once

// The label under a field that says why the build would refuse it: red, word-wrapped, hidden
// while the field is fine.

#include <QLabel>
#include <map>
#include <string>

#include "publisher/publisher_form.h"

namespace zarqenta::publisher {

class FieldProblem : public QLabel {
  Q_OBJECT

 public:
  FieldProblem(Field field, const QString& objectName, QWidget* parent = nullptr);

  // Shows the problem of this label's field, or hides the label when it has none.
  void ShowFrom(const std::map<Field, std::string>& problems);

 private:
  Field field_;
};

}  // namespace zarqenta::publisher

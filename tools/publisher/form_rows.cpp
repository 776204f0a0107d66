/*
 * Builds the cells and labelled rows that forms are put together from.
 */
#include "publisher/form_rows.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zarqenta::publisher {

QWidget* Stacked(QWidget* parent, std::initializer_list<QWidget*> widgets) {
  auto* cell = new QWidget(parent);
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) layout->addWidget(w);
  return cell;
}

void AddRow(QFormLayout* layout, const QString& label, QWidget* cell, QWidget* buddy) {
  // Made by hand because addRow with a plain string would make the whole cell the buddy, not the
  // field in it.
  auto* shown = new QLabel(label, cell->parentWidget());
  shown->setBuddy(buddy);
  layout->addRow(shown, cell);
}

}  // namespace zarqenta::publisher

#pragma once

// The rows of the window's forms: a field with what is said under it, and a label whose
// mnemonic takes the keyboard to the field.

#include <QWidget>
#include <initializer_list>

class QFormLayout;

namespace zarqenta::publisher {

// The widgets one under the other, as one cell of a form.
QWidget* Stacked(QWidget* parent, std::initializer_list<QWidget*> widgets);

// A row of `cell` labelled `label`, whose mnemonic gives `buddy` (a field in the cell) the
// keyboard.
void AddRow(QFormLayout* layout, const QString& label, QWidget* cell, QWidget* buddy);

}  // namespace zarqenta::publisher

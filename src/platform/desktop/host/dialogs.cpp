#include "host/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace zarqenta::desktop {

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon IconFor(int style) {
  switch (style & 0x70) {
    case kCritical:
      return QMessageBox::Critical;
    case 32:
      return QMessageBox::Question;
    case 48:
      return QMessageBox::Warning;
    case kInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// Overwrites the characters of a string that no one else shares, in a way the compiler may not
// leave out.
void Wipe(QString& text) {
  if (text.isDetached()) {
    WipeMemory(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  }
  text.clear();
}
void Wipe(QByteArray& bytes) {
  if (bytes.isDetached()) WipeMemory(bytes.data(), static_cast<std::size_t>(bytes.size()));
  bytes.clear();
}

}  // namespace

void ShowMessageBox(std::string_view text, int style, std::string_view title) {
  QMessageBox box(IconFor(style), FromUtf8(title), FromUtf8(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

namespace {

// The prompt's dialog: a label, one field and OK and Cancel.
struct PromptDialog {
  QDialog dialog;
  QLineEdit* field = nullptr;

  PromptDialog(std::string_view prompt, std::string_view title, Echo echo) {
    dialog.setWindowTitle(FromUtf8(title));
    auto* label = new QLabel(FromUtf8(prompt), &dialog);
    label->setTextFormat(Qt::PlainText);
    field = new QLineEdit(&dialog);
    field->setEchoMode(echo == Echo::Masked ? QLineEdit::Password : QLineEdit::Normal);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(300);
  }
};

}  // namespace

std::string AskForText(std::string_view prompt, std::string_view title, Echo echo) {
  PromptDialog ask(prompt, title, echo);
  if (ask.dialog.exec() != QDialog::Accepted) {
    ask.field->clear();
    return std::string();
  }
  QString text = ask.field->text();
  ask.field->setText(QString());  // the field lets go of its copy, so ours is the only one
  QByteArray bytes = text.toUtf8();
  std::string entry(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  Wipe(bytes);
  Wipe(text);
  return entry;
}

Secret AskForPassword(std::string_view prompt, std::string_view title) {
  PromptDialog ask(prompt, title, Echo::Masked);
  const bool accepted = ask.dialog.exec() == QDialog::Accepted;
  // The text is taken out of the field once, sharing the field's buffer (no copy yet).
  QString text = ask.field->text();
  // The field lets go of its buffer and its undo history, so `text` holds the only reference and
  // its characters are overwritten in place below, not in a detached copy. What Qt may still
  // hold and we cannot reach: the field's earlier buffers, freed unwiped as it grew while the
  // password was typed, the texts of the key events that typed it, and what an input method
  // kept; none of it is a string we own.
  ask.field->setText(QString());
  Secret entry;
  if (accepted) {
    // Read a code unit at a time into the Secret: no UTF-8 copy in a QByteArray.
    entry.AppendUtf16(
        std::u16string_view(QStringView(text).utf16(), static_cast<std::size_t>(text.size())));
  }
  Wipe(text);
  return entry;
}

}  // namespace zarqenta::desktop

#include "host/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>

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

// Overwrites the characters of a string that no one else shares.
void Wipe(QString& text) {
  if (text.isDetached()) std::fill(text.data(), text.data() + text.size(), QChar(u'\0'));
  text.clear();
}
void Wipe(QByteArray& bytes) {
  if (bytes.isDetached()) std::fill(bytes.data(), bytes.data() + bytes.size(), '\0');
  bytes.clear();
}

}  // namespace

void ShowMessageBox(std::string_view text, int style, std::string_view title) {
  QMessageBox box(IconFor(style), FromUtf8(title), FromUtf8(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::string AskForText(std::string_view prompt, std::string_view title, Echo echo) {
  QDialog dialog;
  dialog.setWindowTitle(FromUtf8(title));
  auto* label = new QLabel(FromUtf8(prompt), &dialog);
  label->setTextFormat(Qt::PlainText);
  auto* field = new QLineEdit(&dialog);
  field->setEchoMode(echo == Echo::Masked ? QLineEdit::Password : QLineEdit::Normal);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(field);
  layout->addWidget(buttons);
  dialog.setMinimumWidth(300);
  if (dialog.exec() != QDialog::Accepted) {
    field->clear();
    return std::string();
  }
  QString text = field->text();
  field->setText(QString());  // the field lets go of its copy, so ours is the only one
  QByteArray bytes = text.toUtf8();
  std::string entry(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  Wipe(bytes);
  Wipe(text);
  return entry;
}

}  // namespace zarqenta::desktop

#include "qt_host.h"

#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <new>

#include "base/web_address.h"
#include "late_bound.h"
#include "posix/runtime_folders.h"
#include "qt_window.h"

namespace zarqenta::desktop {

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon IconFor(int style) {
  // The icon part of a message-box style; the button part (the low bits) is always OK here.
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

QtHost::QtHost() : context_(std::make_unique<QObject>()) {}

QtHost::~QtHost() {
  leaving_.clear();
  windows_.clear();
}

// ---------------------------------------------------------------------------------------------
// Calls from Qt

void QtHost::Dispatch(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    ReportUncaught(failure.Number(), failure.Description());
  } catch (const std::bad_alloc&) {
    ReportUncaught(kOutOfMemory, "Out of memory");
  } catch (const std::exception&) {
    ReportUncaught(kInternalError, "Internal error");
  }
}

void QtHost::ReportUncaught(int number, const std::string& description) {
  QMessageBox box(QMessageBox::Critical, FromUtf8(kApplicationTitle),
                  QStringLiteral("Run-time error %1:\n\n%2")
                      .arg(number)
                      .arg(QString::fromStdString(description)),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
  std::fflush(nullptr);
  _exit(1);
}

// ---------------------------------------------------------------------------------------------
// Instances, dialogs, the end

bool QtHost::PreviousInstance() {
  if (instanceLock_) return false;
  // Held until the process ends, however it ends: the system lets go of it with the process.
  // The locks have a folder of their own: a working copy may bear any name, this one too.
  const std::string path =
      posix::PrepareWorkingFolder(posix::DefaultInstanceFolder()) + posix::OwnFileName() + ".lock";
  instanceLock_ = posix::FileLock::TryAcquire(path, posix::FileLock::Kind::Exclusive, true);
  return !instanceLock_.has_value();
}

void QtHost::MessageBox(std::string_view text, int style, std::optional<std::string_view> title) {
  QMessageBox box(IconFor(style), FromUtf8(title.value_or(kApplicationTitle)), FromUtf8(text),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

std::string QtHost::InputPrompt(std::string_view prompt, std::string_view title, Echo echo) {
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

void QtHost::EndProcess() {
  std::fflush(nullptr);
  _exit(0);
}

// ---------------------------------------------------------------------------------------------
// Windows

QtWindow* QtHost::Find(const Form& form) const {
  for (const auto& window : windows_) {
    if (&window->GetForm() == &form) return window.get();
  }
  return nullptr;
}

void QtHost::Start(Form& startup) {
  Show(startup);
}

void QtHost::Show(Form& form) {
  QtWindow* window = Find(form);
  if (window == nullptr) {
    windows_.push_back(std::make_unique<QtWindow>(*this, form));
    window = windows_.back().get();
    form.Attach(window);
    form.Load();
    // Unloaded within its own Load: never shown.
    if (Find(form) != window) return;
  }
  window->ShowWindow();
}

void QtHost::Unload(Form& form) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&form](const auto& window) { return &window->GetForm() == &form; });
  if (it == windows_.end()) return;
  form.Unload();
  // The handler may have unloaded the window itself.
  it = std::find_if(windows_.begin(), windows_.end(),
                    [&form](const auto& window) { return &window->GetForm() == &form; });
  if (it == windows_.end()) return;
  std::unique_ptr<QtWindow> window = std::move(*it);
  windows_.erase(it);
  form.Attach(nullptr);
  window->Retire();
  // The window object may still be on the stack (a click on its own button unloads it): it goes
  // once control is back in the event loop.
  QtWindow* gone = window.get();
  leaving_.push_back(std::move(window));
  QTimer::singleShot(0, context_.get(), [this, gone] {
    std::erase_if(leaving_, [gone](const auto& w) { return w.get() == gone; });
  });
  if (windows_.empty()) QCoreApplication::exit(0);
}

// ---------------------------------------------------------------------------------------------
// Files and the shell

std::string QtHost::OwnFilePath() {
  return posix::OwnFilePath();
}

std::string QtHost::WorkingFolder() {
  return posix::PrepareWorkingFolder(posix::DefaultWorkingFolder());
}

void QtHost::DeleteFile(const std::string& path) {
  posix::DeleteFile(path);
}

void QtHost::ShellOpen(std::int64_t, std::string_view, std::string_view address) {
  // Only web addresses go to the desktop's default handler, as one argument and never through
  // a shell; anything else is ignored.
  if (!IsWebAddress(address)) return;
  QUrl url(FromUtf8(address), QUrl::StrictMode);
  if (!url.isValid()) return;
  QDesktopServices::openUrl(url);
}

}  // namespace zarqenta::desktop

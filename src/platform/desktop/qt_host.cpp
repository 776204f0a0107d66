#include "qt_host.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "base/web_address.h"
#include "dialogs.h"
#include "posix/runtime_folders.h"
#include "qt_window.h"

namespace zarqenta::desktop {

QtHost::QtHost() : context_(std::make_unique<QObject>()) {}

QtHost::~QtHost() {
  leaving_.clear();
  windows_.clear();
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
  ShowMessageBox(text, style, title.value_or(kApplicationTitle));
}

std::string QtHost::InputPrompt(std::string_view prompt, std::string_view title, Echo echo) {
  return AskForText(prompt, title, echo);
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
    windows_.push_back(
        std::make_unique<QtWindow>(*this, form, WindowServices{web_, firstPaint_, frames_}));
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
  QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
           QUrl::StrictMode);
  if (!url.isValid()) return;
  QDesktopServices::openUrl(url);
}

}  // namespace zarqenta::desktop

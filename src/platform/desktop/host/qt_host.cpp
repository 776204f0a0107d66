#include "host/qt_host.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "base/exit_status.h"
#include "base/names.h"
#include "base/reader_messages.h"
#include "engine/slow_document.h"
#include "host/dialogs.h"
#include "host/qt_window.h"
#include "posix/abnormal_end.h"
#include "posix/reader_preferences.h"
#include "posix/runtime_folders.h"
#include "posix/working_folders.h"
#include "reader/desktop_open.h"
#include "x11/instance_raise.h"

namespace zarqenta::desktop {

namespace {

// The name the process was started under, for a process it starts of itself.
std::string ProgramName() {
  const QStringList arguments = QCoreApplication::arguments();
  return arguments.isEmpty() ? std::string("zarqenta") : arguments.front().toStdString();
}

}  // namespace

QtHost::QtHost(HostOptions options)
    : web_(options.web ? std::move(options.web) : std::make_unique<WebModule>()),
      watchdog_(options.engineBound, EndForSlowDocument(ShowFromFreshProcess(ProgramName()))),
      engineProbeInterval_(options.engineProbeInterval),
      fonts_(options.fonts),
      ownFile_(options.ownFile.empty() ? posix::OwnFilePath() : std::move(options.ownFile)),
      firstPaint_(options.firstPaintSetting),
      places_(posix::ReadingPlaces::DefaultFolder()),
      context_(std::make_unique<QObject>()),
      fill_([this](int failureNumber) { EndForFailedFill(failureNumber); }) {
  web_->WhenEngineLost([this] { EndForLostWebEngine(); });
}

QtHost::~QtHost() {
  fill_.Stop();
  leaving_.clear();
  windows_.clear();
  // The window named for a second start goes with the last window, before the lock.
  if (instanceLock_) ForgetInstanceWindow(instanceLockPath_);
}

// ---------------------------------------------------------------------------------------------
// Instances, dialogs, the end

bool QtHost::PreviousInstance(std::string_view identity) {
  if (instanceLock_) return false;
  // One lock per file identity, held until the process ends, however it ends: the system lets
  // go of it with the process. The locks have a folder of their own, apart from the copies.
  instanceLockPath_ = posix::InstanceLockPath(
      posix::PrepareWorkingFolder(posix::DefaultInstanceFolder()), identity);
  instanceLock_ =
      posix::FileLock::TryAcquire(instanceLockPath_, posix::FileLock::Kind::Exclusive, true);
  if (!instanceLock_) return true;
  // A run that was killed may have left the name of a window that is gone, or someone else's
  // by now.
  ForgetInstanceWindow(instanceLockPath_);
  return false;
}

Date QtHost::Now() {
  // An Automation date: days since 30 December 1899, the time of day as the fraction.
  const QDateTime now = QDateTime::currentDateTime();
  const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
  return Date{static_cast<double>(days) +
              static_cast<double>(now.time().msecsSinceStartOfDay()) / 86'400'000.0};
}

void QtHost::RaisePreviousInstance() {
  RaiseWindowOfInstance(instanceLockPath_);
}

void QtHost::MessageBox(std::string_view text, int style, std::optional<std::string_view> title) {
  fill_.MessageShown();
  ShowMessageBox(text, style, title.value_or(kApplicationTitle));
  fill_.MessageAnswered();
}

std::string QtHost::InputPrompt(std::string_view prompt, std::string_view title, Echo echo) {
  return AskForText(prompt, title, echo);
}

void QtHost::ShowNote(Form& form, std::string_view text) {
  QtWindow* window = Find(form);
  if (window != nullptr && window->ShowNote(QString::fromUtf8(text.data(), qsizetype(text.size()))))
    return;
  MessageBox(text, kInformation);
}

Secret QtHost::PasswordPrompt(std::string_view prompt, std::string_view title) {
  return AskForPassword(prompt, title);
}

void QtHost::EndProcess(int exitStatus) {
  posix::RunAbnormalEndDeletion();
  std::fflush(nullptr);
  _exit(exitStatus);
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
        std::make_unique<QtWindow>(*this, form,
                                   WindowServices{*web_, firstPaint_, watchdog_,
                                                  engineProbeInterval_, frames_, fill_.Regions()}));
    window = windows_.back().get();
    form.Attach(window);
    form.Load();
    // Unloaded within its own Load: never shown.
    if (Find(form) != window) return;
  }
  // Its captions are measured as it is shown.
  if (fonts_ != nullptr) fonts_->Wait();
  window->ShowWindow();
  // A second start raises the window shown last: the viewer once it replaces the splash.
  if (instanceLock_ && Find(form) == window) {
    PublishInstanceWindow(instanceLockPath_, *window->Widget());
  }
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
  return ownFile_;
}

std::string QtHost::WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) {
  return posix::IdentityFolder(posix::DefaultWorkingFolders(), identity, bytesNeeded);
}

std::string QtHost::MemoryWorkingFolder(std::string_view identity, std::int64_t bytesNeeded) {
  return posix::MemoryIdentityFolder(posix::DefaultMemoryFolders(), identity, bytesNeeded);
}

void QtHost::RemoveLeftCopies() {
  std::vector<std::string> folders = posix::DefaultWorkingFolders();
  for (std::string& folder : posix::DefaultMemoryFolders()) folders.push_back(std::move(folder));
  posix::RemoveLeftCopies(folders, posix::PrepareWorkingFolder(posix::DefaultInstanceFolder()));
}

void QtHost::DeleteAtAbnormalEnd(const std::string& path) {
  posix::DeleteAtAbnormalEnd(path);
}

Extent QtHost::AvailableScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect area = screen->availableGeometry();
  return {static_cast<double>(area.width()) * kTwipsPerPixel,
          static_cast<double>(area.height()) * kTwipsPerPixel};
}

void QtHost::DeleteFile(const std::string& path) {
  posix::DeleteFile(path);
}

void QtHost::FillWorkingCopy(const std::string&, std::int64_t position, std::int64_t size,
                             DigestCheck check) {
  // The copy's path is not needed: the viewer reads the region itself while the copy is written.
  fill_.Start(files_, position, size, std::move(check));
}

void QtHost::StopFillingWorkingCopy() {
  fill_.Stop();
}

void QtHost::EndForFailedFill(int failureNumber) {
  // A copy that can't be finished (a full disk) is the failure of the copy, whatever is shown
  // by now; the copy goes as the process ends. A document that is not the one published
  // (321: its digest differs) is shown no longer: the windows go before the message.
  if (failureNumber == err::kInvalidFormat) {
    for (const auto& window : windows_) window->Widget()->hide();
  }
  MessageBox(StartFailureMessage(StartStep::WorkingCopy, Failure(failureNumber)), kCritical);
  EndProcess(exit_status::kFailure);
}

void QtHost::EndForLostWebEngine() {
  // A web engine that ends under the splash page it shows fails the page, as one that can't be
  // started does; the copy goes as the process ends.
  MessageBox(StartFailureMessage(StartStep::SplashPage, WebEngineFailure()), kCritical);
  EndProcess(exit_status::kFailure);
}

void QtHost::ShellOpen(std::int64_t, std::string_view, std::string_view address) {
  OpenWebAddress(address);
}

std::optional<ReadingPlace> QtHost::RecallPlace(std::string_view identity) {
  return places_.Recall(identity);
}

void QtHost::KeepPlace(std::string_view identity, const ReadingPlace& place) {
  places_.Keep(identity, place);
}

bool QtHost::ReaderResumes() {
  return posix::ReaderPreferences(posix::ReaderPreferences::DefaultPath())
      .Truth(preference::kResume, true);
}

}  // namespace zarqenta::desktop

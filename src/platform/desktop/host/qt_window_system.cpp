#include "host/qt_window_system.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <string>

#include "engine/slow_document.h"
#include "host/qt_process.h"
#include "host/qt_window.h"
#include "host/twips.h"
#include "host/uncaught_failure.h"

namespace zarqenta::desktop {

namespace {

// The name the process was started under, for a process it starts of itself.
std::string ProgramName() {
  const QStringList arguments = QCoreApplication::arguments();
  return arguments.isEmpty() ? std::string("zarqenta") : arguments.front().toStdString();
}

}  // namespace

QtWindowSystem::QtWindowSystem(std::unique_ptr<WebViews> web, std::chrono::milliseconds engineBound,
                               std::chrono::milliseconds probeInterval,
                               const char* firstPaintSetting, FontWarmUp* fonts, QtProcess& process,
                               const RegionSource& regions)
    : web_(web ? std::move(web) : std::make_unique<WebModule>()),
      watchdog_(engineBound, EndForSlowDocument(ShowFromFreshProcess(ProgramName()))),
      probeInterval_(probeInterval),
      fonts_(fonts),
      firstPaint_(firstPaintSetting),
      process_(process),
      regions_(regions),
      context_(std::make_unique<QObject>()) {}

QtWindowSystem::~QtWindowSystem() {
  leaving_.clear();
  windows_.clear();
}

QtWindow* QtWindowSystem::Find(const Form& form) const {
  for (const auto& window : windows_) {
    if (&window->GetForm() == &form) return window.get();
  }
  return nullptr;
}

void QtWindowSystem::Start(Form& startup) {
  Show(startup);
}

void QtWindowSystem::Show(Form& form) {
  QtWindow* window = Find(form);
  if (window == nullptr) {
    windows_.push_back(std::make_unique<QtWindow>(
        *this, form,
        WindowServices{*web_, firstPaint_, watchdog_, probeInterval_, frames_, regions_}));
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
  if (Find(form) == window) process_.WindowShown(*window->Widget());
}

void QtWindowSystem::Unload(Form& form) {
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

Extent QtWindowSystem::AvailableScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect area = screen->availableGeometry();
  return {static_cast<double>(area.width()) * kTwipsPerPixel,
          static_cast<double>(area.height()) * kTwipsPerPixel};
}

void QtWindowSystem::WebEngineUnavailable() {
  // The handlers may load and unload windows: the forms are taken first.
  std::vector<Form*> forms;
  for (const auto& window : windows_) forms.push_back(&window->GetForm());
  for (Form* form : forms) {
    if (Find(*form) != nullptr) RunGuarded([form] { form->WebEngineUnavailable(); });
  }
}

void QtWindowSystem::HideAll() {
  for (const auto& window : windows_) window->Widget()->hide();
}

}  // namespace zarqenta::desktop

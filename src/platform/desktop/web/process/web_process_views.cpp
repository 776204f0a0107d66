/*
 * Starts a web process for a view and keeps hold of it until it has ended. NewView stores the
 * process in processes_ and gives its socket to a View, whose callbacks lead back here: lost and
 * unavailable reach the stored handlers, gone reaches LetGo. LetGo marks the process as leaving
 * and starts the timer, whose ticks run Reap until none is leaving.
 */
#include "web/process/web_process_views.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "web/process/web_process_view.h"

namespace zarqenta::desktop {

namespace {

// How often the web processes whose views went are looked at, and how many looks they are
// given to end of themselves before they are killed.
constexpr std::chrono::milliseconds kReapInterval{50};
// LetGo itself makes the first look, so the kill comes on the 19th tick after it, about 950 ms
// later, or sooner if other views go meanwhile.
constexpr int kLooksBeforeKill = 20;

// An unset variable and an empty one look the same to callers.
std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

[[noreturn]] void FailToStart() {
  throw WebEngineFailure();
}

}  // namespace

bool WebProcessesPossible() {
  const std::string_view asked = Variable("QT_QPA_PLATFORM");
  if (!asked.empty()) {
    // The first of a list is tried first; its arguments follow a colon.
    const std::string_view first = asked.substr(0, asked.find(';'));
    // "xcb:arg;wayland" gives "xcb" and passes; "wayland;xcb" does not, as only the first entry
    // counts.
    return first.substr(0, first.find(':')) == "xcb";
  }
  return !Variable("DISPLAY").empty() && Variable("WAYLAND_DISPLAY").empty() &&
         Variable("XDG_SESSION_TYPE") != "wayland";
}

WebProcessViews::WebProcessViews(std::string program, std::string name, std::string ownFile)
    : program_(std::move(program)),
      name_(std::move(name)),
      ownFile_(std::move(ownFile)),
      reaper_(std::make_unique<QTimer>()) {
  reaper_->setInterval(kReapInterval);
  connect(reaper_.get(), &QTimer::timeout, this, [this] { Reap(); });
}

// Defined here, where QTimer is a complete type, as destroying reaper_ needs.
WebProcessViews::~WebProcessViews() = default;

QWidget* WebProcessViews::NewView(QWidget* parent) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) FailToStart();
  posix::UniqueFd socket;
  std::unique_ptr<web_process::Process> process =
      web_process::Process::Start(program_.c_str(), name_.c_str(), ownFile_, socket);
  if (process == nullptr) FailToStart();
  // Taken before the move empties `process`. The pointer stays good when the vector grows, since
  // only the unique_ptr moves.
  web_process::Process* started = process.get();
  processes_.push_back(Started{std::move(process)});
  // The view belongs to its parent and may outlive this object; its callbacks then find `self`
  // null and do nothing.
  QPointer<WebProcessViews> self(this);
  return new web_process::View(parent, std::move(socket),
                               web_process::View::Events{
                                   .lost =
                                       [self] {
                                         if (self && self->lost_) self->lost_();
                                       },
                                   .unavailable =
                                       [self] {
                                         if (self && self->unavailable_) self->unavailable_();
                                       },
                                   .gone =
                                       [self, started] {
                                         if (self) self->LetGo(started);
                                       },
                               });
}

// `process` is only compared, not dereferenced: Reap may already have dropped it if it ended
// before its view went.
void WebProcessViews::LetGo(web_process::Process* process) {
  for (Started& started : processes_) {
    if (started.process.get() == process) {
      started.leaving = true;
      started.ticksLeft = kLooksBeforeKill;
    }
  }
  Reap();
  if (!processes_.empty()) reaper_->start();
}

void WebProcessViews::Reap() {
  for (Started& started : processes_) {
    if (!started.leaving || started.process->Ended()) continue;
    // A killed process stays in the list until Ended() reports it, so later looks may kill it
    // again.
    if (--started.ticksLeft <= 0) started.process->Kill();
  }
  // Also drops processes that ended while their view is still there.
  std::erase_if(processes_, [](Started& started) { return started.process->Ended(); });
  if (std::none_of(processes_.begin(), processes_.end(),
                   [](const Started& started) { return started.leaving; })) {
    reaper_->stop();
  }
}

}  // namespace zarqenta::desktop

#pragma once

// Web views each shown by a web process of its own (web_process.h): the web engine, and the
// helper processes it starts, end with the view. For a window system in which a window can hold
// another process's window: X11.

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/process/web_process.h"
#include "web/web_views.h"

class QTimer;

namespace zarqenta::desktop {

// Whether the application this process is about to make will be on X11, where views can be
// shown from web processes: the platform asked for is xcb or, when none is asked for, there is
// an X display and no sign of a Wayland session. Read before QApplication exists.
bool WebProcessesPossible();

class WebProcessViews : public QObject, public WebViews {
 public:
  // Views of web processes started from `program` (this executable) under the name `name`,
  // reading the splash page `ownFile` carries.
  WebProcessViews(std::string program, std::string name, std::string ownFile);
  // Ends the web processes still there.
  ~WebProcessViews() override;
  WebProcessViews(const WebProcessViews&) = delete;
  WebProcessViews& operator=(const WebProcessViews&) = delete;

  // Starts a web process for the view; fails with 429 when it can't be started or the
  // application is not on X11.
  QWidget* NewView(QWidget* parent) override;
  void WhenEngineLost(std::function<void()> handler) override { lost_ = std::move(handler); }
  void WhenEngineUnavailable(std::function<void()> handler) override {
    unavailable_ = std::move(handler);
  }

 private:
  struct Started {
    std::unique_ptr<web_process::Process> process;
    bool leaving = false;  // its view went: it ends of itself, or is killed after a bound
    int ticksLeft = 0;
  };

  void LetGo(web_process::Process* process);
  void Reap();

  std::string program_, name_, ownFile_;
  std::function<void()> lost_, unavailable_;
  std::vector<Started> processes_;
  std::unique_ptr<QTimer> reaper_;
};

}  // namespace zarqenta::desktop

#pragma once

// The windows on Qt: each form's window built from its design, shown, unloaded and let go of
// once control is back in the event loop, with what the windows share (the web engine, the
// watchdog on the PDF engine, the frames the window manager draws).

#include <QObject>
#include <chrono>
#include <memory>
#include <vector>

#include "base/host.h"
#include "bench/first_paint_report.h"
#include "engine/engine_watchdog.h"
#include "host/font_warm_up.h"
#include "host/window_frame.h"
#include "web/web_module.h"

namespace zarqenta::desktop {

class QtProcess;
class QtWindow;
class RegionSource;

class QtWindowSystem : public WindowSystem {
 public:
  // `web`: the web engine, or none for one of its own. `engineBound`, `probeInterval`,
  // `firstPaintSetting` and `fonts` as HostOptions gives them (qt_host.h). `process` is told of
  // each window shown; `regions` are what the PDF controls read of a copy being filled.
  QtWindowSystem(std::unique_ptr<WebViews> web, std::chrono::milliseconds engineBound,
                 std::chrono::milliseconds probeInterval, const char* firstPaintSetting,
                 FontWarmUp* fonts, QtProcess& process, const RegionSource& regions);
  ~QtWindowSystem() override;
  QtWindowSystem(const QtWindowSystem&) = delete;
  QtWindowSystem& operator=(const QtWindowSystem&) = delete;

  void Start(Form& startup) override;
  void Show(Form& form) override;
  void Unload(Form& form) override;
  Extent AvailableScreen() override;

  // Loaded windows.
  std::size_t WindowCount() const { return windows_.size(); }
  QtWindow* Find(const Form& form) const;
  // Hides every loaded window at once, for a run that ends showing nothing more.
  void HideAll();
  // Tells each loaded window's form that the web engine can't run here (Form's
  // WebEngineUnavailable), under the guard of an event.
  void WebEngineUnavailable();

  WebViews& Web() { return *web_; }

 private:
  std::unique_ptr<WebViews> web_;  // before the windows: their web views go first
  EngineWatchdog watchdog_;        // likewise: the windows' PDF views are watched until they go
  std::chrono::milliseconds probeInterval_;
  FontWarmUp* fonts_;
  FirstPaintReport firstPaint_;
  KnownFrames frames_;
  QtProcess& process_;
  const RegionSource& regions_;
  std::vector<std::unique_ptr<QtWindow>> windows_;  // loaded, in load order
  std::vector<std::unique_ptr<QtWindow>> leaving_;  // unloaded; their widgets go soon
  // The context of the queued calls: they go with the windows.
  std::unique_ptr<QObject> context_;
};

}  // namespace zarqenta::desktop

#pragma once

// A window of the program on Qt: a top-level widget built from the form's design, with its
// controls, its keys, its events and its late-bound members.

#include <QPointer>
#include <QSize>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/host.h"
#include "host/basic_controls.h"
#include "host/form_widget.h"
#include "host/qt_control.h"
#include "host/window_frame.h"

namespace zarqenta::desktop {

class EngineWatchdog;
class FirstPaintReport;
class RegionSource;
class WebViews;

// What a host lends each of its windows.
struct WindowServices {
  WebViews& web;                            // the web engine, for web browsers
  FirstPaintReport& firstPaint;             // for PDF controls
  EngineWatchdog& watchdog;                 // for PDF controls
  std::chrono::milliseconds probeInterval;  // how often they ask the engine (pdf_control.h)
  KnownFrames& frames;                      // the window manager's frames seen so far
  const RegionSource& regions;  // working copies read from the own file, for PDF controls
};

// A fixed window without a maximize button (the splash) refuses to be minimized, maximized or
// closed from its title bar; how fixed windows keep their size is window_frame.h.
class QtWindow : public Window, private FormWidgetEvents {
 public:
  QtWindow(WindowSystem& windows, Form& form, WindowServices services);
  ~QtWindow() override;
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;

  Form& GetForm() const { return form_; }
  QWidget* Widget() const { return widget_; }

  // Shows the window; the first time centred on the screen (when the design asks for it and
  // code has not placed it), followed by the first Resize.
  void ShowWindow();
  // Hides it for good and lets Qt delete the widget once control is back in the event loop
  // that is running now; events that still arrive are ignored.
  void Retire();

  // Window: the members base/component_contract.h gives a window.
  Value Get(std::string_view property) override;
  void Set(std::string_view property, const Value& value) override;
  Value Call(std::string_view method, std::span<const Value> args) override;
  Value Invoke(std::int32_t dispid, std::span<const Value> args) override;
  bool IsLine() const override { return false; }
  std::vector<Object*> Controls() override;
  Object& Control(std::string_view name) override;
  DocumentControl& Document(std::string_view name) override;

  // A note for the reader over the window's PDF view (page_overlay.h); false when it has none.
  bool ShowNote(const QString& text);

 private:
  struct ResizeKey {
    QSize client;
    bool minimized = false;
    bool operator==(const ResizeKey&) const = default;
  };

  // FormWidgetEvents
  void OnResized() override;
  void OnStateChanged() override;
  void OnFrameMayHaveChanged() override;
  void OnCloseRequested() override;
  bool OnCtrlWheel(int notches) override;
  bool OnKeyLeftOver(const QKeySequence& key) override;

  void BuildControls(WindowServices services);
  void BindKeys();
  void ToggleFullScreen();
  void ClickFromUser(const std::string& control);
  void ClickFromKey(const std::string& control);

  ResizeKey CurrentKey() const;
  void RaiseResize();
  void RaiseResizeIfChanged();
  void RaiseResizeFromQt();  // a size change Qt reported: through the guard
  void SetCaption(const std::string& caption);

  WindowSystem& windows_;
  Form& form_;
  const WindowDesign& design_;
  QPointer<FormWidget> widget_;
  WindowFrame frame_;
  ButtonFonts buttonFonts_;                           // of the command buttons among them
  std::vector<std::unique_ptr<QtControl>> controls_;  // in design order
  std::string caption_;
  std::string wheelUp_, wheelDown_;  // controls clicked by Ctrl+wheel
  std::vector<QKeySequence> leaveFullScreenKeys_;

  bool shown_ = false;    // shown at least once
  bool retired_ = false;  // unloaded; the widget goes soon
  bool placedByCode_ = false;
  std::optional<ResizeKey> lastRaised_;
};

}  // namespace zarqenta::desktop

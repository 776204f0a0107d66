#pragma once

// A window of the program on Qt: a top-level widget built from the form's design, with its
// controls, its keys and its events.

#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "base/host.h"
#include "qt_controls.h"

namespace zarqenta::desktop {

class QtHost;
class QtWindow;

// The top-level widget; hands its events to its window while the window is loaded.
class FormWidget : public QWidget {
  Q_OBJECT

 public:
  FormWidget(QtWindow* owner, Qt::WindowFlags flags);
  void Disown() { owner_ = nullptr; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QtWindow* owner_;
  int wheelRest_ = 0;
};

// Border styles on X11 and Wayland: a window manager offers maximize only on a window it may
// resize, so a fixed window with a maximize button (the viewer) is left resizable to it, and a
// size the user drags it to in its normal state is put back; its maximized, minimized and restored
// sizes come and go as usual. A fixed window without one (the splash) gets one fixed size, and
// refuses to be minimized, maximized or closed from its title bar.
class QtWindow : public Window {
 public:
  QtWindow(QtHost& host, Form& form);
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

  // Window
  Value Get(std::string_view property) override;
  void Set(std::string_view property, const Value& value) override;
  Value Call(std::string_view method, std::span<const Value> args) override;
  Value Invoke(std::int32_t dispid, std::span<const Value> args) override;
  bool IsLine() const override { return false; }
  std::vector<Object*> Controls() override;
  Object& Control(std::string_view name) override;

  // From the widget.
  void OnResized();
  void OnStateChanged();
  void OnFrameMayHaveChanged();
  void OnCloseRequested();
  bool OnCtrlWheel(int notches);

 private:
  struct ResizeKey {
    QSize client;
    bool minimized = false;
    bool operator==(const ResizeKey&) const = default;
  };

  void BuildControls();
  void BindKeys();
  void ClickFromUser(const std::string& control);
  void ClickFromKey(const std::string& control);

  bool Fixed() const;          // the user can't drag the edges
  bool KeepsMaximize() const;  // fixed, yet maximizes from its title bar
  bool NormalState() const;
  QMargins FrameMargins() const;
  QSize OuterSize() const;
  void SetOuter(int width, int height);  // -1 keeps a dimension
  void ApplyClientSize(QSize client);
  void CentreOnScreen();
  void SnapBackSoon();
  ResizeKey CurrentKey() const;
  void RaiseResize();
  void RaiseResizeIfChanged();
  void SetCaption(const std::string& caption);

  QtHost& host_;
  Form& form_;
  const WindowDesign& design_;
  QPointer<FormWidget> widget_;
  std::vector<std::unique_ptr<QtControl>> controls_;  // in design order
  std::string caption_;
  std::string wheelUp_, wheelDown_;  // controls clicked by Ctrl+wheel

  bool shown_ = false;    // shown at least once
  bool retired_ = false;  // unloaded; the widget goes soon
  bool placedByCode_ = false;
  int inCodeResize_ = 0;
  bool snapBackPending_ = false;
  std::optional<ResizeKey> lastRaised_;
  QSize normalClient_;            // the client size that code gave (normal state)
  QSize requestedOuter_{-1, -1};  // outer size that code asked for, per dimension
  QMargins assumedFrame_;         // the frame that size was applied with
};

}  // namespace zarqenta::desktop

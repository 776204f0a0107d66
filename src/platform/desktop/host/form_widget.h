#pragma once

// The top-level widget of a window: it hands the events its window acts on to whoever owns it.

#include <QKeySequence>
#include <QWidget>

namespace zarqenta::desktop {

// What a form widget tells its owner.
class FormWidgetEvents {
 public:
  // The widget's size changed (by code, the user or the window manager).
  virtual void OnResized() = 0;
  // It was minimized, maximized or restored.
  virtual void OnStateChanged() = 0;
  // It was moved, shown, activated or painted: the window manager's frame may have arrived.
  virtual void OnFrameMayHaveChanged() = 0;
  // Someone asked to close it; it stays open.
  virtual void OnCloseRequested() = 0;
  // A wheel turned `notches` while Ctrl was held (positive away from the user); true when
  // the owner took the turn.
  virtual bool OnCtrlWheel(int notches) = 0;
  // A key pressed that nothing inside the window took; true when the owner took it.
  virtual bool OnKeyLeftOver(const QKeySequence& key) = 0;

 protected:
  ~FormWidgetEvents() = default;
};

class FormWidget : public QWidget {
  Q_OBJECT

 public:
  FormWidget(FormWidgetEvents* owner, Qt::WindowFlags flags);
  // Events that arrive from now on go to no one.
  void Disown() { owner_ = nullptr; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  FormWidgetEvents* owner_;
  int wheelRest_ = 0;  // eighths of a degree not yet a whole notch
};

}  // namespace zarqenta::desktop

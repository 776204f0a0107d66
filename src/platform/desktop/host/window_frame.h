#pragma once

// A window's outer geometry on a window manager: the frame around its client area, the outer
// size code asks for, a fixed size held against the user's drags, and centring on the screen.

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <functional>

#include "base/design.h"

class QWidget;

namespace zarqenta::desktop {

// The frames the window manager put around the windows so far: one for windows with a control
// box, one for windows without. The first window of a kind is sized before its frame is known.
class KnownFrames {
 public:
  // Empty until one was seen.
  QMargins For(bool controlBox) const { return frames_[controlBox ? 1 : 0]; }
  void Remember(bool controlBox, QMargins frame) { frames_[controlBox ? 1 : 0] = frame; }

 private:
  QMargins frames_[2];
};

// Border styles on X11 and Wayland: a window manager offers maximize only on a window it may
// resize, so a fixed window with a maximize button (the viewer) is left resizable to it, and a
// size the user drags it to in its normal state is put back; its maximized, minimized and restored
// sizes come and go as usual. A fixed window without one (the splash) gets one fixed size.
class WindowFrame {
 public:
  // Gives the top-level widget the design's client size.
  WindowFrame(QWidget& widget, const WindowDesign& design, KnownFrames& known);
  WindowFrame(const WindowFrame&) = delete;
  WindowFrame& operator=(const WindowFrame&) = delete;

  // Neither minimized, maximized nor full screen.
  bool NormalState() const;
  // The frame around the client area: the window manager's, once the window is shown and has
  // one, else the one last seen around a window of the same kind.
  QMargins Margins() const;
  QSize OuterSize() const;

  // The outer size code gives, in pixels; -1 keeps a dimension. Fails with 384 unless the
  // window is in its normal state.
  void SetOuterSize(int width, int height);
  // Moves the window's outer corner to where code says; fails with 384 likewise.
  void MoveTo(QPoint place);
  // Centres the window on the primary screen, its title bar on the screen.
  void CentreOnScreen();

  // Whether the size the widget has now is one code is applying.
  bool InCodeResize() const { return inCodeResize_ > 0; }
  // A size the user gave the window. A fixed window's size in its normal state is put back a
  // moment later, and `resized` is called then: true when that is so.
  bool PutBackDraggedSize(std::function<void()> resized);
  // The window's state changed: out of its normal state, an outer size code gave lapses.
  void StateChanged();
  // The window manager's frame may have arrived or changed: it is remembered, and where code
  // gave an outer size before the frame was known, the client area makes room for the frame.
  // True when the client size changed.
  bool FollowFrame();

 private:
  bool Fixed() const;          // the user can't drag the edges
  bool KeepsMaximize() const;  // fixed, yet maximizes from its title bar
  void CheckNormalState() const;
  void ApplyClientSize(QSize client);
  QSize ClientFor(QSize outer, QMargins frame) const;  // -1 keeps a dimension
  // The outer corner that centres an outer size on the screen's available area.
  QPoint CentredPlace(QSize outer);
  // With the frame known at last: the window inside the screen's available area (smaller, when
  // it may be resized) and centred if it was to be; true when its client size changed.
  bool FitToScreen(QMargins frame);

  QWidget& widget_;
  const WindowDesign& design_;
  KnownFrames& known_;
  int inCodeResize_ = 0;
  bool putBackPending_ = false;
  bool centrePending_ = false;    // centred before it showed: again once the frame is known
  bool firstFrame_ = true;        // no frame seen around the window yet
  QSize normalClient_;            // the client size that code gave (normal state)
  QSize requestedOuter_{-1, -1};  // outer size that code asked for, per dimension
  QMargins assumedFrame_;         // the frame that size was applied with
};

}  // namespace zarqenta::desktop

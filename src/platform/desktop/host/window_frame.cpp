#include "host/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "base/failure.h"
#include "host/twips.h"

namespace zarqenta::desktop {

namespace {

// How long a size the user dragged a fixed window to may stand before it is put back: long
// enough for the window manager's word that the window was maximized to arrive first.
constexpr int kPutBackMs = 150;

}  // namespace

WindowFrame::WindowFrame(QWidget& widget, const WindowDesign& design, KnownFrames& known)
    : widget_(widget), design_(design), known_(known), assumedFrame_(known.For(design.controlBox)) {
  ApplyClientSize(QSize(std::max(0, PixelsFromTwips(design_.clientWidth)),
                        std::max(0, PixelsFromTwips(design_.clientHeight))));
}

bool WindowFrame::Fixed() const {
  return design_.border == BorderStyle::FixedSingle;
}

bool WindowFrame::KeepsMaximize() const {
  return Fixed() && design_.controlBox && design_.maxButton;
}

bool WindowFrame::NormalState() const {
  return (widget_.windowState() &
          (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
}

void WindowFrame::CheckNormalState() const {
  if (!NormalState()) throw Failure(err::kCantSizeMinimized);
}

QMargins WindowFrame::Margins() const {
  if (widget_.isVisible() && widget_.windowHandle() != nullptr) {
    QMargins frame = widget_.windowHandle()->frameMargins();
    if (!frame.isNull()) return frame;
  }
  return known_.For(design_.controlBox);
}

QSize WindowFrame::OuterSize() const {
  return widget_.size().grownBy(Margins());
}

void WindowFrame::ApplyClientSize(QSize client) {
  ++inCodeResize_;
  if (Fixed() && !KeepsMaximize()) {
    // Nothing to maximize: the window manager may know it as a window of one size.
    widget_.setFixedSize(client);
  } else {
    widget_.resize(client);
  }
  --inCodeResize_;
  normalClient_ = client;
}

QSize WindowFrame::ClientFor(QSize outer, QMargins frame) const {
  QSize client = widget_.size();
  if (outer.width() >= 0) {
    client.setWidth(std::max(0, outer.width() - frame.left() - frame.right()));
  }
  if (outer.height() >= 0) {
    client.setHeight(std::max(0, outer.height() - frame.top() - frame.bottom()));
  }
  return client;
}

void WindowFrame::SetOuterSize(int width, int height) {
  CheckNormalState();
  QMargins frame = Margins();
  if (width >= 0) requestedOuter_.setWidth(width);
  if (height >= 0) requestedOuter_.setHeight(height);
  QSize client = ClientFor(QSize(width, height), frame);
  assumedFrame_ = frame;
  ApplyClientSize(client);
}

void WindowFrame::MoveTo(QPoint place) {
  CheckNormalState();
  widget_.move(place);
}

QPoint WindowFrame::CentredPlace(QSize outer) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return widget_.pos();
  const QRect area = screen->availableGeometry();
  QPoint place(area.x() + (area.width() - outer.width()) / 2,
               area.y() + (area.height() - outer.height()) / 2);
  // The title bar stays on the screen.
  place.setX(std::max(place.x(), area.x()));
  place.setY(std::max(place.y(), area.y()));
  return place;
}

void WindowFrame::CentreOnScreen() {
  if (QGuiApplication::primaryScreen() == nullptr) return;
  widget_.move(CentredPlace(OuterSize()));
  // Centred again once the window manager's frame is known: the window was measured with the
  // frame assumed, and a window whose native window was made before it showed (the splash
  // window, for the page it embeds) is mapped where that window was made.
  centrePending_ = !widget_.isVisible();
}

bool WindowFrame::FitToScreen(QMargins frame) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || !NormalState()) return false;
  const QRect area = screen->availableGeometry();
  QSize outer = widget_.size().grownBy(frame);
  bool resized = false;
  if ((outer.width() > area.width() || outer.height() > area.height()) &&
      (!Fixed() || KeepsMaximize())) {
    // The frame makes the window larger than the screen's free part: the client area gives way.
    const QSize client = ClientFor(
        QSize(std::min(outer.width(), area.width()), std::min(outer.height(), area.height())),
        frame);
    ApplyClientSize(client);
    outer = client.grownBy(frame);
    resized = true;
  }
  if (centrePending_) {
    centrePending_ = false;
    widget_.windowHandle()->setFramePosition(CentredPlace(outer));
  } else if (resized) {
    QPoint place = widget_.pos();
    place.setX(
        std::clamp(place.x(), area.x(), std::max(area.x(), area.right() + 1 - outer.width())));
    place.setY(
        std::clamp(place.y(), area.y(), std::max(area.y(), area.bottom() + 1 - outer.height())));
    widget_.move(place);
  }
  return resized;
}

bool WindowFrame::PutBackDraggedSize(std::function<void()> resized) {
  if (!KeepsMaximize() || !NormalState() || widget_.size() == normalClient_) return false;
  // The user dragged an edge of a window that has a fixed size: it goes back, and its
  // controls stay as they are meanwhile.
  if (putBackPending_) return true;
  putBackPending_ = true;
  QTimer::singleShot(kPutBackMs, &widget_, [this, resized = std::move(resized)] {
    putBackPending_ = false;
    if (!NormalState() || widget_.size() == normalClient_) return;
    ++inCodeResize_;
    widget_.resize(normalClient_);
    --inCodeResize_;
    resized();
  });
  return true;
}

void WindowFrame::StateChanged() {
  if (!NormalState()) requestedOuter_ = QSize(-1, -1);
}

bool WindowFrame::FollowFrame() {
  if (!widget_.isVisible() || widget_.windowHandle() == nullptr) return false;
  QMargins frame = widget_.windowHandle()->frameMargins();
  if (frame.isNull()) return false;
  known_.Remember(design_.controlBox, frame);
  bool resized = false;
  if (frame != assumedFrame_) {
    // An outer size that code gave before the frame was known: the client area makes room for
    // the frame now, so that the outer size is the one asked for.
    assumedFrame_ = frame;
    if ((requestedOuter_.width() >= 0 || requestedOuter_.height() >= 0) && NormalState()) {
      const QSize client = ClientFor(requestedOuter_, frame);
      if (client != widget_.size()) {
        ApplyClientSize(client);
        resized = true;
      }
    }
  }
  if (firstFrame_) {
    // The first frame the window shows with: the window and its frame on the screen.
    firstFrame_ = false;
    resized = FitToScreen(frame) || resized;
  }
  return resized;
}

}  // namespace zarqenta::desktop

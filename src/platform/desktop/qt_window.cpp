/*
 * Puts one form on the screen as a top-level Qt widget and carries events between the two.
 * Construction sizes the widget, builds the controls and then binds their shortcut keys. Widget
 * events reach the window through FormWidget's overrides; the window filters them by its state and
 * passes clicks, resizes and close requests on through the host's Dispatch. Sizes that code sets
 * are outer sizes, turned into client areas with the frame margins and corrected if the real frame
 * proves different. Handlers check retired_, since a form can be unloaded from within its own
 * event.
 */
#include "qt_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "pdf_view.h"
#include "qt_host.h"

namespace zarqenta::desktop {

namespace {

constexpr char kWheelUp[] = "Ctrl+WheelUp";
constexpr char kWheelDown[] = "Ctrl+WheelDown";

// How long a size the user dragged a fixed window to may stand before it is put back: long
// enough for the window manager's word that the window was maximized to arrive first.
constexpr int kSnapBackMs = 150;

// The minimize and maximize buttons count only together with a control box; OnStateChanged refuses
// states by the same pairing.
Qt::WindowFlags FlagsFor(const WindowDesign& design) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (design.controlBox) {
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (design.minButton) flags |= Qt::WindowMinimizeButtonHint;
    if (design.maxButton) flags |= Qt::WindowMaximizeButtonHint;
  }
  return flags;
}

// A caption shown as given: Qt reads "[*]" in a title as the modified-mark placeholder, and
// "[*][*]" as the text "[*]".
QString TitleFor(const std::string& caption) {
  QString title = QString::fromStdString(caption);
  title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  return title;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The widget

FormWidget::FormWidget(QtWindow* owner, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), owner_(owner) {}

bool FormWidget::event(QEvent* event) {
  // A deferred delete ends this object inside the call below: nothing may follow it.
  QEvent::Type type = event->type();
  if (type == QEvent::DeferredDelete) return QWidget::event(event);
  bool result = QWidget::event(event);
  switch (type) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::Paint:
      // The window manager's frame arrives some time after the window is mapped.
      if (owner_ != nullptr) owner_->OnFrameMayHaveChanged();
      break;
    default:
      break;
  }
  return result;
}

void FormWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (owner_ != nullptr) owner_->OnResized();
}

void FormWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && owner_ != nullptr) owner_->OnStateChanged();
}

void FormWidget::closeEvent(QCloseEvent* event) {
  // The window goes only through Unload, which removes it.
  event->ignore();
  if (owner_ != nullptr) owner_->OnCloseRequested();
}

void FormWidget::wheelEvent(QWheelEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) && owner_ != nullptr) {
    // Fine-grained wheels send parts of a notch, so the rest is carried over: three events of 50
    // give 50, 100, then 150, which is one notch with 30 left. Division rounds toward zero, so
    // -150 gives -1 and leaves -30.
    wheelRest_ += event->angleDelta().y();
    int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    // A part of a notch is accepted too, so it does not scroll anything while the rest builds up.
    if (notches == 0 || owner_->OnCtrlWheel(notches)) {
      event->accept();
      return;
    }
  }
  // Without Ctrl, or with no control bound to the wheel, the carried part is dropped so that it
  // can't count toward a later zoom gesture.
  wheelRest_ = 0;
  QWidget::wheelEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The window

QtWindow::QtWindow(QtHost& host, Form& form) : host_(host), form_(form), design_(form.Design()) {
  widget_ = new FormWidget(this, FlagsFor(design_));
  widget_->setObjectName(QString::fromStdString(design_.name));
  // Kept as given, without the escaping of TitleFor, so that reading Caption returns what was set.
  caption_ = design_.caption;
  widget_->setWindowTitle(TitleFor(caption_));
  ApplyClientSize(QSize(std::max(0, PixelsFromTwips(design_.clientWidth)),
                        std::max(0, PixelsFromTwips(design_.clientHeight))));
  // The frame reckoned with until the real one is known; OnFrameMayHaveChanged compares against
  // it.
  assumedFrame_ = host_.KnownFrame(design_.controlBox);
  BuildControls();
  BindKeys();
}

QtWindow::~QtWindow() {
  // The controls go while the window widget, the ancestor of their widgets, still exists.
  controls_.clear();
  if (widget_ != nullptr) {
    widget_->Disown();
    // Retire has already queued the deletion with deleteLater, so only a window that was never
    // retired deletes its widget here.
    if (!retired_) delete widget_;
  }
}

void QtWindow::BuildControls() {
  // Every control is made on the window first, then put into its container: a design may name
  // a container after the controls it holds.
  for (const ControlDesign& design : design_.controls) {
    std::unique_ptr<QtControl> control;
    switch (design.kind) {
      case ControlKind::PictureBox:
        control = std::make_unique<PictureBox>(design, widget_);
        break;
      case ControlKind::CommandButton:
        control = std::make_unique<CommandButton>(
            design, widget_, [this, name = design.name] { ClickFromUser(name); });
        break;
      case ControlKind::WebBrowser:
        control = std::make_unique<WebBrowser>(design, widget_, host_.Web());
        break;
      case ControlKind::PdfControl: {
        auto pdf = std::make_unique<PdfControl>(design, widget_, host_.FirstPaint());
        // Ctrl+wheel over the PDF view takes the same path as over the form, so both click the
        // same control.
        pdf->View().onCtrlWheel = [this](int notches) { return OnCtrlWheel(notches); };
        control = std::move(pdf);
        break;
      }
      case ControlKind::Line:
        control = std::make_unique<LineControl>(design, widget_);
        break;
    }
    controls_.push_back(std::move(control));
  }
  for (const auto& control : controls_) {
    const std::string& container = control->Design().container;
    if (!container.empty()) {
      for (const auto& other : controls_) {
        if (other != control && SameName(other->Name(), container)) {
          // Must come before placing and showing: the geometry is relative to the container, and
          // setParent hides the widget. A container name that matches no other control leaves the
          // control directly on the window.
          control->Widget()->setParent(other->Widget());
          break;
        }
      }
    }
    control->PlaceAtDesign();
    control->Widget()->show();
  }
}

void QtWindow::BindKeys() {
  for (const auto& control : controls_) {
    for (const std::string& key : control->Design().shortcuts) {
      // The two wheel names are no key sequences for QShortcut, so the control's name is kept for
      // OnCtrlWheel. If several controls claim the same wheel direction, the last one wins.
      if (key == kWheelUp) {
        wheelUp_ = control->Name();
      } else if (key == kWheelDown) {
        wheelDown_ = control->Name();
      } else {
        QKeySequence sequence(QString::fromStdString(key), QKeySequence::PortableText);
        if (sequence.isEmpty()) continue;
        auto* shortcut = new QShortcut(sequence, widget_);
        // Active wherever the focus is within this window, a child such as the PDF view included.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, widget_,
                         [this, name = control->Name()] { ClickFromKey(name); });
      }
    }
  }
}

void QtWindow::ClickFromUser(const std::string& control) {
  if (retired_) return;
  // The name is captured by reference, so it must stay alive until Dispatch has run the call.
  host_.Dispatch([this, &control] { form_.Click(control); });
}

void QtWindow::ClickFromKey(const std::string& control) {
  if (retired_) return;
  // A key acts only as its control would: a hidden or disabled control takes no clicks.
  for (const auto& c : controls_) {
    if (c->Name() == control) {
      // isVisibleTo looks at the containers in between as well, so a button inside a hidden
      // picture box takes no key, even though it was not hidden itself.
      if (!c->Widget()->isVisibleTo(widget_) || !c->Widget()->isEnabled()) return;
      break;
    }
  }
  ClickFromUser(control);
}

// Clicks the bound control once per notch, so 3 notches are three clicks, and stops if one of them
// unloads the form. Returns false when nothing is bound, which lets the caller treat the event as
// ordinary scrolling.
bool QtWindow::OnCtrlWheel(int notches) {
  const std::string& control = notches > 0 ? wheelUp_ : wheelDown_;
  if (control.empty() || retired_) return false;
  for (int i = std::abs(notches); i > 0 && !retired_; --i) ClickFromKey(control);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Showing, hiding, size

bool QtWindow::Fixed() const {
  return design_.border == BorderStyle::FixedSingle;
}

// Such a window can't be given a fixed size in Qt, as that could keep the window manager from
// maximizing it. It stays resizable instead, and OnResized undoes what the user drags.
bool QtWindow::KeepsMaximize() const {
  return Fixed() && design_.controlBox && design_.maxButton;
}

bool QtWindow::NormalState() const {
  return (widget_->windowState() &
          (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
}

QMargins QtWindow::FrameMargins() const {
  // Margins that are all zero are taken as not yet reported. The host's remembered frame for
  // windows with the same control box setting then stands in.
  if (widget_->isVisible() && widget_->windowHandle() != nullptr) {
    QMargins frame = widget_->windowHandle()->frameMargins();
    if (!frame.isNull()) return frame;
  }
  return host_.KnownFrame(design_.controlBox);
}

QSize QtWindow::OuterSize() const {
  QMargins frame = FrameMargins();
  return widget_->size().grownBy(frame);
}

void QtWindow::ApplyClientSize(QSize client) {
  // While the count is above zero OnResized ignores resize events. Otherwise it would compare the
  // new size with the old normalClient_, take it for a user's drag and snap it back. Callers raise
  // Resize themselves where it is due.
  ++inCodeResize_;
  if (Fixed() && !KeepsMaximize()) {
    // Nothing to maximize: the window manager may know it as a window of one size.
    widget_->setFixedSize(client);
  } else {
    widget_->resize(client);
  }
  --inCodeResize_;
  normalClient_ = client;
}

// A negative width or height leaves that dimension alone. With a frame of 1 pixel on each side, a
// width of 500 gives a client width of 498; a width smaller than the frame gives 0.
void QtWindow::SetOuter(int width, int height) {
  if (!NormalState()) {
    throw Failure(kCantSizeMinimized,
                  "A form can't be moved or sized while minimized or maximized");
  }
  QMargins frame = FrameMargins();
  QSize client = widget_->size();
  if (width >= 0) {
    client.setWidth(std::max(0, width - frame.left() - frame.right()));
    requestedOuter_.setWidth(width);
  }
  if (height >= 0) {
    client.setHeight(std::max(0, height - frame.top() - frame.bottom()));
    requestedOuter_.setHeight(height);
  }
  // Records which frame the client area was worked out with, so that a different real frame
  // triggers the correction later.
  assumedFrame_ = frame;
  ApplyClientSize(client);
  // Inside the write, as code expects.
  RaiseResizeIfChanged();
}

void QtWindow::CentreOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect area = screen->availableGeometry();
  QSize outer = OuterSize();
  // On an area 1920 wide starting at 0, a window 400 wide goes to 760. One 2000 wide would go to
  // -40, which the lines below raise to 0.
  QPoint place(area.x() + (area.width() - outer.width()) / 2,
               area.y() + (area.height() - outer.height()) / 2);
  // The title bar stays on the screen.
  place.setX(std::max(place.x(), area.x()));
  place.setY(std::max(place.y(), area.y()));
  widget_->move(place);
}

void QtWindow::ShowWindow() {
  if (retired_) return;
  if (shown_) {
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
    return;
  }
  if (design_.centerOnScreen && !placedByCode_) CentreOnScreen();
  widget_->show();
  // Set after show(), so resize and state events during the first showing are ignored and the form
  // gets its first Resize from the call below.
  shown_ = true;
  RaiseResize();
}

void QtWindow::Retire() {
  retired_ = true;
  if (widget_ == nullptr) return;
  // Disowned before it is hidden, so that events caused by hiding no longer reach this window. The
  // deletion waits for the event loop because the widget may be in the middle of handling the
  // event that led here.
  widget_->Disown();
  widget_->hide();
  widget_->deleteLater();
}

QtWindow::ResizeKey QtWindow::CurrentKey() const {
  // The minimized state is part of the key because minimizing may leave the widget's size
  // unchanged and must still raise Resize.
  return ResizeKey{widget_->size(), (widget_->windowState() & Qt::WindowMinimized) != 0};
}

void QtWindow::RaiseResize() {
  // Stored before the handler runs: a handler that writes the size the form already has then
  // raises nothing further, instead of calling itself without end.
  lastRaised_ = CurrentKey();
  form_.Resize();
}

void QtWindow::RaiseResizeIfChanged() {
  if (retired_ || (lastRaised_ && *lastRaised_ == CurrentKey())) return;
  RaiseResize();
}

void QtWindow::OnResized() {
  if (!shown_ || retired_ || inCodeResize_ > 0) return;
  if (KeepsMaximize() && NormalState() && widget_->size() != normalClient_) {
    // The user dragged an edge of a window that has a fixed size: it goes back, and its
    // controls stay as they are meanwhile.
    SnapBackSoon();
    return;
  }
  host_.Dispatch([this] { RaiseResizeIfChanged(); });
}

void QtWindow::OnStateChanged() {
  if (!shown_ || retired_) return;
  Qt::WindowStates state = widget_->windowState();
  bool refused = ((state & Qt::WindowMinimized) && !(design_.controlBox && design_.minButton)) ||
                 ((state & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                  !(design_.controlBox && design_.maxButton));
  if (refused) {
    // Some window managers offer these on any window; a window without the button takes
    // its normal state back.
    QTimer::singleShot(0, widget_, [this] {
      if (!retired_) widget_->setWindowState(Qt::WindowNoState);
    });
    // No Resize for a refused state. Going back to normal calls this method again, and that call
    // raises one only if the size or minimized state differs from the last one raised.
    return;
  }
  // Once the window is minimized or maximized, an outer size asked for earlier no longer counts;
  // -1 means not asked for.
  if (!NormalState()) requestedOuter_ = QSize(-1, -1);
  host_.Dispatch([this] { RaiseResizeIfChanged(); });
}

void QtWindow::SnapBackSoon() {
  // One timer at a time: further resize events during the wait neither add a timer nor prolong it.
  if (snapBackPending_) return;
  snapBackPending_ = true;
  QTimer::singleShot(kSnapBackMs, widget_, [this] {
    snapBackPending_ = false;
    // Checked again after the wait: if the window was maximized meanwhile, its size is left alone.
    if (retired_ || !NormalState() || widget_->size() == normalClient_) return;
    ++inCodeResize_;
    widget_->resize(normalClient_);
    --inCodeResize_;
    host_.Dispatch([this] { RaiseResizeIfChanged(); });
  });
}

// Runs on each paint and move too, so it leaves early when the frame is the one already reckoned
// with. Example: code set a width of 500 while the frame was taken as zero, giving a client width
// of 500; a real frame of 5 on each side makes it 490.
void QtWindow::OnFrameMayHaveChanged() {
  if (!shown_ || retired_ || !widget_->isVisible() || widget_->windowHandle() == nullptr) return;
  QMargins frame = widget_->windowHandle()->frameMargins();
  if (frame.isNull()) return;
  // Lets windows with the same control box setting start from this frame before their own is
  // known.
  host_.RememberFrame(design_.controlBox, frame);
  if (frame == assumedFrame_) return;
  // An outer size that code gave before the frame was known: the client area makes room for
  // the frame now, so that the outer size is the one asked for.
  QSize wanted = requestedOuter_;
  assumedFrame_ = frame;
  if ((wanted.width() < 0 && wanted.height() < 0) || !NormalState()) return;
  QSize client = widget_->size();
  if (wanted.width() >= 0)
    client.setWidth(std::max(0, wanted.width() - frame.left() - frame.right()));
  if (wanted.height() >= 0) {
    client.setHeight(std::max(0, wanted.height() - frame.top() - frame.bottom()));
  }
  if (client == widget_->size()) return;
  ApplyClientSize(client);
  host_.Dispatch([this] { RaiseResizeIfChanged(); });
}

void QtWindow::OnCloseRequested() {
  if (retired_) return;
  // A window without a control box offers no way to close it from its title bar; a request
  // to close it from elsewhere (a window manager's key) is refused likewise.
  if (!design_.controlBox) return;
  // The close event itself was ignored, so the window stays if the form's unloading does not go
  // through.
  host_.Dispatch([this] { host_.Unload(form_); });
}

// ---------------------------------------------------------------------------------------------
// Late-bound access

void QtWindow::SetCaption(const std::string& caption) {
  caption_ = caption;
  widget_->setWindowTitle(TitleFor(caption_));
}

Value QtWindow::Get(std::string_view property) {
  if (SameName(property, "Caption")) return Value::Text(caption_);
  if (SameName(property, "Name")) return Value::Text(design_.name);
  if (SameName(property, "Left")) return TwipsFromPixels(widget_->frameGeometry().x());
  if (SameName(property, "Top")) return TwipsFromPixels(widget_->frameGeometry().y());
  if (SameName(property, "Width")) return TwipsFromPixels(OuterSize().width());
  if (SameName(property, "Height")) return TwipsFromPixels(OuterSize().height());
  if (SameName(property, "ScaleWidth")) return TwipsFromPixels(widget_->width());
  if (SameName(property, "ScaleHeight")) return TwipsFromPixels(widget_->height());
  if (SameName(property, "Visible")) return Value::Boolean(widget_->isVisible());
  if (SameName(property, "MDIChild")) return Value::Boolean(design_.mdiChild);
  if (SameName(property, "hWnd")) {
    // The identifier is cut to its low 32 bits; one above 0x7FFFFFFF reads as a negative number.
    return Value::Int32(static_cast<std::int32_t>(static_cast<std::uint32_t>(widget_->winId())));
  }
  FailNoSuchMember();
}

void QtWindow::Set(std::string_view property, const Value& value) {
  if (SameName(property, "Caption")) {
    SetCaption(value.ToText());
  } else if (SameName(property, "Left") || SameName(property, "Top")) {
    int place = PlaceFromValue(value);
    if (!NormalState()) {
      throw Failure(kCantSizeMinimized,
                    "A form can't be moved or sized while minimized or maximized");
    }
    QPoint at = widget_->pos();
    (SameName(property, "Left") ? at.rx() : at.ry()) = place;
    widget_->move(at);
    // Setting either coordinate is enough to keep the first ShowWindow from centring the form.
    placedByCode_ = true;
  } else if (SameName(property, "Width")) {
    SetOuter(SizeFromValue(value), -1);
  } else if (SameName(property, "Height")) {
    SetOuter(-1, SizeFromValue(value));
  } else if (SameName(property, "Visible")) {
    bool visible = value.ToBoolean();
    // Writing the current value does nothing; in particular, True on a visible form neither raises
    // nor activates it.
    if (visible == widget_->isVisible()) return;
    if (visible) {
      ShowWindow();
    } else {
      // Hiding keeps the form loaded, with its controls and state; only Unload removes it.
      widget_->hide();
    }
  } else if (SameName(property, "ScaleWidth") || SameName(property, "ScaleHeight") ||
             SameName(property, "Name") || SameName(property, "MDIChild") ||
             SameName(property, "hWnd")) {
    FailReadOnly();
  } else {
    FailNoSuchMember();
  }
}

Value QtWindow::Call(std::string_view, std::span<const Value>) {
  FailNoSuchMember();
}

Value QtWindow::Invoke(std::int32_t, std::span<const Value>) {
  FailNoSuchMember();
}

// The pointers stay owned by the window and are valid no longer than it is. They come in the order
// of the design.
std::vector<Object*> QtWindow::Controls() {
  std::vector<Object*> all;
  all.reserve(controls_.size());
  for (const auto& control : controls_) all.push_back(control.get());
  return all;
}

Object& QtWindow::Control(std::string_view name) {
  for (const auto& control : controls_) {
    if (SameName(control->Name(), name)) return *control;
  }
  FailNoSuchMember();
}

}  // namespace zarqenta::desktop

/*
 * Builds a top-level widget and its controls from a form's design, then carries events between Qt
 * and the form. Clicks, shortcuts and Ctrl+wheel end in the form's Click or KeyDown; size and
 * state changes end in its Resize, raised from Qt only when the client size or minimized state
 * differs from the last one raised. Two flags steer this: size and state events count from the
 * first showing on, and nearly all handlers stop once the window is retired. Code reaches the same
 * window by property name through Get and Set, with places and sizes in twips.
 */
#include "host/qt_window.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "base/component_contract.h"
#include "base/reader_keys.h"
#include "document/pdf_view.h"
#include "host/basic_controls.h"
#include "host/pdf_control.h"
#include "host/twips.h"
#include "host/uncaught_failure.h"
#include "host/web_browser_control.h"
#include "reader/reader_tools.h"

namespace zarqenta::desktop {

namespace {

constexpr char kWheelUp[] = "Ctrl+WheelUp";
constexpr char kWheelDown[] = "Ctrl+WheelDown";

// CustomizeWindowHint turns off Qt's default title bar hints, so a button is offered only when
// named here. Without a control box the minimize and maximize settings of the design count for
// nothing.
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

QtWindow::QtWindow(WindowSystem& windows, Form& form, WindowServices services)
    : windows_(windows),
      form_(form),
      design_(form.Design()),
      widget_(new FormWidget(this, FlagsFor(design_))),
      frame_(*widget_, design_, services.frames),
      caption_(design_.caption) {
  widget_->setObjectName(QString::fromStdString(design_.name));
  widget_->setWindowTitle(TitleFor(caption_));
  // The controls come first, because BindKeys walks them to find their shortcuts and wheel keys.
  BuildControls(services);
  BindKeys();
}

QtWindow::~QtWindow() {
  // The controls go while the widget they were made on still stands.
  controls_.clear();
  if (widget_ != nullptr) {
    widget_->Disown();
    // A retired widget was already handed to deleteLater, so deleting it here as well would take
    // it from under the event loop.
    if (!retired_) delete widget_;
  }
}

// ---------------------------------------------------------------------------------------------
// Controls and keys

void QtWindow::BuildControls(WindowServices services) {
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
            design, widget_, buttonFonts_, [this, name = design.name] { ClickFromUser(name); });
        break;
      case ControlKind::WebBrowser:
        control = std::make_unique<WebBrowser>(design, widget_, services.web);
        break;
      case ControlKind::PdfControl: {
        auto pdf =
            std::make_unique<PdfControl>(design, widget_, services.firstPaint, services.watchdog,
                                         services.probeInterval, services.regions);
        // The wheel over the PDF view takes the same path as the wheel over the rest of the
        // window.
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
        // A control that names itself as container is not made its own parent. When no control has
        // the container's name, it stays directly on the window.
        if (other != control && SameMemberName(other->Name(), container)) {
          control->Widget()->setParent(other->Widget());
          break;
        }
      }
    }
    // Placing and showing come after the change of parent, since Qt's setParent moves a widget to
    // the new parent's corner and hides it.
    control->PlaceAtDesign();
    control->Widget()->show();
  }
}

void QtWindow::BindKeys() {
  for (const auto& control : controls_) {
    for (const std::string& key : control->Design().shortcuts) {
      // The two wheel names are no key sequences Qt knows, so they are taken out before parsing.
      // If several controls name the same wheel direction, the last in design order gets it.
      if (key == kWheelUp) {
        wheelUp_ = control->Name();
      } else if (key == kWheelDown) {
        wheelDown_ = control->Name();
      } else {
        QKeySequence sequence(QString::fromStdString(key), QKeySequence::PortableText);
        if (sequence.isEmpty()) continue;
        auto* shortcut = new QShortcut(sequence, widget_);
        shortcut->setContext(Qt::WindowShortcut);
        // With the widget as context, the connection ends when the widget does, so the captured
        // pointer is not used through it afterwards.
        QObject::connect(shortcut, &QShortcut::activated, widget_,
                         [this, name = control->Name()] { ClickFromKey(name); });
      }
    }
  }
  for (const std::string& key : design_.keys) {
    QKeySequence sequence(QString::fromStdString(key), QKeySequence::PortableText);
    if (sequence.isEmpty()) continue;
    auto* shortcut = new QShortcut(sequence, widget_);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, widget_, [this, key] {
      if (!retired_) RunGuarded([this, &key] { form_.KeyDown(key); });
    });
  }
  // The frame's keys of the reader-key table: full screen, as a window that may be maximized
  // is, and laid out at that size as on any maximize.
  if (design_.controlBox && design_.maxButton) {
    for (const ReaderKey& key : ReaderKeys()) {
      if (ActionInfo(key.action).place != ActionPlace::Frame) continue;
      const QKeySequence sequence(QString::fromStdString(KeyText(key)), QKeySequence::PortableText);
      if (key.action == ReaderAction::LeaveFullScreen) {
        // Not a shortcut, which would take Escape from the find bar and the other fields: the
        // window has it when nothing inside took it (FormWidget's keys left over).
        leaveFullScreenKeys_.push_back(sequence);
        continue;
      }
      auto* shortcut = new QShortcut(sequence, widget_);
      shortcut->setContext(Qt::WindowShortcut);
      QObject::connect(shortcut, &QShortcut::activated, widget_, [this] { ToggleFullScreen(); });
    }
  }
}

// The first PDF control in design order takes the note.
bool QtWindow::ShowNote(const QString& text) {
  if (retired_) return false;
  for (const auto& control : controls_) {
    if (auto* pdf = dynamic_cast<PdfControl*>(control.get())) {
      pdf->Tools().Overlay().ShowNote(text);
      return true;
    }
  }
  return false;
}

void QtWindow::ToggleFullScreen() {
  if (retired_ || !shown_) return;
  // Flipping the one bit leaves the others alone: a maximized window goes to maximized plus full
  // screen, and the next press brings it back to maximized.
  widget_->setWindowState(widget_->windowState() ^ Qt::WindowFullScreen);
}

bool QtWindow::OnKeyLeftOver(const QKeySequence& key) {
  // Outside full screen the answer is false, so the key is not used up here.
  if (retired_ || !shown_ || !(widget_->windowState() & Qt::WindowFullScreen)) return false;
  if (std::find(leaveFullScreenKeys_.begin(), leaveFullScreenKeys_.end(), key) ==
      leaveFullScreenKeys_.end()) {
    return false;
  }
  widget_->setWindowState(widget_->windowState() & ~Qt::WindowFullScreen);
  return true;
}

void QtWindow::ClickFromUser(const std::string& control) {
  if (retired_) return;
  RunGuarded([this, &control] { form_.Click(control); });
}

void QtWindow::ClickFromKey(const std::string& control) {
  if (retired_) return;
  // A key acts only as its control would: a hidden or disabled control takes no clicks.
  for (const auto& c : controls_) {
    // isVisibleTo also sees a hidden container, and isEnabled a disabled one, so a control inside
    // either takes no key.
    if (c->Name() == control) {
      if (!c->Widget()->isVisibleTo(widget_) || !c->Widget()->isEnabled()) return;
      break;
    }
  }
  ClickFromUser(control);
}

bool QtWindow::OnCtrlWheel(int notches) {
  // Three notches up click the wheelUp_ control three times, and -2 clicks wheelDown_ twice. With
  // no control bound to that direction the answer is false.
  const std::string& control = notches > 0 ? wheelUp_ : wheelDown_;
  if (control.empty() || retired_) return false;
  // The flag is read again before each click, as a click may unload the window and the remaining
  // notches must then be dropped.
  for (int i = std::abs(notches); i > 0 && !retired_; --i) ClickFromKey(control);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Showing, hiding, Resize

void QtWindow::ShowWindow() {
  if (retired_) return;
  if (shown_) {
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
    return;
  }
  if (design_.centerOnScreen && !placedByCode_) frame_.CentreOnScreen();
  widget_->show();
  // Set after show(), so size events arriving during the show are ignored and the form gets its
  // first Resize from the call below.
  shown_ = true;
  RaiseResize();
}

void QtWindow::Retire() {
  // Raised before hide(), so that events the hiding brings are already ignored. It also tells the
  // destructor to leave the widget to Qt.
  retired_ = true;
  if (widget_ == nullptr) return;
  widget_->Disown();
  widget_->hide();
  widget_->deleteLater();
}

// The minimized state is part of the key because the client size can stay the same when a window
// is minimized or restored.
QtWindow::ResizeKey QtWindow::CurrentKey() const {
  return ResizeKey{widget_->size(), (widget_->windowState() & Qt::WindowMinimized) != 0};
}

void QtWindow::RaiseResize() {
  // Recorded before the handler runs: a handler that writes Width without changing the client size
  // then finds the key equal, and Resize does not call itself again.
  lastRaised_ = CurrentKey();
  form_.Resize();
}

void QtWindow::RaiseResizeIfChanged() {
  if (retired_ || (lastRaised_ && *lastRaised_ == CurrentKey())) return;
  RaiseResize();
}

// Set calls RaiseResizeIfChanged directly, so a failure in the handler reaches the code that wrote
// the size. Here the caller is Qt, so the guard takes it.
void QtWindow::RaiseResizeFromQt() {
  RunGuarded([this] { RaiseResizeIfChanged(); });
}

void QtWindow::OnResized() {
  // A resize made by code is left to Set, which raises Resize itself once the frame is done.
  if (!shown_ || retired_ || frame_.InCodeResize()) return;
  if (frame_.PutBackDraggedSize([this] { RaiseResizeFromQt(); })) return;
  RaiseResizeFromQt();
}

void QtWindow::OnStateChanged() {
  if (!shown_ || retired_) return;
  Qt::WindowStates state = widget_->windowState();
  // A button counts only together with the control box: minButton without controlBox still refuses
  // minimizing. Full screen is judged as maximizing is.
  bool refused = ((state & Qt::WindowMinimized) && !(design_.controlBox && design_.minButton)) ||
                 ((state & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                  !(design_.controlBox && design_.maxButton));
  if (refused) {
    // Some window managers offer these on any window; a window without the button takes
    // its normal state back.
    QTimer::singleShot(0, widget_, [this] {
      // Done from the event loop, after the present state change has been handled; the timer
      // lapses if the widget goes first.
      if (!retired_) widget_->setWindowState(Qt::WindowNoState);
    });
    return;
  }
  frame_.StateChanged();
  RaiseResizeFromQt();
}

void QtWindow::OnFrameMayHaveChanged() {
  if (!shown_ || retired_) return;
  if (frame_.FollowFrame()) RaiseResizeFromQt();
}

void QtWindow::OnCloseRequested() {
  if (retired_) return;
  // A window without a control box offers no way to close it from its title bar; a request
  // to close it from elsewhere (a window manager's key) is refused likewise.
  if (!design_.controlBox) return;
  // The window system does the closing: it runs the form's Unload, then retires this window and
  // drops it later from the event loop.
  RunGuarded([this] { windows_.Unload(form_); });
}

// ---------------------------------------------------------------------------------------------
// Late-bound access

void QtWindow::SetCaption(const std::string& caption) {
  // The caption is kept apart from the widget's title, which may hold doubled placeholders, so
  // that Get returns the text as it was given.
  caption_ = caption;
  widget_->setWindowTitle(TitleFor(caption_));
}

Value QtWindow::Get(std::string_view property) {
  switch (WindowProperty(property)) {
    case Property::Caption:
      return Value::Text(caption_);
    case Property::Name:
      return Value::Text(design_.name);
    case Property::Left:
      return TwipsFromPixels(widget_->frameGeometry().x());
    case Property::Top:
      return TwipsFromPixels(widget_->frameGeometry().y());
    case Property::Width:
      // Width and Height measure the window with its frame, ScaleWidth and ScaleHeight the client
      // area inside it.
      return TwipsFromPixels(frame_.OuterSize().width());
    case Property::Height:
      return TwipsFromPixels(frame_.OuterSize().height());
    case Property::ScaleWidth:
      return TwipsFromPixels(widget_->width());
    case Property::ScaleHeight:
      return TwipsFromPixels(widget_->height());
    case Property::Visible:
      return Value::Boolean(widget_->isVisible());
    case Property::MdiChild:
      return Value::Boolean(design_.mdiChild);
    case Property::WindowHandle:
      // The low 32 bits are kept as they are, so a handle of 0x80000001 reads as -2147483647.
      return Value::Int32(static_cast<std::int32_t>(static_cast<std::uint32_t>(widget_->winId())));
    case Property::WindowState: {
      const Qt::WindowStates state = widget_->windowState();
      // Tested first, since Qt can keep the maximized bit set on a minimized window.
      if (state & Qt::WindowMinimized) return Value::Int16(kMinimizedWindow);
      if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return Value::Int16(kMaximizedWindow);
      }
      return Value::Int16(kNormalWindow);
    }
    default:
      FailNoSuchMember();
  }
}

void QtWindow::Set(std::string_view property, const Value& value) {
  const Property p = WindowProperty(property);
  CheckWritable(p);
  switch (p) {
    case Property::Caption:
      SetCaption(value.ToText());
      break;
    case Property::Left:
    case Property::Top: {
      int place = PlaceFromValue(value);
      // Starting from the present position keeps the coordinate that is not being written.
      QPoint at = widget_->pos();
      (p == Property::Left ? at.rx() : at.ry()) = place;
      frame_.MoveTo(at);
      // Keeps the first showing from centring the window over the place code chose.
      placedByCode_ = true;
      break;
    }
    case Property::Width:
      // The -1 stands for the side that is not being written.
      frame_.SetOuterSize(SizeFromValue(value), -1);
      // Inside the write, as code expects.
      RaiseResizeIfChanged();
      break;
    case Property::Height:
      frame_.SetOuterSize(-1, SizeFromValue(value));
      RaiseResizeIfChanged();
      break;
    case Property::Visible: {
      bool visible = value.ToBoolean();
      // Writing the present value does nothing, so setting Visible to true on a visible window
      // does not raise it to the front.
      if (visible == widget_->isVisible()) return;
      if (visible) {
        ShowWindow();
      } else {
        // shown_ stays set, so showing the window again neither centres it nor forces another
        // first Resize.
        widget_->hide();
      }
      break;
    }
    default:
      FailNoSuchMember();
  }
}

Value QtWindow::Call(std::string_view, std::span<const Value>) {
  FailNoSuchMember();
}

Value QtWindow::Invoke(std::int32_t, std::span<const Value>) {
  FailNoSuchMember();
}

// The pointers are borrowed: the window keeps ownership, and they last no longer than its
// controls.
std::vector<Object*> QtWindow::Controls() {
  std::vector<Object*> all;
  all.reserve(controls_.size());
  for (const auto& control : controls_) all.push_back(control.get());
  return all;
}

Object& QtWindow::Control(std::string_view name) {
  for (const auto& control : controls_) {
    if (SameMemberName(control->Name(), name)) return *control;
  }
  FailNoSuchMember();
}

DocumentControl& QtWindow::Document(std::string_view name) {
  for (const auto& control : controls_) {
    // The kind test is what makes the cast below valid, as BuildControls makes a PdfControl for
    // that kind. A control of another kind with this name counts as not found.
    if (control->Design().kind == ControlKind::PdfControl &&
        SameMemberName(control->Name(), name)) {
      return static_cast<PdfControl&>(*control);
    }
  }
  FailNoSuchMember();
}

}  // namespace zarqenta::desktop

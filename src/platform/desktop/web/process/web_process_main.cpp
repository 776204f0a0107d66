#include "web/process/web_process_main.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDesktopServices>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "web/embedded_page_files.h"
#include "web/process/web_process.h"
#include "web/process/web_process_channel.h"
#include "web/web_module.h"

namespace zarqenta::desktop::web_process {

namespace {

bool IsSeqPacketSocket(int fd) {
  int type = 0, domain = 0;
  socklen_t length = sizeof(type);
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return false;
  length = sizeof(domain);
  if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) return false;
  return type == SOCK_SEQPACKET && domain == AF_UNIX;
}

// The web process's window: the web engine's view over its whole area. Tab past the page's last
// part, or Shift+Tab past its first, ends here (the view hands the focus on to its container).
class ViewFrame : public QWidget {
 public:
  std::function<void(bool forward)> focusLeft;

 protected:
  bool focusNextPrevChild(bool next) override {
    if (focusLeft) focusLeft(next);
    return true;
  }
  void resizeEvent(QResizeEvent* event) override {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      child->setGeometry(QRect(QPoint(0, 0), event->size()));
    }
  }
};

// The web process's view, in its frame, embedded where the viewer says. The keyboard: an X11
// window inside another's gets it only when it is set on it, which Qt does not do for a window
// in a foreign one; the frame takes it when the viewer gives the view the focus, or when the
// reader clicks in the page, and the viewer takes it back for its own controls. The frame's
// window takes key events only while it has the keyboard: X11 gives a key to the window under
// the pointer when that lies inside the one that has the keyboard, so while the viewer's window
// has it, keys typed with the pointer over the page would come here instead of going to it.
class EmbeddedView : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  EmbeddedView(ViewFrame* frame, QWidget* view, posix::UniqueFd socket)
      : frame_(frame),
        view_(view),
        channel_(std::move(socket),
                 Channel::Events{.message = [this](const Message& m) { OnMessage(m); },
                                 // The viewer is done with the view.
                                 .closed = [] { std::_Exit(0); }}) {
    // Every address the page asks the desktop to open comes here, and goes to the viewer.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "OpenLink");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "OpenLink");
    frame_->focusLeft = [this](bool forward) { channel_.Send(FocusLeft{forward}); };
    frame_->installEventFilter(this);
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
    // The page is entered once the frame's window is the application's focus window, and its
    // activation is through: the web engine takes a focus given before as no focus at all.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
      if (window != nullptr && window == frame_->windowHandle()) {
        QTimer::singleShot(0, this, [this] { EnterPage(); });
      }
    });
    channel_.Send(Ready{});
  }
  ~EmbeddedView() override {
    qApp->removeNativeEventFilter(this);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  }

  Q_INVOKABLE void OpenLink(const QUrl& url) {
    channel_.Send(web_process::OpenLink{url.toEncoded().toStdString()});
  }

 private:
  void OnMessage(const Message& message) {
    if (const auto* embed = std::get_if<Embed>(&message)) {
      place_ = QWindow::fromWinId(static_cast<WId>(embed->window));
      frame_->winId();
      frame_->windowHandle()->setParent(place_);
      frame_->setGeometry(0, 0, embed->width, embed->height);
      frame_->show();
      SelectKeys(false);
      if (entry_) TakeKeyboard();
    } else if (const auto* resize = std::get_if<Resize>(&message)) {
      frame_->resize(resize->width, resize->height);
    } else if (const auto* navigate = std::get_if<Navigate>(&message)) {
      view_->setProperty("url", QUrl::fromEncoded(QByteArray::fromStdString(navigate->address)));
    } else if (const auto* focus = std::get_if<Focus>(&message)) {
      entry_ = focus->entry;
      TakeKeyboard();
      if (QGuiApplication::focusWindow() == frame_->windowHandle()) EnterPage();
    } else {
      std::_Exit(1);  // what only the web process sends
    }
  }

  static xcb_connection_t* X11() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
  }

  xcb_window_t FrameWindow() const { return static_cast<xcb_window_t>(frame_->winId()); }

  // Sets the X11 keyboard focus on the frame's window; Qt activates the frame when it comes. At
  // the server's present time: the viewer sets it so too, and a focus set at an older time than
  // the last one is ignored.
  void TakeKeyboard() {
    xcb_connection_t* x11 = X11();
    if (x11 == nullptr || place_ == nullptr || !frame_->isVisible()) return;
    SelectKeys(true);
    xcb_set_input_focus(x11, XCB_INPUT_FOCUS_PARENT, FrameWindow(), XCB_CURRENT_TIME);
    xcb_flush(x11);
  }

  // Whether the frame's window takes key events, the rest of what it takes kept as Qt set it.
  void SelectKeys(bool select) {
    xcb_connection_t* x11 = X11();
    if (x11 == nullptr || place_ == nullptr) return;
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        x11, xcb_get_window_attributes(x11, FrameWindow()), nullptr);
    if (attributes == nullptr) return;
    constexpr std::uint32_t kKeys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
    const std::uint32_t mask =
        select ? (attributes->your_event_mask | kKeys) : (attributes->your_event_mask & ~kKeys);
    std::free(attributes);
    xcb_change_window_attributes(x11, FrameWindow(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x11);
  }

  // The frame's window lost the keyboard (to the viewer's window, or to another program's): it
  // stops taking keys at once, not when Qt deactivates the frame a moment later.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || place_ == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_OUT) return false;
    const auto* out = static_cast<const xcb_focus_out_event_t*>(message);
    if (out->event == FrameWindow() && out->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
        out->detail != XCB_NOTIFY_DETAIL_POINTER &&
        (out->mode == XCB_NOTIFY_MODE_NORMAL || out->mode == XCB_NOTIFY_MODE_WHILE_GRABBED)) {
      SelectKeys(false);
    }
    return false;
  }

  // The page takes the focus where the viewer said: Tab and Shift+Tab reach the view as a focus
  // of their own reason, which puts the page's focus on its first or last part.
  void EnterPage() {
    if (!entry_) return;
    const FocusEntry entry = *entry_;
    entry_.reset();
    if (entry == FocusEntry::kCurrent) {
      if (!view_->hasFocus()) view_->setFocus(Qt::ActiveWindowFocusReason);
      return;
    }
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    view_->setFocus(entry == FocusEntry::kFirst ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == frame_) {
      // The frame's window is made again when the web engine's first picture needs another
      // kind of surface: the new one goes into the place as well, before it is shown.
      if (event->type() == QEvent::WinIdChange && place_ != nullptr &&
          frame_->windowHandle() != nullptr && frame_->windowHandle()->parent() != place_) {
        frame_->windowHandle()->setParent(place_);
        SelectKeys(false);
      }
    } else if (event->type() == QEvent::MouseButtonPress && watched->isWindowType() &&
               watched == frame_->windowHandle()) {
      // A click in the page: it takes the keyboard, and the viewer's window knows.
      TakeKeyboard();
      channel_.Send(Focused{});
    }
    return false;
  }

  ViewFrame* frame_;
  QWidget* view_;
  QWindow* place_ = nullptr;
  std::optional<FocusEntry> entry_;  // where the page's focus goes once the frame is active
  Channel channel_;
};

}  // namespace

std::optional<pid_t> MarkedViewer(const char* mark, int socket) {
  if (mark == nullptr) return std::nullopt;
  const std::string_view value(mark);
  pid_t viewer = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), viewer);
  if (error != std::errc() || end != value.data() + value.size() || viewer <= 1) {
    return std::nullopt;
  }
  if (::getppid() != viewer || !IsSeqPacketSocket(socket)) return std::nullopt;
  return viewer;
}

std::optional<pid_t> StartedAsWebProcess() {
  const char* mark = std::getenv(kMarkVariable);
  if (mark == nullptr) return std::nullopt;
  const std::optional<pid_t> viewer = MarkedViewer(mark, kSocketDescriptor);
  ::unsetenv(kMarkVariable);
  return viewer;
}

int RunWebProcess(pid_t viewer, char* programName) {
  // Dies with the viewer; a viewer gone already has left it to another parent.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != viewer) return 1;
  // Nothing the web engine starts inherits them.
  ::fcntl(kSocketDescriptor, F_SETFD, FD_CLOEXEC);
  ::fcntl(kOwnFileDescriptor, F_SETFD, FD_CLOEXEC);
  posix::UniqueFd socket(kSocketDescriptor);

  std::unique_ptr<const EmbeddedPageFiles> page =
      ReadEmbeddedPageFiles("/proc/self/fd/" + std::to_string(kOwnFileDescriptor));
  ::close(kOwnFileDescriptor);
  WebModule web;
  try {
    if (page != nullptr) web.ServeEmbeddedPage(std::move(page));
  } catch (const Failure&) {
    return 1;  // the viewer finds the socket closed, and tells the reader
  }

  int qtArgc = 1;
  char* qtArgv[] = {programName, nullptr};
  QApplication app(qtArgc, qtArgv);
  app.setQuitOnLastWindowClosed(false);
  auto* frame = new ViewFrame;
  QWidget* view = nullptr;
  try {
    view = web.NewView(frame);
  } catch (const Failure&) {
    return 1;
  }
  EmbeddedView embedded(frame, view, std::move(socket));
  return app.exec();
}

}  // namespace zarqenta::desktop::web_process

#include "web_process_main.moc"

#include "web/process/web_process_view.h"

#include <xcb/xcb.h>

#include <QDesktopServices>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QTimer>
#include <chrono>
#include <string>

#include "base/web_address.h"

namespace zarqenta::desktop::web_process {

namespace {

// How long a web process may take to start its engine and make its view.
constexpr std::chrono::seconds kReadyBound{30};

void OpenInBrowser(const std::string& address) {
  if (!IsWebAddress(address)) return;
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (url.isValid()) QDesktopServices::openUrl(url);
}

}  // namespace

View::View(QWidget* parent, posix::UniqueFd socket, Events events)
    : QWidget(parent),
      events_(std::move(events)),
      readyBound_(std::make_unique<QTimer>()),
      channel_(std::move(socket),
               Channel::Events{.message = [this](const Message& m) { OnMessage(m); },
                               .closed = [this] { Lose(); }}) {
  // A window of its own, for the web process's to be a child of; nothing of this process's is
  // painted in it.
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  readyBound_->setSingleShot(true);
  connect(readyBound_.get(), &QTimer::timeout, this, [this] { Lose(); });
  readyBound_->start(kReadyBound);
  sent_ = size().boundedTo(QSize(kMaxExtent, kMaxExtent));
  if (!channel_.Send(Embed{static_cast<std::uint64_t>(winId()), sent_.width(), sent_.height()})) {
    Lose();
  }
}

View::~View() {
  channel_.Close();
  if (events_.gone) events_.gone();
}

void View::Navigate(const QUrl& url) {
  url_ = url;
  // The page is laid out at the size it is shown at, which a view not shown yet has been given
  // without a resize event.
  SendSize();
  const QByteArray address = url.toEncoded();
  if (!address.isEmpty() && !channel_.Send(web_process::Navigate{address.toStdString()})) Lose();
}

void View::resizeEvent(QResizeEvent*) {
  SendSize();
}

void View::focusInEvent(QFocusEvent* event) {
  if (pageFocused_ || lost_) return;
  FocusEntry entry = FocusEntry::kCurrent;
  if (event->reason() == Qt::TabFocusReason) entry = FocusEntry::kFirst;
  if (event->reason() == Qt::BacktabFocusReason) entry = FocusEntry::kLast;
  if (!channel_.Send(Focus{entry})) Lose();
}

void View::focusOutEvent(QFocusEvent* event) {
  // The focus went to another control of the window: the window takes the keyboard back from
  // the page. (When the window itself lost the keyboard, whatever took it has it.)
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  QWidget* own = window();
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || !own->isVisible() || !own->isActiveWindow()) return;
  // At the server's present time, as the web process set it: a focus set at the time of this
  // process's last event would count as older than that one, and be ignored.
  xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT,
                      static_cast<xcb_window_t>(own->winId()), XCB_CURRENT_TIME);
  xcb_flush(x11->connection());
}

void View::OnPageFocused() {
  if (hasFocus()) return;
  pageFocused_ = true;
  setFocus(Qt::MouseFocusReason);
  pageFocused_ = false;
}

void View::OnFocusLeft(bool forward) {
  if (!hasFocus()) return;  // the window moved the focus on already
  focusNextPrevChild(forward);
  // No other control takes the focus: it goes round to the page's other end.
  if (hasFocus() && !channel_.Send(Focus{forward ? FocusEntry::kFirst : FocusEntry::kLast})) {
    Lose();
  }
}

void View::SendSize() {
  const QSize size = this->size().boundedTo(QSize(kMaxExtent, kMaxExtent));
  if (size == sent_) return;
  sent_ = size;
  if (!channel_.Send(Resize{size.width(), size.height()})) Lose();
}

void View::OnMessage(const Message& message) {
  if (std::holds_alternative<Ready>(message)) {
    ready_ = true;
    readyBound_->stop();
  } else if (const auto* link = std::get_if<OpenLink>(&message)) {
    OpenInBrowser(link->address);
  } else if (std::holds_alternative<Focused>(message)) {
    OnPageFocused();
  } else if (const auto* left = std::get_if<FocusLeft>(&message)) {
    OnFocusLeft(left->forward);
  } else {
    Lose();  // what only the viewer sends
  }
}

void View::Lose() {
  if (lost_) return;
  lost_ = true;
  readyBound_->stop();
  channel_.Close();
  // Through the event loop: the view may be in the middle of a call of its own.
  QTimer::singleShot(0, this, [this] {
    const std::function<void()>& event = ready_ ? events_.lost : events_.unavailable;
    if (event) event();
  });
}

}  // namespace zarqenta::desktop::web_process

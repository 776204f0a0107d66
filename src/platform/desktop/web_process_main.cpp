#include "web_process_main.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "embedded_page_files.h"
#include "web_module.h"
#include "web_process.h"
#include "web_process_channel.h"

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

// The web process's view: made by the web engine, embedded where the viewer says.
class EmbeddedView : public QObject {
  Q_OBJECT

 public:
  EmbeddedView(QWidget* view, posix::UniqueFd socket)
      : view_(view),
        channel_(std::move(socket),
                 Channel::Events{.message = [this](const Message& m) { OnMessage(m); },
                                 // The viewer is done with the view.
                                 .closed = [] { std::_Exit(0); }}) {
    // Every address the page asks the desktop to open comes here, and goes to the viewer.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "OpenLink");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "OpenLink");
    channel_.Send(Ready{});
  }
  ~EmbeddedView() override {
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
      view_->installEventFilter(this);
      view_->winId();
      view_->windowHandle()->setParent(place_);
      view_->setGeometry(0, 0, embed->width, embed->height);
      view_->show();
    } else if (const auto* resize = std::get_if<Resize>(&message)) {
      view_->resize(resize->width, resize->height);
    } else if (const auto* navigate = std::get_if<Navigate>(&message)) {
      view_->setProperty("url", QUrl::fromEncoded(QByteArray::fromStdString(navigate->address)));
    } else {
      std::_Exit(1);  // what only the web process sends
    }
  }

  // The view's window is made again when the web engine's first picture needs another kind of
  // surface: the new one goes into the place as well, before it is shown.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::WinIdChange && place_ != nullptr &&
        view_->windowHandle() != nullptr && view_->windowHandle()->parent() != place_) {
      view_->windowHandle()->setParent(place_);
    }
    return false;
  }

  QWidget* view_;
  QWindow* place_ = nullptr;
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
  QWidget* view = nullptr;
  try {
    view = web.NewView(nullptr);
  } catch (const Failure&) {
    return 1;
  }
  EmbeddedView embedded(view, std::move(socket));
  return app.exec();
}

}  // namespace zarqenta::desktop::web_process

#include "web_process_main.moc"

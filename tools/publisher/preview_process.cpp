/*
 * Runs the splash preview as a second process of the same executable and feeds it forms through a
 * pipe. On the window's side, Show starts the process when needed and writes the form as one
 * encoded line, and Update writes further lines while it runs. On the preview's side,
 * IsPreviewProcess recognises the marker in the environment, and RunPreviewProcess cuts its
 * standard input into lines, decodes each and applies it to the preview window. Closing the pipe
 * is what tells the preview to end.
 */
#include "publisher/preview_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSocketNotifier>
#include <QUrlQuery>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "publisher/preview_web.h"
#include "publisher/splash_preview_layout.h"
#include "publisher/splash_preview_window.h"

namespace zarqenta::publisher {

namespace {

// These share one query with the keys from RememberedKeys, so neither may equal a key of the form.
constexpr char kDocumentKey[] = "document";
constexpr char kRaiseKey[] = "raise";

// How long a closed preview is given to end before it is killed.
constexpr int kEndMilliseconds = 3000;

}  // namespace

QByteArray EncodePreviewMessage(const PreviewMessage& message) {
  QUrlQuery query;
  for (const auto& [key, value] : RememberedKeys(message.form)) {
    query.addQueryItem(QString::fromStdString(key), QString::fromStdString(value));
  }
  query.addQueryItem(kDocumentKey, QString::fromStdString(message.form.document));
  // Written for both values, since DecodePreviewMessage takes a line without this key as no
  // message.
  query.addQueryItem(kRaiseKey, message.raise ? "yes" : "no");
  // Fully encoded, the line holds no line break of its own.
  return query.toString(QUrl::FullyEncoded).toUtf8() + '\n';
}

std::optional<PreviewMessage> DecodePreviewMessage(const QByteArray& line) {
  const QUrlQuery query(QString::fromUtf8(line));
  if (!query.hasQueryItem(kRaiseKey)) return std::nullopt;
  std::map<std::string, std::string> keys;
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
    keys[key.toStdString()] = value.toStdString();
  }
  PreviewMessage message;
  message.form = FormFromKeys(keys);
  // The document has its own key, so it is put back after FormFromKeys has built the rest.
  message.form.document = keys[kDocumentKey];
  message.raise = keys[kRaiseKey] == "yes";
  return message;
}

PreviewProcess::PreviewProcess(QObject* parent) : QObject(parent) {}

PreviewProcess::~PreviewProcess() {
  Close();
}

bool PreviewProcess::Running() const {
  // A process still starting counts as running, so a second Show does not start another.
  return process_ != nullptr && process_->state() != QProcess::NotRunning;
}

void PreviewProcess::Show(const PublisherForm& form) {
  if (!Running()) {
    delete process_;
    process_ = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kPreviewProcessVariable,
                       QString::number(QCoreApplication::applicationPid()));
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->start(QCoreApplication::applicationFilePath(), {});
  }
  // QProcess buffers what is written while the process starts, so there is no need to wait for it.
  process_->write(EncodePreviewMessage({form, true}));
}

void PreviewProcess::Update(const PublisherForm& form) {
  if (Running()) process_->write(EncodePreviewMessage({form, false}));
}

void PreviewProcess::Close() {
  if (!Running()) return;
  // The preview then reads the end of its input and quits its event loop.
  process_->closeWriteChannel();
  if (!process_->waitForFinished(kEndMilliseconds)) {
    process_->kill();
    process_->waitForFinished(kEndMilliseconds);
  }
}

bool IsPreviewProcess() {
  const char* marker = std::getenv(kPreviewProcessVariable);
  if (marker == nullptr) return false;
  // With the window as process 4100, the marker "4100" matches only in its direct child. The
  // comparison comes before unsetenv, which may invalidate marker.
  const bool ours = std::to_string(::getppid()) == marker;
  ::unsetenv(kPreviewProcessVariable);
  return ours;
}

int RunPreviewProcess(int argc, char** argv) {
  // Ends with the window that started it, were it to go without closing the input.
  const pid_t window = ::getppid();
  // The parent could end before prctl takes effect, and then no signal would come; a changed
  // parent id reveals that.
  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != window) return 1;
  // The web engine takes the scheme of a carried page only before the application exists.
  QString why;
  // Declared before the application and the preview window, so it is destroyed after both.
  const std::unique_ptr<PreviewWeb> web = PreviewWeb::Prepare(why);
  if (!web) {
    std::fprintf(stderr, "zarqenta-publisher: the splash preview can't show pages: %s\n",
                 why.toLocal8Bit().constData());
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarqenta Publisher");
  QApplication::setDesktopFileName("zarqenta-publisher");
  SplashPreviewWindow preview(web.get());

  const auto apply = [&](const PreviewMessage& message) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const std::optional<SplashPreview> laid =
        PreviewOf(message.form, available.width(), available.height());
    if (!laid) {
      preview.hide();  // no splash window: nothing to preview until there is one again
      return;
    }
    preview.Show(*laid, message.form);
    if (message.raise) {
      preview.raise();
      preview.activateWindow();
    }
  };
  // A read may stop in the middle of a line or bring several, so the unfinished tail waits here
  // for the next read.
  QByteArray pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
      // At the end of input the descriptor stays readable, so the notifier would keep firing.
      input.setEnabled(false);
      QCoreApplication::quit();  // the window is gone or closed the preview
      return;
    }
    pending.append(chunk, static_cast<qsizetype>(n));
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const std::optional<PreviewMessage> message = DecodePreviewMessage(pending.left(end));
      pending.remove(0, end + 1);
      // A line that does not decode is dropped, and the loop goes on with the next.
      if (message) apply(*message);
    }
  });
  return app.exec();
}

}  // namespace zarqenta::publisher

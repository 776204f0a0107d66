// The web engine's side of the web browser control, built as a module of its own and carried
// inside the viewer's executable: the viewer loads it, and with it QtWebEngine, only when a page
// is navigated.
//
// A splash page is web content from elsewhere. It may reach the web, never the reader's machine
// or network: every request it makes is held to that by its scheme and host (base/page_reach.h),
// but the address the program itself loads, and every connection, that one's too, by the address
// it is made to (the proxy of reach_proxy.h, which web_module.cpp hands the web engine). WebRTC
// is gone from its frames. Its links open in the desktop's browser, web addresses only, never in
// the small frame, and only one for each press of the reader's in the view.

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QMimeDatabase>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <chrono>
#include <optional>

#include "base/names.h"
#include "base/page_reach.h"
#include "base/web_address.h"
#include "web/web_module.h"

namespace {

// The reader's last press in the view, a mouse button or a key, from the window system (not one
// a page or the program made). One address goes to the browser for each, soon after it.
class ReaderPress : public QObject {
 public:
  explicit ReaderPress(QWidget* view) : QObject(view), view_(view) {
    qApp->installEventFilter(this);
  }
  ~ReaderPress() override { qApp->removeEventFilter(this); }

  // Whether a press is there to spend; spends it.
  bool Spend() {
    if (!at_ || std::chrono::steady_clock::now() - *at_ > kLasts) return false;
    at_.reset();
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) &&
        event->spontaneous() && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget == view_ || view_->isAncestorOf(widget)) at_ = std::chrono::steady_clock::now();
    }
    return false;
  }

 private:
  static constexpr std::chrono::seconds kLasts{5};
  QWidget* view_;
  std::optional<std::chrono::steady_clock::time_point> at_;
};

void OpenInBrowser(const QUrl& url, ReaderPress* press) {
  const QByteArray address = url.toEncoded();
  if (zarqenta::IsWebAddress(std::string_view(address.constData(), address.size())) &&
      press != nullptr && press->Spend()) {
    QDesktopServices::openUrl(url);
  }
}

// Run at the creation of every document of the page, its frames' too, before the page's own
// scripts: WebRTC's interfaces taken away for good (the web engine's switches already keep it
// to connections through the proxy).
constexpr char kNoWebRtc[] = R"js((function () {
  var names = ["RTCPeerConnection", "webkitRTCPeerConnection", "RTCDataChannel",
               "RTCSessionDescription", "RTCIceCandidate", "RTCRtpSender", "RTCRtpReceiver",
               "RTCRtpTransceiver", "RTCDtlsTransport", "RTCIceTransport", "RTCSctpTransport",
               "RTCCertificate", "RTCDTMFSender", "RTCPeerConnectionIceEvent",
               "RTCDataChannelEvent", "RTCTrackEvent"];
  for (var i = 0; i < names.length; ++i) {
    try { delete window[names[i]]; } catch (e) {}
    try {
      Object.defineProperty(window, names[i],
                            {value: undefined, writable: false, configurable: false});
    } catch (e) {}
  }
})();)js";

// Blocks every request of the page that would reach the reader's machine or network. The one
// the program itself started (a main-frame load it typed in) is the page's own address.
class ReachGuard : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
        info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeTyped) {
      return;
    }
    const QUrl url = info.requestUrl();
    if (!zarqenta::SplashPageMayReach(url.scheme().toStdString(), url.host().toStdString())) {
      info.block(true);
    }
  }
};

// A page a link asks to open in a window of its own: its address goes to the browser, and the
// page goes.
class BrowserBound : public QWebEnginePage {
 public:
  BrowserBound(ReaderPress* press, QObject* parent) : QWebEnginePage(parent), press_(press) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    OpenInBrowser(url, press_);
    deleteLater();
    return false;
  }

 private:
  ReaderPress* press_;
};

class SplashPage : public QWebEnginePage {
 public:
  SplashPage(ReaderPress* press, QObject* parent) : QWebEnginePage(parent), press_(press) {
    setUrlRequestInterceptor(&guard_);
    settings()->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // No address of another scheme goes to the desktop's handler for it.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    QWebEngineScript noWebRtc;
    noWebRtc.setName(QStringLiteral("zarqenta-no-webrtc"));
    noWebRtc.setSourceCode(QString::fromLatin1(kNoWebRtc));
    noWebRtc.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noWebRtc.setWorldId(QWebEngineScript::MainWorld);
    noWebRtc.setRunsOnSubFrames(true);
    scripts().insert(noWebRtc);
  }
  ~SplashPage() override { setUrlRequestInterceptor(nullptr); }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (type == NavigationTypeLinkClicked) {
      OpenInBrowser(url, press_);
      return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  }
  QWebEnginePage* createWindow(WebWindowType) override { return new BrowserBound(press_, this); }

 private:
  ReachGuard guard_;
  ReaderPress* press_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) QWidget* ZarqentaNewWebView(QWidget* parent) {
  auto* view = new QWebEngineView(parent);
  view->setPage(new SplashPage(new ReaderPress(view), view));
  return view;
}

namespace {

// Serves the files of the page the branded file carries, from the viewer's memory. Only what
// the page is made of can be asked for: the index names every file, and nothing else exists.
class EmbeddedPageHandler : public QWebEngineUrlSchemeHandler {
 public:
  EmbeddedPageHandler(const zarqenta::desktop::EmbeddedPageFiles& files, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), files_(files) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || url.host().toStdString() != zarqenta::kEmbeddedPageHost) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    QString name = url.path(QUrl::FullyDecoded);
    if (name.startsWith(u'/')) name.remove(0, 1);
    const auto bytes = files_.Find(name.toStdString());
    if (!bytes) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* body = new QBuffer(job);
    body->setData(reinterpret_cast<const char*>(bytes->data()),
                  static_cast<qsizetype>(bytes->size()));
    body->open(QIODevice::ReadOnly);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    job->reply(type.name().toUtf8(), body);
  }

 private:
  const zarqenta::desktop::EmbeddedPageFiles& files_;
};

QByteArray PageScheme() {
  return QByteArray(zarqenta::kEmbeddedPageScheme.data(),
                    static_cast<qsizetype>(zarqenta::kEmbeddedPageScheme.size()));
}

}  // namespace

// Before QApplication: the scheme of an embedded page, a secure one (its page may load https
// resources) that is neither local nor allowed to reach local files.
extern "C" __attribute__((visibility("default"))) void ZarqentaRegisterPageScheme() {
  QWebEngineUrlScheme scheme(PageScheme());
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// Once the application exists: the page's files served under that scheme.
extern "C" __attribute__((visibility("default"))) void ZarqentaServePage(
    const zarqenta::desktop::EmbeddedPageFiles* files) {
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(
      PageScheme(), new EmbeddedPageHandler(*files, QCoreApplication::instance()));
}

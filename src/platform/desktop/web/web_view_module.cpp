// The web engine's side of the web browser control, built as a module of its own and carried
// inside the viewer's executable: the viewer loads it, and with it QtWebEngine, only when a page
// is navigated.
//
// A splash page is web content from elsewhere. It may reach the web, never the reader's machine
// or network (base/page_reach.h): every request it makes is held to that, but the address the
// program itself loads. Its links open in the desktop's browser, web addresses only, never in
// the small frame.

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "base/names.h"
#include "base/page_reach.h"
#include "base/web_address.h"
#include "web/web_module.h"

namespace {

void OpenInBrowser(const QUrl& url) {
  const QByteArray address = url.toEncoded();
  if (zarqenta::IsWebAddress(std::string_view(address.constData(), address.size()))) {
    QDesktopServices::openUrl(url);
  }
}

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
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    OpenInBrowser(url);
    deleteLater();
    return false;
  }
};

class SplashPage : public QWebEnginePage {
 public:
  explicit SplashPage(QObject* parent) : QWebEnginePage(parent) {
    setUrlRequestInterceptor(&guard_);
  }
  ~SplashPage() override { setUrlRequestInterceptor(nullptr); }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (type == NavigationTypeLinkClicked) {
      OpenInBrowser(url);
      return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  }
  QWebEnginePage* createWindow(WebWindowType) override { return new BrowserBound(this); }

 private:
  ReachGuard guard_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) QWidget* ZarqentaNewWebView(QWidget* parent) {
  auto* view = new QWebEngineView(parent);
  view->setPage(new SplashPage(view));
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

// The web engine's side of the web browser control, built as a module of its own and carried
// inside the viewer's executable: the viewer loads it, and with it QtWebEngine, only when a page
// is navigated.
//
// A splash page is web content from elsewhere. It may reach the web, never the reader's machine
// or network (base/page_reach.h): every request it makes is held to that, but the address the
// program itself loads. Its links open in the desktop's browser, web addresses only, never in
// the small frame.

#include <QDesktopServices>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "base/page_reach.h"
#include "base/web_address.h"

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

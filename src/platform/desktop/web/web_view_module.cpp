// The web engine's side of the web browser control, built as a module of its own and carried
// inside the viewer's executable: the viewer loads it, and with it QtWebEngine, only when a page
// is navigated.

#include <QWebEngineView>

extern "C" __attribute__((visibility("default"))) QWidget* ZarqentaNewWebView(QWidget* parent) {
  return new QWebEngineView(parent);
}

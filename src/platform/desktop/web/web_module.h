#pragma once

// The web engine, loaded on demand. The viewer's executable is linked without QtWebEngine: a
// process that never shows a web page neither loads nor starts it (linking it alone makes every
// start create an OpenGL context, which is most of a plain start's time). The module that makes
// web views is carried inside the executable and loaded from memory at the first page.

#include <QOpenGLContext>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "web/web_views.h"

class QWidget;

namespace zarqenta::desktop {

// The files of the splash page a branded file carries, as the web engine asks for them.
class EmbeddedPageFiles {
 public:
  virtual ~EmbeddedPageFiles() = default;
  // The bytes of the file of that name (its address's path without the leading '/'), or none.
  virtual std::optional<std::span<const std::uint8_t>> Find(const std::string& name) const = 0;
};

// The bytes of the web engine module carried in the executable.
std::span<const unsigned char> EmbeddedWebModule();

// The web engine in this process.
class WebModule : public WebViews {
 public:
  WebModule();
  ~WebModule() override;
  WebModule(const WebModule&) = delete;
  WebModule& operator=(const WebModule&) = delete;

  // Loads the web engine and registers the address scheme of an embedded splash page
  // (base/names.h), whose files its views are then served from. Only before QApplication
  // exists: the web engine takes schemes only then. Fails with 429 when the engine can't be
  // loaded.
  void ServeEmbeddedPage(std::unique_ptr<const EmbeddedPageFiles> files);

  // A new web view (a QWebEngineView) in `parent`; the first call loads the web engine. Its
  // address is its "url" property. Fails with 429 when the engine can't be loaded.
  QWidget* NewView(QWidget* parent) override;

 private:
  void Load();

  using Factory = QWidget* (*)(QWidget*);
  using ServePage = void (*)(const EmbeddedPageFiles*);
  void* module_ = nullptr;
  Factory factory_ = nullptr;
  std::unique_ptr<const EmbeddedPageFiles> page_;
  bool pageServed_ = false;
  std::unique_ptr<QOpenGLContext> shareContext_;
};

// What the web engine needs in the environment before it starts: every connection through the
// proxy on that port (reach_proxy.h, whose switches replace any proxy switch the environment
// held), and --no-sandbox when the process runs as root (the sandbox can't run then), and only
// then.
void PrepareWebEngine(std::uint16_t proxyPort);

}  // namespace zarqenta::desktop

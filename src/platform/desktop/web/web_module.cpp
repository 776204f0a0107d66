#include "web/web_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QWidget>
#include <cstdlib>
#include <string>

#include "base/failure.h"
#include "module_loader.h"
#include "web/reach_proxy.h"

// QtGui's global share context, which the web engine renders through. A program sets it up by
// setting Qt::AA_ShareOpenGLContexts before QApplication; this program makes it only when a page
// is first shown.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();

namespace zarqenta::desktop {

namespace {

[[noreturn]] void FailToLoad() {
  throw WebEngineFailure();
}

}  // namespace

void PrepareWebEngine(std::uint16_t proxyPort) {
  const char* current = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::string flags = proxy::WithProxySwitches(current != nullptr ? current : "", proxyPort);
  if (geteuid() == 0 && flags.find("--no-sandbox") == std::string::npos) flags += " --no-sandbox";
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

WebModule::WebModule() = default;

// The module stays loaded: the web engine can't be unloaded from a running process.
WebModule::~WebModule() = default;

void WebModule::Load() {
  if (module_ != nullptr) return;
  // The proxy serves the web engine as long as the process runs: it is never stopped. Without
  // it no page is shown.
  static proxy::ReachProxy* const reach = proxy::ReachProxy::Start().release();
  if (reach == nullptr) FailToLoad();
  PrepareWebEngine(reach->Port());
  // The module goes through a memory file: the executable is the only file there is.
  std::string why;
  void* module = launcher::LoadModuleFromMemory(EmbeddedWebModule(), "zarqenta-web", why);
  if (module == nullptr) FailToLoad();
  factory_ = reinterpret_cast<Factory>(dlsym(module, "ZarqentaNewWebView"));
  if (factory_ == nullptr) FailToLoad();
  module_ = module;
}

void WebModule::ServeEmbeddedPage(std::unique_ptr<const EmbeddedPageFiles> files) {
  Load();
  auto registerScheme = reinterpret_cast<void (*)()>(dlsym(module_, "ZarqentaRegisterPageScheme"));
  if (registerScheme == nullptr) FailToLoad();
  registerScheme();
  page_ = std::move(files);
}

QWidget* WebModule::NewView(QWidget* parent) {
  // Made before the web engine is loaded, which looks for it as it loads; a web engine loaded
  // before QApplication made its own as the application started.
  if (qt_gl_global_share_context() == nullptr) {
    shareContext_ = std::make_unique<QOpenGLContext>();
    if (!shareContext_->create()) FailToLoad();
    qt_gl_set_global_share_context(shareContext_.get());
  }
  Load();
  if (page_ != nullptr && !pageServed_) {
    auto serve = reinterpret_cast<ServePage>(dlsym(module_, "ZarqentaServePage"));
    if (serve == nullptr) FailToLoad();
    serve(page_.get());
    pageServed_ = true;
  }
  return factory_(parent);
}

}  // namespace zarqenta::desktop

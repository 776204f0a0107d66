#pragma once

// The viewer's own web engine, as the splash preview shows a page through it: the module the
// viewer carries, its guard on what a page may reach, its links sent to the desktop's browser,
// and its scheme for a page carried in the file, here served from files the preview replaces
// whenever the publisher chooses another page.

#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

#include "brand/writer.h"

class QWidget;

namespace zarqenta::desktop {
class WebModule;
}

namespace zarqenta::publisher {

class ReplaceablePageFiles;

class PreviewWeb {
 public:
  // Before QApplication exists: the module loaded and the page scheme registered (the engine
  // takes schemes only then). None when the module can't be loaded; `why` says so.
  static std::unique_ptr<PreviewWeb> Prepare(QString& why);

  ~PreviewWeb();
  PreviewWeb(const PreviewWeb&) = delete;
  PreviewWeb& operator=(const PreviewWeb&) = delete;

  // A web view in `parent`; the first one starts the engine. Fails with 429 when it can't.
  QWidget* NewView(QWidget* parent);

  // The carried page's files from now on; the address of its first file (the page itself).
  QUrl ServeCarriedPage(std::vector<brand::EmbeddedPageFile> files);

 private:
  PreviewWeb(std::unique_ptr<desktop::WebModule> module, ReplaceablePageFiles& files);

  std::unique_ptr<desktop::WebModule> module_;
  ReplaceablePageFiles& files_;  // owned by the module, which serves them
};

}  // namespace zarqenta::publisher

#pragma once

// The splash window a reader will see, at its real client size: the picture box, the part of
// the page that shows in it (a placeholder naming the page, not the page itself), its scroll
// bars, the Continue button with its caption, and the window's caption as its title.

#include <QWidget>

#include "publisher/splash_preview_layout.h"

namespace zarqenta::publisher {

class SplashPreviewWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SplashPreviewWindow(QWidget* parent = nullptr);

  // Lays the window out anew; `page` names what the page area will show.
  void Show(const SplashPreview& preview, const QString& page);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SplashPreview preview_;
  QString page_;
};

}  // namespace zarqenta::publisher

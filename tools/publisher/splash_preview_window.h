#pragma once

// The splash window a reader will see, at its real client size: the picture box with the page
// in it, shown by the viewer's own web engine where the picture box lets it show (its scroll
// bars hidden behind the box's edge as in the viewer), the Continue button with its caption, and
// the window's caption as its title. A page that can't be shown here (one that can't be
// gathered, an address that is not a web address, no web engine) is named in its place.

#include <QString>
#include <QWidget>
#include <string>

#include "publisher/publisher_form.h"
#include "publisher/splash_preview_layout.h"

class QPainter;
class QTimer;

namespace zarqenta::publisher {

class PreviewWeb;

class SplashPreviewWindow : public QWidget {
  Q_OBJECT

 public:
  // `web`: the engine the page is shown by; none when it could not be loaded.
  explicit SplashPreviewWindow(PreviewWeb* web, QWidget* parent = nullptr);

  // Lays the window out anew for the form's splash window; its page is loaded again only when
  // the form names another page (a size alone just moves it).
  void Show(const SplashPreview& preview, const PublisherForm& form);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Where the page comes from: what, once changed, has it loaded again.
  struct PageSource {
    SplashKind kind = SplashKind::kNone;
    std::string address;
    std::string page;
    std::string assets;
    bool operator==(const PageSource&) const = default;
  };
  static PageSource SourceOf(const PublisherForm& form);

  void Load(const PageSource& source);
  bool EnsureView();
  void Place();
  void PaintPageName(QPainter& painter);

  PreviewWeb* web_;
  SplashPreview preview_;
  QString page_;  // what names the page when it is not shown
  PageSource loaded_;
  QWidget* clip_;            // at the picture box: what of the view it holds shows
  QWidget* view_ = nullptr;  // the web view, made when a page is first shown
  QTimer* reload_;           // loads another page once its source has stayed put
  bool shownOnce_ = false;
  bool showingPage_ = false;
  bool engineFailed_;
};

}  // namespace zarqenta::publisher

#include "publisher/splash_preview_window.h"

#include <QFileInfo>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QUrl>
#include <exception>
#include <optional>

#include "base/failure.h"
#include "base/web_address.h"
#include "brand/page_files.h"
#include "host/caption_fit.h"
#include "publisher/preview_web.h"

namespace zarqenta::publisher {

namespace {

QRect RectOf(const PixelRect& r) {
  return QRect(r.left, r.top, r.width, r.height);
}

// As the viewer fits a button's caption.
QFont FittingFont(QFont font, const QString& caption, int width) {
  const qreal points = desktop::FittingPoints(font, caption, width);
  if (points > 0) font.setPointSizeF(points);
  return font;
}

QString PageNameOf(const PublisherForm& form) {
  if (form.splash == SplashKind::kAddress) {
    return QString("The web page %1").arg(QString::fromStdString(form.splashAddress));
  }
  return QString("The page %1, carried in the file")
      .arg(QFileInfo(QString::fromStdString(form.splashPage)).fileName());
}

// How long the page's source stays as it is before another page is loaded.
constexpr int kReloadAfterMilliseconds = 400;

}  // namespace

// The splash window has no buttons in its frame; the preview keeps one to close it.
SplashPreviewWindow::SplashPreviewWindow(PreviewWeb* web, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      web_(web),
      clip_(new QWidget(this)),
      reload_(new QTimer(this)),
      engineFailed_(web == nullptr) {
  setObjectName("splashPreview");
  setAccessibleName("splash window preview");
  setAttribute(Qt::WA_DeleteOnClose, false);
  clip_->setObjectName("splashPreviewPage");
  clip_->hide();
  reload_->setSingleShot(true);
  reload_->setInterval(kReloadAfterMilliseconds);
  connect(reload_, &QTimer::timeout, this, [this] {
    Load(loaded_);
    Place();
    update();
  });
}

SplashPreviewWindow::PageSource SplashPreviewWindow::SourceOf(const PublisherForm& form) {
  PageSource source;
  source.kind = form.splash;
  if (form.splash == SplashKind::kAddress) source.address = form.splashAddress;
  if (form.splash == SplashKind::kEmbedded) {
    source.page = form.splashPage;
    source.assets = form.splashAssets;
  }
  return source;
}

void SplashPreviewWindow::Show(const SplashPreview& preview, const PublisherForm& form) {
  preview_ = preview;
  page_ = PageNameOf(form);
  setWindowTitle(QString::fromStdString(preview.caption));
  setFixedSize(preview.clientWidth, preview.clientHeight);
  const PageSource source = SourceOf(form);
  if (!(source == loaded_)) {
    loaded_ = source;
    // The first page at once; another once the publisher has stopped typing its name, so that
    // an address is not fetched a letter at a time.
    if (shownOnce_) {
      reload_->start();
    } else {
      shownOnce_ = true;
      Load(source);
    }
  }
  Place();
  update();
  show();
}

// The page's address, its files served first when it is carried in the file; none for a page
// that can't be shown (its problem shows beside its field).
void SplashPreviewWindow::Load(const PageSource& source) {
  std::optional<QUrl> address;
  if (source.kind == SplashKind::kAddress && PublicWebAddressProblem(source.address).empty()) {
    address = QUrl(QString::fromStdString(source.address));
  }
  if (source.kind == SplashKind::kEmbedded && !engineFailed_) {
    try {
      std::vector<brand::EmbeddedPageFile> files = brand::CollectEmbeddedPage(
          source.page,
          source.assets.empty() ? std::nullopt : std::optional<std::string>(source.assets));
      if (!files.empty()) address = web_->ServeCarriedPage(std::move(files));
    } catch (const std::exception&) {
      address.reset();
    }
  }
  if (!address || !EnsureView()) {
    showingPage_ = false;
    // Nothing of the page before keeps running behind the name of this one.
    if (view_ != nullptr) view_->setProperty("url", QUrl("about:blank"));
    return;
  }
  // As the viewer's browser control navigates: the address is the view's "url".
  view_->setProperty("url", *address);
  showingPage_ = true;
}

// The first view starts the web engine; an engine that can't start leaves the page named.
bool SplashPreviewWindow::EnsureView() {
  if (view_ != nullptr) return true;
  if (engineFailed_) return false;
  try {
    view_ = web_->NewView(clip_);
  } catch (const Failure&) {
    engineFailed_ = true;
    return false;
  }
  view_->show();
  return true;
}

// As the viewer places its browser in its picture box: the view at the browser's place inside
// the box, which hides what lies beyond its edge.
void SplashPreviewWindow::Place() {
  const QRect picture = RectOf(preview_.picture);
  clip_->setGeometry(picture);
  if (view_ != nullptr) {
    view_->setGeometry(RectOf(preview_.browser).translated(-picture.topLeft()));
  }
  clip_->setVisible(showingPage_);
}

void SplashPreviewWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());

  if (!showingPage_) PaintPageName(painter);

  // The picture box's frame.
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawRect(RectOf(preview_.picture).adjusted(0, 0, -1, -1));

  QStyleOptionButton button;
  button.initFrom(this);
  button.rect = RectOf(preview_.button);
  button.text = QString::fromStdString(preview_.buttonCaption);
  button.state |= QStyle::State_Raised;
  painter.setFont(FittingFont(font(), button.text, button.rect.width()));
  button.fontMetrics = painter.fontMetrics();
  style()->drawControl(QStyle::CE_PushButton, &button, &painter, this);
}

// In place of a page that isn't shown: its name where the picture box lets it show, and its
// scroll bars at the browser's own edges.
void SplashPreviewWindow::PaintPageName(QPainter& painter) {
  const QRect visible = RectOf(preview_.visiblePage);
  const QRect browser = RectOf(preview_.browser);
  painter.save();
  painter.setClipRect(visible);
  painter.fillRect(browser, Qt::white);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  QRect pageArea = browser;
  const QColor barColour(0xd8, 0xd8, 0xd8);
  if (preview_.rightScrollBar) {
    painter.fillRect(QRect(browser.right() - bar + 1, browser.top(), bar, browser.height()),
                     barColour);
    pageArea.setRight(browser.right() - bar);
  }
  if (preview_.bottomScrollBar) {
    painter.fillRect(QRect(browser.left(), browser.bottom() - bar + 1, browser.width(), bar),
                     barColour);
    pageArea.setBottom(browser.bottom() - bar);
  }
  painter.setPen(QColor(0x55, 0x55, 0x55));
  QString text = page_;
  if (engineFailed_) text += "\n\nThe page can't be shown here: the web engine can't be started.";
  painter.drawText(pageArea.intersected(visible).adjusted(8, 8, -8, -8),
                   Qt::AlignCenter | Qt::TextWordWrap, text);
  painter.restore();
}

}  // namespace zarqenta::publisher

#include "publisher/splash_preview_window.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace zarqenta::publisher {

namespace {

QRect RectOf(const PixelRect& r) {
  return QRect(r.left, r.top, r.width, r.height);
}

// As the viewer fits a button's caption: the normal font, made smaller in half points until
// the caption fits.
constexpr qreal kFloorPoints = 6.0;
constexpr int kCaptionPadding = 12;  // pixels beside the caption, left and right together
QFont FittingFont(QFont font, const QString& caption, int width) {
  qreal points = font.pointSizeF();
  if (points <= 0) return font;
  while (points > kFloorPoints &&
         QFontMetrics(font).horizontalAdvance(caption) + kCaptionPadding > width) {
    points -= 0.5;
    font.setPointSizeF(points);
  }
  return font;
}

}  // namespace

// The splash window has no buttons in its frame; the preview keeps one to close it.
SplashPreviewWindow::SplashPreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("splashPreview");
  setAccessibleName("splash window preview");
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void SplashPreviewWindow::Show(const SplashPreview& preview, const QString& page) {
  preview_ = preview;
  page_ = page;
  setWindowTitle(QString::fromStdString(preview.caption));
  setFixedSize(preview.clientWidth, preview.clientHeight);
  update();
  show();
}

void SplashPreviewWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());

  // The page, where the picture box lets it show; its scroll bars at the browser's own edges.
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
  painter.drawText(pageArea.intersected(visible).adjusted(8, 8, -8, -8),
                   Qt::AlignCenter | Qt::TextWordWrap, page_);
  painter.restore();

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

}  // namespace zarqenta::publisher

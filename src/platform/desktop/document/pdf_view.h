#pragma once

// The PDF control's view: a document's pages one under the other (page_layout.h) at a zoom,
// scrolled by its scroll bars and the wheel. It renders only the tiles of pages it shows
// (page_tiles.h), on a worker of its own (tile_renderer.h), and keeps what it rendered in a
// cache of bounded size (tile_cache.h), so that neither a large page nor a high zoom costs more
// memory than a few screens' worth. A tile not rendered yet shows the page's white, or what
// the cache holds of that page at another zoom, scaled.
//
// Calls into the engine on the user-interface thread (the pages' sizes when a document is
// ready, and waiting for the worker when the document goes) run under the engine watchdog
// (engine_watchdog.h), and so does every render on the worker.
//
// A long document's pages are measured a few at a time: the first ones at once, the others in
// small batches once control is back in the event loop, each taken meanwhile to be as large as
// the last one measured, so that its first page shows as soon as a short document's. A page
// that turns out otherwise lays the pages out again, the page at the top of the view kept in
// place.

#include <QAbstractScrollArea>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "document/page_layout.h"
#include "document/tile_cache.h"
#include "document/tile_renderer.h"

class QPdfDocument;

namespace zarqenta::desktop {

class EngineWatchdog;

// A place on a page: the page and a point on it in points from its top left corner, as QtPdf
// gives places on pages.
struct PagePoint {
  int page = -1;
  QPointF point;
};

class PdfView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // What the cache may hold at least, and how many times what one screen shows, if more.
  static constexpr std::size_t kCacheBytes = 64u << 20;
  static constexpr std::size_t kCacheScreens = 3;
  // Pages measured as a document is ready (a screen's worth at the smaller zooms: measuring is
  // on the way to the first page, about 70 us a page), and in each batch after that. The batches
  // begin once the first tile is on the screen, so that they do not hold the engine from it.
  static constexpr int kPagesMeasuredAtOnce = 8;
  static constexpr int kPagesMeasuredInBatch = 32;

  explicit PdfView(QWidget* parent);
  ~PdfView() override;

  // The watchdog over the view's calls into the engine; none by default. It must outlive the
  // view, or be taken from it first (a null watchdog): the view's end waits for its worker.
  void SetWatchdog(EngineWatchdog* watchdog);
  EngineWatchdog* Watchdog() const { return watchdog_; }

  // The document shown, not owned; null for none. Setting another waits for the tile being
  // rendered from the one before.
  void SetDocument(QPdfDocument* document);
  QPdfDocument* Document() const { return document_; }

  // Logical pixels to a point at 100 %: the screen's, as QtPdf's own view has it.
  double PixelsPerPoint() const { return pixelsPerPoint_; }
  // The zoom, as a factor (1 is 100 %).
  void SetZoom(double zoom);
  double Zoom() const { return zoom_; }

  // The page the reader is on: the one last gone to, or when the view has scrolled since, the
  // one under the line two fifths of the way down the view.
  int CurrentPage() const { return currentPage_; }
  // Scrolls the page's top edge to the top of the view, as far as the document reaches.
  void GoToPage(int page);
  // Goes to the page with its point `location` (in points) at the top of the view, as a link's
  // destination is shown; a location outside the page is its top.
  void GoToPlace(int page, QPointF location);
  // Scrolls as little as it takes to show the area of the page (in points), a margin around it.
  // Given the rectangle of the view (in the view's coordinates, as ShownArea) that something
  // drawn over the pages covers, the area is shown clear of it too: below it, as far as the
  // document reaches (a hit at the very top of the first page stays where it is).
  void ShowArea(int page, const QRectF& area, const QRect& covered = QRect());
  // Scrolls by this many pixels down (up when negative), and sideways.
  void ScrollBy(int dx, int dy);

  // The place under a point of the viewport; none off the pages. With `nearest`, a point off
  // the pages gives the nearest place on the page of that row, or the nearest page.
  std::optional<PagePoint> PlaceAt(QPoint viewportPoint, bool nearest = false) const;
  // Logical pixels of the view to a point of a page at the zoom shown.
  double Scale() const { return pixelsPerPoint_ * zoom_; }
  // Where the page's rectangle of points is in the viewport.
  QRectF ViewportRect(int page, const QRectF& points) const;
  // The part of the view the reader sees, in the view's coordinates: what its containers do not
  // clip, less its scroll bars.
  QRect ShownArea() const;

  const PageLayout& Layout() const { return layout_; }
  const TileCache& Cache() const { return cache_; }
  // Whether the last paint showed every tile of the pages in view rendered, and some.
  bool ShowsRenderedPage() const { return shownComplete_; }

  // Called with the notches of a wheel turned while Ctrl is held (positive away from the user);
  // gives true when it took them, and the view then does not scroll.
  std::function<bool(int)> onCtrlWheel;
  // Called after every paint of the view's pages.
  std::function<void()> onPainted;
  // Called whenever the page the reader is on changes, with the new one.
  std::function<void(int)> onPageChanged;
  // Called once a page is drawn, to draw over it: the painter in the document's pixels, the
  // page's rectangle there; Scale() pixels to a point.
  std::function<void(QPainter&, int page, const QRect& pageRect)> onDecoratePage;
  // Called with the mouse's presses, moves, releases and double-clicks on the pages; gives true
  // when it took the event.
  std::function<bool(QMouseEvent*)> onMouse;
  // Called after the view's size changed, and after its zoom did.
  std::function<void()> onGeometryChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void DocumentStatusChanged();
  // Measures the next batch of pages not measured yet, and asks for the next batch after it.
  // The measuring of the pages after the first ones, unless it is under way or done.
  void StartMeasuring();
  void MeasureMore(std::uint64_t generation);
  void Relayout();
  void FollowScroll();
  void SetCurrentPage(int page);
  void Mouse(QMouseEvent* event);
  QRect ViewRect() const;
  double DevicePixelsPerPoint() const;
  std::int64_t ScaleKey() const;
  // The tiles of `page` the view shows, at the scale shown.
  std::vector<Tile> TilesInView(int page, const QRect& view, QSize* pageSize) const;
  // Where a tile of `pageSize` device pixels goes on the page's rectangle, in the document.
  QRectF Target(const QRect& pageRect, const QRect& area, QSize pageSize) const;
  // Asks the worker for the tiles in view that the cache lacks; lets go of the other zooms'
  // once none is lacking.
  void Schedule();
  void Rendered(const TileJob& job, const QImage& image);

  const double pixelsPerPoint_;
  QPdfDocument* document_ = nullptr;
  QMetaObject::Connection statusConnection_;
  EngineWatchdog* watchdog_ = nullptr;
  std::vector<QSizeF> pointSizes_;
  int measured_ = 0;  // the pages whose sizes come from the document; the others are estimates
  bool measuringHeld_ = false;  // the batches wait for the document's first tile
  double zoom_ = 1.0;
  PageLayout layout_;
  int currentPage_ = 0;
  bool goingToPage_ = false;
  int wheelRest_ = 0;             // eighths of a degree not yet a whole notch
  std::uint64_t generation_ = 0;  // counts the documents shown; a tile of one gone is dropped
  TileCache cache_{kCacheBytes};
  std::vector<TileKey> asked_;  // what the worker was last asked for
  bool shownComplete_ = false;
  bool trimPending_ = false;
  TileRenderer renderer_;  // last: its worker hands tiles to the members above
};

}  // namespace zarqenta::desktop

#pragma once

// The PDF control's view: a document's pages one under the other (page_layout.h) at a zoom,
// scrolled by its scroll bars and the wheel. It renders only the tiles of pages it shows
// (page_tiles.h), on a worker of its own (tile_renderer.h), and keeps what it rendered in a
// cache of bounded size (tile_cache.h), so that neither a large page nor a high zoom costs more
// memory than a few screens' worth. A tile not rendered yet shows the page's white, or what
// the cache holds of that page at another zoom, scaled.
//
// Once the tiles in view are asked for, the worker is asked for what the reader's next move
// would show, after them and in this order: the view as Page Down would leave it (the next
// page's top), a screen down (Space), the previous page's top (Page Up) and a screen up, at the
// zoom shown and as far as the cache's bound has room beside what is in view. A page turn then
// finds its page rendered and shows it in its first paint. Those tiles are counted as used just
// before the ones in view, so the cache lets other tiles go first and never those in view; a
// new zoom asks for its own, and the old zoom's go with the rest of that zoom once its tiles in
// view are there.
//
// A reader who stays on a place leaves the cache with what is in view and ahead alone: a second
// (kSettledMs) after the last tile asked for arrived, the other tiles go and their memory is
// handed back, so that a long read holds no more than a few pages' tiles between its turns.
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
#include <QPointer>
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
class QTimer;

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
  // What the cache may hold at least, and how many times what one screen shows, if more: room
  // for what is in view and the four views ahead (at 100 %, a letter page whole is 3.3 MiB, and
  // what is in view and ahead is four pages), and not much more, so that a reader turning pages
  // faster than the view settles holds no more than that between the settles.
  static constexpr std::size_t kCacheBytes = 24u << 20;
  static constexpr std::size_t kCacheScreens = 5;
  // The free bytes at the top of a thread's heap past which the process's allocator hands them
  // back to the system (M_TRIM_THRESHOLD), set as the first view is made, with every tile taken
  // from the heap rather than mapped on its own (M_MMAP_THRESHOLD past the largest tile).
  static constexpr int kHeapTrimBytes = 1 << 20;
  // How long the view stays put with every tile it wants before it lets go of the others.
  static constexpr int kSettledMs = 1000;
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
  // The zoom, as a factor (1 is 100 %). The place under the middle of the shown area stays
  // where it is (under the pointer, for a zoom of Ctrl and the wheel), and the page the reader is
  // on follows it.
  void SetZoom(double zoom);
  double Zoom() const { return zoom_; }
  // A zoom that follows the shown area: the page the reader is on as wide as it (Width), or
  // whole in it (Page), kept so as the view's size changes until another zoom is set.
  enum class Fit { None, Width, Page };
  void SetFit(Fit fit);
  Fit CurrentFit() const { return fit_; }
  // The zoom of a fit for the shown area now, held within the bounds.
  double FitZoom(Fit fit) const;
  void SetFitBounds(double least, double most) {
    leastZoom_ = least;
    mostZoom_ = most;
  }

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
  // clip, less its scroll bars. The pages are laid out across it and centred in it, and the
  // scroll range reaches every part of them there.
  QRect ShownArea() const;

  // The least the cache may hold (kCacheBytes unless set), for tests of a cache under pressure.
  void SetLeastCacheBytes(std::size_t bytes);
  // Whether the worker has no tile to render, asked for or under way, and every page is measured
  // (the pages ahead are asked for only then).
  bool RenderingDone() {
    return renderer_.Idle() && (document_ == nullptr || measured_ >= layout_.PageCount());
  }
  // Whether the view renders ahead what the reader's next move would show; on by default.
  void SetPrefetch(bool on);
  bool Prefetches() const { return prefetch_; }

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
  // Called after the zoom changed, with the new one.
  std::function<void(double)> onZoomChanged;
  // Called with a request for the view's context menu (the right button, the Menu key); gives
  // true when it showed one.
  std::function<bool(QContextMenuEvent*)> onContextMenu;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void DocumentStatusChanged();
  // Measures the next batch of pages not measured yet, and asks for the next batch after it.
  // The measuring of the pages after the first ones, unless it is under way or done.
  void StartMeasuring();
  void MeasureMore(std::uint64_t generation);
  void Relayout();
  // The zoom set, the place under the anchor kept.
  void ApplyZoom(double zoom);
  void Refit();
  void FollowScroll();
  void SetCurrentPage(int page);
  void Mouse(QMouseEvent* event);
  // The document's part in the whole viewport, and in the part of it that is shown.
  QRect ViewRect() const;
  QRect SeenRect() const;
  // The shown area in the viewport's coordinates; the whole viewport when nothing of it shows.
  QRect SeenInViewport() const;
  // Watches the containers whose sizes clip the view, and lays out again when they change it.
  void WatchContainers();
  void ShownAreaMayHaveChanged();
  double DevicePixelsPerPoint() const;
  std::int64_t ScaleKey() const;
  // The tiles of `page` the view shows, at the scale shown.
  std::vector<Tile> TilesInView(int page, const QRect& view, QSize* pageSize) const;
  // Where a tile of `pageSize` device pixels goes on the page's rectangle, in the document.
  QRectF Target(const QRect& pageRect, const QRect& area, QSize pageSize) const;
  // The views the reader's next moves would leave, the likeliest first: the next page's top,
  // a screen down, the previous page's top, a screen up (as far as the document scrolls).
  std::vector<QRect> AheadViews(const QRect& view) const;
  // Asks the worker for the tiles in view that the cache lacks, then for those of the views
  // ahead that fit in the cache beside them; lets go of the other zooms' once none in view is
  // lacking.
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
  Fit fit_ = Fit::None;
  double leastZoom_ = 0.01, mostZoom_ = 100;
  PageLayout layout_;
  int currentPage_ = 0;
  bool goingToPage_ = false;
  int wheelRest_ = 0;                 // eighths of a degree not yet a whole notch
  std::optional<QPoint> zoomAnchor_;  // the viewport's point a zoom keeps in place, when not the
                                      // middle of the shown area
  QRect seen_;                        // the shown area the layout was made for
  std::vector<QPointer<QWidget>> watched_;
  std::uint64_t generation_ = 0;  // counts the documents shown; a tile of one gone is dropped
  TileCache cache_{kCacheBytes};
  std::vector<TileKey> asked_;  // what the worker was last asked for
  bool shownComplete_ = false;
  bool prefetch_ = true;
  std::vector<TileKey> wanted_;  // in view and ahead, at the last schedule
  QTimer* settled_;
  std::size_t leastCacheBytes_ = kCacheBytes;
  bool trimPending_ = false;
  TileRenderer renderer_;  // last: its worker hands tiles to the members above
};

}  // namespace zarqenta::desktop

#include "document/pdf_view.h"

#include <malloc.h>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "bench/start_phases.h"
#include "engine/engine_lock.h"
#include "engine/engine_watchdog.h"

namespace zarqenta::desktop {

namespace {

// glibc's allocator, as tiles need it. By default it maps a large block on its own until the
// first mapped block is freed, and from then on takes blocks up to that size from the heap of
// the thread that asks (the worker's, for tiles): a tile let go stays in that heap, resident,
// for the next one, as it should. But the top of a thread's heap goes back to the system only
// past a trim threshold that has grown to twice a tile by then, and malloc_trim does not touch
// it, so a settled view kept up to two pages' worth more than it held. Both thresholds fixed:
// every tile comes from the heap (one mapped and zeroed afresh for each costs about 2 ms a
// letter page at 100 %, 45 % of its render), and the free top past 1 MiB goes back at once.
void TuneAllocatorForTiles() {
  static const bool tuned = [] {
    const int largestTile = static_cast<int>(PageTiles::kWholePagePixels * 4);
    return mallopt(M_MMAP_THRESHOLD, largestTile + (64 << 10)) == 1 &&
           mallopt(M_TRIM_THRESHOLD, PdfView::kHeapTrimBytes) == 1;
  }();
  (void)tuned;
}

}  // namespace

PdfView::PdfView(QWidget* parent)
    : QAbstractScrollArea(parent),
      pixelsPerPoint_(QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0),
      renderer_(this, [this](const TileJob& job, const QImage& image) { Rendered(job, image); }) {
  TuneAllocatorForTiles();
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setSingleStep(20);
  settled_ = new QTimer(this);
  settled_->setSingleShot(true);
  settled_->setInterval(kSettledMs);
  connect(settled_, &QTimer::timeout, this, [this] {
    if (cache_.KeepOnly(wanted_) > 0) malloc_trim(0);
  });
  Relayout();
  WatchContainers();
}

PdfView::~PdfView() {
  // The worker may be inside the engine: waiting for it is a wait on the engine.
  EngineWatchdog::Watch watch(watchdog_);
  renderer_.Drop();
}

void PdfView::SetWatchdog(EngineWatchdog* watchdog) {
  watchdog_ = watchdog;
  EngineWatchdog::Watch watch(watchdog_);
  renderer_.SetDocument(document_, watchdog_);
}

void PdfView::SetDocument(QPdfDocument* document) {
  if (document == document_) return;
  EngineWatchdog::Watch watch(watchdog_);
  disconnect(statusConnection_);
  renderer_.SetDocument(nullptr, watchdog_);
  document_ = document;
  if (document_ != nullptr) {
    statusConnection_ =
        connect(document_, &QPdfDocument::statusChanged, this, [this] { DocumentStatusChanged(); });
  }
  renderer_.SetDocument(document_, watchdog_);
  DocumentStatusChanged();
}

void PdfView::DocumentStatusChanged() {
  // Whatever the change, what was rendered or asked for belongs to a document gone.
  EngineWatchdog::Watch watch(watchdog_);
  ++generation_;
  renderer_.Drop();
  const bool held = cache_.Count() > 0;
  cache_.Clear();
  asked_.clear();
  pointSizes_.clear();
  measured_ = 0;
  measuringHeld_ = false;
  if (document_ != nullptr && document_->status() == QPdfDocument::Status::Ready) {
    EngineLock engine(watchdog_);
    const int count = std::max(document_->pageCount(), 0);
    measured_ = std::min(count, kPagesMeasuredAtOnce);
    pointSizes_.reserve(static_cast<std::size_t>(count));
    for (int page = 0; page < measured_; ++page) {
      pointSizes_.push_back(document_->pagePointSize(page));
    }
    pointSizes_.resize(static_cast<std::size_t>(count),
                       measured_ > 0 ? pointSizes_.back() : QSizeF());
    measuringHeld_ = measured_ < count;
  }
  currentPage_ = 0;
  Relayout();
  verticalScrollBar()->setValue(0);
  SetCurrentPage(0);
  // What the tiles held goes back to the system; nothing to give back at a first document.
  if (held) malloc_trim(0);
  // The worker starts on what the view will show while the window is still being put up.
  Schedule();
}

void PdfView::StartMeasuring() {
  if (!measuringHeld_) return;
  measuringHeld_ = false;
  QTimer::singleShot(0, this, [this, generation = generation_] { MeasureMore(generation); });
}

void PdfView::MeasureMore(std::uint64_t generation) {
  if (generation != generation_ || document_ == nullptr) return;
  const int count = static_cast<int>(pointSizes_.size());
  const int end = std::min(count, measured_ + kPagesMeasuredInBatch);
  bool changed = false;
  {
    EngineLock engine(watchdog_);
    for (int page = measured_; page < end; ++page) {
      const QSizeF size = document_->pagePointSize(page);
      changed = changed || size != pointSizes_[static_cast<std::size_t>(page)];
      pointSizes_[static_cast<std::size_t>(page)] = size;
    }
  }
  // The estimates after this batch follow its last page.
  if (end < count && end > 0) {
    const QSizeF last = pointSizes_[static_cast<std::size_t>(end - 1)];
    for (int page = end; page < count; ++page) {
      changed = changed || pointSizes_[static_cast<std::size_t>(page)] != last;
      pointSizes_[static_cast<std::size_t>(page)] = last;
    }
  }
  measured_ = end;
  if (changed) {
    // The page at the top of the view stays where the reader sees it.
    const QRect view = SeenRect();
    const int anchor = std::max(layout_.PagesIn(view).first, 0);
    const int offset =
        layout_.PageCount() > anchor ? view.top() - layout_.PageRect(anchor).top() : 0;
    const int current = currentPage_;
    goingToPage_ = true;
    Relayout();
    if (layout_.PageCount() > anchor) {
      verticalScrollBar()->setValue(layout_.PageRect(anchor).top() + offset);
    }
    goingToPage_ = false;
    SetCurrentPage(current);
    Schedule();
  } else if (measured_ >= count) {
    Schedule();  // every page measured: the work ahead may begin (Schedule)
  }
  if (measured_ < count) {
    QTimer::singleShot(0, this, [this, generation] { MeasureMore(generation); });
  }
}

void PdfView::SetZoom(double zoom) {
  fit_ = Fit::None;
  ApplyZoom(zoom);
}

double PdfView::FitZoom(Fit fit) const {
  if (fit == Fit::None || pointSizes_.empty()) return zoom_;
  const int page = std::clamp(currentPage_, 0, static_cast<int>(pointSizes_.size()) - 1);
  const QSizeF points = pointSizes_[static_cast<std::size_t>(page)];
  if (points.width() <= 0 || points.height() <= 0) return zoom_;
  // The page and the margins beside it (and above and below it) in the shown area.
  const QRect seen = SeenInViewport();
  const double across =
      (seen.width() - 2 * PageLayout::kMargin) / (points.width() * pixelsPerPoint_);
  const double down = (seen.height() - PageLayout::kMargin - PageLayout::kSpacing) /
                      (points.height() * pixelsPerPoint_);
  const double zoom = fit == Fit::Width ? across : std::min(across, down);
  return std::clamp(zoom, leastZoom_, mostZoom_);
}

void PdfView::SetFit(Fit fit) {
  fit_ = fit;
  if (fit_ == Fit::None) return;
  const int page = currentPage_;
  ApplyZoom(FitZoom(fit_));
  // The whole page in view, from its top.
  if (fit_ == Fit::Page) GoToPage(page);
}

void PdfView::Refit() {
  if (fit_ == Fit::None) return;
  const double zoom = FitZoom(fit_);
  // Less than a pixel across the page is no change: a scroll bar that comes and goes does not
  // make the zoom go back and forth.
  if (std::abs(zoom - zoom_) * pixelsPerPoint_ * 612 < 1.0) return;
  ApplyZoom(zoom);
}

void PdfView::ApplyZoom(double zoom) {
  if (zoom == zoom_) return;
  // The place under the anchor, on its page or beside it, in points from the page's corner.
  const QRect seen = SeenInViewport();
  const QPoint at = zoomAnchor_.value_or(seen.center());
  std::optional<PagePoint> kept;
  if (layout_.PageCount() > 0) {
    const QPoint inDocument = at + ViewRect().topLeft();
    if (std::optional<PagePoint> place = PlaceAt(at, true)) {
      kept = PagePoint{place->page,
                       QPointF(inDocument - layout_.PageRect(place->page).topLeft()) / Scale()};
    }
  }
  zoom_ = zoom;
  Relayout();
  if (kept) {
    const QPointF now = QPointF(layout_.PageRect(kept->page).topLeft()) + kept->point * Scale();
    horizontalScrollBar()->setValue(qRound(now.x()) + seen.left() - at.x());
    verticalScrollBar()->setValue(qRound(now.y()) + seen.top() - at.y());
  }
  FollowScroll();
  if (onGeometryChanged) onGeometryChanged();
  if (onZoomChanged) onZoomChanged(zoom_);
}

void PdfView::SetCurrentPage(int page) {
  const bool changed = page != currentPage_;
  currentPage_ = page;
  if (changed && onPageChanged) onPageChanged(page);
}

void PdfView::GoToPage(int page) {
  if (page < 0 || page >= layout_.PageCount()) return;
  goingToPage_ = true;
  verticalScrollBar()->setValue(layout_.PageRect(page).top());
  goingToPage_ = false;
  SetCurrentPage(page);
}

void PdfView::GoToPlace(int page, QPointF location) {
  if (page < 0 || page >= layout_.PageCount()) return;
  const QRect rect = layout_.PageRect(page);
  const double y = location.y() * Scale();
  goingToPage_ = true;
  verticalScrollBar()->setValue(rect.top() + (y > 0 && y < rect.height() ? qRound(y) : 0));
  const double x = location.x() * Scale();
  if (x > 0 && x < rect.width() && rect.left() + x > SeenInViewport().width()) {
    horizontalScrollBar()->setValue(rect.left() + qRound(x));
  }
  goingToPage_ = false;
  SetCurrentPage(page);
}

void PdfView::ShowArea(int page, const QRectF& area, const QRect& covered) {
  if (page < 0 || page >= layout_.PageCount()) return;
  const QRect rect = layout_.PageRect(page);
  const QRectF shown(rect.left() + area.left() * Scale(), rect.top() + area.top() * Scale(),
                     area.width() * Scale(), area.height() * Scale());
  // The view less what its containers clip: the scroll values are where it begins.
  const QRect seen = SeenInViewport();
  const int margin = 24;
  QScrollBar* bars[] = {horizontalScrollBar(), verticalScrollBar()};
  const double lows[] = {shown.left(), shown.top()};
  const double highs[] = {shown.right(), shown.bottom()};
  const int extents[] = {seen.width(), seen.height()};
  for (int i = 0; i < 2; ++i) {
    const int value = bars[i]->value();
    const double low = lows[i] - margin, high = highs[i] + margin;
    if (low < value || high - low > extents[i]) {
      bars[i]->setValue(qRound(low));
    } else if (high > value + extents[i]) {
      bars[i]->setValue(qRound(high) - extents[i]);
    }
  }
  // Out from under what covers the view: the view scrolled up (the area down) until the area
  // is below it, as far as the document reaches.
  const QRect over = covered.translated(-viewport()->pos()) & seen;
  QScrollBar* bar = verticalScrollBar();
  const QRectF now = shown.translated(-horizontalScrollBar()->value(), -bar->value());
  if (!over.isEmpty() && now.adjusted(-margin, -margin, margin, margin).intersects(over)) {
    bar->setValue(bar->value() - (over.bottom() + 1 + margin - qFloor(now.top())));
  }
  SetCurrentPage(page);
}

void PdfView::ScrollBy(int dx, int dy) {
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
  verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

std::optional<PagePoint> PdfView::PlaceAt(QPoint viewportPoint, bool nearest) const {
  const QPoint at = viewportPoint + ViewRect().topLeft();
  const int count = layout_.PageCount();
  if (count == 0) return std::nullopt;
  const auto [first, last] = layout_.PagesIn(QRect(at, QSize(1, 1)));
  int page = -1;
  for (int p = first; p <= last; ++p) {
    if (layout_.PageRect(p).contains(at)) page = p;
  }
  if (page < 0) {
    if (!nearest) return std::nullopt;
    // Beside a page: that page; above, below or between pages: the page before the point.
    page = first <= last ? first : layout_.PageAt(QRect(at.x(), at.y(), 1, 1));
    if (page < 0) return std::nullopt;
  }
  const QRect rect = layout_.PageRect(page);
  QPointF point = QPointF(at - rect.topLeft()) / Scale();
  if (nearest) {
    const QSizeF size = QSizeF(rect.size()) / Scale();
    point = QPointF(std::clamp(point.x(), 0.0, size.width()),
                    std::clamp(point.y(), 0.0, size.height()));
  }
  return PagePoint{page, point};
}

QRectF PdfView::ViewportRect(int page, const QRectF& points) const {
  if (page < 0 || page >= layout_.PageCount()) return {};
  const QPointF origin = layout_.PageRect(page).topLeft() - ViewRect().topLeft();
  return QRectF(origin + points.topLeft() * Scale(), points.size() * Scale());
}

QRect PdfView::ShownArea() const {
  QRect area = viewport()->geometry();
  for (const QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    area &= QRect(mapFrom(w, QPoint(0, 0)), w->size());
    if (w->isWindow()) break;
  }
  return area;
}

void PdfView::Relayout() {
  seen_ = SeenInViewport();
  layout_ = PageLayout(pointSizes_, pixelsPerPoint_ * zoom_, seen_.width());
  const QSize document = layout_.DocumentSize();
  const QSize port = seen_.size();
  horizontalScrollBar()->setRange(0, std::max(0, document.width() - port.width()));
  horizontalScrollBar()->setPageStep(port.width());
  verticalScrollBar()->setRange(0, std::max(0, document.height() - port.height()));
  verticalScrollBar()->setPageStep(port.height());
  viewport()->update();
}

void PdfView::FollowScroll() {
  if (goingToPage_) return;
  const int page = layout_.PageAt(SeenRect());
  if (page >= 0) SetCurrentPage(page);
}

QRect PdfView::SeenInViewport() const {
  const QRect seen = ShownArea().translated(-viewport()->pos()) & viewport()->rect();
  return seen.isEmpty() ? viewport()->rect() : seen;
}

QRect PdfView::ViewRect() const {
  // The shown area's top left corner shows the document's point at the scroll values.
  const QRect seen = SeenInViewport();
  return QRect(horizontalScrollBar()->value() - seen.left(),
               verticalScrollBar()->value() - seen.top(), viewport()->width(),
               viewport()->height());
}

QRect PdfView::SeenRect() const {
  return QRect(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()),
               SeenInViewport().size());
}

void PdfView::WatchContainers() {
  for (const QPointer<QWidget>& w : watched_) {
    if (w) w->removeEventFilter(this);
  }
  watched_.clear();
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    w->installEventFilter(this);
    watched_.emplace_back(w);
    if (w->isWindow()) break;
  }
}

void PdfView::ShownAreaMayHaveChanged() {
  if (SeenInViewport() == seen_) return;
  Relayout();
  FollowScroll();
  Refit();
  if (onGeometryChanged) onGeometryChanged();
}

bool PdfView::event(QEvent* event) {
  const bool taken = QAbstractScrollArea::event(event);
  if (event->type() == QEvent::ParentChange) {
    WatchContainers();
    ShownAreaMayHaveChanged();
  } else if (event->type() == QEvent::Move) {
    ShownAreaMayHaveChanged();
  }
  return taken;
}

bool PdfView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
    ShownAreaMayHaveChanged();
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

double PdfView::DevicePixelsPerPoint() const {
  return pixelsPerPoint_ * zoom_ * viewport()->devicePixelRatioF();
}

std::int64_t PdfView::ScaleKey() const {
  return std::llround(DevicePixelsPerPoint() * 1e6);
}

std::vector<Tile> PdfView::TilesInView(int page, const QRect& view, QSize* pageSize) const {
  const QRect rect = layout_.PageRect(page);
  const qreal ratio = viewport()->devicePixelRatioF();
  *pageSize = QSize(qRound(rect.width() * ratio), qRound(rect.height() * ratio));
  const QRect shown = rect.intersected(view).translated(-rect.topLeft());
  const QRect device =
      QRectF(QPointF(shown.topLeft()) * ratio, QSizeF(shown.size()) * ratio).toAlignedRect();
  return PageTiles(page, ScaleKey(), *pageSize).In(device);
}

QRectF PdfView::Target(const QRect& pageRect, const QRect& area, QSize pageSize) const {
  const qreal x = qreal(pageRect.width()) / pageSize.width();
  const qreal y = qreal(pageRect.height()) / pageSize.height();
  return QRectF(pageRect.x() + area.x() * x, pageRect.y() + area.y() * y, area.width() * x,
                area.height() * y);
}

void PdfView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().brush(QPalette::Dark));
  const QRect view = ViewRect();
  painter.translate(-view.topLeft());
  const std::int64_t scale = ScaleKey();
  bool drawn = false;
  bool lacking = false;
  const auto [first, last] = layout_.PagesIn(view);
  for (int page = first; page <= last; ++page) {
    const QRect rect = layout_.PageRect(page);
    if (!rect.intersects(view)) continue;
    painter.fillRect(rect, Qt::white);
    QSize pageSize;
    const std::vector<Tile> tiles = TilesInView(page, view, &pageSize);
    const bool pageLacking = std::any_of(tiles.begin(), tiles.end(),
                                         [this](const Tile& t) { return !cache_.Holds(t.key); });
    if (pageLacking) {
      // Until then, the page as it was rendered at other zooms, scaled.
      painter.save();
      painter.setClipRect(rect);
      cache_.ForEachOtherScale(page, scale, [&](const TileCache::Entry& entry) {
        const QRectF target = Target(rect, entry.area, entry.pageSize);
        if (target.intersects(view)) painter.drawImage(target, entry.image);
      });
      painter.restore();
      lacking = true;
    }
    for (const Tile& tile : tiles) {
      if (const TileCache::Entry* entry = cache_.Find(tile.key)) {
        painter.drawImage(Target(rect, tile.area, pageSize), entry->image);
        drawn = true;
      }
    }
    if (onDecoratePage) {
      painter.save();
      onDecoratePage(painter, page, rect);
      painter.restore();
    }
  }
  painter.end();
  shownComplete_ = drawn && !lacking;
  // Once this paint is on the screen.
  if (drawn) StartMeasuring();
  Schedule();
  if (onPainted) onPainted();
}

void PdfView::SetLeastCacheBytes(std::size_t bytes) {
  leastCacheBytes_ = bytes;
  Schedule();
}

void PdfView::SetPrefetch(bool on) {
  prefetch_ = on;
  Schedule();
}

std::vector<QRect> PdfView::AheadViews(const QRect& view) const {
  const int bottom = verticalScrollBar()->maximum();
  const auto at = [&](int top) {
    return QRect(view.left(), std::clamp(top, 0, bottom), view.width(), view.height());
  };
  std::vector<QRect> views;
  const int count = layout_.PageCount();
  if (currentPage_ + 1 < count) views.push_back(at(layout_.PageRect(currentPage_ + 1).top()));
  views.push_back(at(view.top() + view.height()));
  if (currentPage_ > 0 && currentPage_ - 1 < count) {
    views.push_back(at(layout_.PageRect(currentPage_ - 1).top()));
  }
  views.push_back(at(view.top() - view.height()));
  return views;
}

void PdfView::Schedule() {
  const QRect view = ViewRect();
  std::vector<TileJob> jobs;
  std::vector<TileKey> keys;
  std::vector<TileKey> inView;  // held or not
  std::size_t shownBytes = 0;
  const auto bytesOf = [](const Tile& tile) {
    return static_cast<std::size_t>(tile.area.width()) * tile.area.height() * 4;
  };
  const auto [first, last] = layout_.PagesIn(view);
  for (int page = first; page <= last; ++page) {
    if (!layout_.PageRect(page).intersects(view)) continue;
    QSize pageSize;
    for (const Tile& tile : TilesInView(page, view, &pageSize)) {
      shownBytes += bytesOf(tile);
      inView.push_back(tile.key);
      if (cache_.Holds(tile.key)) continue;
      jobs.push_back(TileJob{tile, pageSize, generation_});
      keys.push_back(tile.key);
    }
  }
  const bool lacking = !jobs.empty();
  // Room for what the view shows, a few times over, so that what is in view is never let go and
  // the views ahead fit beside it.
  const std::size_t bound = std::max(leastCacheBytes_, kCacheScreens * shownBytes);
  cache_.SetBound(bound);
  // What the next moves would show, as far as it fits beside what is in view. Asked only once
  // what is in view is there and every page is measured (each schedules again), so that work
  // ahead never holds the engine while the view waits for its own tiles or the measuring of
  // the pages, which follows the first paint, waits behind it.
  std::vector<TileKey> ahead;
  if (prefetch_ && !lacking && layout_.PageCount() > 0 && measured_ >= layout_.PageCount()) {
    std::size_t room = bound - std::min(bound, shownBytes);
    bool full = false;
    for (const QRect& next : AheadViews(view)) {
      const auto [from, to] = layout_.PagesIn(next);
      for (int page = from; page <= to && !full; ++page) {
        if (page >= measured_ || !layout_.PageRect(page).intersects(next)) continue;
        QSize pageSize;
        for (const Tile& tile : TilesInView(page, next, &pageSize)) {
          if (std::find(inView.begin(), inView.end(), tile.key) != inView.end() ||
              std::find(ahead.begin(), ahead.end(), tile.key) != ahead.end()) {
            continue;
          }
          if (bytesOf(tile) > room) {
            full = true;
            break;
          }
          room -= bytesOf(tile);
          ahead.push_back(tile.key);
          if (cache_.Holds(tile.key)) continue;
          jobs.push_back(TileJob{tile, pageSize, generation_});
          keys.push_back(tile.key);
        }
      }
      if (full) break;
    }
  }
  // Used last in the order they are wanted, so that what the cache lets go of first is neither
  // in view nor ahead: the tiles ahead fit in its bound beside those in view.
  for (auto it = ahead.rbegin(); it != ahead.rend(); ++it) cache_.Find(*it);
  for (auto it = inView.rbegin(); it != inView.rend(); ++it) cache_.Find(*it);
  if (!lacking && cache_.DropOtherScales(ScaleKey()) > 0 && !trimPending_) {
    // The memory of the tiles let go goes back to the system once this paint is over.
    trimPending_ = true;
    QTimer::singleShot(0, this, [this] {
      trimPending_ = false;
      malloc_trim(0);
    });
  }
  wanted_ = std::move(inView);
  wanted_.insert(wanted_.end(), ahead.begin(), ahead.end());
  // Everything wanted is there: once the reader stays, the rest goes.
  if (jobs.empty()) {
    settled_->start();
  } else {
    settled_->stop();
  }
  if (keys != asked_) {
    asked_ = std::move(keys);
    renderer_.Want(std::move(jobs));
  }
}

void PdfView::Rendered(const TileJob& job, const QImage& image) {
  if (job.generation != generation_) return;
  if (image.isNull()) {
    // Nothing to wait for where the engine draws nothing.
    StartMeasuring();
    return;
  }
  const int page = job.tile.key.page;
  const bool inView = page < layout_.PageCount() && layout_.PageRect(page).intersects(ViewRect());
  // A tile asked for ahead at a zoom left meanwhile is of no use: not kept.
  if (!inView && job.tile.key.scale != ScaleKey()) return;
  MarkStartPhase("page-rendered");  // the first-paint report's phases (bench/start_phases.h)
  cache_.Insert(job.tile.key, TileCache::Entry{image, job.tile.area, job.pageSize});
  // A tile rendered ahead of a page out of view is not painted until the reader goes there;
  // the last one starts the wait for the reader to stay.
  if (inView) {
    viewport()->update();
  } else {
    Schedule();
  }
}

void PdfView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
  FollowScroll();
  Refit();
  if (onGeometryChanged) onGeometryChanged();
}

void PdfView::Mouse(QMouseEvent* event) {
  if (onMouse && onMouse(event)) {
    event->accept();
  } else {
    event->ignore();
  }
}

void PdfView::mousePressEvent(QMouseEvent* event) {
  Mouse(event);
}
void PdfView::mouseMoveEvent(QMouseEvent* event) {
  Mouse(event);
}
void PdfView::mouseReleaseEvent(QMouseEvent* event) {
  Mouse(event);
}
void PdfView::mouseDoubleClickEvent(QMouseEvent* event) {
  Mouse(event);
}

void PdfView::contextMenuEvent(QContextMenuEvent* event) {
  if (onContextMenu && onContextMenu(event)) {
    event->accept();
    return;
  }
  QAbstractScrollArea::contextMenuEvent(event);
}

void PdfView::scrollContentsBy(int, int) {
  viewport()->update();
  FollowScroll();
}

void PdfView::wheelEvent(QWheelEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) && onCtrlWheel) {
    wheelRest_ += event->angleDelta().y();
    int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    // The zoom keeps the place under the pointer where it is.
    zoomAnchor_ = event->position().toPoint();
    const bool taken = notches == 0 || onCtrlWheel(notches);
    zoomAnchor_.reset();
    if (taken) {
      event->accept();
      return;
    }
  }
  wheelRest_ = 0;
  QAbstractScrollArea::wheelEvent(event);
}

}  // namespace zarqenta::desktop

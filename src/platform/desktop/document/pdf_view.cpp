#include "document/pdf_view.h"

#include <malloc.h>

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

#include "engine/engine_lock.h"
#include "engine/engine_watchdog.h"

namespace zarqenta::desktop {

PdfView::PdfView(QWidget* parent)
    : QAbstractScrollArea(parent),
      pixelsPerPoint_(QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0),
      renderer_(this, [this](const TileJob& job, const QImage& image) { Rendered(job, image); }) {
  verticalScrollBar()->setSingleStep(20);
  horizontalScrollBar()->setSingleStep(20);
  Relayout();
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
    const QRect view = ViewRect();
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
  }
  if (measured_ < count) {
    QTimer::singleShot(0, this, [this, generation] { MeasureMore(generation); });
  }
}

void PdfView::SetZoom(double zoom) {
  if (zoom == zoom_) return;
  zoom_ = zoom;
  Relayout();
  if (onGeometryChanged) onGeometryChanged();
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
  if (x > 0 && x < rect.width() && rect.left() + x > viewport()->width()) {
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
  // The view less what its containers clip.
  const QRect seen = ShownArea().translated(-viewport()->pos()) & viewport()->rect();
  const int margin = 24;
  QScrollBar* bars[] = {horizontalScrollBar(), verticalScrollBar()};
  const double lows[] = {shown.left(), shown.top()};
  const double highs[] = {shown.right(), shown.bottom()};
  const int starts[] = {seen.left(), seen.top()};
  const int extents[] = {seen.width(), seen.height()};
  for (int i = 0; i < 2; ++i) {
    const int value = bars[i]->value();
    const double low = lows[i] - margin, high = highs[i] + margin;
    if (low < value + starts[i] || high - low > extents[i]) {
      bars[i]->setValue(qRound(low) - starts[i]);
    } else if (high > value + starts[i] + extents[i]) {
      bars[i]->setValue(qRound(high) - starts[i] - extents[i]);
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
  layout_ = PageLayout(pointSizes_, pixelsPerPoint_ * zoom_, viewport()->width());
  const QSize document = layout_.DocumentSize();
  const QSize port = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, document.width() - port.width()));
  horizontalScrollBar()->setPageStep(port.width());
  verticalScrollBar()->setRange(0, std::max(0, document.height() - port.height()));
  verticalScrollBar()->setPageStep(port.height());
  viewport()->update();
}

void PdfView::FollowScroll() {
  if (goingToPage_) return;
  const int page = layout_.PageAt(ViewRect());
  if (page >= 0) SetCurrentPage(page);
}

QRect PdfView::ViewRect() const {
  return QRect(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
               viewport()->height());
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

void PdfView::Schedule() {
  const QRect view = ViewRect();
  std::vector<TileJob> jobs;
  std::vector<TileKey> keys;
  std::size_t shownBytes = 0;
  const auto [first, last] = layout_.PagesIn(view);
  for (int page = first; page <= last; ++page) {
    if (!layout_.PageRect(page).intersects(view)) continue;
    QSize pageSize;
    for (const Tile& tile : TilesInView(page, view, &pageSize)) {
      shownBytes += static_cast<std::size_t>(tile.area.width()) * tile.area.height() * 4;
      if (cache_.Holds(tile.key)) continue;
      jobs.push_back(TileJob{tile, pageSize, generation_});
      keys.push_back(tile.key);
    }
  }
  // Room for what the view shows, a few times over, so that what is in view is never let go.
  cache_.SetBound(std::max(kCacheBytes, kCacheScreens * shownBytes));
  if (jobs.empty() && cache_.DropOtherScales(ScaleKey()) > 0 && !trimPending_) {
    // The memory of the tiles let go goes back to the system once this paint is over.
    trimPending_ = true;
    QTimer::singleShot(0, this, [this] {
      trimPending_ = false;
      malloc_trim(0);
    });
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
  cache_.Insert(job.tile.key, TileCache::Entry{image, job.tile.area, job.pageSize});
  viewport()->update();
}

void PdfView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
  FollowScroll();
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

void PdfView::scrollContentsBy(int, int) {
  viewport()->update();
  FollowScroll();
}

void PdfView::wheelEvent(QWheelEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) && onCtrlWheel) {
    wheelRest_ += event->angleDelta().y();
    int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    if (notches == 0 || onCtrlWheel(notches)) {
      event->accept();
      return;
    }
  }
  wheelRest_ = 0;
  QAbstractScrollArea::wheelEvent(event);
}

}  // namespace zarqenta::desktop

#include "document/tile_renderer.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <utility>

#include "engine/engine_lock.h"
#include "engine/engine_watchdog.h"

namespace zarqenta::desktop {

QImage RenderTile(QPdfDocument& document, const TileJob& job) {
  const QRect& area = job.tile.area;
  QImage drawn;
  // Annotations are drawn as other viewers draw them (QtPdf 6.4 draws no form fields' widgets).
  QPdfDocumentRenderOptions options;
  options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
  // The caller's watch, if any, is already open: this only keeps the engine to one thread.
  EngineLock engine(nullptr);
  if (area.size() == job.pageSize) {
    drawn = document.render(job.tile.key.page, job.pageSize, options);
  } else {
    options.setScaledSize(job.pageSize);
    // QtPdf 6.4 scales the page by the clip's right edge less its left one (a QRect's right is
    // its left plus its width less one) over the image's width: a clip one pixel wider than the
    // image gives the page's own scale, so that neighbouring tiles meet exactly.
    options.setScaledClipRect(QRect(area.topLeft(), area.size() + QSize(1, 1)));
    drawn = document.render(job.tile.key.page, area.size(), options);
  }
  if (drawn.isNull()) return drawn;
  // The engine draws on a transparent image; the view shows pages on white. White goes under
  // what was drawn in place, and the image, opaque now, is taken as one without alpha.
  {
    QPainter painter(&drawn);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(drawn.rect(), Qt::white);
  }
  drawn.reinterpretAsFormat(QImage::Format_RGB32);
  return drawn;
}

TileRenderer::TileRenderer(QObject* receiver, Rendered rendered)
    : receiver_(receiver), rendered_(std::move(rendered)), worker_([this] { Run(); }) {}

TileRenderer::~TileRenderer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  worker_.join();
}

void TileRenderer::WaitIdle(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return !rendering_; });
}

void TileRenderer::SetDocument(QPdfDocument* document, EngineWatchdog* watchdog) {
  std::unique_lock lock(mutex_);
  queue_.clear();
  WaitIdle(lock);
  document_ = document;
  watchdog_ = watchdog;
}

void TileRenderer::Want(std::vector<TileJob> jobs) {
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    for (TileJob& job : jobs) {
      if (rendering_ != job.tile.key) queue_.push_back(std::move(job));
    }
  }
  changed_.notify_all();
}

void TileRenderer::Drop() {
  std::unique_lock lock(mutex_);
  queue_.clear();
  WaitIdle(lock);
}

bool TileRenderer::Idle() {
  std::lock_guard lock(mutex_);
  return queue_.empty() && !rendering_;
}

void TileRenderer::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || (!queue_.empty() && document_ != nullptr); });
    if (stopping_) return;
    lock.unlock();
    // The engine first, then a tile: while the worker waits for the engine it renders nothing,
    // so that the user-interface thread may hold the engine and still wait for the tile being
    // rendered (SetDocument, Drop). The wait itself is not watched: whoever holds the engine is.
    EngineLock engine(nullptr);
    lock.lock();
    if (stopping_) return;
    if (queue_.empty() || document_ == nullptr) continue;  // dropped meanwhile
    TileJob job = std::move(queue_.front());
    queue_.pop_front();
    rendering_ = job.tile.key;
    QPdfDocument* document = document_;
    EngineWatchdog* watchdog = watchdog_;
    lock.unlock();
    QImage image;
    {
      EngineWatchdog::Watch watch(watchdog);
      image = RenderTile(*document, job);
    }
    // The receiver's thread runs it, unless the receiver is gone by then.
    QMetaObject::invokeMethod(
        receiver_, [rendered = rendered_, job, image] { rendered(job, image); },
        Qt::QueuedConnection);
    // Done before the engine is let go: a tile is rendered only while the engine is held.
    lock.lock();
    rendering_.reset();
    changed_.notify_all();
  }
}

}  // namespace zarqenta::desktop

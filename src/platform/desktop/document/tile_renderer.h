#pragma once

// Renders tiles of pages (page_tiles.h) on a worker thread of the PDF view's own, one at a
// time, most wanted first, and hands each image to the user-interface thread. Each render holds
// the engine lock (engine/engine_lock.h), taken before the tile is, and goes under the engine
// watchdog: a page that holds the worker too long holds the user-interface thread at its next
// call into the engine too.

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "document/page_tiles.h"

class QPdfDocument;

namespace zarqenta::desktop {

class EngineWatchdog;

// One tile to render: where it is, in device pixels of the whole page at its scale, and the
// document's generation it was asked for (the view's, to tell a tile of a document gone).
struct TileJob {
  Tile tile;
  QSize pageSize;
  std::uint64_t generation = 0;
};

// The tile rendered as the view shows it: opaque, on the page's white. A null image when the
// engine gave none (a page it can't draw). Holds the engine lock while it renders; any thread.
QImage RenderTile(QPdfDocument& document, const TileJob& job);

class TileRenderer {
 public:
  // `rendered` runs on `receiver`'s thread with each tile rendered, for as long as `receiver`
  // lives; `receiver` must outlive the renderer.
  using Rendered = std::function<void(const TileJob& job, const QImage& image)>;
  TileRenderer(QObject* receiver, Rendered rendered);
  // Waits for the tile being rendered.
  ~TileRenderer();
  TileRenderer(const TileRenderer&) = delete;
  TileRenderer& operator=(const TileRenderer&) = delete;

  // The document to render from, and the watchdog over the worker's calls; forgets every tile
  // asked for and waits for the one being rendered.
  void SetDocument(QPdfDocument* document, EngineWatchdog* watchdog);
  // The tiles wanted now, most wanted first, in place of those asked for before; the tile being
  // rendered is not asked for again.
  void Want(std::vector<TileJob> jobs);
  // Forgets every tile asked for and waits for the one being rendered.
  void Drop();
  // Whether no tile is asked for or being rendered. A tile rendered has been handed to the
  // receiver's thread by then (its call is queued there).
  bool Idle();

 private:
  void Run();
  void WaitIdle(std::unique_lock<std::mutex>& lock);

  QObject* const receiver_;
  const Rendered rendered_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TileJob> queue_;
  std::optional<TileKey> rendering_;  // the tile on the worker now
  QPdfDocument* document_ = nullptr;
  EngineWatchdog* watchdog_ = nullptr;
  bool stopping_ = false;
  std::thread worker_;  // last: it starts once everything above is there
};

}  // namespace zarqenta::desktop

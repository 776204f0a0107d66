#pragma once

// The one way into the PDF engine. QtPdf 6.4 keeps only some of its calls from running at the
// same time as others: a page label, a selection or a search on the user-interface thread while
// the view's render worker draws a page from the same document runs both inside the engine at
// once, and the engine traps or crashes. So every call into a QPdfDocument, and into QtPdf's
// models on one, is made holding this lock, on whatever thread: the worker around each render,
// the user-interface thread around each call it makes (loading, closing, a page's size or label,
// selections, text, links, the outline, each page of a search), the watchdog's probe around its
// question. The engine is one for the whole process, and so is its lock.
//
// It is recursive: a load emits signals that the view and QtPdf's models answer at once, asking
// the engine again on the same thread.
//
// Given a watchdog, the time spent waiting for the lock is watched as the call is
// (engine_watchdog.h): a render that never ends holds the lock, and the user-interface thread or
// the probe waiting for it is under a watch that runs out, as is the render itself. Who holds the
// lock must never wait for the render worker to take it: the worker takes the lock before it
// takes a tile to render (tile_renderer.h), so that the view may wait for the tile being
// rendered while holding the lock.

#include <atomic>
#include <mutex>

#include "engine/engine_watchdog.h"

namespace zarqenta::desktop {

class EngineLock {
 public:
  // Waits for the engine, under a watch of `watchdog` (none given: unwatched), and holds it
  // until the end of its life.
  explicit EngineLock(EngineWatchdog* watchdog);
  ~EngineLock() = default;
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;

  // Whether a thread waits for the engine now. A caller that can wait, as find's reader of the
  // text does, lets it go first: the lock is not fair, and a thread that takes it again as soon
  // as it let go would keep a render or the user-interface thread waiting page after page.
  static bool Wanted();

 private:
  // Counts a thread as waiting from before it asks for the lock until it holds it.
  struct Waiting {
    Waiting();
  };
  EngineWatchdog::Watch watch_;                  // first: the wait is watched too
  Waiting waiting_;                              // before the lock is asked for
  std::unique_lock<std::recursive_mutex> lock_;  // released before the watch ends
};

}  // namespace zarqenta::desktop

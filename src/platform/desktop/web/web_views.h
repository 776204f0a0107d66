#pragma once

// Where the web browser control's views come from: the web engine loaded into this process
// (web_module.h), or a web process of their own for each view (web_process_views.h), which takes
// the engine away with the view.

#include <functional>

#include "base/failure.h"

class QWidget;

namespace zarqenta::desktop {

// The failure of a web engine that can't be started (429).
Failure WebEngineFailure();

class WebViews {
 public:
  virtual ~WebViews() = default;

  // A new web view in `parent`, whose address is its "url" property. Fails with 429 when the
  // web engine can't be started.
  virtual QWidget* NewView(QWidget* parent) = 0;

  // What is done when the engine of a view that is still there ends: only a view of a process of
  // its own can lose its engine, and never a view of this process. Called on the user-interface
  // thread, through the event loop.
  virtual void WhenEngineLost(std::function<void()> handler) { (void)handler; }
  // What is done when the engine of a view never ran: its process ended, or did not say its
  // view was made in time, before the page could show. Only a view of a process of its own is
  // found so after NewView; the engine of this process fails NewView itself (429).
  virtual void WhenEngineUnavailable(std::function<void()> handler) { (void)handler; }
};

}  // namespace zarqenta::desktop

#pragma once

#include "base/host.h"
#include "container/document_state.h"
#include "layout/layout_engine.h"
#include "startup/startup_window.h"
#include "viewer/viewer_window.h"

namespace zarqenta {

// One run of the program: the document's state, the layout engine and the two windows, wired
// together on the host. A fresh object starts a fresh run, from the state its start read
// (ReadStartSettings: the settings block decoded once, or why it could not be).
class RunState {
 public:
  RunState(Host host, DocumentState started);
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  // Loads the start-up window, which runs the launch sequence.
  void Start();

 private:
  Host host_;

 public:
  DocumentState document;
  LayoutEngine layout;
  ViewerWindow viewer;
  StartupWindow startup;
};

}  // namespace zarqenta

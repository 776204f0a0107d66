#pragma once

#include "base/host.h"
#include "container/document_state.h"
#include "layout/layout_engine.h"
#include "startup/startup_window.h"
#include "viewer/viewer_window.h"

namespace zarqenta {

// One run of the program, and its composition root: the document's state, the layout engine and
// the two windows, wired together on the host's parts. A fresh object starts a fresh run, from
// the state its start read (ReadStartSettings: the settings block decoded once, or why it could
// not be).
class ProgramRun {
 public:
  ProgramRun(Host host, DocumentState started);
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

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

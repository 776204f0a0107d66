// One run of the program on the simulated host, on a real branded file in a fresh temporary
// folder: the folder, the file, the host and the program's per-run state, made in that order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brand/writer.h"
#include "container/document_state.h"
#include "layout/layout_engine.h"
#include "sim/branded_files.h"
#include "sim/layout_checks.h"
#include "sim/sim_host.h"
#include "startup/startup_window.h"
#include "support/test_helpers.h"
#include "viewer/viewer_window.h"

namespace zarqenta::sim {

// The start-up window and the viewer wired as a run of the program wires them, so that the
// start-up layer's tests link nothing above it.
struct StartupWiring {
  explicit StartupWiring(Host host)
      : viewer(host, document, layout), startup(host, document, viewer) {}
  DocumentState document;
  LayoutEngine layout;
  ViewerWindow viewer;
  StartupWindow startup;
};

// The identity of the host's own file as the start works it out; empty when it can't.
std::string IdentityOf(FileSystem& files, Cryptography& crypto);

class SimRun {
 public:
  // The own file is a branded file made from the settings.
  explicit SimRun(const std::vector<brand::Setting>& settings = Settings());
  // The own file holds exactly these bytes (a damaged file, say).
  explicit SimRun(const std::vector<std::uint8_t>& ownFile);
  SimRun(const SimRun&) = delete;
  SimRun& operator=(const SimRun&) = delete;

  // Starts the program as a run starts it: the own file's settings read once, then the platform
  // loads the start-up window.
  void Start();

  const std::string& OwnFile() const { return ownFile_; }
  // The folder the host gives for working copies; it ends with "/".
  std::string WorkFolder() const { return workFolder_ + "/"; }
  // The identity of the own file as it was made (empty for a file that has none), and the
  // folder its working copy goes to.
  const std::string& Identity() const { return identity_; }
  std::string IdentityFolder() const { return WorkFolder() + identity_ + "/"; }
  // The working copy as the program forms its path.
  std::string WorkingCopy() const { return IdentityFolder() + program.document.workingCopyName; }
  // The working copy of a document named `exename`.
  std::string WorkingCopyOf(std::string_view exename) const {
    return IdentityFolder() + std::string(exename);
  }

  SimWindow& StartupWindow() { return host.WindowOf(program.startup); }
  SimWindow& ViewerWindow() { return host.WindowOf(program.viewer); }

 private:
  testing_support::TempFolder folder_;
  std::string ownFile_;
  std::string workFolder_;
  std::string identity_;

 public:
  SimHost host;
  StartupWiring program;
};

}  // namespace zarqenta::sim

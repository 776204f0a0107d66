// One run of the program on the simulated host, on a real branded file in a fresh temporary
// folder: the folder, the file, the host and the program's per-run state, made in that order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brand/writer.h"
#include "launch/program.h"
#include "sim/sim_host.h"
#include "sim/test_helpers.h"

namespace zarqenta::sim {

// The small stand-ins a branded file is made of.
std::vector<std::uint8_t> SmallImage();     // a few bytes standing for the program image
std::vector<std::uint8_t> SmallDocument();  // "%PDF-1.4" ... "%%EOF\r\n"

// The packaging tool's defaults for the document "manual.pdf": caption "manual", working copy
// "manual.pdf", no password, no splash, no exit page.
std::vector<brand::Setting> Settings();
// Removes every setting of that name (any letter case).
void RemoveSetting(std::vector<brand::Setting>& settings, std::string_view name);

// A branded file's bytes, the document's region filled in.
std::vector<std::uint8_t> BrandedBytes(const std::vector<brand::Setting>& settings);

class SimRun {
 public:
  // The own file is a branded file made from the settings.
  explicit SimRun(const std::vector<brand::Setting>& settings = Settings());
  // The own file holds exactly these bytes (a damaged file, say).
  explicit SimRun(const std::vector<std::uint8_t>& ownFile);
  SimRun(const SimRun&) = delete;
  SimRun& operator=(const SimRun&) = delete;

  // Starts the program: the platform loads the start-up window.
  void Start() { program.Start(); }

  const std::string& OwnFile() const { return ownFile_; }
  // The folder the host gives for working copies; it ends with "/".
  std::string WorkFolder() const { return workFolder_ + "/"; }
  // The working copy as the program forms its path.
  std::string WorkingCopy() const { return WorkFolder() + program.modURL.workingCopyName; }
  // The working copy of a document named `exename`.
  std::string WorkingCopyOf(std::string_view exename) const {
    return WorkFolder() + std::string(exename);
  }

  SimWindow& StartupWindow() { return host.WindowOf(program.startup); }
  SimWindow& ViewerWindow() { return host.WindowOf(program.viewer); }

 private:
  testing_support::TempFolder folder_;
  std::string ownFile_;
  std::string workFolder_;

 public:
  SimHost host;
  Program program;
};

// Whether the window and every control stand at their design geometry (in whole pixels): the
// window's client area and, for each control, its place and size (a Line: its end points).
::testing::AssertionResult AtDesign(const SimWindow& window);

}  // namespace zarqenta::sim

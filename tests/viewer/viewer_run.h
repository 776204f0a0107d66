#pragma once

// The viewer window alone on the simulated host, as the start leaves it for the viewer: the
// own file a branded file the writer made, its settings loaded and its document extracted to
// the working folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "container/document_state.h"
#include "container/extraction.h"
#include "layout/layout_engine.h"
#include "sim/branded_files.h"
#include "sim/sim_host.h"
#include "support/test_helpers.h"
#include "viewer/viewer_window.h"

namespace zarqenta::sim {

class ViewerRun {
 public:
  explicit ViewerRun(const std::vector<brand::Setting>& settings = Settings())
      : ownFile_(folder_ / "Manual.exe"),
        host(ownFile_, folder_ / "work"),
        viewer(host.Parts(), document, layout) {
    testing_support::WriteFile(ownFile_, BrandedBytes(settings));
    LoadSettingsBlock(host, document);
    IdentifyFile(host, host.Crypto(), document);
    ExtractDocument(host, host.Crypto(), document);
  }
  ViewerRun(const ViewerRun&) = delete;
  ViewerRun& operator=(const ViewerRun&) = delete;

  // Shows the viewer through the platform's guard: false when a failure stopped it.
  bool Show() {
    return host.Raise([this] { host.Show(viewer); });
  }

  const std::string& OwnFile() const { return ownFile_; }
  // The working copy of a document named `exename`.
  std::string WorkingCopyOf(std::string_view exename) const {
    return folder_ / "work" + "/" + document.identity + "/" + std::string(exename);
  }
  SimWindow& Window() { return host.WindowOf(viewer); }
  // Where the writer put the document in the own file, found by its bytes.
  DocumentRegion DocumentInOwnFile() const {
    const testing_support::Bytes file = testing_support::ReadFile(ownFile_);
    const std::vector<std::uint8_t> document = SmallDocument();
    const auto at = std::search(file.begin(), file.end(), document.begin(), document.end());
    EXPECT_NE(at, file.end()) << "the document is not in the own file";
    return {at - file.begin() + 1, static_cast<std::int64_t>(document.size())};
  }

 private:
  testing_support::TempFolder folder_;
  std::string ownFile_;

 public:
  SimHost host;
  DocumentState document;
  LayoutEngine layout;
  ViewerWindow viewer;
};

}  // namespace zarqenta::sim

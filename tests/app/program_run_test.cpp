// One run of the program as main() makes it: the run's state wires the start-up window to the
// viewer and the document's state, so a start without a splash page shows the document.

#include "app/program_run.h"

#include <gtest/gtest.h>

#include <string>

#include "container/extraction.h"
#include "sim/branded_files.h"
#include "sim/sim_host.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(ProgramRun, AStartShowsTheCarriedDocumentInTheViewer) {
  TempFolder folder;
  WriteFile(folder / "Manual.exe", sim::BrandedBytes(sim::Settings()));
  sim::SimHost host(folder / "Manual.exe", folder / "work");
  ProgramRun run(host.Parts(), ReadStartSettings(host));
  run.Start();

  EXPECT_FALSE(host.Ended());
  EXPECT_EQ(host.Find(run.startup), nullptr);  // gone within its own Load
  ASSERT_NE(host.Find(run.viewer), nullptr);
  EXPECT_TRUE(host.WindowOf(run.viewer).Visible());
  EXPECT_EQ(run.document.workingCopyName, "manual.pdf");
  EXPECT_EQ(run.document.workingCopyPath, folder / "work/" + run.document.identity + "/manual.pdf");
  EXPECT_EQ(ReadFile(run.document.workingCopyPath), sim::SmallDocument());
  EXPECT_EQ(run.viewer.zoom, Value::Int16(100));
  EXPECT_EQ(run.layout.windowTable.size(), 1u);  // the viewer's first Resize was laid out
}

TEST(ProgramRun, EachRunStartsFresh) {
  TempFolder folder;
  WriteFile(folder / "Manual.exe", sim::BrandedBytes(sim::Settings()));
  for (int i = 0; i < 2; ++i) {
    sim::SimHost host(folder / "Manual.exe", folder / "work");
    ProgramRun run(host.Parts(), ReadStartSettings(host));
    EXPECT_TRUE(run.document.identity.empty());
    EXPECT_TRUE(run.document.workingCopyPath.empty());
    EXPECT_TRUE(run.layout.windowTable.empty());
    run.Start();
    ASSERT_NE(host.Find(run.viewer), nullptr) << i;
    ASSERT_TRUE(host.Close(run.viewer)) << i;
  }
}

}  // namespace
}  // namespace zarqenta

// The viewer window laid out by the layout engine on the simulated host: the first pass
// registers the design geometry, maximize scales it and many cycles come back to it exactly.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "layout/layout_engine.h"
#include "sim/layout_checks.h"
#include "viewer/viewer_run.h"

namespace zarqenta {
namespace {

using namespace sim;

const char* const kViewerControls[] = {"picFile", "AcroPDF1", "CmdPrevious",
                                       "cmdNext", "cmdZoom",  "cmdZoomout"};

struct ViewerScene {
  ViewerScene() {
    EXPECT_TRUE(run.Show());
    EXPECT_FALSE(run.host.Ended());
  }
  SimWindow& Viewer() { return run.Window(); }
  std::vector<Geometry> Standing() {
    std::vector<Geometry> out;
    for (const char* name : kViewerControls) out.push_back(Of(Viewer().Ctl(name)));
    return out;
  }
  sim::ViewerRun run;
};

TEST(LayoutOfTheViewer, TheFirstPassRegistersEveryControlAndPlacesItWhereItStands) {
  ViewerScene s;
  const LayoutEngine& engine = s.run.layout;
  ASSERT_EQ(engine.windowTable.size(), 1u);
  EXPECT_EQ(engine.windowTable[0].name, "frmPDF");
  EXPECT_EQ(engine.windowTable[0].scaleWidth, 11910);
  ASSERT_EQ(engine.controlTable.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const LayoutRecord& r = engine.controlTable[i];
    const SimControl& c = s.Viewer().Ctl(kViewerControls[i]);
    EXPECT_EQ(r.name, kViewerControls[i]);
    EXPECT_EQ(r.windowName, "frmPDF");
    EXPECT_EQ((Geometry{double(r.left), double(r.top), double(r.width), double(r.height)}), Of(c))
        << r.name;
    EXPECT_EQ(LastMoves(c),
              ThreeMoves(c.LeftTwips(), c.TopTwips(), c.WidthTwips(), c.HeightTwips()))
        << r.name;
  }
  // The PDF control's place is within the picture box.
  EXPECT_EQ(engine.controlTable[1].left, 0);
  EXPECT_EQ(engine.controlTable[1].top, 0);
  EXPECT_FALSE(engine.busy);
  EXPECT_TRUE(s.Viewer().Visible());
}

TEST(LayoutOfTheViewer, MaximizedTheControlsScaleWithTheClientArea) {
  ViewerScene s;
  ASSERT_TRUE(s.Viewer().Maximize());
  // Client 28560 x 15630: 2856000 / 11910 = 239 % and 1563000 / 8205 = 190 %.
  EXPECT_EQ(LastMoves(s.Viewer().Ctl("cmdNext")), ThreeMoves(11364, 14592, 2903, 712));
  EXPECT_EQ(LastMoves(s.Viewer().Ctl("picFile")), ThreeMoves(537, 228, 27317, 14050));
  EXPECT_FALSE(s.run.host.report.has_value());
}

TEST(LayoutOfTheViewer, ManyMaximizeAndRestoreCyclesEndExactlyAtTheDesignGeometry) {
  ViewerScene s;
  const std::vector<Geometry> design = s.Standing();
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(s.Viewer().Maximize()) << i;
    if (i % 10 == 0) {
      ASSERT_TRUE(s.Viewer().Restore()) << i;
      ASSERT_TRUE(s.Viewer().Minimize()) << i;  // a pass at client size 0 on the way
    }
    ASSERT_TRUE(s.Viewer().Restore()) << i;
    ASSERT_EQ(s.Standing(), design) << "after cycle " << i;
  }
  EXPECT_FALSE(s.run.layout.busy);
  EXPECT_EQ(s.run.layout.controlTable.size(), 6u);
}

}  // namespace
}  // namespace zarqenta

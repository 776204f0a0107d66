// The layout engine on the simulated host: windows of any design, shown, resized, maximized,
// minimized and restored as the platform does it, every Resize event handed to the engine.
// Geometry there is applied in whole pixels, so the designs use multiples of 15 twips; where a
// placed value is not a whole pixel the Move arguments the engine gave are checked instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/design.h"
#include "layout/layout_engine.h"
#include "sim/layout_checks.h"
#include "sim/sim_host.h"
#include "support/scripted_form.h"
#include "support/temp_folder.h"

namespace zarqenta {
namespace {

using sim::Geometry;
using sim::LastMoves;
using sim::Of;
using sim::SimControl;
using sim::SimWindow;
using sim::ThreeMoves;

ControlDesign Button(std::string name, int left, int top, int width, int height, int index = -1) {
  return PlaceControl(std::move(name), ControlKind::CommandButton, "", left, top, width, height, "",
                      index);
}

ControlDesign Line(std::string name, int x1, int y1, int x2, int y2) {
  return PlaceControl(std::move(name), ControlKind::Line, "", x1, y1, x2, y2);
}

WindowDesign Design(int clientWidth, int clientHeight, std::vector<ControlDesign> controls) {
  WindowDesign d;
  d.name = "frmLayout";
  d.caption = "Layout";
  d.border = BorderStyle::Sizable;
  d.centerOnScreen = false;  // at 0, 0: well clear of the parked Top
  d.clientWidth = clientWidth;
  d.clientHeight = clientHeight;
  d.controls = std::move(controls);
  return d;
}

// The engine, a window of that design and the host that shows it.
struct SimScene {
  // The window's Resize handler lays it out, as the viewer's does.
  explicit SimScene(WindowDesign design) : form(std::move(design)) {
    form.onResize = [this] { engine.LayoutWindow(form.Me()); };
  }

  SimWindow& Show() {
    host.Show(form);
    return host.WindowOf(form);
  }
  SimWindow& Window() { return host.WindowOf(form); }

  LayoutEngine engine;
  testing_support::ScriptedForm form;
  testing_support::TempFolder folder;
  sim::SimHost host{folder.Path() + "/own", folder.Path() + "/work"};
};

TEST(LayoutOnTheHost, FollowsTheClientAreaFromTheDesignGeometry) {
  SimScene s(Design(12000, 8000, {Button("cmdGo", 3000, 7500, 1215, 375)}));
  SimWindow& w = s.Show();
  SimControl& go = w.Ctl("cmdGo");
  EXPECT_EQ(LastMoves(go), ThreeMoves(3000, 7500, 1215, 375));  // the first pass
  ASSERT_EQ(s.engine.windowTable.size(), 1u);
  EXPECT_EQ(s.engine.windowTable[0].scaleWidth, 12000);
  EXPECT_EQ(s.engine.windowTable[0].scaleHeight, 7995);  // 533 whole pixels
  EXPECT_EQ(s.engine.windowTable[0].width, 12240);       // the outer size, frame included
  // From here 24000 x 12000 gives 200 % and 1200000 / 7995 = 150 %.

  struct Case {
    double width, height;
    std::vector<std::vector<double>> moves;
    Geometry applied;  // in whole pixels
  };
  const Case cases[] = {
      {24000, 12000, ThreeMoves(6000, 11250, 2430, 562), {6000, 11250, 2430, 555}},
      {12000, 8000, ThreeMoves(3000, 7500, 1215, 375), {3000, 7500, 1215, 375}},
      {0, 8000, ThreeMoves(0, 7500, 0, 375), {0, 7500, 0, 375}},
      {12000, 8000, ThreeMoves(3000, 7500, 1215, 375), {3000, 7500, 1215, 375}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w.SetClientSize(c.width, c.height));
    EXPECT_EQ(LastMoves(go), c.moves) << c.width << " x " << c.height;
    EXPECT_EQ(Of(go), c.applied) << c.width << " x " << c.height;
    EXPECT_FALSE(s.engine.busy);
  }
  EXPECT_FALSE(s.host.report.has_value());
}

TEST(LayoutOnTheHost, MinimizedTheControlsStayAndRestoredTheyStandAtTheirDesign) {
  SimScene s(Design(12000, 8000, {Button("cmdGo", 3000, 7500, 1215, 375)}));
  SimWindow& w = s.Show();
  ASSERT_TRUE(w.SetClientSize(24000, 16000));
  ASSERT_TRUE(w.Minimize());
  EXPECT_EQ(Of(w.Ctl("cmdGo")), (Geometry{6000, 15000, 2430, 750}));
  ASSERT_TRUE(w.Restore());
  EXPECT_EQ(Of(w.Ctl("cmdGo")), (Geometry{6000, 15000, 2430, 750}));
  ASSERT_TRUE(w.SetClientSize(12000, 8000));
  EXPECT_EQ(Of(w.Ctl("cmdGo")), (Geometry{3000, 7500, 1215, 375}));
}

TEST(LayoutOnTheHost, ANegativeLeftFollowsTheControlsCurrentSide) {
  SimScene s(Design(12000, 8000, {Button("picAside", -74775, 150, 600, 300)}));
  SimWindow& w = s.Show();
  SimControl& aside = w.Ctl("picAside");
  EXPECT_EQ(s.engine.controlTable.at(0).left, 225);
  EXPECT_EQ(aside.LeftTwips(), -74775);  // the first pass left it where it stood

  ASSERT_TRUE(w.SetClientSize(24000, 8000));
  EXPECT_EQ(Of(aside), (Geometry{450 - 75000, 150, 1200, 300}));

  aside.Set("Left", Value::Int32(225));  // something else brings it into view
  ASSERT_TRUE(w.SetClientSize(24000, 8010));
  EXPECT_EQ(Of(aside), (Geometry{450, 150, 1200, 300}));
}

TEST(LayoutOnTheHost, ALineFollowsByItsEndPoints) {
  SimScene s(Design(12000, 8000, {Line("linRule", 150, 300, 1200, 300)}));
  SimWindow& w = s.Show();
  ASSERT_TRUE(w.SetClientSize(18000, 16000));  // 150 % and 200 %
  SimControl& line = w.Ctl("linRule");
  EXPECT_EQ(Of(line), (Geometry{225, 600, 1800, 600}));
  for (const sim::Write& write : line.writes) EXPECT_NE(write.property, "Move");
}

TEST(LayoutOnTheHost, ControlArrayElementsKeepTheirOwnRecords) {
  SimScene s(Design(
      12000, 8000,
      {Button("cmdPage", 150, 150, 600, 300, 0), Button("cmdPage", 1500, 150, 600, 300, 3)}));
  SimWindow& w = s.Show();
  ASSERT_EQ(s.engine.controlTable.size(), 2u);
  ASSERT_TRUE(w.SetClientSize(24000, 8000));
  EXPECT_EQ(Of(w.Ctl("cmdPage", 0)), (Geometry{300, 150, 1200, 300}));
  EXPECT_EQ(Of(w.Ctl("cmdPage", 3)), (Geometry{3000, 150, 1200, 300}));
}

TEST(LayoutOnTheHost, ARefusedFourArgumentMoveStillGivesPositionAndWidth) {
  SimScene s(Design(12000, 8000, {Button("cmdGo", 3000, 7500, 1215, 375)}));
  SimWindow& w = s.Show();
  w.Ctl("cmdGo").RefuseMove(4);
  ASSERT_TRUE(w.SetClientSize(24000, 12000));
  EXPECT_EQ(Of(w.Ctl("cmdGo")), (Geometry{6000, 11250, 2430, 375}));
}

TEST(LayoutOnTheHost, IntegralHeightIsClearedAtRegistration) {
  SimScene s(Design(12000, 8000,
                    {Button("lstPages", 150, 150, 1500, 3000), Button("cmdGo", 0, 0, 15, 15)}));
  s.host.onWindowCreated = [](SimWindow& w) {
    w.Ctl("lstPages").AddProperty("IntegralHeight", Value::Boolean(true));
  };
  SimWindow& w = s.Show();
  EXPECT_EQ(w.Ctl("lstPages").Get("IntegralHeight"), Value::Boolean(false));
  EXPECT_EQ(s.engine.controlTable.size(), 2u);
}

TEST(LayoutOnTheHost, AControlAddedAfterRegistrationIsLeftWhereItStands) {
  SimScene s(Design(12000, 8000, {Button("cmdGo", 3000, 7500, 1215, 375)}));
  SimWindow& w = s.Show();
  SimControl& late = w.AddControl(Button("cmdLate", 1500, 1500, 600, 300));
  ASSERT_TRUE(w.SetClientSize(24000, 12000));
  EXPECT_TRUE(late.writes.empty());
  EXPECT_EQ(Of(late), (Geometry{1500, 1500, 600, 300}));
  EXPECT_EQ(Of(w.Ctl("cmdGo")), (Geometry{6000, 11250, 2430, 555}));
  EXPECT_EQ(s.engine.controlTable.size(), 1u);
}

TEST(LayoutOnTheHost, AWindowFarDownATallScreenIsLaidOutAndAMinimizedOneIsNot) {
  SimScene s(Design(12000, 8000, {Button("cmdGo", 3000, 7500, 1215, 375)}));
  // Centred low on a tall screen from the start: the first show registers it all the same.
  s.host.onWindowCreated = [](SimWindow& w) { w.Set("Top", Value::Int32(34800)); };
  SimWindow& w = s.Show();
  SimControl& go = w.Ctl("cmdGo");
  ASSERT_EQ(s.engine.windowTable.size(), 1u);
  EXPECT_EQ(s.engine.windowTable[0].top, 34800);
  ASSERT_TRUE(w.SetClientSize(24000, 16000));
  EXPECT_EQ(LastMoves(go), ThreeMoves(6000, 15000, 2430, 750));

  // Minimized, the pass at client size 0 leaves everything alone; restored, it follows again.
  const std::size_t writes = go.writes.size();
  ASSERT_TRUE(w.Minimize());
  EXPECT_EQ(go.writes.size(), writes);
  EXPECT_FALSE(s.engine.busy);
  ASSERT_TRUE(w.Restore());
  EXPECT_EQ(LastMoves(go), ThreeMoves(6000, 15000, 2430, 750));
  EXPECT_FALSE(s.host.report.has_value());
}

TEST(LayoutOnTheHost, AFailingPassIsReportedByThePlatformAndClearsTheBusyFlag) {
  SimScene s(Design(12000, 8000, {Button("cmdGo", 3000, 7500, 1215, 375)}));
  SimWindow& w = s.Show();
  w.FailGet("Visible", 7);
  w.SetClientSize(24000, 12000);
  ASSERT_TRUE(s.host.report.has_value());
  EXPECT_EQ(s.host.report->number, 7);
  EXPECT_FALSE(s.engine.busy);
  EXPECT_EQ(Of(w.Ctl("cmdGo")), (Geometry{3000, 7500, 1215, 375}));
}

TEST(LayoutOnTheHost, AnMdiChildIsFittedToItsControlsThenGivenBackItsSize) {
  WindowDesign d = Design(
      6000, 4500, {Button("cmdGo", 990, 495, 2010, 990), Line("linRule", 300, 2505, 3990, 105)});
  d.name = "frmChild";
  d.mdiChild = true;
  SimScene s(std::move(d));
  SimWindow& w = s.Show();

  // Fitted to a right extent of 3990 + 200 and a bottom extent of 2505 + 500, which the host
  // applies as 279 x 200 px: registered there, with a client area of 3945 x 2430.
  ASSERT_EQ(s.engine.windowTable.size(), 1u);
  const LayoutRecord& record = s.engine.windowTable[0];
  EXPECT_EQ(record.width, 4185);
  EXPECT_EQ(record.height, 3000);
  EXPECT_EQ(record.scaleWidth, 3945);
  EXPECT_EQ(record.scaleHeight, 2430);

  // Given back its 6240 x 5070, the controls follow at 600000 / 3945 = 152 % and
  // 450000 / 2430 = 185 %.
  EXPECT_EQ(w.WidthTwips(), 6240);
  EXPECT_EQ(w.HeightTwips(), 5070);
  SimControl& go = w.Ctl("cmdGo");
  ASSERT_EQ(go.writes.size(), 6u);  // placed twice
  EXPECT_EQ(LastMoves(go), ThreeMoves(1504, 915, 3055, 1831));
  SimControl& line = w.Ctl("linRule");
  ASSERT_GE(line.writes.size(), 4u);
  std::vector<double> ends;
  for (auto it = line.writes.end() - 4; it != line.writes.end(); ++it) {
    ends.push_back(it->values.at(0).ToNumber());
  }
  EXPECT_EQ(ends, (std::vector<double>{456, 4634, 6064, 194}));

  // Five Resize events (the first show and the four size writes), one pass.
  int resizes = 0;
  for (const std::string& entry : s.host.Log()) resizes += entry == "frmChild.Resize";
  EXPECT_EQ(resizes, 5);
  EXPECT_FALSE(s.engine.busy);
  EXPECT_FALSE(s.host.report.has_value());

  // A later pass only scales.
  ASSERT_TRUE(w.SetClientSize(3945, 2430));
  EXPECT_EQ(LastMoves(go), ThreeMoves(990, 495, 2010, 990));
  EXPECT_EQ(w.WidthTwips(), 4185);
}

}  // namespace
}  // namespace zarqenta

// Proportional re-layout: the scale factors, the placement of one control and the layout pass
// of a window, on recording stand-ins where the numbers need it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "layout/layout_double.h"
#include "layout/layout_engine.h"

namespace zarqenta {
namespace {

using testing::FramedWindowDouble;
using testing::LayoutDouble;
using Moves = std::vector<std::vector<std::int32_t>>;

// The three Move calls a placed control gets.
Moves ThreeMoves(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  return {{left, top, width, height}, {left, top, width}, {left, top}};
}

// A window with a given client area and its controls.
struct Scene {
  // The outer size is the client area plus a frame of 120 by 450, so a client of 12000 x 8000 gets
  // a window of 12120 x 8450 at 0, 0. WindowState 0 matters: with 1 a pass returns without
  // registering or placing anything.
  explicit Scene(double scaleWidth, double scaleHeight) {
    window.Geometry(0, 0, scaleWidth + 120, scaleHeight + 450);
    window.Put("ScaleWidth", scaleWidth).Put("ScaleHeight", scaleHeight);
    window.Put("Visible", Value::Boolean(true)).Put("MDIChild", Value::Boolean(false));
    window.Put("WindowState", Value::Int16(0));
  }
  // The control is held by pointer in owned, so the returned reference and the raw pointer in
  // window.controls stay valid when later additions make the vector grow. The engine sees controls
  // in the order they were added.
  LayoutDouble& Add(std::string name, double left, double top, double width, double height) {
    owned.push_back(std::make_unique<LayoutDouble>(std::move(name)));
    owned.back()->Geometry(left, top, width, height);
    window.controls.push_back(owned.back().get());
    return *owned.back();
  }
  // A line gets end points in place of Left, Top, Width and Height, which leads the engine to
  // write X1 to Y2 instead of calling Move.
  LayoutDouble& AddLine(std::string name, double x1, double y1, double x2, double y2) {
    owned.push_back(std::make_unique<LayoutDouble>(std::move(name)));
    owned.back()->Ends(x1, y1, x2, y2);
    window.controls.push_back(owned.back().get());
    return *owned.back();
  }
  // Changes just the two client values and leaves the outer size alone. No resize event follows,
  // so a test has to start the pass itself.
  void Client(double scaleWidth, double scaleHeight) {
    window.Put("ScaleWidth", scaleWidth).Put("ScaleHeight", scaleHeight);
  }
  // Drops the recorded calls but not the geometry they left behind, so the next pass starts from
  // the controls' current places.
  void ForgetMoves() {
    for (auto& c : owned) c->moves.clear();
  }

  LayoutEngine engine;
  LayoutDouble window{"frmTest"};
  std::vector<std::unique_ptr<LayoutDouble>> owned;
};

// Ending the process, as tests model it: not a Failure, so no tolerant step may swallow it.
struct ProcessEnded {};

// A factor is the current client size times 100, divided by the registered one, with the fraction
// dropped: 28680 against 11910 is 2868000 / 11910 = 240.8, which gives 240. An empty current
// client area is valid and gives 0.
TEST(ScaleFactors, AreWholePercentsOfTheRegisteredClientArea) {
  struct Case {
    double registeredWidth, registeredHeight, width, height;
    std::int32_t xf, yf;
  };
  const Case cases[] = {
      {12000, 8000, 24000, 12000, 200, 150},
      {11910, 7650, 28680, 7650, 240, 100},
      {12000, 8000, 12000, 8000, 100, 100},
      {12000, 8000, 11999, 7999, 99, 99},  // truncated, not rounded
      {7, 7, 10, 10, 142, 142},
      {12000, 8000, 0, 0, 0, 0},
      {1, 1, 0.125f, 0.375f, 12, 38},  // x100 rounded, a half to even, before dividing
      {1, 1, 0.625f, 0.875f, 62, 88},
  };
  for (const Case& c : cases) {
    Scene s(c.registeredWidth, c.registeredHeight);
    // Registration has to come before Client changes the size. A factor asked of an unknown window
    // registers it at the size it has then, and would give 100 for every row.
    ASSERT_EQ(s.engine.RegisterWindow(s.window), 0);
    s.Client(c.width, c.height);
    EXPECT_EQ(s.engine.WidthFactor(s.window), c.xf) << c.width << " of " << c.registeredWidth;
    EXPECT_EQ(s.engine.HeightFactor(s.window), c.yf) << c.height << " of " << c.registeredHeight;
  }
}

// Asking for a factor has a side effect: an unknown window is registered on the spot, together
// with its controls. The first answer is therefore 100, and later calls must find that record
// rather than add another.
TEST(ScaleFactors, RegisterAWindowMetForTheFirstTimeAtItsCurrentGeometry) {
  Scene s(12000, 8000);
  s.Add("cmdNext", 3000, 7500, 1215, 375);
  EXPECT_EQ(s.engine.HeightFactor(s.window), 100);
  ASSERT_EQ(s.engine.windowTable.size(), 1u);
  EXPECT_EQ(s.engine.windowTable[0].scaleWidth, 12000);
  ASSERT_EQ(s.engine.controlTable.size(), 1u);
  EXPECT_EQ(s.engine.controlTable[0].left, 3000);
  EXPECT_EQ(s.engine.WidthFactor(s.window), 100);
  EXPECT_EQ(s.engine.windowTable.size(), 1u);  // found, not registered again
}

// The two axes are independent. With a registered width of 0 there is nothing to divide by and
// WidthFactor throws, while the height still gives 8000 x 100 / 8000 = 100.
TEST(ScaleFactors, ARegisteredEmptyClientAreaCannotGiveAFactor) {
  Scene s(0, 8000);
  s.engine.RegisterWindow(s.window);
  s.Client(12000, 8000);
  EXPECT_THROW(s.engine.WidthFactor(s.window), Failure);
  EXPECT_EQ(s.engine.HeightFactor(s.window), 100);
}

TEST(PlaceControl, ScalesTheDesignGeometryAndMovesThreeTimes) {
  Scene s(12000, 8000);
  LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
  s.engine.RegisterWindow(s.window);

  struct Case {
    double width, height;
    Moves moves;
  };
  // The rows run on one button in this order. The second must give the design values again
  // although the first has just moved the button to 6000, which holds because scaling starts from
  // the record and not from the current place. In the first row 375 x 150 / 100 = 562.5 becomes
  // 562.
  const Case cases[] = {
      {24000, 12000, ThreeMoves(6000, 11250, 2430, 562)},
      {12000, 8000, ThreeMoves(3000, 7500, 1215, 375)},
      {28800, 8000, ThreeMoves(7200, 7500, 2916, 375)},  // factor 240: 1215 x 2.4 = 2916
  };
  for (const Case& c : cases) {
    s.Client(c.width, c.height);
    // The double keeps adding to its list, so without this the second row would also see the calls
    // of the first.
    button.moves.clear();
    s.engine.PlaceControl(button, s.window);
    EXPECT_EQ(button.moves, c.moves) << c.width << " x " << c.height;
  }
}

TEST(PlaceControl, ScaledValuesAreTruncatedTowardZero) {
  Scene s(100, 100);
  LayoutDouble& up = s.Add("shpUp", 220, -333, 1, 1);
  s.engine.RegisterWindow(s.window);
  s.Client(240, 150);
  s.engine.PlaceControl(up, s.window);
  // 240 x 220 / 100 = 528; 150 x -333 / 100 = -499.5, truncated to -499. The current Left is
  // 220, not negative, so no offset.
  ASSERT_FALSE(up.moves.empty());
  EXPECT_EQ(up.moves[0][0], 528);
  // Rounding down would give -500 here; dropping the fraction gives -499. Top has no 75000 shift,
  // so a negative value is scaled as it is.
  EXPECT_EQ(up.moves[0][1], -499);
}

// A control parked off to the left is recorded 75000 further right, at its unshifted place.
// Placement scales that value and takes 75000 off again if the current Left is below 0 or cannot
// be read. For -74780 the record is 220, at 200 % that is 440, and the control goes to -74560 or,
// once brought into view, to 440.
TEST(PlaceControl, ANegativeLeftIsScaledAtTheUnshiftedPlaceWhileTheControlIsStillNegative) {
  struct Case {
    const char* what;
    double currentLeft;
    bool leftUnreadable;
    std::int32_t placedLeft;
    bool asDouble = false;  // the current Left delivered as a Double rather than a Single
  };
  const Case cases[] = {
      {"still off to the left", -74780, false, 440 - 75000},
      {"brought back to 220", 220, false, 440},
      {"brought to 0", 0, false, 440},
      {"current Left unreadable", 220, true, 440 - 75000},
      // A Single would make this -0, which is not below 0; the number itself is.
      {"a Double just below 0", -1e-50, false, 440 - 75000, true},
  };
  for (const Case& c : cases) {
    Scene s(12000, 8000);
    LayoutDouble& hidden = s.Add("picHidden", -74780, 100, 500, 300);
    s.engine.RegisterWindow(s.window);
    // This is -74780 + 75000. Scaling the raw negative Left instead would carry the control
    // further away at each larger size.
    ASSERT_EQ(s.engine.controlTable[0].left, 220) << c.what;
    if (c.asDouble) {
      // Value::Double keeps the full precision of -1e-50, whereas the plain Put below delivers a
      // Single, in which so small a number is lost.
      hidden.Put("Left", Value::Double(c.currentLeft));
    } else {
      hidden.Put("Left", c.currentLeft);
    }
    // Set after registration, so that the record is complete and just the look at the current Left
    // during placement fails.
    if (c.leftUnreadable) hidden.failGet.insert("left");
    s.Client(24000, 8000);
    s.engine.PlaceControl(hidden, s.window);
    EXPECT_EQ(hidden.moves, ThreeMoves(c.placedLeft, 100, 1000, 300)) << c.what;
  }
}

// A negative X end gets the same 75000 shift as a Left: -100 is recorded as 74900, and at 100 %
// taking 75000 off gives -100 again. In the first row the factors are 150 and 200, so X2 goes from
// 1100 to 1650 and Y1 from 200 to 400.
TEST(PlaceControl, ALineGetsItsEndPointsAndNoMove) {
  struct Case {
    const char* what;
    double x1, y1, x2, y2;  // at registration, also the current ones
    double width, height;   // client area of the pass, registered at 12000 x 8000
    double ex1, ey1, ex2, ey2;
  };
  const Case cases[] = {
      {"scaled", 100, 200, 1100, 200, 18000, 16000, 150, 400, 1650, 400},
      {"unchanged size keeps a negative end", -100, 50, 500, -20, 12000, 8000, -100, 50, 500, -20},
      {"negative X2 shifted back", 300, 0, -600, 90, 24000, 8000, 600, 0, 2 * 74400 - 75000, 90},
  };
  for (const Case& c : cases) {
    Scene s(12000, 8000);
    LayoutDouble& line = s.AddLine("linRule", c.x1, c.y1, c.x2, c.y2);
    s.engine.RegisterWindow(s.window);
    s.Client(c.width, c.height);
    s.engine.PlaceControl(line, s.window);
    EXPECT_TRUE(line.moves.empty()) << c.what;
    EXPECT_EQ(line.Number("X1"), c.ex1) << c.what;
    EXPECT_EQ(line.Number("Y1"), c.ey1) << c.what;
    EXPECT_EQ(line.Number("X2"), c.ex2) << c.what;
    EXPECT_EQ(line.Number("Y2"), c.ey2) << c.what;
  }
}

// The four end points are written one by one, and a refused write is ignored without stopping the
// next. X1 and Y2 keep their old 100 and 200, while Y1 doubles to 400 and X2 grows to 1650.
TEST(PlaceControl, EachEndPointIsItsOwnStep) {
  Scene s(12000, 8000);
  LayoutDouble& line = s.AddLine("linRule", 100, 200, 1100, 200);
  s.engine.RegisterWindow(s.window);
  s.Client(18000, 16000);
  // The doubles name properties in lower case in their failure sets, whatever spelling the tests
  // use to put or read a value.
  line.failSet = {"x1", "y2"};
  s.engine.PlaceControl(line, s.window);
  EXPECT_EQ(line.Number("X1"), 100);
  EXPECT_EQ(line.Number("Y1"), 400);
  EXPECT_EQ(line.Number("X2"), 1650);
  EXPECT_EQ(line.Number("Y2"), 200);
}

// The engine tries Move with four, three and two arguments, and each refusal is ignored on its
// own. The shorter calls save what they can: without the first the width still becomes 2430 but
// the height stays 375, and without the first two the position alone changes.
TEST(PlaceControl, AControlThatRefusesSomeMovesGetsWhatItAccepts) {
  struct Case {
    const char* what;
    // Holds argument counts: 4 refuses the call with left, top, width and height.
    std::set<std::size_t> refused;
    Moves moves;  // the calls that got through
    double width, height;
  };
  const Case cases[] = {
      {"four refused", {4}, {{6000, 11250, 2430}, {6000, 11250}}, 2430, 375},
      {"four and three refused", {4, 3}, {{6000, 11250}}, 1215, 375},
      {"all refused", {4, 3, 2}, {}, 1215, 375},
  };
  for (const Case& c : cases) {
    Scene s(12000, 8000);
    LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
    s.engine.RegisterWindow(s.window);
    button.refuseMove = c.refused;
    s.Client(24000, 12000);
    s.engine.PlaceControl(button, s.window);
    EXPECT_EQ(button.moves, c.moves) << c.what;
    EXPECT_EQ(button.Number("Width"), c.width) << c.what;
    EXPECT_EQ(button.Number("Height"), c.height) << c.what;
  }
}

// Controls are recorded when their window is registered and not later. A control added afterwards
// has no design geometry to scale from, and registering it during a pass would take a size that
// belongs to another client area.
TEST(PlaceControl, AControlWithoutARecordIsLeftWhereItStands) {
  Scene s(12000, 8000);
  s.Add("cmdNext", 3000, 7500, 1215, 375);
  s.engine.RegisterWindow(s.window);
  LayoutDouble& late = s.Add("cmdLate", 500, 600, 700, 800);
  LayoutDouble& lateLine = s.AddLine("linLate", 10, 20, 30, 40);
  s.Client(24000, 12000);
  s.engine.PlaceControl(late, s.window);
  s.engine.PlaceControl(lateLine, s.window);
  EXPECT_TRUE(late.moves.empty());
  EXPECT_EQ(late.Number("Left"), 500);
  // Lines are placed by property writes, so an empty list of moves would prove nothing for this
  // one.
  EXPECT_TRUE(lateLine.writes.empty());
  EXPECT_EQ(s.engine.controlTable.size(), 1u);  // and it is not registered late
}

// The name is what leads from a control to its record. If it cannot be read the control is passed
// over, and the failure does not reach the caller.
TEST(PlaceControl, AControlWhoseNameCannotBeReadIsLeftWhereItStands) {
  Scene s(12000, 8000);
  LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
  s.engine.RegisterWindow(s.window);
  button.failGet.insert("name");
  s.Client(24000, 12000);
  s.engine.PlaceControl(button, s.window);
  EXPECT_TRUE(button.moves.empty());
}

// One missing factor is enough to leave a control alone on both axes. In the first row the height
// factor would be 100, yet neither the button nor the line is touched.
TEST(PlaceControl, WithoutAFactorTheControlIsLeftWhereItStands) {
  struct Case {
    const char* what;
    double registeredWidth, registeredHeight;
    const char* failingRead;  // of the window, during registration
  };
  const Case cases[] = {
      {"registered client width 0", 0, 8000, ""},
      {"registered client height 0", 12000, 0, ""},
      {"registration fails", 12000, 8000, "left"},
  };
  for (const Case& c : cases) {
    Scene s(c.registeredWidth, c.registeredHeight);
    LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
    LayoutDouble& line = s.AddLine("linRule", 100, 200, 1100, 200);
    // Has to be in place before the pass, because the pass itself registers the window.
    if (*c.failingRead != '\0') s.window.failGet.insert(c.failingRead);
    s.engine.LayoutWindow(s.window);  // completes without a failure
    EXPECT_TRUE(button.moves.empty()) << c.what;
    EXPECT_EQ(button.Number("Left"), 3000) << c.what;
    EXPECT_TRUE(line.writes.empty()) << c.what;
    EXPECT_FALSE(s.engine.busy) << c.what;
  }
}

// Registration and placement see the same client area, so the factors are 100 and nothing shifts,
// but the three Move calls are made all the same. The parked picture goes from -74780 to 220 in
// the record and back to -74780.
TEST(LayoutWindow, TheFirstPassRegistersAndPlacesEveryControlWhereItStands) {
  Scene s(11910, 7650);
  LayoutDouble& pic = s.Add("picFile", 0, 0, 11910, 6855);
  LayoutDouble& next = s.Add("cmdNext", 1440, 6960, 1215, 375);
  LayoutDouble& hidden = s.Add("picHidden", -74780, 15, 300, 300);
  LayoutDouble& line = s.AddLine("linRule", -100, 50, 500, -20);
  s.engine.LayoutWindow(s.window);
  EXPECT_EQ(s.engine.windowTable.size(), 1u);
  EXPECT_EQ(s.engine.controlTable.size(), 4u);
  EXPECT_EQ(pic.moves, ThreeMoves(0, 0, 11910, 6855));
  EXPECT_EQ(next.moves, ThreeMoves(1440, 6960, 1215, 375));
  EXPECT_EQ(hidden.moves, ThreeMoves(-74780, 15, 300, 300));
  EXPECT_EQ(line.Number("X1"), -100);
  EXPECT_EQ(line.Number("Y2"), -20);
  EXPECT_FALSE(s.engine.busy);
}

TEST(LayoutWindow, AZeroWidthLosesNothingTheNextPassNeeds) {
  Scene s(12000, 8000);
  LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
  LayoutDouble& hidden = s.Add("picHidden", -74780, 100, 500, 300);
  s.engine.LayoutWindow(s.window);
  s.ForgetMoves();

  s.Client(0, 8000);
  s.engine.LayoutWindow(s.window);
  EXPECT_EQ(button.moves, ThreeMoves(0, 7500, 0, 375));
  // The scaled left is 0, and with 75000 taken off it stays below 0. That sign is what tells the
  // next pass that the control is still parked.
  EXPECT_EQ(hidden.moves, ThreeMoves(-75000, 100, 0, 300));
  s.ForgetMoves();

  s.Client(24000, 12000);
  s.engine.LayoutWindow(s.window);
  EXPECT_EQ(button.moves, ThreeMoves(6000, 11250, 2430, 562));
  EXPECT_EQ(hidden.moves, ThreeMoves(440 - 75000, 150, 1000, 450));
}

// Truncation loses a fraction in most passes, and at 0 x 0 the current geometry is gone
// altogether. Nothing adds up, because the record is read and not changed: at a width of 333 the
// factor is 2 and the left 28, and back at 11910 it is 1440 again.
TEST(LayoutWindow, ManyPassesAtChangingSizesEndAtTheDesignGeometry) {
  Scene s(11910, 7650);
  LayoutDouble& next = s.Add("cmdNext", 1440, 6960, 1215, 375);
  s.engine.LayoutWindow(s.window);
  const double sizes[][2] = {{28680, 16200}, {333, 77}, {0, 0}, {11911, 7649}, {50000, 40000}};
  for (int round = 0; round < 20; ++round) {
    for (const auto& size : sizes) {
      s.Client(size[0], size[1]);
      s.engine.LayoutWindow(s.window);
    }
  }
  s.Client(11910, 7650);
  next.moves.clear();
  s.engine.LayoutWindow(s.window);
  EXPECT_EQ(next.moves, ThreeMoves(1440, 6960, 1215, 375));
}

// WindowState 1 stops the pass before registration, so a minimized size cannot become the base for
// later factors. Top has no say in it: rows with the same Top of 45000 differ by their state
// alone.
TEST(LayoutWindow, OnlyAMinimizedWindowIsNotLaidOutWhereverItStands) {
  struct Case {
    int state;
    double top;  // far down on a tall screen, or above the primary one
    bool placed;
  };
  for (Case c :
       {Case{0, 29999.5, true}, Case{0, 30000, true}, Case{0, 69600, true}, Case{2, 45000, true},
        Case{0, -500, true}, Case{1, 0, false}, Case{1, 45000, false}}) {
    SCOPED_TRACE(::testing::Message() << "WindowState " << c.state << ", Top " << c.top);
    Scene s(12000, 8000);
    LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
    s.window.Put("Top", c.top).Put("WindowState", Value::Int16(static_cast<std::int16_t>(c.state)));
    s.engine.LayoutWindow(s.window);
    EXPECT_EQ(!button.moves.empty(), c.placed);
    EXPECT_EQ(!s.engine.windowTable.empty(), c.placed);
    EXPECT_EQ(!s.window.writes.empty(), c.placed);  // the Visible write-back
    EXPECT_FALSE(s.engine.busy);
  }
}

// Both values are tried, since a pass that wrote a fixed True or False would satisfy one of them.
TEST(LayoutWindow, WritesTheVisibleItFoundBack) {
  for (bool visible : {false, true}) {
    Scene s(12000, 8000);
    LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
    s.window.Put("Visible", Value::Boolean(visible));
    // Something during the pass changes Visible; the pass puts the noted value back.
    button.onMove = [&] { s.window.Put("Visible", Value::Boolean(!visible)); };
    s.engine.LayoutWindow(s.window);
    // The list holds what the engine wrote; values a test sets through Put are not recorded, so
    // the last entry here comes from the pass.
    ASSERT_FALSE(s.window.writes.empty());
    EXPECT_EQ(s.window.writes.back().first, "visible");
    EXPECT_EQ(s.window.At("Visible"), Value::Boolean(visible));
  }
}

// The failed read is ignored and the window is treated as an ordinary one: its size is not
// written, and Visible is put back, which does not happen for an MDI child.
TEST(LayoutWindow, AnUnreadableMDIChildCountsAsFalse) {
  Scene s(12000, 8000);
  LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
  s.window.failGet.insert("mdichild");
  s.engine.LayoutWindow(s.window);
  EXPECT_EQ(button.moves, ThreeMoves(3000, 7500, 1215, 375));
  ASSERT_EQ(s.window.writes.size(), 1u);  // no fitting, only Visible written back
  EXPECT_EQ(s.window.writes[0].first, "visible");
}

TEST(LayoutWindow, DoesNothingWhileBusy) {
  Scene s(12000, 8000);
  LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
  s.engine.busy = true;
  s.engine.LayoutWindow(s.window);
  // A call that finds the flag set must leave it set, because the pass that owns it has not ended.
  // The flag is tested before the first read of the window.
  EXPECT_TRUE(s.engine.busy);
  EXPECT_TRUE(s.window.reads.empty());
  EXPECT_TRUE(button.moves.empty());
  EXPECT_TRUE(s.engine.windowTable.empty());
}

// Moving a control can raise events that ask for another layout. The nested call must return
// without effect, and the outer pass must still finish the remaining controls.
TEST(LayoutWindow, ACallDuringAPassReturnsAtOnce) {
  Scene s(12000, 8000);
  LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
  LayoutDouble& other = s.Add("cmdOther", 15, 15, 300, 300);
  std::vector<bool> busyDuring;
  button.onMove = [&] {
    busyDuring.push_back(s.engine.busy);
    const std::size_t reads = s.window.reads.size();
    s.engine.LayoutWindow(s.window);
    EXPECT_EQ(s.window.reads.size(), reads);  // not even the window was read
  };
  s.engine.LayoutWindow(s.window);
  // The hook runs once for each of the button's three Move calls, hence three entries.
  EXPECT_EQ(busyDuring, std::vector<bool>(3, true));
  EXPECT_EQ(button.moves.size(), 3u);
  EXPECT_EQ(other.moves.size(), 3u);
  EXPECT_FALSE(s.engine.busy);

  // And the next pass runs in full.
  button.onMove = nullptr;
  s.ForgetMoves();
  s.Client(24000, 12000);
  s.engine.LayoutWindow(s.window);
  EXPECT_EQ(button.moves, ThreeMoves(6000, 11250, 2430, 562));
}

// Failures on a single control are ignored, but those on the window end the pass and reach the
// caller. The busy flag has to be cleared on that way out too; left set, it would make later calls
// return at once and the window would no longer follow its size.
TEST(LayoutWindow, FailuresOfTheWindowItselfPassToTheCallerAndLeaveTheEngineUsable) {
  struct Case {
    const char* what;
    const char* failingRead;
    const char* failingWrite;
    bool failingEnumeration;
    bool registeredBefore;  // so that the window's Name is read at the start
  };
  const Case cases[] = {
      {"Name", "name", "", false, true},
      {"WindowState", "windowstate", "", false, false},
      {"Visible read", "visible", "", false, false},
      {"enumeration", "", "", true, false},
      {"Visible write", "", "visible", false, false},
  };
  for (const Case& c : cases) {
    Scene s(12000, 8000);
    LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
    if (c.registeredBefore) s.engine.RegisterWindow(s.window);
    // A number of the test's own shows that the failure that arrives is the one raised here,
    // passed on unchanged.
    s.window.failNumber = 7;
    if (*c.failingRead != '\0') s.window.failGet.insert(c.failingRead);
    if (*c.failingWrite != '\0') s.window.failSet.insert(c.failingWrite);
    s.window.failControls = c.failingEnumeration;
    try {
      s.engine.LayoutWindow(s.window);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), 7) << c.what;
    }
    EXPECT_FALSE(s.engine.busy) << c.what;

    // With the causes removed, the same engine and window must manage a full pass, which proves
    // more than the flag alone.
    s.window.failGet.clear();
    s.window.failSet.clear();
    s.window.failControls = false;
    s.Client(24000, 12000);
    button.moves.clear();
    s.engine.LayoutWindow(s.window);
    EXPECT_EQ(button.moves.size(), 3u) << c.what << ": the next pass was dropped";
  }
}

TEST(LayoutWindow, TheEndOfTheProcessPassesThroughEveryTolerantStep) {
  // Each point where the engine ignores failures; ending the process there must get out.
  struct Case {
    const char* what;
    const char* read;  // the button's read that ends the process; empty: its first Move
  };
  for (Case c : {Case{"Move", ""}, Case{"current Left", "left"}, Case{"Index", "index"},
                 Case{"name", "name"}}) {
    Scene s(12000, 8000);
    LayoutDouble& button = s.Add("cmdNext", 3000, 7500, 1215, 375);
    LayoutDouble& after = s.Add("cmdAfter", 15, 15, 300, 300);
    // This pass registers the window, so the one under test reads the button in order to place it
    // and not to record it.
    s.engine.LayoutWindow(s.window);
    s.ForgetMoves();
    const std::string read = c.read;
    if (read.empty()) {
      // The hook runs before the double records the call, which is why the list of moves stays
      // empty in this case as well.
      button.onMove = [] { throw ProcessEnded{}; };
    } else {
      button.onGet = [read](const std::string& key) {
        if (key == read) throw ProcessEnded{};
      };
    }
    EXPECT_THROW(s.engine.LayoutWindow(s.window), ProcessEnded) << c.what;
    EXPECT_TRUE(button.moves.empty()) << c.what;
    EXPECT_TRUE(after.moves.empty()) << c.what;
    // The flag must be cleared for an exception type the engine does not know, not just for a
    // Failure.
    EXPECT_FALSE(s.engine.busy) << c.what;
  }
}

// ---- An MDI child: fitted to its controls, registered, given back its size ----

struct MdiScene {
  // The line decides the fitted size: it reaches 4000 to the right and 2500 down, the button just
  // 3000 and 1500. The window and the hook hold pointers into this object, so a scene must not be
  // copied or moved.
  MdiScene() {
    window.Put("MDIChild", Value::Boolean(true));
    button.Geometry(1000, 500, 2000, 1000);
    line.Ends(300, 2500, 4000, 100);
    window.controls = {&button, &line};
    window.onResize = [this] {
      // Noted before the engine is called, so sizes lists the engine's own writes even though the
      // passes they ask for are dropped.
      sizes.push_back({window.Number("Width"), window.Number("Height")});
      engine.LayoutWindow(window);  // the resize event of the write
    };
  }
  LayoutEngine engine;
  FramedWindowDouble window{"frmChild", 6000, 4500};
  LayoutDouble button{"cmdGo"};
  LayoutDouble line{"linRule"};
  std::vector<std::vector<double>> sizes;
};

TEST(LayoutWindow, AnMdiChildIsFittedRegisteredRestoredAndPlacedAgain) {
  MdiScene s;
  s.engine.LayoutWindow(s.window);

  // Fitted to right 4000 + 200 (X2) and bottom 2500 + 500 (Y1), then given back 6000 x 4500.
  const std::vector<std::vector<double>> sizes = {
      {6000, 3000}, {4200, 3000}, {4200, 4500}, {6000, 4500}};
  // Height is written before Width, both in fitting and in giving back, so each step changes one
  // value. Registration lies between the second and third entry, which is why the record below
  // shows 4200 x 3000.
  EXPECT_EQ(s.sizes, sizes);
  ASSERT_EQ(s.engine.windowTable.size(), 1u);
  EXPECT_EQ(s.engine.windowTable[0].width, 4200);
  EXPECT_EQ(s.engine.windowTable[0].height, 3000);
  EXPECT_EQ(s.engine.windowTable[0].scaleWidth, 4080);
  EXPECT_EQ(s.engine.windowTable[0].scaleHeight, 2550);

  // Placed where it stood at the fitted size, then at 5880 / 4080 = 144 % and 4050 / 2550 =
  // 158 %; the resize events of the engine's own writes were dropped.
  const Moves moves = {{1000, 500, 2000, 1000}, {1000, 500, 2000}, {1000, 500},
                       {1440, 790, 2880, 1580}, {1440, 790, 2880}, {1440, 790}};
  EXPECT_EQ(s.button.moves, moves);
  // The line is scaled by the same factors: 300 x 144 / 100 = 432 across and 2500 x 158 / 100 =
  // 3950 down.
  EXPECT_EQ(s.line.Number("X1"), 432);
  EXPECT_EQ(s.line.Number("Y1"), 3950);
  EXPECT_EQ(s.line.Number("X2"), 5760);
  EXPECT_EQ(s.line.Number("Y2"), 158);
  for (const auto& w : s.window.writes) EXPECT_NE(w.first, "visible");
  EXPECT_FALSE(s.engine.busy);
}

// Once the window has a record, a pass neither fits it nor gives back a size. Doing so again would
// undo the size the user has just chosen.
TEST(LayoutWindow, AnMdiChildIsFittedOnlyOnItsFirstPass) {
  MdiScene s;
  s.engine.LayoutWindow(s.window);
  s.sizes.clear();
  s.window.writes.clear();
  s.button.moves.clear();

  s.window.SizeTo(8400, 3000);  // client 8280 x 2550: 202 % and 100 %
  // SizeTo does not run the resize hook, as the empty list of sizes shows, so the pass is started
  // by hand.
  s.engine.LayoutWindow(s.window);
  EXPECT_TRUE(s.sizes.empty());
  EXPECT_TRUE(s.window.writes.empty());  // neither a size nor Visible
  EXPECT_EQ(s.button.moves, ThreeMoves(2020, 500, 4040, 1000));
}

TEST(LayoutWindow, FittingAnMdiChildRoundsTheBottomAndKeepsTheRightExact) {
  struct Case {
    double top, left;
    double height, width;  // written while fitting
  };
  for (Case c : {Case{500.5, 1000.5, 2000, 3200.5}, Case{501.5, 1000, 2002, 3200}}) {
    MdiScene s;
    // Without the line the button alone sets both extents; the line's 4000 and 2500 would hide the
    // fractions.
    s.window.controls = {&s.button};
    s.button.Put("Top", c.top).Put("Left", c.left);
    s.engine.LayoutWindow(s.window);
    ASSERT_GE(s.sizes.size(), 2u);
    EXPECT_EQ(s.sizes[0][1], c.height) << c.top;
    EXPECT_EQ(s.sizes[1][0], c.width) << c.left;
  }
}

TEST(LayoutWindow, FittingAnMdiChildSkipsPropertiesAControlLacksAndFailingReads) {
  MdiScene s;
  LayoutDouble odd("picOdd");
  odd.Put("Left", 9000.0).Put("Top", 9000.0);  // neither Width nor Height: skipped
  LayoutDouble broken("cmdBroken");
  // Left and Top can be read but the sizes cannot. Counting the position alone would already widen
  // the window to 8200, so the control must drop out entirely.
  broken.Geometry(8000, 8000, 100, 100);
  broken.failGet = {"width", "height"};
  s.window.controls = {&s.button, &odd, &broken, &s.line};
  s.engine.LayoutWindow(s.window);
  ASSERT_GE(s.sizes.size(), 2u);
  // The line comes last in the list and still sets the size, so the walk goes on after the
  // controls it skips.
  EXPECT_EQ(s.sizes[1], (std::vector<double>{4200, 3000}));
}

TEST(LayoutWindow, AnMdiChildSizeThatCannotBeNotedIsNotRestored) {
  MdiScene s;
  // This fails the engine's reads of Height; the hook's Number still gets the value, so the sizes
  // can be noted.
  s.window.failGet.insert("height");
  s.engine.LayoutWindow(s.window);
  // Fitted (Height, Width), then only the Width given back.
  const std::vector<std::vector<double>> sizes = {{6000, 3000}, {4200, 3000}, {6000, 3000}};
  EXPECT_EQ(s.sizes, sizes);
  EXPECT_FALSE(s.engine.busy);
}

// Both rows fail before any control is placed. Since Height is written first, the second row fails
// with the new height already applied.
TEST(LayoutWindow, AFailingFitWriteOfAnMdiChildPassesToTheCaller) {
  for (const char* size : {"height", "width"}) {
    MdiScene s;
    s.window.failSet.insert(size);
    EXPECT_THROW(s.engine.LayoutWindow(s.window), Failure) << size;
    EXPECT_TRUE(s.button.moves.empty()) << size;
    EXPECT_FALSE(s.engine.busy) << size;
  }
}

// For an MDI child the controls are first walked to measure them, ahead of any write. A failure
// there leaves the window at its 6000 x 4500, with nothing to give back.
TEST(LayoutWindow, AFailingEnumerationOfAnMdiChildPassesToTheCallerFromTheFitting) {
  MdiScene s;
  s.window.failControls = true;
  s.window.failNumber = 9;
  try {
    s.engine.LayoutWindow(s.window);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), 9);
  }
  // The failure left the fitting before the window was sized: nothing was written to it.
  EXPECT_TRUE(s.sizes.empty());
  EXPECT_TRUE(s.window.writes.empty());
  EXPECT_EQ(s.window.Number("Width"), 6000);
  EXPECT_EQ(s.window.Number("Height"), 4500);
  EXPECT_FALSE(s.engine.busy);
}

}  // namespace
}  // namespace zarqenta

// The layout registry: what a window and its controls are recorded with at the first meeting,
// and how records are found again.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "layout/layout_double.h"
#include "layout/layout_engine.h"

namespace zarqenta {
namespace {

using testing::LayoutDouble;

// IntegralHeight starts as True so that a test can see registration clear it. The geometry goes in
// as Singles; a test that needs a Double puts it in afterwards.
LayoutDouble Button(std::string name, double left, double top, double width, double height) {
  LayoutDouble b(std::move(name));
  b.Geometry(left, top, width, height);
  b.Put("IntegralHeight", Value::Boolean(true));
  return b;
}

// The client area is smaller than the outer size by 120 and 450 twips, so a record that mixed up
// the two sizes would show it.
LayoutDouble WindowNamed(std::string name) {
  LayoutDouble w(std::move(name));
  w.Geometry(0, 0, 6000, 4500).Put("ScaleWidth", 5880.0).Put("ScaleHeight", 4050.0);
  return w;
}

// A record with these geometry fields and name; every other field as a fresh record has it.
LayoutRecord Record(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                    std::string name = {}) {
  LayoutRecord r;
  r.name = std::move(name);
  r.left = left;
  r.top = top;
  r.width = width;
  r.height = height;
  return r;
}

// The offset is 75000 and is added once at most: -300 becomes 74700, while -80000 becomes -5000
// and stays negative. Zero is already outside the shifted range.
TEST(UnparkedCoordinate, AddsTheOffsetBelowZeroOnly) {
  struct Case {
    std::int32_t in, out;
  };
  for (Case c : {Case{-300, 74700}, Case{-75000, 0}, Case{-80000, -5000}, Case{-1, 74999},
                 Case{0, 0}, Case{220, 220}}) {
    EXPECT_EQ(UnparkedCoordinate(c.in), c.out) << c.in;
  }
}

// Rounding comes first and the shift second. Halves go to the even neighbour, so 1234.5 gives 1234
// and 1235.5 gives 1236; a Left of -2.5 rounds to -2 and is then shifted to 74998, while the same
// Top stays at -2.
TEST(RegisterControl, StoresGeometryRoundedAndShiftedWhereHorizontalAndNegative) {
  struct Case {
    const char* what;
    double left, top, width, height;
    LayoutRecord expected;  // geometry fields only
  };
  const Case cases[] = {
      {"as read", 3000, 7500, 1215, 375, Record(3000, 7500, 1215, 375)},
      {"Left -300 shifted", -300, 10, 20, 30, Record(74700, 10, 20, 30)},
      {"Left -75000 shifted to 0", -75000, 10, 20, 30, Record(0, 10, 20, 30)},
      {"Left -80000 stays negative", -80000, 10, 20, 30, Record(-5000, 10, 20, 30)},
      {"Top never shifted", 10, -300, 20, 30, Record(10, -300, 20, 30)},
      {"Width never shifted", 10, 20, -300, 30, Record(10, 20, -300, 30)},
      {"halves to even", 1234.5, 1235.5, 2.5, 3.5, Record(1234, 1236, 2, 4)},
      {"negative half to even before the shift", -2.5, -2.5, 0.4, 0.6, Record(74998, -2, 0, 1)},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case keeps the expected index at 0.
    LayoutEngine engine;
    LayoutDouble control = Button("cmdNext", c.left, c.top, c.width, c.height);
    ASSERT_EQ(engine.RegisterControl(control, "frmPDF"), 0) << c.what;
    const LayoutRecord& r = engine.controlTable.at(0);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.width, c.expected.width) << c.what;
    EXPECT_EQ(r.height, c.expected.height) << c.what;
    EXPECT_EQ(r.name, "cmdNext") << c.what;
    EXPECT_EQ(r.windowName, "frmPDF") << c.what;
    // The scale sizes are filled in for windows only; in a control's record they stay at zero.
    EXPECT_EQ(r.scaleWidth, 0) << c.what;
    EXPECT_EQ(r.scaleHeight, 0) << c.what;
  }
}

// 16777217 is 2^24 + 1, the first whole number a Single cannot hold, so a conversion on the way
// would show as a difference of one. The values just past a half test the same for rounding:
// -2.50000001 must give -3, which as a Left is then shifted to 74997.
TEST(RegisterControl, RoundsADoubleStraightFromItsNumberWithoutASingleInBetween) {
  struct Case {
    const char* property;
    double value;
    LayoutRecord expected;  // geometry fields only
  };
  // Each value is one that a Single would change: 16777217 becomes 16777216, 2.50000001 becomes
  // 2.5 and then 2, -2.50000001 becomes -2.5 and then -2.
  const Case cases[] = {
      {"Left", 16777217.0, Record(16777217, 20, 30, 40)},
      {"TOp", 2.50000001, Record(10, 3, 30, 40)},
      {"Width", -2.50000001, Record(10, 20, -3, 40)},
      {"Height", 16777217.0, Record(10, 20, 30, 16777217)},
      {"Left", -2.50000001, Record(75000 - 3, 20, 30, 40)},
  };
  for (const Case& c : cases) {
    LayoutEngine engine;
    LayoutDouble control = Button("cmdNext", 10, 20, 30, 40);
    // The value is passed as a Value::Double because the overload of Put that takes a plain number
    // would turn it into a Single. Names match in any case, so this replaces what Button stored.
    control.Put(c.property, Value::Double(c.value));
    ASSERT_EQ(engine.RegisterControl(control, "frmPDF"), 0) << c.property << ' ' << c.value;
    const LayoutRecord& r = engine.controlTable.at(0);
    EXPECT_EQ(r.left, c.expected.left) << c.property << ' ' << c.value;
    EXPECT_EQ(r.top, c.expected.top) << c.property << ' ' << c.value;
    EXPECT_EQ(r.width, c.expected.width) << c.property << ' ' << c.value;
    EXPECT_EQ(r.height, c.expected.height) << c.property << ' ' << c.value;
  }

  LayoutDouble line("linRule");
  line.Ends(10, 20, 30, 40);
  // The end points share the fields of the geometry: X2 is kept as the width and Y1 as the top.
  line.Put("X2", Value::Double(16777217.0)).Put("Y1", Value::Double(2.50000001));
  LayoutEngine engine;
  engine.RegisterControl(line, "frmPDF");
  EXPECT_EQ(engine.controlTable.at(0).width, 16777217);
  EXPECT_EQ(engine.controlTable.at(0).top, 3);
}

// X1, Y1, X2 and Y2 go into left, top, width and height in that order, so the width of a line's
// record is a coordinate and not a length. Y2 is vertical and keeps its -20.
TEST(RegisterControl, StoresALineByItsEndPoints) {
  LayoutEngine engine;
  LayoutDouble line("linRule");
  line.Ends(-100, 50, 500, -20);
  engine.RegisterControl(line, "frmPDF");
  const LayoutRecord& r = engine.controlTable.at(0);
  EXPECT_EQ(r.left, 74900);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.width, 500);
  EXPECT_EQ(r.height, -20);

  LayoutDouble back("linBack");
  back.Ends(700, 10, -40, 20);
  engine.RegisterControl(back, "frmPDF");
  EXPECT_EQ(engine.controlTable.at(1).left, 700);
  // For other controls a negative Width is stored unshifted; here the field holds a horizontal
  // position, so -40 becomes 74960.
  EXPECT_EQ(engine.controlTable.at(1).width, 74960);  // X2 is shifted too
}

// Registration changes the control as well as reading it, and a control without the property must
// still be registered in full.
TEST(RegisterControl, ClearsIntegralHeightWhereTheControlHasIt) {
  LayoutEngine engine;
  LayoutDouble list = Button("lstPages", 10, 20, 30, 40);
  engine.RegisterControl(list, "frmPDF");
  EXPECT_FALSE(list.At("IntegralHeight").AsBoolean());

  LayoutDouble plain("cmdNext");
  plain.Geometry(10, 20, 30, 40);  // no IntegralHeight at all
  EXPECT_EQ(engine.RegisterControl(plain, "frmPDF"), 1);
  const LayoutRecord& r = engine.controlTable.at(1);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.width, 30);
  EXPECT_EQ(r.height, 40);
  // LayoutDouble refuses a write to a property it lacks before recording it, so these two lines
  // show that nothing was added or changed, not that no write was tried.
  EXPECT_FALSE(plain.Has("IntegralHeight"));
  EXPECT_TRUE(plain.writes.empty());
}

// Each property fails by itself: a failing Left leaves 0 in that field while the other three still
// hold 20, 30 and 40. The failure does not reach the caller, unlike that of a window's property.
TEST(RegisterControl, APropertyThatFailsLeavesItsFieldFreshAndTheRecordIsStillCounted) {
  struct Case {
    const char* failing;
    LayoutRecord expected;
  };
  const Case cases[] = {
      {"left", Record(0, 20, 30, 40, "cmdNext")},
      {"top", Record(10, 0, 30, 40, "cmdNext")},
      {"width", Record(10, 20, 0, 40, "cmdNext")},
      {"height", Record(10, 20, 30, 0, "cmdNext")},
      {"name", Record(10, 20, 30, 40, "")},
      {"integralheight", Record(10, 20, 30, 40, "cmdNext")},
  };
  for (const Case& c : cases) {
    LayoutEngine engine;
    LayoutDouble control = Button("cmdNext", 10, 20, 30, 40);
    // The knobs take lower-case names, since the double looks them up by the lowered key. Both are
    // set because the geometry is read while IntegralHeight is written.
    control.failGet.insert(c.failing);
    control.failSet.insert(c.failing);
    ASSERT_EQ(engine.RegisterControl(control, "frmPDF"), 0) << c.failing;
    ASSERT_EQ(engine.controlTable.size(), 1u) << c.failing;
    const LayoutRecord& r = engine.controlTable[0];
    EXPECT_EQ(r.name, c.expected.name) << c.failing;
    EXPECT_EQ(r.left, c.expected.left) << c.failing;
    EXPECT_EQ(r.top, c.expected.top) << c.failing;
    EXPECT_EQ(r.width, c.expected.width) << c.failing;
    EXPECT_EQ(r.height, c.expected.height) << c.failing;
    EXPECT_EQ(r.windowName, "frmPDF") << c.failing;
  }
}

// A window keeps its negative Left of -300, where a control's would become 74700. Halves still go
// to even: 12150.5 gives 12150 and 8475.5 gives 8476.
TEST(RegisterWindow, StoresTheWindowAsReadAndNeverShifted) {
  LayoutEngine engine;
  LayoutDouble window("frmPDF");
  window.Geometry(-300, -450, 12150.5, 8475.5)
      .Put("ScaleWidth", 11910.0)
      .Put("ScaleHeight", 7650.0);
  EXPECT_EQ(engine.RegisterWindow(window), 0);
  ASSERT_EQ(engine.windowTable.size(), 1u);
  const LayoutRecord& r = engine.windowTable[0];
  EXPECT_EQ(r.name, "frmPDF");
  EXPECT_EQ(r.left, -300);
  EXPECT_EQ(r.top, -450);
  EXPECT_EQ(r.width, 12150);
  EXPECT_EQ(r.height, 8476);
  EXPECT_EQ(r.scaleWidth, 11910);
  EXPECT_EQ(r.scaleHeight, 7650);
  EXPECT_EQ(r.index, 0);
  EXPECT_EQ(r.windowName, "");
}

TEST(RegisterWindow, ReadsTheWindowsValuesAsSingles) {
  // A window's values pass through a Single: 16777217 becomes 16777216, 2.50000001 becomes 2.5
  // and then 2.
  LayoutEngine engine;
  LayoutDouble window("frmPDF");
  // Geometry stores Singles first; the Doubles put in after it replace them and are what
  // registration reads.
  window.Geometry(0, 0, 6000, 4500)
      .Put("Left", Value::Double(16777217.0))
      .Put("Top", Value::Double(2.50000001))
      .Put("Width", Value::Double(-2.50000001))
      .Put("Height", Value::Double(16777217.0))
      .Put("ScaleWidth", Value::Double(16777217.0))
      .Put("ScaleHeight", Value::Double(2.50000001));
  engine.RegisterWindow(window);
  const LayoutRecord& r = engine.windowTable.at(0);
  EXPECT_EQ(r.left, 16777216);
  EXPECT_EQ(r.top, 2);
  // A control's Width of the same value is stored as -3, because it does not pass through a
  // Single.
  EXPECT_EQ(r.width, -2);
  EXPECT_EQ(r.height, 16777216);
  EXPECT_EQ(r.scaleWidth, 16777216);
  EXPECT_EQ(r.scaleHeight, 2);
}

// The controls are recorded in the order in which the window lists them, and one that sits inside
// another gets a record like the rest.
TEST(RegisterWindow, RegistersEveryControlInEnumerationOrder) {
  LayoutEngine engine;
  LayoutDouble window = WindowNamed("frmPDF");
  LayoutDouble pic = Button("picFile", 0, 0, 11910, 6855);
  LayoutDouble pdf = Button("AcroPDF1", 0, 0, 11910, 6855);  // inside picFile
  LayoutDouble prev = Button("CmdPrevious", 120, 6960, 1215, 375);
  LayoutDouble next = Button("cmdNext", 1440, 6960, 1215, 375);
  // The window holds plain pointers, so the controls must outlive every use of it.
  window.controls = {&pic, &pdf, &prev, &next};
  EXPECT_EQ(engine.RegisterWindow(window), 0);
  ASSERT_EQ(engine.controlTable.size(), 4u);
  const char* names[] = {"picFile", "AcroPDF1", "CmdPrevious", "cmdNext"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(engine.controlTable[i].name, names[i]);
    EXPECT_EQ(engine.controlTable[i].windowName, "frmPDF");
  }
  EXPECT_EQ(engine.controlTable[3].left, 1440);
  EXPECT_EQ(engine.LookupControl(next, "frmPDF"), 3);

  // A second registration under the same name appends a window record but registers no
  // control twice.
  EXPECT_EQ(engine.RegisterWindow(window), 1);
  EXPECT_EQ(engine.controlTable.size(), 4u);
}

TEST(RegisterWindow, AWindowWithoutControlsGetsItsRecordAlone) {
  LayoutEngine engine;
  LayoutDouble window = WindowNamed("frmEmpty");
  EXPECT_EQ(engine.RegisterWindow(window), 0);
  EXPECT_EQ(engine.windowTable.size(), 1u);
  EXPECT_TRUE(engine.controlTable.empty());
  EXPECT_EQ(engine.LookupWindow(window), 0);
}

// The window's record counts only once all its values have been read. ScaleWidth failing must
// therefore leave no half-filled record behind, and the controls are not reached.
TEST(RegisterWindow, AFailureBeforeCountingLeavesTheWindowUnregistered) {
  LayoutEngine engine;
  LayoutDouble window = WindowNamed("frmPDF");
  LayoutDouble button = Button("cmdNext", 1, 2, 3, 4);
  window.controls = {&button};
  window.failGet.insert("scalewidth");
  window.failNumber = 380;
  try {
    engine.RegisterWindow(window);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), 380);
  }
  EXPECT_TRUE(engine.windowTable.empty());
  EXPECT_TRUE(engine.controlTable.empty());

  window.failGet.clear();
  // Index 0 again shows that the failed attempt used up no slot.
  EXPECT_EQ(engine.RegisterWindow(window), 0);  // the same slot, afresh
  EXPECT_EQ(engine.controlTable.size(), 1u);
}

// Here the failure comes after the window was counted, so the record stays although the caller
// gets the Failure. From then on LookupWindow answers 0, which does not tell that the controls
// were never recorded.
TEST(RegisterWindow, AFailingEnumerationKeepsTheWindowCountedWithoutControls) {
  LayoutEngine engine;
  LayoutDouble window = WindowNamed("frmPDF");
  LayoutDouble button = Button("cmdNext", 1, 2, 3, 4);
  window.controls = {&button};
  window.failControls = true;
  EXPECT_THROW(engine.RegisterWindow(window), Failure);
  EXPECT_EQ(engine.windowTable.size(), 1u);
  EXPECT_EQ(engine.LookupWindow(window), 0);
  EXPECT_TRUE(engine.controlTable.empty());
}

// Unlike property names, window names are compared with their case and with trailing spaces. The
// second record for frmPDF lies at index 2, and the lookup still answers 0.
TEST(LookupWindow, ComparesNamesExactlyAndTheFirstRecordWins) {
  LayoutEngine engine;
  LayoutDouble first = WindowNamed("frmPDF");
  LayoutDouble other = WindowNamed("frmSplash");
  EXPECT_EQ(engine.LookupWindow(first), -1);
  engine.RegisterWindow(first);
  engine.RegisterWindow(other);
  engine.RegisterWindow(first);  // a second record under the same name

  struct Case {
    const char* name;
    std::int32_t index;
  };
  for (Case c : {Case{"frmPDF", 0}, Case{"frmSplash", 1}, Case{"frmpdf", -1}, Case{"FRMPDF", -1},
                 Case{"frmPDF ", -1}, Case{"", -1}}) {
    // The probe is another object than the registered window, so only its name can match.
    LayoutDouble probe = WindowNamed(c.name);
    EXPECT_EQ(engine.LookupWindow(probe), c.index) << '"' << c.name << '"';
  }
}

// The name is read only when there is a record to compare it with; on an empty table the answer is
// -1 without a read. After that the failure goes to the caller.
TEST(LookupWindow, AnUnreadableNameFailsOnceSomethingIsRegistered) {
  LayoutEngine engine;
  LayoutDouble broken = WindowNamed("frmBroken");
  broken.failGet.insert("name");
  EXPECT_EQ(engine.LookupWindow(broken), -1);  // nothing to compare with
  LayoutDouble window = WindowNamed("frmPDF");
  engine.RegisterWindow(window);
  EXPECT_THROW(engine.LookupWindow(broken), Failure);
}

// The index counts only if the control has one. The text "3" matches the stored 3 as a number, and
// a cmdPage without Index matches the first record of that name, whatever its index.
TEST(LookupControl, FindsByOwnerNameAndIndex) {
  LayoutEngine engine;
  LayoutDouble window = WindowNamed("frmPDF");
  LayoutDouble page0 = Button("cmdPage", 100, 0, 10, 10);
  page0.Put("Index", Value::Int16(0));
  LayoutDouble page3 = Button("cmdPage", 400, 0, 10, 10);
  page3.Put("Index", Value::Int16(3));
  LayoutDouble plain = Button("cmdNext", 500, 0, 10, 10);  // no Index: not in an array
  window.controls = {&page0, &page3, &plain};
  engine.RegisterWindow(window);
  ASSERT_EQ(engine.controlTable.size(), 3u);
  EXPECT_EQ(engine.controlTable[0].index, 0);
  EXPECT_EQ(engine.controlTable[1].index, 3);
  EXPECT_EQ(engine.controlTable[1].left, 400);
  // A control without Index is stored with 0, the same as the first element of an array, so the
  // record alone does not tell the two apart.
  EXPECT_EQ(engine.controlTable[2].index, 0);

  LayoutDouble page5 = Button("cmdPage", 0, 0, 1, 1);
  page5.Put("Index", Value::Int16(5));
  LayoutDouble pageText = Button("cmdPage", 0, 0, 1, 1);
  pageText.Put("Index", Value::Text("3"));
  LayoutDouble noIndex = Button("cmdPage", 0, 0, 1, 1);

  struct Case {
    const char* what;
    LayoutDouble* control;
    const char* window;
    std::int32_t index;
  };
  const Case cases[] = {
      {"index 0", &page0, "frmPDF", 0},
      {"index 3", &page3, "frmPDF", 1},
      {"outside an array", &plain, "frmPDF", 2},
      {"an index with no record", &page5, "frmPDF", -1},
      {"an index compared numerically", &pageText, "frmPDF", 1},
      {"no index: name alone, the lowest record wins", &noIndex, "frmPDF", 0},
      {"window names compared with case", &page3, "frmpdf", -1},
      {"another window", &plain, "frmSplash", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine.LookupControl(*c.control, c.window), c.index) << c.what;
  }
}

// The record is put into the table by hand because registering this control would store index 0,
// which could not show that the 7 is ignored.
TEST(LookupControl, AControlOutsideAnArrayMatchesWhateverTheStoredIndex) {
  LayoutEngine engine;
  LayoutRecord rec;
  rec.name = "cmdNext";
  rec.windowName = "frmPDF";
  rec.index = 7;
  engine.controlTable.push_back(rec);
  LayoutDouble plain = Button("cmdNext", 0, 0, 1, 1);
  EXPECT_EQ(engine.LookupControl(plain, "frmPDF"), 0);
}

// The window's name is part of the key, so the second cmdClose gets a record of its own instead of
// being taken for the first.
TEST(LookupControl, SameNamesOnTwoWindowsAreToldApartByTheirWindow) {
  LayoutEngine engine;
  LayoutDouble viewer = WindowNamed("frmPDF");
  LayoutDouble splash = WindowNamed("frmSplash");
  LayoutDouble onViewer = Button("cmdClose", 100, 200, 300, 400);
  LayoutDouble onSplash = Button("cmdClose", 900, 800, 700, 600);
  viewer.controls = {&onViewer};
  splash.controls = {&onSplash};
  engine.RegisterWindow(viewer);
  engine.RegisterWindow(splash);
  ASSERT_EQ(engine.controlTable.size(), 2u);
  EXPECT_EQ(engine.controlTable[0].windowName, "frmPDF");
  EXPECT_EQ(engine.controlTable[1].windowName, "frmSplash");
  EXPECT_EQ(engine.controlTable[1].left, 900);
  EXPECT_EQ(engine.LookupControl(onSplash, "frmSplash"), 1);
  // Neither the control's identity nor its geometry is compared, so asking with the other window's
  // name finds that window's button.
  EXPECT_EQ(engine.LookupControl(onSplash, "frmPDF"), 0);  // the name alone decides there
}

TEST(LookupControl, AnUnreadableNamePassesToTheCaller) {
  LayoutEngine engine;
  LayoutDouble window = WindowNamed("frmPDF");
  LayoutDouble button = Button("cmdNext", 1, 2, 3, 4);
  window.controls = {&button};
  engine.RegisterWindow(window);
  // The name is made to fail only after registration, which would otherwise have swallowed the
  // failure and stored an empty name.
  button.failGet.insert("name");
  button.failNumber = 438;
  try {
    engine.LookupControl(button, "frmPDF");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), 438);
  }
  // The window's name is compared first, so with no record for frmSplash the failing name is not
  // read at all.
  EXPECT_EQ(engine.LookupControl(button, "frmSplash"), -1);  // no record to compare with
}

}  // namespace
}  // namespace zarqenta

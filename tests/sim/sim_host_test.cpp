// The simulated host itself: the other tests read their results through it, so its geometry,
// its events and its guard must hold what it promises.

#include "sim/sim_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/document_control.h"
#include "base/failure.h"
#include "base/secret.h"
#include "support/scripted_form.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using sim::SimControl;
using sim::SimPdfControl;
using sim::SimWindow;
using testing_support::FailureOf;

using TestForm = testing_support::ScriptedForm;

// The index defaults to -1, the value the host takes as "outside a control array", so a control
// placed without one has no Index property to read.
ControlDesign Control(std::string name, ControlKind kind, int left, int top, int width, int height,
                      int index = -1) {
  return PlaceControl(std::move(name), kind, "", left, top, width, height, "", index);
}

// Each position and size here is a multiple of 15 twips, for example 375 = 25 px, so pixel
// rounding leaves it unchanged and the tests can compare exact numbers. The two cmdItem entries
// carry indexes 0 and 3, with a gap, so a lookup by index cannot pass by counting positions. For
// linRule the four numbers are X1, Y1, X2 and Y2, not a left, top, width and height.
WindowDesign TestDesign() {
  WindowDesign d;
  d.name = "frmTest";
  d.caption = "Test";
  d.clientWidth = 6000;
  d.clientHeight = 4500;
  d.controls = {
      Control("cmdGo", ControlKind::CommandButton, 300, 300, 1200, 375),
      Control("linRule", ControlKind::Line, -150, 60, 3000, 60),
      Control("cmdItem", ControlKind::CommandButton, 300, 900, 600, 300, 0),
      Control("cmdItem", ControlKind::CommandButton, 300, 1500, 600, 300, 3),
      Control("pdf", ControlKind::PdfControl, 0, 0, 1500, 1500),
  };
  return d;
}

// Member order matters: the host's paths are built from the folder, so the folder must be declared
// first, and on destruction the form goes first, then the host, then the folder. A test sets its
// handlers on the form before calling Show, because Load and the first Resize already run inside
// that call.
struct Scene {
  Scene() : form(TestDesign()) {}
  SimWindow& Show() {
    host.Show(form);
    return host.WindowOf(form);
  }
  testing_support::TempFolder folder;
  sim::SimHost host{folder.Path() + "/own", folder.Path() + "/work"};
  TestForm form;
};

TEST(SimGeometry, IsAppliedInWholePixelsAndReadBackAsSingles) {
  struct Case {
    Value written;
    double read;
  };
  const Case cases[] = {
      {Value::Int32(1000), 1005}, {Value::Int32(7), 0},       {Value::Double(7.5), 15},
      {Value::Double(-7.5), -15}, {Value::Single(22.4f), 15}, {Value::Text(" 300 "), 300},
      {Value::Int16(-300), -300}, {Value::Boolean(false), 0},
  };
  Scene s;
  SimControl& go = s.Show().Ctl("cmdGo");
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::Describe(c.written));
    go.Set("left", c.written);
    EXPECT_EQ(go.Get("LEFT"), Value::Single(static_cast<float>(c.read)));
  }
}

// The height of -0.1 is the telling case: rounded to pixels it would be 0 and pass, so the sign
// has to be checked before the rounding. The reads after the loop show that a refused write
// changes nothing.
TEST(SimGeometry, RefusesNegativeSizesAndTextsThatAreNotNumbers) {
  Scene s;
  SimWindow& w = s.Show();
  SimControl& go = w.Ctl("cmdGo");
  struct Case {
    Object* object;
    const char* property;
    Value value;
    int number;
  };
  const Case cases[] = {
      {&go, "Width", Value::Int32(-15), err::kInvalidProperty},
      {&go, "Height", Value::Double(-0.1), err::kInvalidProperty},
      {&go, "Left", Value::Text("abc"), err::kTypeMismatch},
      {&w, "Width", Value::Int32(-1), err::kInvalidProperty},
      {&w, "Height", Value::Text("tall"), err::kTypeMismatch},
      {&go, "IntegralHeight", Value::Boolean(false), err::kNoSuchMember},
      {&w, "ScaleWidth", Value::Int32(100), err::kReadOnlyProperty},  // as on the desktop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    try {
      c.object->Set(c.property, c.value);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), c.number);
    }
  }
  EXPECT_EQ(go.WidthTwips(), 1200);
  EXPECT_EQ(go.HeightTwips(), 375);
  EXPECT_EQ(w.ScaleWidthTwips(), 6000);
}

// Both sizes are held as one outer size, so writing 9000 gives a client width of 9000 - 240 =
// 8760. A height of 100 twips is about 7 px, less than the 38 px of caption and edges, so the
// outer height stops at 570.
TEST(SimWindowFrame, OuterSizeIsTheClientAreaPlusTheFrame) {
  Scene s;
  SimWindow& w = s.Show();
  EXPECT_EQ(w.Get("Width"), Value::Single(6000 + 240));
  EXPECT_EQ(w.Get("Height"), Value::Single(4500 + 570));
  EXPECT_EQ(w.Get("ScaleWidth"), Value::Single(6000));
  EXPECT_EQ(w.Get("ScaleHeight"), Value::Single(4500));
  w.Set("Width", Value::Single(9000));
  EXPECT_EQ(w.Get("ScaleWidth"), Value::Single(9000 - 240));
  w.Set("Height", Value::Int32(100));  // smaller than the frame: no client area left
  EXPECT_EQ(w.Get("ScaleHeight"), Value::Single(0));
  EXPECT_EQ(w.Get("Height"), Value::Single(570));
}

// The write of 3000 during Load is applied but raises nothing; its effect shows in the first
// Resize, which sees 3000 - 240 = 2760. Afterwards the width write gives 4500 - 240 = 4260, and
// the height write raises a second event with that same client width, hence 4260 twice.
TEST(SimEvents, ACodeWriteOfTheSizeRaisesResizeInsideTheWriteOnceShown) {
  Scene s;
  std::vector<float> seen;  // the client width each Resize saw
  s.form.onResize = [&] { seen.push_back(s.form.Me().Get("ScaleWidth").ToSingle()); };
  s.form.onLoad = [&] { s.form.Me().Set("Width", Value::Int32(3000)); };  // before the show
  SimWindow& w = s.Show();
  EXPECT_EQ(seen, std::vector<float>{2760});  // only the first show's
  w.Set("Width", Value::Int32(4500));
  w.Set("Height", Value::Int32(4500));
  w.Set("Left", Value::Int32(4500));  // a move is no resize
  EXPECT_EQ(seen, (std::vector<float>{2760, 4260, 4260}));
}

// The five events are the first show's and one for each of the four actions. Restore comes after
// both Maximize and Minimize and still has to return to the 6000 of the normal state, not to the
// maximized size.
TEST(SimEvents, TheUsersResizingRaisesResize) {
  Scene s;
  int resizes = 0;
  s.form.onResize = [&] { ++resizes; };
  SimWindow& w = s.Show();
  ASSERT_TRUE(w.Maximize());
  EXPECT_EQ(w.WidthTwips(), 1920 * 15);
  EXPECT_EQ(w.ScaleHeightTwips(), (1080 - 38) * 15);
  ASSERT_TRUE(w.Minimize());
  EXPECT_EQ(w.ScaleWidthTwips(), 0);
  ASSERT_TRUE(w.Restore());
  EXPECT_EQ(w.ScaleWidthTwips(), 6000);
  ASSERT_TRUE(w.SetClientSize(3000, 1500));
  EXPECT_EQ(w.ScaleHeightTwips(), 1500);
  EXPECT_EQ(resizes, 5);
}

// RefuseMove(4) blocks only calls with four arguments, so the three-argument Move that follows
// still succeeds and, having no height argument, leaves the height at 375.
TEST(SimControls, MoveLinesArraysAndMissingMembers) {
  Scene s;
  SimWindow& w = s.Show();
  SimControl& go = w.Ctl("cmdGo");
  const Value args[] = {Value::Int32(30), Value::Int32(45), Value::Int32(60), Value::Int32(75),
                        Value::Int32(90)};
  const std::span<const Value> all(args);
  EXPECT_EQ(FailureOf([&] { go.Call("move", all.first(1)); }), err::kWrongArgumentCount);
  EXPECT_EQ(FailureOf([&] { go.Call("Move", all.first(5)); }), err::kWrongArgumentCount);
  go.RefuseMove(4);
  EXPECT_EQ(FailureOf([&] { go.Call("Move", all.first(4)); }), err::kInvalidProperty);
  EXPECT_EQ(go.WidthTwips(), 1200);
  EXPECT_EQ(FailureOf([&] { go.Call("MOVE", all.first(3)); }), 0);
  EXPECT_EQ((std::vector<double>{go.LeftTwips(), go.TopTwips(), go.WidthTwips(), go.HeightTwips()}),
            (std::vector<double>{30, 45, 60, 375}));

  SimControl& line = w.Ctl("linRule");
  EXPECT_TRUE(line.IsLine());
  EXPECT_FALSE(go.IsLine());
  EXPECT_EQ(line.Get("X1"), Value::Single(-150));
  EXPECT_EQ(line.Get("y2"), Value::Single(60));
  EXPECT_EQ(FailureOf([&] { line.Get("Left"); }), err::kNoSuchMember);
  EXPECT_EQ(FailureOf([&] { line.Call("Move", all.first(2)); }), err::kNoSuchMember);

  EXPECT_EQ(FailureOf([&] { go.Get("Index"); }), err::kNoSuchMember);
  EXPECT_EQ(w.Ctl("cmdItem", 3).Get("Index"), Value::Int16(3));
  EXPECT_EQ(w.Ctl("cmdItem", 0).Get("name"), Value::Text("cmdItem"));
  EXPECT_EQ(FailureOf([&] { go.Get("IntegralHeight"); }), err::kNoSuchMember);
  go.AddProperty("IntegralHeight", Value::Boolean(true));
  go.Set("IntegralHeight", Value::Boolean(false));
  EXPECT_EQ(go.Get("integralheight"), Value::Boolean(false));
  // The knob is set as "Top" and hit by reading "top", so knobs ignore case as properties do.
  go.FailGet("Top", 70);
  EXPECT_EQ(FailureOf([&] { go.Get("top"); }), 70);

  // Enumeration in design order, a control added later coming last.
  w.AddControl(Control("cmdLate", ControlKind::CommandButton, 0, 0, 15, 15));
  std::vector<std::string> names;
  for (Object* c : w.Controls()) names.push_back(c->Get("Name").ToText());
  EXPECT_EQ(names,
            (std::vector<std::string>{"cmdGo", "linRule", "cmdItem", "cmdItem", "pdf", "cmdLate"}));
}

TEST(SimControls, APdfControlIsReachedTypedAndRecordsItsCallsInOrder) {
  Scene s;
  SimWindow& w = s.Show();
  DocumentControl& pdf = w.Document("PDF");  // by its design name, in any case
  EXPECT_EQ(&pdf, static_cast<DocumentControl*>(&w.Pdf("pdf")));
  pdf.SetZoom(100);
  pdf.GoToNextPage();
  pdf.Load(DocumentRegion{4097, 300});
  pdf.SetDocumentPassword(Secret("open sesame"));
  SimPdfControl& sim = w.Pdf("pdf");
  EXPECT_EQ(sim.calls, (std::vector<sim::DocumentCall>{
                           {sim::DocumentMember::SetZoom, 100.0f},
                           {sim::DocumentMember::GoToNextPage, {}},
                           {sim::DocumentMember::Load, DocumentSource{DocumentRegion{4097, 300}}},
                           {sim::DocumentMember::SetDocumentPassword, {}},
                       }));
  ASSERT_EQ(sim.documentPasswords.size(), 1u);
  EXPECT_EQ(sim.documentPasswords[0].View(), "open sesame");
  EXPECT_NE(s.host.Position("pdf.Load"), -1);
  // A member made to fail is not recorded.
  sim.Fail(sim::DocumentMember::Load, err::kInvalidFormat);
  EXPECT_EQ(FailureOf([&] { pdf.Load(DocumentFile{"/x.pdf"}); }), err::kInvalidFormat);
  EXPECT_EQ(sim.calls.size(), 4u);
  // No other control is a PDF control; late-bound, the PDF control has only Move.
  EXPECT_EQ(FailureOf([&] { w.Document("cmdGo"); }), err::kNoSuchMember);
  EXPECT_EQ(FailureOf([&] { w.Document("missing"); }), err::kNoSuchMember);
  EXPECT_EQ(FailureOf([&] { sim.Call("setZoom", {}); }), err::kNoSuchMember);
  EXPECT_EQ(FailureOf([&] { sim.Invoke(16, {}); }), err::kNoSuchMember);
}

// Click gives false both times for different reasons: first because the failure stopped the
// handler, then because the run had ended, which is why the handler counts one click only.
TEST(SimGuard, AnUncaughtFailureIsReportedAndEndsTheRun) {
  Scene s;
  int clicks = 0;
  s.form.onClick = [&](const std::string&) {
    ++clicks;
    throw Failure(err::kPermissionDenied);
  };
  s.Show();
  EXPECT_FALSE(s.host.Click(s.form, "cmdGo"));
  EXPECT_EQ(s.host.report, (sim::Report{70, "Permission denied"}));
  EXPECT_EQ(s.host.End(), sim::RunEnd::Failure);
  EXPECT_FALSE(s.host.Click(s.form, "cmdGo"));
  EXPECT_EQ(clicks, 1);
}

// The Resize runs nested inside the Set that the click handler makes. Its guard records the report
// and then throws ProcessEnded, which passes through Set and the handler, so the line after the
// write never runs. The first show passes because 6000 is not above the limit; the write gives
// 9000 - 240 = 8760, which is.
TEST(SimGuard, AFailingResizeInsideAWriteEndsTheRunThere) {
  Scene s;
  bool after = false;
  s.form.onResize = [&] {
    if (s.form.Me().Get("ScaleWidth").ToSingle() > 6000) throw Failure(err::kInvalidCall);
  };
  s.form.onClick = [&](const std::string&) {
    s.form.Me().Set("Width", Value::Int32(9000));
    after = true;
  };
  s.Show();
  EXPECT_FALSE(s.host.Click(s.form, "cmdGo"));
  EXPECT_FALSE(after);
  EXPECT_EQ(s.host.report->number, err::kInvalidCall);
}

// EndProcess leaves the handler by an exception that is not a Failure, so there is an exit status
// but no report, and the form's Unload is not raised.
TEST(SimGuard, EndProcessStopsEverythingWithoutUnloading) {
  Scene s;
  bool after = false;
  s.form.onClick = [&](const std::string&) { s.host.EndProcess(3); };
  s.form.onUnload = [&] { after = true; };
  s.Show();
  EXPECT_FALSE(s.host.Click(s.form, "cmdGo"));
  EXPECT_EQ(s.host.End(), sim::RunEnd::EndProcess);
  EXPECT_EQ(s.host.exitStatus, 3);
  EXPECT_FALSE(s.host.report.has_value());
  EXPECT_FALSE(after);
}

// Unloading inside Load leaves no window for the show to finish. WindowOf still works because the
// host keeps each window it made, while the form's own Me fails once its window is unloaded.
TEST(SimLifecycle, UnloadedInItsOwnLoadNeverShownAndTheLastWindowEndsTheRun) {
  Scene s;
  s.form.onLoad = [&] { s.host.Unload(s.form); };
  s.host.Start(s.form);
  EXPECT_FALSE(s.host.WindowOf(s.form).Shown());
  EXPECT_EQ(s.host.Position("shown frmTest"), -1);
  EXPECT_EQ(s.host.End(), sim::RunEnd::NoWindowLeft);
  EXPECT_THROW(s.form.Me(), Failure);
}

// A cancelled prompt returns empty text. The third prompt finds the script used up and throws, but
// it is recorded before that, so three records are expected.
TEST(SimDialogs, PromptsAreAnsweredFromTheScript) {
  Scene s;
  s.host.AnswerPrompt("one");
  s.host.CancelPrompt();
  EXPECT_EQ(s.host.InputPrompt("p", "t", Echo::Masked), "one");
  EXPECT_EQ(s.host.InputPrompt("q", "u", Echo::Normal), "");
  EXPECT_THROW(s.host.InputPrompt("p", "t", Echo::Masked), std::logic_error);
  // Each prompt is recorded as it was asked for, masked or not.
  EXPECT_EQ(s.host.prompts,
            (std::vector<sim::PromptRecord>{
                {"p", "t", Echo::Masked}, {"q", "u", Echo::Normal}, {"p", "t", Echo::Masked}}));
  s.host.MessageBox("m", 16);
  EXPECT_EQ(s.host.messages, (std::vector<sim::MessageRecord>{{"m", 16, "Zarqenta"}}));
}

}  // namespace
}  // namespace zarqenta

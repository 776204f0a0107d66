// The Qt host's windows and controls on the offscreen platform: geometry in twips, late-bound
// members and their failures, Resize events, closing, keys, hosted components' methods.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPdfDocument>
#include <QWheelEvent>
#include <algorithm>

#include "document/pdf_view.h"
#include "host/pdf_control.h"
#include "host/qt_control.h"
#include "host/web_browser_control.h"
#include "qt_host_fixture.h"

namespace zarqenta::desktop {
namespace {

// Positions and sizes are in twips, 15 to a pixel, and read back as Single: the client area of
// 11910 by 8205 is 794 by 547 pixels. Member and control names match in any case, so "tOp" and
// "acropdf1" find what "Top" and "AcroPDF1" would.
TEST_F(QtHostTest, WindowAndControlsStandAtTheirDesignPlaces) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  Window& w = form.Me();
  EXPECT_EQ(w.Get("ScaleWidth"), Value::Single(11910));
  EXPECT_EQ(w.Get("ScaleHeight"), Value::Single(8205));
  EXPECT_EQ(w.Get("Name"), Value::Text("frmTest"));
  EXPECT_EQ(w.Get("Caption"), Value::Text("Test window"));
  EXPECT_EQ(w.Get("Visible"), Value::Boolean(true));
  EXPECT_EQ(w.Get("MDIChild"), Value::Boolean(false));
  // 4755 twips is 317 pixels, read back as 4755; 7680 is 512 pixels exactly.
  Object& next = w.Control("cmdNext");
  EXPECT_EQ(next.Get("Left"), Value::Single(4755));
  EXPECT_EQ(next.Get("tOp"), Value::Single(7680));
  EXPECT_EQ(next.Get("Width"), Value::Single(1215));
  EXPECT_EQ(next.Get("Caption"), Value::Text("Next Page"));
  // Inside its container, relative to it.
  Object& pdf = w.Control("acropdf1");
  EXPECT_EQ(pdf.Get("Left"), Value::Single(0));
  EXPECT_EQ(pdf.Get("Width"), Value::Single(12015));
  QWidget* pdfWidget = static_cast<QtControl&>(pdf).Widget();
  // A Qt child widget's geometry is relative to its parent, so the Left of 0 checked above means
  // the picture box's edge, not the window's. That holds only if the control's widget is really a
  // child of picFile's widget.
  EXPECT_EQ(pdfWidget->parentWidget(), static_cast<QtControl&>(w.Control("picFile")).Widget());
}

// Controls() yields the controls in the order the design lists them, and Name reads back with the
// design's own capitals, whatever case a lookup uses. Looking up a name the window lacks fails as
// a missing member instead of returning something empty.
TEST_F(QtHostTest, ControlsComeInDesignOrder) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  std::vector<std::string> names;
  for (Object* control : form.Me().Controls()) names.push_back(control->Get("name").ToText());
  EXPECT_EQ(names, (std::vector<std::string>{"picFile", "AcroPDF1", "cmdNext", "cmdZoom",
                                             "cmdZoomout", "wbPage"}));
  EXPECT_EQ(FailureOf([&] { form.Me().Control("cmdMissing"); }), err::kNoSuchMember);
}

TEST_F(QtHostTest, ControlGeometryReadsBackAsAppliedInWholePixels) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  Object& button = form.Me().Control("cmdZoom");
  // Each value is converted to a number, divided by 15, rounded to a whole pixel and read back
  // times 15. 100 is 6.67 pixels, so 7, so 105; 1000 is 66.67, so 67, so 1005. Halves go to the
  // even pixel: 22.5 is 1.5 pixels and becomes 2 (30), while 7.5 is 0.5 and becomes 0. Text
  // holding a number is accepted, and a position may be negative.
  struct Case {
    const char* property;
    Value value;
    float readBack;
  } cases[] = {{"Left", Value::Int32(100), 105},  {"Left", Value::Single(-300), -300},
               {"Top", Value::Text("22.5"), 30},  {"Width", Value::Int32(1000), 1005},
               {"Height", Value::Double(7.5), 0}, {"HEIGHT", Value::Int16(375), 375}};
  for (const Case& c : cases) {
    button.Set(c.property, c.value);
    EXPECT_EQ(button.Get(c.property), Value::Single(c.readBack)) << c.property;
  }
}

TEST_F(QtHostTest, ControlMembersFailAsTheProgramExpects) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  Object& button = form.Me().Control("cmdNext");
  Object& picture = form.Me().Control("picFile");
  // The calls are stored as lambdas that capture by reference and run in the loop below, so the
  // form and the controls must outlive the table. The size of -1 twip would round to 0 pixels, yet
  // it is refused: the sign is checked on the value as given, before rounding.
  FailureCase cases[] = {
      {"negative width", [&] { button.Set("Width", Value::Int32(-15)); }, err::kInvalidProperty},
      {"negative height", [&] { button.Set("Height", Value::Int32(-1)); }, err::kInvalidProperty},
      {"text width", [&] { button.Set("Width", Value::Text("wide")); }, err::kTypeMismatch},
      {"index outside an array", [&] { button.Get("Index"); }, err::kNoSuchMember},
      {"unknown property", [&] { button.Get("IntegralHeight"); }, err::kNoSuchMember},
      {"unknown write", [&] { button.Set("IntegralHeight", Value::Boolean(false)); },
       err::kNoSuchMember},
      {"caption of a picture box", [&] { picture.Get("Caption"); }, err::kNoSuchMember},
      {"unknown method", [&] { button.Call("Refresh", {}); }, err::kNoSuchMember},
      {"move with one argument",
       [&] {
         Value a[] = {Value::Int32(0)};
         button.Call("Move", a);
       },
       err::kWrongArgumentCount},
      {"move with five arguments",
       [&] {
         Value a[] = {Value::Int32(0), Value::Int32(0), Value::Int32(0), Value::Int32(0),
                      Value::Int32(0)};
         button.Call("Move", a);
       },
       err::kWrongArgumentCount},
      {"move to a negative width",
       [&] {
         Value a[] = {Value::Int32(0), Value::Int32(0), Value::Int32(-30)};
         button.Call("move", a);
       },
       err::kInvalidProperty},
      {"dispatch on a button", [&] { button.Invoke(6, {}); }, err::kNoSuchMember},
      {"window method", [&] { form.Me().Call("Move", {}); }, err::kNoSuchMember},
      {"window read-only", [&] { form.Me().Set("ScaleWidth", Value::Int32(10)); },
       err::kReadOnlyProperty},
      {"window negative width", [&] { form.Me().Set("Width", Value::Int32(-1)); },
       err::kInvalidProperty},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(FailureOf(c.call), c.failure) << c.what;
}

// A read-only member is told apart from one that doesn't exist: Index can be read on cmdPick, an
// element of a control array, and refuses writes, while on a control outside an array it is
// missing altogether.
TEST_F(QtHostTest, ReadOnlyMembersRefuseWritesWith383AndKeepTheirValues) {
  RecordingForm form(LineAndArrayDesign());
  host_.windows.Show(form);
  Window& w = form.Me();
  struct Case {
    Object* object;
    const char* property;
  } cases[] = {{&w, "ScaleWidth"},
               {&w, "scaleheight"},
               {&w, "Name"},
               {&w, "MDIChild"},
               {&w, "hWnd"},
               {&w.Control("picBox"), "Name"},
               {&w.Control("linRule"), "NAME"},
               {&w.Control("cmdPick"), "Index"}};
  for (const Case& c : cases) {
    // The value is read before the refused write and compared after it, so a member that reported
    // the failure but still stored 45 would be caught.
    Value before = c.object->Get(c.property);
    EXPECT_EQ(FailureOf([&] { c.object->Set(c.property, Value::Int32(45)); }),
              err::kReadOnlyProperty)
        << c.property;
    EXPECT_EQ(c.object->Get(c.property), before) << c.property;
  }
  EXPECT_EQ(w.Control("cmdPick").Get("index"), Value::Int16(2));
}

// A line keeps two end points, and its widget's rectangle is derived from them. Left, Top, Width,
// Height and Move therefore don't exist on it, and X1 to Y2 don't exist on the other controls.
TEST_F(QtHostTest, ALineHasEndPointsInPlaceOfAPlaceAndASize) {
  RecordingForm form(LineAndArrayDesign());
  host_.windows.Show(form);
  Object& line = form.Me().Control("linRule");
  EXPECT_TRUE(line.IsLine());
  EXPECT_EQ(line.Get("X1"), Value::Single(15));
  EXPECT_EQ(line.Get("y1"), Value::Single(30));
  EXPECT_EQ(line.Get("X2"), Value::Single(1500));
  EXPECT_EQ(line.Get("Y2"), Value::Single(30));
  // Written end points read back in whole pixels; the widget spans them.
  line.Set("X2", Value::Int32(3000));
  // 452 twips is 30.13 pixels, which rounds to 30 and reads back as 450.
  line.Set("Y2", Value::Single(452));
  EXPECT_EQ(line.Get("X2"), Value::Single(3000));
  EXPECT_EQ(line.Get("Y2"), Value::Single(450));
  // QRect built from two points includes both corners, so this rectangle is 200 pixels wide and 29
  // high, covering columns 1 to 200 and rows 2 to 30.
  EXPECT_EQ(static_cast<QtControl&>(line).Widget()->geometry(),
            QRect(QPoint(1, 2), QPoint(200, 30)));
  // Whichever way it runs, the widget holds both end points, to the last pixel.
  struct Ends {
    int x1, y1, x2, y2;  // pixels
  };
  // The ends run in each diagonal direction, and the last case is a single point, whose widget is
  // still 1 by 1 pixel and not empty. Sizing the widget as the plain difference of the ends would
  // lose the last row and column.
  for (Ends e : {Ends{1, 2, 200, 30}, Ends{200, 30, 1, 2}, Ends{200, 2, 1, 30}, Ends{1, 30, 200, 2},
                 Ends{50, 9, 50, 9}}) {
    // The ends are written one at a time, so the line passes through mixed states; the geometry is
    // compared once the four are in place. Multiples of 15 keep rounding out of this check.
    line.Set("X1", Value::Int32(e.x1 * 15));
    line.Set("Y1", Value::Int32(e.y1 * 15));
    line.Set("X2", Value::Int32(e.x2 * 15));
    line.Set("Y2", Value::Int32(e.y2 * 15));
    EXPECT_EQ(static_cast<QtControl&>(line).Widget()->geometry(),
              QRect(QPoint(std::min(e.x1, e.x2), std::min(e.y1, e.y2)),
                    QPoint(std::max(e.x1, e.x2), std::max(e.y1, e.y2))))
        << e.x1 << "," << e.y1 << " to " << e.x2 << "," << e.y2;
  }
  Object& button = form.Me().Control("cmdPick");
  Object& picture = form.Me().Control("picBox");
  FailureCase cases[] = {
      {"read a line's Left", [&] { line.Get("Left"); }, err::kNoSuchMember},
      {"write a line's Top", [&] { line.Set("Top", Value::Int32(0)); }, err::kNoSuchMember},
      {"read a line's Width", [&] { line.Get("Width"); }, err::kNoSuchMember},
      {"write a line's Height", [&] { line.Set("Height", Value::Int32(0)); }, err::kNoSuchMember},
      {"a line's caption", [&] { line.Get("Caption"); }, err::kNoSuchMember},
      {"move a line",
       [&] {
         Value a[] = {Value::Int32(0), Value::Int32(0)};
         line.Call("Move", a);
       },
       err::kNoSuchMember},
      {"a button's end point", [&] { button.Get("X1"); }, err::kNoSuchMember},
      {"a picture box's end point", [&] { picture.Set("Y2", Value::Int32(0)); },
       err::kNoSuchMember},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(FailureOf(c.call), c.failure) << c.what;
}

// Move takes left, top, width and height in that order, and whatever is left out keeps its value:
// after the two-argument call the width is still 1500.
TEST_F(QtHostTest, MoveTakesTwoToFourArgumentsAndChecksThemAllFirst) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  Object& button = form.Me().Control("cmdNext");
  Value four[] = {Value::Int32(150), Value::Int32(300), Value::Int32(1500), Value::Int32(450)};
  button.Call("Move", four);
  EXPECT_EQ(button.Get("Left"), Value::Single(150));
  EXPECT_EQ(button.Get("Top"), Value::Single(300));
  EXPECT_EQ(button.Get("Width"), Value::Single(1500));
  EXPECT_EQ(button.Get("Height"), Value::Single(450));
  Value two[] = {Value::Int32(30), Value::Int32(45)};
  button.Call("Move", two);
  EXPECT_EQ(button.Get("Left"), Value::Single(30));
  EXPECT_EQ(button.Get("Width"), Value::Single(1500));
  // A refused height leaves the place alone too.
  Value bad[] = {Value::Int32(600), Value::Int32(600), Value::Int32(600), Value::Int32(-15)};
  EXPECT_EQ(FailureOf([&] { button.Call("Move", bad); }), err::kInvalidProperty);
  EXPECT_EQ(button.Get("Left"), Value::Single(30));
}

TEST_F(QtHostTest, ShowRaisesLoadThenOneResize) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  // Qt delivers some events of its own for a newly shown window later, from the event loop.
  // Running the loop here makes sure they don't add a second Resize.
  QApplication::processEvents();
  EXPECT_EQ(form.events, (std::vector<std::string>{"Load", "Resize 11910x8205"}));
  EXPECT_EQ(host_.windows.WindowCount(), 1u);
}

TEST_F(QtHostTest, CodeWritingTheSizeRaisesResizeInsideTheWriteAndOnlyOnce) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  Window& w = form.Me();
  // Drops the Load and the first Resize, so the list holds just what the writes below raise.
  form.events.clear();
  // The outer size is written; the client area is what is left inside the frame.
  w.Set("Width", Value::Single(9000));
  EXPECT_EQ(w.Get("Width"), Value::Single(9000));
  std::string afterWidth = "Resize " + w.Get("ScaleWidth").ToText() + "x8205";
  // Checked before the event loop runs, so the Resize must have been raised within Set itself.
  // Code that writes a size can rely on its Resize handler having finished when the write returns.
  ASSERT_EQ(form.events, (std::vector<std::string>{afterWidth}));
  EXPECT_LE(w.Get("ScaleWidth").AsSingle(), 9000);
  w.Set("Height", Value::Int32(7500));
  EXPECT_EQ(w.Get("Height"), Value::Single(7500));
  std::string afterHeight =
      "Resize " + w.Get("ScaleWidth").ToText() + "x" + w.Get("ScaleHeight").ToText();
  EXPECT_EQ(form.events, (std::vector<std::string>{afterWidth, afterHeight}));
  // The same size again changes nothing; Qt's own events for these sizes raise nothing more.
  w.Set("Height", Value::Int32(7500));
  QApplication::processEvents();
  EXPECT_EQ(form.events.size(), 2u);
}

TEST_F(QtHostTest, AWindowUnloadedWithinItsLoadIsNeverShown) {
  RecordingForm form(ViewerLikeDesign());
  // The form is unloaded from inside its own Load, while Show is still running. Show has to notice
  // this on return: no window is left counted, and no Resize follows the Unload.
  form.onLoad = [&] { host_.windows.Unload(form); };
  host_.windows.Show(form);
  EXPECT_FALSE(form.IsLoaded());
  EXPECT_EQ(host_.windows.WindowCount(), 0u);
  EXPECT_EQ(form.events, (std::vector<std::string>{"Load", "Unload"}));
}

TEST_F(QtHostTest, ClosingAWindowWithAControlBoxUnloadsIt) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  QWidget* widget = WindowOf(form).Widget();
  // Closing goes through the Qt widget, as a user's click would, and must end in the same Unload
  // as a call from code. The checks that follow use the form and the host, not the widget pointer.
  widget->close();
  EXPECT_FALSE(form.IsLoaded());
  EXPECT_EQ(form.events.back(), "Unload");
  EXPECT_EQ(host_.windows.WindowCount(), 0u);
}

TEST_F(QtHostTest, AWindowWithoutAControlBoxRefusesToBeClosed) {
  WindowDesign design = ViewerLikeDesign();
  design.controlBox = false;
  design.minButton = design.maxButton = false;
  RecordingForm form(design);
  host_.windows.Show(form);
  WindowOf(form).Widget()->close();
  EXPECT_TRUE(form.IsLoaded());
  EXPECT_TRUE(WindowOf(form).Widget()->isVisible());
  // Nor can it be resized: its size is fixed.
  EXPECT_EQ(WindowOf(form).Widget()->minimumSize(), WindowOf(form).Widget()->maximumSize());
  host_.windows.Unload(form);
}

TEST_F(QtHostTest, KeysAndTheCtrlWheelClickTheirControls) {
  RecordingForm form(ViewerLikeDesign());
  // A widget gets the keyboard focus only while its window is active, so the test stops here if
  // the window could not be activated.
  ASSERT_TRUE(ShowActive(form));
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  pdf.View().setFocus();  // the page view has the focus, and must not take the keys
  form.events.clear();
  QTest::keyClick(&pdf.View(), Qt::Key_PageDown);
  QTest::keyClick(&pdf.View(), Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(&pdf.View(), Qt::Key_Minus, Qt::ControlModifier);
  // A scroll area receives its wheel events on its viewport, so the events are sent there and not
  // to the view itself.
  QWidget* viewport = pdf.View().viewport();
  QPointF at(20, 20);
  // One wheel notch is 120 units, so 240 counts as two notches and clicks cmdZoom twice, while the
  // -120 below clicks cmdZoomout once. With the three keys before them, that makes the six clicks
  // expected.
  QWheelEvent up(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                 Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &up);
  QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(viewport, &down);
  EXPECT_EQ(form.events,
            (std::vector<std::string>{"Click cmdNext", "Click cmdZoom", "Click cmdZoomout",
                                      "Click cmdZoom", "Click cmdZoom", "Click cmdZoomout"}));
  // A hidden control takes no clicks from its keys.
  form.Me().Control("cmdNext").Set("Visible", Value::Boolean(false));
  form.events.clear();
  QTest::keyClick(&pdf.View(), Qt::Key_PageDown);
  EXPECT_TRUE(form.events.empty());
}

// As Space does where no key of the window takes it (the splash window's Continue); in the
// viewer Space scrolls the page.
TEST_F(QtHostTest, ReturnAndEnterPressTheButtonWithTheFocus) {
  RecordingForm form(ViewerLikeDesign());
  ASSERT_TRUE(ShowActive(form));
  QWidget* button = static_cast<QtControl&>(form.Me().Control("cmdZoom")).Widget();
  button->setFocus();
  struct Case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool clicks;
  };
  // Qt marks Enter on the numeric keypad with KeypadModifier, so that modifier has to be let
  // through, while Shift must stop the click. A test for no modifiers at all would lose the
  // keypad's Enter.
  const Case cases[] = {
      {"Return", Qt::Key_Return, Qt::NoModifier, true},
      {"Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
      {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form.events.clear();
    QTest::keyClick(button, c.key, c.modifiers);
    EXPECT_EQ(form.events,
              c.clicks ? std::vector<std::string>{"Click cmdZoom"} : std::vector<std::string>{});
  }
}

TEST_F(QtHostTest, EnabledIsAControlsOwnSettingAndADisabledControlTakesNoKeys) {
  RecordingForm form(ViewerLikeDesign());
  ASSERT_TRUE(ShowActive(form));
  QWidget* widget = WindowOf(form).Widget();
  Object& next = form.Me().Control("cmdNext");
  EXPECT_EQ(next.Get("Enabled"), Value::Boolean(true));
  next.Set("enabled", Value::Boolean(false));
  EXPECT_EQ(next.Get("ENABLED"), Value::Boolean(false));
  EXPECT_FALSE(static_cast<QtControl&>(next).Widget()->isEnabled());
  form.events.clear();
  // The key goes to the window and not to the button, so what is tested is the window's routing of
  // keys to controls, which has to pass over a disabled one.
  QTest::keyClick(widget, Qt::Key_PageDown);
  EXPECT_TRUE(form.events.empty());
  next.Set("Enabled", Value::Boolean(true));
  QTest::keyClick(widget, Qt::Key_PageDown);
  EXPECT_EQ(form.events, (std::vector<std::string>{"Click cmdNext"}));
  // A control in a disabled container keeps its own setting, as it keeps its Visible.
  form.Me().Control("picFile").Set("Enabled", Value::Boolean(false));
  Object& pdf = form.Me().Control("AcroPDF1");
  EXPECT_EQ(pdf.Get("Enabled"), Value::Boolean(true));
  // Qt reports a child of a disabled parent as disabled, so the Enabled property can't be answered
  // from isEnabled(): here it reads True while the widget is disabled.
  EXPECT_FALSE(static_cast<QtControl&>(pdf).Widget()->isEnabled());
  // A window has no Enabled.
  EXPECT_EQ(FailureOf([&] { form.Me().Get("Enabled"); }), err::kNoSuchMember);
}

TEST_F(QtHostTest, HostedComponentsTakeTheirMethodsByNameAndThePdfControlIsTyped) {
  std::string path = WriteFile("two.pdf", MakePdf(2));
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  auto call = [](Object& o, const char* method, std::vector<Value> args = {}) {
    return o.Call(method, args);
  };
  // The document is the typed control's, from the window by the control's name in any case.
  DocumentControl& document = form.Me().Document("ACROPDF1");
  document.Load(DocumentFile{path});
  ASSERT_EQ(pdf.View().Document()->pageCount(), 2);
  document.GoToNextPage();
  // Pages count from 0, so one step from the first page of the two gives 1.
  EXPECT_EQ(pdf.View().CurrentPage(), 1);
  // Move is still every control's but a line's.
  call(pdf, "Move", {Value::Int32(15), Value::Int32(30)});
  EXPECT_EQ(pdf.Get("Top"), Value::Single(30));
  Object& browser = form.Me().Control("wbPage");
  Object& button = form.Me().Control("cmdNext");
  // A document's members are reached through Document() and not by name through Call, so
  // gotoNextPage is missing even on the PDF control. Document() in turn refuses controls that hold
  // no document.
  FailureCase cases[] = {
      {"a document member late-bound", [&] { call(pdf, "gotoNextPage"); }, err::kNoSuchMember},
      {"another component's method", [&] { call(pdf, "Navigate2", {Value::Text("x")}); },
       err::kNoSuchMember},
      {"navigate without an address", [&] { call(browser, "navigate2"); },
       err::kWrongArgumentCount},
      {"a component's method on a button", [&] { call(button, "navigate2", {Value::Text("x")}); },
       err::kNoSuchMember},
      {"a button as a document", [&] { form.Me().Document("cmdNext"); }, err::kNoSuchMember},
      {"a web browser as a document", [&] { form.Me().Document("wbPage"); }, err::kNoSuchMember},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(FailureOf(c.call), c.failure) << c.what;
  // A refused navigate2 must not have created the browser's view.
  EXPECT_EQ(static_cast<WebBrowser&>(browser).View(), nullptr);
}

TEST_F(QtHostTest, TheWebEngineStartsOnlyAtTheFirstNavigation) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  auto& browser = static_cast<WebBrowser&>(form.Me().Control("wbPage"));
  EXPECT_EQ(browser.View(), nullptr);
  // The number 500 is known and fails for want of arguments, while 2 is not known and fails as a
  // missing member although an argument is given. Neither refusal may create the view, which is
  // still null afterwards.
  EXPECT_EQ(FailureOf([&] { Invoke(browser, 500); }), err::kWrongArgumentCount);
  EXPECT_EQ(FailureOf([&] { Invoke(browser, 2, {Value::Text("x")}); }), err::kNoSuchMember);
  EXPECT_EQ(browser.View(), nullptr);
}

}  // namespace
}  // namespace zarqenta::desktop

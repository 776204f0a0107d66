// The Qt host on the offscreen platform: geometry in twips, late-bound members and their
// failures, Resize events, keys, the PDF control's operations, unloading, the instance lock.

#include "host/qt_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPdfDocument>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/component_contract.h"
#include "base/designs.h"
#include "base/exit_status.h"
#include "base/names.h"
#include "base/reader_messages.h"
#include "document/pdf_view.h"
#include "document/region_source.h"
#include "engine/engine_watchdog.h"
#include "engine/message_process.h"
#include "engine/slow_document.h"
#include "host/late_bound.h"
#include "host/pdf_control.h"
#include "host/qt_control.h"
#include "host/qt_window.h"
#include "host/web_browser_control.h"
#include "posix/abnormal_end.h"
#include "posix/file_lock.h"
#include "posix/own_file.h"
#include "posix/unique_fd.h"
#include "support/scripted_form.h"
#include "support/test_helpers.h"
#include "test_pdfs.h"
#include "x11/instance_raise.h"

namespace zarqenta::desktop {
namespace {

using test_pdfs::PdfOf;
using test_pdfs::Stream;
using testing_support::FailureOf;

// A form that records its events with the client size each Resize saw.
class RecordingForm : public testing_support::ScriptedForm {
 public:
  explicit RecordingForm(WindowDesign design) : ScriptedForm(std::move(design)) {
    recordClientSize = true;
  }
};

// A late-bound call and the failure it must end with.
struct FailureCase {
  const char* what;
  std::function<void()> call;
  int failure;
};

WindowDesign ViewerLikeDesign() {
  WindowDesign d;
  d.name = "frmTest";
  d.caption = "Test window";
  d.clientWidth = 11910;
  d.clientHeight = 8205;
  d.controls = {
      {"picFile", ControlKind::PictureBox, "", 220, 120, 11430, 7395, "", -1, {}},
      {"AcroPDF1", ControlKind::PdfControl, "picFile", 0, 0, 12015, 8295, "", -1, {}},
      {"cmdNext",
       ControlKind::CommandButton,
       "",
       4755,
       7680,
       1215,
       375,
       "Next Page",
       -1,
       {"PgDown"}},
      {"cmdZoom",
       ControlKind::CommandButton,
       "",
       6525,
       7680,
       1215,
       375,
       "Zoom In",
       -1,
       {"Ctrl++", "Ctrl+WheelUp"}},
      {"cmdZoomout",
       ControlKind::CommandButton,
       "",
       8280,
       7680,
       1215,
       375,
       "Zoom Out",
       -1,
       {"Ctrl+-", "Ctrl+WheelDown"}},
      {"wbPage", ControlKind::WebBrowser, "picFile", 0, 0, 300, 300, "", -1, {}},
  };
  return d;
}

// A small valid PDF of `pages` pages.
std::string MakePdf(int pages) {
  std::vector<std::string> objects;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  }
  return PdfOf(objects);
}

// A PDF whose page tree lists itself as its own kid: QtPdf's load never returns.
std::string SelfListingPdf() {
  return PdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
}

// A one-page PDF whose page never ends drawing: it draws a form that draws the next form
// twice, 32 forms deep, so the engine has 2^31 squares to draw (and keeps them all).
std::string NeverEndingPagePdf() {
  constexpr int kDepth = 32;
  constexpr int kFirstForm = 5;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X " +
          std::to_string(kFirstForm) + " 0 R >> >> /Contents 4 0 R >>",
      Stream("", "/X Do"),
  };
  for (int form = kFirstForm; form < kFirstForm + kDepth; ++form) {
    const bool last = form == kFirstForm + kDepth - 1;
    const std::string resources =
        last ? "" : "/Resources << /XObject << /X " + std::to_string(form + 1) + " 0 R >> >>";
    objects.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources,
                             last ? "0 0 10 10 re f" : "/X Do /X Do"));
  }
  return PdfOf(objects);
}

// The same window with a line in a picture box and a button that is an element of a control
// array.
WindowDesign LineAndArrayDesign() {
  WindowDesign d = ViewerLikeDesign();
  d.controls = {
      {"picBox", ControlKind::PictureBox, "", 150, 150, 1500, 1500, "", -1, {}},
      {"linRule", ControlKind::Line, "picBox", 15, 30, 1500, 30, "", -1, {}},
      {"cmdPick", ControlKind::CommandButton, "", 1800, 150, 900, 375, "Pick", 2, {}},
  };
  return d;
}

class QtHostTest : public ::testing::Test {
 protected:
  std::string WriteFile(const std::string& name, const std::string& content) {
    std::string path = folder_ / name;
    testing_support::WriteFile(path, content);
    return path;
  }
  static Value Invoke(Object& o, int dispid, std::vector<Value> args = {}) {
    return o.Invoke(dispid, args);
  }
  static QtWindow& WindowOf(Form& form) { return static_cast<QtWindow&>(form.Me()); }
  // Shows the form's window and makes it the active one, as its keys need; false when it
  // did not become active.
  // Shows the form's window and has it painted at once, as it is on a screen.
  void ShowPainted(Form& form) {
    host_.Show(form);
    QWidget* widget = WindowOf(form).Widget();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
    widget->repaint();
  }
  bool ShowActive(Form& form) {
    host_.Show(form);
    QWidget* widget = WindowOf(form).Widget();
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget);
  }

  testing_support::TempFolder folder_;  // goes after the host
  QtHost host_;
};

// ---------------------------------------------------------------------------------------------
// Conversions

TEST(LateBound, PixelsFromTwipsRoundsToTheNearestPixelHalfToEven) {
  struct Case {
    double twips;
    int pixels;
  } cases[] = {
      {0, 0},    {15, 1},     {100, 7},     {7.5, 0},           {22.5, 2},           {-300, -20},
      {-7.5, 0}, {-22.5, -2}, {11910, 794}, {1e12, kMaxPixels}, {-1e12, -kMaxPixels}};
  for (const Case& c : cases) {
    EXPECT_EQ(PixelsFromTwips(c.twips), c.pixels) << c.twips;
  }
}

TEST(LateBound, NonFiniteTwipsOverflow) {
  EXPECT_THROW(PixelsFromTwips(std::numeric_limits<double>::infinity()), Failure);
  EXPECT_THROW(PixelsFromTwips(std::numeric_limits<double>::quiet_NaN()), Failure);
}

TEST(LateBound, SizesRefuseNegativesAndNonNumbers) {
  struct Case {
    Value value;
    int failure;  // 0: accepted
  } cases[] = {{Value::Int32(150), 0},
               {Value::Single(-1), err::kInvalidProperty},
               {Value::Text("abc"), err::kTypeMismatch},
               {Value::Text(" 30 "), 0},
               {Value::Boolean(true), err::kInvalidProperty},
               {Value(), 0}};
  for (const Case& c : cases) {
    int failure = 0;
    try {
      SizeFromValue(c.value);
    } catch (const Failure& f) {
      failure = f.Number();
    }
    EXPECT_EQ(failure, c.failure) << c.value.ToText();
  }
}

TEST(LateBound, NamesMatchInAnyCase) {
  EXPECT_TRUE(SameMemberName("TOp", "Top"));
  EXPECT_TRUE(SameMemberName("scalewidth", "ScaleWidth"));
  EXPECT_FALSE(SameMemberName("Top", "Tops"));
  EXPECT_FALSE(SameMemberName("Left", "Lefu"));
}

TEST(PdfControlRules, ZoomIsShownWithinTenToEightHundredPercent) {
  struct Case {
    float percent;
    double factor;
  } cases[] = {{100, 1.0}, {110, 1.1}, {10, 0.1}, {0, 0.1}, {-10, 0.1}, {800, 8.0}, {5000, 8.0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(PdfControl::ShownZoom(c.percent).has_value());
    EXPECT_NEAR(*PdfControl::ShownZoom(c.percent), c.factor, 1e-6) << c.percent;
  }
  EXPECT_FALSE(PdfControl::ShownZoom(std::numeric_limits<float>::quiet_NaN()).has_value());
}

TEST(PdfControlRules, PagesAreHeldWithinTheDocument) {
  struct Case {
    int current, step, count, page;
  } cases[] = {{0, 1, 3, 1}, {2, 1, 3, 2},  {0, -1, 3, 0}, {1, -1, 3, 0},
               {0, 0, 3, 0}, {0, 1, 0, -1}, {5, 1, 3, 2},  {2147483647, 1, 3, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(PdfControl::ClampedPage(c.current, c.step, c.count), c.page)
        << c.current << " " << c.step << " " << c.count;
  }
}

// ---------------------------------------------------------------------------------------------
// Windows and controls

TEST_F(QtHostTest, WindowAndControlsStandAtTheirDesignPlaces) {
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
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
  EXPECT_EQ(pdfWidget->parentWidget(), static_cast<QtControl&>(w.Control("picFile")).Widget());
}

TEST_F(QtHostTest, ControlsComeInDesignOrder) {
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  std::vector<std::string> names;
  for (Object* control : form.Me().Controls()) names.push_back(control->Get("name").ToText());
  EXPECT_EQ(names, (std::vector<std::string>{"picFile", "AcroPDF1", "cmdNext", "cmdZoom",
                                             "cmdZoomout", "wbPage"}));
  EXPECT_EQ(FailureOf([&] { form.Me().Control("cmdMissing"); }), err::kNoSuchMember);
}

TEST_F(QtHostTest, ControlGeometryReadsBackAsAppliedInWholePixels) {
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  Object& button = form.Me().Control("cmdZoom");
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
  host_.Show(form);
  Object& button = form.Me().Control("cmdNext");
  Object& picture = form.Me().Control("picFile");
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

TEST_F(QtHostTest, ReadOnlyMembersRefuseWritesWith383AndKeepTheirValues) {
  RecordingForm form(LineAndArrayDesign());
  host_.Show(form);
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
    Value before = c.object->Get(c.property);
    EXPECT_EQ(FailureOf([&] { c.object->Set(c.property, Value::Int32(45)); }),
              err::kReadOnlyProperty)
        << c.property;
    EXPECT_EQ(c.object->Get(c.property), before) << c.property;
  }
  EXPECT_EQ(w.Control("cmdPick").Get("index"), Value::Int16(2));
}

TEST_F(QtHostTest, ALineHasEndPointsInPlaceOfAPlaceAndASize) {
  RecordingForm form(LineAndArrayDesign());
  host_.Show(form);
  Object& line = form.Me().Control("linRule");
  EXPECT_TRUE(line.IsLine());
  EXPECT_EQ(line.Get("X1"), Value::Single(15));
  EXPECT_EQ(line.Get("y1"), Value::Single(30));
  EXPECT_EQ(line.Get("X2"), Value::Single(1500));
  EXPECT_EQ(line.Get("Y2"), Value::Single(30));
  // Written end points read back in whole pixels; the widget spans them.
  line.Set("X2", Value::Int32(3000));
  line.Set("Y2", Value::Single(452));
  EXPECT_EQ(line.Get("X2"), Value::Single(3000));
  EXPECT_EQ(line.Get("Y2"), Value::Single(450));
  EXPECT_EQ(static_cast<QtControl&>(line).Widget()->geometry(),
            QRect(QPoint(1, 2), QPoint(200, 30)));
  // Whichever way it runs, the widget holds both end points, to the last pixel.
  struct Ends {
    int x1, y1, x2, y2;  // pixels
  };
  for (Ends e : {Ends{1, 2, 200, 30}, Ends{200, 30, 1, 2}, Ends{200, 2, 1, 30}, Ends{1, 30, 200, 2},
                 Ends{50, 9, 50, 9}}) {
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

TEST_F(QtHostTest, MoveTakesTwoToFourArgumentsAndChecksThemAllFirst) {
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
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
  host_.Show(form);
  QApplication::processEvents();
  EXPECT_EQ(form.events, (std::vector<std::string>{"Load", "Resize 11910x8205"}));
  EXPECT_EQ(host_.WindowCount(), 1u);
}

TEST_F(QtHostTest, CodeWritingTheSizeRaisesResizeInsideTheWriteAndOnlyOnce) {
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  Window& w = form.Me();
  form.events.clear();
  // The outer size is written; the client area is what is left inside the frame.
  w.Set("Width", Value::Single(9000));
  EXPECT_EQ(w.Get("Width"), Value::Single(9000));
  std::string afterWidth = "Resize " + w.Get("ScaleWidth").ToText() + "x8205";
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
  form.onLoad = [&] { host_.Unload(form); };
  host_.Show(form);
  EXPECT_FALSE(form.IsLoaded());
  EXPECT_EQ(host_.WindowCount(), 0u);
  EXPECT_EQ(form.events, (std::vector<std::string>{"Load", "Unload"}));
}

TEST_F(QtHostTest, ClosingAWindowWithAControlBoxUnloadsIt) {
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  QWidget* widget = WindowOf(form).Widget();
  widget->close();
  EXPECT_FALSE(form.IsLoaded());
  EXPECT_EQ(form.events.back(), "Unload");
  EXPECT_EQ(host_.WindowCount(), 0u);
}

TEST_F(QtHostTest, AWindowWithoutAControlBoxRefusesToBeClosed) {
  WindowDesign design = ViewerLikeDesign();
  design.controlBox = false;
  design.minButton = design.maxButton = false;
  RecordingForm form(design);
  host_.Show(form);
  WindowOf(form).Widget()->close();
  EXPECT_TRUE(form.IsLoaded());
  EXPECT_TRUE(WindowOf(form).Widget()->isVisible());
  // Nor can it be resized: its size is fixed.
  EXPECT_EQ(WindowOf(form).Widget()->minimumSize(), WindowOf(form).Widget()->maximumSize());
  host_.Unload(form);
}

TEST_F(QtHostTest, KeysAndTheCtrlWheelClickTheirControls) {
  RecordingForm form(ViewerLikeDesign());
  ASSERT_TRUE(ShowActive(form));
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  pdf.View().setFocus();  // the page view has the focus, and must not take the keys
  form.events.clear();
  QTest::keyClick(&pdf.View(), Qt::Key_PageDown);
  QTest::keyClick(&pdf.View(), Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(&pdf.View(), Qt::Key_Minus, Qt::ControlModifier);
  QWidget* viewport = pdf.View().viewport();
  QPointF at(20, 20);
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
  QTest::keyClick(widget, Qt::Key_PageDown);
  EXPECT_TRUE(form.events.empty());
  next.Set("Enabled", Value::Boolean(true));
  QTest::keyClick(widget, Qt::Key_PageDown);
  EXPECT_EQ(form.events, (std::vector<std::string>{"Click cmdNext"}));
  // A control in a disabled container keeps its own setting, as it keeps its Visible.
  form.Me().Control("picFile").Set("Enabled", Value::Boolean(false));
  Object& pdf = form.Me().Control("AcroPDF1");
  EXPECT_EQ(pdf.Get("Enabled"), Value::Boolean(true));
  EXPECT_FALSE(static_cast<QtControl&>(pdf).Widget()->isEnabled());
  // A window has no Enabled.
  EXPECT_EQ(FailureOf([&] { form.Me().Get("Enabled"); }), err::kNoSuchMember);
}

TEST_F(QtHostTest, HostedComponentsTakeTheirMethodsByNameToo) {
  std::string path = WriteFile("two.pdf", MakePdf(2));
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  auto call = [](Object& o, const char* method, std::vector<Value> args = {}) {
    return o.Call(method, args);
  };
  EXPECT_EQ(call(pdf, "LoadFile", {Value::Text(path)}), Value::Boolean(true));
  ASSERT_EQ(pdf.View().Document()->pageCount(), 2);
  call(pdf, "GOTONEXTPAGE");
  EXPECT_EQ(pdf.View().CurrentPage(), 1);
  call(pdf, "gotoPreviousPage");
  EXPECT_EQ(pdf.View().CurrentPage(), 0);
  call(pdf, "setzoom", {Value::Single(200)});
  EXPECT_NEAR(pdf.View().Zoom(), 2.0, 1e-6);
  // Move is still every control's but a line's.
  call(pdf, "Move", {Value::Int32(15), Value::Int32(30)});
  EXPECT_EQ(pdf.Get("Top"), Value::Single(30));
  Object& browser = form.Me().Control("wbPage");
  Object& button = form.Me().Control("cmdNext");
  FailureCase cases[] = {
      {"too many arguments", [&] { call(pdf, "gotoNextPage", {Value::Int32(1)}); },
       err::kWrongArgumentCount},
      {"too few arguments", [&] { call(pdf, "LoadFile"); }, err::kWrongArgumentCount},
      {"another component's method", [&] { call(pdf, "Navigate2", {Value::Text("x")}); },
       err::kNoSuchMember},
      {"navigate without an address", [&] { call(browser, "navigate2"); },
       err::kWrongArgumentCount},
      {"a component's method on a button", [&] { call(button, "gotoFirstPage"); },
       err::kNoSuchMember},
  };
  for (const FailureCase& c : cases) EXPECT_EQ(FailureOf(c.call), c.failure) << c.what;
  EXPECT_EQ(static_cast<WebBrowser&>(browser).View(), nullptr);
}

TEST_F(QtHostTest, TheWebEngineStartsOnlyAtTheFirstNavigation) {
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  auto& browser = static_cast<WebBrowser&>(form.Me().Control("wbPage"));
  EXPECT_EQ(browser.View(), nullptr);
  EXPECT_EQ(FailureOf([&] { Invoke(browser, 500); }), err::kWrongArgumentCount);
  EXPECT_EQ(FailureOf([&] { Invoke(browser, 2, {Value::Text("x")}); }), err::kNoSuchMember);
  EXPECT_EQ(browser.View(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The command buttons' captions

// The point size of each command button's caption in a shown window, by name.
std::map<std::string, qreal> ButtonPoints(Form& form) {
  std::map<std::string, qreal> points;
  for (Object* object : form.Me().Controls()) {
    auto* control = static_cast<QtControl*>(object);
    if (auto* button = qobject_cast<QPushButton*>(control->Widget())) {
      points[control->Name()] = button->font().pointSizeF();
    }
  }
  return points;
}

// A change made to a button of a shown window.
using ButtonChange = std::function<void(Object& button)>;

TEST_F(QtHostTest, AWindowsButtonsShareTheSizeThatFitsTheCaptionThatNeedsTheLeast) {
  const std::string next(names::kNextButton);
  struct Case {
    const char* what;
    ButtonChange change;
  } cases[] = {
      {"as designed", [](Object&) {}},
      {"narrower", [](Object& b) { b.Set("Width", Value::Single(900)); }},
      {"wide enough for all at the normal size",
       [](Object& b) { b.Set("Width", Value::Single(4000)); }},
      {"a longer caption on Next Page",
       [&](Object& b) {
         if (b.Get("Name").ToText() == next) b.Set("Caption", Value::Text("Next Page Please"));
       }},
  };
  for (const Case& c : cases) {
    // Each button alone in a window, as wide as in the viewer, gets the size its caption needs.
    std::map<std::string, qreal> alone;
    for (const ControlDesign& control : ViewerDesign().controls) {
      if (control.kind != ControlKind::CommandButton) continue;
      WindowDesign one = ViewerDesign();
      one.controls = {control};
      RecordingForm form(one);
      ShowPainted(form);
      c.change(form.Me().Control(control.name));
      QApplication::processEvents();
      alone[control.name] = ButtonPoints(form).at(control.name);
      host_.Unload(form);
    }
    RecordingForm viewer(ViewerDesign());
    ShowPainted(viewer);
    for (Object* control : viewer.Me().Controls()) c.change(*control);
    QApplication::processEvents();
    const std::map<std::string, qreal> shared = ButtonPoints(viewer);
    ASSERT_EQ(shared.size(), 4u) << c.what;
    qreal least = alone.begin()->second;
    for (const auto& [name, points] : alone) least = std::min(least, points);
    for (const auto& [name, points] : shared) EXPECT_EQ(points, least) << c.what << ": " << name;
    host_.Unload(viewer);
  }
}

TEST_F(QtHostTest, CaptionsAreFittedWhenTheWindowFirstPaintsAndNeverInAWindowThatIsNot) {
  // A caption far too long for its button: fitted, it is set smaller than the normal size.
  WindowDesign design = ViewerDesign();
  design.controls = {{"cmdLong",
                      ControlKind::CommandButton,
                      "",
                      150,
                      150,
                      900,
                      375,
                      "A caption far too long for this button",
                      -1,
                      {}}};
  const qreal normal = QApplication::font().pointSizeF();
  ASSERT_GT(normal, 6);
  RecordingForm form(design);
  std::map<std::string, qreal> atLoad;
  bool fontSetAtLoad = true;
  form.onLoad = [&] {
    atLoad = ButtonPoints(form);
    auto& button = static_cast<QtControl&>(form.Me().Control("cmdLong"));
    fontSetAtLoad = button.Widget()->testAttribute(Qt::WA_SetFont);
  };
  ShowPainted(form);
  // Loaded but not yet shown (as the start-up window of a file without a splash stays): not
  // measured, so no font was needed.
  EXPECT_FALSE(fontSetAtLoad);
  EXPECT_EQ(atLoad.at("cmdLong"), normal);
  // Shown, it paints, and its caption is fitted as it does.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ButtonPoints(form).at("cmdLong") < normal; }));
}

TEST_F(QtHostTest, AloneTheViewersButtonsWouldNeedSizesOfTheirOwn) {
  // What the shared size is about: at the viewer's widths "Previous Page" needs a smaller size
  // than "Zoom In", and a wide button keeps the normal size.
  const std::string previous(names::kPreviousButton), zoomIn(names::kZoomInButton);
  std::map<std::string, qreal> alone;
  for (const ControlDesign& control : ViewerDesign().controls) {
    if (control.name != previous && control.name != zoomIn) continue;
    WindowDesign one = ViewerDesign();
    one.controls = {control};
    RecordingForm form(one);
    ShowPainted(form);
    alone[control.name] = ButtonPoints(form).at(control.name);
    form.Me().Control(control.name).Set("Width", Value::Single(4000));
    EXPECT_EQ(ButtonPoints(form).at(control.name), QApplication::font().pointSizeF());
    host_.Unload(form);
  }
  EXPECT_LT(alone.at(previous), alone.at(zoomIn));
}

// ---------------------------------------------------------------------------------------------
// The first-paint report

TEST_F(QtHostTest, OnlyAHostGivenTheSettingReportsTheFirstPaint) {
  // The variable the benchmark sets changes nothing for the host itself.
  testing_support::ScopedEnvironment env("ZARQENTA_REPORT_FIRST_PAINT", "1");
  struct Case {
    const char* setting;
    bool reports;
  } cases[] = {{nullptr, false}, {"1", true}, {"1700000000000000000", true}};
  const std::string path = WriteFile("shown.pdf", MakePdf(1));
  for (const Case& c : cases) {
    QtHost host(HostOptions{.firstPaintSetting = c.setting});
    RecordingForm form(ViewerLikeDesign());
    host.Show(form);
    auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
    ::testing::internal::CaptureStderr();
    Invoke(pdf, 2, {Value::Text(path)});
    const bool shown = QTest::qWaitFor([&] {
      pdf.View().viewport()->repaint();
      return pdf.View().ShowsRenderedPage();
    });
    QCoreApplication::processEvents();
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(shown);
    EXPECT_EQ(written.find("first-paint ") != std::string::npos, c.reports)
        << (c.setting ? c.setting : "no setting") << ": " << written;
    host.Unload(form);
  }
}

// ---------------------------------------------------------------------------------------------
// The PDF control

TEST_F(QtHostTest, PdfControlLoadsAndPagesWithinTheDocument) {
  std::string path = WriteFile("three.pdf", MakePdf(3));
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  // Paging without a document does nothing.
  Invoke(pdf, 4);
  Invoke(pdf, 6);
  EXPECT_EQ(Invoke(pdf, 2, {Value::Text(path)}), Value::Boolean(true));
  Invoke(pdf, 3, {Value::Boolean(false)});
  ASSERT_EQ(pdf.View().Document()->pageCount(), 3);
  struct Step {
    int dispid;
    int page;
  } steps[] = {{6, 1}, {6, 2}, {6, 2}, {6, 2}, {7, 1}, {7, 0}, {7, 0}, {6, 1}, {4, 0}};
  for (const Step& s : steps) {
    Invoke(pdf, s.dispid);
    EXPECT_EQ(pdf.View().CurrentPage(), s.page) << "after " << s.dispid;
  }
}

TEST_F(QtHostTest, PdfControlZoomsWithinItsRangeWhateverItIsSent) {
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  struct Case {
    Value percent;
    double factor;
  } cases[] = {{Value::Single(120), 1.2},
               {Value::Single(-10), 0.1},
               {Value::Int32(5000), 8.0},
               {Value::Text("250"), 2.5}};
  for (const Case& c : cases) {
    Invoke(pdf, 16, {c.percent});
    EXPECT_NEAR(pdf.View().Zoom(), c.factor, 1e-6) << c.percent.ToText();
  }
  EXPECT_EQ(FailureOf([&] { Invoke(pdf, 16, {Value::Text("big")}); }), err::kTypeMismatch);
  EXPECT_EQ(FailureOf([&] { Invoke(pdf, 16); }), err::kWrongArgumentCount);
  EXPECT_EQ(FailureOf([&] { Invoke(pdf, 99); }), err::kNoSuchMember);
}

TEST_F(QtHostTest, PdfControlLoadFailuresCarryTheirNumbers) {
  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  std::string notPdf = WriteFile("plain.txt", "just some text, no document here\n");
  std::string held = WriteFile("held.pdf", MakePdf(1));
  auto exclusive = posix::FileLock::TryAcquire(held, posix::FileLock::Kind::Exclusive, false);
  ASSERT_TRUE(exclusive.has_value());
  struct Case {
    std::string path;
    int failure;
  } cases[] = {{folder_ / "missing.pdf", err::kFileNotFound},
               {notPdf, err::kInvalidFormat},
               {held, err::kPermissionDenied}};
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { Invoke(pdf, 2, {Value::Text(c.path)}); }), c.failure) << c.path;
    EXPECT_EQ(pdf.View().Document()->pageCount(), 0) << c.path;  // nothing is shown
  }
}

TEST_F(QtHostTest, ThePdfControlHoldsASharedLockWhileItShowsTheFile) {
  std::string path = WriteFile("shown.pdf", MakePdf(2));
  {
    RecordingForm form(ViewerLikeDesign());
    host_.Show(form);
    Invoke(form.Me().Control("AcroPDF1"), 2, {Value::Text(path)});
    EXPECT_FALSE(
        posix::FileLock::TryAcquire(path, posix::FileLock::Kind::Exclusive, false).has_value());
    EXPECT_TRUE(
        posix::FileLock::TryAcquire(path, posix::FileLock::Kind::Shared, false).has_value());
    host_.Unload(form);
  }
  // The unloaded window goes once control is back in the event loop, and the lock with it.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_TRUE(
      posix::FileLock::TryAcquire(path, posix::FileLock::Kind::Exclusive, false).has_value());
}

TEST_F(QtHostTest, AWorkingCopyIsShownFromTheOwnFileWhileItIsFilledAndEndsAsTheDocument) {
  const std::string document = MakePdf(3);
  const std::string prefix(5000, 'E');  // the viewer program before the document
  const std::string own = WriteFile("branded", prefix + document + "settings after it");
  const std::string copy = WriteFile("copy.pdf", std::string(20000, 'x'));  // an earlier run's
  Files& files = host_.FileTable();
  files.Open(kOwnFile, own, FileMode::Read);
  files.Open(kWorkingCopy, copy, FileMode::Write);
  host_.FillWorkingCopy(copy, static_cast<std::int64_t>(prefix.size()) + 1,
                        static_cast<std::int64_t>(document.size()), {});
  files.Close(kOwnFile);  // the fill reads through a descriptor of its own

  RecordingForm form(ViewerLikeDesign());
  host_.Show(form);
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  Invoke(pdf, 2, {Value::Text(copy)});
  EXPECT_EQ(pdf.View().Document()->pageCount(), 3);
  // The copy ends as the document alone, held shared by the program: readers may come.
  const testing_support::Bytes expected(document.begin(), document.end());
  EXPECT_TRUE(QTest::qWaitFor([&] { return testing_support::ReadFile(copy) == expected; }));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return posix::FileLock::TryAcquire(copy, posix::FileLock::Kind::Shared, false).has_value();
  }));
  EXPECT_FALSE(
      posix::FileLock::TryAcquire(copy, posix::FileLock::Kind::Exclusive, false).has_value());

  // The control reads the own file's region, whatever the copy holds, until the fill is
  // stopped; then the copy is read as itself.
  WriteFile("copy.pdf", "no document any more");
  Invoke(pdf, 2, {Value::Text(copy)});
  EXPECT_EQ(pdf.View().Document()->pageCount(), 3);
  host_.StopFillingWorkingCopy();
  EXPECT_EQ(FailureOf([&] { Invoke(pdf, 2, {Value::Text(copy)}); }), err::kInvalidFormat);
  files.Close(kWorkingCopy);
}

TEST(RegionSource, StandsForOnePathWithExactlyItsRegionUntilCleared) {
  testing_support::TempFolder folder;
  const std::string file = folder / "file";
  testing_support::WriteFile(file, std::string("headREGIONtail"));
  RegionSource regions;
  regions.Set("/run/copy.pdf", posix::OpenFile(file, O_RDONLY), 4, 6);
  EXPECT_EQ(regions.Open("/run/other.pdf"), nullptr);
  std::unique_ptr<QIODevice> device = regions.Open("/run/copy.pdf");
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->isSequential());
  EXPECT_EQ(device->size(), 6);
  EXPECT_EQ(device->readAll(), QByteArray("REGION"));
  ASSERT_TRUE(device->seek(4));
  EXPECT_EQ(device->read(100), QByteArray("ON"));  // never past the region's end
  EXPECT_EQ(device->write("x", 1), -1);
  // What waits for the document on the screen goes on once, at the first word of it.
  int shown = 0;
  regions.SetOnShown([&shown] { ++shown; });
  regions.DocumentShown();
  regions.DocumentShown();
  EXPECT_EQ(shown, 1);
  regions.SetOnShown([&shown] { ++shown; });
  regions.Clear();
  regions.DocumentShown();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(regions.Open("/run/copy.pdf"), nullptr);
  // A device given out reads on after the source is cleared.
  ASSERT_TRUE(device->seek(0));
  EXPECT_EQ(device->read(4), QByteArray("REGI"));
}

// ---------------------------------------------------------------------------------------------
// The engine watchdog

// What the watchdog's end did: how often it ran and on which thread, and a wait for it.
class ExpiryRecord {
 public:
  std::function<void()> Expired() {
    return [this] {
      std::lock_guard lock(mutex_);
      ++count_;
      thread_ = std::this_thread::get_id();
      changed_.notify_all();
    };
  }
  // Waits until it has run `count` times in all; false when it has not within `limit`.
  bool WaitFor(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return count_ >= count; });
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  std::thread::id Thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
  std::thread::id thread_;
};

using std::chrono::milliseconds;

TEST(EngineWatchdog, ACallThatOutlastsTheBoundIsEndedFromAnotherThreadWhileStillInside) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(50), record.Expired());
  {
    EngineWatchdog::Watch call(&watchdog);
    // The engine call that never returns, until the watchdog has acted.
    ASSERT_TRUE(record.WaitFor(1));
    EXPECT_NE(record.Thread(), std::this_thread::get_id());
    // One end for one call, however long it goes on.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(record.Count(), 1);
  }
  // The next call has its own bound.
  EngineWatchdog::Watch next(&watchdog);
  EXPECT_TRUE(record.WaitFor(2));
}

TEST(EngineWatchdog, CallsWithinTheBoundAreNeverEnded) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(300), record.Expired());
  // The time counts from each call, not from the watchdog's start.
  std::this_thread::sleep_for(milliseconds(400));
  for (int i = 0; i < 20; ++i) {
    EngineWatchdog::Watch call(&watchdog);
    EngineWatchdog::Watch inner(&watchdog);
  }
  EngineWatchdog::Watch unwatched(nullptr);
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(record.Count(), 0);
}

TEST(EngineWatchdog, WatchesInsideAWatchKeepItsTime) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(100), record.Expired());
  EngineWatchdog::Watch outer(&watchdog);
  // Short calls inside, each well within the bound, neither end the outer watch nor give it a
  // new bound.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (record.Count() == 0 && std::chrono::steady_clock::now() < limit) {
    EngineWatchdog::Watch inner(&watchdog);
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(record.Count(), 1);
}

TEST(EngineWatchdog, EachThreadsWatchesCountFromTheirOwnStart) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(500), record.Expired());
  // Short watches on two threads that overlap one another all the time are never one long
  // call.
  std::atomic<bool> done = false;
  auto shortCalls = [&] {
    while (!done) {
      EngineWatchdog::Watch call(&watchdog);
      std::this_thread::sleep_for(milliseconds(20));
    }
  };
  std::thread one(shortCalls);
  std::this_thread::sleep_for(milliseconds(10));
  std::thread two(shortCalls);
  std::this_thread::sleep_for(milliseconds(1000));
  done = true;
  one.join();
  two.join();
  EXPECT_EQ(record.Count(), 0);
  // A long call on one thread is ended while another thread's calls come and go.
  {
    EngineWatchdog::Watch longCall(&watchdog);
    done = false;
    std::thread other(shortCalls);
    EXPECT_TRUE(record.WaitFor(1));
    done = true;
    other.join();
  }
}

TEST(EngineProbe, AnEngineHeldElsewhereKeepsTheProbesQuestionWaitingTillTheWatchdogActs) {
  ExpiryRecord record;
  EngineWatchdog watchdog(milliseconds(200), record.Expired());
  std::mutex engine;  // what the probe's question waits for
  std::atomic<int> asked = 0;
  {
    EngineProbe probe(watchdog, milliseconds(20), [&] {
      std::lock_guard lock(engine);
      ++asked;
    });
    // The engine free: many questions, each answered at once.
    std::this_thread::sleep_for(milliseconds(600));
    EXPECT_GT(asked.load(), 5);
    EXPECT_EQ(record.Count(), 0);
    // Held by someone else, as QtPdf's render worker holds it drawing a page for ever.
    std::unique_lock held(engine);
    EXPECT_TRUE(record.WaitFor(1));
  }
}

// ---------------------------------------------------------------------------------------------
// The message from a fresh process

// The file the test program, started as a message process, writes what it was handed to.
constexpr const char* kMessageReportVariable = "ZARQENTA_TEST_MESSAGE_REPORT";

// What the test program as a message process wrote: the name it was started under, its open
// descriptors, then the text; nullopt when nothing came within `limit`.
std::optional<std::string> AwaitMessageReport(const std::string& path,
                                              milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (testing_support::FileExists(path)) {
      const testing_support::Bytes bytes = testing_support::ReadFile(path);
      return std::string(bytes.begin(), bytes.end());
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

TEST(MessageProcess, OnlyTheReservedArgumentAloneAsksForIt) {
  struct Case {
    std::vector<const char*> argv;
    bool asks;
  } cases[] = {
      {{"zarqenta", "--zarqenta-show-message"}, true},
      {{"zarqenta"}, false},
      {{}, false},
      {{"zarqenta", "--zarqenta-show-message", "x"}, false},
      {{"zarqenta", "x", "--zarqenta-show-message"}, false},
      {{"zarqenta", "--zarqenta-show-messages"}, false},
      {{"zarqenta", "--ZARQENTA-SHOW-MESSAGE"}, false},
      {{"zarqenta", "manual.pdf"}, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = c.argv;
    argv.push_back(nullptr);
    EXPECT_EQ(IsMessageProcess(static_cast<int>(c.argv.size()), argv.data()), c.asks)
        << (c.argv.size() > 1 ? c.argv[1] : "(no argument)");
  }
}

TEST(MessageProcess, TheTextIsReadFromAPipeAndNoMoreThanTheBound) {
  testing_support::TempFolder folder;
  const std::string plain = folder / "message.txt";
  testing_support::WriteFile(plain, "not from a pipe");
  struct Case {
    const char* what;
    std::string written;  // into a pipe, whose write end then closes
    std::optional<std::string> read;
  } cases[] = {
      {"a message", "The document can't be opened.\n\nÄrger: 1002",
       "The document can't be opened.\n\nÄrger: 1002"},
      {"an empty message", "", ""},
      {"more than the bound", std::string(kMaxMessageBytes + 100, 'x'),
       std::string(kMaxMessageBytes, 'x')},
  };
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    posix::UniqueFd readEnd(ends[0]);
    // Written from another thread: more than the bound does not fit the pipe at once.
    std::thread writer([&c, fd = ends[1]] {
      // Left with no reader, the write fails rather than ending the tests.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::size_t at = 0;
      while (at < c.written.size()) {
        ssize_t n = ::write(fd, c.written.data() + at, c.written.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
    EXPECT_EQ(ReadMessageFromParent(readEnd.Get()), c.read) << c.what;
    readEnd.Reset();  // the writer of more than is read finds no reader and ends
    writer.join();
  }
  posix::UniqueFd file(::open(plain.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(ReadMessageFromParent(file.Get()), std::nullopt) << "a plain file";
  EXPECT_EQ(ReadMessageFromParent(1000), std::nullopt) << "a descriptor not open";
}

TEST(MessageProcess, TheFreshProcessGetsTheReservedArgumentTheTextAndNoOtherDescriptor) {
  testing_support::TempFolder folder;
  const std::string report = folder / "report";
  testing_support::ScopedEnvironment env(kMessageReportVariable, report);
  // A descriptor of this process's that a new program would keep, were it not closed for it.
  posix::UniqueFd open(::open("/dev/null", O_RDONLY));
  ASSERT_TRUE(open.Valid());
  posix::UniqueFd inherited(::fcntl(open.Get(), F_DUPFD, 40));
  const std::string text = "The document in this file can't be opened.\n\n(1002)";
  const pid_t pid = StartMessageProcess("/proc/self/exe", "zarqenta-message", text);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(AwaitMessageReport(report, milliseconds(0)),
            "name zarqenta-message\ndescriptors 0 1 2 3\n" + text);
  EXPECT_EQ(StartMessageProcess((folder / "missing").c_str(), "missing", text), -1);
}

// ---------------------------------------------------------------------------------------------
// The end of a run that the PDF engine holds

TEST(SlowDocumentDeathTest, TheEndDeletesTheCopyThenHasTheMessageShownAndEndsWithFailure) {
  testing_support::TempFolder folder;
  const std::string copy = folder / "manual.pdf";
  testing_support::WriteFile(copy, "%PDF-1.4");
  EXPECT_EXIT(
      {
        posix::DeleteAtAbnormalEnd(copy);
        EndForSlowDocument([&copy](std::string_view text) {
          const bool message = text == DocumentFailureMessage(Failure(err::kDocumentTooSlow));
          std::fprintf(stderr, "copy %s; shown elsewhere: %s\n",
                       testing_support::FileExists(copy) ? "there" : "gone",
                       message ? "the message for a document too slow" : "another text");
        })();
      },
      ::testing::ExitedWithCode(exit_status::kFailure),
      "copy gone; shown elsewhere: the message for a document too slow");
  EXPECT_FALSE(testing_support::FileExists(copy));
}

// A document the PDF engine is held on, how often the viewer's probe asks the engine, and what
// the viewer does once the document is loaded.
struct SlowDocumentCase {
  const char* what;
  std::string pdf;
  milliseconds probeInterval;
  std::function<void(QtHost& host, Form& form, PdfControl& pdf)> then;
};

using QtHostDeathTest = QtHostTest;

TEST_F(QtHostDeathTest, ADocumentTheEngineIsHeldOnEndsTheRunWithItsMessageInAFreshProcess) {
  // The first paints have QtPdf's worker draw the page, which it never finishes.
  auto drawing = [](PdfControl& pdf) {
    const auto until = std::chrono::steady_clock::now() + milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
      pdf.View().viewport()->repaint();
      QApplication::processEvents();
    }
  };
  // Without the probe, only the calls on the user-interface thread are watched.
  const milliseconds noProbe = std::chrono::hours(1);
  const SlowDocumentCase cases[] = {
      {"a page tree that lists itself", SelfListingPdf(), noProbe, nullptr},
      {"a page that never ends drawing, and nothing else", NeverEndingPagePdf(), milliseconds(100),
       [&](QtHost&, Form&, PdfControl& pdf) {
         drawing(pdf);
         for (;;) QTest::qWait(100);
       }},
      {"a page that never ends drawing, then a zoom", NeverEndingPagePdf(), noProbe,
       [&](QtHost&, Form&, PdfControl& pdf) {
         drawing(pdf);
         Invoke(pdf, 16, {Value::Single(200)});
       }},
      {"a page that never ends drawing, then a new size", NeverEndingPagePdf(), noProbe,
       [&](QtHost&, Form&, PdfControl& pdf) {
         drawing(pdf);
         pdf.Set("Width", Value::Single(6000));
       }},
      {"a page that never ends drawing, then closing the window", NeverEndingPagePdf(), noProbe,
       [&](QtHost& host, Form& form, PdfControl& pdf) {
         drawing(pdf);
         host.Unload(form);
         // The window and its control go once control is back in the event loop.
         QTest::qWait(100);
       }},
  };
  const std::string expected = DocumentFailureMessage(Failure(err::kDocumentTooSlow));
  for (const SlowDocumentCase& c : cases) {
    const std::string document = WriteFile("document.pdf", c.pdf);
    const std::string copy = WriteFile("copy.pdf", "the working copy");
    const std::string report = folder_ / "report";
    std::filesystem::remove(report);
    testing_support::ScopedEnvironment env(kMessageReportVariable, report);
    EXPECT_EXIT(
        {
          // A run the watchdog misses ends here all the same, and so does the case.
          ::alarm(15);
          QtHost host(HostOptions{.engineBound = milliseconds(300),
                                  .engineProbeInterval = c.probeInterval});
          host.DeleteAtAbnormalEnd(copy);
          RecordingForm form(ViewerLikeDesign());
          host.Show(form);
          auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
          Invoke(pdf, 2, {Value::Text(document)});
          if (c.then) c.then(host, form, pdf);
          std::fputs("the viewer went on\n", stderr);
          std::fflush(stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(exit_status::kFailure), "")
        << c.what;
    EXPECT_FALSE(testing_support::FileExists(copy)) << c.what;
    // The fresh process bears the name this one was started under.
    EXPECT_EQ(AwaitMessageReport(report), "name " +
                                              QCoreApplication::arguments().front().toStdString() +
                                              "\ndescriptors 0 1 2 3\n" + expected)
        << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// The instance lock

// The lock goes to a runtime folder of the test's own, never the user's.
class QtHostInstanceTest : public QtHostTest {
 protected:
  static std::string MakePrivate(const std::string& path) {
    std::filesystem::create_directory(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  const std::string runtime_ = MakePrivate(folder_ / "run");
  testing_support::ScopedEnvironment env_{"XDG_RUNTIME_DIR", runtime_};
  // The cache folder too, so that nothing of the user's own is looked at.
  testing_support::ScopedEnvironment cache_{"XDG_CACHE_HOME", folder_ / "cache"};
};

constexpr const char* kIdentity = "0123456789abcdef0123456789abcdef";

TEST_F(QtHostInstanceTest, TheFirstInstanceOfAFileHoldsItsLockAndASecondSeesIt) {
  ASSERT_FALSE(host_.PreviousInstance(kIdentity));
  EXPECT_FALSE(host_.PreviousInstance(kIdentity));  // asked again, the holder still says no
  // The lock is named after the file's identity, in a private folder of its own.
  const std::string lock = runtime_ + "/zarqenta-instances/" + kIdentity + ".lock";
  ASSERT_TRUE(testing_support::FileExists(lock));
  EXPECT_EQ(std::filesystem::status(runtime_ + "/zarqenta-instances").permissions(),
            std::filesystem::perms::owner_all);
  EXPECT_FALSE(
      posix::FileLock::TryAcquire(lock, posix::FileLock::Kind::Exclusive, false).has_value());
  QtHost second;
  EXPECT_TRUE(second.PreviousInstance(kIdentity));
  // Another file is another instance.
  QtHost other;
  EXPECT_FALSE(other.PreviousInstance("fedcba9876543210fedcba9876543210"));
}

TEST_F(QtHostInstanceTest, TheWorkingCopyGoesToTheIdentitysFolderApartFromTheLocks) {
  ASSERT_FALSE(host_.PreviousInstance(kIdentity));
  const std::string folder = host_.WorkingFolder(kIdentity, 1000);
  EXPECT_EQ(folder, runtime_ + "/zarqenta/" + kIdentity + "/");
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  // Opened for writing, a working copy is locked exclusively: no instance lock holds it.
  const std::string copy = folder + kIdentity + ".lock";
  EXPECT_EQ(FailureOf([&] { host_.FileTable().Open(kWorkingCopy, copy, FileMode::Write); }), 0);
  host_.FileTable().Close(kWorkingCopy);
  EXPECT_TRUE(testing_support::FileExists(copy));
}

TEST_F(QtHostInstanceTest, WhatAKilledRunLeftGoesAndARunningOnesCopyStays) {
  // A run of another file that is still going holds its lock; one that was killed does not.
  const std::string running = "11111111111111111111111111111111";
  const std::string killed = "22222222222222222222222222222222";
  QtHost other;
  ASSERT_FALSE(other.PreviousInstance(running));
  const std::string runningCopy = other.WorkingFolder(running, 10) + "manual.pdf";
  const std::string killedCopy = host_.WorkingFolder(killed, 10) + "manual.pdf";
  testing_support::WriteFile(runningCopy, "shown");
  testing_support::WriteFile(killedCopy, "left");
  ASSERT_FALSE(host_.PreviousInstance(kIdentity));
  host_.RemoveLeftCopies();
  EXPECT_TRUE(testing_support::FileExists(runningCopy));
  EXPECT_FALSE(testing_support::FileExists(killedCopy));
  EXPECT_FALSE(testing_support::FileExists(runtime_ + "/zarqenta/" + killed));
  // The next start of the killed file works at once: its lock is free.
  QtHost next;
  EXPECT_FALSE(next.PreviousInstance(killed));
}

TEST(InstanceWindow, OnlyADecimalNumberIsAWindowIdentifier) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> window;
  } cases[] = {
      {"12345\n", 12345u},
      {"4194311", 4194311u},
      {"4294967295\n", 4294967295u},
      {"1", 1u},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"0", std::nullopt},
      {"0123", std::nullopt},
      {"4294967296", std::nullopt},
      {"99999999999", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5\n\n", std::nullopt},
      {"0x1c00007", std::nullopt},
      {"12a", std::nullopt},
      {std::string("12\0", 3), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWindowIdentifier(c.text), c.window) << c.text;
}

TEST(InstanceWindow, TheNameIsReadOnlyFromAFileOfItsOwn) {
  testing_support::TempFolder folder;
  const std::string lock = folder / "0123.lock";
  const std::string path = InstanceWindowPath(lock);
  EXPECT_EQ(path, lock + ".window");
  EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt) << "no file";
  testing_support::WriteFile(path, "77\n");
  EXPECT_EQ(PublishedInstanceWindow(lock), 77u);
  testing_support::WriteFile(path, "77\n" + std::string(100, ' '));
  EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt) << "longer than a number";
  std::filesystem::remove(path);
  const std::string elsewhere = folder / "elsewhere";
  testing_support::WriteFile(elsewhere, "78\n");
  std::filesystem::create_symlink(elsewhere, path);
  EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt) << "a link";
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt) << "a folder";
  std::filesystem::remove(path);
  ForgetInstanceWindow(lock);  // nothing there: nothing happens
  EXPECT_FALSE(testing_support::FileExists(path));
}

TEST_F(QtHostInstanceTest, TheInstanceNamesTheWindowItShowedLastForASecondStart) {
  const std::string lock = runtime_ + "/zarqenta-instances/" + kIdentity + ".lock";
  const std::string published = InstanceWindowPath(lock);
  // What a killed run left goes when the next run takes the lock.
  std::filesystem::create_directories(runtime_ + "/zarqenta-instances");
  testing_support::WriteFile(published, "4242\n");
  {
    QtHost host;
    RecordingForm splash(ViewerLikeDesign()), viewer(ViewerLikeDesign());
    host.Show(splash);  // before the lock is taken: no instance to name it for
    ASSERT_FALSE(host.PreviousInstance(kIdentity));
    EXPECT_EQ(PublishedInstanceWindow(lock), std::nullopt);
    host.Show(splash);
    const auto splashWindow = static_cast<std::uint32_t>(WindowOf(splash).Widget()->winId());
    EXPECT_EQ(PublishedInstanceWindow(lock), splashWindow);
    EXPECT_EQ(std::filesystem::status(published).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The viewer replaces the splash.
    host.Show(viewer);
    host.Unload(splash);
    const auto viewerWindow = static_cast<std::uint32_t>(WindowOf(viewer).Widget()->winId());
    EXPECT_NE(viewerWindow, splashWindow);
    EXPECT_EQ(PublishedInstanceWindow(lock), viewerWindow);
    {
      // A second start finds it, and leaves it: on this desktop (not X11) raising the window
      // does nothing more.
      QtHost second;
      ASSERT_TRUE(second.PreviousInstance(kIdentity));
      second.RaisePreviousInstance();
    }
    EXPECT_EQ(PublishedInstanceWindow(lock), viewerWindow);
    host.Unload(viewer);
  }
  // Only temporary files of its own were beside it, and all are gone with the instance.
  EXPECT_FALSE(testing_support::FileExists(published));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(runtime_ + "/zarqenta-instances")) {
    left.push_back(entry.path().filename());
  }
  EXPECT_EQ(left, (std::vector<std::string>{std::string(kIdentity) + ".lock"}));
}

// The test program started as a message process (StartMessageProcess): it writes the name it
// was started under, the descriptors it has open and the text it was handed to the file
// kMessageReportVariable names, whole or not at all, in place of showing a message box. Exit
// status 0 once it is written.
int ReportHandedMessage(const char* name) {
  const char* report = std::getenv(kMessageReportVariable);
  if (report == nullptr) return 2;
  DIR* list = ::opendir("/proc/self/fd");
  if (list == nullptr) return 3;
  std::vector<int> descriptors;
  while (const dirent* entry = ::readdir(list)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(list)) descriptors.push_back(fd);
  }
  ::closedir(list);
  std::sort(descriptors.begin(), descriptors.end());
  const std::optional<std::string> text = ReadMessageFromParent(kMessageDescriptor);
  if (!text) return 4;
  std::string content = "name " + std::string(name) + "\ndescriptors";
  for (int fd : descriptors) content += " " + std::to_string(fd);
  content += "\n" + *text;
  const std::string part = std::string(report) + ".part";
  testing_support::WriteFile(part, content);
  std::filesystem::rename(part, report);
  return 0;
}

}  // namespace
}  // namespace zarqenta::desktop

int main(int argc, char** argv) {
  if (zarqenta::desktop::IsMessageProcess(argc, argv)) {
    return zarqenta::desktop::ReportHandedMessage(argv[0]);
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

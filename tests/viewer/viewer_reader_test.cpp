// The viewer window's part in what a reader does beyond its buttons, on the simulated host: the
// keys of its design (first and last page, 100 %, print; the list is reader_keys_test.cpp's),
// the publisher's switches (printing, copying, resuming) and the reading place: recalled at the
// open, kept at the close.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/designs.h"
#include "base/document_control.h"
#include "base/failure.h"
#include "base/names.h"
#include "base/reader_messages.h"
#include "brand/writer.h"
#include "sim/branded_files.h"
#include "sim/layout_checks.h"
#include "sim/sim_host.h"
#include "support/test_helpers.h"
#include "viewer/viewer_run.h"
#include "viewer/viewer_window.h"

namespace zarqenta {
namespace {

using sim::DocumentCall;
using M = sim::DocumentMember;
using testing_support::FileExists;

// Settings with these further ones.
std::vector<brand::Setting> With(std::vector<brand::Setting> more) {
  // Starts from the common settings, so a test names just what differs. The argument is taken by
  // value because its entries are moved into the result.
  std::vector<brand::Setting> settings = sim::Settings();
  for (brand::Setting& s : more) {
    // The name is read here, before the move on the next line takes the setting's contents away;
    // the two lines can't change places.
    sim::RemoveSetting(settings, s.name);
    settings.push_back(std::move(s));
  }
  return settings;
}

// The two settings of the password gate go behind the caller's own, so With handles them last.
std::vector<brand::Setting> Protected(std::vector<brand::Setting> more = {}) {
  more.push_back({"protected", Value::Int16(1)});
  more.push_back({"password", Value::Text("pw")});
  return With(std::move(more));
}

// The calls made of the PDF control after its document was loaded.
std::vector<DocumentCall> CallsAfterLoad(const std::vector<DocumentCall>& calls) {
  // Stops at the first Load and copies what follows it. When Load is the last call made the copy
  // is empty, and a second Load would stay in it as an ordinary call.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].member == M::Load) {
      return std::vector<DocumentCall>(calls.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                       calls.end());
    }
  }
  // ADD_FAILURE marks the test as failed but lets it run on. The empty list returned next would
  // equal an expected "no calls", so this line alone tells the two apart.
  ADD_FAILURE() << "the document was never loaded";
  return {};
}

// One run of the viewer, open from the end of the constructor on. What the opening reads from the
// host (whether the reader resumes, the kept place) is set before Show, so a test that needs other
// values passes them in rather than changing them afterwards. Show is checked with EXPECT because
// an ASSERT can't return from a constructor.
struct Viewer {
  explicit Viewer(const std::vector<brand::Setting>& settings = sim::Settings(),
                  std::optional<ReadingPlace> place = std::nullopt, bool readerResumes = true)
      : run(settings) {
    run.host.readerResumes = readerResumes;
    // The place is filed under the identity of the very document this run opens, the same key the
    // close writes to.
    if (place) run.host.places[run.document.identity] = *place;
    EXPECT_TRUE(run.Show());
  }
  // The control's own list, not a copy: clearing it through this reference drops the calls of the
  // opening, and later calls show up in it.
  std::vector<DocumentCall>& Calls() { return Pdf().calls; }
  sim::SimPdfControl& Pdf() { return run.Window().Pdf("AcroPDF1"); }
  bool Key(const char* key) { return run.host.Key(run.viewer, key); }
  bool Close() { return run.host.Close(run.viewer); }

  sim::ViewerRun run;
};

// The page keys must reach the control as page calls without an argument, with or without Ctrl,
// while Ctrl+0 must set the window's zoom as well as the control's. Two clicks first take the zoom
// from 100 to 110 and 120, so that the 100 after Ctrl+0 is a real change; the last click gives
// 110, where a zoom left at 120 would give 130.
TEST(ViewerKeys, HomeEndAndCtrl0GoThroughTheControlAndTheZoomPath) {
  Viewer v;
  v.Calls().clear();
  ASSERT_TRUE(v.Key("End"));
  ASSERT_TRUE(v.Key("Home"));
  ASSERT_TRUE(v.Key("Ctrl+End"));
  ASSERT_TRUE(v.Key("Ctrl+Home"));
  ASSERT_TRUE(v.run.host.Click(v.run.viewer, "cmdZoom"));
  ASSERT_TRUE(v.run.host.Click(v.run.viewer, "cmdZoom"));
  ASSERT_TRUE(v.Key("Ctrl+0"));
  EXPECT_EQ(v.run.viewer.zoom, Value::Int16(100));
  // The next Zoom In steps from 100, as after any zoom button.
  ASSERT_TRUE(v.run.host.Click(v.run.viewer, "cmdZoom"));
  EXPECT_EQ(v.Calls(), (std::vector<DocumentCall>{
                           {M::GoToLastPage, {}},
                           {M::GoToFirstPage, {}},
                           {M::GoToLastPage, {}},
                           {M::GoToFirstPage, {}},
                           {M::SetZoom, 110.0f},
                           {M::SetZoom, 120.0f},
                           {M::SetZoom, 100.0f},
                           {M::SetZoom, 110.0f},
                       }));
  EXPECT_FALSE(v.Key("F5")) << "a key the design does not list never reaches the window";
}

TEST(ViewerKeys, CtrlWAndCtrlQCloseTheViewerAsItsTitleBarDoes) {
  // Each key gets a fresh viewer, since the first close already ends the run with no window left.
  for (const char* key : {"Ctrl+W", "Ctrl+Q"}) {
    SCOPED_TRACE(key);
    auto settings = sim::Settings();
    brand::SetSetting(settings, "Exitscreen", Value::Boolean(true));
    brand::SetSetting(settings, "ExitURL", Value::Text("https://example.com/bye"));
    Viewer v(settings);
    // The path is taken while the viewer is open and used again after the close, when the same
    // file must be gone.
    const std::string copy = v.run.WorkingCopyOf("manual.pdf");
    ASSERT_TRUE(FileExists(copy));
    ASSERT_TRUE(v.Key(key));
    EXPECT_FALSE(v.run.Window().Loaded());
    EXPECT_FALSE(FileExists(copy));
    EXPECT_EQ(v.run.host.shellOpens.size(), 1u);
    EXPECT_EQ(v.run.host.End(), sim::RunEnd::NoWindowLeft);
  }
}

TEST(ViewerKeys, Ctrl0KeepsTheTypeOfTheZoomValue) {
  Viewer v;
  // Begins with a Double, so the result must be Double(100), where the run in the test above ends
  // Ctrl+0 with Int16(100).
  v.run.viewer.zoom = Value::Double(35.5);
  ASSERT_TRUE(v.Key("Ctrl+0"));
  EXPECT_EQ(v.run.viewer.zoom, Value::Double(100));
}

TEST(ViewerSwitches, PrintingAndCopyingAreOffOnlyWhereThePublisherSaysSo) {
  struct Case {
    const char* what;
    std::vector<brand::Setting> settings;
    bool prints;
    bool copies;
  };
  const Case cases[] = {
      {"a file that says nothing: both allowed", {}, true, true},
      {"--no-print", {{"allowprint", Value::Boolean(false)}}, false, true},
      {"--no-copy", {{"allowcopy", Value::Boolean(false)}}, true, false},
      {"both off",
       {{"allowprint", Value::Boolean(false)}, {"allowcopy", Value::Boolean(false)}},
       false,
       false},
      {"true allows",
       {{"AllowPrint", Value::Boolean(true)}, {"AllowCopy", Value::Text("True")}},
       true,
       true},
      {"a number: 0 is off", {{"allowprint", Value::Int16(0)}}, false, true},
      {"a value that is no truth value errs on the publisher's side",
       {{"allowcopy", Value::Text("maybe")}},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Viewer v(With(c.settings));
    // Copying is settled while the file opens and printing only when the key is pressed, so the
    // calls of the opening are taken here, before the list is cleared for the print check.
    const std::vector<DocumentCall> load = CallsAfterLoad(v.Calls());
    if (c.copies) {
      EXPECT_EQ(load, std::vector<DocumentCall>{}) << "an allowed copy makes no call";
    } else {
      EXPECT_EQ(load, (std::vector<DocumentCall>{{M::AllowCopy, false}}));
    }
    v.Calls().clear();
    // The key counts as handled even where printing is refused; the refusal shows in the empty
    // call list and the note.
    ASSERT_TRUE(v.Key("Ctrl+P"));
    const std::vector<DocumentCall> printed = {{M::PrintWithDialog, {}}};
    EXPECT_EQ(v.Calls(), c.prints ? printed : std::vector<DocumentCall>());
    // A refused print tells the reader why over the document, and asks nothing.
    const std::vector<std::string> refused = {RefusedActionMessage(PublisherSwitch::NoPrint)};
    EXPECT_EQ(v.run.host.notes, c.prints ? std::vector<std::string>() : refused);
    EXPECT_TRUE(v.run.host.messages.empty());
  }
}

// A place is recalled only if the reader's own setting allows it and the publisher doesn't forbid
// it; behind the password gate the publisher must also allow it outright. The zoom call comes
// before the page call, and page 1 needs no page call.
TEST(ViewerResume, OpensWhereTheReaderLeftTheFileWhenItResumes) {
  struct Case {
    const char* what;
    std::vector<brand::Setting> settings;
    std::optional<ReadingPlace> place;
    bool readerResumes;
    bool recalled;
    std::vector<DocumentCall> calls;  // after the load
  };
  const ReadingPlace seventh{7, 130};
  const std::vector<DocumentCall> toSeventh = {{M::SetZoom, 130.0f}, {M::GoToPage, 7}};
  const Case cases[] = {
      {"no place kept: the first page", {}, std::nullopt, true, true, {}},
      {"a place: its zoom, then its page", {}, seventh, true, true, toSeventh},
      {"the first page at another zoom: the zoom alone",
       {},
       ReadingPlace{1, 70},
       true,
       true,
       {{M::SetZoom, 70.0f}}},
      {"a zoom out of range is held within it",
       {},
       ReadingPlace{2, 5000},
       true,
       true,
       {{M::SetZoom, 800.0f}, {M::GoToPage, 2}}},
      {"the reader's resume=false", {}, seventh, false, false, {}},
      {"the publisher's --no-resume",
       With({{"resume", Value::Boolean(false)}}),
       seventh,
       true,
       false,
       {}},
      {"behind the password gate, the publisher silent", Protected(), seventh, true, false, {}},
      {"behind the password gate with --resume", Protected({{"resume", Value::Boolean(true)}}),
       seventh, true, true, toSeventh},
      {"--resume does not overrule the reader",
       Protected({{"resume", Value::Boolean(true)}}),
       seventh,
       false,
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty list in a row stands for the common settings; passed on as it is, it would open the
    // viewer with no settings at all.
    Viewer v(c.settings.empty() ? sim::Settings() : c.settings, c.place, c.readerResumes);
    EXPECT_EQ(CallsAfterLoad(v.Calls()), c.calls);
    // Asks whether the host was consulted, not whether it had an answer: the first row expects a
    // recall although no place is kept.
    EXPECT_EQ(v.run.host.Position("recall " + v.run.document.identity) >= 0, c.recalled);
    if (!c.calls.empty()) {
      // Relies on each row's first call being SetZoom, as std::get throws for an argument that is
      // not a float. In the row with 5000 it also shows that the window holds the limited 800, not
      // the kept number.
      EXPECT_EQ(v.run.viewer.zoom.ToNumber(), std::get<float>(c.calls[0].argument));
    }
  }
}

TEST(ViewerResume, KeepsThePageAndZoomAtTheCloseUnderTheFilesIdentity) {
  Viewer v;
  // One step from 100 gives the 110 expected below. Comparing the whole map also proves that
  // nothing was filed under another identity.
  ASSERT_TRUE(v.run.host.Click(v.run.viewer, "cmdZoom"));
  v.Pdf().currentPage = 7;
  const std::string copy = v.run.WorkingCopyOf("manual.pdf");
  ASSERT_TRUE(v.Close());
  EXPECT_EQ(v.run.host.places,
            (std::map<std::string, ReadingPlace>{{v.run.document.identity, ReadingPlace{7, 110}}}));
  EXPECT_FALSE(testing_support::FileExists(copy));
}

TEST(ViewerResume, NothingIsKeptWithoutAPageOrWhereTheFileDoesNotResume) {
  struct Case {
    const char* what;
    std::vector<brand::Setting> settings;
    bool readerResumes;
    std::optional<std::int32_t> page;  // what CurrentPage gives; nullopt: the call fails
  };
  // The first three rows let the file resume but give no usable page; the last three give page 3
  // but don't let the file resume. Each reason is thus tested alone.
  const Case cases[] = {
      {"no document shown (page 0)", sim::Settings(), true, 0},
      {"the control's answer is no page", sim::Settings(), true, -1},
      {"the control fails the call: the close goes on", sim::Settings(), true, std::nullopt},
      {"the reader's resume=false", sim::Settings(), false, 3},
      {"--no-resume", With({{"resume", Value::Boolean(false)}}), true, 3},
      {"behind the password gate", Protected(), true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened without a place, so the host's map starts empty and anything found in it later was
    // written by the close.
    Viewer v(c.settings, std::nullopt, c.readerResumes);
    if (c.page) {
      v.Pdf().currentPage = *c.page;
    } else {
      // Set after the opening, so the failure meets the call made at the close, which must still
      // succeed and leave no report.
      v.Pdf().Fail(M::CurrentPage, err::kObjectNotSet);
    }
    const std::string copy = v.run.WorkingCopyOf("manual.pdf");
    ASSERT_TRUE(v.Close());
    EXPECT_TRUE(v.run.host.places.empty());
    EXPECT_FALSE(testing_support::FileExists(copy)) << "the working copy goes whatever happens";
    EXPECT_FALSE(v.run.host.report.has_value());
  }
}

TEST(ViewerScreen, AWindowLargerThanTheScreenIsShrunkAndLaidOutAsOnAnyResize) {
  struct Case {
    const char* what;
    double screenWidth, screenHeight;  // pixels of the available area
  };
  const Case cases[] = {
      {"too low (a 1080-pixel screen at twice the scale)", 960, 510},
      {"too narrow and too low", 640, 400},
      {"room enough: the design as it is", 1920, 1040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ViewerRun run;
    // Set before Show, because the window is fitted to the screen as it opens. The rows are in
    // pixels and the host's area in twips, hence the factor.
    run.host.availableScreen = {c.screenWidth * kTwipsPerPixel, c.screenHeight * kTwipsPerPixel};
    ASSERT_TRUE(run.Show());
    sim::SimWindow& w = run.Window();
    EXPECT_LE(w.WidthTwips(), run.host.availableScreen.width);
    EXPECT_LE(w.HeightTwips(), run.host.availableScreen.height);
    // Width alone tells these rows apart: 960 and 640 are too small, 1920 is enough. A new row
    // that is wide but too low would need its height looked at here too.
    const bool fits = c.screenWidth >= 1920;
    EXPECT_EQ(sim::AtDesign(w), fits);
    // The layout engine met the window at its design size: every control keeps its place in
    // proportion, the buttons inside the client area, below the document picture.
    ASSERT_EQ(run.layout.windowTable.size(), 1u);
    // The design's client size is expected in the shrunk rows too: had the window been registered
    // after shrinking, the smaller size would stand here and become the base for scaling.
    EXPECT_EQ(run.layout.windowTable[0].scaleWidth, 11910);
    EXPECT_EQ(run.layout.windowTable[0].scaleHeight, 8205);
    for (const char* button : {"CmdPrevious", "cmdNext", "cmdZoom", "cmdZoomout"}) {
      const sim::SimControl& b = w.Ctl(button);
      EXPECT_LE(b.LeftTwips() + b.WidthTwips(), w.ScaleWidthTwips()) << button;
      EXPECT_LE(b.TopTwips() + b.HeightTwips(), w.ScaleHeightTwips()) << button;
      EXPECT_GE(b.TopTwips(), w.Ctl("picFile").TopTwips() + w.Ctl("picFile").HeightTwips())
          << button;
    }
  }
}

}  // namespace
}  // namespace zarqenta

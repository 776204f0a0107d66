// The viewer window on the simulated host: its design, the load sequence and the calls it makes
// of the PDF control, the page and zoom buttons, the layout on resize, and the unload sequence
// with the exit address and the deletion of the working copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/designs.h"
#include "base/document_control.h"
#include "base/failure.h"
#include "base/secret.h"
#include "brand/writer.h"
#include "sim/layout_checks.h"
#include "sim/sim_host.h"
#include "support/design_check.h"
#include "support/test_helpers.h"
#include "viewer/viewer_run.h"
#include "viewer/viewer_window.h"

namespace zarqenta {
namespace {

using sim::DocumentCall;
using M = sim::DocumentMember;
using sim::SimWindow;
using testing_support::ExpectControls;
using testing_support::ExpectedControl;
using testing_support::ExpectWindow;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A viewer that is up.
struct Viewer {
  explicit Viewer(const std::vector<brand::Setting>& settings = sim::Settings()) : run(settings) {
    EXPECT_TRUE(run.Show());
    EXPECT_TRUE(run.Window().Visible());
  }
  SimWindow& Window() { return run.Window(); }
  std::vector<DocumentCall>& Calls() { return Window().Pdf("AcroPDF1").calls; }
  bool Click(const char* button) { return run.host.Click(run.viewer, button); }

  sim::ViewerRun run;
};

TEST(ViewerDesign, IsTheDocumentWindowWithItsFourButtons) {
  const WindowDesign& d = ViewerDesign();
  ExpectWindow(d, {"frmPDF", true, true, true, 11910, 8205});

  const ExpectedControl expected[] = {
      {"picFile", ControlKind::PictureBox, "", 220, 120, 11430, 7395, ""},
      {"AcroPDF1", ControlKind::PdfControl, "picFile", 0, 0, 12015, 8295, ""},
      {"CmdPrevious", ControlKind::CommandButton, "", 3000, 7680, 1215, 375, "Previous Page"},
      {"cmdNext", ControlKind::CommandButton, "", 4755, 7680, 1215, 375, "Next Page"},
      {"cmdZoom", ControlKind::CommandButton, "", 6525, 7680, 1215, 375, "Zoom In"},
      {"cmdZoomout", ControlKind::CommandButton, "", 8280, 7680, 1215, 375, "Zoom Out"},
  };
  ExpectControls(d, expected);
}

TEST(ViewerLoad, ZoomsFirstThenLoadsTheDocumentFromTheOwnFilesRegion) {
  Viewer v;
  const std::string path = v.run.WorkingCopyOf("manual.pdf");
  // The working copy is being written meanwhile: the control reads the same bytes where the
  // own file holds them.
  EXPECT_EQ(v.Calls(), (std::vector<DocumentCall>{
                           {M::SetZoom, 100.0f},  // before any document
                           {M::GoToFirstPage, {}},
                           {M::Load, DocumentSource{v.run.DocumentInOwnFile()}},
                       }));
  EXPECT_EQ(ReadFile(path), sim::SmallDocument());
  EXPECT_EQ(v.run.viewer.zoom, Value::Int16(100));
}

TEST(ViewerLoad, TakesItsCaptionFromTheSettingsBeforeItIsSeen) {
  struct Case {
    const char* what;
    std::optional<Value> caption;
    std::string expected;
  };
  const Case cases[] = {
      {"a text", Value::Text("Annual Report \xe2\x80\x94 2024"), "Annual Report \xe2\x80\x94 2024"},
      {"missing", std::nullopt, ""},
      {"empty", Value::Text(""), ""},
      {"a number", Value::Int16(7), "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = sim::Settings();
    sim::RemoveSetting(settings, "FormCaption");
    if (c.caption) brand::SetSetting(settings, "FormCaption", *c.caption);
    Viewer v(settings);
    EXPECT_EQ(v.Window().CaptionWhenShown(), c.expected);
    EXPECT_EQ(v.Window().CaptionText(), c.expected);
  }
}

TEST(ViewerLoad, TheDocumentsTitleIsItsCaptionWhenTheFileGivesOne) {
  struct Case {
    const char* what;
    std::optional<Value> title;
    std::string expected;
  };
  const Case cases[] = {
      {"a title", Value::Text("Annual Report"), "Annual Report"},
      {"none: the window caption, as before", std::nullopt, "The Manual"},
      {"empty: the window caption", Value::Text(""), "The Manual"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = sim::Settings();
    brand::SetSetting(settings, "FormCaption", Value::Text("The Manual"));
    if (c.title) brand::SetSetting(settings, "DocumentTitle", *c.title);
    Viewer v(settings);
    EXPECT_EQ(v.Window().CaptionWhenShown(), c.expected);
  }
}

TEST(ViewerLoad, ShowsTheSettingsItWasHandedNotWhatTheOwnFileSaysLater) {
  // The start read the block once and handed the store on; the own file changed afterwards,
  // and the store itself says something else again: the viewer shows the store's.
  auto settings = sim::Settings();
  brand::SetSetting(settings, "FormCaption", Value::Text("First"));
  sim::ViewerRun run(settings);
  ASSERT_EQ(run.document.settings.Read("FormCaption"), Value::Text("First"));

  brand::SetSetting(settings, "FormCaption", Value::Text("In the file"));
  brand::SetSetting(settings, "DocumentTitle", Value::Text("Title in the file"));
  WriteFile(run.OwnFile(), sim::BrandedBytes(settings));
  auto handed = sim::Settings();
  brand::SetSetting(handed, "FormCaption", Value::Text("Handed"));
  run.document.settings.Replace(brand::EncodeSettingsBlock(handed));

  ASSERT_TRUE(run.Show());
  EXPECT_EQ(run.Window().CaptionWhenShown(), "Handed");
  EXPECT_TRUE(run.host.messages.empty());
}

TEST(ViewerLoad, ZoomsFirstThenShowsTheHandedSettingsThoughTheOwnFileIsNowDamaged) {
  // The own file's settings block was damaged after the start read it: the viewer, which
  // reads it no more, sends the zoom before anything of the document and shows the document
  // with the settings it was handed.
  auto settings = sim::Settings();
  brand::SetSetting(settings, "FormCaption", Value::Text("Handed"));
  sim::ViewerRun run(settings);
  std::vector<std::uint8_t> bytes = sim::BrandedBytes(settings);
  const std::size_t n = bytes.size();
  // The trailing position (1-based) of the serialized byte array; its 12-byte head is followed
  // by the block, whose first byte belongs to the format word.
  const std::uint32_t at = std::uint32_t{bytes[n - 4]} | std::uint32_t{bytes[n - 3]} << 8 |
                           std::uint32_t{bytes[n - 2]} << 16 | std::uint32_t{bytes[n - 1]} << 24;
  ASSERT_LT(at - 1 + 12, n);
  bytes[at - 1 + 12] ^= 0xFF;
  WriteFile(run.OwnFile(), bytes);

  ASSERT_TRUE(run.Show());
  const std::vector<DocumentCall>& calls = run.Window().Pdf("AcroPDF1").calls;
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], (DocumentCall{M::SetZoom, 100.0f}));  // the zoom, before any document
  // The document loaded from where the start put it.
  const DocumentCall loaded{M::Load, run.document.shownFrom};
  EXPECT_NE(std::find(calls.begin() + 1, calls.end(), loaded), calls.end());
  EXPECT_EQ(run.Window().CaptionWhenShown(), "Handed");
  EXPECT_TRUE(run.host.messages.empty());
  EXPECT_FALSE(run.host.Ended());
}

TEST(ViewerLoad, ADocumentTheControlCannotShowIsToldAndClosedWithoutTheExitAddress) {
  struct Case {
    int failure;  // of Load
    const char* words;
  };
  const Case cases[] = {
      {err::kInvalidFormat, "not a PDF document, or it is damaged"},
      {err::kDocumentTooSlow, "takes too long to read"},
      {err::kFileNotFound, "its working copy is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    auto settings = sim::Settings();
    brand::SetSetting(settings, "Exitscreen", Value::Boolean(true));
    brand::SetSetting(settings, "ExitURL", Value::Text("https://example.com/bye"));
    sim::ViewerRun run(settings);
    run.host.onWindowCreated = [&c](SimWindow& w) { w.Pdf("AcroPDF1").Fail(M::Load, c.failure); };
    EXPECT_FALSE(run.Show());
    ASSERT_EQ(run.host.messages.size(), 1u);
    const std::string& text = run.host.messages[0].text;
    EXPECT_EQ(text.rfind("The document in this file can't be opened: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_NE(text.find("Error " + std::to_string(c.failure) + ": "), std::string::npos);
    EXPECT_EQ(run.host.messages[0].style, kCritical);
    EXPECT_TRUE(run.host.shellOpens.empty());
    EXPECT_FALSE(FileExists(run.WorkingCopyOf("manual.pdf")));
    EXPECT_EQ(run.host.exitStatus, 1);
    EXPECT_FALSE(run.Window().Shown());
  }
}

TEST(ViewerLoad, ADocumentsOwnPasswordIsAskedForThreeTimesAtMost) {
  struct Case {
    const char* what;
    int wrongBeforeRight;  // wrong entries before the right one; 3: never right
    bool cancel;
    bool shown;
  };
  const Case cases[] = {
      {"right at once", 0, false, true},
      {"right at the third try", 2, false, true},
      {"three wrong", 3, false, false},
      {"Cancel", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ViewerRun run;
    // The control asks for the document's password until the right one was set.
    run.host.onWindowCreated = [&](SimWindow& w) {
      w.Pdf("AcroPDF1").Fail(M::Load, err::kDocumentPassword);
    };
    for (int i = 0; i < c.wrongBeforeRight; ++i) run.host.AnswerPrompt("wrong");
    if (c.cancel) {
      run.host.CancelPrompt();
    } else if (c.wrongBeforeRight < 3) {
      run.host.AnswerPrompt("right");
    }
    run.host.onDocumentCall = [&](sim::SimPdfControl& control, const DocumentCall& call) {
      if (call.member == M::SetDocumentPassword &&
          control.documentPasswords.back().View() == "right") {
        control.Fail(M::Load, 0);
      }
    };
    EXPECT_EQ(run.Show(), c.shown);
    const std::size_t prompts =
        c.cancel ? 1u : static_cast<std::size_t>(std::min(c.wrongBeforeRight + 1, 3));
    ASSERT_EQ(run.host.prompts.size(), prompts);
    for (const auto& p : run.host.prompts) {
      EXPECT_EQ(p.echo, Echo::Masked);
      // Named by the window's caption, as the reader knows the document.
      EXPECT_NE(p.prompt.find("\"manual\""), std::string::npos) << p.prompt;
    }
    if (prompts > 1) {
      EXPECT_NE(run.host.prompts[1].prompt.find("not right"), std::string::npos);
    }
    // Each entry reached the control whole, as a secret; a cancelled prompt gives none.
    std::vector<std::string> given;
    for (const Secret& p : run.Window().Pdf("AcroPDF1").documentPasswords) {
      given.emplace_back(p.View());
    }
    std::vector<std::string> entered(static_cast<std::size_t>(std::min(c.wrongBeforeRight, 3)),
                                     "wrong");
    if (!c.cancel && c.wrongBeforeRight < 3) entered.push_back("right");
    EXPECT_EQ(given, entered);
    if (c.shown) {
      EXPECT_TRUE(run.host.messages.empty());
      EXPECT_TRUE(run.Window().Visible());
    } else {
      ASSERT_EQ(run.host.messages.size(), 1u);
      EXPECT_NE(run.host.messages[0].text.find("its password was not given"), std::string::npos);
      EXPECT_FALSE(FileExists(run.WorkingCopyOf("manual.pdf")));
      EXPECT_EQ(run.host.exitStatus, 1);
      // Never the message of a working copy that another program holds.
      EXPECT_EQ(run.host.messages[0].text.find("File already exist"), std::string::npos);
    }
  }
}

TEST(ViewerButtons, PageButtonsSendTheirCallsEveryTime) {
  Viewer v;
  v.Calls().clear();
  for (const char* button : {"cmdNext", "cmdNext", "CmdPrevious", "CmdPrevious", "CmdPrevious"}) {
    ASSERT_TRUE(v.Click(button));
  }
  EXPECT_EQ(v.Calls(), (std::vector<DocumentCall>{{M::GoToNextPage, {}},
                                                  {M::GoToNextPage, {}},
                                                  {M::GoToPreviousPage, {}},
                                                  {M::GoToPreviousPage, {}},
                                                  {M::GoToPreviousPage, {}}}));
  EXPECT_EQ(v.run.viewer.zoom, Value::Int16(100));  // paging leaves the zoom alone
}

TEST(ViewerButtons, ZoomStepsGrowWithTheZoomWithinWhatTheControlShows) {
  struct Step {
    const char* button;
    Value stored;  // the zoom value afterwards, with its type
  };
  struct Case {
    const char* what;
    Value start;  // the zoom value before the first click
    std::vector<Step> steps;
  };
  auto out = [](std::int16_t v) { return Step{"cmdZoomout", Value::Int16(v)}; };
  auto in = [](std::int16_t v) { return Step{"cmdZoom", Value::Int16(v)}; };
  const Case cases[] = {
      {"fourteen Zoom Outs stop at 10, and the next Zoom In changes the view",
       Value::Int16(100),
       {out(90), out(80), out(70), out(60), out(50), out(40), out(30), out(20), out(10), out(10),
        out(10), out(10), out(10), out(10), in(20)}},
      {"in and out come back", Value::Int16(100), {in(110), out(100)}},
      {"the steps grow with the zoom, and out comes back the way in went",
       Value::Int16(140),
       {in(150), in(175), in(200), out(175), out(150), out(140)}},
      {"in from 100 to 800",
       Value::Int16(100),
       {in(110), in(120), in(130), in(140), in(150), in(175), in(200), in(225), in(250), in(275),
        in(300), in(350), in(400), in(450), in(500), in(600), in(700), in(800)}},
      {"Zoom In stops at 800", Value::Int16(790), {in(800), in(800), out(700)}},
      {"a 32-bit value is held within the range and stays 32-bit",
       Value::Int32(32770),
       {{"cmdZoomout", Value::Int32(800)}, {"cmdZoomout", Value::Int32(700)}}},
      {"a value below the range comes up to it", Value::Int16(-32760), {in(10), in(20)}},
      {"a floating-point value moves by exactly 10",
       Value::Double(15.5),
       {{"cmdZoom", Value::Double(25.5)},
        {"cmdZoomout", Value::Double(15.5)},
        {"cmdZoomout", Value::Double(10)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Viewer v;
    v.run.viewer.zoom = c.start;
    v.Calls().clear();
    std::vector<DocumentCall> expected;
    for (const Step& s : c.steps) {
      ASSERT_TRUE(v.Click(s.button));
      EXPECT_EQ(v.run.viewer.zoom, s.stored) << s.button;
      expected.push_back({M::SetZoom, s.stored.ToSingle()});
    }
    EXPECT_EQ(v.Calls(), expected);
  }
}

TEST(ViewerButtons, ZoomInClickByClickStopsAtTheLargestZoom) {
  Viewer v;
  // 18 steps from 100 to 800, the most the control shows; more clicks keep it there.
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(v.Click("cmdZoom"));
  EXPECT_EQ(v.run.viewer.zoom, Value::Int16(700));
  ASSERT_TRUE(v.Click("cmdZoom"));
  EXPECT_EQ(v.run.viewer.zoom, Value::Int16(800));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(v.Click("cmdZoom"));
  EXPECT_EQ(v.run.viewer.zoom, Value::Int16(800));
  EXPECT_EQ(v.Calls().back(), (DocumentCall{M::SetZoom, 800.0f}));
  // And the first Zoom Out changes the view at once.
  ASSERT_TRUE(v.Click("cmdZoomout"));
  EXPECT_EQ(v.Calls().back(), (DocumentCall{M::SetZoom, 700.0f}));
}

TEST(ViewerButtons, ZoomNeverAsksTheControl) {
  Viewer v;
  // The control has no zoom property to read: any reading of one would fail and end the run.
  v.Calls().clear();
  ASSERT_TRUE(v.Click("cmdZoom"));
  ASSERT_TRUE(v.Click("cmdZoom"));
  EXPECT_FALSE(v.run.host.report.has_value());
  // Only SetZoom was called: no other member of the control, no query of its state.
  EXPECT_EQ(v.Calls(), (std::vector<DocumentCall>{{M::SetZoom, 110.0f}, {M::SetZoom, 120.0f}}));
}

TEST(ViewerResize, EveryResizeGoesToTheLayoutEngine) {
  Viewer v;
  // The first Resize, at the first show, registered the window and its six controls.
  const auto& layout = v.run.layout;
  ASSERT_EQ(layout.windowTable.size(), 1u);
  EXPECT_EQ(layout.windowTable[0].name, "frmPDF");
  EXPECT_EQ(layout.controlTable.size(), 6u);
  EXPECT_TRUE(sim::AtDesign(v.Window()));

  ASSERT_TRUE(v.Window().Maximize());
  EXPECT_GT(v.Window().Ctl("picFile").WidthTwips(), 11430);
  EXPECT_GT(v.Window().Ctl("cmdZoomout").TopTwips(), 7680);
  ASSERT_TRUE(v.Window().Restore());
  EXPECT_TRUE(sim::AtDesign(v.Window()));
  EXPECT_FALSE(v.run.host.Ended());
}

TEST(ViewerUnload, OpensTheExitAddressOnlyWhenAskedAndDeletesTheWorkingCopy) {
  struct Case {
    const char* what;
    std::optional<Value> exitscreen;  // nullopt: absent
    const char* address;
    bool called;
    bool opened;
  };
  const Case cases[] = {
      {"Exitscreen False", Value::Boolean(false), "https://example.com/bye", false, false},
      {"Exitscreen missing", std::nullopt, "https://example.com/bye", false, false},
      {"Exitscreen the text True", Value::Text("True"), "https://example.com/bye", false, false},
      {"Exitscreen 1", Value::Int16(1), "https://example.com/bye", false, false},
      {"an https address", Value::Boolean(true), "https://example.com/bye", true, true},
      {"an http address in capitals", Value::Boolean(true), "HTTP://EXAMPLE.COM/", true, true},
      {"Exitscreen -1", Value::Int16(-1), "http://example.com/", true, true},
      {"a public IP address", Value::Boolean(true), "https://8.8.8.8/", true, true},
      // Only the public web is handed on: nothing else reaches the host at all.
      {"a file address", Value::Boolean(true), "file:///etc/passwd", false, false},
      {"a plain path", Value::Boolean(true), "/etc/passwd", false, false},
      {"mailto", Value::Boolean(true), "mailto:x", false, false},
      {"javascript", Value::Boolean(true), "javascript:x", false, false},
      {"an option", Value::Boolean(true), "-x", false, false},
      {"a custom scheme", Value::Boolean(true), "zarqenta-handler://open", false, false},
      {"empty", Value::Boolean(true), "", false, false},
      {"a private network", Value::Boolean(true), "https://10.0.0.1/", false, false},
      {"this machine", Value::Boolean(true), "http://127.0.0.1:8080/", false, false},
      {"this machine by name", Value::Boolean(true), "http://localhost./", false, false},
      {"this machine in IPv6", Value::Boolean(true), "http://[::ffff:127.0.0.1]/", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = sim::Settings();
    sim::RemoveSetting(settings, "Exitscreen");
    if (c.exitscreen) brand::SetSetting(settings, "Exitscreen", *c.exitscreen);
    brand::SetSetting(settings, "ExitURL", Value::Text(c.address));
    Viewer v(settings);
    const std::string copy = v.run.WorkingCopyOf("manual.pdf");
    ASSERT_TRUE(FileExists(copy));
    const std::int64_t handle = v.Window().Handle();

    ASSERT_TRUE(v.run.host.Close(v.run.viewer));
    if (c.called) {
      EXPECT_EQ(v.run.host.shellOpens,
                (std::vector<sim::ShellRecord>{{handle, "Open", c.address, c.opened}}));
      EXPECT_LT(v.run.host.Position("shell open " + std::string(c.address)),
                v.run.host.Position("delete " + copy));
    } else {
      EXPECT_TRUE(v.run.host.shellOpens.empty());
    }
    // The deletion always follows, and the window always goes: no window is left.
    EXPECT_FALSE(FileExists(copy));
    EXPECT_FALSE(v.Window().Loaded());
    EXPECT_EQ(v.run.host.End(), sim::RunEnd::NoWindowLeft);
    EXPECT_FALSE(v.run.host.report.has_value());
  }
}

TEST(ViewerUnload, AWorkingCopyAlreadyGoneIsWhatTheUnloadWanted) {
  auto settings = sim::Settings();
  brand::SetSetting(settings, "Exitscreen", Value::Boolean(true));
  brand::SetSetting(settings, "ExitURL", Value::Text("https://example.com/bye"));
  Viewer v(settings);
  ASSERT_EQ(std::remove(v.run.WorkingCopyOf("manual.pdf").c_str()), 0);  // already gone

  EXPECT_TRUE(v.run.host.Close(v.run.viewer));
  EXPECT_FALSE(v.run.host.report.has_value());
  EXPECT_EQ(v.run.host.End(), sim::RunEnd::NoWindowLeft);
  EXPECT_EQ(v.run.host.exitStatus, 0);
  EXPECT_EQ(v.run.host.shellOpens.size(), 1u);
}

// A folder put in the place of a copy that is still open is POSIX's: on Windows the removed
// copy keeps its name until it is closed. tests/win32 has the refusals of its removal.
#ifndef _WIN32
TEST(ViewerUnload, AWorkingCopyThatCannotBeDeletedIsReportedByThePlatform) {
  Viewer v;
  // Something that is no file stands where the copy was: unlink refuses it.
  const std::string copy = v.run.WorkingCopyOf("manual.pdf");
  ASSERT_EQ(std::remove(copy.c_str()), 0);
  ASSERT_EQ(::mkdir(copy.c_str(), 0700), 0);
  EXPECT_FALSE(v.run.host.Close(v.run.viewer));
  ASSERT_TRUE(v.run.host.report.has_value());
  EXPECT_EQ(v.run.host.report->number, err::kPathFileAccess);
  EXPECT_EQ(v.run.host.End(), sim::RunEnd::Failure);
  EXPECT_NE(v.run.host.exitStatus, 0);
  EXPECT_EQ(v.run.host.Log().back(), "process ended");
}
#endif  // _WIN32

TEST(ViewerButtons, AFailingControlCallIsThePlatformsReport) {
  Viewer v;
  v.Window().Pdf("AcroPDF1").Fail(M::GoToNextPage, err::kNoSuchMember);
  EXPECT_FALSE(v.Click("cmdNext"));
  EXPECT_EQ(v.run.host.report->number, err::kNoSuchMember);
  EXPECT_FALSE(v.Click("cmdZoom"));  // the process is gone
  EXPECT_EQ(v.run.viewer.zoom, Value::Int16(100));
}

}  // namespace
}  // namespace zarqenta

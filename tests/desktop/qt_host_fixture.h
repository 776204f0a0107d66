// What the desktop host's tests share: a window like the viewer's, small PDFs, a host on Qt's
// offscreen platform with a folder of the test's own, and what the test program writes when it
// is started as a message process.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/design.h"
#include "base/value.h"
#include "base/window.h"
#include "host/qt_host.h"
#include "host/qt_window.h"
#include "support/scripted_form.h"
#include "support/test_helpers.h"
#include "test_pdfs.h"

namespace zarqenta::desktop {

using std::chrono::milliseconds;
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

inline WindowDesign ViewerLikeDesign() {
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
inline std::string MakePdf(int pages) {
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
inline std::string SelfListingPdf() {
  return PdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"});
}

// A one-page PDF whose page never ends drawing: it draws a form that draws the next form
// twice, 32 forms deep, so the engine has 2^31 squares to draw (and keeps them all).
inline std::string NeverEndingPagePdf() {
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
inline WindowDesign LineAndArrayDesign() {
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
    host_.windows.Show(form);
    QWidget* widget = WindowOf(form).Widget();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
    widget->repaint();
  }
  bool ShowActive(Form& form) {
    host_.windows.Show(form);
    QWidget* widget = WindowOf(form).Widget();
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget);
  }

  testing_support::TempFolder folder_;  // goes after the host
  QtHost host_;
};

// The file the test program, started as a message process, writes what it was handed to.
inline constexpr const char* kMessageReportVariable = "ZARQENTA_TEST_MESSAGE_REPORT";

// What the test program as a message process wrote: the name it was started under, its open
// descriptors, then the text; nullopt when nothing came within `limit`.
inline std::optional<std::string> AwaitMessageReport(
    const std::string& path, milliseconds limit = std::chrono::seconds(20)) {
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

}  // namespace zarqenta::desktop

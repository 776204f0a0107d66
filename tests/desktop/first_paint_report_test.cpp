// The first-paint report: only a host given the setting writes it.

#include <gtest/gtest.h>

#include "document/pdf_view.h"
#include "host/pdf_control.h"
#include "qt_host_fixture.h"

namespace zarqenta::desktop {
namespace {

// One form and one document go through three hosts that differ only in their setting, so a change
// in what reaches stderr comes from the setting alone.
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
    host.windows.Show(form);
    auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
    ::testing::internal::CaptureStderr();
    pdf.Load(DocumentFile{path});
    // Each try repaints the viewport at once, then asks whether a rendered page is shown, so the
    // wait does not depend on the desktop asking for a paint.
    const bool shown = QTest::qWaitFor([&] {
      pdf.View().viewport()->repaint();
      return pdf.View().ShowsRenderedPage();
    });
    // Queued events get a turn while stderr is still captured; a report written after the capture
    // ends would be missed.
    QCoreApplication::processEvents();
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(shown);
    EXPECT_EQ(written.find("first-paint ") != std::string::npos, c.reports)
        << (c.setting ? c.setting : "no setting") << ": " << written;
    host.windows.Unload(form);
  }
}

}  // namespace
}  // namespace zarqenta::desktop

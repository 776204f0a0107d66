// The end of a run that the PDF engine holds: the copy deleted, the message shown by a fresh
// process, the failure's exit status.

#include "engine/slow_document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "base/exit_status.h"
#include "base/reader_messages.h"
#include "document/pdf_view.h"
#include "host/pdf_control.h"
#include "posix/abnormal_end.h"
#include "qt_host_fixture.h"

namespace zarqenta::desktop {
namespace {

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
         pdf.SetZoom(200);
       }},
      {"a page that never ends drawing, then a new size", NeverEndingPagePdf(), noProbe,
       [&](QtHost&, Form&, PdfControl& pdf) {
         drawing(pdf);
         pdf.Set("Width", Value::Single(6000));
       }},
      {"a page that never ends drawing, then closing the window", NeverEndingPagePdf(), noProbe,
       [&](QtHost& host, Form& form, PdfControl& pdf) {
         drawing(pdf);
         host.windows.Unload(form);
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
          host.files.DeleteAtAbnormalEnd(copy);
          RecordingForm form(ViewerLikeDesign());
          host.windows.Show(form);
          auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
          pdf.Load(DocumentFile{document});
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

}  // namespace
}  // namespace zarqenta::desktop

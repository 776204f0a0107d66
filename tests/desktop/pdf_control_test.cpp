// The PDF control: its zoom and page rules, loading, paging, zooming, its lock on the file
// shown, and the working copy read from the own file's region while it is filled.

#include "host/pdf_control.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPdfDocument>
#include <limits>

#include "base/document_control.h"
#include "document/pdf_view.h"
#include "document/region_source.h"
#include "posix/file_lock.h"
#include "posix/own_file.h"
#include "qt_host_fixture.h"

namespace zarqenta::desktop {
namespace {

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

TEST_F(QtHostTest, PdfControlLoadsAndPagesWithinTheDocument) {
  std::string path = WriteFile("three.pdf", MakePdf(3));
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  // The window hands out this control, typed, by its design name.
  EXPECT_EQ(&form.Me().Document("acropdf1"), static_cast<DocumentControl*>(&pdf));
  // Paging without a document does nothing.
  pdf.GoToFirstPage();
  pdf.GoToNextPage();
  pdf.GoToPage(2);
  EXPECT_EQ(pdf.CurrentPage(), 0);
  pdf.Load(DocumentFile{path});
  ASSERT_EQ(pdf.View().Document()->pageCount(), 3);
  EXPECT_EQ(pdf.CurrentPage(), 1);
  struct Step {
    const char* what;
    std::function<void()> go;
    int page;  // 0-based, as the view shows it
  } steps[] = {
      {"next", [&] { pdf.GoToNextPage(); }, 1},
      {"next", [&] { pdf.GoToNextPage(); }, 2},
      {"next at the last", [&] { pdf.GoToNextPage(); }, 2},
      {"previous", [&] { pdf.GoToPreviousPage(); }, 1},
      {"previous", [&] { pdf.GoToPreviousPage(); }, 0},
      {"previous at the first", [&] { pdf.GoToPreviousPage(); }, 0},
      {"last", [&] { pdf.GoToLastPage(); }, 2},
      {"first", [&] { pdf.GoToFirstPage(); }, 0},
      {"page 2", [&] { pdf.GoToPage(2); }, 1},
      {"a page past the end", [&] { pdf.GoToPage(2147483647); }, 2},
      {"page 0", [&] { pdf.GoToPage(0); }, 0},
      {"page 3", [&] { pdf.GoToPage(3); }, 2},
      {"the lowest page", [&] { pdf.GoToPage(-2147483647 - 1); }, 0},
  };
  for (const Step& s : steps) {
    s.go();
    EXPECT_EQ(pdf.View().CurrentPage(), s.page) << s.what;
    EXPECT_EQ(pdf.CurrentPage(), s.page + 1) << s.what;
  }
}

TEST_F(QtHostTest, PdfControlZoomsWithinItsRangeWhateverItIsSent) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  struct Case {
    float percent;
    double factor;
  } cases[] = {{120, 1.2},
               {-10, 0.1},
               {5000, 8.0},
               {250, 2.5},
               {std::numeric_limits<float>::quiet_NaN(), 2.5},  // no number: the zoom stays
               {std::numeric_limits<float>::infinity(), 8.0}};
  for (const Case& c : cases) {
    pdf.SetZoom(c.percent);
    EXPECT_NEAR(pdf.View().Zoom(), c.factor, 1e-6) << c.percent;
  }
  // Late-bound, the PDF control answers no document member: only what every control has.
  for (const char* gone : {"LoadFile", "setZoom", "gotoNextPage", "setDocumentPassword"}) {
    EXPECT_EQ(FailureOf([&] { pdf.Call(gone, {}); }), err::kNoSuchMember) << gone;
  }
  EXPECT_EQ(FailureOf([&] { Invoke(pdf, 16, {Value::Single(100)}); }), err::kNoSuchMember);
}

TEST_F(QtHostTest, PdfControlLoadFailuresCarryTheirNumbers) {
  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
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
    EXPECT_EQ(FailureOf([&] { pdf.Load(DocumentFile{c.path}); }), c.failure) << c.path;
    EXPECT_EQ(pdf.View().Document()->pageCount(), 0) << c.path;  // nothing is shown
  }
}

TEST_F(QtHostTest, ThePdfControlHoldsASharedLockWhileItShowsTheFile) {
  std::string path = WriteFile("shown.pdf", MakePdf(2));
  {
    RecordingForm form(ViewerLikeDesign());
    host_.windows.Show(form);
    form.Me().Document("AcroPDF1").Load(DocumentFile{path});
    EXPECT_FALSE(
        posix::FileLock::TryAcquire(path, posix::FileLock::Kind::Exclusive, false).has_value());
    EXPECT_TRUE(
        posix::FileLock::TryAcquire(path, posix::FileLock::Kind::Shared, false).has_value());
    host_.windows.Unload(form);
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
  Files& files = host_.files.FileTable();
  files.Open(kOwnFile, own, FileMode::Read);
  files.Open(kWorkingCopy, copy, FileMode::Write);
  host_.files.FillWorkingCopy(copy, static_cast<std::int64_t>(prefix.size()) + 1,
                              static_cast<std::int64_t>(document.size()), {});
  files.Close(kOwnFile);  // the fill reads through a descriptor of its own

  RecordingForm form(ViewerLikeDesign());
  host_.windows.Show(form);
  auto& pdf = static_cast<PdfControl&>(form.Me().Control("AcroPDF1"));
  const DocumentRegion region{static_cast<std::int64_t>(prefix.size()) + 1,
                              static_cast<std::int64_t>(document.size())};
  pdf.Load(region);
  EXPECT_EQ(pdf.View().Document()->pageCount(), 3);
  // The copy ends as the document alone, held shared by the program: readers may come.
  const testing_support::Bytes expected(document.begin(), document.end());
  EXPECT_TRUE(QTest::qWaitFor([&] { return testing_support::ReadFile(copy) == expected; }));
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return posix::FileLock::TryAcquire(copy, posix::FileLock::Kind::Shared, false).has_value();
  }));
  EXPECT_FALSE(
      posix::FileLock::TryAcquire(copy, posix::FileLock::Kind::Exclusive, false).has_value());

  // The region is read from the own file, whatever the copy holds, until the fill is stopped;
  // then there is no own file to read it through. The copy is read as itself.
  WriteFile("copy.pdf", "no document any more");
  pdf.Load(region);
  EXPECT_EQ(pdf.View().Document()->pageCount(), 3);
  EXPECT_EQ(FailureOf([&] { pdf.Load(DocumentFile{copy}); }), err::kInvalidFormat);
  host_.files.StopFillingWorkingCopy();
  EXPECT_EQ(FailureOf([&] { pdf.Load(region); }), err::kFileNotFound);
  EXPECT_EQ(pdf.View().Document()->pageCount(), 0);
  files.Close(kWorkingCopy);
}

TEST(RegionSource, ReadsExactlyTheRegionAskedForUntilCleared) {
  testing_support::TempFolder folder;
  const std::string file = folder / "file";
  testing_support::WriteFile(file, std::string("headREGIONtail"));
  RegionSource regions;
  EXPECT_EQ(regions.Open(DocumentRegion{5, 6}), nullptr);  // no own file yet
  regions.Set(posix::OpenFile(file, O_RDONLY));
  std::unique_ptr<QIODevice> device = regions.Open(DocumentRegion{5, 6});  // 1-based
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->isSequential());
  EXPECT_EQ(device->size(), 6);
  EXPECT_EQ(device->readAll(), QByteArray("REGION"));
  ASSERT_TRUE(device->seek(4));
  EXPECT_EQ(device->read(100), QByteArray("ON"));  // never past the region's end
  EXPECT_EQ(device->write("x", 1), -1);
  std::unique_ptr<QIODevice> whole = regions.Open(DocumentRegion{1, 14});
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->readAll(), QByteArray("headREGIONtail"));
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
  EXPECT_EQ(regions.Open(DocumentRegion{5, 6}), nullptr);
  // A device given out reads on after the source is cleared.
  ASSERT_TRUE(device->seek(0));
  EXPECT_EQ(device->read(4), QByteArray("REGI"));
}

}  // namespace
}  // namespace zarqenta::desktop

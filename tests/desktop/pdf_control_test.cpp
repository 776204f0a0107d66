// The PDF control: its zoom and page rules, loading, paging, zooming, its lock on the file
// shown, and the working copy read from the own file's region while it is filled.

#include "document/pdf_control.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPdfDocument>
#include <limits>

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

}  // namespace
}  // namespace zarqenta::desktop

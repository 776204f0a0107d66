// The PDF control's view on Qt's offscreen platform: every point of its pages in the colour the
// document gives it, at any zoom and scroll, within the cache's bound; tiles of a page that
// meet as the whole page; white, or another zoom's picture, until a tile arrives; the page the
// reader is on.

#include "document/pdf_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPdfDocument>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "bench/first_paint_report.h"
#include "document/page_tiles.h"
#include "document/tile_renderer.h"
#include "support/temp_folder.h"
#include "test_pdfs.h"

namespace zarqenta::desktop {
namespace {

using test_pdfs::CellColour;
using test_pdfs::CellPages;
using test_pdfs::CellPdf;

bool Near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

class PdfViewTest : public ::testing::Test {
 protected:
  // The view at the PDF control's size, showing a document of `pages`.
  void Show(const CellPages& pages) {
    pages_ = pages;
    const std::string path = folder_ / "cells.pdf";
    testing_support::WriteFile(path, CellPdf(pages));
    ASSERT_EQ(document_.load(QString::fromStdString(path)), QPdfDocument::Error::None);
    view_ = std::make_unique<PdfView>(nullptr);
    view_->resize(801, 553);
    view_->SetDocument(&document_);
    view_->show();
  }

  // Waits until the worker has nothing left to render and its last tile is in the cache.
  bool AwaitIdle() {
    const bool idle = QTest::qWaitFor([this] { return view_->RenderingDone(); }, 20000);
    QCoreApplication::processEvents();
    return idle;
  }

  // The tiles the cache holds, by page, at the view's scale (as the tile of (0, 0) at the top
  // left of page 0 tells it) or at any other.
  std::map<int, std::vector<TileKey>> HeldTiles(bool atViewScale) const {
    std::map<int, std::vector<TileKey>> held;
    view_->Cache().ForEach([&](const TileKey& key, const TileCache::Entry&) {
      if ((key.scale == ViewScale()) == atViewScale) held[key.page].push_back(key);
    });
    return held;
  }
  std::int64_t ViewScale() const {
    return std::llround(view_->Scale() * view_->viewport()->devicePixelRatioF() * 1e6);
  }

  // Paints until a paint has shown every tile in view rendered.
  bool AwaitRendered() {
    return QTest::qWaitFor(
        [this] {
          view_->viewport()->repaint();
          return view_->ShowsRenderedPage();
        },
        20000);
  }

  void ScrollTo(QPoint at) {
    view_->horizontalScrollBar()->setValue(at.x());
    view_->verticalScrollBar()->setValue(at.y());
  }

  // The colour the view must show at `at` in its viewport: the view's dark around the pages, the
  // cell's on a page; none within `edge` pixels of a page's or a cell's edge.
  std::optional<QColor> Expected(QPoint at, double edge) const {
    const QPoint point =
        at + QPoint(view_->horizontalScrollBar()->value(), view_->verticalScrollBar()->value());
    const PageLayout& layout = view_->Layout();
    const auto [first, last] = layout.PagesIn(QRect(point, QSize(1, 1)));
    for (int page = first; page <= last; ++page) {
      const QRect rect = layout.PageRect(page);
      if (!rect.adjusted(-2, -2, 2, 2).contains(point)) continue;
      if (!rect.adjusted(2, 2, -2, -2).contains(point)) return std::nullopt;
      const double pixelsPerCell = pages_.cell * view_->PixelsPerPoint() * view_->Zoom();
      const double x = (point.x() - rect.x() + 0.5) / pixelsPerCell;
      const double y = (point.y() - rect.y() + 0.5) / pixelsPerCell;
      const double margin = edge / pixelsPerCell;
      if (x - std::floor(x) < margin || std::ceil(x) - x < margin) return std::nullopt;
      if (y - std::floor(y) < margin || std::ceil(y) - y < margin) return std::nullopt;
      return CellColour(static_cast<int>(x) + page * pages_.pageShift, static_cast<int>(y));
    }
    // Between the pages and around them: near a page's edge, either.
    for (int page = std::max(first - 1, 0); page <= std::min(last + 1, layout.PageCount() - 1);
         ++page) {
      if (layout.PageRect(page).adjusted(-2, -2, 2, 2).contains(point)) return std::nullopt;
    }
    return view_->palette().color(QPalette::Dark);
  }

  // The points every few pixels across the view that show something else than they must, told.
  std::string Mismatches(double edge, int tolerance) const {
    const QImage shown = view_->viewport()->grab().toImage();
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < shown.height(); y += 5) {
      for (int x = 0; x < shown.width(); x += 5) {
        const std::optional<QColor> expected = Expected(QPoint(x, y), edge);
        if (!expected) continue;
        const QColor got = shown.pixelColor(x, y);
        if (Near(got, *expected, tolerance)) continue;
        if (count++ < 3) {
          out << "(" << x << "," << y << ") shows " << got.name().toStdString() << ", not "
              << expected->name().toStdString() << "; ";
        }
      }
    }
    if (count > 0) out << count << " points wrong";
    return out.str();
  }

  testing_support::TempFolder folder_{"zarqenta-view"};
  QPdfDocument document_;
  CellPages pages_;
  std::unique_ptr<PdfView> view_;
};

TEST_F(PdfViewTest, EveryPointShowsItsColourAtAnyZoomAndScrollWithinTheCachesBound) {
  struct Case {
    const char* what;
    CellPages pages;
    double zoom;
    QPoint scroll;
  } cases[] = {
      {"two small pages at 100 %", {2, 200, 150, 10}, 1.0, QPoint(0, 0)},
      {"four letter pages at 10 %", {4, 612, 792, 50}, 0.1, QPoint(0, 0)},
      {"a letter page at 100 %, over the gap to the next", {2, 612, 792, 20}, 1.0, QPoint(0, 800)},
      {"letter pages at 800 %, inside the second", {3, 612, 792, 9}, 8.0, QPoint(1500, 10100)},
      {"a page of 14400 points at 100 %", {1, 14400, 14400, 300}, 1.0, QPoint(7000, 9000)},
      {"a page of 14400 points at 800 %", {1, 14400, 14400, 30}, 8.0, QPoint(70003, 90001)},
  };
  for (const Case& c : cases) {
    Show(c.pages);
    // What is in view alone: the tiles rendered ahead are tested below.
    view_->SetPrefetch(false);
    view_->SetZoom(c.zoom);
    ScrollTo(c.scroll);
    ASSERT_TRUE(AwaitRendered()) << c.what;
    EXPECT_EQ(Mismatches(1.5, 8), "") << c.what;
    // Only what is in view was rendered: at most three by three squares, or pages whole.
    EXPECT_LE(view_->Cache().Bytes(),
              std::max<std::size_t>(9 * PageTiles::kSide * PageTiles::kSide * 4,
                                    4 * PageTiles::kWholePagePixels * 4))
        << c.what;
    EXPECT_LE(view_->Cache().Bytes(), view_->Cache().Bound()) << c.what;
  }
}

TEST_F(PdfViewTest, TheTilesOfAPageMeetAsThePageRenderedWhole) {
  Show({1, 300, 200, 7});
  const QSize pageSize(510, 340);  // at 1.7 pixels to a point
  const QImage whole =
      RenderTile(document_, TileJob{Tile{{}, QRect(QPoint(), pageSize)}, pageSize});
  ASSERT_EQ(whole.size(), pageSize);
  const std::vector<Tile> tiles = PageTiles(0, 1, pageSize, 100, 0).In(QRect(QPoint(), pageSize));
  ASSERT_EQ(tiles.size(), 6u * 4u);
  for (const Tile& tile : tiles) {
    const QImage image = RenderTile(document_, TileJob{tile, pageSize});
    ASSERT_EQ(image.size(), tile.area.size());
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (!Near(image.pixelColor(x, y), whole.pixelColor(tile.area.topLeft() + QPoint(x, y)),
                  40)) {
          ++wrong;
        }
      }
    }
    EXPECT_LE(wrong, image.width() * image.height() / 200)
        << "tile at " << tile.area.x() << "," << tile.area.y();
  }
}

TEST_F(PdfViewTest, UntilAPieceArrivesThePageIsWhiteOrWhatAnotherZoomShowedOfIt) {
  Show({2, 200, 150, 10});
  // Nothing has come back from the worker before the event loop runs.
  const QImage first = view_->viewport()->grab().toImage();
  const QRect page = view_->Layout().PageRect(0).adjusted(2, 2, -2, -2);
  for (int y = page.top(); y <= page.bottom(); y += 3) {
    for (int x = page.left(); x <= page.right(); x += 3) {
      ASSERT_EQ(first.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    }
  }
  EXPECT_FALSE(view_->ShowsRenderedPage());
  ASSERT_TRUE(AwaitRendered());
  // A new zoom shows the page as it was, scaled, until its own tiles arrive; then only those
  // are kept.
  view_->SetZoom(1.5);
  EXPECT_EQ(Mismatches(3, 24), "");
  EXPECT_FALSE(view_->ShowsRenderedPage());
  ASSERT_TRUE(AwaitRendered());
  EXPECT_EQ(view_->Cache().Count(), 2u);  // the two pages in view, whole
  // A document closed leaves nothing to show.
  document_.close();
  EXPECT_EQ(view_->Layout().PageCount(), 0);
  EXPECT_EQ(view_->Cache().Count(), 0u);
}

TEST_F(PdfViewTest, TheReaderIsOnThePageGoneToOrTheOneScrolledTo) {
  // Ten letter pages at 20 %: 211 pixels high, shorter than two fifths of the view, so that
  // the page gone to is not the one under the line.
  Show({10, 612, 792, 100});
  view_->SetZoom(0.2);
  const PageLayout& layout = view_->Layout();
  ASSERT_LT(layout.PageRect(0).height(), 553 * 2 / 5);
  view_->GoToPage(1);
  EXPECT_EQ(view_->CurrentPage(), 1);
  EXPECT_EQ(view_->verticalScrollBar()->value(), layout.PageRect(1).top());
  view_->GoToPage(9);  // as far as the document reaches
  EXPECT_EQ(view_->CurrentPage(), 9);
  EXPECT_EQ(view_->verticalScrollBar()->value(), view_->verticalScrollBar()->maximum());
  view_->GoToPage(10);  // no such page
  EXPECT_EQ(view_->CurrentPage(), 9);
  // Scrolled by the reader, the page under the line.
  view_->verticalScrollBar()->setValue(layout.PageRect(3).top());
  EXPECT_EQ(view_->CurrentPage(), layout.PageAt(QRect(0, layout.PageRect(3).top(), 1, 553)));
  EXPECT_EQ(view_->CurrentPage(), 4);
}

TEST_F(PdfViewTest, AZoomKeepsThePlaceUnderTheMiddleOrUnderThePointer) {
  Show({113, 612, 792, 100});
  struct Case {
    const char* what;
    int page;  // 0-based, gone to first
    double from, to;
    std::optional<QPoint> pointer;  // a Ctrl+wheel's, in the viewport
  };
  const Case cases[] = {
      {"one step in on page 100", 99, 1.0, 1.1, std::nullopt},
      {"out to half", 99, 1.0, 0.5, std::nullopt},
      {"in from far out", 40, 0.3, 2.0, std::nullopt},
      {"the wheel, under the pointer", 60, 1.0, 1.5, QPoint(150, 90)},
      {"the wheel, out", 60, 2.0, 1.2, QPoint(600, 400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view_->SetZoom(c.from);
    view_->GoToPage(c.page);
    view_->ScrollBy(0, 120);
    const QPoint at = c.pointer.value_or(view_->ShownArea().center() - view_->viewport()->pos());
    const std::optional<PagePoint> before = view_->PlaceAt(at);
    ASSERT_TRUE(before.has_value());
    if (c.pointer) {
      view_->onCtrlWheel = [&](int notches) {
        EXPECT_EQ(notches, 1);
        view_->SetZoom(c.to);
        return true;
      };
      QWheelEvent wheel(*c.pointer, view_->viewport()->mapToGlobal(*c.pointer), QPoint(),
                        QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                        false);
      QApplication::sendEvent(view_->viewport(), &wheel);
      view_->onCtrlWheel = nullptr;
    } else {
      view_->SetZoom(c.to);
    }
    ASSERT_EQ(view_->Zoom(), c.to);
    const std::optional<PagePoint> after = view_->PlaceAt(at);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->page, before->page);
    // Across, where the page is narrower than the view or the scroll stops at its end, the
    // place cannot stay.
    const QScrollBar* across = view_->horizontalScrollBar();
    if (across->value() > across->minimum() && across->value() < across->maximum()) {
      EXPECT_NEAR(after->point.x(), before->point.x(), 1.5 / view_->Scale() + 0.01);
    }
    EXPECT_NEAR(after->point.y(), before->point.y(), 1.5 / view_->Scale() + 0.01);
    // The reader is on the page in view, as the overlay and the next page go by.
    EXPECT_EQ(view_->CurrentPage(),
              view_->Layout().PageAt(QRect(view_->horizontalScrollBar()->value(),
                                           view_->verticalScrollBar()->value(), 1,
                                           view_->viewport()->height())));
    EXPECT_NEAR(view_->CurrentPage(), c.page, 1);
  }
}

TEST_F(PdfViewTest, AViewItsContainerClipsScrollsToEveryPartOfThePagesCentredInWhatShows) {
  // The control larger than the box that holds it, as the viewer's design has it.
  QWidget box;
  box.resize(700, 480);
  const std::string path = folder_ / "cells.pdf";
  pages_ = {3, 612, 792, 24};
  testing_support::WriteFile(path, CellPdf(pages_));
  ASSERT_EQ(document_.load(QString::fromStdString(path)), QPdfDocument::Error::None);
  view_ = std::make_unique<PdfView>(&box);
  view_->setGeometry(0, 0, 801, 553);
  view_->SetDocument(&document_);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  const QRect shown = view_->ShownArea();
  ASSERT_EQ(shown.right(), 699);
  ASSERT_EQ(shown.bottom(), 479);
  // Scrolled as far as it goes, right and down: the last page's right and bottom edges, and the
  // margin past them, are inside what shows.
  ScrollTo(QPoint(view_->horizontalScrollBar()->maximum(), view_->verticalScrollBar()->maximum()));
  const QRectF last =
      view_->ViewportRect(2, QRectF(0, 0, 612, 792)).translated(view_->viewport()->pos());
  EXPECT_LE(last.right() + PageLayout::kMargin, shown.right() + 1.0);
  EXPECT_LE(last.bottom() + PageLayout::kMargin, shown.bottom() + 1.0);
  EXPECT_GE(last.right() + PageLayout::kMargin, shown.right() - 1.0) << "no further than that";
  // Read from the screen: the page's bottom right cell is there.
  ASSERT_TRUE(AwaitRendered());
  const QImage shot = box.grab().toImage();
  const int columns = static_cast<int>(std::ceil(612 / 24.0)) - 1;
  const int rows = static_cast<int>(std::ceil(792 / 24.0)) - 1;
  const QPoint corner = (last.bottomRight() - QPointF(4, 4)).toPoint();
  EXPECT_TRUE(Near(shot.pixelColor(corner), CellColour(columns, rows), 12))
      << shot.pixelColor(corner).name().toStdString();

  // A box wider than the page: the page is centred in what shows, not in the whole control.
  box.resize(1000, 480);
  view_->setGeometry(0, 0, 1400, 553);
  QCoreApplication::processEvents();
  const QRect wide = view_->ShownArea();
  ASSERT_EQ(wide.right(), 999);
  const QRectF page =
      view_->ViewportRect(0, QRectF(0, 0, 612, 792)).translated(view_->viewport()->pos());
  EXPECT_NEAR(page.center().x(), QRectF(wide).center().x(), 1.5);
  EXPECT_EQ(view_->horizontalScrollBar()->maximum(), 0);
  view_.reset();
}

TEST_F(PdfViewTest, AFitKeepsThePageAsWideAsTheViewOrWholeInItAsTheViewChanges) {
  Show({5, 612, 792, 100});
  view_->GoToPage(2);
  auto shownPage = [this] {
    return view_->ViewportRect(view_->CurrentPage(), QRectF(0, 0, 612, 792))
        .translated(view_->viewport()->pos());
  };
  const QSize sizes[] = {{801, 553}, {500, 700}, {1200, 400}};
  view_->SetFit(PdfView::Fit::Width);
  for (const QSize size : sizes) {
    SCOPED_TRACE(size.width());
    view_->resize(size);
    QCoreApplication::processEvents();
    const QRect shown = view_->ShownArea() & view_->viewport()->geometry();
    EXPECT_NEAR(shownPage().width() + 2 * PageLayout::kMargin, shown.width(), 2.0);
    EXPECT_EQ(view_->horizontalScrollBar()->maximum(), 0) << "nothing to scroll across";
    EXPECT_EQ(view_->CurrentPage(), 2);
  }
  view_->SetFit(PdfView::Fit::Page);
  for (const QSize size : sizes) {
    SCOPED_TRACE(size.width());
    view_->resize(size);
    QCoreApplication::processEvents();
    view_->GoToPage(2);
    const QRect shown = view_->ShownArea() & view_->viewport()->geometry();
    EXPECT_TRUE(QRectF(shown).adjusted(-1, -1, 1, 1).contains(shownPage()));
    // As large as that allows: it meets the shown area's sides or its height.
    EXPECT_TRUE(std::abs(shownPage().width() + 2 * PageLayout::kMargin - shown.width()) <= 2 ||
                std::abs(shownPage().height() + PageLayout::kMargin + PageLayout::kSpacing -
                         shown.height()) <= 2);
  }
  // Another zoom ends the fit.
  view_->SetZoom(1.0);
  view_->resize(700, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(view_->Zoom(), 1.0);
  EXPECT_EQ(view_->CurrentFit(), PdfView::Fit::None);
}

TEST_F(PdfViewTest, TheFirstPaintReportGoesOutOnceAPaintHasShownThePageRendered) {
  FirstPaintReport report("1");
  Show({1, 200, 150, 10});
  report.Watch(*view_);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(AwaitRendered());
  for (int i = 0; i < 3; ++i) {
    view_->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written.find("first-paint "), 0u) << written;
  EXPECT_EQ(written.find("first-paint ", 1), std::string::npos) << written;
}

// Prefetch: after the reader goes to a page, the worker renders what Page Down and Page Up would
// show there, so the page turned to is in its first paint, as the document draws it.
TEST_F(PdfViewTest, ThePagesBeforeAndAfterAreRenderedAheadAndShowInTheTurnsFirstPaint) {
  for (double zoom : {1.0, 4.0, 8.0}) {
    SCOPED_TRACE(zoom);
    Show({6, 612, 792, 9, 3});
    view_->SetZoom(zoom);
    view_->GoToPage(2);
    ASSERT_TRUE(AwaitRendered());
    ASSERT_TRUE(AwaitIdle());
    const std::map<int, std::vector<TileKey>> held = HeldTiles(true);
    ASSERT_TRUE(held.contains(1));
    ASSERT_TRUE(held.contains(3));
    EXPECT_TRUE(HeldTiles(false).empty());
    EXPECT_LE(view_->Cache().Bytes(), view_->Cache().Bound());
    // Each tile rendered ahead is its page's, at its place, as a render of its own gives it.
    int compared = 0;
    view_->Cache().ForEach([&](const TileKey& key, const TileCache::Entry& entry) {
      if (key.page != 1 && key.page != 3) return;
      const QImage direct = RenderTile(document_, TileJob{Tile{key, entry.area}, entry.pageSize});
      ASSERT_EQ(direct.size(), entry.image.size());
      EXPECT_EQ(direct, entry.image)
          << "page " << key.page << " tile " << key.column << "," << key.row;
      ++compared;
    });
    EXPECT_GT(compared, 0);
    // Page Down, Page Up and Page Up again: each page turned to shows whole in the first paint
    // after the turn, with no event loop in between to bring a tile, and as the page is.
    for (int page : {3, 2, 1}) {
      if (page == 1) {
        ASSERT_TRUE(AwaitIdle());  // from page 2 again, its neighbours asked for
      }
      view_->GoToPage(page);
      view_->viewport()->repaint();
      EXPECT_TRUE(view_->ShowsRenderedPage()) << "page " << page + 1;
      EXPECT_EQ(Mismatches(1.5, 8), "") << "page " << page + 1;
      ASSERT_TRUE(AwaitIdle());
    }
  }
}

TEST_F(PdfViewTest, ANewZoomDropsWhatWasRenderedAheadAtTheOldOne) {
  Show({6, 612, 792, 9, 3});
  view_->SetZoom(4.0);
  view_->GoToPage(2);
  ASSERT_TRUE(AwaitRendered());
  // The tiles ahead are still being asked for as the zoom changes.
  view_->SetZoom(2.0);
  ASSERT_TRUE(AwaitRendered());
  ASSERT_TRUE(AwaitIdle());
  EXPECT_TRUE(HeldTiles(false).empty());
  const std::map<int, std::vector<TileKey>> held = HeldTiles(true);
  EXPECT_TRUE(held.contains(1));
  EXPECT_TRUE(held.contains(3));
}

TEST_F(PdfViewTest, RenderingAheadStaysWithinTheCachesBoundAndNeverLetsGoOfWhatIsInView) {
  // A cache with room for what is in view no more than kCacheScreens times over, at 800 %: the
  // next page's top still fits beside what is in view.
  Show({6, 612, 792, 9, 3});
  view_->SetLeastCacheBytes(1 << 20);
  view_->SetZoom(8.0);
  std::size_t most = 0;
  view_->onPainted = [&] { most = std::max(most, view_->Cache().Bytes()); };
  for (int page : {1, 2, 3, 2, 4}) {
    SCOPED_TRACE(page);
    view_->GoToPage(page);
    ASSERT_TRUE(AwaitRendered());
    ASSERT_TRUE(AwaitIdle());
    most = std::max(most, view_->Cache().Bytes());
    EXPECT_LE(most, view_->Cache().Bound());
    EXPECT_LT(view_->Cache().Bound(), std::size_t{64} << 20);
    // Still all in view, with no event loop to bring any back.
    view_->viewport()->repaint();
    EXPECT_TRUE(view_->ShowsRenderedPage());
    EXPECT_TRUE(HeldTiles(true).contains(page + 1));
  }
}

// A long read at 100 %, turned faster than the view settles: the cache never holds more than its
// bound, which in the control's size is its least (a few pages, not the pages read), and within
// it what Page Down and Page Up would show is still rendered ahead.
TEST_F(PdfViewTest, ALongReadHoldsNoMoreThanTheBoundAndStillShowsEachPageInTheTurnsFirstPaint) {
  Show({60, 612, 792, 36, 1});
  std::size_t most = 0;
  const auto note = [&] {
    most = std::max(most, view_->Cache().Bytes());
    EXPECT_LE(view_->Cache().Bytes(), view_->Cache().Bound());
  };
  view_->onPainted = note;
  ASSERT_TRUE(AwaitRendered());
  ASSERT_TRUE(AwaitIdle());
  for (int page = 1; page < 50; ++page) {
    SCOPED_TRACE(page);
    view_->GoToPage(page);
    view_->viewport()->repaint();
    EXPECT_TRUE(view_->ShowsRenderedPage());
    ASSERT_TRUE(AwaitIdle());
    note();
    EXPECT_TRUE(HeldTiles(true).contains(page - 1));
    EXPECT_TRUE(HeldTiles(true).contains(page + 1));
  }
  // Fifty pages read, each rendered whole: what stayed is the cache's least, a few pages' worth,
  // however many were read.
  EXPECT_LE(most, PdfView::kCacheBytes);
}

// A long read: once the reader stays on a page, the cache holds what is in view and ahead alone,
// however many pages were turned before.
TEST_F(PdfViewTest, AReaderWhoStaysLeavesOnlyWhatIsInViewAndAheadInTheCache) {
  Show({40, 612, 792, 36, 1});
  std::size_t most = 0;
  for (int page = 1; page < 30; ++page) {
    view_->GoToPage(page);
    ASSERT_TRUE(AwaitRendered());
    most = std::max(most, view_->Cache().Count());
  }
  ASSERT_GT(most, 4u);  // while turning, pages gone by are still held
  ASSERT_TRUE(AwaitIdle());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        bool others = false;
        view_->Cache().ForEach([&](const TileKey& key, const TileCache::Entry&) {
          others = others || key.page < 28 || key.page > 30;
        });
        return !others;
      },
      PdfView::kSettledMs * 5));
  // In view and ahead are kept: the page turned to next shows in its first paint.
  view_->GoToPage(30);
  view_->viewport()->repaint();
  EXPECT_TRUE(view_->ShowsRenderedPage());
}

// Pages of two sizes: the first `portrait` pages letter upright, the rest letter on its side.
std::string TwoSizesPdf(int portrait, int landscape) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int page = 0; page < portrait + landscape; ++page) {
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") +
                      (page < portrait ? "[0 0 612 792]" : "[0 0 792 612]") + " >>");
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(portrait + landscape) + " >>";
  return test_pdfs::PdfOf(objects);
}

TEST_F(PdfViewTest, ALongDocumentIsMeasuredAfterItShowsAndThePageInViewStaysPut) {
  // More upright pages than are measured at once, then many more on their side.
  const int portrait = PdfView::kPagesMeasuredAtOnce + 16, landscape = 220;
  const std::string path = folder_ / "long.pdf";
  testing_support::WriteFile(path, TwoSizesPdf(portrait, landscape));
  ASSERT_EQ(document_.load(QString::fromStdString(path)), QPdfDocument::Error::None);
  view_ = std::make_unique<PdfView>(nullptr);
  view_->resize(801, 553);
  view_->SetDocument(&document_);
  view_->show();
  const PageLayout& layout = view_->Layout();
  // Every page has a place at once; the ones not measured yet are taken as the last measured.
  ASSERT_EQ(layout.PageCount(), portrait + landscape);
  const int last = portrait + landscape - 1;
  EXPECT_GT(layout.PageRect(last).height(), layout.PageRect(last).width());
  // The reader goes far down before the measuring is through: among the pages on their side,
  // taken to be upright for now.
  const int far = 200;
  view_->GoToPage(far);
  const int top = layout.PageRect(far).top();
  const int offset = view_->verticalScrollBar()->value() - top;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return layout.PageRect(last).width() > layout.PageRect(last).height(); }, 20000));
  EXPECT_LT(layout.PageRect(portrait).height(), layout.PageRect(portrait).width());
  EXPECT_GT(layout.PageRect(portrait - 1).height(), layout.PageRect(portrait - 1).width());
  // The pages above it are shorter now, yet the page gone to is where it was in the view, and
  // still the reader's.
  EXPECT_LT(layout.PageRect(far).top(), top);
  EXPECT_EQ(view_->verticalScrollBar()->value() - layout.PageRect(far).top(), offset);
  EXPECT_EQ(view_->CurrentPage(), far);
}

}  // namespace
}  // namespace zarqenta::desktop

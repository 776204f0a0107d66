// The PDF view's geometry: where the pages stand, which ones a view meets and which page the
// reader is on; the tiles a page is cut into and those an area meets.

#include "document/page_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/page_tiles.h"

namespace zarqenta::desktop {
namespace {

// In points; at kScreen this is 816 x 1056 pixels, the page size most of the layout cases expect.
const QSizeF kLetter(612, 792);
constexpr double kScreen = 96.0 / 72.0;  // logical pixels to a point on a 96 dpi screen

// The expected numbers come from a margin of 6 pixels at the left, right and top, 3 pixels between
// pages and 9 below the last. Two letter pages at 100 % put the second at 6 + 1056 + 3 = 1065 and
// end the document at 1065 + 1056 + 9 = 2130. In a view of 1001 the page starts at (1001 - 816) /
// 2, cut to 92, while the document's width stays 816 + 12 = 828.
TEST(PageLayout, PagesStandOneUnderTheOtherCentredBetweenMargins) {
  struct Case {
    const char* what;
    std::vector<QSizeF> points;
    double pixelsPerPoint;
    int viewWidth;
    std::vector<QRect> pages;
    QSize document;
  } cases[] = {
      {"letter pages wider than the view, at 100 %",
       {kLetter, kLetter},
       kScreen,
       801,
       {QRect(6, 6, 816, 1056), QRect(6, 1065, 816, 1056)},
       QSize(828, 2130)},
      {"a view wider than the pages centres them in it",
       {kLetter},
       kScreen,
       1001,
       {QRect(92, 6, 816, 1056)},
       QSize(828, 1071)},
      {"a narrow page is centred in the width of the widest",
       {kLetter, QSizeF(306, 396)},
       1.0,
       500,
       {QRect(6, 6, 612, 792), QRect(159, 801, 306, 396)},
       QSize(624, 1206)},
      {"sizes round to the nearest pixel",
       {kLetter},
       kScreen * 1.1,
       801,
       {QRect(6, 6, 898, 1162)},
       QSize(910, 1177)},
      {"no pages", {}, kScreen, 801, {}, QSize(12, 12)},
  };
  for (const Case& c : cases) {
    const PageLayout layout(c.points, c.pixelsPerPoint, c.viewWidth);
    // An assertion that ends the test, since the loop below indexes the expected pages by the
    // layout's own count.
    ASSERT_EQ(layout.PageCount(), static_cast<int>(c.pages.size())) << c.what;
    for (int page = 0; page < layout.PageCount(); ++page) {
      EXPECT_EQ(layout.PageRect(page), c.pages[page]) << c.what << ", page " << page;
    }
    EXPECT_EQ(layout.DocumentSize(), c.document) << c.what;
  }
}

// The reader's line lies above the middle of the view: 120 pixels high, a view at 58 still gives
// page 0 and one at 62 gives page 1, which starts at 109, so the line is 47 to 50 pixels down. A
// line in a gap counts for the page above it, and one below the last page for the last. Only
// heights decide which pages are met, so a view beside the pages meets them too.
TEST(PageLayout, AViewMeetsThePagesAtItsHeightAndTheReaderIsOnTheOneUnderItsLine) {
  // Pages of 100 pixels: page 0 from 6 to 105, page 1 from 109 to 208, page 2 from 212 to 311.
  const PageLayout layout({QSizeF(50, 100), QSizeF(100, 100), QSizeF(50, 100)}, 1.0, 300);
  struct Case {
    const char* what;
    QRect view;
    std::pair<int, int> pages;
    int reader;
  } cases[] = {
      {"the top of the document", QRect(0, 0, 300, 50), {0, 0}, 0},
      {"across the first gap", QRect(0, 100, 300, 20), {0, 1}, 0},
      {"in the gap alone", QRect(0, 106, 300, 3), {0, -1}, 0},
      {"the line in the gap", QRect(0, 58, 300, 120), {0, 1}, 0},
      {"the line on the second page", QRect(0, 62, 300, 120), {0, 1}, 1},
      {"everything", QRect(0, 0, 300, 400), {0, 2}, 1},
      {"below the last page", QRect(0, 330, 300, 100), {3, 2}, 2},
      {"sideways past the narrow pages", QRect(200, 150, 10, 100), {1, 2}, 1},
  };
  for (const Case& c : cases) {
    const auto [first, last] = layout.PagesIn(c.view);
    // First greater than last means that no page is met; just that order is checked, not the two
    // numbers.
    if (c.pages.first > c.pages.second) {
      EXPECT_GT(first, last) << c.what;
    } else {
      EXPECT_EQ(first, c.pages.first) << c.what;
      EXPECT_EQ(last, c.pages.second) << c.what;
    }
    EXPECT_EQ(layout.PageAt(c.view), c.reader) << c.what;
  }
  // With no pages there is no page to be on, hence -1 rather than 0.
  EXPECT_EQ(PageLayout().PageAt(QRect(0, 0, 100, 100)), -1);
}

// Tiles come row by row, left to right, and those at the right and bottom edges are cut to the
// page: of 2000 x 1100 the last one starts at 1536, 1024 and keeps 464 x 76.
TEST(PageTiles, ASmallPageIsOnePieceALargeOneSquaresCutAtItsEdges) {
  struct Case {
    const char* what;
    QSize page;
    QRect area;
    std::vector<QRect> tiles;
  } cases[] = {
      {"a small page whole, whatever part is shown",
       QSize(816, 1056),
       QRect(100, 500, 10, 10),
       {QRect(0, 0, 816, 1056)}},
      {"one square", QSize(2000, 3000), QRect(10, 10, 100, 100), {QRect(0, 0, 512, 512)}},
      {"across a corner",
       QSize(2000, 3000),
       QRect(500, 500, 20, 20),
       {QRect(0, 0, 512, 512), QRect(512, 0, 512, 512), QRect(0, 512, 512, 512),
        QRect(512, 512, 512, 512)}},
      {"cut at the right and bottom edges",
       QSize(2000, 1100),
       QRect(1990, 1090, 50, 50),
       {QRect(1536, 1024, 464, 76)}},
      {"off the page", QSize(2000, 3000), QRect(2000, 0, 10, 10), {}},
  };
  for (const Case& c : cases) {
    const PageTiles tiles(3, 1333333, c.page);
    const std::vector<Tile> in = tiles.In(c.area);
    ASSERT_EQ(in.size(), c.tiles.size()) << c.what;
    for (std::size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(in[i].area, c.tiles[i]) << c.what << ", tile " << i;
      EXPECT_EQ(in[i].key.page, 3) << c.what;
      EXPECT_EQ(in[i].key.scale, 1333333) << c.what;
      // Column and row count squares of 512 from the page's corner, so x 1536 is column 3; a page
      // kept whole is column 0, row 0.
      EXPECT_EQ(in[i].key.column, c.tiles[i].x() / 512) << c.what;
      EXPECT_EQ(in[i].key.row, c.tiles[i].y() / 512) << c.what;
    }
  }
}

// The side is 14400 * 4 / 3 * 8 = 153600 pixels, or 300 tiles each way. The view at 511, 511 is
// the worst case: it covers 511 to 1311 across and 511 to 1063 down, touching three columns and
// three rows.
TEST(PageTiles, WhatAScreenShowsOfAHugePageAtTheHighestZoomIsAFewTiles) {
  // A page of 14400 points square at 800 % on a 96 dpi screen, a view of 801 x 553 anywhere.
  const int side = static_cast<int>(14400 * kScreen * 8);
  const PageTiles tiles(0, 10666667, QSize(side, side));
  EXPECT_FALSE(tiles.Whole());
  for (const QPoint at : {QPoint(0, 0), QPoint(511, 511), QPoint(side - 801, side - 553),
                          QPoint(side / 2 + 300, side / 3 + 77)}) {
    const std::vector<Tile> in = tiles.In(QRect(at, QSize(801, 553)));
    // At most three columns of 512 pixels across 801, three rows across 553.
    EXPECT_LE(in.size(), 3u * 3u) << at.x() << "," << at.y();
    // Summed in 64 bits because the whole page, about 23.6 thousand million pixels, would overflow
    // an int if it ever came back as one tile.
    std::int64_t pixels = 0;
    for (const Tile& tile : in) pixels += std::int64_t(tile.area.width()) * tile.area.height();
    EXPECT_LE(pixels, 3 * 3 * 512 * 512) << at.x() << "," << at.y();
  }
}

}  // namespace
}  // namespace zarqenta::desktop

#pragma once

// The tiles a page is rendered in at one scale. A page small enough is one tile, the whole
// page, rendered as QtPdf renders it in one go; a larger one is cut into squares, and only those
// the view shows are rendered, so the cost of a page on screen stays bounded however large the
// page or the zoom. Sizes in device pixels of the page at that scale, (0, 0) its top left.

#include <QRect>
#include <QSize>
#include <compare>
#include <cstdint>
#include <vector>

namespace zarqenta::desktop {

// One tile: its page, the scale it is rendered at (device pixels to a point, in millionths),
// and its column and row.
struct TileKey {
  int page = 0;
  std::int64_t scale = 0;
  int column = 0;
  int row = 0;
  auto operator<=>(const TileKey&) const = default;
};

struct Tile {
  TileKey key;
  QRect area;  // within the page
};

class PageTiles {
 public:
  // The side of a square tile, and the most pixels a page may have to be rendered whole.
  static constexpr int kSide = 512;
  static constexpr std::int64_t kWholePagePixels = 1536 * 1024;

  // The page `page`, `size` device pixels at the scale `scale`. `side` and `wholePagePixels`
  // are for tests.
  PageTiles(int page, std::int64_t scale, QSize size, int side = kSide,
            std::int64_t wholePagePixels = kWholePagePixels);

  bool Whole() const { return whole_; }
  QSize PageSize() const { return size_; }
  // The tiles `area` meets, row by row.
  std::vector<Tile> In(const QRect& area) const;

 private:
  int page_;
  std::int64_t scale_;
  QSize size_;
  int side_;
  bool whole_;
};

}  // namespace zarqenta::desktop

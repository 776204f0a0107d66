/*
 * Cuts the asked part of a page into tiles on a grid fixed to the page's corner, so overlapping
 * areas share equal keys.
 */
#include "document/page_tiles.h"

#include <algorithm>

namespace zarqenta::desktop {

PageTiles::PageTiles(int page, std::int64_t scale, QSize size, int side,
                     std::int64_t wholePagePixels)
    : page_(page),
      scale_(scale),
      size_(size),
      side_(side),
      whole_(static_cast<std::int64_t>(size.width()) * size.height() <= wholePagePixels) {}

std::vector<Tile> PageTiles::In(const QRect& area) const {
  const QRect page(QPoint(), size_);
  const QRect met = area.intersected(page);
  if (met.isEmpty()) return {};
  // The whole page whatever part is met, so scrolling does not change the key.
  if (whole_) return {Tile{TileKey{page_, scale_, 0, 0}, page}};
  std::vector<Tile> tiles;
  for (int row = met.top() / side_; row <= met.bottom() / side_; ++row) {
    for (int column = met.left() / side_; column <= met.right() / side_; ++column) {
      const QRect square(column * side_, row * side_, side_, side_);
      // Edge squares are clipped: at side 512, a page 1100 pixels wide ends in a column 76 wide.
      tiles.push_back(Tile{TileKey{page_, scale_, column, row}, square.intersected(page)});
    }
  }
  return tiles;
}

}  // namespace zarqenta::desktop

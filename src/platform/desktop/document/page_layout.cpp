/*
 * Stacks the pages once, in the constructor, and answers lookups by binary search, which works
 * because tops and bottoms only grow down the list.
 */
#include "document/page_layout.h"

#include <algorithm>

namespace zarqenta::desktop {

PageLayout::PageLayout(const std::vector<QSizeF>& pointSizes, double pixelsPerPoint,
                       int viewWidth) {
  pages_.reserve(pointSizes.size());
  int widest = 0;
  for (const QSizeF& points : pointSizes) {
    const QSize size = (points * pixelsPerPoint).toSize();
    widest = std::max(widest, size.width());
    pages_.emplace_back(QPoint(), size);
  }
  const int width = widest + 2 * kMargin;
  // Centring uses the view's width but size_ does not: a 600 pixel page in a 1000 pixel view
  // starts at 200, and the document stays 612 wide.
  const int across = std::max(width, viewWidth);
  int y = kMargin;
  for (QRect& page : pages_) {
    page.moveTopLeft(QPoint((across - page.width()) / 2, y));
    y += page.height() + kSpacing;
  }
  size_ = QSize(width, y + kMargin);
}

int PageLayout::FirstEndingAtOrBelow(int y) const {
  auto it = std::lower_bound(pages_.begin(), pages_.end(), y,
                             [](const QRect& page, int at) { return page.bottom() < at; });
  return static_cast<int>(it - pages_.begin());
}

std::pair<int, int> PageLayout::PagesIn(const QRect& area) const {
  if (area.isEmpty()) return {0, -1};
  const int first = FirstEndingAtOrBelow(area.top());
  // Rows 106 to 108, between pages at 6 to 105 and 109 to 208, give {1, 0}, an empty range.
  auto after = std::upper_bound(pages_.begin() + first, pages_.end(), area.bottom(),
                                [](int at, const QRect& page) { return at < page.top(); });
  return {first, static_cast<int>(after - pages_.begin()) - 1};
}

int PageLayout::PageAt(const QRect& view) const {
  if (pages_.empty()) return -1;
  const int line = view.top() + static_cast<int>(view.height() * 0.4);
  const int page = FirstEndingAtOrBelow(line);
  // A line in a gap finds the page after it, hence the step back.
  if (page < PageCount() && pages_[page].top() <= line) return page;
  return std::max(page - 1, 0);
}

}  // namespace zarqenta::desktop

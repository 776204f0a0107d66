#pragma once

// Where the PDF view puts a document's pages: one under the other, each centred across the
// view, with a margin around them all and a narrow gap between two. Sizes in the view's logical
// pixels; nothing here renders or asks the engine.

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <utility>
#include <vector>

namespace zarqenta::desktop {

class PageLayout {
 public:
  static constexpr int kMargin = 6;   // around the pages, on every side
  static constexpr int kSpacing = 3;  // under each page, the last one too

  PageLayout() = default;
  // The pages of `pointSizes` (in points), `pixelsPerPoint` pixels to a point, in a view
  // `viewWidth` pixels wide: a page narrower than the view is centred in it, the others in
  // the width of the widest page.
  PageLayout(const std::vector<QSizeF>& pointSizes, double pixelsPerPoint, int viewWidth);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // The page's rectangle in the document, whose top left corner is (0, 0).
  QRect PageRect(int page) const { return pages_[static_cast<std::size_t>(page)]; }
  // The document's whole size: the pages and their margins.
  QSize DocumentSize() const { return size_; }
  // The first and the last page whose rows `area` meets (the pages at its height, whether or
  // not it reaches them sideways); an empty range (first > last) when it meets none.
  std::pair<int, int> PagesIn(const QRect& area) const;
  // The page the reader is on when the view shows `view`: the one under a line two fifths of
  // the way down, or when the line falls between two pages or below them, the last page above
  // it; the first page when every page is below the line, -1 without pages.
  int PageAt(const QRect& view) const;

 private:
  // The first page whose bottom edge (its gap included) is at or below `y`.
  int FirstEndingAtOrBelow(int y) const;

  std::vector<QRect> pages_;
  QSize size_;
};

}  // namespace zarqenta::desktop

#pragma once

// How a button's caption is fitted to it: the font made smaller in half points, down to a
// floor, until the caption fits the button's width. The viewer's buttons and the publisher's
// preview of them fit the same way.

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace zarqenta::desktop {

inline constexpr qreal kCaptionFloorPoints = 6;
inline constexpr int kCaptionPadding = 12;  // pixels beside the caption, left and right together

// The largest point size, the font's own at most, at which `caption` fits `width` pixels; 0 when
// the font has no point size (it is set in pixels) and is kept as it is.
inline qreal FittingPoints(QFont font, const QString& caption, int width) {
  qreal points = font.pointSizeF();
  if (points <= 0) return 0;
  while (points > kCaptionFloorPoints &&
         QFontMetrics(font).horizontalAdvance(caption) + kCaptionPadding > width) {
    points -= 0.5;
    font.setPointSizeF(points);
  }
  return points;
}

}  // namespace zarqenta::desktop

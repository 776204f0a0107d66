#include "splash/splash_size.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zarqenta {

namespace {

// The button's design width, which the layout never changes.
constexpr double kButtonWidth = 1815;
constexpr double kPixel = kTwipsPerPixel;

double Largest(std::initializer_list<double> values) {
  return std::max(values);
}

// Up to a whole pixel.
double WholePixels(double twips) {
  return std::ceil(twips / kPixel) * kPixel;
}

// Down to a whole pixel.
double WholePixelsDown(double twips) {
  return std::floor(twips / kPixel) * kPixel;
}

}  // namespace

SplashRule SplashRuleFor(bool scrollBarsWanted, bool right, bool bottom) {
  if (!scrollBarsWanted || (!right && !bottom)) return kNoBarsRule;
  if (right && bottom) return kBothBarsRule;
  return right ? kRightBarRule : kBottomBarRule;
}

SplashSizeBounds SplashBounds(const SplashRule& rule, Extent frame, Extent screen) {
  const double bw = rule.browserWidthLess;
  const double bh = rule.browserHeightLess;
  SplashSizeBounds bounds;
  // Width: the picture box and the browser at least a pixel; the button's left edge
  // ((W - bw) / 2 - 600) not left of the client area and its right edge (left + 1815) not
  // beyond it (W - frame).
  bounds.least.width = WholePixels(
      Largest({kSplashPictureWidthLess + kPixel, bw + kPixel, bw + 2 * kSplashButtonLeftOfMiddle,
               2 * (kButtonWidth - kSplashButtonLeftOfMiddle + frame.width) - bw}));
  // Height: the picture box and the browser at least a pixel. The button's bottom edge,
  // H - 1500 + 500 + 375, lies inside the client area, H - frame, at any height once the frame
  // is at most 625 twips high; a taller frame would leave no height at which it does.
  bounds.least.height = WholePixels(Largest({kSplashPictureHeightLess + kPixel, bh + kPixel}));
  bounds.largest.width = std::max(bounds.least.width, WholePixelsDown(screen.width));
  bounds.largest.height = std::max(bounds.least.height, WholePixelsDown(screen.height));
  return bounds;
}

Extent Within(const SplashSizeBounds& bounds, Extent requested) {
  // A request that is no number is taken as the least.
  auto hold = [](double v, double least, double largest) {
    return std::isnan(v) ? least : std::clamp(v, least, largest);
  };
  return {hold(requested.width, bounds.least.width, bounds.largest.width),
          hold(requested.height, bounds.least.height, bounds.largest.height)};
}

}  // namespace zarqenta

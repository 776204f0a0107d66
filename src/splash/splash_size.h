#pragma once

// The geometry of the splash window: how its picture box, browser and button follow the
// window's outer size, and the sizes it may take.

#include "base/design.h"

namespace zarqenta {

// For an outer size W x H: the picture box is (W - 800) x (H - 1500); the button's top is 500
// below the picture box's bottom edge as it reports it, its left 600 left of the browser's
// middle. In twips.
inline constexpr float kSplashPictureWidthLess = 800.0f;
inline constexpr float kSplashPictureHeightLess = 1500.0f;
inline constexpr float kSplashButtonBelowPicture = 500.0f;
inline constexpr float kSplashButtonLeftOfMiddle = 600.0f;

// The browser's extent per scroll-bar rule: wbSplash is (W - width) x (H - height); 300 twips
// more than the picture box hides a scroll bar behind its edge.
struct SplashRule {
  float browserWidthLess;
  float browserHeightLess;
};
inline constexpr SplashRule kRightBarRule{800.0f, 1200.0f};
inline constexpr SplashRule kBottomBarRule{500.0f, 1500.0f};
inline constexpr SplashRule kBothBarsRule{800.0f, 1500.0f};
inline constexpr SplashRule kNoBarsRule{500.0f, 1000.0f};

// The rule whose result the window ends with, for the scroll bars the settings ask for: the
// right bar, the bottom bar, both, or none (also when bars are asked for without saying which).
SplashRule SplashRuleFor(bool scrollBarsWanted, bool right, bool bottom);

// The outer sizes the splash window may take under a rule, for a window whose frame adds
// `frame` to its client area: at the least, the page area is at least a pixel wide and high and
// the Continue button lies wholly inside the client area; at the most, `screen`, the screen's
// available area, but never below the least. Whole pixels.
struct SplashSizeBounds {
  Extent least;
  Extent largest;
};
SplashSizeBounds SplashBounds(const SplashRule& rule, Extent frame, Extent screen);

// The requested size held within the bounds, each dimension on its own.
Extent Within(const SplashSizeBounds& bounds, Extent requested);

}  // namespace zarqenta

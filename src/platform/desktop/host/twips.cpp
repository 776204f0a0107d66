/*
 * Turns twips given by code into whole pixels; places and sizes both end in PixelsFromTwips,
 * sharing its check and limits.
 */
#include "host/twips.h"

#include <cmath>

namespace zarqenta::desktop {

int PixelsFromTwips(double twips) {
  if (!std::isfinite(twips)) throw Failure(err::kOverflow);
  double pixels = std::nearbyint(twips / kTwipsPerPixel);  // the default rounding: half to even
  // Held in range before the cast, since converting a double that int can't hold is undefined.
  if (pixels > kMaxPixels) return kMaxPixels;
  if (pixels < -kMaxPixels) return -kMaxPixels;
  return static_cast<int>(pixels);
}

int PlaceFromValue(const Value& value) {
  return PixelsFromTwips(value.ToNumber());
}

int SizeFromValue(const Value& value) {
  double twips = value.ToNumber();
  if (twips < 0) throw Failure(err::kInvalidProperty);
  return PixelsFromTwips(twips);
}

void FailNoSuchMember() {
  throw Failure(err::kNoSuchMember);
}

}  // namespace zarqenta::desktop

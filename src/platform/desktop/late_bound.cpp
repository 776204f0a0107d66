/*
 * Compares late-bound member names, converts twips given by code to pixels, and raises the
 * failures of member access.
 */
#include "late_bound.h"

#include <cmath>

namespace zarqenta::desktop {

namespace {
// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

int PixelsFromTwips(double twips) {
  if (!std::isfinite(twips)) throw Failure(err::kOverflow);
  // With 15 twips a pixel, 22.5 twips make 1.5 and 37.5 make 2.5: both round to 2.
  double pixels = std::nearbyint(twips / kTwips);  // the default rounding: half to even
  if (pixels > kMaxPixels) return kMaxPixels;
  if (pixels < -kMaxPixels) return -kMaxPixels;
  return static_cast<int>(pixels);
}

int PlaceFromValue(const Value& value) {
  return PixelsFromTwips(value.ToNumber());
}

int SizeFromValue(const Value& value) {
  double twips = value.ToNumber();
  // Tested before rounding, as -3 twips would round to zero pixels and pass. NaN gets through here
  // and fails in PixelsFromTwips.
  if (twips < 0) throw Failure(err::kInvalidProperty);
  return PixelsFromTwips(twips);
}

void FailNoSuchMember() {
  throw Failure(err::kNoSuchMember);
}

void FailReadOnly() {
  throw Failure(kReadOnlyProperty, "Property is read-only");
}

void FailArgumentCount() {
  throw Failure(err::kWrongArgumentCount);
}

}  // namespace zarqenta::desktop

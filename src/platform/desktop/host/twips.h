#pragma once

// The conversion between twips (what the program speaks in late-bound access) and
// device-independent pixels (what the screen has). No Qt here; the names and the rules of
// late-bound members are base/component_contract.h.

#include "base/design.h"
#include "base/failure.h"
#include "base/value.h"

namespace zarqenta::desktop {

// The largest size a widget takes; positions and sizes given by code are held within it.
inline constexpr int kMaxPixels = 16777215;

// The whole pixel nearest to a number of twips, a half going to the even neighbour, held
// within +-kMaxPixels. A value that is not a finite number fails with 6.
int PixelsFromTwips(double twips);

// A position given by code: any number (a text that is no number fails with 13).
int PlaceFromValue(const Value& value);
// A size given by code: a negative size fails with 380.
int SizeFromValue(const Value& value);

// Pixels read back as twips.
inline Value TwipsFromPixels(int pixels) {
  return Value::Single(static_cast<float>(pixels) * kTwipsPerPixel);
}

// Fails with 438: the object has no such member.
[[noreturn]] void FailNoSuchMember();

}  // namespace zarqenta::desktop

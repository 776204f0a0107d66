#pragma once

// Helpers for late-bound access to windows and controls: member names in any case, and the
// conversion between twips (what the program speaks) and device-independent pixels (what the
// screen has). No Qt here.

#include <string_view>

#include "base/failure.h"
#include "base/value.h"

namespace zarqenta::desktop {

inline constexpr int kTwips = 15;  // twips a device-independent pixel

// The largest size a widget takes; positions and sizes given by code are held within it.
inline constexpr int kMaxPixels = 16777215;

// Error numbers the host raises besides those of failure.h.
inline constexpr int kReadOnlyProperty = 383;
inline constexpr int kCantSizeMinimized = 384;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kInternalError = 51;

// Whether two member names are the same, letters compared without regard to case.
bool SameName(std::string_view a, std::string_view b);

// The whole pixel nearest to a number of twips, a half going to the even neighbour, held
// within +-kMaxPixels. A value that is not a finite number fails with 6.
int PixelsFromTwips(double twips);

// A position given by code: any number (a text that is no number fails with 13).
int PlaceFromValue(const Value& value);
// A size given by code: a negative size fails with 380.
int SizeFromValue(const Value& value);

// Pixels read back as twips.
inline Value TwipsFromPixels(int pixels) {
  return Value::Single(static_cast<float>(pixels) * kTwips);
}

[[noreturn]] void FailNoSuchMember();
[[noreturn]] void FailReadOnly();
[[noreturn]] void FailArgumentCount();

}  // namespace zarqenta::desktop

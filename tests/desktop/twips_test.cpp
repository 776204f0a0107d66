// The twips and pixels of late-bound geometry, and member names.

#include "host/twips.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/component_contract.h"
#include "qt_host_fixture.h"

namespace zarqenta::desktop {
namespace {

// A pixel is 15 twips here. 22.5 twips are 1.5 pixels and go to the even 2, while 7.5 are 0.5 and
// go to the even 0. Finite values out of range are held at kMaxPixels on either side instead of
// failing.
TEST(LateBound, PixelsFromTwipsRoundsToTheNearestPixelHalfToEven) {
  struct Case {
    double twips;
    int pixels;
  } cases[] = {
      {0, 0},    {15, 1},     {100, 7},     {7.5, 0},           {22.5, 2},           {-300, -20},
      {-7.5, 0}, {-22.5, -2}, {11910, 794}, {1e12, kMaxPixels}, {-1e12, -kMaxPixels}};
  for (const Case& c : cases) {
    EXPECT_EQ(PixelsFromTwips(c.twips), c.pixels) << c.twips;
  }
}

// Unlike 1e12 above, which is clamped, infinity and NaN have no pixel count to stand for them, so
// they throw.
TEST(LateBound, NonFiniteTwipsOverflow) {
  EXPECT_THROW(PixelsFromTwips(std::numeric_limits<double>::infinity()), Failure);
  EXPECT_THROW(PixelsFromTwips(std::numeric_limits<double>::quiet_NaN()), Failure);
}

TEST(LateBound, SizesRefuseNegativesAndNonNumbers) {
  struct Case {
    Value value;
    int failure;  // 0: accepted
  } cases[] = {{Value::Int32(150), 0},
               {Value::Single(-1), err::kInvalidProperty},
               {Value::Text("abc"), err::kTypeMismatch},
               {Value::Text(" 30 "), 0},
               {Value::Boolean(true), err::kInvalidProperty},
               {Value(), 0}};
  for (const Case& c : cases) {
    // Stays 0 when nothing is thrown, the table's sign for an accepted value; the size itself is
    // not checked.
    int failure = 0;
    try {
      SizeFromValue(c.value);
    } catch (const Failure& f) {
      failure = f.Number();
    }
    EXPECT_EQ(failure, c.failure) << c.value.ToText();
  }
}

// Length counts as well as letters: Tops begins with Top and still differs.
TEST(LateBound, NamesMatchInAnyCase) {
  EXPECT_TRUE(SameMemberName("TOp", "Top"));
  EXPECT_TRUE(SameMemberName("scalewidth", "ScaleWidth"));
  EXPECT_FALSE(SameMemberName("Top", "Tops"));
  EXPECT_FALSE(SameMemberName("Left", "Lefu"));
}

}  // namespace
}  // namespace zarqenta::desktop

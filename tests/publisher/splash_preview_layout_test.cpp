// The splash preview: the viewer's splash layout on the start-up design, in the pixels the
// publisher sees.

#include "publisher/splash_preview_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "brand/options.h"

namespace zarqenta::publisher {
namespace {

PublisherForm Splash(int width, int height, const char* bars) {
  PublisherForm form;
  form.document = "/d/manual.pdf";
  form.plain[setting::kCaption] = "The Manual";
  form.splash = SplashKind::kAddress;
  form.splashAddress = "https://example.org/";
  form.splashWidth = width;
  form.splashHeight = height;
  form.scrollbars = bars;
  return form;
}

TEST(SplashPreview, AWindowOfTheAskedSizeIsLaidOutAsTheViewerLaysItOut) {
  // 640 x 480 outer pixels (9600 x 7200 twips) with no scroll bars: the picture box is 800 x 1500
  // twips less, the browser 500 x 1000 less (hiding its bars behind the picture's edge), the
  // button 500 twips below the picture and 600 left of the browser's middle; half pixels to even.
  const std::optional<SplashPreview> p = PreviewOf(Splash(640, 480, "none"), 1920, 1080);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->clientWidth, 640 - kNominalFrameWidth);
  EXPECT_EQ(p->clientHeight, 480 - kNominalFrameHeight);
  EXPECT_EQ(p->picture, (PixelRect{24, 24, 587, 380}));
  EXPECT_EQ(p->browser, (PixelRect{24, 24, 607, 413}));
  EXPECT_EQ(p->visiblePage, (PixelRect{24, 24, 587, 380}));
  EXPECT_EQ(p->button, (PixelRect{264, 413, 121, 25}));
  EXPECT_EQ(p->buttonCaption, "Click Here To Continue");
  // Said as the page and the window's inside the layout gives, not as the size typed.
  EXPECT_EQ(SeenSizeWords(*p),
            "A reader sees the page at 587 \u00d7 380 pixels, in a window 624 \u00d7 442 inside "
            "its frame.");
  EXPECT_EQ(p->caption, "The Manual");
  EXPECT_FALSE(p->rightScrollBar || p->bottomScrollBar);
  EXPECT_FALSE(
      ProblemsOf(Splash(640, 480, "none"), Secret(), Secret(), 0).count(Field::kSplashSize));
}

TEST(SplashPreview, SizesAreHeldWhereTheViewerHoldsThem) {
  struct Case {
    int width, height;
    const char* bars;
    int screenWidth, screenHeight;
    bool noted;  // the tool refuses the size
  };
  const Case cases[] = {
      {640, 480, "right", 1920, 1080, false},  {640, 480, "bottom", 1920, 1080, false},
      {640, 480, "both", 1920, 1080, false},   {100, 50, "none", 1920, 1080, true},
      {100, 50, "both", 1920, 1080, true},     {3000, 2000, "none", 1024, 768, false},
      {20000, 300, "right", 1920, 1080, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.bars);
    const std::optional<SplashPreview> p =
        PreviewOf(Splash(c.width, c.height, c.bars), c.screenWidth, c.screenHeight);
    ASSERT_TRUE(p);
    const brand::ScrollBars bars = brand::ParseScrollBars(c.bars);
    const brand::SplashPixelBounds bounds = brand::SplashSizesFor(true, bars.right, bars.bottom);
    const int outerWidth = p->clientWidth + kNominalFrameWidth;
    const int outerHeight = p->clientHeight + kNominalFrameHeight;
    // Held within the viewer's bounds, never beyond the screen, else as asked.
    const int largestWidth = std::max(bounds.least.width, std::min(c.screenWidth, c.width));
    const int largestHeight = std::max(bounds.least.height, std::min(c.screenHeight, c.height));
    EXPECT_EQ(outerWidth, std::clamp(c.width, bounds.least.width, largestWidth));
    EXPECT_EQ(outerHeight, std::clamp(c.height, bounds.least.height, largestHeight));
    EXPECT_EQ(ProblemsOf(Splash(c.width, c.height, c.bars), Secret(), Secret(), 0)
                  .count(Field::kSplashSize),
              c.noted ? 1u : 0u);
    EXPECT_EQ(p->rightScrollBar, bars.right);
    EXPECT_EQ(p->bottomScrollBar, bars.bottom);
    // The page and the whole button show inside the window.
    EXPECT_GE(p->visiblePage.width, 1);
    EXPECT_GE(p->visiblePage.height, 1);
    EXPECT_GE(p->button.left, 0);
    EXPECT_GE(p->button.top, 0);
    EXPECT_LE(p->button.left + p->button.width, p->clientWidth);
    EXPECT_LE(p->button.top + p->button.height, p->clientHeight);
    // A bar the publisher asked for shows inside the frame: the browser ends within it there.
    if (bars.right) {
      EXPECT_EQ(p->browser.left + p->browser.width, p->visiblePage.left + p->visiblePage.width);
    }
    if (bars.bottom) {
      EXPECT_EQ(p->browser.top + p->browser.height, p->visiblePage.top + p->visiblePage.height);
    }
  }
}

TEST(SplashPreview, NoneWithoutASplashOrForAChoiceTheToolRefuses) {
  PublisherForm none = Splash(640, 480, "none");
  none.splash = SplashKind::kNone;
  EXPECT_FALSE(PreviewOf(none, 1920, 1080));
  EXPECT_FALSE(PreviewOf(Splash(0, 480, "none"), 1920, 1080));
  EXPECT_FALSE(PreviewOf(Splash(640, 480, "left"), 1920, 1080));
}

}  // namespace
}  // namespace zarqenta::publisher

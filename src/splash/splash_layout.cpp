// The start-up window laid out as the splash window.

#include "splash/splash_layout.h"

#include "base/component_contract.h"
#include "base/failure.h"
#include "base/names.h"
#include "base/value.h"
#include "splash/splash_size.h"

namespace zarqenta {

namespace {

// The pixel size of a splash setting in twips, as a single-precision number. A text that is
// not a number fails with 13; a product beyond the single range fails with 6.
float SplashTwips(const Value& pixels) {
  return Value::Double(pixels.ToNumber() * kTwipsPerPixel).ToSingle();
}

float Single(Object& object, std::string_view property) {
  return object.Get(property).ToSingle();
}

// Places the picture box, the browser and the button from the window's outer size as the
// window reports it now. Every value is set afresh, so rules applied one after the other give
// the result of the last.
void ApplyRule(Window& window, const SplashRule& rule) {
  const float w = Single(window, "Width");
  const float h = Single(window, "Height");
  Object& picture = window.Control(names::kSplashPicture);
  Object& browser = window.Control(names::kSplashBrowser);
  Object& button = window.Control(names::kContinueButton);

  picture.Set("Width", Value::Single(w - kSplashPictureWidthLess));
  picture.Set("Height", Value::Single(h - kSplashPictureHeightLess));
  browser.Set("Width", Value::Single(w - rule.browserWidthLess));
  browser.Set("Height", Value::Single(h - rule.browserHeightLess));
  button.Set("Top", Value::Single(Single(picture, "Height") + kSplashButtonBelowPicture));
  button.Set("Left", Value::Single(Single(browser, "Width") / 2.0f - kSplashButtonLeftOfMiddle));
}

struct ScrollBarChoice {
  bool wanted, right, bottom;
};

ScrollBarChoice ScrollBars(const SettingsStore& settings) {
  return {settings.Read(setting::kScrollBars).EqualsOne(),
          settings.Read(setting::kRightScrollBar).EqualsOne(),
          settings.Read(setting::kBottomScrollBar).EqualsOne()};
}

}  // namespace

void CheckSplashSettings(const SettingsStore& settings) {
  (void)SplashTwips(settings.Read(setting::kSplashWidth));
  (void)SplashTwips(settings.Read(setting::kSplashHeight));
  (void)ScrollBars(settings);
}

void SplashLayout(Window& window, const SettingsStore& settings, Extent screen) {
  const Extent requested{SplashTwips(settings.Read(setting::kSplashWidth)),
                         SplashTwips(settings.Read(setting::kSplashHeight))};
  const ScrollBarChoice bars = ScrollBars(settings);
  const Extent frame{Single(window, "Width") - Single(window, "ScaleWidth"),
                     Single(window, "Height") - Single(window, "ScaleHeight")};
  // Held between the least size at which the page and the button show and the screen's.
  const Extent size = Within(
      SplashBounds(SplashRuleFor(bars.wanted, bars.right, bars.bottom), frame, screen), requested);
  window.Set("Width", Value::Single(static_cast<float>(size.width)));
  window.Set("Height", Value::Single(static_cast<float>(size.height)));

  if (bars.wanted && (bars.right || bars.bottom)) {
    // The rules in turn, as they apply: the last one gives the result.
    if (bars.right) ApplyRule(window, kRightBarRule);
    if (bars.bottom) ApplyRule(window, kBottomBarRule);
    if (bars.right && bars.bottom) ApplyRule(window, kBothBarsRule);
  } else {
    // Scroll bars wanted without saying which are laid out as none.
    ApplyRule(window, kNoBarsRule);
  }

  const Value address = settings.Read(setting::kSplashAddress);
  window.Control(names::kSplashBrowser)
      .Invoke(dispid::kNavigate2, std::span<const Value>(&address, 1));
}

}  // namespace zarqenta

// The start-up window laid out as the splash window.

#include "splash/splash_layout.h"

#include "base/component_contract.h"
#include "base/failure.h"
#include "base/names.h"
#include "base/value.h"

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

// The browser's extent beyond the picture box, per rule: 300 twips more hides a scroll bar.
struct Rule {
  float browserWidthLess;   // wbSplash width = W - this
  float browserHeightLess;  // wbSplash height = H - this
};
constexpr Rule kRightBar{800.0f, 1200.0f};
constexpr Rule kBottomBar{500.0f, 1500.0f};
constexpr Rule kBothBars{800.0f, 1500.0f};
constexpr Rule kNoBars{500.0f, 1000.0f};

// Places the picture box, the browser and the button from the window's outer size as the
// window reports it now. Every value is set afresh, so rules applied one after the other give
// the result of the last.
void ApplyRule(Window& window, const Rule& rule) {
  const float w = Single(window, "Width");
  const float h = Single(window, "Height");
  Object& picture = window.Control(names::kSplashPicture);
  Object& browser = window.Control(names::kSplashBrowser);
  Object& button = window.Control(names::kContinueButton);

  picture.Set("Width", Value::Single(w - 800.0f));
  picture.Set("Height", Value::Single(h - 1500.0f));
  browser.Set("Width", Value::Single(w - rule.browserWidthLess));
  browser.Set("Height", Value::Single(h - rule.browserHeightLess));
  button.Set("Top", Value::Single(Single(picture, "Height") + 500.0f));
  button.Set("Left", Value::Single(Single(browser, "Width") / 2.0f - 600.0f));
}

}  // namespace

void SplashLayout(Window& window, const SettingsStore& settings) {
  // Width first, then height: a height that fails leaves the new width in place.
  window.Set("Width", Value::Single(SplashTwips(settings.Read(setting::kSplashWidth))));
  window.Set("Height", Value::Single(SplashTwips(settings.Read(setting::kSplashHeight))));

  if (settings.Read(setting::kScrollBars).EqualsOne()) {
    if (settings.Read(setting::kRightScrollBar).EqualsOne()) ApplyRule(window, kRightBar);
    if (settings.Read(setting::kBottomScrollBar).EqualsOne()) ApplyRule(window, kBottomBar);
    const bool right = settings.Read(setting::kRightScrollBar).EqualsOne();
    const bool bottom = settings.Read(setting::kBottomScrollBar).EqualsOne();
    if (right && bottom) ApplyRule(window, kBothBars);
    // Scroll bars wanted but neither flag set: no rule applies. The window keeps its new size
    // and the picture box, the browser and the button their design places; the page is loaded
    // all the same.
  } else {
    ApplyRule(window, kNoBars);
  }

  const Value address = settings.Read(setting::kSplashAddress);
  window.Control(names::kSplashBrowser)
      .Invoke(dispid::kNavigate2, std::span<const Value>(&address, 1));
}

}  // namespace zarqenta

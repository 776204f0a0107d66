#include "publisher/splash_preview_layout.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>

#include "base/design.h"
#include "base/designs.h"
#include "base/failure.h"
#include "base/names.h"
#include "base/value.h"
#include "brand/build.h"
#include "brand/settings_review.h"
#include "container/settings_store.h"
#include "splash/splash_layout.h"

namespace zarqenta::publisher {

namespace {

// Geometry reads back in whole pixels, as a window on the screen gives it.
float WholePixels(float twips) {
  // With the default rounding mode, 2.5 pixels becomes 2 and 3.5 becomes 4. The result is in twips
  // again.
  return std::nearbyint(twips / kTwipsPerPixel) * kTwipsPerPixel;  // half to even, as the host
}

// A control that keeps what is set on it.
class RecordedControl : public Object {
 public:
  // Design values are stored unrounded; only values passed to Set are brought to whole pixels.
  // Seeding all four names here is what lets Pixels look them up without a check.
  explicit RecordedControl(const ControlDesign& design) {
    properties_["Left"] = static_cast<float>(design.left);
    properties_["Top"] = static_cast<float>(design.top);
    properties_["Width"] = static_cast<float>(design.width);
    properties_["Height"] = static_cast<float>(design.height);
  }
  Value Get(std::string_view property) override {
    const auto it = properties_.find(std::string(property));
    if (it == properties_.end()) throw Failure(err::kNoSuchMember);
    return Value::Single(it->second);
  }
  // The sign is tested before rounding, so even a small fraction of a pixel below zero is refused,
  // and the old value stays. An unfamiliar name is stored, and Get can read it from then on.
  void Set(std::string_view property, const Value& value) override {
    const float twips = value.ToSingle();
    if (twips < 0) throw Failure(err::kInvalidProperty);
    properties_[std::string(property)] = WholePixels(twips);
  }
  Value Call(std::string_view, std::span<const Value>) override { return {}; }
  Value Invoke(std::int32_t, std::span<const Value>) override { return {}; }  // no page loads
  bool IsLine() const override { return false; }
  // Drops any fraction of a pixel left over from the design.
  int Pixels(const char* property) const {
    return static_cast<int>(properties_.at(property) / kTwipsPerPixel);
  }

 private:
  std::map<std::string, float, std::less<>> properties_;
};

// The start-up window with a frame of the nominal size around its client area.
class RecordedWindow : public Window {
 public:
  // The design gives the client area, while the layout sets the outer size, so the frame is added
  // here. A client area 400 pixels wide is held as 416, and ClientPixels takes the 16 off again.
  explicit RecordedWindow(const WindowDesign& design) {
    width_ = static_cast<float>(design.clientWidth + kNominalFrameWidth * kTwipsPerPixel);
    height_ = static_cast<float>(design.clientHeight + kNominalFrameHeight * kTwipsPerPixel);
    for (const ControlDesign& c : design.controls) {
      controls_.emplace_back(c.name, std::make_unique<RecordedControl>(c));
    }
  }
  Value Get(std::string_view property) override {
    if (property == "Width") return Value::Single(width_);
    if (property == "Height") return Value::Single(height_);
    // Derived from the outer width on each read, so it follows a change of Width at once.
    if (property == "ScaleWidth") {
      return Value::Single(width_ - static_cast<float>(kNominalFrameWidth * kTwipsPerPixel));
    }
    if (property == "ScaleHeight") {
      return Value::Single(height_ - static_cast<float>(kNominalFrameHeight * kTwipsPerPixel));
    }
    throw Failure(err::kNoSuchMember);
  }
  // Names other than Width and Height are ignored here, whereas Get throws for a name it doesn't
  // know.
  void Set(std::string_view property, const Value& value) override {
    const float twips = WholePixels(value.ToSingle());
    if (property == "Width") width_ = twips;
    if (property == "Height") height_ = twips;
  }
  Value Call(std::string_view, std::span<const Value>) override { return {}; }
  Value Invoke(std::int32_t, std::span<const Value>) override { return {}; }
  bool IsLine() const override { return false; }
  // The pointers stay owned by the window and must not outlive it.
  std::vector<Object*> Controls() override {
    std::vector<Object*> all;
    for (auto& [name, control] : controls_) all.push_back(control.get());
    return all;
  }
  Object& Control(std::string_view name) override { return Recorded(name); }
  RecordedControl& Recorded(std::string_view name) {
    for (auto& [own, control] : controls_) {
      if (SameSettingName(own, name)) return *control;
    }
    throw Failure(err::kNoSuchMember);
  }
  int ClientPixels(bool width) const {
    return static_cast<int>((width ? width_ : height_) / kTwipsPerPixel) -
           (width ? kNominalFrameWidth : kNominalFrameHeight);
  }

 private:
  float width_ = 0;
  float height_ = 0;
  std::vector<std::pair<std::string, std::unique_ptr<RecordedControl>>> controls_;
};

PixelRect RectOf(const RecordedControl& c) {
  return {c.Pixels("Left"), c.Pixels("Top"), c.Pixels("Width"), c.Pixels("Height")};
}

}  // namespace

std::optional<SplashPreview> PreviewOf(const PublisherForm& form, int screenWidth,
                                       int screenHeight) {
  if (form.splash == SplashKind::kNone) return std::nullopt;
  SplashPreview preview;
  RecordedWindow window(StartupDesign());
  // Declared outside the try because the flags are copied into the preview after it.
  brand::ScrollBars bars;
  try {
    bars = brand::ParseScrollBars(form.scrollbars);
    PublisherForm shown = form;
    shown.password = false;  // nothing of the layout depends on it
    shown.signKey.clear();
    shown.expires.clear();
    const brand::BuildOptions options = OptionsOf(shown, "");
    const SettingsStore store = brand::ReviewStore(brand::SettingsFor(options, nullptr, 0, 0));
    // Moves and sizes the recorded window and its controls in place; the geometry read below is
    // meaningful only after this call.
    SplashLayout(window, store,
                 Extent{static_cast<double>(screenWidth) * kTwipsPerPixel,
                        static_cast<double>(screenHeight) * kTwipsPerPixel});
    preview.caption = store.Read(setting::kCaption).ToText();
  } catch (const std::exception&) {
    return std::nullopt;  // a size or a choice the tool refuses: its problem says so
  }
  preview.rightScrollBar = bars.right;
  preview.bottomScrollBar = bars.bottom;
  preview.clientWidth = window.ClientPixels(true);
  preview.clientHeight = window.ClientPixels(false);
  // These lookups are outside the try: a design lacking one of the named controls throws to the
  // caller instead of giving no preview.
  preview.picture = RectOf(window.Recorded(names::kSplashPicture));
  preview.browser = RectOf(window.Recorded(names::kSplashBrowser));
  // Must come before the overlap is taken, so that both rectangles share the client area's origin.
  // A picture at 20 with a browser at 5 inside it puts the browser at 25.
  preview.browser.left += preview.picture.left;  // the browser's place is the picture's
  preview.browser.top += preview.picture.top;
  const PixelRect& p = preview.picture;
  const PixelRect& b = preview.browser;
  const int right = std::min(p.left + p.width, b.left + b.width);
  const int bottom = std::min(p.top + p.height, b.top + b.height);
  const int left = std::max(p.left, b.left);
  const int top = std::max(p.top, b.top);
  // A picture spanning 20 to 320 and a browser spanning 25 to 342 leave 25 to 320, a width of 295.
  // Rectangles that don't meet would give a negative size, hence the floor of zero.
  preview.visiblePage = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
  preview.button = RectOf(window.Recorded(names::kContinueButton));
  // The caption comes from the design because a recorded control holds numbers only.
  for (const ControlDesign& c : StartupDesign().controls) {
    if (SameSettingName(c.name, names::kContinueButton)) preview.buttonCaption = c.caption;
  }
  return preview;
}

std::string SeenSizeWords(const SplashPreview& preview) {
  const auto size = [](int width, int height) {
    return std::to_string(width) + " \u00d7 " + std::to_string(height);
  };
  return "A reader sees the page at " +
         size(preview.visiblePage.width, preview.visiblePage.height) + " pixels, in a window " +
         size(preview.clientWidth, preview.clientHeight) + " inside its frame.";
}

}  // namespace zarqenta::publisher

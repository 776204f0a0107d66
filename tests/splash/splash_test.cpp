// The splash window on the simulated host: its design, the scroll-bar rules worked out in
// single precision from the size the window reports, and the page address. The start that
// leads to it and its Continue button are the launch tests' (app/).
//
// The host applies geometry in whole pixels (15 twips), so a value such as 8500 reads back as
// 8505; the checks look at what the layout wrote and at what it read back where it matters.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/designs.h"
#include "base/failure.h"
#include "brand/writer.h"
#include "layout/layout_double.h"
#include "sim/branded_files.h"
#include "sim/sim_host.h"
#include "splash/splash_layout.h"
#include "splash/splash_size.h"
#include "support/design_check.h"
#include "support/scripted_form.h"

namespace zarqenta {
namespace {

using sim::SimControl;
using sim::SimWindow;
using testing_support::ExpectControls;
using testing_support::ExpectedControl;
using testing_support::ExpectWindow;

// The start-up window of the design laid out as the splash window from a settings block the
// packaging tool's writer encoded, as the start lays it out: in the window's Load, before the
// host shows it.
class SplashRun {
 public:
  explicit SplashRun(const std::vector<brand::Setting>& settings)
      : host(folder_ / "Manual.exe", folder_ / "work"), form(StartupDesign()) {
    settings_.Replace(brand::EncodeSettingsBlock(settings));
    form.onLoad = [this] { SplashLayout(form.Me(), settings_, host.AvailableScreen()); };
  }
  void Start() { host.Start(form); }
  SimWindow& StartupWindow() { return host.WindowOf(form); }

 private:
  testing_support::TempFolder folder_;
  SettingsStore settings_;

 public:
  sim::SimHost host;
  testing_support::ScriptedForm form;
};

using sim::SplashSettings;

// The values written to one property of a control, in order, as Singles.
std::vector<float> Written(const SimControl& control, const std::string& property) {
  std::vector<float> out;
  for (const sim::Write& w : control.writes) {
    if (w.property != property) continue;
    EXPECT_EQ(w.values.size(), 1u);
    EXPECT_EQ(w.values[0].Type(), ValueType::Single) << control.Name() << "." << property;
    out.push_back(w.values[0].ToSingle());
  }
  return out;
}

std::optional<float> LastWritten(const SimControl& control, const std::string& property) {
  std::vector<float> all = Written(control, property);
  if (all.empty()) return std::nullopt;
  return all.back();
}

TEST(SplashDesign, IsTheFixedStartupWindow) {
  const WindowDesign& d = StartupDesign();
  ExpectWindow(d, {"frmbrandedfile", false, false, false, 2085, 1680});

  const ExpectedControl expected[] = {
      {"picSplash", ControlKind::PictureBox, "", 360, 360, 1215, 855, ""},
      {"wbSplash", ControlKind::WebBrowser, "picSplash", 0, 0, 1455, 1095, ""},
      {"cmdClose", ControlKind::CommandButton, "", 240, 1200, 1815, 375, "Click Here To Continue"},
  };
  ExpectControls(d, expected);
}

TEST(SplashLayout, TheWorkedExample) {
  SplashRun run(SplashSettings("600", "600"));
  run.Start();
  SimWindow& w = run.StartupWindow();
  SimControl& picture = w.Ctl("picSplash");
  SimControl& browser = w.Ctl("wbSplash");
  SimControl& button = w.Ctl("cmdClose");

  // 600 x 600 pixels of outer size, the frame included.
  EXPECT_EQ(w.WidthTwips(), 9000);
  EXPECT_EQ(w.HeightTwips(), 9000);
  EXPECT_EQ(w.ScaleWidthTwips(), 9000 - sim::kFrameWidthTwips);
  // Centred on the 1920 x 1080 pixel screen.
  EXPECT_EQ(w.LeftTwips(), (1920 - 600) / 2 * 15);
  EXPECT_EQ(w.TopTwips(), (1080 - 600) / 2 * 15);

  EXPECT_EQ(Written(picture, "Width"), std::vector<float>{8200});
  EXPECT_EQ(Written(picture, "Height"), std::vector<float>{7500});
  EXPECT_EQ(Written(browser, "Width"), std::vector<float>{8500});  // the no-bars rule
  EXPECT_EQ(Written(browser, "Height"), std::vector<float>{8000});
  EXPECT_EQ(Written(button, "Top"), std::vector<float>{8000});  // 7500 as read back, + 500
  // The browser reports its width in whole pixels, 8505: 8505 / 2 - 600, no integer division.
  EXPECT_EQ(browser.WidthTwips(), 8505);
  EXPECT_EQ(Written(button, "Left"), std::vector<float>{3652.5f});
  // Places that keep their design values, and the button's size.
  EXPECT_EQ(picture.LeftTwips(), 360);
  EXPECT_EQ(picture.TopTwips(), 360);
  EXPECT_EQ(browser.LeftTwips(), 0);
  EXPECT_EQ(browser.TopTwips(), 0);
  EXPECT_EQ(button.WidthTwips(), 1815);
  EXPECT_EQ(button.HeightTwips(), 375);
  EXPECT_EQ(browser.invocations,
            (std::vector<sim::Invocation>{{500, {Value::Text("https://example.com/welcome")}}}));
}

TEST(SplashLayout, TheWorkedExampleWithABrowserThatReportsItsWidthAsGiven) {
  SplashRun run(SplashSettings("600", "600"));
  run.host.onWindowCreated = [](SimWindow& w) {
    if (w.Name() == "frmbrandedfile") w.Ctl("wbSplash").snapToPixels = false;
  };
  run.Start();
  SimWindow& w = run.StartupWindow();
  EXPECT_EQ(w.Ctl("wbSplash").WidthTwips(), 8500);
  EXPECT_EQ(Written(w.Ctl("cmdClose"), "Left"), std::vector<float>{3650});  // 8500 / 2 - 600
}

TEST(SplashLayout, FractionalPixelsAreLaidOutFromTheSizeTheWindowReports) {
  struct Case {
    const char* width;
    const char* height;
    double windowWidth, windowHeight;  // as read back, in whole pixels
    float pictureWidth, pictureHeight, browserWidth, browserHeight;  // as written
    float buttonTop, buttonLeft;
  };
  // The products are not whole pixels; the window applies the nearest and the rules work from
  // what it reports. The button's top comes from the picture box's height and its left from
  // the browser's width, both as read back.
  const Case cases[] = {
      // 9007.5 x 9499.5 twips applied as 601 x 633 pixels; the browser's 8515 reads back 8520.
      {"600.5", "633.3", 9015, 9495, 8215, 7995, 8515, 8495, 8495, 3660},
      // 9007.5 x 9007.5 applied as 601 x 601 pixels.
      {"600.5", "600.5", 9015, 9015, 8215, 7515, 8515, 8015, 8015, 3660},
      // 8994 x 9006 applied as 600 x 600 pixels; the browser's 8500 reads back 8505.
      {"599.6", "600.4", 9000, 9000, 8200, 7500, 8500, 8000, 8000, 3652.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height);
    SplashRun run(SplashSettings(c.width, c.height));
    run.Start();
    SimWindow& w = run.StartupWindow();
    EXPECT_EQ(w.WidthTwips(), c.windowWidth);
    EXPECT_EQ(w.HeightTwips(), c.windowHeight);
    EXPECT_EQ(Written(w.Ctl("picSplash"), "Width"), std::vector<float>{c.pictureWidth});
    EXPECT_EQ(Written(w.Ctl("picSplash"), "Height"), std::vector<float>{c.pictureHeight});
    EXPECT_EQ(Written(w.Ctl("wbSplash"), "Width"), std::vector<float>{c.browserWidth});
    EXPECT_EQ(Written(w.Ctl("wbSplash"), "Height"), std::vector<float>{c.browserHeight});
    EXPECT_EQ(Written(w.Ctl("cmdClose"), "Top"), std::vector<float>{c.buttonTop});
    EXPECT_EQ(Written(w.Ctl("cmdClose"), "Left"), std::vector<float>{c.buttonLeft});
  }
}

// A browser stand-in that takes the page address.
class BrowserDouble : public testing::LayoutDouble {
 public:
  using LayoutDouble::LayoutDouble;
  Value Invoke(std::int32_t dispid, std::span<const Value> args) override {
    invocations.push_back({dispid, std::vector<Value>(args.begin(), args.end())});
    return {};
  }
  std::vector<sim::Invocation> invocations;
};

TEST(SplashLayout, TheButtonsTopFollowsThePictureBoxsHeightAsItReportsIt) {
  // A host that keeps the window's size as given but applies a picture box's height in whole
  // pixels: the picture box reports another height than the rule gave it.
  testing::LayoutDouble window("frmbrandedfile");
  window.Put("Width", 2325.0).Put("Height", 2250.0);
  window.Put("ScaleWidth", 2325.0).Put("ScaleHeight", 2250.0);  // no frame
  testing::LayoutDouble picture("picSplash");
  BrowserDouble browser("wbSplash");
  testing::LayoutDouble button("cmdClose");
  picture.Geometry(360, 360, 1215, 855);
  browser.Geometry(0, 0, 1455, 1095);
  button.Geometry(240, 1200, 1815, 375);
  picture.onSet = [&picture](const std::string& property) {
    if (property == "height") {
      picture.Put("Height", std::round(picture.Number("Height") / kTwipsPerPixel) * kTwipsPerPixel);
    }
  };
  window.controls = {&picture, &browser, &button};
  SettingsStore settings;
  settings.Replace(brand::EncodeSettingsBlock(SplashSettings("600.5", "633.3")));

  SplashLayout(window, settings, Extent{28800, 16200});
  EXPECT_EQ(window.Number("Width"), 9007.5);
  EXPECT_EQ(window.Number("Height"), 9499.5);
  EXPECT_EQ(picture.Number("Height"), 7995);  // given 9499.5 - 1500 = 7999.5
  EXPECT_EQ(button.Number("Top"), 8495);      // 7995 + 500, not 7999.5 + 500
  EXPECT_EQ(browser.Number("Width"), 8507.5);
  EXPECT_EQ(button.Number("Left"), 3653.75);  // 8507.5 / 2 - 600
  EXPECT_EQ(browser.invocations.size(), 1u);
}

TEST(SplashLayout, TheScrollBarRules) {
  struct Case {
    const char* what;
    std::optional<Value> scrollbar, right, bottom;     // nullopt: absent
    std::vector<float> browserWidths, browserHeights;  // every write, in order
    float buttonLeft;
  };
  // SplashWidth 800, SplashHeight 600: W = 12000, H = 9000; the picture box is always
  // 11200 x 7500 and the button's top 8000. The browser's width reads back in whole pixels:
  // 11500 as 11505, 11200 as 11205.
  const Value one = Value::Int16(1), zero = Value::Int16(0);
  const Case cases[] = {
      {"no bars", zero, zero, zero, {11500}, {8000}, 5152.5f},
      {"no bars, flags not consulted", zero, one, one, {11500}, {8000}, 5152.5f},
      {"Scrollbar True is not 1", Value::Boolean(true), one, one, {11500}, {8000}, 5152.5f},
      {"Scrollbar absent", std::nullopt, one, one, {11500}, {8000}, 5152.5f},
      {"right bar", one, one, zero, {11200}, {7800}, 5002.5f},
      {"bottom bar", one, zero, one, {11500}, {7500}, 5152.5f},
      {"both bars: three rules in turn",
       one,
       one,
       one,
       {11200, 11500, 11200},
       {7800, 7500, 7500},
       5002.5f},
      {"flags as texts that read as 1",
       Value::Text("1"),
       Value::Text(" 1.0 "),
       zero,
       {11200},
       {7800},
       5002.5f},
      {"32-bit flags", Value::Int32(1), Value::Int32(0), Value::Int32(1), {11500}, {7500}, 5152.5f},
      {"a flag of True is not 1", one, Value::Boolean(true), one, {11500}, {7500}, 5152.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = SplashSettings("800", "600");
    auto put = [&settings](const char* key, const std::optional<Value>& v) {
      sim::RemoveSetting(settings, key);
      if (v) brand::SetSetting(settings, key, *v);
    };
    put("Scrollbar", c.scrollbar);
    put("Rightscroll", c.right);
    put("Bottomscroll", c.bottom);
    SplashRun run(settings);
    run.Start();
    SimWindow& w = run.StartupWindow();

    EXPECT_EQ(w.WidthTwips(), 12000);
    EXPECT_EQ(w.HeightTwips(), 9000);
    EXPECT_EQ(LastWritten(w.Ctl("picSplash"), "Width"), 11200);
    EXPECT_EQ(LastWritten(w.Ctl("picSplash"), "Height"), 7500);
    EXPECT_EQ(Written(w.Ctl("wbSplash"), "Width"), c.browserWidths);
    EXPECT_EQ(Written(w.Ctl("wbSplash"), "Height"), c.browserHeights);
    EXPECT_EQ(LastWritten(w.Ctl("cmdClose"), "Top"), 8000);
    EXPECT_EQ(LastWritten(w.Ctl("cmdClose"), "Left"), c.buttonLeft);
    EXPECT_EQ(w.Ctl("wbSplash").invocations.size(), 1u);
    EXPECT_TRUE(run.host.messages.empty());
    EXPECT_FALSE(run.host.report.has_value());
  }
}

TEST(SplashLayout, BothBarsMakeTheBrowserAsLargeAsItsFrame) {
  auto settings = SplashSettings("800", "600");
  brand::SetSetting(settings, "Scrollbar", Value::Int16(1));
  brand::SetSetting(settings, "Rightscroll", Value::Int16(1));
  brand::SetSetting(settings, "Bottomscroll", Value::Int16(1));
  SplashRun run(settings);
  run.Start();
  SimWindow& w = run.StartupWindow();
  EXPECT_EQ(w.Ctl("wbSplash").WidthTwips(), w.Ctl("picSplash").WidthTwips());
  EXPECT_EQ(w.Ctl("wbSplash").HeightTwips(), w.Ctl("picSplash").HeightTwips());
}

TEST(SplashLayout, ScrollBarsWantedWithNeitherFlagAreLaidOutAsNone) {
  auto settings = SplashSettings("800", "600");
  brand::SetSetting(settings, "Scrollbar", Value::Int16(1));
  SplashRun run(settings);
  run.Start();
  SimWindow& w = run.StartupWindow();
  EXPECT_EQ(w.WidthTwips(), 12000);
  EXPECT_EQ(w.HeightTwips(), 9000);
  EXPECT_EQ(Written(w.Ctl("picSplash"), "Width"), std::vector<float>{11200});
  EXPECT_EQ(Written(w.Ctl("wbSplash"), "Width"), std::vector<float>{11500});  // W - 500
  EXPECT_EQ(Written(w.Ctl("wbSplash"), "Height"), std::vector<float>{8000});  // H - 1000
  EXPECT_EQ(w.Ctl("wbSplash").invocations.size(), 1u);
}

TEST(SplashLayout, TheWindowIsHeldBetweenTheLeastSizeThatShowsTheButtonAndTheScreen) {
  struct Case {
    const char* what;
    const char* width;
    const char* height;
    double windowWidth, windowHeight;  // outer size as applied
  };
  // The simulated frame adds 240 x 570 twips; its screen is 1920 x 1080 pixels.
  const Case cases[] = {
      {"tiny: the least size", "50", "50", 2415, 1515},
      {"zero", "0", "0", 2415, 1515},
      {"negative", "-300", "-1", 2415, 1515},
      {"just above the least", "200", "120", 3000, 1800},
      {"huge: the screen", "100000", "100000", 28800, 16200},
      {"one dimension huge", "640", "100000", 9600, 16200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SplashRun run(SplashSettings(c.width, c.height));
    run.Start();
    SimWindow& w = run.StartupWindow();
    EXPECT_EQ(w.WidthTwips(), c.windowWidth);
    EXPECT_EQ(w.HeightTwips(), c.windowHeight);
    // The button lies wholly inside the client area and the page area is not empty.
    const SimControl& button = w.Ctl("cmdClose");
    EXPECT_GE(button.LeftTwips(), 0);
    EXPECT_GE(button.TopTwips(), 0);
    EXPECT_LE(button.LeftTwips() + button.WidthTwips(), w.ScaleWidthTwips());
    EXPECT_LE(button.TopTwips() + button.HeightTwips(), w.ScaleHeightTwips());
    EXPECT_GE(w.Ctl("picSplash").WidthTwips(), kTwipsPerPixel);
    EXPECT_GE(w.Ctl("picSplash").HeightTwips(), kTwipsPerPixel);
    EXPECT_FALSE(run.host.report.has_value());
  }
}

TEST(SplashSize, TheLeastSizeFollowsTheRuleAndTheFrame) {
  struct Case {
    SplashRule rule;
    Extent frame;
    Extent least;
  };
  const Case cases[] = {
      // The button's right edge decides the width: (W - 500) / 2 + 1215 <= W - 240.
      {kNoBarsRule, {240, 570}, {2415, 1515}},    {kNoBarsRule, {0, 0}, {1935, 1515}},
      {kRightBarRule, {240, 570}, {2115, 1515}},  {kBothBarsRule, {240, 570}, {2115, 1515}},
      {kBottomBarRule, {120, 450}, {2175, 1515}},
  };
  for (const Case& c : cases) {
    const SplashSizeBounds bounds = SplashBounds(c.rule, c.frame, Extent{28800, 16200});
    EXPECT_EQ(bounds.least, c.least) << c.rule.browserWidthLess << " " << c.frame.width;
    EXPECT_EQ(bounds.largest, (Extent{28800, 16200}));
  }
  // A screen smaller than the least gives the least: the button is never cut off.
  const SplashSizeBounds small = SplashBounds(kNoBarsRule, {240, 570}, Extent{1500, 900});
  EXPECT_EQ(small.largest, small.least);
  EXPECT_EQ(Within(small, Extent{99999, 99999}), small.least);
  EXPECT_EQ(Within(small, Extent{std::nan(""), 0}), small.least);
  EXPECT_EQ(SplashRuleFor(true, false, false).browserWidthLess, kNoBarsRule.browserWidthLess);
  EXPECT_EQ(SplashRuleFor(true, true, true).browserHeightLess, kBothBarsRule.browserHeightLess);
}

TEST(SplashLayout, ThePageAddressIsHandedOnExactlyAsStored) {
  struct Case {
    const char* what;
    std::optional<Value> address;
    Value expected;
  };
  const Case cases[] = {
      {"a web address", Value::Text("https://example.com/a b?x=1&y=%20#top"),
       Value::Text("https://example.com/a b?x=1&y=%20#top")},
      {"blanks kept", Value::Text("  https://example.com  "),
       Value::Text("  https://example.com  ")},
      {"a number", Value::Int32(5), Value::Int32(5)},
      {"absent", std::nullopt, Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = SplashSettings();
    sim::RemoveSetting(settings, "SplashURL");
    if (c.address) brand::SetSetting(settings, "SplashURL", *c.address);
    SplashRun run(settings);
    run.Start();
    EXPECT_EQ(run.StartupWindow().Ctl("wbSplash").invocations,
              (std::vector<sim::Invocation>{{500, {c.expected}}}));
  }
}

TEST(SplashWindow, CannotBeClosedMaximizedOrMinimizedByTheUser) {
  SplashRun run(SplashSettings());
  run.Start();
  EXPECT_FALSE(run.host.Close(run.form));
  EXPECT_FALSE(run.StartupWindow().Maximize());
  EXPECT_FALSE(run.StartupWindow().Minimize());
  EXPECT_TRUE(run.StartupWindow().Loaded());
}

}  // namespace
}  // namespace zarqenta

// The start with a splash page, as a whole run: a failure that stops the splash layout part-way,
// and the Continue button that leads on to the viewer.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "brand/writer.h"
#include "sim/sim_host.h"
#include "sim/sim_run.h"

namespace zarqenta {
namespace {

using sim::SimRun;
using sim::SimWindow;

std::vector<brand::Setting> SplashSettings(const char* width = "600", const char* height = "600") {
  auto settings = sim::Settings();
  brand::SetSetting(settings, "Splashscreen", Value::Boolean(true));
  brand::SetSetting(settings, "SplashWidth", Value::Text(width));
  brand::SetSetting(settings, "SplashHeight", Value::Text(height));
  brand::SetSetting(settings, "SplashURL", Value::Text("https://example.com/welcome"));
  return settings;
}

TEST(SplashLayout, AFailureStopsTheLayoutWhereItHappens) {
  struct Case {
    const char* what;
    const char* width;
    const char* height;
    std::optional<Value> scrollbar, right;
    double windowWidth, windowHeight;
    std::optional<double> pictureWidth;  // read back; nullopt: the design width
  };
  const double designWidth = 2085 + sim::kFrameWidthTwips;
  const double designHeight = 1680 + sim::kFrameHeightTwips;
  const Case cases[] = {
      {"SplashWidth not a number", "abc", "600", {}, {}, designWidth, designHeight, {}},
      // The width is set before the height is converted, and stays.
      {"SplashHeight not a number", "600", "six", {}, {}, 9000, designHeight, {}},
      // 1350 twips high: the picture box's height would be -150.
      {"SplashHeight 90", "600", "90", {}, {}, 9000, 1350, 8205},
      // 750 twips wide: the picture box's width would be -50.
      {"SplashWidth 50", "50", "600", {}, {}, 750, 9000, {}},
      {"Scrollbar not a number", "600", "600", Value::Text("yes"), {}, 9000, 9000, {}},
      {"Rightscroll not a number",
       "600",
       "600",
       Value::Int16(1),
       Value::Text("on"),
       9000,
       9000,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = SplashSettings(c.width, c.height);
    if (c.scrollbar) brand::SetSetting(settings, "Scrollbar", *c.scrollbar);
    if (c.right) brand::SetSetting(settings, "Rightscroll", *c.right);
    brand::SetSetting(settings, "FormCaption", Value::Text("Welcome"));
    SimRun run(settings);
    run.Start();
    SimWindow& w = run.StartupWindow();

    EXPECT_TRUE(run.host.messages.empty());
    EXPECT_FALSE(run.host.Ended());
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.CaptionWhenShown(), "Welcome");  // captioned before the layout
    EXPECT_EQ(w.WidthTwips(), c.windowWidth);
    EXPECT_EQ(w.HeightTwips(), c.windowHeight);
    EXPECT_EQ(w.Ctl("picSplash").WidthTwips(), c.pictureWidth.value_or(1215));
    EXPECT_EQ(w.Ctl("picSplash").HeightTwips(), 855);
    EXPECT_TRUE(w.Ctl("wbSplash").writes.empty());
    EXPECT_TRUE(w.Ctl("cmdClose").writes.empty());
    EXPECT_TRUE(w.Ctl("wbSplash").invocations.empty());  // no page
  }
}

TEST(SplashContinue, ShowsTheViewerBeforeTheSplashWindowGoes) {
  SimRun run(SplashSettings());
  run.Start();
  ASSERT_TRUE(run.StartupWindow().Visible());
  ASSERT_EQ(run.host.Find(run.program.viewer), nullptr);

  ASSERT_TRUE(run.host.Click(run.program.startup, "cmdClose"));
  const int shown = run.host.Position("shown frmPDF");
  const int unload = run.host.Position("frmbrandedfile.Unload");
  ASSERT_GE(shown, 0);
  EXPECT_LT(run.host.Position("frmbrandedfile.cmdClose.Click"), run.host.Position("frmPDF.Load"));
  EXPECT_LT(shown, unload);
  EXPECT_LT(unload, run.host.Position("unloaded frmbrandedfile"));
  EXPECT_FALSE(run.StartupWindow().Loaded());
  EXPECT_TRUE(run.ViewerWindow().Visible());
  EXPECT_FALSE(run.host.Ended());
  EXPECT_TRUE(run.host.messages.empty());
}

TEST(SplashContinue, AViewerThatFailsToLoadIsTheProgramsUncaughtFailure) {
  SimRun run(SplashSettings());
  run.Start();
  ASSERT_TRUE(run.StartupWindow().Visible());
  std::remove(run.OwnFile().c_str());  // the viewer reloads the settings from it

  EXPECT_FALSE(run.host.Click(run.program.startup, "cmdClose"));
  EXPECT_EQ(run.host.report, (sim::Report{err::kFileNotFound, "File not found"}));
  EXPECT_EQ(run.host.End(), sim::RunEnd::Failure);
  EXPECT_TRUE(run.host.messages.empty());
  EXPECT_EQ(run.host.Position("frmbrandedfile.Unload"), -1);      // nothing after the failure runs
  EXPECT_FALSE(run.host.Click(run.program.startup, "cmdClose"));  // nor any later event
}

}  // namespace
}  // namespace zarqenta

// The command buttons' captions: one size for a window's buttons, fitted when it first paints.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <map>

#include "base/designs.h"
#include "base/names.h"
#include "host/qt_control.h"
#include "qt_host_fixture.h"

namespace zarqenta::desktop {
namespace {

// The point size of each command button's caption in a shown window, by name.
std::map<std::string, qreal> ButtonPoints(Form& form) {
  std::map<std::string, qreal> points;
  for (Object* object : form.Me().Controls()) {
    auto* control = static_cast<QtControl*>(object);
    if (auto* button = qobject_cast<QPushButton*>(control->Widget())) {
      points[control->Name()] = button->font().pointSizeF();
    }
  }
  return points;
}

// A change made to a button of a shown window.
using ButtonChange = std::function<void(Object& button)>;

TEST_F(QtHostTest, AWindowsButtonsShareTheSizeThatFitsTheCaptionThatNeedsTheLeast) {
  const std::string next(names::kNextButton);
  struct Case {
    const char* what;
    ButtonChange change;
  } cases[] = {
      {"as designed", [](Object&) {}},
      {"narrower", [](Object& b) { b.Set("Width", Value::Single(900)); }},
      {"wide enough for all at the normal size",
       [](Object& b) { b.Set("Width", Value::Single(4000)); }},
      {"a longer caption on Next Page",
       [&](Object& b) {
         if (b.Get("Name").ToText() == next) b.Set("Caption", Value::Text("Next Page Please"));
       }},
  };
  for (const Case& c : cases) {
    // Each button alone in a window, as wide as in the viewer, gets the size its caption needs.
    std::map<std::string, qreal> alone;
    for (const ControlDesign& control : ViewerDesign().controls) {
      if (control.kind != ControlKind::CommandButton) continue;
      WindowDesign one = ViewerDesign();
      one.controls = {control};
      RecordingForm form(one);
      ShowPainted(form);
      c.change(form.Me().Control(control.name));
      QApplication::processEvents();
      alone[control.name] = ButtonPoints(form).at(control.name);
      host_.windows.Unload(form);
    }
    RecordingForm viewer(ViewerDesign());
    ShowPainted(viewer);
    for (Object* control : viewer.Me().Controls()) c.change(*control);
    QApplication::processEvents();
    const std::map<std::string, qreal> shared = ButtonPoints(viewer);
    ASSERT_EQ(shared.size(), 4u) << c.what;
    qreal least = alone.begin()->second;
    for (const auto& [name, points] : alone) least = std::min(least, points);
    for (const auto& [name, points] : shared) EXPECT_EQ(points, least) << c.what << ": " << name;
    host_.windows.Unload(viewer);
  }
}

TEST_F(QtHostTest, CaptionsAreFittedWhenTheWindowFirstPaintsAndNeverInAWindowThatIsNot) {
  // A caption far too long for its button: fitted, it is set smaller than the normal size.
  WindowDesign design = ViewerDesign();
  design.controls = {{"cmdLong",
                      ControlKind::CommandButton,
                      "",
                      150,
                      150,
                      900,
                      375,
                      "A caption far too long for this button",
                      -1,
                      {}}};
  const qreal normal = QApplication::font().pointSizeF();
  ASSERT_GT(normal, 6);
  RecordingForm form(design);
  std::map<std::string, qreal> atLoad;
  bool fontSetAtLoad = true;
  form.onLoad = [&] {
    atLoad = ButtonPoints(form);
    auto& button = static_cast<QtControl&>(form.Me().Control("cmdLong"));
    fontSetAtLoad = button.Widget()->testAttribute(Qt::WA_SetFont);
  };
  ShowPainted(form);
  // Loaded but not yet shown (as the start-up window of a file without a splash stays): not
  // measured, so no font was needed.
  EXPECT_FALSE(fontSetAtLoad);
  EXPECT_EQ(atLoad.at("cmdLong"), normal);
  // Shown, it paints, and its caption is fitted as it does.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ButtonPoints(form).at("cmdLong") < normal; }));
}

TEST_F(QtHostTest, AloneTheViewersButtonsWouldNeedSizesOfTheirOwn) {
  // What the shared size is about: at the viewer's widths "Previous Page" needs a smaller size
  // than "Zoom In", and a wide button keeps the normal size.
  const std::string previous(names::kPreviousButton), zoomIn(names::kZoomInButton);
  std::map<std::string, qreal> alone;
  for (const ControlDesign& control : ViewerDesign().controls) {
    if (control.name != previous && control.name != zoomIn) continue;
    WindowDesign one = ViewerDesign();
    one.controls = {control};
    RecordingForm form(one);
    ShowPainted(form);
    alone[control.name] = ButtonPoints(form).at(control.name);
    form.Me().Control(control.name).Set("Width", Value::Single(4000));
    EXPECT_EQ(ButtonPoints(form).at(control.name), QApplication::font().pointSizeF());
    host_.windows.Unload(form);
  }
  EXPECT_LT(alone.at(previous), alone.at(zoomIn));
}

}  // namespace
}  // namespace zarqenta::desktop

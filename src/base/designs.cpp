#include "base/designs.h"

#include <string>

#include "base/names.h"
#include "base/reader_keys.h"

namespace zarqenta {

namespace {

std::string Name(std::string_view name) {
  return std::string(name);
}

}  // namespace

const WindowDesign& StartupDesign() {
  static const WindowDesign design = [] {
    WindowDesign d;
    d.name = Name(names::kStartupWindow);
    d.caption = "Zarqenta";
    d.border = BorderStyle::FixedSingle;
    d.controlBox = false;
    d.minButton = false;
    d.maxButton = false;
    d.centerOnScreen = true;
    d.clientWidth = 2085;
    d.clientHeight = 1680;
    // The browser is larger than the picture box around it: 1455 by 1095 against 1215 by 855, so
    // 240 twips, or 16 pixels, are clipped at the right and at the bottom.
    d.controls = {
        PlaceControl(Name(names::kSplashPicture), ControlKind::PictureBox, "", 360, 360, 1215, 855),
        PlaceControl(Name(names::kSplashBrowser), ControlKind::WebBrowser,
                     Name(names::kSplashPicture), 0, 0, 1455, 1095),
        PlaceControl(Name(names::kContinueButton), ControlKind::CommandButton, "", 240, 1200, 1815,
                     375, "Click Here To Continue"),
    };
    return d;
  }();
  return design;
}

const WindowDesign& ViewerDesign() {
  static const WindowDesign design = [] {
    WindowDesign d;
    d.name = Name(names::kViewerWindow);
    d.caption = "Zarqenta";
    d.border = BorderStyle::FixedSingle;
    d.controlBox = true;
    d.minButton = true;
    d.maxButton = true;
    d.centerOnScreen = true;
    d.clientWidth = 11910;
    d.clientHeight = 8205;
    d.controls = {
        PlaceControl(Name(names::kDocumentPicture), ControlKind::PictureBox, "", 220, 120, 11430,
                     7395),
        PlaceControl(Name(names::kPdfControl), ControlKind::PdfControl,
                     Name(names::kDocumentPicture), 0, 0, 12015, 8295),
        PlaceControl(Name(names::kPreviousButton), ControlKind::CommandButton, "", 3000, 7680, 1215,
                     375, "Previous Page"),
        PlaceControl(Name(names::kNextButton), ControlKind::CommandButton, "", 4755, 7680, 1215,
                     375, "Next Page"),
        PlaceControl(Name(names::kZoomInButton), ControlKind::CommandButton, "", 6525, 7680, 1215,
                     375, "Zoom In"),
        PlaceControl(Name(names::kZoomOutButton), ControlKind::CommandButton, "", 8280, 7680, 1215,
                     375, "Zoom Out"),
    };
    // The keys of the reader-key table (reader_keys.h): a button's keys, found by the button's
    // name, act exactly as a click on it; the window's keys reach its KeyDown.
    for (ControlDesign& control : d.controls) control.shortcuts = ButtonKeyTexts(control.name);
    d.keys = KeyTexts(ActionPlace::Window);
    return d;
  }();
  return design;
}

}  // namespace zarqenta

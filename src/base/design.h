#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarqenta {

// Geometry in designs and in late-bound access is in twips, this many to a pixel.
inline constexpr int kTwipsPerPixel = 15;

// A size in twips.
struct Extent {
  double width = 0;
  double height = 0;
  bool operator==(const Extent&) const = default;
};

enum class ControlKind {
  PictureBox,     // a container that clips its children
  CommandButton,  // raises Click
  WebBrowser,     // hosted web browser component (its methods: component_contract.h)
  PdfControl,     // hosted PDF component (its methods: component_contract.h)
  Line,           // end points X1, Y1, X2, Y2 in place of a position and size
};

// A control as a window's design gives it. Geometry in twips, relative to the client area of
// its container. For a Line the four numbers are X1, Y1, X2, Y2.
struct ControlDesign {
  std::string name;
  ControlKind kind = ControlKind::CommandButton;
  std::string container;  // the name of the containing control; empty for the window itself
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string caption;
  int index = -1;  // place in a control array; -1 outside any array
  // Keys that act as a click on this control, in Qt's portable text form ("PgDown",
  // "Ctrl++"), plus "Ctrl+WheelUp" and "Ctrl+WheelDown" for the mouse wheel; the viewer's come
  // from the reader-key table (reader_keys.h).
  std::vector<std::string> shortcuts;
};

// A control of that kind placed in its container (empty: the window itself), outside any
// control array and without shortcuts.
inline ControlDesign PlaceControl(std::string name, ControlKind kind, std::string container,
                                  int left, int top, int width, int height,
                                  std::string caption = {}, int index = -1) {
  ControlDesign c;
  c.name = std::move(name);
  c.kind = kind;
  c.container = std::move(container);
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.caption = std::move(caption);
  c.index = index;
  return c;
}

enum class BorderStyle {
  FixedSingle,  // the user cannot drag the edges
  Sizable,
};

struct WindowDesign {
  std::string name;
  std::string caption;
  BorderStyle border = BorderStyle::FixedSingle;
  bool controlBox = true;  // system menu and close button
  bool minButton = true;
  bool maxButton = true;
  bool centerOnScreen = true;  // start position
  bool mdiChild = false;
  int clientWidth = 0;                  // twips
  int clientHeight = 0;                 // twips
  std::vector<ControlDesign> controls;  // in enumeration order
  // Keys the form's KeyDown receives wherever the focus is in the window, in Qt's portable text
  // form ("Home", "Ctrl+0"), unless a field being typed in takes them; the viewer's come from
  // the reader-key table (reader_keys.h).
  std::vector<std::string> keys;
};

}  // namespace zarqenta

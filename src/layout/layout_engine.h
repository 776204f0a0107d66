#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/window.h"

namespace zarqenta {

// The geometry a window or a control had when the layout engine first met it.
struct LayoutRecord {
  std::string name;
  std::int32_t index = 0;
  std::string windowName;  // empty in a window record
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t scaleHeight = 0;
  std::int32_t scaleWidth = 0;
};

// A horizontal coordinate below 0 is held 75000 higher: the place of a control parked to the
// left of its window (a design hides a control without making it invisible by moving it 75000
// twips, some 52 inches, to the left, beyond any screen), so that it is scaled where it would
// stand unparked.
std::int32_t UnparkedCoordinate(std::int32_t value);

// The layout engine: proportional re-layout of a window's controls whenever the window's size
// changes, always computed from the design geometry registered at the first meeting. One per
// run.
class LayoutEngine {
 public:
  std::int32_t LookupWindow(Window& window);
  std::int32_t RegisterWindow(Window& window);
  std::int32_t LookupControl(Object& control, const std::string& windowName);
  std::int32_t RegisterControl(Object& control, const std::string& windowName);

  std::int32_t WidthFactor(Window& window);
  std::int32_t HeightFactor(Window& window);
  void PlaceControl(Object& control, Window& window);
  void LayoutWindow(Window& window);

  std::vector<LayoutRecord> windowTable;
  std::vector<LayoutRecord> controlTable;
  bool busy = false;
};

}  // namespace zarqenta

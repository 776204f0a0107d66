#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/window.h"

namespace zarqenta {

// The geometry a window or a control had when the layout engine first met it.
struct LayoutRecord {
  std::string Name;
  std::int32_t Index = 0;
  std::string WindowName;  // empty in a window record
  std::int32_t Top = 0;
  std::int32_t Left = 0;
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  std::int32_t ScaleHeight = 0;
  std::int32_t ScaleWidth = 0;
};

// A horizontal coordinate below 0 is held 75000 higher: the unshifted place.
std::int32_t ShiftNegative(std::int32_t value);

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

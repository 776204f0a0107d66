#pragma once

// Checks of where the layout put the controls of a simulated window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <vector>

#include "sim/sim_host.h"

namespace zarqenta::sim {

// A control's place and size in twips, as applied.
struct Geometry {
  double left, top, width, height;
  bool operator==(const Geometry&) const = default;
};

inline Geometry Of(const SimControl& c) {
  return {c.LeftTwips(), c.TopTwips(), c.WidthTwips(), c.HeightTwips()};
}

inline std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.left << ", " << g.top << ", " << g.width << ", " << g.height;
}

// The arguments of the control's last three writes, which must be its three Move calls.
inline std::vector<std::vector<double>> LastMoves(const SimControl& c) {
  std::vector<std::vector<double>> out;
  if (c.writes.size() < 3) return out;
  for (auto it = c.writes.end() - 3; it != c.writes.end(); ++it) {
    if (it->property != "Move") return {};
    std::vector<double> args;
    for (const Value& v : it->values) args.push_back(v.ToNumber());
    out.push_back(args);
  }
  return out;
}

inline std::vector<std::vector<double>> ThreeMoves(double left, double top, double width,
                                                   double height) {
  return {{left, top, width, height}, {left, top, width}, {left, top}};
}

// Whether the window and every control stand at their design geometry (in whole pixels): the
// window's client area and, for each control, its place and size (a Line: its end points).

inline ::testing::AssertionResult AtDesign(const SimWindow& window) {
  auto snapped = [](int twips) {
    return std::round(twips / double{kTwipsPerPixel}) * kTwipsPerPixel;
  };
  const WindowDesign& d = window.Design();
  if (window.ScaleWidthTwips() != snapped(d.clientWidth) ||
      window.ScaleHeightTwips() != snapped(d.clientHeight)) {
    return ::testing::AssertionFailure()
           << window.Name() << " has the client area " << window.ScaleWidthTwips() << " x "
           << window.ScaleHeightTwips() << ", designed " << d.clientWidth << " x "
           << d.clientHeight;
  }
  for (const ControlDesign& c : d.controls) {
    const SimControl& control = const_cast<SimWindow&>(window).Ctl(c.name, c.index);
    const double now[] = {control.LeftTwips(), control.TopTwips(), control.WidthTwips(),
                          control.HeightTwips()};
    const double designed[] = {snapped(c.left), snapped(c.top), snapped(c.width),
                               snapped(c.height)};
    if (!std::equal(std::begin(now), std::end(now), std::begin(designed))) {
      return ::testing::AssertionFailure()
             << c.name << " stands at " << now[0] << ", " << now[1] << " " << now[2] << " x "
             << now[3] << ", designed " << c.left << ", " << c.top << " " << c.width << " x "
             << c.height;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zarqenta::sim

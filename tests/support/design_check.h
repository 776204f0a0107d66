#pragma once

// The checks of a window design against what is written out by hand: the window, then its
// control table.

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <vector>

#include "base/design.h"

namespace zarqenta::testing_support {

// The window of one of the program's designs: captioned "Zarqenta", of a fixed size the user
// can't drag, centred on the screen, not an MDI child.
struct ExpectedWindow {
  const char* name;
  bool controlBox, minButton, maxButton;
  int clientWidth, clientHeight;
};

inline void ExpectWindow(const WindowDesign& d, const ExpectedWindow& e) {
  EXPECT_EQ(d.name, e.name);
  EXPECT_EQ(d.caption, "Zarqenta");
  EXPECT_EQ(d.border, BorderStyle::FixedSingle);
  EXPECT_EQ(d.controlBox, e.controlBox);
  EXPECT_EQ(d.minButton, e.minButton);
  EXPECT_EQ(d.maxButton, e.maxButton);
  EXPECT_TRUE(d.centerOnScreen);
  EXPECT_FALSE(d.mdiChild);
  EXPECT_EQ(d.clientWidth, e.clientWidth);
  EXPECT_EQ(d.clientHeight, e.clientHeight);
}

struct ExpectedControl {
  const char* name;
  ControlKind kind;
  const char* container;
  int left, top, width, height;
  const char* caption;
};

// Whether the design holds exactly these controls in this order, each outside any control array.
inline void ExpectControls(const WindowDesign& d, std::span<const ExpectedControl> expected) {
  ASSERT_EQ(d.controls.size(), expected.size());
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    const ControlDesign& c = d.controls[i];
    const ExpectedControl& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.container, e.container);
    EXPECT_EQ((std::vector<int>{c.left, c.top, c.width, c.height}),
              (std::vector<int>{e.left, e.top, e.width, e.height}));
    EXPECT_EQ(c.caption, e.caption);
    EXPECT_EQ(c.index, -1);
  }
}

}  // namespace zarqenta::testing_support

#pragma once

// The check of a window design's control table against a table written out by hand.

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <vector>

#include "base/design.h"

namespace zarqenta::testing_support {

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

#pragma once

// The splash window a form asks for, laid out by the viewer's own splash layout on a window of
// the start-up design, so that the preview shows what a reader will see.

#include <optional>
#include <string>

#include "publisher/publisher_form.h"

namespace zarqenta::publisher {

// A rectangle in whole pixels of the window's client area.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct SplashPreview {
  int clientWidth = 0;  // the window's client area
  int clientHeight = 0;
  PixelRect picture;      // the frame the page is shown in
  PixelRect browser;      // the page itself, scroll bars included, partly hidden by the frame
  PixelRect visiblePage;  // what shows of the browser: where it and the picture box overlap
  PixelRect button;       // the Continue button
  std::string buttonCaption;
  std::string caption;  // the window's title
  bool rightScrollBar = false;
  bool bottomScrollBar = false;
};

// The frame the preview assumes around the client area, as the tool's size bounds do.
inline constexpr int kNominalFrameWidth = 16;
inline constexpr int kNominalFrameHeight = 38;

// The splash window of the form on a screen whose available area is `screenWidth` x
// `screenHeight` pixels; none for a form without a splash page.
std::optional<SplashPreview> PreviewOf(const PublisherForm& form, int screenWidth,
                                       int screenHeight);

// What a reader sees of the splash window, in words: the page's size as the layout shows it
// (what shows of it inside its frame) and the window's inside, in pixels.
std::string SeenSizeWords(const SplashPreview& preview);

}  // namespace zarqenta::publisher

#pragma once

#include "container/settings.h"
#include "launch/host.h"

namespace zarqenta {

// Dispatch identifier of the web browser's Navigate2.
inline constexpr int kNavigate2 = 500;

// The start-up window's design, which serves as the splash window: picSplash clipping the
// browser wbSplash, and the button cmdClose.
const WindowDesign& FrmBrandedFileDesign();

// Sizes the start-up window to the configured splash size, places the browser and the button
// by the scroll-bar rules, and starts loading the splash page.
void SplashLayout(Window& window, const PropertyBag& settings);

}  // namespace zarqenta

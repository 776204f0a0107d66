#pragma once

#include "base/window.h"
#include "container/settings_store.h"

namespace zarqenta {

// Sizes the start-up window to the configured splash size held within SplashBounds for a screen
// whose available area is `screen`, places the browser and the button by the scroll-bar rules,
// and starts loading the splash page.
void SplashLayout(Window& window, const SettingsStore& settings, Extent screen);

// Fails as SplashLayout would on settings it can't use (a size that is no number, 13, or out of
// any range, 6; scroll-bar flags that are no number, 13), without touching a window.
void CheckSplashSettings(const SettingsStore& settings);

}  // namespace zarqenta

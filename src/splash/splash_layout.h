#pragma once

#include "base/window.h"
#include "container/settings_store.h"

namespace zarqenta {

// Sizes the start-up window to the configured splash size, places the browser and the button
// by the scroll-bar rules, and starts loading the splash page.
void SplashLayout(Window& window, const SettingsStore& settings);

}  // namespace zarqenta

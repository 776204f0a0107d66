#pragma once

#include "container/settings_store.h"

namespace zarqenta {

// Whether the file is behind the password gate: Protected's leading number is above 0. What
// shows the document without the gate (a file manager's thumbnail) shows nothing of such a file,
// and the viewer keeps no reading place for it unless the publisher asks.
bool IsProtected(const SettingsStore& settings);

}  // namespace zarqenta

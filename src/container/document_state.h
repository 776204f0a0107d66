#pragma once

#include <string>

#include "container/settings_store.h"

namespace zarqenta {

// What a run knows of the document its file carries: the settings read from the file and the
// working copy's file name. The start-up window and the viewer share it.
struct DocumentState {
  SettingsStore settings;
  std::string workingCopyName;  // set from Exename by ExtractDocument
};

}  // namespace zarqenta

#pragma once

#include <string>

#include "container/settings.h"
#include "launch/host.h"
#include "launch/value.h"

namespace zarqenta {

// The program's shared state of one run: the settings store, the working-copy file name and
// the viewer's zoom value.
struct ModUrl {
  PropertyBag settings;
  std::string workingCopyName;  // set from Exename by ExtractDocument
  Value zoom;                   // the viewer's zoom in percent
};

// Loads the settings block of the program's own file into the store.
void LoadSettingsBlock(Host& host, ModUrl& state);

// Copies the carried document to the working copy and sets the working-copy file name.
void ExtractDocument(Host& host, ModUrl& state);

// The working-copy folder followed by the working-copy file name.
std::string WorkingCopyPath(Host& host, const ModUrl& state);

}  // namespace zarqenta

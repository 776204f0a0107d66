#pragma once

#include <string>

#include "base/host.h"
#include "container/document_state.h"

namespace zarqenta {

// Loads the settings block of the program's own file into the state's store.
void LoadSettingsBlock(FileSystem& files, DocumentState& state);

// Copies the carried document to the working copy and sets the working-copy file name.
void ExtractDocument(FileSystem& files, DocumentState& state);

// The working-copy folder followed by the working-copy file name.
std::string WorkingCopyPath(FileSystem& files, const DocumentState& state);

}  // namespace zarqenta

#pragma once

// The libraries a portable file carries (container/carried_libraries.h), made ready before the
// viewer module is loaded: unpacked once into the reader's cache,
// $XDG_CACHE_HOME/zarqenta/libs/DIGEST/ (DIGEST the BLAKE2b of the region's manifest), each
// folder of it 0700, the reader's, never reached through a symbolic link; every file checked
// against its digest at each start before it is used; the libraries then loaded by full path in
// the manifest's order, global, so that the module and Qt's plugins bind to them and to no
// library of the system's of the same name; Qt's plugins looked for there first.
//
// The web process a portable viewer starts (ZARQENTA_WEB_PROCESS) runs on the system's own Qt,
// which has the web engine: it loads only the libraries the viewer module needs of its own (no
// Qt); the viewer took the carried plugin folders out of the environment it starts it with. The
// viewer learns that it runs on the carried libraries by kCarriedQtVariable (container/
// carried_libraries.h), and then never loads the system's web engine into its own process.

#include <string>

namespace zarqenta::launcher {

// Makes the carried libraries ready as above. True when the file carries none or they are
// loaded; false with the reason in `why` when they can't be.
bool LoadCarriedLibraries(std::string& why);

// What the reader is told when they can't be: nothing to install, the reason last.
std::string CarriedLibrariesMessage(const std::string& why);

}  // namespace zarqenta::launcher

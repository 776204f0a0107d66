// The executable: it loads the viewer carried inside it and hands it the start, or, when the
// libraries the viewer needs are missing, tells the reader what to install and ends with
// status 1, writing nothing; a file cut short of its viewer is told as damaged, status 1 too.

#include <string>

#include "carried_libraries.h"
#include "missing_libraries.h"
#include "module_loader.h"

int main(int argc, char** argv) {
  std::string why;
  const auto module = zarqenta::launcher::EmbeddedViewerModule(why);
  if (!module) {
    zarqenta::launcher::TellReader(zarqenta::launcher::DamagedFileMessage(why));
    return 1;
  }
  // A portable file's own libraries, which the module then binds to.
  if (!zarqenta::launcher::LoadCarriedLibraries(why)) {
    zarqenta::launcher::TellReader(zarqenta::launcher::CarriedLibrariesMessage(why));
    return 1;
  }
  const zarqenta::launcher::ViewerMain viewer = zarqenta::launcher::LoadViewerModule(*module, why);
  if (viewer == nullptr) {
    zarqenta::launcher::TellReader(zarqenta::launcher::MissingLibrariesMessage(why));
    return 1;
  }
  return viewer(argc, argv);
}

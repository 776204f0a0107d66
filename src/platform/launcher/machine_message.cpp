// The message for this machine, in each launcher executable beside the list of its module's
// libraries that the build wrote (module_libraries.cmake).

#include <fstream>
#include <iterator>
#include <string>

#include "library_packages.h"
#include "missing_libraries.h"

namespace zarqenta::launcher {

std::string MissingLibrariesMessage(const std::string& why) {
  std::ifstream osRelease("/etc/os-release");
  if (!osRelease) osRelease.open("/usr/lib/os-release");
  const std::string release((std::istreambuf_iterator<char>(osRelease)),
                            std::istreambuf_iterator<char>());
  return MissingLibrariesMessage(MissingLibraries(ViewerModuleLibraries(), ProbeLibrary, why),
                                 DistributionOf(release), why);
}

}  // namespace zarqenta::launcher

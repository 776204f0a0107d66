#pragma once

// The splash page a branded file carries, read before the application starts: the web engine
// must know then whether to serve it (web_module.h).

#include <memory>
#include <string>

#include "container/settings_store.h"
#include "web/web_module.h"

namespace zarqenta::desktop {

// The embedded page of the file at `path` when its settings show one, its region and index are
// sound and its bytes are what its digest names (SplashPageDigest, when the file has one), held
// in memory; none otherwise. A damaged page is not reported here: the start
// checks the same and tells the reader.
std::unique_ptr<const EmbeddedPageFiles> ReadEmbeddedPageFiles(const std::string& path);
// The same with the file's settings already read (the viewer's start reads them once).
std::unique_ptr<const EmbeddedPageFiles> ReadEmbeddedPageFiles(const std::string& path,
                                                               const SettingsStore& settings);

}  // namespace zarqenta::desktop

#pragma once

// The web engine of a viewer that runs on the Qt its portable file carries
// (container/carried_libraries.h). QtWebEngine is not carried: a page is shown only by a web
// process on the system's own Qt, where the system has QtWebEngine 6.4 or later with the rest of
// Qt the viewer needs, and never by the system's web engine loaded into the viewer (two Qt
// builds in one process).

#include <memory>
#include <string>
#include <vector>

#include "web/web_views.h"

namespace zarqenta::desktop {

// Whether this process runs on the carried Qt (the launcher said so).
bool RunsOnCarriedQt();

// Takes the carried plugin folders out of the environment again, once the application has read
// them, so that no program this one starts (the desktop's browser, a web process on the system's
// Qt) takes plugins of this Qt for its own. The mark that names the folder stays.
void GiveReaderQtEnvironmentBack();

// Whether the system has every Qt library the viewer module and its web module need, each of
// Qt 6.4 or later, looked for in `folders` (by default the system's library folders).
bool SystemWebEngineAvailable(const std::vector<std::string>& folders);
bool SystemWebEngineAvailable();

// The web views of a viewer that can show no page: each fails with 429.
class NoWebViews : public WebViews {
 public:
  QWidget* NewView(QWidget* parent) override;
};

}  // namespace zarqenta::desktop

/*
 * Builds the failure for a web engine that cannot start from a code and a fixed text.
 */
#include "web/web_views.h"

namespace zarqenta::desktop {

Failure WebEngineFailure() {
  return Failure(err::kCantCreateObject, "The web browser component cannot be started");
}

}  // namespace zarqenta::desktop

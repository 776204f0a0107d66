#include "app/run_state.h"

namespace zarqenta {

RunState::RunState(Host host)
    : host_(host), viewer(host, document, layout), startup(host, document, viewer) {}

void RunState::Start() {
  host_.windows.Start(startup);
}

}  // namespace zarqenta

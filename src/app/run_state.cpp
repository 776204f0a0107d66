#include "app/run_state.h"

namespace zarqenta {

RunState::RunState(Host host, DocumentState started)
    : host_(host),
      document(std::move(started)),
      viewer(host, document, layout),
      startup(host, document, viewer) {}

void RunState::Start() {
  host_.windows.Start(startup);
}

}  // namespace zarqenta

#include "app/program_run.h"

namespace zarqenta {

ProgramRun::ProgramRun(Host host, DocumentState started)
    : host_(host),
      document(std::move(started)),
      viewer(host, document, layout),
      startup(host, document, viewer) {}

void ProgramRun::Start() {
  host_.windows.Start(startup);
}

}  // namespace zarqenta

// The viewer module's bytes, carried in the executable (its path comes from the build).

#include "module_loader.h"

#ifndef ZARQENTA_VIEWER_MODULE
#error "ZARQENTA_VIEWER_MODULE must name the built viewer module"
#endif

asm(".section .rodata\n"
    ".balign 64\n"
    "zq_viewer_module_begin:\n"
    ".incbin \"" ZARQENTA_VIEWER_MODULE
    "\"\n"
    "zq_viewer_module_end:\n"
    ".previous\n");

extern "C" const unsigned char zq_viewer_module_begin[];
extern "C" const unsigned char zq_viewer_module_end[];

namespace zarqenta::launcher {

std::span<const unsigned char> EmbeddedViewerModule() {
  return {zq_viewer_module_begin,
          static_cast<std::size_t>(zq_viewer_module_end - zq_viewer_module_begin)};
}

}  // namespace zarqenta::launcher

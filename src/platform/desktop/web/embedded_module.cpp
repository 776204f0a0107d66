// The web engine module's bytes, carried in the executable (its path comes from the build).

#include "web/web_module.h"

#ifndef ZARQENTA_WEB_MODULE
#error "ZARQENTA_WEB_MODULE must name the built web engine module"
#endif

asm(".section .rodata\n"
    ".balign 64\n"
    "zq_web_module_begin:\n"
    ".incbin \"" ZARQENTA_WEB_MODULE
    "\"\n"
    "zq_web_module_end:\n"
    ".previous\n");

extern "C" const unsigned char zq_web_module_begin[];
extern "C" const unsigned char zq_web_module_end[];

namespace zarqenta::desktop {

std::span<const unsigned char> EmbeddedWebModule() {
  return {zq_web_module_begin, static_cast<std::size_t>(zq_web_module_end - zq_web_module_begin)};
}

}  // namespace zarqenta::desktop

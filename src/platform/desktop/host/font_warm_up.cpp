#include "host/font_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace zarqenta::desktop {

// fontconfig keeps the configuration it reads as the process's current one, which is what Qt
// asks for when it first looks up a font; a second reader at the same time would read it again,
// never wrongly.
FontWarmUp::FontWarmUp() : reader_([] { (void)FcInit(); }) {}

FontWarmUp::~FontWarmUp() {
  Wait();
}

void FontWarmUp::Wait() {
  if (reader_.joinable()) reader_.join();
}

}  // namespace zarqenta::desktop

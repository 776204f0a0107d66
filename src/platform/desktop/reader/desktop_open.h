#pragma once

// What the program hands to the desktop: web addresses (http, https) alone, to its default
// handler, as one argument and never through a shell.

#include <string_view>

namespace zarqenta::desktop {

// Opens the address in the desktop's browser when it is a web address (base/web_address.h) that
// Qt reads strictly; anything else is ignored. Gives whether it was handed on.
bool OpenWebAddress(std::string_view address);

}  // namespace zarqenta::desktop

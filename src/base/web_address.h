#pragma once

#include <string_view>

namespace zarqenta {

// Whether an address may be handed to the desktop's default handler: a web address whose
// scheme, in any letter case, is http or https, followed by "://" and a host, with no blank
// or control character anywhere.
bool IsWebAddress(std::string_view address);

}  // namespace zarqenta

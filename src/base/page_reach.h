#pragma once

#include <string_view>

namespace zarqenta {

// Whether a splash page may make a request of this scheme to this host (as the web engine
// gives them: the scheme in lower case, the host canonical, an IPv6 address without brackets).
// A splash page is web content from elsewhere: it may reach the web (http, https, ws, wss) and
// its own data (data, blob, about) and the files of the page the branded file carries
// (kEmbeddedPageScheme at kEmbeddedPageHost, base/names.h), never the reader's machine or network:
// no local scheme such as file, no "localhost", and no loopback, private, link-local or unspecified
// address.
bool SplashPageMayReach(std::string_view scheme, std::string_view host);

}  // namespace zarqenta

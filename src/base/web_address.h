#pragma once

#include <string>
#include <string_view>

namespace zarqenta {

// Whether an address may be handed to the desktop's default handler: a web address whose
// scheme, in any letter case, is http or https, followed by "://" and a host, with no blank
// or control character anywhere.
bool IsWebAddress(std::string_view address);

// Why an address a branded file carries (its splash page, its exit address) may not be used,
// or empty when it may: it must be a web address (IsWebAddress) on the public web. Its host is
// a name of ASCII letters, digits, '-', '_' and '.' that is not "localhost" or under
// ".localhost", or an IP address, in any form a browser reads as one (dotted decimal, the
// shortened, hexadecimal and octal forms of IPv4, bracketed IPv6 with IPv4 inside), that is
// not loopback, unspecified, private, link-local, shared (100.64/10), multicast, broadcast,
// reserved or unique-local. What a name resolves to is not looked at here. The reason starts
// with the host where the host is what is refused ("127.0.0.1 is this machine's own address").
std::string PublicWebAddressProblem(std::string_view address);

}  // namespace zarqenta

#pragma once

// The local files a splash page names that it will not find where the viewer serves it: the
// page is served at the top of its own address space, the assets by their paths below their
// folder, and nothing outside them.

#include <string>
#include <string_view>
#include <vector>

namespace zarqenta::brand {

// A file the page names that the carried page does not hold.
struct MissingReference {
  std::string reference;  // as the page writes it
  bool outside = false;   // it lies above the assets folder, where nothing is served
  bool operator==(const MissingReference&) const = default;
};

// Every local file the HTML names (an img's or a script's src, a stylesheet link's href, a url()
// in a style attribute or a style block) that is not among `carried` (the names the page is
// served by: the page's file name and each asset's path below its folder, '/' between folders),
// each once, in the order the page names them. Addresses of the web, data: and the like, and
// references to a place in the page itself are not files of it.
std::vector<MissingReference> MissingPageReferences(std::string_view html,
                                                    const std::vector<std::string>& carried);

// What the tool says of one: which file, and why the reader will not see it.
std::string MissingReferenceText(const std::string& page, const MissingReference& missing);

}  // namespace zarqenta::brand

#pragma once

// The files of an embedded splash page, gathered from the publisher's page and assets folder.

#include <optional>
#include <string>
#include <vector>

#include "brand/writer.h"

namespace zarqenta::brand {

// The page (named by its file name) first, then every regular file under `assets`, named by its
// path below it with '/' between folders, in name order. A page file found again among the
// assets is taken once. Fails with a ToolError that names the fix for a symbolic link or
// anything but a regular file or folder among the assets, a name the viewer can't serve, two
// files of one name, and more files or bytes than an embedded page holds.
// With `contents` kNamesOnly every check is made but no file is read: the files come without
// their bytes (for a form that checks the page on every edit).
enum class PageContents { kRead, kNamesOnly };
std::vector<EmbeddedPageFile> CollectEmbeddedPage(const std::string& page,
                                                  const std::optional<std::string>& assets,
                                                  PageContents contents = PageContents::kRead);

}  // namespace zarqenta::brand

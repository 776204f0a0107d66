#include "brand/page_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "brand/input_file.h"
#include "brand/printable.h"
#include "brand/tool_error.h"
#include "container/embedded_page.h"
#include "native_platform.h"

namespace zarqenta::brand {

namespace fs = std::filesystem;

namespace {

// Paths stay UTF-8 text in the tool. std::filesystem holds them in the system's own form, which
// on Windows is UTF-16 and would read plain text in the code page there.
fs::path PathOf(const std::string& text) {
#ifdef _WIN32
  return fs::path(std::u8string(text.begin(), text.end()));
#else
  return fs::path(text);
#endif
}
std::string TextOf(const fs::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}
std::string GenericTextOf(const fs::path& path) {
#ifdef _WIN32
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
#else
  return path.generic_string();
#endif
}

void CheckName(const std::string& name, const std::string& path) {
  if (!IsEmbeddedFileName(name)) {
    throw ToolError(Printable(path) + ": \"" + Printable(name) +
                    "\" can't name a file of a splash page (no '\\', '?', '#' or control "
                    "characters, no \".\" or \"..\" parts); rename it");
  }
}

// The count includes the page itself, so callers add one to the number of assets where the page
// isn't in their list yet.
void CheckTotal(std::int64_t bytes, std::size_t count) {
  if (count > kMostEmbeddedFiles) {
    throw ToolError("the splash page and its assets are more than " +
                    std::to_string(kMostEmbeddedFiles) +
                    " files; give a --splash-assets folder that holds only what the page uses");
  }
  if (bytes > kMostEmbeddedPageBytes) {
    throw ToolError("the splash page and its assets are more than " +
                    std::to_string(kMostEmbeddedPageBytes / (1024 * 1024)) +
                    " MiB; give a --splash-assets folder that holds only what the page uses");
  }
}

}  // namespace

std::vector<EmbeddedPageFile> CollectEmbeddedPage(const std::string& page,
                                                  const std::optional<std::string>& assets,
                                                  PageContents contents) {
  const bool read = contents == PageContents::kRead;
  const InputFile pageFile = InputFile::Open(page, "--splash-page");
  std::vector<EmbeddedPageFile> files;
  files.push_back({native::FileNameOf(page), {}});
  CheckName(files.front().name, page);
  std::int64_t total = pageFile.Size();
  CheckTotal(total, 1);
  if (read) files.front().bytes = ReadWhole(pageFile, page);
  if (!assets) return files;

  std::error_code error;
  const fs::path root = PathOf(*assets);
  if (!fs::is_directory(fs::symlink_status(root, error))) {
    throw ToolError(Printable(*assets) +
                    " is not a folder; give the folder of the page's "
                    "pictures and styles as --splash-assets");
  }
  std::vector<std::pair<std::string, fs::path>> found;
  fs::recursive_directory_iterator it(root, error), end;
  for (; !error && it != end; it.increment(error)) {
    const fs::path path = it->path();
    const fs::file_status status = it->symlink_status(error);
    if (error) break;
    if (fs::is_directory(status)) continue;
    const std::string shown = TextOf(path);
    if (fs::is_symlink(status)) {
      throw ToolError(Printable(shown) +
                      " is a symbolic link; put the file it names into the "
                      "--splash-assets folder instead");
    }
    if (!fs::is_regular_file(status)) {
      throw ToolError(Printable(shown) +
                      " is not a regular file; take it out of the "
                      "--splash-assets folder");
    }
    const std::string name = GenericTextOf(path.lexically_relative(root));
    CheckName(name, shown);
    if (name == files.front().name) {
      // The page, inside its own folder, is counted and carried once: as the page.
      if (InputFile::Open(shown, "--splash-assets", false).Key() == pageFile.Key()) continue;
      throw ToolError(Printable(shown) + " has the name of the --splash-page " + Printable(page) +
                      "; rename one of them");
    }
    found.emplace_back(name, path);
    CheckTotal(total, found.size() + 1);
  }
  if (error) {
    throw ToolError(Printable(*assets) + ": can't read the folder: " + error.message());
  }
  std::sort(found.begin(), found.end());
  for (const auto& [name, path] : found) {
    const InputFile in = InputFile::Open(TextOf(path), "--splash-assets", false);
    total += in.Size();
    CheckTotal(total, files.size() + 1);
    files.push_back({name, read ? ReadWhole(in, TextOf(path)) : std::vector<std::uint8_t>()});
  }
  return files;
}

}  // namespace zarqenta::brand

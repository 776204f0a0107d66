/*
 * Decides which file a start reads, looking at the program's own file first. CarriesDocument finds
 * where the ELF image ends and compares that with the file's size. Only when nothing follows the
 * image does ReadOpenRequest go on to the arguments.
 */
#include "host/open_request.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "base/failure.h"
#include "container/viewer_image.h"
#include "posix/descriptor_io.h"
#include "posix/unique_fd.h"

namespace zarqenta::desktop {

namespace {

// True when the file holds bytes beyond its ELF image: a document and its settings.
bool CarriesDocument(const std::string& ownPath) {
  try {
    const posix::UniqueFd fd = posix::OpenFile(ownPath, O_RDONLY);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || st.st_size <= 0) return true;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const ViewerImage image =
        ReadViewerImage(size, [&](std::uint64_t at, std::span<std::uint8_t> out) {
          posix::ReadAll(fd.Get(), out.data(), out.size(), static_cast<std::int64_t>(at));
        });
    // An image that ends at 5000 in a file of 5000 bytes carries nothing; in one of 5001 bytes it
    // does.
    return image.imageEnd < size;
  } catch (const ImageError&) {
    return true;
  } catch (const Failure&) {
    return true;
  } catch (const std::system_error&) {
    return true;
  }
}

}  // namespace

OpenRequest ReadOpenRequest(int argc, const char* const* argv, const std::string& ownPath) {
  if (CarriesDocument(ownPath)) return {OpenRequest::Kind::Own, {}};
  std::string_view file;
  if (argc == 2) {
    file = argv[1];
    // A file whose name starts with a dash has to follow --: given alone, -a.zq is Usage, but --
    // -a.zq is Named.
    if (file.starts_with('-')) return {OpenRequest::Kind::Usage, {}};
  } else if (argc == 3 && std::string_view(argv[1]) == "--") {
    file = argv[2];
  } else if (argc <= 1) {
    return {OpenRequest::Kind::Missing, {}};
  } else {
    return {OpenRequest::Kind::Usage, {}};
  }
  if (file.empty()) return {OpenRequest::Kind::Usage, {}};
  std::error_code error;
  // This does not ask whether the file exists, so a Named path may still fail to open.
  std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(file), error);
  if (error) return {OpenRequest::Kind::Usage, {}};
  return {OpenRequest::Kind::Named, absolute.string()};
}

}  // namespace zarqenta::desktop

#include "container/unbranded_file.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "container/viewer_image.h"

namespace zarqenta {

namespace {

// Where a PDF reader looks for the header: within the first 1024 bytes.
constexpr std::int64_t kPdfHeaderWindow = 1024;

bool StartsWith(const std::vector<std::uint8_t>& bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

bool HoldsPdfHeader(const std::vector<std::uint8_t>& bytes) {
  constexpr std::string_view kHeader = "%PDF-";
  return std::search(bytes.begin(), bytes.end(), kHeader.begin(), kHeader.end(),
                     [](std::uint8_t b, char c) { return static_cast<std::uint8_t>(c) == b; }) !=
         bytes.end();
}

// Whether an ELF file is a Zarqenta viewer with something after its image: a branded file,
// damaged. One whose headers can't be read is taken for a branded file cut short.
bool MayBeBrandedImage(Files& files, int number, std::int64_t length) {
  try {
    const ViewerImage image = ReadViewerImage(
        static_cast<std::uint64_t>(length),
        [&files, number](std::uint64_t offset, std::span<std::uint8_t> out) {
          files.Seek(number, static_cast<std::int64_t>(offset) + 1);
          const std::vector<std::uint8_t> read = files.ReadBytes(number, out.size());
          std::copy(read.begin(), read.end(), out.begin());
        });
    return image.formatVersion.has_value() && image.imageEnd < static_cast<std::uint64_t>(length);
  } catch (const ImageError&) {
    return true;
  } catch (const Failure&) {
    return true;
  }
}

}  // namespace

std::optional<Failure> UnbrandedFileFailure(Files& files, int number, std::int64_t length) {
  if (length <= 0) return std::nullopt;
  files.Seek(number, 1);
  const std::vector<std::uint8_t> head =
      files.ReadBytes(number, static_cast<std::size_t>(std::min(length, kPdfHeaderWindow)));
  if (StartsWith(head,
                 "\x7f"
                 "ELF")) {
    if (MayBeBrandedImage(files, number, length)) return std::nullopt;
    return Failure(err::kNotZarqentaFile);
  }
  // Any other file may be a branded one whose start was spoiled too (or one for Windows, which
  // starts "MZ"): told as damaged, as before. A PDF document is what a reader most often gives.
  if (HoldsPdfHeader(head)) return Failure(err::kPlainPdfFile);
  return std::nullopt;
}

}  // namespace zarqenta

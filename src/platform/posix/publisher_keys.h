#pragma once

// The publishers' keys a reader has opened signed files under, and the names those files bore
// (startup/seen_publishers.h decides what goes in), kept between runs beside the reading
// places: one file, "publishers", 0600 in the private state folder (0700), written whole or not
// at all. It is read back, so it is outside input: a file that is missing, damaged, larger than
// kLargestFile, not the user's own or not a plain file holds nothing, and what it holds stays
// within the bounds of base/host.h.
//
// The file: a first line "zarqenta publishers 1", then for each key, the one seen longest ago
// first, a line "key <64 lower-case hexadecimal digits>" followed by a line "name <the name's
// bytes in lower-case hexadecimal>" for each name, the one seen longest ago first. One line
// that is not so makes the whole file damaged.

#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"

namespace zarqenta::posix {

// The publishers the text holds; none for text that is not such a file.
std::vector<SeenPublisher> ParsePublisherKeys(std::string_view text);
// The text of the file holding `publishers`, the oldest left out while they do not fit in
// kLargestFile bytes, or while there are more than kMostSeenPublishers; a publisher or a name
// that is not of the file's form is left out.
std::string PublisherKeysText(const std::vector<SeenPublisher>& publishers);

class PublisherKeys {
 public:
  static constexpr std::string_view kFileName = "publishers";
  static constexpr std::size_t kLargestFile = 1024 * 1024;

  // The keys in `folder` (ending with "/"; ReadingPlaces::DefaultFolder()); an empty folder
  // keeps none.
  explicit PublisherKeys(std::string folder) : folder_(std::move(folder)) {}

  std::vector<SeenPublisher> Recall() const;
  // Replaces the file; the folder is made (0700) when missing. Nothing here fails: what can't
  // be kept is lost.
  void Keep(const std::vector<SeenPublisher>& publishers) const;

 private:
  std::string folder_;
};

}  // namespace zarqenta::posix

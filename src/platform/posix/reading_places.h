#pragma once

// Where the reader left each file, kept between runs: by the file's identity, its page and its
// zoom, nothing else (no name, title or path). One file, "places", in a private folder (0600 in
// 0700), holding at most kMostPlaces places, the one left longest ago dropped first. A file
// that is missing, damaged, not the user's own or not a plain file holds no place; nothing here
// fails, a place that can't be kept is lost.
//
// The file: a first line "zarqenta places 1", then one line per place, "<identity> <page>
// <zoom>", the place left longest ago first. One line that is not so makes the whole file
// damaged.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/host.h"

namespace zarqenta::posix {

// The reader's state folder, ending with "/", made (0700, its missing parents too) when missing
// and refused when it is a link or another user's (PrepareWorkingFolder, whose failures it
// throws).
std::string PrepareStateFolder(const std::string& folder);

class ReadingPlaces {
 public:
  static constexpr std::size_t kMostPlaces = 500;
  static constexpr std::string_view kFileName = "places";

  // The places in `folder` (ending with "/"); an empty folder keeps none.
  explicit ReadingPlaces(std::string folder) : folder_(std::move(folder)) {}

  // $XDG_STATE_HOME/zarqenta/, else $HOME/.local/state/zarqenta/; empty when neither is an
  // absolute path.
  static std::string DefaultFolder();

  std::optional<ReadingPlace> Recall(std::string_view identity) const;
  // Keeps the place as the one left last; the folder is made (0700) when missing. An identity
  // that is not 1 to 64 lower-case hexadecimal digits, or a page below 1, is not kept.
  void Keep(std::string_view identity, const ReadingPlace& place) const;

 private:
  std::string folder_;
};

}  // namespace zarqenta::posix

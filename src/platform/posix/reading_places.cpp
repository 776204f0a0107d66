/*
 * Remembers a page and a zoom for each identity in a small text file, one line per identity, with
 * the order of the lines standing for their age. Keep reads the file, takes out the identity's old
 * line, adds the new one at the end, trims the front and writes everything back; Recall only
 * reads. A damaged file counts as holding no places, so the next successful Keep replaces it with
 * a file of one place.
 */
#include "posix/reading_places.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <sstream>
#include <vector>

#include "posix/atomic_output.h"
#include "posix/runtime_folders.h"
#include "posix/state_file.h"
#include "posix/unique_fd.h"

namespace zarqenta::posix {

namespace {

constexpr std::string_view kHeader = "zarqenta places 1";
// Far more than kMostPlaces lines take; a larger file is no file of ours.
constexpr std::size_t kLargestFile = 256 * 1024;

struct Entry {
  std::string identity;
  ReadingPlace place;
};

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// Letting only these characters through also keeps spaces and line breaks out of an identity,
// which would otherwise split its line wrongly.
bool IsIdentity(std::string_view text) {
  return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The number must fill the whole text: for "12x" from_chars succeeds but stops at the "x", so
  // ptr is not end and the text is refused.
  return ec == std::errc() && ptr == end && !text.empty();
}

// The line's place, or none when it is no such line.
std::optional<Entry> ParseLine(std::string_view line) {
  // For "ab12 7 1.5" the spaces are at 4 and 6, giving "ab12", "7" and "1.5". A third space would
  // land in the zoom's text and fail there.
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  Entry entry;
  entry.identity = std::string(line.substr(0, first));
  if (!IsIdentity(entry.identity)) return std::nullopt;
  if (!ParseNumber(line.substr(first + 1, second - first - 1), entry.place.page) ||
      entry.place.page < 1) {
    return std::nullopt;
  }
  // from_chars also reads "inf" and "nan", and a NaN would pass the test against zero, so
  // finiteness is checked separately.
  if (!ParseNumber(line.substr(second + 1), entry.place.zoom) || !std::isfinite(entry.place.zoom) ||
      entry.place.zoom <= 0) {
    return std::nullopt;
  }
  return entry;
}

// The file's places, oldest first; none for a file missing or damaged.
std::vector<Entry> ReadPlaces(const std::string& path) {
  const std::optional<std::string> text = ReadStateFile(path, kLargestFile);
  if (!text) return {};
  std::vector<Entry> entries;
  std::string_view rest(*text);
  bool header = true;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return {};  // cut short
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (header) {
      if (line != kHeader) return {};
      header = false;
      continue;
    }
    std::optional<Entry> entry = ParseLine(line);
    if (!entry) return {};
    entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace

namespace {

// Makes the folders above `folder` that are missing (0700, as a state folder's parents are
// made), so that $XDG_STATE_HOME need not exist; the folder itself is PrepareWorkingFolder's.
void MakeParents(const std::string& folder) {
  std::string path = folder;
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::size_t last = path.rfind('/');
  if (last == std::string::npos || last == 0) return;
  // For "/a/b/c/" this makes "/a" and then "/a/b"; the search starts at 1 to pass over the root. A
  // failure is not reported here, as PrepareWorkingFolder then meets the missing parent itself.
  for (std::size_t at = path.find('/', 1); at != std::string::npos && at <= last;
       at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

std::string PrepareStateFolder(const std::string& folder) {
  // The parents come first because PrepareWorkingFolder makes just the last folder of the path.
  MakeParents(folder);
  return PrepareWorkingFolder(folder);
}

std::string ReadingPlaces::DefaultFolder() {
  // A variable that is unset or not absolute is passed over; with neither usable, the empty result
  // turns Recall and Keep off.
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return WithSlash(state) + "zarqenta/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return WithSlash(home) + ".local/state/zarqenta/";
  return {};
}

std::optional<ReadingPlace> ReadingPlaces::Recall(std::string_view identity) const {
  if (folder_.empty() || !IsIdentity(identity)) return std::nullopt;
  const std::vector<Entry> entries = ReadPlaces(folder_ + std::string(kFileName));
  // Searched from the end, so if a file names an identity twice, the newer line wins.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->identity == identity) return it->place;
  }
  return std::nullopt;
}

void ReadingPlaces::Keep(std::string_view identity, const ReadingPlace& place) const {
  // The same bounds as in ParseLine, since a line it refuses would cost all the places in the file
  // at the next reading.
  if (folder_.empty() || !IsIdentity(identity) || place.page < 1 || !std::isfinite(place.zoom) ||
      place.zoom <= 0) {
    return;
  }
  try {
    const std::string folder = PrepareStateFolder(folder_);
    const std::string path = folder + std::string(kFileName);
    std::vector<Entry> entries = ReadPlaces(path);
    // Removing the old line before adding the new one moves the identity to the newest end, so
    // places used again are trimmed last.
    std::erase_if(entries, [identity](const Entry& e) { return e.identity == identity; });
    entries.push_back(Entry{std::string(identity), place});
    if (entries.size() > kMostPlaces) {
      // Cuts the excess from the oldest end, which may be more than one line if the file read held
      // too many.
      entries.erase(entries.begin(),
                    entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - kMostPlaces));
    }
    std::ostringstream out;
    out << kHeader << '\n';
    for (const Entry& e : entries) {
      out << e.identity << ' ' << e.place.page << ' ' << e.place.zoom << '\n';
    }
    const std::string text = out.str();
    AtomicOutput output(path);
    output.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    output.Commit(0600);
  } catch (const std::exception&) {
    // The place is lost; the reader's close goes on.
  }
}

}  // namespace zarqenta::posix

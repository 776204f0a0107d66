/*
 * Turns a list of publishers, each a key with its names, into lines of text and back, and stores
 * that text in a state folder. Recall reads the file and parses it, while Keep formats the list
 * and replaces the file, so earlier entries survive only if the caller passes them in again. The
 * two directions treat bad data differently: parsing gives up the whole text at the first bad
 * line, while writing skips the publisher at fault and goes on.
 */
#include "posix/publisher_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>

#include "posix/atomic_output.h"
#include "posix/reading_places.h"
#include "posix/state_file.h"
#include "posix/unique_fd.h"

namespace zarqenta::posix {

namespace {

constexpr std::string_view kHeader = "zarqenta publishers 1";
constexpr std::string_view kKeyTag = "key ";
constexpr std::string_view kNameTag = "name ";
constexpr std::size_t kKeyDigits = 2 * Cryptography::kPublicKeyBytes;

bool IsLowerHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsKey(std::string_view text) {
  return text.size() == kKeyDigits && IsLowerHex(text);
}

int Digit(char c) {
  return c <= '9' ? c - '0' : c - 'a' + 10;
}

// The name whose bytes the text spells; none when it is no name of the file's form.
std::optional<std::string> NameOf(std::string_view hex) {
  // The even length keeps hex[i + 1] in range below, and the digit check leaves only characters
  // that Digit can turn into 0 to 15.
  if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * kMostNameBytes || !IsLowerHex(hex)) {
    return std::nullopt;
  }
  std::string name;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // The pair "41" gives 4 * 16 + 1 = 65, the letter "A".
    name += static_cast<char>(Digit(hex[i]) * 16 + Digit(hex[i + 1]));
  }
  return name;
}

std::string HexOf(std::string_view name) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : name) {
    // Made unsigned first, since a plain char above 127 may be negative and would index before the
    // table: 0xC3 gives 12 and 3, so "c3".
    const auto byte = static_cast<std::uint8_t>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// A publisher that fails here is left out whole, because a single bad line would make
// ParsePublisherKeys reject everything written beside it.
bool Fits(const SeenPublisher& publisher) {
  return IsKey(publisher.key) && !publisher.captions.empty() &&
         publisher.captions.size() <= kMostNamesPerPublisher &&
         std::all_of(publisher.captions.begin(), publisher.captions.end(),
                     [](const std::string& name) {
                       return !name.empty() && name.size() <= kMostNameBytes;
                     });
}

// Hexadecimal keeps a line break inside a name from ending its line early: the name "Ab" becomes
// "name 4162".
std::string Lines(const SeenPublisher& publisher) {
  std::string text = std::string(kKeyTag) + publisher.key + '\n';
  for (const std::string& name : publisher.captions) {
    text += std::string(kNameTag) + HexOf(name) + '\n';
  }
  return text;
}

}  // namespace

std::vector<SeenPublisher> ParsePublisherKeys(std::string_view text) {
  if (text.size() > PublisherKeys::kLargestFile) return {};
  std::vector<SeenPublisher> publishers;
  bool header = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};  // cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (header) {
      if (line != kHeader) return {};
      header = false;
    } else if (line.starts_with(kKeyTag)) {
      const std::string_view key = line.substr(kKeyTag.size());
      if (!IsKey(key) || publishers.size() == kMostSeenPublishers) return {};
      // A key without a name, or a key twice, is no file of ours.
      if (!publishers.empty() && publishers.back().captions.empty()) return {};
      if (std::any_of(publishers.begin(), publishers.end(),
                      [key](const SeenPublisher& p) { return p.key == key; })) {
        return {};
      }
      publishers.push_back(SeenPublisher{std::string(key), {}});
    } else if (line.starts_with(kNameTag)) {
      std::optional<std::string> name = NameOf(line.substr(kNameTag.size()));
      if (!name || publishers.empty()) return {};
      std::vector<std::string>& names = publishers.back().captions;
      if (names.size() == kMostNamesPerPublisher ||
          std::find(names.begin(), names.end(), *name) != names.end()) {
        return {};
      }
      names.push_back(std::move(*name));
    } else {
      return {};
    }
  }
  // The loop looks at a key's names only when the next key arrives, so the last key needs this
  // check of its own.
  if (!publishers.empty() && publishers.back().captions.empty()) return {};
  return publishers;
}

std::string PublisherKeysText(const std::vector<SeenPublisher>& publishers) {
  // From the one seen last back, while they fit.
  std::vector<std::string> kept;
  // Starts at 22, the header's 21 characters and its line break.
  std::size_t size = kHeader.size() + 1;
  for (auto it = publishers.rbegin(); it != publishers.rend(); ++it) {
    if (kept.size() == kMostSeenPublishers) break;
    // The range stops before the current entry, so it is compared with newer ones only: of two
    // entries with one key, the later in the list wins.
    if (!Fits(*it) || std::any_of(publishers.rbegin(), it,
                                  [&](const SeenPublisher& p) { return p.key == it->key; })) {
      continue;
    }
    std::string lines = Lines(*it);
    // Stops instead of trying a smaller, older entry, so the size limit drops the oldest
    // publishers and leaves no gap among the newer ones.
    if (size + lines.size() > PublisherKeys::kLargestFile) break;
    size += lines.size();
    kept.push_back(std::move(lines));
  }
  std::string text = std::string(kHeader) + '\n';
  // The kept blocks run newest first, so walking them backwards puts the oldest at the top again.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) text += *it;
  return text;
}

std::vector<SeenPublisher> PublisherKeys::Recall() const {
  if (folder_.empty()) return {};
  const std::optional<std::string> text =
      ReadStateFile(folder_ + std::string(kFileName), kLargestFile);
  if (!text) return {};
  return ParsePublisherKeys(*text);
}

void PublisherKeys::Keep(const std::vector<SeenPublisher>& publishers) const {
  if (folder_.empty()) return;
  try {
    const std::string folder = PrepareStateFolder(folder_);
    const std::string text = PublisherKeysText(publishers);
    AtomicOutput output(folder + std::string(kFileName));
    output.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    output.Commit(0600);
  } catch (const std::exception&) {
    // What was seen is lost; the start goes on.
  }
}

}  // namespace zarqenta::posix

/*
 * Recognises a region of carried libraries and checks its description before anything in it is
 * used. ReadCarriedHeader decides from the first 32 bytes whether a region is there and how long
 * its manifest is; ParseCarriedManifest then turns the manifest's text into entries, a line at a
 * time through ParseLine. A missing mark is an ordinary "none", while a malformed region throws
 * CarriedError. Digests are decoded here but not compared with file contents, and no state is kept
 * between calls.
 */
#include "carried_libraries.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace zarqenta {

namespace {

// Needs at least 8 bytes. Going from the last byte down leaves the first one lowest: 00 10
// followed by six zeros gives 0x1000, or 4096.
std::uint64_t LittleEndian64(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 8; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// Refusing a leading '.' rules out "." and "..", and '/' is not in the set, so a name can't lead
// out of its folder.
bool PlainName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '+';
  });
}

// A plugin sits exactly one folder below plugins/: "plugins/a/b.so" passes, "plugins/b.so" and
// "plugins/a/c/b.so" do not, since PlainName refuses the second slash.
bool AllowedPath(std::string_view path, CarriedFile::Kind kind) {
  if (kind != CarriedFile::Kind::kPlugin) return PlainName(path);
  constexpr std::string_view kRoot = "plugins/";
  if (!path.starts_with(kRoot)) return false;
  const std::string_view rest = path.substr(kRoot.size());
  const std::size_t slash = rest.find('/');
  return slash != std::string_view::npos && PlainName(rest.substr(0, slash)) &&
         PlainName(rest.substr(slash + 1));
}

// Upper-case digits give -1, so a digest has just one accepted spelling.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

CarriedFile ParseLine(std::string_view line) {
  CarriedFile file;
  // Each call cuts one field off the front of `line`, so the order of calls is the order of the
  // format, and after three calls `line` holds the path.
  const auto field = [&line]() {
    const std::size_t space = line.find(' ');
    const std::string_view part = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return part;
  };
  const std::string_view digest = field();
  if (digest.size() != 64) throw CarriedError("a digest is not 64 hex digits");
  for (std::size_t i = 0; i < 32; ++i) {
    const int high = HexDigit(digest[2 * i]);
    const int low = HexDigit(digest[2 * i + 1]);
    if (high < 0 || low < 0) throw CarriedError("a digest is not 64 hex digits");
    file.digest[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  const std::string_view size = field();
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), file.size);
  // The end check refuses trailing characters such as "12a", which from_chars alone would read as
  // 12.
  if (size.empty() || error != std::errc() || end != size.data() + size.size() ||
      file.size > kMostCarriedFileBytes) {
    throw CarriedError("a size is not a number of bytes within bounds");
  }
  const std::string_view kind = field();
  if (kind == "lib") {
    file.kind = CarriedFile::Kind::kLibrary;
  } else if (kind == "own") {
    file.kind = CarriedFile::Kind::kOwnLibrary;
  } else if (kind == "plugin") {
    file.kind = CarriedFile::Kind::kPlugin;
  } else {
    throw CarriedError("a kind is none of lib, own and plugin");
  }
  if (!AllowedPath(line, file.kind)) throw CarriedError("a path is not one a region may name");
  file.path = std::string(line);
  return file;
}

}  // namespace

std::string CarriedPluginPath(std::string_view folder) {
  return std::string(folder) + "/plugins";
}

std::string CarriedPlatformPluginPath(std::string_view folder) {
  return CarriedPluginPath(folder) + "/platforms";
}

std::optional<std::string> ReaderPluginPath(std::string_view given, std::string_view folder) {
  const std::string ours = CarriedPluginPath(folder);
  if (given == ours) return std::nullopt;
  // The ':' is part of the match so that a longer folder name, such as "/x/plugins2" against
  // "/x/plugins", is returned whole.
  if (given.starts_with(ours + ":")) return std::string(given.substr(ours.size() + 1));
  return std::string(given);
}

std::optional<CarriedHeader> ReadCarriedHeader(std::span<const std::uint8_t> header) {
  if (header.size() < kCarriedHeaderBytes ||
      !std::equal(kCarriedMark.begin(), kCarriedMark.end(), header.begin())) {
    return std::nullopt;
  }
  const CarriedHeader read{LittleEndian64(header.subspan(16, 8)),
                           LittleEndian64(header.subspan(24, 8))};
  // The manifest's size is bounded first, so the sum can't overflow. At least one byte must follow
  // the manifest: with 100 bytes of manifest the region needs 133 or more.
  if (read.manifestSize == 0 || read.manifestSize > kMostManifestBytes ||
      read.regionSize > kMostCarriedBytes ||
      read.regionSize <= kCarriedHeaderBytes + read.manifestSize) {
    throw CarriedError("the carried libraries' sizes don't hold together");
  }
  return read;
}

std::vector<CarriedFile> ParseCarriedManifest(std::string_view manifest) {
  // The final newline guarantees that the find in the loop below succeeds for every line.
  if (manifest.empty() || manifest.back() != '\n') {
    throw CarriedError("the manifest does not end with a whole line");
  }
  std::vector<CarriedFile> files;
  std::set<std::string, std::less<>> seen;
  std::uint64_t total = 0;
  std::size_t number = 0;
  for (std::size_t at = 0; at < manifest.size();) {
    const std::size_t end = manifest.find('\n', at);
    ++number;
    try {
      files.push_back(ParseLine(manifest.substr(at, end - at)));
    } catch (const CarriedError& e) {
      throw CarriedError("line " + std::to_string(number) + " of the manifest: " + e.what());
    }
    if (!seen.insert(files.back().path).second) {
      throw CarriedError("line " + std::to_string(number) +
                         " of the manifest: " + files.back().path + " is given twice");
    }
    // Each size is at most 1 GiB and the total is checked after every addition, so it can't wrap
    // round.
    total += files.back().size;
    if (total > kMostCarriedBytes) throw CarriedError("the carried files are too large");
    at = end + 1;
  }
  return files;
}

}  // namespace zarqenta

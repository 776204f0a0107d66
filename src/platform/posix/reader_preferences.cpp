/*
 * Loads a small text file once, at construction, and answers lookups by name from that kept text.
 * Each lookup scans the text again from the top, so nothing is parsed ahead and an existing object
 * does not see later changes to the file. Truth builds on Value, and a file that cannot be opened
 * simply leaves the text empty, so callers get their defaults.
 */
#include "posix/reader_preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "posix/unique_fd.h"

namespace zarqenta::posix {

namespace {

// Far more than any preferences take.
constexpr off_t kLargestFile = 64 * 1024;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string ReadSmallFile(const std::string& path) {
  if (path.empty()) return {};
  // O_NONBLOCK keeps the open from waiting when a FIFO sits at the path; the regular-file check
  // below then turns it away.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > kLargestFile) {
    return {};
  }
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    const ssize_t got = ::read(fd.Get(), text.data() + have, text.size() - have);
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  text.resize(have);
  return text;
}

}  // namespace

ReaderPreferences::ReaderPreferences(std::string path) : text_(ReadSmallFile(path)) {}

std::string ReaderPreferences::DefaultPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') {
    return std::string(config) + "/zarqenta/zarqenta.conf";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return std::string(home) + "/.config/zarqenta/zarqenta.conf";
  return {};
}

std::optional<std::string> ReaderPreferences::Value(std::string_view name) const {
  std::optional<std::string> found;
  std::string_view rest(text_);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    const std::string_view line = Trimmed(rest.substr(0, end));
    // The last line may lack a newline: end is then npos, and end + 1 would wrap to 0, remove
    // nothing and loop forever.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (SameNoCase(Trimmed(line.substr(0, equals)), name)) {
      // The scan goes on, so a later line of the same name replaces this value. Only the first "="
      // splits: "a = b=c" gives "b=c".
      found = std::string(Trimmed(line.substr(equals + 1)));
    }
  }
  return found;
}

bool ReaderPreferences::Truth(std::string_view name, bool byDefault) const {
  const std::optional<std::string> value = Value(name);
  // A name with nothing after its "=" is found but empty; it matches no word below and ends at
  // byDefault as well.
  if (!value) return byDefault;
  for (std::string_view no : {"false", "no", "off", "0"}) {
    if (SameNoCase(*value, no)) return false;
  }
  for (std::string_view yes : {"true", "yes", "on", "1"}) {
    if (SameNoCase(*value, yes)) return true;
  }
  return byDefault;
}

}  // namespace zarqenta::posix

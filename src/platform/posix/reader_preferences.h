#pragma once

// The reader's own preferences: $XDG_CONFIG_HOME/zarqenta/zarqenta.conf (else
// $HOME/.config/zarqenta/zarqenta.conf), lines NAME=VALUE, blanks around either ignored, lines
// starting with "#" and lines without "=" ignored, names in any letter case, the last line of a
// name winning. A file missing or unreadable has no preferences.

#include <optional>
#include <string>
#include <string_view>

namespace zarqenta::posix {

class ReaderPreferences {
 public:
  // The preferences in the file at `path`; an empty path has none.
  explicit ReaderPreferences(std::string path);
  // The default place above; empty when no absolute folder is known.
  static std::string DefaultPath();

  std::optional<std::string> Value(std::string_view name) const;
  // The preference read as a truth value: "false", "no", "off" or "0" (any case) are false,
  // "true", "yes", "on" or "1" true, anything else or nothing `byDefault`.
  bool Truth(std::string_view name, bool byDefault) const;

 private:
  std::string text_;
};

}  // namespace zarqenta::posix

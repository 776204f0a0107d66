/*
 * Turns the text of os-release and a list of sonames into the command a reader types to install
 * what is missing. The text is first reduced to a family of distributions, from its ID line or
 * else from the words of ID_LIKE. That family then picks the column of one constant table in which
 * a soname's package is looked up, and the packages found are joined behind the family's install
 * command. Nothing here reads a file or runs a program, and no state is kept between calls.
 */
#include "library_packages.h"

#include <algorithm>
#include <array>

namespace zarqenta::launcher {

namespace {

// One library and its package on each family. The soname is compared whole, version included:
// "libicuuc.so.72" finds its row, "libicuuc.so.74" would not. Several rows may name the same
// package, which PackagesOf folds into one.
struct Row {
  std::string_view soname;
  std::string_view debian;  // Debian and Ubuntu
  std::string_view fedora;
  std::string_view arch;
};

// The libraries of the viewer module and what they pull on a desktop without Qt, and Qt's
// platform plugin.
constexpr std::array kRows = {
    Row{"libQt6Core.so.6", "libqt6core6", "qt6-qtbase", "qt6-base"},
    Row{"libQt6Gui.so.6", "libqt6gui6", "qt6-qtbase-gui", "qt6-base"},
    Row{"libQt6Widgets.so.6", "libqt6widgets6", "qt6-qtbase-gui", "qt6-base"},
    Row{"libQt6PrintSupport.so.6", "libqt6printsupport6", "qt6-qtbase-gui", "qt6-base"},
    Row{"libQt6DBus.so.6", "libqt6dbus6", "qt6-qtbase", "qt6-base"},
    Row{"libQt6Network.so.6", "libqt6network6", "qt6-qtbase", "qt6-base"},
    Row{"libQt6Pdf.so.6", "libqt6pdf6", "qt6-qtpdf", "qt6-webengine"},
    Row{"libQt6WebEngineCore.so.6", "libqt6webenginecore6", "qt6-qtwebengine", "qt6-webengine"},
    Row{"libQt6WebEngineWidgets.so.6", "libqt6webenginewidgets6", "qt6-qtwebengine",
        "qt6-webengine"},
    Row{kPlatformPlugin, "qt6-qpa-plugins", "qt6-qtbase-gui", "qt6-base"},
    Row{"libsodium.so.23", "libsodium23", "libsodium", "libsodium"},
    Row{"libxcb.so.1", "libxcb1", "libxcb", "libxcb"},
    Row{"libX11.so.6", "libx11-6", "libX11", "libx11"},
    Row{"libxkbcommon.so.0", "libxkbcommon0", "libxkbcommon", "libxkbcommon"},
    Row{"libfontconfig.so.1", "libfontconfig1", "fontconfig", "fontconfig"},
    Row{"libfreetype.so.6", "libfreetype6", "freetype", "freetype2"},
    Row{"libharfbuzz.so.0", "libharfbuzz0b", "harfbuzz", "harfbuzz"},
    Row{"libEGL.so.1", "libegl1", "libglvnd-egl", "libglvnd"},
    Row{"libGLX.so.0", "libglx0", "libglvnd-glx", "libglvnd"},
    Row{"libOpenGL.so.0", "libopengl0", "libglvnd-opengl", "libglvnd"},
    Row{"libGLdispatch.so.0", "libglvnd0", "libglvnd", "libglvnd"},
    Row{"libpng16.so.16", "libpng16-16", "libpng", "libpng"},
    Row{"libz.so.1", "zlib1g", "zlib", "zlib"},
    Row{"libglib-2.0.so.0", "libglib2.0-0", "glib2", "glib2"},
    Row{"libdbus-1.so.3", "libdbus-1-3", "dbus-libs", "dbus"},
    Row{"libdouble-conversion.so.3", "libdouble-conversion3", "double-conversion",
        "double-conversion"},
    Row{"libb2.so.1", "libb2-1", "libb2", "libb2"},
    Row{"libpcre2-16.so.0", "libpcre2-16-0", "pcre2-utf16", "pcre2"},
    Row{"libmd4c.so.0", "libmd4c0", "md4c", "md4c"},
    Row{"libzstd.so.1", "libzstd1", "libzstd", "zstd"},
    Row{"libopenjp2.so.7", "libopenjp2-7", "openjpeg2", "openjpeg2"},
    Row{"libproxy.so.1", "libproxy1v5", "libproxy", "libproxy"},
    Row{"libicuuc.so.72", "libicu72", "libicu", "icu"},
    Row{"libicui18n.so.72", "libicu72", "libicu", "icu"},
    Row{"libicudata.so.72", "libicu72", "libicu", "icu"},
};

// The value of a line KEY=value of os-release, quotes taken off.
std::string_view Field(std::string_view text, std::string_view key) {
  // The first line that matches wins. The result is a view into `text`, so it holds only as long
  // as the caller's text does.
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // On a last line without a newline this lands one past the size, which ends the loop.
    at = end + 1;
    // The '=' must follow the key directly, or "ID" would also match "ID_LIKE=debian", whose
    // character at index 2 is '_'.
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      std::string_view value = line.substr(key.size() + 1);
      // The size is tested first because front() and back() need a character, and because a lone
      // quote would otherwise pass as its own closing one.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
  }
  // A key that is absent and one with an empty value look the same to the caller.
  return {};
}

Distribution FamilyOfWord(std::string_view word) {
  if (word == "debian" || word == "ubuntu") return Distribution::Debian;
  if (word == "fedora" || word == "rhel") return Distribution::Fedora;
  if (word == "arch") return Distribution::Arch;
  return Distribution::Unknown;
}

}  // namespace

Distribution DistributionOf(std::string_view osRelease) {
  // ID outranks ID_LIKE, which is read only when ID is no word FamilyOfWord knows.
  if (const Distribution own = FamilyOfWord(Field(osRelease, "ID")); own != Distribution::Unknown) {
    return own;
  }
  std::string_view like = Field(osRelease, "ID_LIKE");
  // Words are tried from left to right: "rhel centos fedora" gives Fedora at its first word. Two
  // spaces in a row yield an empty word, which is Unknown and passed over.
  while (!like.empty()) {
    const std::size_t space = like.find(' ');
    const Distribution family = FamilyOfWord(like.substr(0, space));
    if (family != Distribution::Unknown) return family;
    // After the last word `space` is npos, and npos + 1 wraps to 0: without this break nothing
    // would be removed and the loop would not end.
    if (space == std::string_view::npos) break;
    like.remove_prefix(space + 1);
  }
  return Distribution::Unknown;
}

// Unknown gives none even for a soname in the table, so a caller that asks whether the table knows
// a library must pass a real family, as MissingLibrariesMessage does with Debian.
std::optional<std::string> PackageOf(std::string_view soname, Distribution family) {
  for (const Row& row : kRows) {
    if (row.soname != soname) continue;
    switch (family) {
      case Distribution::Debian:
        return std::string(row.debian);
      case Distribution::Fedora:
        return std::string(row.fedora);
      case Distribution::Arch:
        return std::string(row.arch);
      case Distribution::Unknown:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::vector<std::string> PackagesOf(const std::vector<std::string>& sonames, Distribution family) {
  std::vector<std::string> packages;
  for (const std::string& soname : sonames) {
    std::optional<std::string> package = PackageOf(soname, family);
    // The linear search keeps the order of first appearance: on Arch, libQt6Gui.so.6 and
    // libQt6Widgets.so.6 both give qt6-base, listed once.
    if (package && std::find(packages.begin(), packages.end(), *package) == packages.end()) {
      packages.push_back(*package);
    }
  }
  return packages;
}

std::string InstallCommand(Distribution family, const std::vector<std::string>& packages) {
  std::string command;
  switch (family) {
    case Distribution::Debian:
      command = "sudo apt install";
      break;
    case Distribution::Fedora:
      command = "sudo dnf install";
      break;
    case Distribution::Arch:
      command = "sudo pacman -S";
      break;
    case Distribution::Unknown:
      // Without a known family there is no command, and the packages are ignored.
      return {};
  }
  for (const std::string& package : packages) command += " " + package;
  return command;
}

}  // namespace zarqenta::launcher

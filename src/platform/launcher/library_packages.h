#pragma once

// Which package of a reader's distribution brings a library the viewer needs: one table, a row a
// library (by the soname the loader reports), its package on each family of distributions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarqenta::launcher {

enum class Distribution { Debian, Fedora, Arch, Unknown };

// The family of the distribution that /etc/os-release's text describes (ID, then ID_LIKE):
// Debian for debian and ubuntu, Fedora for fedora and rhel, Arch for arch.
Distribution DistributionOf(std::string_view osRelease);

// The soname that stands for Qt's X11 platform plugin, which Qt loads itself at run time.
inline constexpr std::string_view kPlatformPlugin = "libqxcb.so";

// The package that brings `soname` on `family`; none for a library the table does not know, or
// for Unknown.
std::optional<std::string> PackageOf(std::string_view soname, Distribution family);

// The packages of the libraries in order, each named once; a library the table does not know is
// left out.
std::vector<std::string> PackagesOf(const std::vector<std::string>& sonames, Distribution family);

// The command that installs `packages` on `family` ("sudo apt install ...").
std::string InstallCommand(Distribution family, const std::vector<std::string>& packages);

}  // namespace zarqenta::launcher

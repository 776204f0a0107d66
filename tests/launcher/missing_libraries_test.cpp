// The message on a machine that lacks the viewer's libraries: the missing ones found from the
// module's recorded list, told as the packages of the reader's distribution that bring them.

#include "missing_libraries.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "library_packages.h"

namespace zarqenta::launcher {

namespace {

// The viewer module's libraries as a Debian 12 build records them, shortened.
constexpr ModuleLibrary kModule[] = {
    {"libQt6Pdf.so.6", "libQt6Gui.so.6 libQt6Network.so.6 libQt6Core.so.6"},
    {"libQt6PrintSupport.so.6", "libQt6Widgets.so.6 libQt6Gui.so.6 libQt6Core.so.6"},
    {"libQt6Widgets.so.6", "libQt6Gui.so.6 libQt6Core.so.6"},
    {"libQt6Gui.so.6", "libfontconfig.so.1 libX11.so.6 libQt6Core.so.6"},
    {"libQt6Core.so.6", ""},
    {"libQt6Network.so.6", "libQt6Core.so.6"},
    {"libxcb.so.1", ""},
    {"libX11.so.6", "libxcb.so.1"},
    {"libfontconfig.so.1", ""},
};

// A loader on a machine that lacks `absent`: a library there whose own library is absent is
// reported by that one's name, as the loader does.
LibraryProbe MachineWithout(std::set<std::string> absent) {
  // The set is captured by copy because the parameter is gone once the function returns, while the
  // probe is called later.
  return [absent](const std::string& soname) -> std::optional<std::string> {
    // The library's own absence is tested before its needs, so a missing library is reported under
    // its own name even when something it needs is missing too.
    if (absent.contains(soname)) return soname;
    for (const ModuleLibrary& library : kModule) {
      if (library.soname != soname) continue;
      // Only the direct needs are searched, and the set gives its names in sorted order. With
      // libxcb.so.1 alone absent, probing libX11.so.6 answers libxcb.so.1, but probing
      // libQt6Gui.so.6 answers nullopt, since its own list names libX11.so.6 and not libxcb.so.1.
      for (const std::string& name : absent) {
        if (std::string(library.needs).find(name) != std::string::npos) return name;
      }
    }
    // A library that is neither absent nor listed in kModule counts as present.
    return std::nullopt;
  };
}

// A missing library is left out of the answer when another missing one needs it. In the first row
// Widgets, Gui, Network and Core are needed by Pdf or PrintSupport, and fontconfig, X11 and xcb
// hang below Gui, so of the nine only the first two remain, with the platform plugin after them.
// In the third row nothing that needs libxcb.so.1 is absent, so it is named itself.
TEST(MissingLibraries, OnlyTheLibrariesWhosePackagesBringTheRestAreNamed) {
  const struct {
    const char* what;
    std::set<std::string> absent;
    // The loader's own text is the only source for a library that the recorded list does not hold:
    // the last row has nothing absent, and its answer can come from here alone.
    std::string why;
    std::vector<std::string> named;
  } cases[] = {
      {"no Qt and no X at all",
       {"libQt6Pdf.so.6", "libQt6PrintSupport.so.6", "libQt6Widgets.so.6", "libQt6Gui.so.6",
        "libQt6Core.so.6", "libQt6Network.so.6", "libxcb.so.1", "libX11.so.6",
        "libfontconfig.so.1"},
       "libQt6Pdf.so.6: cannot open shared object file: No such file or directory",
       {"libQt6Pdf.so.6", "libQt6PrintSupport.so.6", std::string(kPlatformPlugin)}},
      {"Qt without its printing and PDF libraries",
       {"libQt6Pdf.so.6", "libQt6PrintSupport.so.6"},
       "libQt6Pdf.so.6: cannot open shared object file: No such file or directory",
       {"libQt6Pdf.so.6", "libQt6PrintSupport.so.6"}},
      {"only a library below Qt",
       {"libxcb.so.1"},
       "libxcb.so.1: cannot open shared object file: No such file or directory",
       {"libxcb.so.1"}},
      {"a library the build did not record, named by the loader",
       {},
       "/proc/self/fd/3: libsodium.so.23: cannot open shared object file: No such file or "
       "directory",
       {"libsodium.so.23"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole vectors are compared, so the order of the names counts as well.
    EXPECT_EQ(MissingLibraries(kModule, MachineWithout(c.absent), c.why), c.named);
  }
}

// The library is not simply the first word of the text: the module's own /proc/self/fd path may
// stand before it, and a directory before its name is dropped. An undefined symbol names no
// library, so it gives nullopt although the text begins with the same path.
TEST(MissingLibraries, TheLoadersReasonNamesTheLibraryItCouldNotFind) {
  const std::map<std::string, std::optional<std::string>> cases = {
      {"libQt6Widgets.so.6: cannot open shared object file: No such file or directory",
       "libQt6Widgets.so.6"},
      {"/proc/self/fd/3: libsodium.so.23: cannot open shared object file: No such file",
       "libsodium.so.23"},
      {"/proc/self/fd/3: /lib/x86_64-linux-gnu/libQt6Widgets.so.6: file too short",
       "libQt6Widgets.so.6"},
      {"/proc/self/fd/3: undefined symbol: _ZN7QWidget4showEv", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [why, soname] : cases) {
    SCOPED_TRACE(why);
    EXPECT_EQ(NotFoundIn(why), soname);
  }
}

TEST(MissingLibraries, TheProbeFindsWhatThisMachineLacks) {
  EXPECT_EQ(ProbeLibrary("libc.so.6"), std::nullopt);
  EXPECT_EQ(ProbeLibrary("libzarqenta-nowhere.so.9"), "libzarqenta-nowhere.so.9");
}

TEST(LibraryPackages, EachDistributionNamesItsOwnPackages) {
  const struct {
    const char* soname;
    const char* debian;
    const char* fedora;
    const char* arch;
  } cases[] = {
      {"libQt6Pdf.so.6", "libqt6pdf6", "qt6-qtpdf", "qt6-webengine"},
      {"libQt6PrintSupport.so.6", "libqt6printsupport6", "qt6-qtbase-gui", "qt6-base"},
      {"libQt6Widgets.so.6", "libqt6widgets6", "qt6-qtbase-gui", "qt6-base"},
      {"libQt6Core.so.6", "libqt6core6", "qt6-qtbase", "qt6-base"},
      {"libqxcb.so", "qt6-qpa-plugins", "qt6-qtbase-gui", "qt6-base"},
      {"libQt6WebEngineWidgets.so.6", "libqt6webenginewidgets6", "qt6-qtwebengine",
       "qt6-webengine"},
      {"libxcb.so.1", "libxcb1", "libxcb", "libxcb"},
      {"libsodium.so.23", "libsodium23", "libsodium", "libsodium"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    EXPECT_EQ(PackageOf(c.soname, Distribution::Debian), c.debian);
    EXPECT_EQ(PackageOf(c.soname, Distribution::Fedora), c.fedora);
    EXPECT_EQ(PackageOf(c.soname, Distribution::Arch), c.arch);
    // Even a well-known library has no package name when the distribution is unknown.
    EXPECT_EQ(PackageOf(c.soname, Distribution::Unknown), std::nullopt);
  }
  EXPECT_EQ(PackageOf("libunknown.so.1", Distribution::Debian), std::nullopt);
  // Several libraries of one package name it once.
  EXPECT_EQ(PackagesOf({"libQt6Widgets.so.6", "libQt6PrintSupport.so.6", "libqxcb.so"},
                       Distribution::Arch),
            std::vector<std::string>{"qt6-base"});
}

// ID_LIKE decides where ID itself is not a known one: linuxmint is taken as Debian through "ubuntu
// debian", and rocky as Fedora through the last word of its quoted list. Where neither names a
// known family, as with openSUSE, the answer is Unknown.
TEST(LibraryPackages, TheDistributionComesFromOsRelease) {
  const struct {
    const char* text;
    Distribution family;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\nVERSION_ID=\"12\"\n",
       Distribution::Debian},
      {"NAME=\"Ubuntu\"\nID=ubuntu\nID_LIKE=debian\n", Distribution::Debian},
      {"NAME=\"Linux Mint\"\nID=linuxmint\nID_LIKE=\"ubuntu debian\"\n", Distribution::Debian},
      {"NAME=\"Fedora Linux\"\nID=fedora\n", Distribution::Fedora},
      {"ID=\"rocky\"\nID_LIKE=\"rhel centos fedora\"\n", Distribution::Fedora},
      {"NAME=\"Arch Linux\"\nID=arch\n", Distribution::Arch},
      {"ID=endeavouros\nID_LIKE=arch\n", Distribution::Arch},
      {"ID=opensuse-tumbleweed\nID_LIKE=\"opensuse suse\"\n", Distribution::Unknown},
      {"", Distribution::Unknown},
      // A key that only begins the same is another key.
      {"IDX=debian\n", Distribution::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DistributionOf(c.text), c.family);
  }
}

// Three of the four libraries have a known package; libfoo.so.2 has none, so it must be told by
// its file name.
TEST(MissingLibrariesMessage, NamesThePackagesToInstallAndThePortableFile) {
  const std::vector<std::string> missing = {"libQt6Pdf.so.6", "libQt6PrintSupport.so.6",
                                            "libqxcb.so", "libfoo.so.2"};
  const std::string why = "libQt6Pdf.so.6: cannot open shared object file";
  const std::string debian = MissingLibrariesMessage(missing, Distribution::Debian, why);
  // The newline right after the last package shows that libfoo.so.2 has not slipped into the
  // command.
  EXPECT_NE(debian.find("  sudo apt install libqt6pdf6 libqt6printsupport6 qt6-qpa-plugins\n"),
            std::string::npos)
      << debian;
  EXPECT_EQ(debian.find("dnf"), std::string::npos);
  EXPECT_NE(debian.find("and the package that provides libfoo.so.2"), std::string::npos);
  EXPECT_NE(debian.find("portable file"), std::string::npos);
  // The loader's reason is quoted whole, with the closing bracket directly after it.
  EXPECT_NE(debian.find(why + ")"), std::string::npos);

  const std::string fedora = MissingLibrariesMessage(missing, Distribution::Fedora, why);
  // Printing and the platform plugin both come from qt6-qtbase-gui on Fedora, so the command names
  // it once.
  EXPECT_NE(fedora.find("  sudo dnf install qt6-qtpdf qt6-qtbase-gui\n"), std::string::npos)
      << fedora;

  // Not knowing the distribution, every family's command is given.
  const std::string unknown = MissingLibrariesMessage(missing, Distribution::Unknown, why);
  for (const char* line : {"Debian, Ubuntu: sudo apt install libqt6pdf6 ",
                           "Fedora: sudo dnf install qt6-qtpdf qt6-qtbase-gui\n",
                           "Arch Linux: sudo pacman -S qt6-webengine qt6-base\n"}) {
    EXPECT_NE(unknown.find(line), std::string::npos) << line << "\n" << unknown;
  }
}

}  // namespace
}  // namespace zarqenta::launcher

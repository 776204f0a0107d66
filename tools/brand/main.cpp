// zarqenta-brand: makes branded executables (the viewer with a document and its settings
// appended) and reads them back with the viewer's own reader. This file is its command line;
// options.h parses the values, build.h and listing.h do the work.

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/settings_table.h"
#include "brand/build.h"
#include "brand/keys.h"
#include "brand/listing.h"
#include "brand/options.h"
#include "brand/portable.h"
#include "brand/tool_error.h"
#ifdef _WIN32
#include "win32/console_program.h"
#endif

namespace zb = zarqenta::brand;

namespace {

int Main(int argc, char** argv) {
  CLI::App app(
      "Makes and inspects Zarqenta branded executables: the viewer with one PDF "
      "document and its settings appended.",
      "zarqenta-brand");
  app.set_version_flag("--version", std::string("zarqenta-brand ") + ZARQENTA_VERSION);
  app.require_subcommand(1);

  zb::BuildOptions b;
  CLI::App* build = app.add_subcommand("build", "Write a branded executable.");
  build->add_option("--viewer", b.viewer, "The viewer program to brand")
      ->type_name("FILE")
      ->required();
  build->add_option("--document", b.document, "The PDF document it carries")
      ->type_name("PDF")
      ->required();
  build->add_option("--output", b.output, "The branded executable to write")
      ->type_name("OUT")
      ->required();
  // The plain options, one a row of the settings table, in its order.
  std::map<std::string_view, std::string> plain;
  for (const zarqenta::SettingRow* row : zarqenta::kSettingRows) {
    if (row->optionKind != zarqenta::OptionKind::kPlain) continue;
    build->add_option(std::string(row->option), plain[row->name], std::string(row->help))
        ->type_name(std::string(row->valueName));
  }
  auto* pwFile = build
                     ->add_option("--password-file", b.passwordFile,
                                  "Encrypt the document with the password in FILE")
                     ->type_name("FILE");
  auto* pwStdin =
      build->add_flag("--password-stdin", b.passwordStdin, "Read the password from standard input");
  pwFile->excludes(pwStdin);
  build->add_flag("--legacy-password", b.legacyPassword,
                  "Store the password in the file for the first viewers, and the document as it "
                  "is: it hides the document from nobody");
  build
      ->add_option("--kdf", b.kdf,
                   "How hard the key of an encrypted document is to guess at: interactive "
                   "(default), moderate or sensitive")
      ->type_name("LIMITS");
  build
      ->add_option("--sign", b.sign,
                   "Sign the file with the secret key that 'zarqenta-brand keygen' wrote")
      ->type_name("KEY");
  build
      ->add_option("--splash", b.splash, "Show this http or https address in a splash window first")
      ->type_name("URL");
  build
      ->add_option("--splash-page", b.splashPage,
                   "Carry this HTML page inside the branded file and show it in a splash window "
                   "first, offline too (needs a viewer of format 3 or later)")
      ->type_name("HTML");
  build
      ->add_option("--splash-assets", b.splashAssets,
                   "The folder of the pictures, styles and scripts the --splash-page uses, "
                   "carried with it; the page reaches them by their paths below it")
      ->type_name("DIR");
  build->add_option("--splash-size", b.splashSize, "Splash window size in pixels, WxH (600x600)")
      ->type_name("WxH");
  build->add_option("--scrollbars", b.scrollbars, "Splash page scroll bars")
      ->check(CLI::IsMember(
          std::vector<std::string>(zb::kScrollBarChoices.begin(), zb::kScrollBarChoices.end())));
  build
      ->add_option("--exit-url", b.exitUrl,
                   "Open this http or https address when the viewer closes")
      ->type_name("URL");
  build
      ->add_option("--set", b.sets,
                   "Add or replace a setting, NAME=TYPE:VALUE with TYPE int16, int32, date, "
                   "text or bool; applied last")
      ->type_name("NAME=TYPE:VALUE")
      ->allow_extra_args(false);
  build
      ->add_option("--expires", b.expires,
                   "The last day the document may be read, YYYY-MM-DD; it may be read through "
                   "that whole day (needs a viewer of format 2 or later)")
      ->type_name("DAY");
  build->add_flag("--no-print", b.noPrint,
                  "The reader may not print the document (needs a viewer of format 4 or later)");
  build->add_flag("--no-copy", b.noCopy,
                  "The reader may not select or copy the document's text (needs a viewer of "
                  "format 4 or later)");
  build->add_flag("--no-resume", b.noResume,
                  "The viewer never opens the document where the reader left it");
  build->add_flag("--resume", b.resume,
                  "The viewer opens a document behind a password where the reader left it too "
                  "(it does not otherwise)");
  build->add_flag("--force", b.force, "Replace an existing --output file");
  build->add_flag("--not-pdf", b.notPdf, "Brand a document that does not start with \"%PDF-\"");
  build->add_flag("--rebrand", b.rebrand,
                  "Take a --viewer that is already branded: its viewer image alone is used, "
                  "never its document or settings");
  build->add_flag("--quiet", b.quiet, "Print no summary line");
  bool portable = false;
  build->add_flag("--portable", portable,
                  "Carry the libraries the viewer needs beyond a desktop's own (Qt and the rest, "
                  "about 20 MiB more), so that the file opens where Qt is not installed");

  std::string inspectPath;
  bool json = false;
  CLI::App* inspect =
      app.add_subcommand("inspect", "Print the settings and the document region of a file.");
  inspect->add_option("file", inspectPath, "The branded executable to read")
      ->type_name("FILE")
      ->required();
  inspect->add_flag("--json", json, "Print one JSON object");
  std::string verifyKey;
  inspect
      ->add_option("--verify", verifyKey,
                   "Exit with status 1 unless the file is signed by the publisher of this "
                   "public key file, and its signature holds")
      ->type_name("KEY.pub");

  std::string keyOutput;
  bool keyForce = false;
  bool keyQuiet = false;
  CLI::App* keygen = app.add_subcommand(
      "keygen", "Write a publisher's key pair for --sign: KEY (secret) and KEY.pub (public).");
  keygen->add_option("--output", keyOutput, "The secret key file to write; KEY.pub beside it")
      ->type_name("KEY")
      ->required();
  keygen->add_flag("--force", keyForce, "Replace existing key files");
  keygen->add_flag("--quiet", keyQuiet, "Print nothing");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "zarqenta-brand: " << e.what() << " (try 'zarqenta-brand --help')\n";
    return zb::kExitUsage;
  }

  for (const zarqenta::SettingRow* row : zarqenta::kSettingRows) {
    if (row->optionKind == zarqenta::OptionKind::kPlain &&
        build->count(std::string(row->option)) > 0) {
      b.plain[row->name] = plain[row->name];
    }
  }

  try {
    if (*build && portable) {
      b.carriedLibraries = zb::FindCarriedLibraries();
      if (!b.carriedLibraries) {
        throw zb::ToolError(std::string("--portable: no ") + zb::kCarriedLibrariesName +
                            " beside the tool (it is built with the desktop viewer)");
      }
    }
    if (*build) return zb::RunBuild(b);
    if (*keygen) return zb::RunKeygen(keyOutput, keyForce, keyQuiet);
    return zb::RunInspect(inspectPath, json,
                          verifyKey.empty() ? std::nullopt : std::optional(verifyKey));
  } catch (const zb::UsageError& e) {
    std::cerr << "zarqenta-brand: " << e.what() << " (try 'zarqenta-brand --help')\n";
    return zb::kExitUsage;
  } catch (const std::exception& e) {
    // ToolError, and the std::system_error of the platform's helpers: "<path>: <what>: <reason>".
    std::cerr << "zarqenta-brand: " << e.what() << "\n";
    return zb::kExitFailure;
  }
}

}  // namespace

#ifdef _WIN32
// Windows hands main() its arguments in the code page; the tool takes them in UTF-8, as paths
// and texts are everywhere else, and writes its output as bytes, as on POSIX systems.
int main() {
  zarqenta::win32::UseBytesOnStandardStreams();
  std::vector<std::string> arguments = zarqenta::win32::Utf8Arguments();
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  return Main(static_cast<int>(arguments.size()), argv.data());
}
#else
int main(int argc, char** argv) {
  return Main(argc, argv);
}
#endif

// zarqenta-brand: makes branded executables (the viewer with a document and its settings
// appended) and reads them back with the viewer's own reader. This file is its command line;
// options.h parses the values, build.h and listing.h do the work.

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "brand/build.h"
#include "brand/listing.h"
#include "brand/options.h"
#include "brand/tool_error.h"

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
  build->add_option("--caption", b.caption, "Window caption (default: the document's name)");
  auto* pwFile = build
                     ->add_option("--password-file", b.passwordFile,
                                  "Protect the document with the password in FILE")
                     ->type_name("FILE");
  auto* pwStdin =
      build->add_flag("--password-stdin", b.passwordStdin, "Read the password from standard input");
  pwFile->excludes(pwStdin);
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
      ->add_option("--working-name", b.workingName,
                   "File name of the working copy (default: the document's file name)")
      ->type_name("NAME");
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

  std::string inspectPath;
  bool json = false;
  CLI::App* inspect =
      app.add_subcommand("inspect", "Print the settings and the document region of a file.");
  inspect->add_option("file", inspectPath, "The branded executable to read")
      ->type_name("FILE")
      ->required();
  inspect->add_flag("--json", json, "Print one JSON object");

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

  try {
    if (*build) return zb::RunBuild(b);
    return zb::RunInspect(inspectPath, json);
  } catch (const zb::UsageError& e) {
    std::cerr << "zarqenta-brand: " << e.what() << " (try 'zarqenta-brand --help')\n";
    return zb::kExitUsage;
  } catch (const std::exception& e) {
    // ToolError, and the std::system_error of the POSIX helpers: "<path>: <what>: <reason>".
    std::cerr << "zarqenta-brand: " << e.what() << "\n";
    return zb::kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return Main(argc, argv);
}

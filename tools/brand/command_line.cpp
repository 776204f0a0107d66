/*
 * Declares the grammar of the tool's three subcommands with CLI11 and ties each option to the
 * variable that receives its value. Constructing the object registers everything; a parse through
 * `app` then writes straight into the members. Most build options land in `buildOptions` during
 * that parse, but those generated from the settings table first land in a private map.
 * TakePlainOptions then copies over the ones that were really given, so it has to run between the
 * parse and any use of `buildOptions.plain`.
 */
#include "brand/command_line.h"

#include <string>
#include <vector>

#include "base/settings_table.h"
#include "native_platform.h"

namespace zarqenta::brand {

namespace {

// An option's help, with what this build lacks for it.
std::string Sodium(std::string help) {
  // The note is added after a space only when there is one, so with libsodium the help text comes
  // back exactly as passed in.
  if (const std::string_view missing = MissingInThisBuild(); !missing.empty()) {
    help += " ";
    help += missing;
  }
  return help;
}

}  // namespace

// The choice is made at compile time from `kHasLibsodium`. Both results are views of static text
// or of nothing, so a caller may keep them without owning a string.
std::string_view MissingInThisBuild() {
  if constexpr (native::kHasLibsodium) return {};
  return "(not in this Windows build, which has no libsodium: use zarqenta-brand on Linux)";
}

// CLI11 keeps references to the variables bound here and writes to them during the parse. They are
// members of this same object, so it has to stay alive and in place until parsing is over.
CommandLine::CommandLine()
    : app("Makes and inspects Zarqenta branded executables: the viewer with one PDF document and "
          "its settings appended.",
          "zarqenta-brand") {
  app.set_version_flag("--version", std::string("zarqenta-brand ") + ZARQENTA_VERSION);
  // Exactly one subcommand must be given: none is an error, and so are two. Options marked
  // required below count only for the subcommand in use, so `inspect` runs without --viewer.
  app.require_subcommand(1);

  build = app.add_subcommand("build", "Write a branded executable.");
  build->add_option("--viewer", buildOptions.viewer, "The viewer program to brand")
      ->type_name("FILE")
      ->required();
  build->add_option("--document", buildOptions.document, "The PDF document it carries")
      ->type_name("PDF")
      ->required();
  build->add_option("--output", buildOptions.output, "The branded executable to write")
      ->type_name("OUT")
      ->required();
  // The plain options, one a row of the settings table, in its order.
  for (const SettingRow* row : kSettingRows) {
    // Rows of another kind get no option from this loop. TakePlainOptions has to filter in the
    // same way, because CLI11 throws when asked to count an option that was never added.
    if (row->optionKind != OptionKind::kPlain) continue;
    // Indexing the map creates an empty string for each plain row, given or not, and binds the
    // option to it. A std::map never moves its elements when more are inserted, so the earlier
    // bindings stay valid as the loop goes on. The key is a view, so the table's text must outlive
    // the map.
    build->add_option(std::string(row->option), plain_[row->name], std::string(row->help))
        ->type_name(std::string(row->valueName));
  }
  auto* pwFile = build
                     ->add_option("--password-file", buildOptions.passwordFile,
                                  Sodium("Encrypt the document with the password in FILE"))
                     ->type_name("FILE");
  auto* pwStdin = build->add_flag("--password-stdin", buildOptions.passwordStdin,
                                  Sodium("Read the password from standard input"));
  // CLI11 applies the exclusion in both directions, so giving the two together fails the parse
  // whichever comes first.
  pwFile->excludes(pwStdin);
  build->add_flag("--legacy-password", buildOptions.legacyPassword,
                  "Store the password in the file for the first viewers, and the document as it "
                  "is: it hides the document from nobody");
  // `type_name` only labels the value in the help; unlike the `check` on --scrollbars, it rejects
  // nothing.
  build
      ->add_option("--kdf", buildOptions.kdf,
                   Sodium("How hard the key of an encrypted document is to guess at: interactive "
                          "(default), moderate or sensitive"))
      ->type_name("LIMITS");
  build
      ->add_option("--sign", buildOptions.sign,
                   Sodium("Sign the file with the secret key that 'zarqenta-brand keygen' wrote"))
      ->type_name("KEY");
  build
      ->add_option("--splash", buildOptions.splash,
                   "Show this http or https address in a splash window first")
      ->type_name("URL");
  build
      ->add_option("--splash-page", buildOptions.splashPage,
                   "Carry this HTML page inside the branded file and show it in a splash window "
                   "first, offline too (needs a viewer of format 3 or later)")
      ->type_name("HTML");
  build
      ->add_option("--splash-assets", buildOptions.splashAssets,
                   "The folder of the pictures, styles and scripts the --splash-page uses, "
                   "carried with it; the page reaches them by their paths below it")
      ->type_name("DIR");
  build
      ->add_option("--splash-size", buildOptions.splashSize,
                   "Splash window size in pixels, WxH (600x600)")
      ->type_name("WxH");
  // The choices are copied into strings for the validator, which matches them exactly, case
  // included, and fails the parse on anything else.
  build->add_option("--scrollbars", buildOptions.scrollbars, "Splash page scroll bars")
      ->check(CLI::IsMember(
          std::vector<std::string>(kScrollBarChoices.begin(), kScrollBarChoices.end())));
  build
      ->add_option("--exit-url", buildOptions.exitUrl,
                   "Open this http or https address when the viewer closes")
      ->type_name("URL");
  // Without `allow_extra_args(false)` a list option would go on taking the words after its first
  // value. With it, each --set takes one value, and two settings need --set twice.
  build
      ->add_option("--set", buildOptions.sets,
                   "Add or replace a setting, NAME=TYPE:VALUE with TYPE int16, int32, date, "
                   "text or bool; applied last")
      ->type_name("NAME=TYPE:VALUE")
      ->allow_extra_args(false);
  build
      ->add_option("--expires", buildOptions.expires,
                   "The last day the document may be read, YYYY-MM-DD; it may be read through "
                   "that whole day (needs a viewer of format 2 or later)")
      ->type_name("DAY");
  build->add_flag("--no-print", buildOptions.noPrint,
                  "The reader may not print the document (needs a viewer of format 4 or later)");
  build->add_flag("--no-copy", buildOptions.noCopy,
                  "The reader may not select or copy the document's text (needs a viewer of "
                  "format 4 or later)");
  build->add_flag("--no-resume", buildOptions.noResume,
                  "The viewer never opens the document where the reader left it");
  build->add_flag("--resume", buildOptions.resume,
                  "The viewer opens a document behind a password where the reader left it too "
                  "(it does not otherwise)");
  build->add_flag("--force", buildOptions.force, "Replace an existing --output file");
  build->add_flag("--not-pdf", buildOptions.notPdf,
                  "Brand a document that does not start with \"%PDF-\"");
  build->add_flag("--allow-damaged-document", buildOptions.allowDamaged,
                  "Brand a PDF whose structure looks damaged (cut short, no cross-reference "
                  "where its startxref points), which readers may not be able to open");
  build->add_flag("--rebrand", buildOptions.rebrand,
                  "Take a --viewer that is already branded: its viewer image alone is used, "
                  "never its document or settings");
  build->add_flag("--quiet", buildOptions.quiet, "Print no summary line");
  // Bound to a member of this class and not to `buildOptions`, so code that is handed only the
  // build options does not see it.
  build->add_flag("--portable", portable,
                  "Carry the libraries the viewer needs beyond a desktop's own (Qt and the rest, "
                  "about 20 MiB more), so that the file opens where Qt is not installed");

  inspect = app.add_subcommand("inspect", "Print the settings and the document region of a file.");
  inspect->add_option("file", inspectPath, "The branded executable to read")
      ->type_name("FILE")
      ->required();
  inspect->add_flag("--json", json, "Print one JSON object");
  // The option is kept in a variable so that --quick can exclude it: a signature can't be vouched
  // for in a run that checks none.
  auto* verify =
      inspect
          ->add_option("--verify", verifyKey,
                       Sodium("Exit with status 1 unless the file is signed by the publisher of "
                              "this public key file, and its signature holds"))
          ->type_name("KEY.pub");
  inspect
      ->add_flag("--quick", quick,
                 "List the settings without reading the viewer image or the document: no digest "
                 "or signature is checked, and the listing says so")
      ->excludes(verify);

  keygen = app.add_subcommand(
      "keygen",
      Sodium("Write a publisher's key pair for --sign: KEY (secret) and KEY.pub (public)."));
  // The same name as build's --output, but options belong to their subcommand, so the two fill
  // different variables and don't clash.
  keygen->add_option("--output", keyOutput, "The secret key file to write; KEY.pub beside it")
      ->type_name("KEY")
      ->required();
  keygen->add_flag("--force", keyForce, "Replace existing key files");
  keygen->add_flag("--quiet", keyQuiet, "Print nothing");
}

void CommandLine::TakePlainOptions() {
  for (const SettingRow* row : kSettingRows) {
    // The count, not the text, decides whether an option was given. An option left out still has
    // an empty string in `plain_`, and copying that would make it look set; one given with an
    // empty value counts as 1 and is copied.
    if (row->optionKind == OptionKind::kPlain && build->count(std::string(row->option)) > 0) {
      buildOptions.plain[row->name] = plain_[row->name];
    }
  }
}

}  // namespace zarqenta::brand

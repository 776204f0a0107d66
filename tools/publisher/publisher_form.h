#pragma once

// What the publisher's window asks for, as plain values: the options of a build made from it,
// the problems of each field as the tool would refuse them, a form filled from a branded file's
// settings, and the keys it is remembered by. No Qt here; the window shows and edits it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.h"
#include "base/settings_table.h"
#include "brand/listing.h"
#include "brand/options.h"

namespace zarqenta::publisher {

enum class SplashKind { kNone, kAddress, kEmbedded };

struct PublisherForm {
  std::string document;  // the PDF to carry
  std::string output;    // the branded file to write (the window asked before replacing one)
  // Each plain setting's field (settings_table.h: a plain option whose row names a form field)
  // by its row's name; a field left empty is not here, and the tool gives its default.
  std::map<std::string_view, std::string> plain;
  SplashKind splash = SplashKind::kNone;
  std::string splashAddress;  // for kAddress
  std::string splashPage;     // for kEmbedded: the HTML file
  std::string splashAssets;   // for kEmbedded: the folder of the files it uses; empty for none
  int splashWidth = 600;      // pixels, with a splash only
  int splashHeight = 600;
  std::string scrollbars = "none";  // one of brand::kScrollBarChoices, with a splash only
  std::string exitAddress;          // empty: no exit page
  bool password = false;            // the document is encrypted with the password typed
  std::string kdf = "interactive";  // one of brand::kKdfChoices, with a password only
  std::string signKey;              // the publisher's secret key file; empty: not signed
  std::string expires;              // YYYY-MM-DD, the last day it may be read; empty: never
  bool noPrint = false;
  bool noCopy = false;
  bool noResume = false;
  // A document whose structure looks damaged, or that the PDF engine cannot open, is built all
  // the same (the box shows only for such a document).
  bool allowDamaged = false;
  // The file carries the libraries the viewer needs beyond a desktop's own (--portable).
  bool portable = false;
  bool operator==(const PublisherForm&) const = default;
};

// The plain settings on the form, in the table's order: each plain option whose row names a
// form field (its label and the key it is remembered by).
std::vector<const SettingRow*> PlainFormRows();

// A plain field's text; empty when it is not given.
std::string PlainText(const PublisherForm& form, const SettingRow& row);
// Gives a plain field its text; an empty text leaves the field out (the tool's default).
void SetPlainText(PublisherForm& form, const SettingRow& row, std::string text);

// The fields a problem is shown beside: the form's own (Field::kDocument) and each plain
// setting's (Field::Plain(setting::kCaption)).
class Field {
 public:
  enum Own : std::uint8_t {
    kDocument,
    kOutput,
    kSplashAddress,
    kSplashPage,
    kSplashAssets,
    kSplashSize,
    kExitAddress,
    kPassword,
    kPasswordAgain,
    kSignKey,
    kExpires,
    kPlain,  // a plain setting's, named by its row
  };
  constexpr Field(Own own) : own_(own) {}  // NOLINT: a form's own field is a field
  static Field Plain(const SettingRow& row) {
    Field field(kPlain);
    field.row_ = row.name;
    return field;
  }
  auto operator<=>(const Field&) const = default;

 private:
  Own own_;
  std::string_view row_;  // for kPlain: the row's name
};

// A web address typed without its scheme made whole: a host name of two or more labels (letters,
// digits and hyphens) with an optional path after it, such as example.com/welcome, gets
// https:// in front; anything else comes back as typed, for the check to refuse or take.
std::string CompletedWebAddress(const std::string& typed);

// The name a branded file is saved as: `.zq` added when the file name has no extension.
std::string WithBrandedExtension(const std::string& path);

// The options of the build the form asks for, branding `viewer`. A password is handed over
// (passwordGiven); the output is replaced when it exists (the window asked).
brand::BuildOptions OptionsOf(const PublisherForm& form, const std::string& viewer);

// Every field the build would refuse, with the tool's message and the fix (without the option
// the tool names first: the field names it). `today` is the
// calendar's day number (brand::Today). Empty when the form can be built. Reads the document's
// first bytes and the key file.
std::map<Field, std::string> ProblemsOf(const PublisherForm& form, const Secret& password,
                                        const Secret& passwordAgain, std::int32_t today);

// Why the form's output cannot be written where it goes (its folder is missing or read-only, or
// its disk lacks room for about the viewer, the document and the splash page), naming the
// folder; none when it can. Reads the files' sizes and asks the system.
std::optional<std::string> OutputRoomProblemOf(const PublisherForm& form,
                                               const std::string& viewer);

// The label of the box that builds a damaged document all the same.
inline constexpr std::string_view kAllowDamagedLabel = "Build it even though it looks damaged";

// A form for a new build from a branded file's settings: everything but its document, its
// output and its password. `notes` says what has to be given again (the splash page it carried,
// a password, the signing key) and what the form could not take over.
struct FilledForm {
  PublisherForm form;
  std::vector<std::string> notes;
};
FilledForm FormFrom(const brand::Inspection& inspection);

// The form as the keys it is remembered by and back, all but its document, its output and its
// last day (which passes); a key that is missing or does not parse keeps the default.
std::map<std::string, std::string> RememberedKeys(const PublisherForm& form);
PublisherForm FormFromKeys(const std::map<std::string, std::string>& keys);

}  // namespace zarqenta::publisher

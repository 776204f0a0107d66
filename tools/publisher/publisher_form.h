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
#include "brand/listing.h"
#include "brand/options.h"

namespace zarqenta::publisher {

enum class SplashKind { kNone, kAddress, kEmbedded };

struct PublisherForm {
  std::string document;  // the PDF to carry
  std::string output;    // the branded file to write (the window asked before replacing one)
  std::string caption;   // empty: the document's file name, as the tool gives it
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
  bool operator==(const PublisherForm&) const = default;
};

// The fields a problem is shown beside.
enum class Field {
  kDocument,
  kOutput,
  kCaption,
  kSplashAddress,
  kSplashPage,
  kSplashAssets,
  kSplashSize,
  kExitAddress,
  kPassword,
  kPasswordAgain,
  kSignKey,
  kExpires,
};

// The options of the build the form asks for, branding `viewer`. A password is handed over
// (passwordGiven); the output is replaced when it exists (the window asked).
brand::BuildOptions OptionsOf(const PublisherForm& form, const std::string& viewer);

// Every field the build would refuse, with the tool's message and the fix (without the option
// the tool names first: the field names it). `today` is the
// calendar's day number (brand::Today). Empty when the form can be built. Reads the document's
// first bytes and the key file.
std::map<Field, std::string> ProblemsOf(const PublisherForm& form, const Secret& password,
                                        const Secret& passwordAgain, std::int32_t today);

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

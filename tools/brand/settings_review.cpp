/*
 * Reviews a document's settings and words what a publisher should know of them. OutcomeOf
 * condenses the store into protection, splash address and expiry, and SettingsWarnings uses that
 * to choose which groups of checks run. The findings go into one list in the order of the checks,
 * and a finding in one group does not keep the next group from running. ReviewStore prepares a
 * store for this in which password values are replaced by a mark.
 */
#include "brand/settings_review.h"

#include "base/failure.h"
#include "base/file_name.h"
#include "base/names.h"
#include "base/web_address.h"
#include "brand/listing.h"
#include "brand/options.h"
#include "brand/printable.h"
#include "container/embedded_page.h"
#include "container/encrypted_document.h"
#include "container/publisher_switches.h"
#include "splash/splash_layout.h"

namespace zarqenta::brand {

namespace {

// How a value shows in a warning.
std::string Quoted(const Value& v) {
  // Printable keeps a control character in the value from breaking the warning's line.
  std::string out = "\"";
  out += Printable(v.ToText());
  out += '"';
  return out;
}

std::string Number(double v) {
  return Value::Double(v).ToText();
}

// A setting's name and its option as the table writes them, for the warnings' text.
std::string NameOf(const SettingRow& row) {
  return std::string(row.name);
}
std::string OptionOf(const SettingRow& row) {
  return std::string(row.option);
}

// What the viewer does with a setting it cannot read as it needs to.
std::string Unreadable(std::string_view what, const Failure& f) {
  return std::string(what) + " cannot be read as the viewer reads it (" + f.Description() +
         ", error " + std::to_string(f.Number()) +
         "); the viewer stops before it shows the document";
}

// A Failure counts as not true, so a switch that cannot be read skips the checks that hang on it
// instead of ending the review.
bool IsTrue(const SettingsStore& store, std::string_view name) {
  try {
    return store.Read(name).EqualsTrue();
  } catch (const Failure&) {
    return false;
  }
}

void SplashWarnings(const SettingsStore& store, std::vector<std::string>& out) {
  const Value address = store.Read(setting::kSplashAddress);
  // The presence of the size setting decides this, whatever its value: an embedded page is held to
  // the viewer's own address, any other to the rules for web addresses.
  const bool embedded = !store.Read(setting::kEmbeddedPageSize).IsEmpty();
  if (embedded) {
    // Finding the prefix at position 0 is a starts-with test; the empty name yields the prefix
    // alone.
    if (address.ToText().rfind(EmbeddedPageAddress(""), 0) != 0) {
      out.push_back(NameOf(setting::kSplashAddress) + " " + Quoted(address) +
                    " is not an address of the embedded splash page, which the viewer serves "
                    "only at " +
                    EmbeddedPageAddress("..."));
    }
    try {
      // Int32(1) is the fallback for a missing setting, so a file that names no minimum is judged
      // as format 1.
      const std::int32_t minimum = store.Read(setting::kMinimumViewer, Value::Int32(1)).ToInt32();
      if (minimum < kEmbeddedPageFormat) {
        out.push_back("a splash page is embedded but " + NameOf(setting::kMinimumViewer) + " is " +
                      std::to_string(minimum) + ": a viewer of format " +
                      std::to_string(kEmbeddedPageFormat - 1) +
                      " or older shows no page; remove the --set that changed it");
      }
    } catch (const Failure&) {
      // Told with MinimumViewer.
    }
  } else if (!IsWebAddress(address.ToText())) {
    // The tests are chained so that an address gets one warning at most: PublicWebAddressProblem
    // is asked only about an address that has passed IsWebAddress.
    out.push_back(NameOf(setting::kSplashAddress) + " " + Quoted(address) +
                  " is not an http or https address, which " + OptionOf(setting::kSplashAddress) +
                  " refuses");
  } else if (const std::string problem = PublicWebAddressProblem(address.ToText());
             !problem.empty()) {
    out.push_back(NameOf(setting::kSplashAddress) + " " + Quoted(address) + ": " + problem +
                  ", which " + OptionOf(setting::kSplashAddress) +
                  " refuses; the viewer stops before it shows the document");
  }
  try {
    // Must run before the reads below: their ToNumber calls have no handler here, so settings that
    // fail this check have to leave through the return.
    CheckSplashSettings(store);
  } catch (const Failure& f) {
    out.push_back(Unreadable("the splash window's size or scroll bars", f));
    return;
  }
  const double width = store.Read(setting::kSplashWidth).ToNumber();
  const double height = store.Read(setting::kSplashHeight).ToNumber();
  const std::optional<std::string> problem =
      SplashSizeProblem(width, height, store.Read(setting::kScrollBars).EqualsOne(),
                        store.Read(setting::kRightScrollBar).EqualsOne(),
                        store.Read(setting::kBottomScrollBar).EqualsOne());
  if (problem) {
    out.push_back(NameOf(setting::kSplashWidth) + " x " + NameOf(setting::kSplashHeight) + " " +
                  Number(width) + "x" + Number(height) + ": " + *problem + ", which " +
                  OptionOf(setting::kSplashWidth) + " refuses; the viewer holds it within them");
  }
}

void ExpiryWarnings(const SettingsStore& store, const BuildFacts& facts,
                    std::vector<std::string>& out) {
  const Value expires = store.Read(setting::kExpires);
  // The order of the chain matters: AsDate is asked only of a Date, and the day is compared only
  // once LastDayBefore has given one. A last day equal to facts.today draws no warning, since
  // reading ends at the end of that day; the day before it does.
  if (expires.Type() != ValueType::Date) {
    out.push_back(NameOf(setting::kExpires) + " is " + std::string(TypeName(expires.Type())) +
                  ", not a date; give " + OptionOf(setting::kExpires) + " YYYY-MM-DD");
  } else if (const std::optional<std::int32_t> last = LastDayBefore(expires.AsDate()); !last) {
    out.push_back(NameOf(setting::kExpires) + " " + Number(expires.AsDate().days) +
                  " gives no day from year 1 to 9999; give " + OptionOf(setting::kExpires) +
                  " YYYY-MM-DD");
  } else if (*last < facts.today) {
    out.push_back(NameOf(setting::kExpires) + " ends the reading at the end of " + DayText(*last) +
                  ", which has passed: no reader can open the document");
  }
  try {
    // Stands outside the chain above, so an expiry that has passed and a minimum that is too low
    // are both reported.
    const std::int32_t minimum = store.Read(setting::kMinimumViewer, Value::Int32(1)).ToInt32();
    if (minimum < kExpiresFormat) {
      out.push_back(NameOf(setting::kExpires) + " is set but " + NameOf(setting::kMinimumViewer) +
                    " is " + std::to_string(minimum) +
                    ": an older viewer would open the document without looking at it; give " +
                    OptionOf(setting::kExpires) + ", which writes both");
    }
  } catch (const Failure&) {
    // Told below, with MinimumViewer.
  }
}

void SwitchWarnings(const SettingsStore& store, std::vector<std::string>& out) {
  // With both allowed there is nothing for an older viewer to miss, so the minimum matters only
  // when at least one is off.
  if (PrintAllowed(store) && CopyAllowed(store)) return;
  try {
    const std::int32_t minimum = store.Read(setting::kMinimumViewer, Value::Int32(1)).ToInt32();
    if (minimum < kProtectionFormat) {
      out.push_back("printing or copying is off but " + NameOf(setting::kMinimumViewer) + " is " +
                    std::to_string(minimum) +
                    ": an older viewer would let the reader print and copy; give " +
                    OptionOf(setting::kAllowPrint) + " or " + OptionOf(setting::kAllowCopy) +
                    ", which write both");
    }
  } catch (const Failure&) {
    // Told below, with MinimumViewer.
  }
}

}  // namespace

// Passwords become "set" or an empty text, which is enough for SettingsWarnings to tell a stored
// password from an empty one without holding it. The other settings are copied unchanged, and the
// order of the list is kept.
SettingsStore ReviewStore(const std::vector<Setting>& settings) {
  std::vector<Setting> review;
  review.reserve(settings.size());
  for (const Setting& s : settings) {
    if (IsPasswordName(s.name)) {
      // When secretText is there it decides alone. Otherwise only a text value of no length counts
      // as empty, so a password stored as another type, such as a number, becomes "set".
      const bool empty = s.secretText
                             ? s.secretText->Empty()
                             : s.value.Type() == ValueType::Text && s.value.AsText().empty();
      review.push_back({s.name, Value::Text(empty ? "" : "set")});
    } else {
      review.push_back(s);
    }
  }
  SettingsStore store;
  // Replace is given an encoded block, so the masked list is encoded first; the original passwords
  // never enter this store.
  store.Replace(EncodeSettingsBlock(review));
  return store;
}

// The first entry with the name decides and later duplicates are ignored. An entry that is no
// date, or whose date yields no day, leaves present true and lastDay empty, which ExpiryText words
// as "invalid".
Expiry ExpiryOf(const std::vector<SettingsEntry>& entries) {
  Expiry expiry;
  for (const SettingsEntry& e : entries) {
    if (!SameSettingName(e.name, setting::kExpires)) continue;
    expiry.present = true;
    if (e.value.Type() == ValueType::Date) expiry.lastDay = LastDayBefore(e.value.AsDate());
    break;
  }
  return expiry;
}

// Ask this only when expiry.present is true: a missing expiry has no lastDay either and would also
// come out as "invalid".
std::string ExpiryText(const Expiry& expiry) {
  return expiry.lastDay ? "at the end of " + DayText(*expiry.lastDay) : std::string("invalid");
}

Outcome OutcomeOf(const SettingsStore& store) {
  Outcome outcome;
  // The password gate's rule: protected when the setting's text starts with a number above 0.
  outcome.protectedDocument =
      LeadingNumber(store.Read(setting::kProtected, Value::Text("0")).ToText()) > 0;
  // The address is filled in even when its text is empty, so having a value means the splash is
  // on; SettingsWarnings relies on that to run the splash checks.
  if (IsTrue(store, setting::kSplash)) {
    outcome.splashAddress = store.Read(setting::kSplashAddress).ToText();
  }
  outcome.expiry = ExpiryOf(store.Entries());
  return outcome;
}

// Reads the store and changes nothing; an empty result means that no check had anything to tell.
// The facts supply what the settings are held against: where the document really lies, today's day
// and the format the viewer reads.
std::vector<std::string> SettingsWarnings(const SettingsStore& store, const BuildFacts& facts) {
  std::vector<std::string> out;

  const Value workingName = store.Read(setting::kWorkingName);
  const std::string name = workingName.ToText();
  if (name.empty() || !IsPlainFileName(name)) {
    out.push_back(NameOf(setting::kWorkingName) + " " + Quoted(workingName) +
                  " is not a plain file name, which " + OptionOf(setting::kWorkingName) +
                  " refuses; the viewer will not start");
  }

  try {
    // The stored position counts from 1 and documentStart from 0: a document starting at byte 5000
    // must be stored as 5001. Both conversions share one handler, so the warning names both
    // settings.
    const std::int32_t position = store.Read(setting::kDocumentPosition).ToInt32();
    const std::int32_t size = store.Read(setting::kDocumentSize).ToInt32();
    if (position != facts.documentStart + 1 || size != facts.documentSize) {
      out.push_back(NameOf(setting::kDocumentPosition) + " and " + NameOf(setting::kDocumentSize) +
                    " give " + std::to_string(size) + " bytes at " + std::to_string(position) +
                    ", but the document is " + std::to_string(facts.documentSize) + " bytes at " +
                    std::to_string(facts.documentStart + 1) + "; the viewer will not find it");
    }
  } catch (const Failure& f) {
    out.push_back(Unreadable(
        NameOf(setting::kDocumentPosition) + " or " + NameOf(setting::kDocumentSize), f));
  }

  const Outcome outcome = OutcomeOf(store);
  // Only emptiness is looked at, so the mark that ReviewStore leaves in place of a password serves
  // as well as the password.
  const bool password = !store.Read(setting::kPassword).ToText().empty();
  // An encrypted document's password is in no setting: only the key made from it opens it.
  if (outcome.protectedDocument && !password && !IsEncrypted(store)) {
    out.push_back(NameOf(setting::kProtected) +
                  " is set but the password is empty: anyone who leaves the prompt empty reads "
                  "the document; give " +
                  OptionOf(setting::kPassword) + " or --password-stdin");
  } else if (!outcome.protectedDocument && password) {
    // This holds for an encrypted document too, as IsEncrypted is asked only in the branch above.
    out.push_back("a password is stored but " + NameOf(setting::kProtected) +
                  " is not set: the viewer never asks for it");
  }

  if (outcome.splashAddress) SplashWarnings(store, out);

  if (IsTrue(store, setting::kExitPage)) {
    const Value address = store.Read(setting::kExitAddress);
    if (!IsWebAddress(address.ToText())) {
      out.push_back(NameOf(setting::kExitAddress) + " " + Quoted(address) +
                    " is not an http or https address, which " + OptionOf(setting::kExitAddress) +
                    " refuses; the viewer will not open it");
    } else if (const std::string problem = PublicWebAddressProblem(address.ToText());
               !problem.empty()) {
      out.push_back(NameOf(setting::kExitAddress) + " " + Quoted(address) + ": " + problem +
                    ", which " + OptionOf(setting::kExitAddress) +
                    " refuses; the viewer will not open it");
    }
  }

  if (outcome.expiry.present) ExpiryWarnings(store, facts, out);
  // Called without a condition, unlike the splash and expiry checks, because it returns by itself
  // when printing and copying are both allowed.
  SwitchWarnings(store, out);

  const Value minimum = store.Read(setting::kMinimumViewer);
  // A missing minimum is no fault in itself. A value that is no number is reported here once,
  // which is why the earlier checks that read it swallow their Failure.
  if (!minimum.IsEmpty()) {
    try {
      const std::int32_t version = minimum.ToInt32();
      // A minimum equal to the viewer's format passes: with facts.viewerFormat at 3, a 3 is silent
      // and a 4 draws the warning.
      if (version > static_cast<std::int64_t>(facts.viewerFormat)) {
        out.push_back(NameOf(setting::kMinimumViewer) + " " + std::to_string(version) +
                      ": the --viewer reads format " + std::to_string(facts.viewerFormat) +
                      ", so it will refuse the file; give a viewer of that format or later");
      }
    } catch (const Failure&) {
      out.push_back(NameOf(setting::kMinimumViewer) + " " + Quoted(minimum) +
                    " is not a format version");
    }
  }
  return out;
}

}  // namespace zarqenta::brand

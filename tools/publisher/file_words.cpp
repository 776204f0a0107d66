/*
 * Turns the inspection of a branded file into short facts, each with a topic, its words and a
 * warning flag. FileFacts reads signature, digests and encryption from the protection listing, and
 * loads the entries into a SettingsStore to ask for the reader's permissions, caption, splash and
 * viewer format. BuiltWords joins the same facts into the text said after a build, so a change of
 * wording or order in FileFacts shows there too.
 */
#include "publisher/file_words.h"

#include <cstdio>

#include "base/settings_table.h"
#include "brand/options.h"
#include "brand/settings_review.h"
#include "container/publisher_switches.h"
#include "container/settings_store.h"

namespace zarqenta::publisher {

namespace {

// Each level with its limits' memory, by which a file's encryption is known again.
struct KdfLevel {
  std::string_view name;
  std::int64_t memory;
  std::string_view words;
};
constexpr KdfLevel kKdfLevels[] = {
    {"interactive", std::int64_t{64} << 20, "Quick: about 0.1 s and 64 MiB to open"},
    {"moderate", std::int64_t{256} << 20, "Moderate: about 0.5 s and 256 MiB to open"},
    {"sensitive", std::int64_t{1} << 30, "Strong: about 3 s and 1 GiB to open"},
};
// A level added to the brand's choices without a row here stops the build. Only the counts are
// compared, so the names must be kept alike by hand.
static_assert(std::size(kKdfLevels) == brand::kKdfChoices.size());

// The first four groups of a fingerprint, as the viewer tells a reader who signed a file.
std::string ShortFingerprint(const std::string& whole) {
  constexpr int kGroups = 4;
  int separators = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // Cuts just before the fourth separator: "ab:cd:ef:01:23" gives "ab:cd:ef:01". With fewer than
    // four separators the whole text is returned.
    if ((whole[i] == ':' || whole[i] == '-' || whole[i] == ' ') && ++separators == kGroups) {
      return whole.substr(0, i);
    }
  }
  return whole;
}

std::string PageWords(const brand::PageListing& page) {
  if (!page.problem.empty()) return "a page carried in the file, damaged: " + page.problem;
  if (page.files.empty()) return "a page carried in the file";
  // The list is known not to be empty here, so the subtraction can't wrap. Three files are said as
  // the first one's name "with 2 files", two as "with 1 file".
  const std::size_t others = page.files.size() - 1;
  return "a page carried in the file (" + page.files.front().first +
         (others == 0 ? std::string()
                      : " with " + std::to_string(others) + (others == 1 ? " file" : " files")) +
         ")";
}

}  // namespace

std::string_view KdfLevelWords(std::string_view level) {
  for (const KdfLevel& l : kKdfLevels) {
    if (l.name == level) return l.words;
  }
  // An unknown level gives an empty view. The others point into the constant table and stay valid
  // for the whole run.
  return {};
}

std::string SizeWords(std::int64_t bytes) {
  char text[32];
  // Units are decimal, not powers of two: 812345 is "812 KB" and 12345678 is "12.3 MB". The unit
  // is chosen before rounding, so 999999 is still said in KB, as "1000 KB".
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  if (bytes < 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.0f KB", static_cast<double>(bytes) / 1e3);
  } else if (bytes < std::int64_t{1000} * 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / 1e9);
  }
  return text;
}

// Adds exactly one fact for each topic whichever branch is taken, in the order they are to be
// read.
std::vector<FileFact> FileFacts(const brand::Inspection& inspection) {
  const brand::ProtectionListing& p = inspection.protection;
  SettingsStore store;
  store.Assign(inspection.entries);
  std::vector<FileFact> facts;

  if (p.signature == "ok") {
    facts.push_back(
        {"Signed", "by the publisher key " + ShortFingerprint(p.fingerprint) +
                       ", and the signature holds: nothing changed since it was signed"});
  } else if (p.signature == "missing") {
    facts.push_back({"Signed", "no: the file is not signed"});
  } else if (p.signature == "bad") {
    // Only a signature that fails is a warning; a file that was never signed is merely said to be
    // so. Any state other than these three is passed on in its own words below.
    facts.push_back({"Signed",
                     "the signature does not hold: the file was changed after it was signed" +
                         (p.fingerprint.empty()
                              ? std::string()
                              : " (it names the key " + ShortFingerprint(p.fingerprint) + ")"),
                     true});
  } else {
    facts.push_back({"Signed", p.signature});
  }

  std::vector<std::string> parts = {p.viewerDigest, p.documentDigest};
  // The page's digest and the chunks count only where the file has them, so their absence is not
  // taken for a missing digest.
  if (p.pageDigest) parts.push_back(*p.pageDigest);
  if (p.chunks) parts.push_back(p.chunks->state);
  bool bad = false, missing = false, unchecked = false;
  for (const std::string& state : parts) {
    bad = bad || state == "bad";
    missing = missing || state == "missing";
    // Whatever is not one of the three known states counts as not checked, never as intact.
    unchecked = unchecked || (state != "ok" && state != "bad" && state != "missing");
  }
  // The worst state wins: a failed digest before an unchecked one, and that before a missing one.
  // With the viewer "ok", the document "missing" and the page "bad", the fact is a warning that
  // names the splash page alone.
  if (bad) {
    std::string which;
    const auto add = [&which](const char* part) {
      which += (which.empty() ? "" : ", ") + std::string(part);
    };
    if (p.viewerDigest == "bad") add("the viewer");
    // The chunks are said as part of the document, which is named once even if both its digest and
    // its chunks fail.
    if (p.documentDigest == "bad" || (p.chunks && p.chunks->state == "bad")) add("the document");
    if (p.pageDigest && *p.pageDigest == "bad") add("the splash page");
    facts.push_back(
        {"Intact", "no: " + which + " changed since it was built (its digests differ)", true});
  } else if (unchecked) {
    facts.push_back({"Intact", "not checked: this build of the tool can't check digests"});
  } else if (missing) {
    facts.push_back({"Intact", "can't be told: the file carries no digests"});
  } else {
    facts.push_back({"Intact", std::string("yes: the viewer, the document") +
                                   (p.pageDigest ? " and the splash page" : "") +
                                   " are as they were built"});
  }

  const bool print = PrintAllowed(store);
  const bool copy = CopyAllowed(store);
  const bool resume = ResumeAllowed(store, true);
  facts.push_back({"Reader", std::string(print ? "may print" : "may not print") + ", " +
                                 (copy ? "may copy text" : "may not copy text") + ", " +
                                 (resume ? "opens where they left off"
                                         : "opens on the first page every time")});

  const brand::Expiry expiry = brand::ExpiryOf(inspection.entries);
  if (!expiry.present) {
    facts.push_back({"Expires", "never"});
  } else if (expiry.lastDay) {
    facts.push_back(
        {"Expires", "after " + brand::DayText(*expiry.lastDay) + " (the last day it may be read)"});
  } else {
    // An expiry that is present but can't be read as a day is kept apart from having none, and is
    // a warning.
    facts.push_back({"Expires", "its last day is not a date: the viewer refuses it", true});
  }

  if (p.kind == "encrypted") {
    std::string level;
    for (const KdfLevel& l : kKdfLevels) {
      // The level is known by an exact match of memory: 268435456 bytes is 256 MiB, so "Moderate"
      // is added. Any other amount leaves `level` empty and the fact says only that there is a
      // password.
      if (p.memory && *p.memory == l.memory) level = "; " + std::string(l.words);
    }
    facts.push_back({"Encrypted",
                     "yes, with a password" + level +
                         (p.problem.empty() ? std::string() : " (damaged: " + p.problem + ")"),
                     !p.problem.empty()});
  } else if (p.kind == "gate") {
    facts.push_back({"Encrypted",
                     "no, but a password is asked (stored in the file, so it keeps out only a "
                     "reader who does not know it)"});
  } else {
    facts.push_back({"Encrypted", "no"});
  }

  const std::string caption = store.Read(setting::kCaption, Value::Text("")).ToText();
  // A caption that is absent and one that is empty are both said as "none".
  facts.push_back({"Caption", caption.empty() ? "none" : caption});

  const brand::Outcome outcome = brand::OutcomeOf(store);
  // A page carried in the file is said in preference to a web address, if the inspection has both.
  if (inspection.page) {
    facts.push_back({"Splash", PageWords(*inspection.page)});
  } else if (outcome.splashAddress) {
    facts.push_back({"Splash", "the web page " + *outcome.splashAddress});
  } else {
    facts.push_back({"Splash", "none"});
  }

  // Stays 1 when the setting is absent, or when reading or converting it throws, so one odd value
  // does not cost the caller all the other facts.
  std::int32_t format = 1;
  try {
    const Value needed = store.Read(setting::kMinimumViewer);
    if (!needed.IsEmpty()) format = needed.ToInt32();
  } catch (const std::exception&) {
  }
  facts.push_back({"Viewer", format <= 1 ? "any Zarqenta viewer opens it"
                                         : "a Zarqenta viewer of format " + std::to_string(format) +
                                               " or later"});
  return facts;
}

std::string BuiltWords(const std::string& name, std::int64_t bytes,
                       const brand::Inspection& inspection) {
  std::string words = "Built " + name + " (" + SizeWords(bytes) + ").";
  for (const FileFact& fact : FileFacts(inspection)) {
    // The digests are left out only while they raise no warning; a failed one is still said.
    if (fact.topic == "Intact" && !fact.warning) continue;  // just written
    words += "\n" + fact.topic + ": " + fact.words + ".";
  }
  return words;
}

}  // namespace zarqenta::publisher

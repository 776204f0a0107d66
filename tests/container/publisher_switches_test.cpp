// What the publisher's switches leave the reader, on settings alone: whether a file resumes
// where the reader left it, for a plain file, one behind the password gate and an encrypted one;
// which of the reader-key table's switches a file has on.

#include "container/publisher_switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/value.h"
#include "container/encrypted_document.h"
#include "container/settings_block.h"
#include "container/settings_store.h"

namespace zarqenta {
namespace {

// Assign puts the entries in as they are, with no block to encode or decode, so a case can hold a
// value of whatever type it likes.
SettingsStore StoreOf(std::vector<SettingsEntry> entries) {
  SettingsStore store;
  store.Assign(std::move(entries));
  return store;
}

// Two things decide. A reader's false wins, even over --resume. Otherwise the publisher's Resume
// counts, and where it is absent a plain file resumes while a gated or encrypted one does not.
TEST(PublisherSwitches, ResumeNeedsThePublishersWordForAFileKeptFromOthers) {
  const SettingsEntry gate{"Protected", Value::Int16(1)};
  // The setting alone marks the file as encrypted here; there is no document or stream behind it.
  const SettingsEntry encrypted{"Encryption", Value::Text(std::string(kEncryptionScheme))};
  const SettingsEntry resume{"Resume", Value::Boolean(true)};
  const SettingsEntry noResume{"Resume", Value::Boolean(false)};
  struct Case {
    const char* what;
    std::vector<SettingsEntry> entries;
    bool readerResumes;
    bool resumes;
  };
  const Case cases[] = {
      {"a plain file", {}, true, true},
      {"a plain file, --no-resume", {noResume}, true, false},
      {"a plain file, the reader's resume=false", {}, false, false},
      {"behind the password gate", {gate}, true, false},
      {"behind the password gate, --resume", {gate, resume}, true, true},
      {"an encrypted document", {encrypted}, true, false},
      {"an encrypted document, --resume", {encrypted, resume}, true, true},
      {"an encrypted document, --resume, the reader's resume=false",
       {encrypted, resume},
       false,
       false},
      {"a Resume that is no truth value errs on the publisher's side",
       {encrypted, {"Resume", Value::Text("sometimes")}},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ResumeAllowed(StoreOf(c.entries), c.readerResumes), c.resumes);
  }
}

// The settings say what is allowed and the result says what is forbidden, so the sense turns
// round: AllowPrint = false gives print = true. An absent setting allows, and one that cannot be
// read as a truth value forbids.
TEST(PublisherSwitches, TheKeysSwitchesAreOnOnlyWhereThePublisherSaysSo) {
  struct Case {
    const char* what;
    std::vector<SettingsEntry> entries;
    bool noPrint;
    bool noCopy;
  };
  // Truth values come in several types: Int16(0) counts as false, while Int16(1) and the text
  // "True" count as true. The "maybe" case forbids printing alone, so one unreadable switch does
  // not affect the other.
  const Case cases[] = {
      {"a file that says nothing", {}, false, false},
      {"--no-print", {{"AllowPrint", Value::Boolean(false)}}, true, false},
      {"--no-copy", {{"AllowCopy", Value::Boolean(false)}}, false, true},
      {"both", {{"AllowPrint", Value::Int16(0)}, {"AllowCopy", Value::Boolean(false)}}, true, true},
      {"true allows",
       {{"AllowPrint", Value::Text("True")}, {"AllowCopy", Value::Int16(1)}},
       false,
       false},
      {"a value that is no truth value errs on the publisher's side",
       {{"AllowPrint", Value::Text("maybe")}},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ForbiddenByPublisher forbidden = ForbiddenBy(StoreOf(c.entries));
    EXPECT_EQ(forbidden.print, c.noPrint);
    EXPECT_EQ(forbidden.copy, c.noCopy);
  }
}

}  // namespace
}  // namespace zarqenta

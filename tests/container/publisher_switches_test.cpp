// What the publisher's switches leave the reader, on settings alone: whether a file resumes
// where the reader left it, for a plain file, one behind the password gate and an encrypted one.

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

// Assign takes entries already decoded, so no block has to be encoded here.
SettingsStore StoreOf(std::vector<SettingsEntry> entries) {
  SettingsStore store;
  store.Assign(std::move(entries));
  return store;
}

// The reader and the publisher both have to allow resuming. Without a Resume setting a plain file
// resumes, while a gated or encrypted one does not. A Resume of true lifts that limit, yet the
// reader's false still stands.
TEST(PublisherSwitches, ResumeNeedsThePublishersWordForAFileKeptFromOthers) {
  const SettingsEntry gate{"Protected", Value::Int16(1)};
  const SettingsEntry encrypted{"Encryption", Value::Text(std::string(kEncryptionScheme))};
  const SettingsEntry resume{"Resume", Value::Boolean(true)};
  const SettingsEntry noResume{"Resume", Value::Boolean(false)};
  struct Case {
    const char* what;
    std::vector<SettingsEntry> entries;
    // What the reader's own settings ask for; resumes is the outcome once the publisher's switches
    // are applied.
    bool readerResumes;
    bool resumes;
  };
  // In the last row the Text gives the same answer as no Resume at all: it does not count as the
  // publisher's word, so the encrypted file starts afresh.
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

}  // namespace
}  // namespace zarqenta

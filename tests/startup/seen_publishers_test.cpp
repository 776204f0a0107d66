// Trust on first use of a publisher's key, on the simulated host with real signed files: what
// the reader's state remembers of each key, what a file signed otherwise or not at all is told
// by before its document shows, and that it opens all the same. Signed files are made with
// libsodium, which the Windows build lacks.

#ifndef _WIN32

#include "startup/seen_publishers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "container/signature.h"
#include "posix/sodium_cryptography.h"
#include "sim/protected_files.h"
#include "sim/sim_host.h"
#include "sim/sim_run.h"

namespace zarqenta {
namespace {

using sim::SimRun;

struct Publisher {
  posix::SodiumCryptography::KeyPair pair;
  std::string text;         // as remembered
  std::string fingerprint;  // as the reader is shown it
};

Publisher NewPublisher(posix::SodiumCryptography& crypto) {
  Publisher p{crypto.NewKeyPair(), {}, {}};
  p.text = KeyText(p.pair.publicKey);
  // The start of what the tool's keygen and inspect print.
  p.fingerprint = KeyFingerprint(crypto, p.pair.publicKey).substr(0, 19);
  return p;
}

// A signed (by `signer`, or unsigned) branded file of this caption and document title.
std::vector<std::uint8_t> FileOf(const std::string& caption, const Publisher* signer,
                                 const std::string& title = "") {
  std::vector<brand::Setting> settings = sim::Settings();
  brand::SetSetting(settings, "FormCaption", Value::Text(caption));
  if (!title.empty()) brand::SetSetting(settings, "DocumentTitle", Value::Text(title));
  if (signer == nullptr) return sim::ProtectedBytes(settings, sim::SmallDocument());
  return sim::ProtectedBytes(settings, sim::SmallDocument(), true, signer->pair.secretKey);
}

TEST(SeenPublishers, ANameSeenUnderAKeyIsPointedOutUnderAnotherOrUnsignedAndTheFileStillOpens) {
  posix::SodiumCryptography crypto;
  const Publisher first = NewPublisher(crypto);
  const Publisher second = NewPublisher(crypto);
  struct Step {
    const char* what;
    const char* caption;
    const Publisher* signer;
    // Words the note holds, in order; no note when empty.
    std::vector<std::string> note;
    std::vector<SeenPublisher> remembered;  // after the run
  };
  const SeenPublisher firstSeen{first.text, {"Annual report"}};
  const SeenPublisher both{second.text, {"Price list"}};
  const Step steps[] = {
      {"an unsigned file is nothing to remember", "Annual report", nullptr, {}, {}},
      {"the first signed file of a name is taken as it is",
       "Annual report",
       &first,
       {},
       {firstSeen}},
      {"the same name under the same key", "Annual report", &first, {}, {firstSeen}},
      {"the name under another key",
       "Annual report",
       &second,
       {"\"Annual report\"", first.fingerprint, "another key, " + second.fingerprint,
        "document opens"},
       {firstSeen}},
      {"the name unsigned",
       "Annual report",
       nullptr,
       {"\"Annual report\"", first.fingerprint, "not signed at all", "document opens"},
       {firstSeen}},
      {"a new name under the other key is remembered",
       "Price list",
       &second,
       {},
       {firstSeen, both}},
      {"a name never seen signed, unsigned", "Leaflet", nullptr, {}, {firstSeen, both}},
      {"the first key seen again comes last", "Annual report", &first, {}, {both, firstSeen}},
  };
  std::vector<SeenPublisher> memory;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    SimRun run(FileOf(step.caption, step.signer));
    run.host.publishers = memory;
    run.Start();
    // Whatever it is told, the document shows.
    EXPECT_FALSE(run.host.Ended());
    EXPECT_TRUE(run.ViewerWindow().Visible());
    if (step.note.empty()) {
      EXPECT_TRUE(run.host.messages.empty());
    } else {
      ASSERT_EQ(run.host.messages.size(), 1u);
      const sim::MessageRecord& message = run.host.messages[0];
      EXPECT_EQ(message.style, kExclamation);
      std::size_t at = 0;
      for (const std::string& words : step.note) {
        at = message.text.find(words, at);
        EXPECT_NE(at, std::string::npos) << words << " in " << message.text;
      }
      // Told before anything of the document is written or shown.
      EXPECT_LT(run.host.Position("message " + message.text), run.host.Position("frmPDF.Load"));
    }
    EXPECT_EQ(run.host.publishers, step.remembered);
    // Kept only when it changes.
    EXPECT_EQ(run.host.Position("keep publishers") != -1, step.remembered != memory);
    memory = run.host.publishers;
  }
}

TEST(SeenPublishers, TheDocumentTitleIsANameToo) {
  posix::SodiumCryptography crypto;
  const Publisher first = NewPublisher(crypto);
  const Publisher second = NewPublisher(crypto);
  const std::vector<SeenPublisher> seen{{first.text, {"Report", "Report 2024"}}};
  EXPECT_EQ(CheckPublisher(crypto, {}, {"Report", "Report 2024"}, first.text).remembered, seen);
  // Another caption, the title kept: the title gives it away.
  const PublisherCheck check =
      CheckPublisher(crypto, seen, {"Rapport", "Report 2024"}, second.text);
  ASSERT_TRUE(check.note);
  EXPECT_NE(check.note->find("\"Report 2024\""), std::string::npos) << *check.note;
  // The new caption is remembered under the new key; the title stays with the first.
  ASSERT_TRUE(check.remembered);
  EXPECT_EQ(*check.remembered, (std::vector<SeenPublisher>{seen[0], {second.text, {"Rapport"}}}));

  SimRun run(FileOf("Report", &first, "Report 2024"));
  run.Start();
  EXPECT_EQ(run.host.publishers, seen);
}

TEST(SeenPublishers, WhatIsRememberedStaysWithinItsBounds) {
  posix::SodiumCryptography crypto;
  std::vector<SeenPublisher> seen;
  std::vector<std::string> keys;
  for (std::size_t i = 0; i <= kMostSeenPublishers; ++i) {
    keys.push_back(KeyText(crypto.NewKeyPair().publicKey));
    seen = *CheckPublisher(crypto, seen, {"File " + std::to_string(i)}, keys.back()).remembered;
  }
  // The key seen longest ago went first.
  ASSERT_EQ(seen.size(), kMostSeenPublishers);
  EXPECT_EQ(seen.front().key, keys[1]);
  EXPECT_EQ(seen.back().key, keys.back());

  std::vector<SeenPublisher> one;
  for (std::size_t i = 0; i <= kMostNamesPerPublisher; ++i) {
    one = *CheckPublisher(crypto, one, {"Issue " + std::to_string(i)}, keys[0]).remembered;
  }
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(one[0].captions.size(), kMostNamesPerPublisher);
  EXPECT_EQ(one[0].captions.front(), "Issue 1");

  // A long name is known by its start; no name at all leaves nothing to know a key by.
  std::vector<brand::Setting> settings = sim::Settings();
  brand::SetSetting(settings, "FormCaption", Value::Text(std::string(3000, 'x')));
  SimRun run(settings);
  run.Start();
  const std::vector<std::string> names = NamesOfFile(run.program.document.settings);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], std::string(kMostNameBytes, 'x'));
  EXPECT_FALSE(CheckPublisher(crypto, {}, {}, keys[0]).remembered);
}

TEST(SeenPublishers, ARememberedKeyNotOfItsFormIsNamedWithoutAFingerprint) {
  posix::SodiumCryptography crypto;
  const std::vector<SeenPublisher> seen{{"not a key", {"Report"}}};
  const PublisherCheck check = CheckPublisher(crypto, seen, {"Report"}, std::nullopt);
  ASSERT_TRUE(check.note);
  EXPECT_NE(check.note->find("a key of theirs"), std::string::npos) << *check.note;
  EXPECT_EQ(ShortFingerprint(crypto, std::string_view("zz")), "");
}

// The viewer says who signed the file as it opens, in the note that goes by itself, and again
// on Ctrl+I; an unsigned file says nothing at open and that it is not signed when asked.
TEST(SeenPublishers, TheViewerSaysWhoSignedTheFile) {
  posix::SodiumCryptography crypto;
  const Publisher publisher = NewPublisher(crypto);
  {
    SimRun run(FileOf("Signed", &publisher));
    run.Start();
    const std::string note = "Signed by the publisher key " + publisher.fingerprint;
    EXPECT_EQ(run.host.notes, std::vector<std::string>{note});
    EXPECT_TRUE(run.host.Key(run.program.viewer, "Ctrl+I"));
    EXPECT_EQ(run.host.notes, (std::vector<std::string>{note, note}));
  }
  SimRun run(FileOf("Unsigned", nullptr));
  run.Start();
  EXPECT_TRUE(run.host.notes.empty());
  EXPECT_TRUE(run.host.Key(run.program.viewer, "Ctrl+I"));
  EXPECT_EQ(run.host.notes, std::vector<std::string>{"This file is not signed."});
}

}  // namespace
}  // namespace zarqenta
#endif  // _WIN32

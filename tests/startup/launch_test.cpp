// The launch sequence on the simulated host, on real branded files: the single-instance
// refusal, the password gate, the working copy, the choice between the splash window and the
// viewer, and the one error handler of the start.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/format_version.h"
#include "base/reader_messages.h"
#include "brand/writer.h"
#include "container/extraction.h"
#include "native_platform.h"
#include "sim/sim_host.h"
#include "sim/sim_run.h"
#include "support/held_file.h"
#include "support/test_helpers.h"
#ifndef _WIN32
#include "posix/sodium_cryptography.h"
#include "sim/protected_files.h"
#endif

namespace zarqenta {
namespace {

using sim::MessageRecord;
using sim::PromptRecord;
using sim::RunEnd;
using sim::SimRun;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempFolder;

// Message records hold text, style and title and are compared whole, so a change in any of the
// three fails a test.
const MessageRecord kInvalidPassword{"Invalid Password", 16, "Sorry!"};
// The masked echo is part of the record: a prompt that showed the typed characters would not
// compare equal.
const PromptRecord kPasswordPrompt{"Enter password:", "Password Required", Echo::Masked};

// The viewer showing the document, the start-up window gone without ever being seen.
void ExpectViewerShownAlone(SimRun& run) {
  // Fits runs whose document is SmallDocument under the name manual.pdf; a test with another
  // document must compare the copy itself.
  EXPECT_FALSE(run.host.Ended());
  EXPECT_TRUE(run.ViewerWindow().Loaded());
  EXPECT_TRUE(run.ViewerWindow().Visible());
  EXPECT_FALSE(run.StartupWindow().Loaded());
  // Loaded tells how the window stands now, Shown whether it ever appeared. Both false means that
  // it went without the reader seeing it.
  EXPECT_FALSE(run.StartupWindow().Shown());
  EXPECT_EQ(ReadFile(run.WorkingCopyOf("manual.pdf")), sim::SmallDocument());
}

TEST(Launch, ASecondInstanceIsRefusedBeforeThePasswordAndAnyWriting) {
  // A protected document with a splash page: none of it may come into play.
  auto settings = sim::Settings();
  // Left to themselves these settings would bring up a prompt and a splash page, so the empty
  // prompt list and the unseen window below show that the refusal came first.
  brand::SetSetting(settings, "Protected", Value::Int16(1));
  brand::SetSetting(settings, "Password", Value::Text("pw"));
  brand::SetSetting(settings, "Splashscreen", Value::Boolean(true));
  SimRun run(settings);
  run.host.previousInstance = true;
  run.Start();

  // The instance is the file's identity, worked out from its settings and its document.
  ASSERT_FALSE(run.Identity().empty());
  // Comparing the whole list also shows that the question was asked once and for this identity
  // alone.
  EXPECT_EQ(run.host.instanceQueries, std::vector<std::string>{run.Identity()});
  EXPECT_EQ(run.host.messages,
            (std::vector<MessageRecord>{{"Exe already running", 64, "Zarqenta"}}));
  // The running one comes to the front once the reader has seen why this one ends.
  EXPECT_LT(run.host.Position("message Exe already running"),
            run.host.Position("raise previous instance"));
  EXPECT_EQ(run.host.End(), RunEnd::EndProcess);
  // Status 3 sets this ending apart from a failed start, which gives 1, and from a refused
  // password on an encrypted document, which gives 2.
  EXPECT_EQ(run.host.exitStatus, 3);
  EXPECT_FALSE(run.host.report.has_value());
  EXPECT_TRUE(run.host.prompts.empty());
  EXPECT_FALSE(FileExists(run.WorkFolder()));
  EXPECT_FALSE(run.StartupWindow().Shown());
  // Position gives -1 for what was never logged, so the viewer was not even loaded.
  EXPECT_EQ(run.host.Position("frmPDF.Load"), -1);
  EXPECT_EQ(run.host.Position("frmbrandedfile.Unload"), -1);  // no unload handling
  EXPECT_EQ(run.host.Log().back(), "process ended");
}

// The settings block is read once, where the run starts, and the store handed on: what the own
// file says after that is not read again by the launch or the viewer.
TEST(Launch, ActsOnTheSettingsReadAtTheStartNotOnWhatTheFileSaysAfterwards) {
  auto settings = sim::Settings();
  brand::SetSetting(settings, "FormCaption", Value::Text("Read at the start"));
  SimRun run(settings);
  run.program.document = ReadStartSettings(run.host);
  brand::SetSetting(settings, "FormCaption", Value::Text("Written later"));
  brand::SetSetting(settings, "Exename", Value::Text("later.pdf"));
  testing_support::WriteFile(run.OwnFile(), sim::BrandedBytes(settings));
  run.host.Start(run.program.startup);

  ExpectViewerShownAlone(run);  // the working copy under the name read at the start
  EXPECT_FALSE(FileExists(run.WorkingCopyOf("later.pdf")));
  EXPECT_EQ(run.ViewerWindow().CaptionWhenShown(), "Read at the start");
  EXPECT_TRUE(run.host.messages.empty());
}

// A block the start could not read is the launch's first failure, though the file is sound by
// the time the launch runs.
TEST(Launch, TellsWhyTheStartCouldNotReadTheSettingsThoughTheFileIsSoundLater) {
  SimRun run(sim::SmallImage());  // nothing appended to the program
  run.program.document = ReadStartSettings(run.host);
  ASSERT_TRUE(run.program.document.settingsFailure);
  testing_support::WriteFile(run.OwnFile(), sim::BrandedBytes(sim::Settings()));
  run.host.Start(run.program.startup);

  ASSERT_EQ(run.host.messages.size(), 1u);
  EXPECT_EQ(run.host.messages[0].text.rfind("This file is damaged or incomplete.", 0), 0u)
      << run.host.messages[0].text;
  EXPECT_EQ(run.host.End(), RunEnd::EndProcess);
  EXPECT_EQ(run.host.exitStatus, 1);
  EXPECT_EQ(run.host.Position("frmPDF.Load"), -1);
  EXPECT_FALSE(FileExists(run.WorkingCopyOf("manual.pdf")));
}

TEST(Launch, OneFileHasOneIdentityAndTwoFilesTwo) {
  // The same bytes under another name are the same file.
  SimRun first;
  SimRun again;
  EXPECT_EQ(first.Identity(), again.Identity());
  // Another document under the same working-copy name, or the same document with another
  // caption, is another file.
  auto other = sim::Settings();
  brand::SetSetting(other, "FormCaption", Value::Text("Another product"));
  SimRun captioned(other);
  EXPECT_NE(captioned.Identity(), first.Identity());
  EXPECT_EQ(first.Identity().size(), 32u);
  // Two files with one working-copy name never share a working copy.
  first.Start();
  captioned.Start();
  EXPECT_NE(first.program.document.workingCopyPath, "");
  // Each path is cut behind its own working folder, which leaves the identity and the file name.
  // Whole paths could differ just because the two runs use different folders, and that would prove
  // nothing.
  EXPECT_NE(first.program.document.workingCopyPath.substr(first.WorkFolder().size()),
            captioned.program.document.workingCopyPath.substr(captioned.WorkFolder().size()));
}

TEST(Launch, WithoutTheSplashTheViewerComesUpAndTheStartupWindowIsNeverSeen) {
  struct Case {
    const char* what;
    std::optional<Value> splashscreen;  // nullopt: the key is absent
  };
  // None of these counts as a yes, although 1 and "True" look like one. The next test has the
  // values that do: a Boolean True and the whole number -1, which is what True is in Visual Basic.
  const Case cases[] = {
      {"False", Value::Boolean(false)},
      {"absent", std::nullopt},
      {"the number 1", Value::Int16(1)},
      {"the text True", Value::Text("True")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = sim::Settings();
    if (c.splashscreen) {
      brand::SetSetting(settings, "Splashscreen", *c.splashscreen);
    } else {
      // Taken out explicitly, so that the case holds whether or not the default settings carry the
      // key.
      sim::RemoveSetting(settings, "Splashscreen");
    }
    SimRun run(settings);
    run.Start();

    ExpectViewerShownAlone(run);
    EXPECT_EQ(run.program.startup.splashChoice, 0);
    EXPECT_TRUE(run.host.messages.empty());
    EXPECT_TRUE(run.host.prompts.empty());
    // The viewer is shown inside the start-up window's Load, which then unloads it.
    const std::vector<std::string> expected = {"frmbrandedfile.Load",   "frmPDF.Load",
                                               "shown frmPDF",          "frmPDF.Resize",
                                               "frmbrandedfile.Unload", "unloaded frmbrandedfile"};
    std::vector<std::string> events;
    // Only window events are kept; messages, queries and folder work also go to the log and would
    // make the list depend on things this test is not about. Comparing the complete list then
    // catches a missing, an extra and a misplaced event alike.
    for (const std::string& e : run.host.Log()) {
      if (e.starts_with("frm") || e.starts_with("shown") || e.starts_with("unloaded")) {
        events.push_back(e);
      }
    }
    EXPECT_EQ(events, expected);
  }
}

TEST(Launch, WithTheSplashTheStartupWindowIsShownCaptionedAndTheViewerWaits) {
  // The integer width makes no difference: -1 counts as True in 16 and in 32 bits.
  for (const Value& on : {Value::Boolean(true), Value::Int16(-1), Value::Int32(-1)}) {
    SCOPED_TRACE(sim::Describe(on));
    auto settings = sim::Settings();
    brand::SetSetting(settings, "Splashscreen", on);
    brand::SetSetting(settings, "FormCaption", Value::Text("Annual Report 2024"));
    SimRun run(settings);
    run.Start();

    EXPECT_EQ(run.program.startup.splashChoice, 1);
    sim::SimWindow& splash = run.StartupWindow();
    EXPECT_TRUE(splash.Visible());
    // This is the caption at the moment of showing, so one set a step later would fail here even
    // if it looked right in the end.
    EXPECT_EQ(splash.CaptionWhenShown(), "Annual Report 2024");
    // The viewer must not exist yet, not merely be hidden; it is made when the reader leaves the
    // splash page.
    EXPECT_EQ(run.host.Find(run.program.viewer), nullptr);
    EXPECT_EQ(splash.Ctl("wbSplash").invocations.size(), 1u);  // the page is loading
    // The copy is written while the splash window is up, before anyone asks for the viewer.
    EXPECT_EQ(ReadFile(run.WorkingCopyOf("manual.pdf")), sim::SmallDocument());
  }
}

// The gate asks when Protected, read as a number, is above 0. A text counts by its leading number
// with blanks skipped, so " 2abc" is 2 and asks, while "abc" has none and doesn't. 0.5 asks too,
// so the value must not be rounded to a whole number first. A Boolean True doesn't ask, just as -1
// doesn't.
TEST(Launch, ThePasswordGateComparesTheEntryExactly) {
  struct Case {
    const char* what;
    std::optional<Value> protection;  // nullopt: absent
    // No value here means that the Password setting is absent, which the gate treats like an empty
    // password.
    std::optional<std::string> password;
    // An empty list means that no answer is prepared, for cases without a prompt; a list holding
    // one nullopt means that the reader cancels.
    std::vector<std::optional<std::string>> answers;  // nullopt: Cancel
    bool prompted;
    bool accepted;
  };
  // Cancel counts as an empty entry: it is refused against "Secret" and accepted against an empty
  // password. Entries are compared byte by byte, with no trimming and no folding of case, beyond
  // ASCII too. The non-ASCII strings are split in two because a hex escape takes in every hex
  // digit that follows: without the split, the "e" or "b" after it would become part of the
  // escape.
  const Case cases[] = {
      {"Protected absent", std::nullopt, "Secret", {}, false, true},
      {"Protected 0", Value::Int16(0), "Secret", {}, false, true},
      {"Protected -1", Value::Int16(-1), "Secret", {}, false, true},
      {"Protected text abc", Value::Text("abc"), "Secret", {}, false, true},
      {"Protected boolean True", Value::Boolean(true), "Secret", {}, false, true},
      {"Protected text 2", Value::Text("2"), "Secret", {"Secret"}, true, true},
      {"Protected text 0.5: above 0", Value::Text("0.5"), "Secret", {"Secret"}, true, true},
      {"Protected text with a blank and letters after the number",
       Value::Text(" 2abc"),
       "Secret",
       {"Secret"},
       true,
       true},
      {"Protected text with a leading number",
       Value::Text(" 3 locks"),
       "Secret",
       {"x"},
       true,
       false},
      {"right password", Value::Int16(1), "Secret", {"Secret"}, true, true},
      {"another letter case", Value::Int16(1), "Secret", {"secret"}, true, false},
      {"trailing blank", Value::Int16(1), "Secret", {"Secret "}, true, false},
      {"leading blank", Value::Int16(1), "Secret", {" Secret"}, true, false},
      {"a prefix", Value::Int16(1), "Secret", {"Secre"}, true, false},
      {"longer", Value::Int16(1), "Secret", {"Secrets"}, true, false},
      {"non-empty password, Cancel", Value::Int16(1), "Secret", {std::nullopt}, true, false},
      {"non-empty password, empty entry", Value::Int16(1), "Secret", {""}, true, false},
      {"empty password, empty entry", Value::Int16(1), "", {""}, true, true},
      {"empty password, Cancel", Value::Int16(1), "", {std::nullopt}, true, true},
      {"empty password, any entry", Value::Int16(1), "", {"x"}, true, false},
      {"password absent, empty entry", Value::Int16(1), std::nullopt, {""}, true, true},
      {"non-ASCII password",
       Value::Int16(1),
       "Gr\xc3\xbc\xc3\x9f"
       "e",
       {"Gr\xc3\xbc\xc3\x9f"
        "e"},
       true,
       true},
      {"non-ASCII, other case",
       Value::Int16(1),
       "\xc3\x9c"
       "ber",
       {"\xc3\xbc"
        "ber"},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = sim::Settings();
    // Both keys are cleared first, so that "absent" in a case really means absent, whatever the
    // default settings hold.
    sim::RemoveSetting(settings, "Protected");
    sim::RemoveSetting(settings, "Password");
    if (c.protection) brand::SetSetting(settings, "Protected", *c.protection);
    if (c.password) brand::SetSetting(settings, "Password", Value::Text(*c.password));
    SimRun run(settings);
    // Answers are lined up before Start, since the prompt is put and answered inside that call.
    for (const auto& answer : c.answers) {
      if (answer) {
        run.host.AnswerPrompt(*answer);
      } else {
        run.host.CancelPrompt();
      }
    }
    run.Start();

    // At most one prompt is expected, also after a wrong entry: the gate gives no second try.
    EXPECT_EQ(run.host.prompts, c.prompted ? std::vector<PromptRecord>{kPasswordPrompt}
                                           : std::vector<PromptRecord>{});
    if (c.accepted) {
      EXPECT_TRUE(run.host.messages.empty());
      ExpectViewerShownAlone(run);
    } else {
      EXPECT_EQ(run.host.messages, std::vector<MessageRecord>{kInvalidPassword});
      EXPECT_EQ(run.host.End(), RunEnd::EndProcess);
      // Refused before the working copy is written; nothing else runs, no unload handling.
      EXPECT_FALSE(FileExists(run.WorkingCopyOf("manual.pdf")));
      EXPECT_FALSE(FileExists(run.WorkFolder()));
      EXPECT_FALSE(run.StartupWindow().Shown());
      EXPECT_EQ(run.host.Position("frmPDF.Load"), -1);
      EXPECT_EQ(run.host.Position("frmbrandedfile.Unload"), -1);
    }
  }
}

// The gate reads the stored password where the store holds it: the first entry under the name in
// any letter case, and a value of another type as its text form.
TEST(Launch, ThePasswordGateReadsTheStoredPasswordAsTheStoreFindsIt) {
  struct Case {
    const char* what;
    std::vector<brand::Setting> stored;  // in ring order
    std::string entry;
    bool accepted;
  };
  const Case cases[] = {
      {"a number, its digits", {{"Password", Value::Int32(4711)}}, "4711", true},
      {"a number, other digits", {{"Password", Value::Int32(4711)}}, "4712", false},
      {"a negative int16", {{"Password", Value::Int16(-5)}}, "-5", true},
      {"the name in capitals", {{"PASSWORD", Value::Text("Secret")}}, "Secret", true},
      {"twice: the first wins",
       {{"password", Value::Text("first")}, {"Password", Value::Text("second")}},
       "first",
       true},
      {"twice: the second is not asked for",
       {{"password", Value::Text("first")}, {"Password", Value::Text("second")}},
       "second",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = sim::Settings();
    sim::RemoveSetting(settings, "Password");
    brand::SetSetting(settings, "Protected", Value::Int16(1));
    settings.insert(settings.begin(), c.stored.begin(), c.stored.end());
    SimRun run(settings);
    run.host.AnswerPrompt(c.entry);
    run.Start();
    EXPECT_EQ(run.host.prompts, std::vector<PromptRecord>{kPasswordPrompt});
    if (c.accepted) {
      EXPECT_TRUE(run.host.messages.empty());
      ExpectViewerShownAlone(run);
    } else {
      EXPECT_EQ(run.host.messages, std::vector<MessageRecord>{kInvalidPassword});
      EXPECT_EQ(run.host.End(), RunEnd::EndProcess);
    }
  }
}

TEST(Launch, ThePasswordEntryIsNeverShownOrKept) {
  // An unlikely word, so that finding it anywhere can only mean that the entry leaked.
  const std::string entry = "typed-entry-7f3a";
  for (bool right : {true, false}) {
    SCOPED_TRACE(right ? "accepted" : "refused");
    auto settings = sim::Settings();
    brand::SetSetting(settings, "Protected", Value::Int16(1));
    // The same entry is typed in both rounds and only the stored password changes, so one search
    // text serves the accepted and the refused run.
    brand::SetSetting(settings, "Password", Value::Text(right ? entry : "other"));
    brand::SetSetting(settings, "Splashscreen", Value::Boolean(true));
    SimRun run(settings);
    run.host.AnswerPrompt(entry);
    run.Start();

    for (const std::string& e : run.host.Log()) EXPECT_EQ(e.find(entry), std::string::npos) << e;
    for (const auto& m : run.host.messages) EXPECT_EQ(m.text.find(entry), std::string::npos);
    for (const auto& p : run.host.prompts) {
      EXPECT_EQ(p.prompt.find(entry), std::string::npos);
      EXPECT_EQ(p.title.find(entry), std::string::npos);
    }
    EXPECT_NE(run.StartupWindow().CaptionText(), entry);
    // The page is loaded once after the right entry and not at all after the wrong one. This shows
    // that the gate did take the entry and decide on it; without that, the searches above could
    // pass on a run that never got to the prompt.
    EXPECT_EQ(run.StartupWindow().Ctl("wbSplash").invocations.size(), right ? 1u : 0u);
  }
}

TEST(Launch, AWorkingCopyHeldElsewhereIsReportedAndTheStartEnds) {
  auto settings = sim::Settings();
  // With the splash switched on, the unseen start-up window below says something; without it the
  // window would stay hidden anyway.
  brand::SetSetting(settings, "Splashscreen", Value::Boolean(true));
  brand::SetSetting(settings, "FormCaption", Value::Text("Branded"));
  SimRun run(settings);
  // The outer folder first, then the identity's folder inside it, so that the file written next
  // has a place before the run starts.
  native::PrepareWorkingFolder(run.WorkFolder());
  native::PrepareWorkingFolder(run.IdentityFolder());
  testing_support::WriteFile(run.WorkingCopyOf("manual.pdf"), "theirs");
  // A named object, because the hold has to last through Start and the checks; a temporary would
  // be gone at the end of this statement.
  const testing_support::HeldElsewhere holder(run.WorkingCopyOf("manual.pdf"),
                                              testing_support::HeldElsewhere::Kind::Exclusive);
  run.Start();

  // The title stays "Zarqenta" although FormCaption says "Branded": the messages of the start
  // carry the viewer's own name.
  EXPECT_EQ(run.host.messages,
            (std::vector<MessageRecord>{{"File already exist", 64, "Zarqenta"}}));
  EXPECT_EQ(run.host.End(), RunEnd::EndProcess);
  EXPECT_EQ(run.host.exitStatus, 1);
  EXPECT_FALSE(run.StartupWindow().Shown());
  EXPECT_EQ(run.host.Find(run.program.viewer), nullptr);
  // What the other program holds is left as it is.
  EXPECT_EQ(ReadFile(run.WorkingCopyOf("manual.pdf")),
            (std::vector<std::uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
}

TEST(Launch, EveryOtherFailureOfTheStartIsToldInPlainWordsAndNothingIsWritten) {
  using Bytes = std::vector<std::uint8_t>;
  // Builds a good file with one change. The splash is switched on so that the check for an unseen
  // start-up window means something, and the caption is set so that a title taken from it would be
  // noticed.
  auto branded = [](auto change) {
    auto settings = sim::Settings();
    brand::SetSetting(settings, "Splashscreen", Value::Boolean(true));
    brand::SetSetting(settings, "FormCaption", Value::Text("Branded"));
    change(settings);
    return sim::BrandedBytes(settings);
  };
  Bytes nothingAppended = sim::SmallImage();
  // The last four bytes of a file hold the position of its settings. Positions count from 1, so 0
  // leads nowhere.
  for (int i = 0; i < 4; ++i) nothingAppended.push_back(0);  // the trailing position reads 0
  // The trailing position leads to a serialized array whose type code is not 0x2011.
  Bytes wrongType = branded([](auto&) {});
  {
    const std::size_t n = wrongType.size();
    // The position is stored low byte first: the bytes 34 12 00 00 (hex) give 0x1234, which is
    // 4660, so the byte changed below has index 4659. Each byte is widened to unsigned 32 bits
    // before the shift, since a plain byte becomes a signed int and shifting a high one by 24
    // would run into the sign bit.
    const std::uint32_t position = static_cast<std::uint32_t>(wrongType[n - 4]) |
                                   static_cast<std::uint32_t>(wrongType[n - 3]) << 8 |
                                   static_cast<std::uint32_t>(wrongType[n - 2]) << 16 |
                                   static_cast<std::uint32_t>(wrongType[n - 1]) << 24;
    wrongType.at(position - 1) = 0x99;  // 1-based: the type code's first byte
  }
  Bytes pastTheEnd;
  {
    auto settings = sim::Settings();
    brand::SetSetting(settings, "Splashscreen", Value::Boolean(true));
    // The region is set by hand and the file assembled directly, not through BrandedBytes, so that
    // the document's position stays at 1 << 20, which is 1,048,576 and past the end of this small
    // file.
    brand::SetDocumentRegion(settings, 1 << 20,
                             static_cast<std::int64_t>(sim::SmallDocument().size()));
    pastTheEnd = brand::Assemble(sim::SmallImage(), sim::SmallDocument(), settings, false);
  }
  constexpr const char* kDamaged =
      "This file is damaged or incomplete. Download it again or ask "
      "its publisher for a new copy.";
  struct Case {
    const char* what;
    Bytes file;
    int number;
  };
  // Every case gets the same words for the reader, and only the error number tells the causes
  // apart. "../x.pdf" would lead out of the working folder, so it is refused as a bad name like a
  // missing one. Scrollbar is set to 1 in the last case so that the failure is Rightscroll's.
  const Case cases[] = {
      {"nothing appended to the program", nothingAppended, err::kInvalidFormat},
      {"a settings array of the wrong type", wrongType, err::kInvalidFormat},
      {"the document lies past the end of the file", pastTheEnd, err::kInputPastEnd},
      {"no working-copy name", branded([](auto& s) { sim::RemoveSetting(s, "Exename"); }),
       err::kBadFileName},
      {"a working-copy name with a folder",
       branded([](auto& s) { brand::SetSetting(s, "Exename", Value::Text("../x.pdf")); }),
       err::kBadFileName},
      {"a size text that is not a number",
       branded([](auto& s) { brand::SetSetting(s, "SplashWidth", Value::Text("wide")); }),
       err::kTypeMismatch},
      {"a scroll-bar flag that is not a number", branded([](auto& s) {
         brand::SetSetting(s, "Scrollbar", Value::Int16(1));
         brand::SetSetting(s, "Rightscroll", Value::Text("on"));
       }),
       err::kTypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRun run(c.file);
    run.Start();
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].style, kCritical);
    EXPECT_EQ(run.host.messages[0].title, "Zarqenta");
    // The words, then the number and its description (a format failure's tells what).
    const std::string head = std::string(kDamaged) + "\n\nError " + std::to_string(c.number) +
                             ": " + StandardDescription(c.number);
    // Just the beginning is compared, because further detail may follow the description. The
    // comparison is exact up to there, blank line included.
    EXPECT_EQ(run.host.messages[0].text.substr(0, head.size()), head);
    EXPECT_EQ(run.host.End(), RunEnd::EndProcess);
    EXPECT_EQ(run.host.exitStatus, 1);
    EXPECT_FALSE(run.host.report.has_value());
    EXPECT_FALSE(run.StartupWindow().Shown());
    // Found out before the working folder was even made.
    EXPECT_FALSE(FileExists(run.WorkFolder()));
  }
}

// A plain PDF given as the file (the installed viewer is given any file) is told as no Zarqenta
// file, with what to open it with, not as a damaged one.
TEST(Launch, APlainPdfIsToldAsNoZarqentaFile) {
  SimRun run(sim::SmallDocument());
  run.Start();
  ASSERT_EQ(run.host.messages.size(), 1u);
  const std::string& text = run.host.messages[0].text;
  EXPECT_EQ(text.rfind("This is a PDF document, not a Zarqenta file. Open it with a PDF viewer", 0),
            0u)
      << text;
  EXPECT_NE(text.find("Error 1005: The file is a PDF document, not a Zarqenta file"),
            std::string::npos)
      << text;
  EXPECT_EQ(run.host.exitStatus, 1);
  EXPECT_FALSE(run.StartupWindow().Shown());
  EXPECT_FALSE(FileExists(run.WorkFolder()));
}

TEST(Launch, FilesThisViewerMayNotOpenAreRefusedBeforeAnythingIsWritten) {
  // The host's clock says 2026-12-22 at noon (46378.5). Expires is the midnight after the
  // document's last day.
  constexpr const char* kNewer = "This file needs a newer Zarqenta viewer.";
  struct Case {
    const char* what;
    const char* setting;  // nullptr: none set
    Value value;
    std::string refusal;  // empty: the document opens
  };
  // The clock stands at 46378.5. Expires 46379 is still ahead, so the document opens; 46378 was
  // passed at midnight, so it is refused. The message names the day before the stored one, the
  // last on which the document could be read: 46378 is 2026-12-22 and the text says 2026-12-21.
  // For MinimumViewer the viewer's own version still opens and one above it doesn't, and texts
  // such as "99" are read as numbers.
  const Case cases[] = {
      {"no MinimumViewer", nullptr, Value(), ""},
      {"MinimumViewer 1", "MinimumViewer", Value::Int32(1), ""},
      {"MinimumViewer this version", "MinimumViewer", Value::Int32(kViewerFormatVersion), ""},
      {"MinimumViewer above", "MinimumViewer", Value::Int32(kViewerFormatVersion + 1), kNewer},
      {"MinimumViewer as a text", "MinimumViewer", Value::Text("99"), kNewer},
      {"its last day is today", "Expires", Value::FromDate(Date{46379}), ""},
      {"a text that reads as a day number", "Expires", Value::Text("46379"), ""},
      {"its last day was yesterday", "Expires", Value::FromDate(Date{46378}),
       "This document expired on 2026-12-21."},
      {"2026-01-01 at midnight: through the last day of 2025", "Expires",
       Value::FromDate(Date{46023}), "This document expired on 2025-12-31."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = sim::Settings();
    // Set on top of the default settings, so each case differs from an ordinary file in one value.
    if (c.setting != nullptr) brand::SetSetting(settings, c.setting, c.value);
    SimRun run(settings);
    run.Start();
    if (c.refusal.empty()) {
      EXPECT_TRUE(run.host.messages.empty());
      EXPECT_TRUE(run.ViewerWindow().Visible());
      // The checks below are for refusals only.
      continue;
    }
    EXPECT_EQ(run.host.messages, (std::vector<MessageRecord>{{c.refusal, 16, "Zarqenta"}}));
    EXPECT_EQ(run.host.exitStatus, 1);
    // The refusal comes even before the question about another instance, so the order is version
    // and date first, then the instance, then the password and the copy.
    EXPECT_TRUE(run.host.instanceQueries.empty());
    EXPECT_FALSE(FileExists(run.WorkFolder()));
  }
}

TEST(Launch, AMissingOwnFileIsTold) {
  SimRun run;
  std::remove(run.OwnFile().c_str());
  run.Start();
  ASSERT_EQ(run.host.messages.size(), 1u);
  EXPECT_EQ(run.host.messages[0].text.rfind("This file can't be read.", 0), 0u);
  EXPECT_NE(run.host.messages[0].text.find("Error 53: File not found"), std::string::npos);
  EXPECT_EQ(run.host.exitStatus, 1);
  EXPECT_FALSE(run.StartupWindow().Shown());
}

// A symbolic link is POSIX's; tests/win32 has the reparse-point cases (Wine makes none, so
// there they skip).
#ifndef _WIN32
TEST(Launch, AnUnsafeWorkingFolderIsToldAsSuchAndNeverAsAHeldCopy) {
  SimRun run;
  TempFolder elsewhere;
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(),
                      run.WorkFolder().substr(0, run.WorkFolder().size() - 1).c_str()),
            0);
  run.Start();
  ASSERT_EQ(run.host.messages.size(), 1u);
  // The folder refused is named, with why.
  EXPECT_NE(run.host.messages[0].text.find("can't use a folder it keeps its files in"),
            std::string::npos);
  EXPECT_NE(run.host.messages[0].text.find("Error 75: The folder " +
                                           run.WorkFolder().substr(0, run.WorkFolder().size() - 1) +
                                           " is a symbolic link"),
            std::string::npos)
      << run.host.messages[0].text;
  EXPECT_EQ(run.host.exitStatus, 1);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
}
#endif  // _WIN32

TEST(Launch, AWorkingFolderWithoutRoomGivesWayToTheNext) {
  SimRun run;
  TempFolder cache;
  // The runtime folder can't be used here: the copy goes to the next folder.
  const std::string unusable = run.WorkFolder().substr(0, run.WorkFolder().size() - 1);
  // A plain file in the folder's place stops the folder from being made for any user, where taking
  // away permissions would not stop an administrator.
  testing_support::WriteFile(unusable, "not a folder");
  // Added at the end of the list, so this folder is tried after the one that can't be used.
  run.host.workingFolders.push_back(cache / "zarqenta");
  run.Start();
  EXPECT_TRUE(run.host.messages.empty());
  // The second folder is laid out like the first, with a folder named after the identity between
  // it and the copy.
  EXPECT_EQ(run.program.document.workingCopyPath,
            cache / "zarqenta/" + run.Identity() + "/manual.pdf");
  EXPECT_EQ(ReadFile(run.program.document.workingCopyPath), sim::SmallDocument());
}

TEST(Launch, AFailingViewerInsideTheStartIsToldAsTheDocumentsAndDeletesTheCopy) {
  for (int number : {err::kPermissionDenied, err::kInvalidCall}) {
    SCOPED_TRACE(number);
    auto settings = sim::Settings();
    brand::SetSetting(settings, "FormCaption", Value::Text("Branded"));
    SimRun run(settings);
    run.host.onWindowCreated = [number](sim::SimWindow& w) {
      if (w.Name() == "frmPDF") w.Pdf("AcroPDF1").Fail(sim::DocumentMember::Load, number);
    };
    run.Start();

    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].text.rfind("The document in this file can't be opened: ", 0),
              0u);
    EXPECT_NE(run.host.messages[0].text, "File already exist");
    EXPECT_FALSE(run.host.report.has_value());
    EXPECT_FALSE(run.StartupWindow().Shown());
    EXPECT_FALSE(run.ViewerWindow().Shown());
    EXPECT_FALSE(FileExists(run.WorkingCopyOf("manual.pdf")));
    EXPECT_EQ(run.host.exitStatus, 1);
  }
}

TEST(Launch, WhatKilledRunsLeftIsClearedAtTheStart) {
  SimRun run;
  run.Start();
  // The question about another instance has to come first. Clearing before it could take away the
  // copy that a running instance still shows.
  EXPECT_LT(run.host.Position("previous instance query"), run.host.Position("remove left copies"));
  // The copy goes however the process ends, from the moment it exists.
  EXPECT_EQ(run.host.abnormalEndPaths, std::vector<std::string>{run.WorkingCopyOf("manual.pdf")});
}

}  // namespace
}  // namespace zarqenta

// Encrypted and signed files are sealed with libsodium, which the Windows build lacks.
#ifndef _WIN32
namespace zarqenta {
namespace {

// An encrypted document is opened by the password it was made with: the first chunk decides
// before anything is written; the copy goes to a memory folder only, or nowhere.
TEST(Launch, AnEncryptedDocumentOpensWithItsPasswordAndNothingElse) {
  const std::vector<std::uint8_t> plain = sim::DocumentOfSize(200000);
  std::vector<brand::Setting> settings = sim::Settings();
  const std::vector<std::uint8_t> sealed = sim::SealDocument(plain, "Zq-enc-1", settings);
  brand::SetSetting(settings, "MinimumViewer", Value::Int32(kViewerFormatVersion));
  const std::vector<std::uint8_t> file = sim::ProtectedBytes(settings, sealed);
  struct Case {
    const char* what;
    std::optional<std::string> entry;  // none: Cancel
    bool memoryFolder;
    std::optional<MessageRecord> message;
  };
  const Case cases[] = {
      {"right password", "Zq-enc-1", true, std::nullopt},
      {"wrong password", "Zq-enc-2", true, kInvalidPassword},
      {"cancelled", std::nullopt, true, kInvalidPassword},
      {"no memory folder with room", "Zq-enc-1", false,
       MessageRecord{StartFailureMessage(StartStep::WorkingCopy, Failure(err::kNoMemoryFolder)), 16,
                     "Zarqenta"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRun run(file);
    if (!c.memoryFolder) run.host.memoryFolders.clear();
    if (c.entry) {
      run.host.AnswerPrompt(*c.entry);
    } else {
      run.host.CancelPrompt();
    }
    run.Start();
    EXPECT_EQ(run.host.prompts, std::vector<PromptRecord>{kPasswordPrompt});
    if (!c.message) {
      EXPECT_TRUE(run.host.messages.empty());
      EXPECT_TRUE(run.ViewerWindow().Visible());
      EXPECT_EQ(ReadFile(run.WorkingCopyOf("manual.pdf")), plain);
      EXPECT_NE(run.host.Position("memory working folder"), -1);
      // The decrypted copy is the only place of the plain text: the viewer reads the copy.
      const std::vector<sim::DocumentCall>& calls = run.ViewerWindow().Pdf("AcroPDF1").calls;
      const sim::DocumentCall load{sim::DocumentMember::Load,
                                   DocumentSource{DocumentFile{run.WorkingCopyOf("manual.pdf")}}};
      EXPECT_NE(std::find(calls.begin(), calls.end(), load), calls.end());
    } else {
      EXPECT_EQ(run.host.messages, std::vector<MessageRecord>{*c.message});
      EXPECT_EQ(run.host.End(), RunEnd::EndProcess);
      EXPECT_FALSE(FileExists(run.WorkingCopyOf("manual.pdf")));
      EXPECT_EQ(run.host.Position("frmPDF.Load"), -1);
    }
    if (c.message) {
      EXPECT_EQ(run.host.exitStatus, c.message == kInvalidPassword ? 2 : 1);
    }
  }
}

// A first chunk that does not open with the right password is damage where the file stores the
// region's digest (the region tells, not the key); without one it cannot be told from a wrong
// password.
TEST(Launch, ADamagedFirstChunkIsDamageWhereTheDigestTells) {
  const std::vector<std::uint8_t> plain = sim::DocumentOfSize(100000);
  struct Case {
    const char* what;
    bool digests;
    const char* entry;
    bool damaged;
  };
  const Case cases[] = {
      {"right password", true, "Zq-enc-1", true},
      {"wrong password", true, "Zq-enc-2", true},
      {"no digest", false, "Zq-enc-1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<brand::Setting> settings = sim::Settings();
    const std::vector<std::uint8_t> sealed = sim::SealDocument(plain, "Zq-enc-1", settings);
    brand::SetSetting(settings, "MinimumViewer", Value::Int32(kViewerFormatVersion));
    std::vector<std::uint8_t> file = sim::ProtectedBytes(settings, sealed, c.digests);
    const auto region = std::search(file.begin(), file.end(), sealed.begin(), sealed.begin() + 64);
    ASSERT_NE(region, file.end());
    region[100] ^= 0x10;
    SimRun run(file);
    run.host.AnswerPrompt(c.entry);
    run.Start();
    ASSERT_EQ(run.host.messages.size(), 1u);
    if (c.damaged) {
      EXPECT_EQ(run.host.messages[0].text.rfind("This file is damaged or incomplete.", 0), 0u)
          << run.host.messages[0].text;
      EXPECT_EQ(run.host.exitStatus, 1);
    } else {
      EXPECT_EQ(run.host.messages[0], kInvalidPassword);
      EXPECT_EQ(run.host.exitStatus, 2);
    }
    EXPECT_FALSE(FileExists(run.WorkingCopyOf("manual.pdf")));
    EXPECT_EQ(run.host.Position("frmPDF.Load"), -1);
  }
}

// A file whose signature is present and does not hold is refused before any prompt or copy;
// an unsigned file opens as before.
TEST(Launch, AChangedSignedFileIsRefusedBeforeAnythingIsWritten) {
  posix::SodiumCryptography crypto;
  // A new key pair for each run, so the test holds no stored key.
  const auto key = crypto.NewKeyPair();
  std::vector<brand::Setting> settings = sim::Settings();
  brand::SetSetting(settings, "Protected", Value::Int16(1));
  brand::SetSetting(settings, "Password", Value::Text("pw"));
  std::vector<std::uint8_t> file =
      sim::ProtectedBytes(settings, sim::SmallDocument(), true, key.secretKey);
  {
    // The untouched file is run first and must open. This proves that the refusal below is due to
    // the changed byte and not to a signature that failed from the start. The block ends this run
    // before the next one begins.
    SimRun run(file);
    run.host.AnswerPrompt("pw");
    run.Start();
    ExpectViewerShownAlone(run);
  }
  // XOR with 1 flips the lowest bit, so the byte differs whatever it was: 0x00 becomes 0x01 and
  // 0x01 becomes 0x00. Writing a fixed value might leave it as it is.
  file[5] ^= 1;  // a byte of the viewer image
  SimRun run(file);
  run.Start();
  const MessageRecord changed{"This file has been changed since it was published.", 16, "Zarqenta"};
  EXPECT_EQ(run.host.messages, std::vector<MessageRecord>{changed});
  // The file is protected and no answer was prepared, so the empty list shows that the signature
  // is checked before the password is asked for.
  EXPECT_TRUE(run.host.prompts.empty());
  EXPECT_EQ(run.host.exitStatus, 1);
  EXPECT_FALSE(FileExists(run.WorkFolder()));
}

}  // namespace
}  // namespace zarqenta
#endif  // _WIN32

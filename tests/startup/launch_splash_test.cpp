// The start with a splash page, as a whole run: splash settings that can't be used, a page that
// can't be shown, and the Continue button that leads on to the viewer.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "brand/writer.h"
#include "container/embedded_page.h"
#include "sim/branded_files.h"
#include "sim/protected_files.h"
#include "sim/sim_host.h"
#include "sim/sim_run.h"
#include "support/test_helpers.h"

namespace zarqenta {
namespace {

using sim::SimRun;
using sim::SimWindow;

using sim::SplashSettings;

// Each case spoils one setting that should read as a number, so a refusal can be traced to that
// value. The checks after Start cover both sides of the promise: one message and exit status 1 for
// the reader, and no window, no navigation and no working folder left behind.
TEST(SplashStart, SplashSettingsThatCantBeUsedAreToldBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    const char* width;
    const char* height;
    // An empty optional leaves the setting as SplashSettings made it. The Rightscroll case also
    // gives a usable Scrollbar of 1, so the text "on" is the only bad value in that file.
    std::optional<Value> scrollbar, right;
  };
  const Case cases[] = {
      {"SplashWidth not a number", "abc", "600", {}, {}},
      {"SplashHeight not a number", "600", "six", {}, {}},
      {"SplashWidth beyond any range", "1e40", "600", {}, {}},
      {"Scrollbar not a number", "600", "600", Value::Text("yes"), {}},
      {"Rightscroll not a number", "600", "600", Value::Int16(1), Value::Text("on")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto settings = SplashSettings(c.width, c.height);
    if (c.scrollbar) brand::SetSetting(settings, "Scrollbar", *c.scrollbar);
    if (c.right) brand::SetSetting(settings, "Rightscroll", *c.right);
    SimRun run(settings);
    run.Start();
    // This has to be an ASSERT: with no message at all, the messages[0] below would read past the
    // end of the vector.
    ASSERT_EQ(run.host.messages.size(), 1u);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". What follows the sentence, such as the error number, is left open here.
    EXPECT_EQ(run.host.messages[0].text.rfind("This file is damaged or incomplete.", 0), 0u);
    EXPECT_EQ(run.host.exitStatus, 1);
    EXPECT_FALSE(run.StartupWindow().Shown());
    EXPECT_TRUE(run.StartupWindow().Ctl("wbSplash").invocations.empty());  // no page
    EXPECT_FALSE(testing_support::FileExists(run.WorkFolder()));
  }
}

// A web engine this computer can't load leaves the welcome page out and shows the document with
// a note that says so; any other failure of the page is told and ends the run, as it always did.
TEST(SplashStart, AWebEngineThatCantBeLoadedLeavesOutOnlyThePage) {
  struct Case {
    const char* what;
    int number;
    // Chooses between the two sets of expectations below: the document opens without its welcome
    // page, or the run ends with a message.
    bool documentShown;
  };
  const Case cases[] = {
      {"no web engine", err::kCantCreateObject, true},
      {"another failure of the page", err::kInternalError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRun run(SplashSettings());
    // The hook has to be in place before Start, because the start-up window and its page control
    // are created during the run. The name check keeps it off the viewer's window, which is
    // created in the same run when the document is shown.
    run.host.onWindowCreated = [&c](SimWindow& w) {
      if (w.Name() == "frmbrandedfile") w.Ctl("wbSplash").FailInvoke(500, c.number);
    };
    run.Start();
    if (c.documentShown) {
      EXPECT_TRUE(run.host.messages.empty());
      ASSERT_EQ(run.host.notes.size(), 1u);
      EXPECT_EQ(run.host.notes[0],
                "This file's welcome page can't be shown on this computer; here is its document.");
      EXPECT_FALSE(run.StartupWindow().Shown());  // gone within its own Load
      EXPECT_TRUE(run.ViewerWindow().Visible());
      // Position gives -1 for an entry the log lacks, so this comparison alone would also hold if
      // the viewer had never been shown. The check for at least 0 below rules that out. A missing
      // note fails here, since nothing from 0 up is less than -1.
      EXPECT_LT(run.host.Position("shown frmPDF"),
                run.host.Position("note frmPDF " + run.host.notes[0]));
      EXPECT_GE(run.host.Position("shown frmPDF"), 0);
      EXPECT_TRUE(testing_support::FileExists(run.WorkingCopyOf("manual.pdf")));
      EXPECT_FALSE(run.host.Ended());
    } else {
      ASSERT_EQ(run.host.messages.size(), 1u);
      EXPECT_EQ(run.host.messages[0].text.rfind("The welcome page of this file can't be shown.", 0),
                0u);
      // 51 is the number behind err::kInternalError, the failure this case put into the page
      // control, so the message must carry the cause and not only the general sentence.
      EXPECT_NE(run.host.messages[0].text.find("Error 51: "), std::string::npos);
      EXPECT_TRUE(run.host.notes.empty());
      EXPECT_FALSE(testing_support::FileExists(run.WorkingCopyOf("manual.pdf")));
      EXPECT_EQ(run.host.exitStatus, 1);
    }
  }
}

// A web engine whose process could not start is found out once the splash window shows: the
// viewer comes with the note then. Once the reader went on to the viewer it changes nothing.
TEST(SplashStart, AWebEngineFoundUnavailableLaterLeadsOnToTheDocument) {
  SimRun run(SplashSettings());
  run.Start();
  // The window must still be up at this point. Otherwise the call below would not test a report
  // that arrives after the splash page was shown.
  ASSERT_TRUE(run.StartupWindow().Visible());
  ASSERT_TRUE(run.host.Raise([&run] { run.program.startup.WebEngineUnavailable(); }));
  EXPECT_FALSE(run.StartupWindow().Loaded());
  EXPECT_TRUE(run.ViewerWindow().Visible());
  ASSERT_EQ(run.host.notes.size(), 1u);
  EXPECT_TRUE(run.host.messages.empty());
  EXPECT_FALSE(run.host.Ended());

  // The second run takes the other order: Continue first, the report afterwards. The splash window
  // has already given way to the viewer by then, so a late report must neither add a note nor
  // disturb the viewer.
  SimRun continued(SplashSettings());
  continued.Start();
  ASSERT_TRUE(continued.host.Click(continued.program.startup, "cmdClose"));
  ASSERT_TRUE(
      continued.host.Raise([&continued] { continued.program.startup.WebEngineUnavailable(); }));
  EXPECT_TRUE(continued.host.notes.empty());
  EXPECT_TRUE(continued.ViewerWindow().Visible());
}

// A branded file whose splash page travels with it, the page's region spoiled as asked.
std::vector<std::uint8_t> FileWithEmbeddedPage(
    void (*spoil)(std::vector<brand::Setting>&, std::vector<std::uint8_t>&) = nullptr) {
  std::vector<std::uint8_t> page = brand::EncodeEmbeddedPage(
      {{"welcome.html", {'<', 'p', '>'}}, {"pictures/mark.svg", {'<', 's', '/', '>'}}});
  std::vector<brand::Setting> settings = SplashSettings();
  // Positions in the file count from 1 and the page lies right behind the document, hence the
  // added 1. With an image of 100 bytes and a document of 50, the page would start at position
  // 151.
  brand::SetEmbeddedPageRegion(
      settings, "welcome.html",
      static_cast<std::int64_t>(sim::SmallImage().size() + sim::SmallDocument().size() + 1),
      static_cast<std::int64_t>(page.size()));
  // The hook runs after the region is recorded and before the file is put together, so it can
  // change the settings, the page's bytes or both. The recorded size is not worked out again: a
  // hook that made the page longer or shorter would leave the old size in the settings.
  if (spoil != nullptr) spoil(settings, page);
  return brand::Assemble(sim::SmallImage(), sim::SmallDocument(), settings, true, page);
}

TEST(SplashStart, AnEmbeddedPageIsShownAtItsOwnAddress) {
  SimRun run(FileWithEmbeddedPage());
  run.Start();
  EXPECT_TRUE(run.host.messages.empty());
  ASSERT_TRUE(run.StartupWindow().Visible());
  const auto& calls = run.StartupWindow().Ctl("wbSplash").invocations;
  // Exactly one navigation is expected, and the two ASSERTs guard the indexing of calls[0] and its
  // first argument below.
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_FALSE(calls[0].args.empty());
  EXPECT_EQ(calls[0].args[0].ToText(), "zarqenta-page://page/welcome.html");
}

// The splash window shows the public web, or the page the file carries: a file that names
// anything else is told as unsafe before anything is written, and the window navigates nowhere.
TEST(SplashStart, AnAddressOffThePublicWebIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    // Whole file bytes and not just settings, because one case needs a page appended behind the
    // document, which a list of settings can't express.
    std::vector<std::uint8_t> file;
    const char* why;
  };
  // Starts from usable splash settings and replaces only the address, so nothing but the address
  // can be the reason for the refusal.
  const auto withAddress = [](const char* address) {
    std::vector<brand::Setting> settings = SplashSettings();
    brand::SetSetting(settings, "SplashURL", Value::Text(address));
    return sim::BrandedBytes(settings);
  };
  const Case cases[] = {
      {"a file of this machine", withAddress("file:///etc/passwd"), "not an http or https address"},
      {"this machine's own address", withAddress("http://127.0.0.1:8080/"),
       "127.0.0.1 is this machine's own address"},
      {"this machine in IPv6", withAddress("http://[::1]/"), "[::1] is this machine's own address"},
      {"a private network", withAddress("https://192.168.1.1/"),
       "192.168.1.1 is an address of a private network"},
      {"the embedded page's scheme without a page",
       withAddress("zarqenta-page://page/welcome.html"), "not an http or https address"},
      {"a file of this machine beside an embedded page",
       FileWithEmbeddedPage([](auto& settings, auto&) {
         // The page and its region stay sound here. Carrying a page must not excuse an address
         // that points elsewhere.
         brand::SetSetting(settings, "SplashURL", Value::Text("file:///etc/passwd"));
       }),
       "not an http or https address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRun run(c.file);
    run.Start();
    ASSERT_EQ(run.host.messages.size(), 1u);
    const std::string& text = run.host.messages[0].text;
    EXPECT_EQ(text.rfind("This file asks to show its welcome page from a place that is not on "
                         "the public web",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Error 321: The splash page's address is refused: " + std::string(c.why)),
              std::string::npos)
        << text;
    EXPECT_EQ(run.host.exitStatus, 1);
    EXPECT_FALSE(run.StartupWindow().Shown());
    EXPECT_TRUE(run.StartupWindow().Ctl("wbSplash").invocations.empty());
    EXPECT_FALSE(testing_support::FileExists(run.WorkFolder()));
  }
}

TEST(SplashStart, ADamagedEmbeddedPageIsToldBeforeAnythingIsWritten) {
  using Spoil = void (*)(std::vector<brand::Setting>&, std::vector<std::uint8_t>&);
  struct Case {
    const char* what;
    // A plain function pointer: the lambdas below convert to it only because they capture nothing.
    Spoil spoil;
  };
  // The first two cases change bytes of the page and leave its region right. The last two leave
  // the page as made and change what the settings say about where it lies.
  const Case cases[] = {
      {"its mark", [](auto&, auto& page) { page[0] = 'X'; }},
      {"its index", [](auto&, auto& page) { page[kEmbeddedPageMagic.size() + 4] = 0xFF; }},
      {"a region past the end",
       [](auto& settings, auto&) {
         // Claims 1,048,576 bytes for a page of a few dozen, so the region runs beyond the last
         // byte of the file.
         brand::SetSetting(settings, "SplashPageSize", Value::Int32(1 << 20));
       }},
      {"a region inside the document",
       [](auto& settings, auto&) {
         // Position 1 is the first byte of the file, ahead of the place where the page really
         // lies.
         brand::SetSetting(settings, "SplashPagePosition", Value::Int32(1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRun run(FileWithEmbeddedPage(c.spoil));
    run.Start();
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].text.rfind("This file is damaged or incomplete.", 0), 0u)
        << run.host.messages[0].text;
    EXPECT_EQ(run.host.exitStatus, 1);
    EXPECT_TRUE(run.StartupWindow().Ctl("wbSplash").invocations.empty());
    EXPECT_FALSE(testing_support::FileExists(run.WorkFolder()));
  }
}

#ifndef _WIN32  // the digests are libsodium's, which the Windows build lacks
// The same edit is tried with and without a stored digest. Only the file with the digest is
// refused, which shows that the digest catches the change and not the reading of the page's
// format.
TEST(SplashStart, AnEmbeddedPageItsDigestDoesNotNameIsRefusedBeforeAnyOfItIsServed) {
  using Spoil = void (*)(std::vector<brand::Setting>&, std::vector<std::uint8_t>&);
  // The digest of the page as made, then a byte of its welcome.html changed after it.
  const Spoil digested = [](auto& settings, auto& page) {
    brand::SetSetting(settings, "SplashPageDigest", Value::Text(sim::DigestText(page)));
  };
  const Spoil edited = [](auto& settings, auto& page) {
    // The digest must be taken before the edit. Taken afterwards it would name the changed bytes,
    // and the file would be accepted.
    brand::SetSetting(settings, "SplashPageDigest", Value::Text(sim::DigestText(page)));
    page[page.size() - 5] = 'q';  // '<p>' becomes '<q>'
  };
  const Spoil editedWithoutDigest = [](auto&, auto& page) { page[page.size() - 5] = 'q'; };
  struct Case {
    const char* what;
    Spoil spoil;
    bool shown;
  };
  const Case cases[] = {
      {"the page its digest names", digested, true},
      {"an edited page", edited, false},
      {"a page without a digest (an older file)", editedWithoutDigest, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRun run(FileWithEmbeddedPage(c.spoil));
    run.Start();
    // Read once for both outcomes: one navigation when the page is accepted, none when it is
    // refused.
    const auto& calls = run.StartupWindow().Ctl("wbSplash").invocations;
    if (c.shown) {
      EXPECT_TRUE(run.host.messages.empty());
      EXPECT_TRUE(run.StartupWindow().Visible());
      EXPECT_EQ(calls.size(), 1u);
      continue;
    }
    ASSERT_EQ(run.host.messages.size(), 1u);
    EXPECT_EQ(run.host.messages[0].text.rfind("This file is damaged or incomplete.", 0), 0u)
        << run.host.messages[0].text;
    EXPECT_NE(run.host.messages[0].text.find("321"), std::string::npos);
    EXPECT_EQ(run.host.exitStatus, 1);
    EXPECT_FALSE(run.StartupWindow().Shown());
    EXPECT_TRUE(calls.empty());  // nothing of the page asked for
    EXPECT_FALSE(testing_support::FileExists(run.WorkFolder()));
  }
}
#endif  // _WIN32

TEST(SplashContinue, ShowsTheViewerBeforeTheSplashWindowGoes) {
  SimRun run(SplashSettings());
  run.Start();
  ASSERT_TRUE(run.StartupWindow().Visible());
  // The viewer must not exist before the click, so that the log positions compared below can only
  // come from Continue.
  ASSERT_EQ(run.host.Find(run.program.viewer), nullptr);

  ASSERT_TRUE(run.host.Click(run.program.startup, "cmdClose"));
  const int shown = run.host.Position("shown frmPDF");
  const int unload = run.host.Position("frmbrandedfile.Unload");
  // Without this check a viewer that was never shown would stand at -1 and still count as earlier
  // than the unload.
  ASSERT_GE(shown, 0);
  EXPECT_LT(run.host.Position("frmbrandedfile.cmdClose.Click"), run.host.Position("frmPDF.Load"));
  EXPECT_LT(shown, unload);
  EXPECT_LT(unload, run.host.Position("unloaded frmbrandedfile"));
  EXPECT_FALSE(run.StartupWindow().Loaded());
  EXPECT_TRUE(run.ViewerWindow().Visible());
  EXPECT_FALSE(run.host.Ended());
  EXPECT_TRUE(run.host.messages.empty());
}

TEST(SplashContinue, AViewerThatFailsToLoadItsDocumentIsToldAndEndsTheRunWhateverTheOwnFile) {
  SimRun run(SplashSettings());
  run.Start();
  ASSERT_TRUE(run.StartupWindow().Visible());
  // The viewer works from the settings the start read: the own file gone meanwhile is not what
  // fails it, the document its control cannot load is.
  std::remove(run.OwnFile().c_str());
  // Set only after Start, when the start-up window already exists, so it acts on the window the
  // click creates. It picks the viewer by its form and not by its name.
  run.host.onWindowCreated = [&run](sim::SimWindow& w) {
    if (&w.OwnerForm() == &run.program.viewer) {
      w.Pdf("AcroPDF1").Fail(sim::DocumentMember::Load, err::kFileNotFound);
    }
  };

  // Click returns false here because the failure inside the handler ends the run, where the
  // successful Continue above returns true.
  EXPECT_FALSE(run.host.Click(run.program.startup, "cmdClose"));
  ASSERT_EQ(run.host.messages.size(), 1u);
  EXPECT_EQ(run.host.messages[0].text.rfind("The document in this file can't be opened: ", 0), 0u)
      << run.host.messages[0].text;
  EXPECT_NE(run.host.messages[0].text.find("Error 53: File not found"), std::string::npos);
  EXPECT_FALSE(run.host.report.has_value());
  EXPECT_EQ(run.host.End(), sim::RunEnd::EndProcess);
  EXPECT_EQ(run.host.exitStatus, 1);
  EXPECT_NE(run.host.Position("frmPDF.Unload"), -1);  // the viewer's unload took the copy
  EXPECT_FALSE(testing_support::FileExists(run.WorkingCopyOf("manual.pdf")));
  EXPECT_EQ(run.host.Position("frmbrandedfile.Unload"), -1);      // nothing after the end runs
  EXPECT_FALSE(run.host.Click(run.program.startup, "cmdClose"));  // nor any later event
}

}  // namespace
}  // namespace zarqenta

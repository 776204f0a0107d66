// The settings of a build read back as the viewer reads them: the warnings for what --set wrote
// that an option would have been refused for, and what the summary line tells.

#include "brand/settings_review.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brand/options.h"
#include "brand/writer.h"

namespace zarqenta::brand {
namespace {

// Day numbers count so that 25569 is 1970-01-01. The dates in the expected warnings and the two
// cases on either side of today's border hang on this value, so changing it means changing them
// too.
constexpr std::int32_t kToday = 47000;  // 2028-09-04
// The viewer's format, the bytes before the document, the document's size and today. The document
// starts right after those 1000 bytes and positions count from 1, so the matching region is 50
// bytes at 1001, the one Plain() stores. If the two drift apart, the case "nothing changed" gets a
// region warning.
const BuildFacts kFacts{3, 1000, 50, kToday};

// What a build of manual.pdf after a viewer image of 1000 bytes writes without options.
std::vector<Setting> Plain() {
  std::vector<Setting> s = DefaultSettings("manual.pdf");
  SetDocumentRegion(s, 1001, 50);
  return s;
}

// Applies the changes one after another over Plain(), so a case names only what differs from a
// build without options, and what it leaves out keeps its default. For example, the case that sets
// only splashwidth to 160 is reported as 160x600, the height coming from the defaults.
std::vector<Setting> With(const std::vector<Setting>& changes) {
  std::vector<Setting> s = Plain();
  for (const Setting& c : changes) SetSetting(s, c.name, c.value);
  return s;
}

// The common tail of the warnings for values that cannot be read as numbers. It starts with a
// space because the cases put the subject in front of it, as in "FilePosition or FileSize" +
// kUnreadableEnd.
const std::string kUnreadableEnd =
    " cannot be read as the viewer reads it (Type mismatch, error "
    "13); the viewer stops before it shows the document";

// Compares the whole list of warnings, so a case fails on a missing one, an extra one, another
// order or another wording. Many cases therefore set a second value just to keep an unrelated
// warning out: the Expires cases set MinimumViewer to 2, and the cases with an embedded page at a
// good or a web address set it to 3.
TEST(BrandSettingsReview, WarnsOfWhatTheViewerWillNotDoAsAsked) {
  struct Case {
    const char* label;
    std::vector<Setting> changes;
    // In the order SettingsWarnings gives them; empty means that the settings must pass without a
    // word.
    std::vector<std::string> warnings;
  };
  const Value on = Value::Boolean(true);
  // An address that passes the check by itself, so that a case using it can show a fault in the
  // size alone. Only with an embedded page does it draw a warning, since such a page is served at
  // its own scheme.
  const Value web = Value::Text("https://example.org/splash.html");
  // Several cases sit on both sides of a border. Without scroll bars a splash must be 161 wide, so
  // 160 is warned of; a right scroll bar lowers that to 141, so 141 passes and 140 does not.
  // Expires holds the first day on which the document is closed: 47000 leaves 46999 as the last
  // day, which is over when today is 47000, while 47001 still allows today.
  const Case cases[] = {
      {"nothing changed", {}, {}},
      {"every option at a good value",
       {{"splashscreen", on},
        {"splashurl", web},
        {"splashwidth", Value::Text("141")},
        {"scrollbar", Value::Int16(1)},
        {"rightscroll", Value::Int16(1)},
        {"exitscreen", on},
        {"exiturl", Value::Text("http://example.org/bye")},
        {"protected", Value::Int16(1)},
        {"password", Value::Text("Zq-secret")},
        {"expires", Value::FromDate(Date{47849})},
        {"minimumviewer", Value::Int32(2)}},
       {}},
      {"an empty working name",
       {{"exename", Value::Text("")}},
       {"Exename \"\" is not a plain file name, which --working-name refuses; the viewer will "
        "not start"}},
      {"a working name with a folder",
       {{"exename", Value::Text("../x\x1B")}},
       {"Exename \"../x\\x1B\" is not a plain file name, which --working-name refuses; the "
        "viewer will not start"}},
      {"another region",
       {{"filesize", Value::Int32(-5)}},
       {"FilePosition and FileSize give -5 bytes at 1001, but the document is 50 bytes at 1001; "
        "the viewer will not find it"}},
      {"a region given as numbers in texts", {{"fileposition", Value::Text("1001")}}, {}},
      {"a region that is no number",
       {{"fileposition", Value::Text("soon")}},
       {"FilePosition or FileSize" + kUnreadableEnd}},
      {"protected without a password",
       {{"protected", Value::Text("2 please")}},
       {"Protected is set but the password is empty: anyone who leaves the prompt empty reads "
        "the document; give --password-file or --password-stdin"}},
      {"a password the viewer never asks for",
       {{"password", Value::Text("Zq-secret")}},
       {"a password is stored but Protected is not set: the viewer never asks for it"}},
      {"a splash address that is a file",
       {{"splashscreen", on}, {"splashurl", Value::Text("file:///s.html")}},
       {"SplashURL \"file:///s.html\" is not an http or https address, which --splash refuses"}},
      {"a splash shown by the number -1 without an address",
       {{"splashscreen", Value::Int16(-1)}},
       {"SplashURL \"\" is not an http or https address, which --splash refuses"}},
      {"a splash address on this machine",
       {{"splashscreen", on}, {"splashurl", Value::Text("http://127.1/")}},
       {"SplashURL \"http://127.1/\": 127.1 is this machine's own address, which --splash "
        "refuses; the viewer stops before it shows the document"}},
      {"a splash address not shown", {{"splashurl", Value::Text("file:///s.html")}}, {}},
      {"an embedded page at its address",
       {{"splashscreen", on},
        {"splashurl", Value::Text("zarqenta-page://page/index.html")},
        {"splashpagesize", Value::Int32(100)},
        {"minimumviewer", Value::Int32(3)}},
       {}},
      {"an embedded page at a web address",
       {{"splashscreen", on},
        {"splashurl", web},
        {"splashpagesize", Value::Int32(100)},
        {"minimumviewer", Value::Int32(3)}},
       {"SplashURL \"https://example.org/splash.html\" is not an address of the embedded splash "
        "page, which the viewer serves only at zarqenta-page://page/..."}},
      {"an embedded page for viewers that can't serve it",
       {{"splashscreen", on},
        {"splashurl", Value::Text("zarqenta-page://page/index.html")},
        {"splashpagesize", Value::Int32(100)}},
       {"a splash page is embedded but MinimumViewer is 1: a viewer of format 2 or older shows "
        "no page; remove the --set that changed it"}},
      {"a page's address without the page",
       {{"splashscreen", on}, {"splashurl", Value::Text("zarqenta-page://page/index.html")}},
       {"SplashURL \"zarqenta-page://page/index.html\" is not an http or https address, which "
        "--splash refuses"}},
      {"a splash too narrow",
       {{"splashscreen", on}, {"splashurl", web}, {"splashwidth", Value::Int32(160)}},
       {"SplashWidth x SplashHeight 160x600: the splash window with no scroll bars takes "
        "161x101 to 16384x16384 pixels, which --splash-size refuses; the viewer holds it within "
        "them"}},
      {"a splash too narrow for a right scroll bar",
       {{"splashscreen", on},
        {"splashurl", web},
        {"splashwidth", Value::Text("140")},
        {"splashheight", Value::Text("20000")},
        {"scrollbar", Value::Int16(1)},
        {"rightscroll", Value::Text("1")}},
       {"SplashWidth x SplashHeight 140x20000: the splash window with a right scroll bar takes "
        "141x101 to 16384x16384 pixels, which --splash-size refuses; the viewer holds it within "
        "them"}},
      {"a splash size that is no number",
       {{"splashscreen", on}, {"splashurl", web}, {"splashheight", Value::Text("tall")}},
       {"the splash window's size or scroll bars" + kUnreadableEnd}},
      {"a splash size not shown", {{"splashheight", Value::Text("tall")}}, {}},
      {"an exit address that is a file",
       {{"exitscreen", on}, {"exiturl", Value::Text("file:///etc/passwd")}},
       {"ExitURL \"file:///etc/passwd\" is not an http or https address, which --exit-url "
        "refuses; the viewer will not open it"}},
      {"an exit address on the reader's network",
       {{"exitscreen", on}, {"exiturl", Value::Text("https://10.0.0.1/bye")}},
       {"ExitURL \"https://10.0.0.1/bye\": 10.0.0.1 is an address of a private network, which "
        "--exit-url refuses; the viewer will not open it"}},
      {"an exit address not opened", {{"exiturl", Value::Text("file:///etc/passwd")}}, {}},
      {"no printing without MinimumViewer",
       {{"allowprint", Value::Boolean(false)}},
       {"printing or copying is off but MinimumViewer is 1: an older viewer would let the reader "
        "print and copy; give --no-print or --no-copy, which write both"}},
      {"no copying with MinimumViewer 4: only the viewer of format 3 is told",
       {{"allowcopy", Value::Boolean(false)}, {"minimumviewer", Value::Int32(4)}},
       {"MinimumViewer 4: the --viewer reads format 3, so it will refuse the file; give a viewer "
        "of that format or later"}},
      {"--no-resume needs no newer viewer", {{"resume", Value::Boolean(false)}}, {}},
      {"Expires without MinimumViewer",
       {{"expires", Value::FromDate(Date{47849})}},
       {"Expires is set but MinimumViewer is 1: an older viewer would open the document without "
        "looking at it; give --expires, which writes both"}},
      {"Expires passed",
       {{"expires", Value::FromDate(Date{47000})}, {"minimumviewer", Value::Int32(2)}},
       {"Expires ends the reading at the end of 2028-09-03, which has passed: no reader can open "
        "the document"}},
      {"Expires at the end of today",
       {{"expires", Value::FromDate(Date{47001})}, {"minimumviewer", Value::Int32(2)}},
       {}},
      {"Expires as a text",
       {{"expires", Value::Text("2030-12-31")}, {"minimumviewer", Value::Text("2")}},
       {"Expires is text, not a date; give --expires YYYY-MM-DD"}},
      {"Expires beyond year 9999",
       {{"expires", Value::FromDate(Date{3e6})}, {"minimumviewer", Value::Int32(2)}},
       {"Expires 3e+06 gives no day from year 1 to 9999; give --expires YYYY-MM-DD"}},
      {"MinimumViewer above the viewer",
       {{"minimumviewer", Value::Int32(4)}},
       {"MinimumViewer 4: the --viewer reads format 3, so it will refuse the file; give a viewer "
        "of that format or later"}},
      {"MinimumViewer that is no number",
       {{"expires", Value::FromDate(Date{47849})}, {"minimumviewer", Value::Text("two")}},
       {"MinimumViewer \"two\" is not a format version"}},
      {"several at once",
       {{"exename", Value::Text("")},
        {"exitscreen", on},
        {"exiturl", Value::Text("mailto:a@example.org")},
        {"minimumviewer", Value::Int16(9)}},
       {"Exename \"\" is not a plain file name, which --working-name refuses; the viewer will "
        "not start",
        "ExitURL \"mailto:a@example.org\" is not an http or https address, which --exit-url "
        "refuses; the viewer will not open it",
        "MinimumViewer 9: the --viewer reads format 3, so it will refuse the file; give a viewer "
        "of that format or later"}},
  };
  for (const Case& c : cases) {
    // Puts the case's label into a failure message; the checks don't stop the loop, so the
    // remaining cases still run.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SettingsWarnings(ReviewStore(With(c.changes)), kFacts), c.warnings);
  }
}

// OutcomeOf gets the settings alone, without kFacts, so what it tells depends neither on today nor
// on the viewer's format.
TEST(BrandSettingsReview, TheOutcomeIsWhatAReaderMeets) {
  struct Case {
    const char* label;
    std::vector<Setting> changes;
    // The text " 1" counts as protected, but the number -1 does not, unlike splashscreen, where -1
    // turns the splash on.
    bool protectedDocument;
    // Empty whenever the splash is off, even if an address is stored.
    std::optional<std::string> splash;
    // One less than the stored value: Expires 47849 closes the document from that day on, so
    // 47848, which is 2030-12-31, is the last day to read it.
    std::optional<std::int32_t> lastDay;
  };
  const Case cases[] = {
      {"plain", {}, false, std::nullopt, std::nullopt},
      {"protected", {{"protected", Value::Int16(1)}}, true, std::nullopt, std::nullopt},
      {"protected by a text", {{"protected", Value::Text(" 1")}}, true, std::nullopt, std::nullopt},
      {"not protected by -1", {{"protected", Value::Int16(-1)}}, false, std::nullopt, std::nullopt},
      {"a splash",
       {{"splashscreen", Value::Boolean(true)}, {"splashurl", Value::Text("https://a")}},
       false,
       "https://a",
       std::nullopt},
      {"a splash address without the splash",
       {{"splashurl", Value::Text("https://a")}},
       false,
       std::nullopt,
       std::nullopt},
      {"an expiry", {{"expires", Value::FromDate(Date{47849})}}, false, std::nullopt, 47848},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Outcome got = OutcomeOf(ReviewStore(With(c.changes)));
    EXPECT_EQ(got.protectedDocument, c.protectedDocument);
    EXPECT_EQ(got.splashAddress, c.splash);
    EXPECT_EQ(got.expiry.present, c.lastDay.has_value());
    // Where no expiry is set, this asks for an empty lastDay, not for zero or some other number.
    EXPECT_EQ(got.expiry.lastDay, c.lastDay);
  }
}

// The password must be masked under any spelling that names the same setting. The third name
// writes both letters s as U+017F, the long s, in UTF-8, which becomes a plain s when case is
// folded.
TEST(BrandSettingsReview, TheReviewHoldsNoPassword) {
  for (const char* name : {"password", "PassWord", "pa\xC5\xBF\xC5\xBFword"}) {
    SCOPED_TRACE(name);
    std::vector<Setting> settings = Plain();
    SetSetting(settings, "password", Value::Text(""));
    // An empty password stays empty in the review, so that "set" can stand for one that isn't. The
    // warnings about Protected and the password need just this difference.
    EXPECT_EQ(ReviewStore(settings).Read("Password"), Value::Text(""));
    // Put straight into the list and not through SetSetting, so the spelling under test reaches
    // ReviewStore as it is, with the empty password still behind it.
    settings.insert(settings.begin(), {name, Value::Text("Zq-secret")});
    const SettingsStore store = ReviewStore(settings);
    // The empty entry further back must not hide the one in front.
    EXPECT_EQ(store.Read("Password"), Value::Text("set"));
    // Read gives one value for a name, so the entries are walked as well: a copy kept under
    // another spelling would show up only here.
    for (const SettingsEntry& e : store.Entries()) {
      // Compares the position found, not the text, so a failure prints a number and the entry's
      // name and leaves the value out.
      EXPECT_EQ(e.value.ToText().find("Zq-secret"), std::string::npos) << e.name;
    }
  }
}

}  // namespace
}  // namespace zarqenta::brand

// The publisher's form: the options a form builds with, the fields a build would refuse, the
// form read back from a file it built, and the keys it is remembered by. The builds are real,
// on a stand-in viewer, and held byte for byte to the tool's own for the same choices.

#include "publisher/publisher_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "brand/build.h"
#include "brand/keys.h"
#include "brand/listing.h"
#include "brand/tool_error.h"
#include "container/settings_store.h"
#include "native_platform.h"
#include "publisher/file_words.h"
#include "support/temp_folder.h"
#include "support/test_helpers.h"
#include "support/viewer_elf.h"

namespace zarqenta::publisher {
namespace {

using testing_support::Bytes;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

}  // namespace

// Called by googletest when a comparison of two forms fails. It is found through
// argument-dependent lookup, which does not look into an unnamed namespace nested in the type's
// own, so it stands outside the unnamed namespaces around it. The password printed is the form's
// switch; the form holds no password text.
void PrintTo(const PublisherForm& f, std::ostream* os) {
  *os << "{document=" << f.document << " output=" << f.output;
  // A plain setting that was not typed has no entry in the map and so prints nothing, which tells
  // it apart from one that holds a text.
  for (const auto& [name, text] : f.plain) *os << " " << name << "=" << text;
  *os << " splash=" << static_cast<int>(f.splash) << " address=" << f.splashAddress
      << " page=" << f.splashPage << " assets=" << f.splashAssets << " size=" << f.splashWidth
      << "x" << f.splashHeight << " bars=" << f.scrollbars << " exit=" << f.exitAddress
      << " password=" << f.password << " kdf=" << f.kdf << " key=" << f.signKey
      << " expires=" << f.expires << " noPrint=" << f.noPrint << " noCopy=" << f.noCopy
      << " noResume=" << f.noResume << "}";
}

namespace {

// A day count that starts at 1899-12-30: 1970-01-01 is day 25569 in it, and 46000 - 25569 = 20431
// days later is 2025-12-09. The expiry cases stand right at this edge: 2025-12-08 is refused and
// 2025-12-09 is taken, so a change here must move their dates too.
constexpr std::int32_t kToday = 46000;  // 2025-12-09

// A folder with a stand-in viewer, a document, a splash page with a picture and a signing key.
class PublisherFormTest : public testing::Test {
 protected:
  // Googletest makes a new fixture for each test, so a test may overwrite the document or leave
  // outputs behind without touching another. The check below is an EXPECT because an ASSERT
  // returns from its function with a value, which a constructor cannot do.
  PublisherFormTest() {
    WriteFile(viewer, viewer_elf::ViewerElf());
    WriteFile(document, testing_support::SoundPdf("1 0 obj\n<<>>\nendobj\n"));
    // The folder must exist before the two files are written into it. The page names mark.svg, so
    // a build given this folder as its assets carries the page and one file more, which the facts
    // later report as "index.html with 1 file".
    std::filesystem::create_directory(folder / "splash");
    WriteFile(folder / "splash/index.html", std::string_view("<img src=mark.svg>"));
    WriteFile(folder / "splash/mark.svg", std::string_view("<svg/>"));
    // Leaves publisher.key and, beside it, publisher.key.pub. The cancelled build counts both
    // among the files it expects to find, and a refusal case offers the public one for signing.
    EXPECT_EQ(brand::RunKeygen(key, false, true), 0);
  }

  // The smallest form that builds: a document and an output, with the other fields at their
  // defaults. The output is not created here, and its name has no extension, so tests find the
  // file under exactly this path.
  PublisherForm Form() const {
    PublisherForm form;
    form.document = document;
    form.output = folder / "out";
    return form;
  }

  // Builds the form as the window does: the typed password handed over.
  brand::BuildResult BuildForm(const PublisherForm& form, const std::string& password = "") {
    // The password goes beside the options, through a hook, since the form holds no more than the
    // switch. The hook is set for forms without a password too, so callers need not tell the two
    // apart. It captures a copy of the text and does not depend on how long the caller's string
    // lives.
    brand::BuildHooks hooks;
    hooks.password = [password] { return Secret(password); };
    // Goes through OptionsOf, so these tests cover the step from form to options as well as the
    // build. A refused build comes out as an exception rather than a result.
    return brand::Build(OptionsOf(form, viewer), crypto, hooks);
  }

  // Must stay the first member: members are initialised in the order they are declared, and the
  // three paths below are made from this folder.
  TempFolder folder{"zarqenta-publisher"};
  std::string viewer = folder / "zarqenta";
  std::string document = folder / "manual.pdf";
  std::string key = folder / "publisher.key";
  native::PlatformCryptography crypto;
};

TEST_F(PublisherFormTest, EachChoiceBecomesTheToolsOption) {
  // One row changes the form and the expected options side by side. The options start from their
  // defaults in both places, so what a row does not mention is checked as well: an option given
  // without being asked for fails the comparison.
  struct Case {
    const char* name;
    std::function<void(PublisherForm&)> choose;
    std::function<void(brand::BuildOptions&)> expect;
  };
  const std::vector<Case> cases = {
      {"nothing chosen", [](PublisherForm&) {}, [](brand::BuildOptions&) {}},
      {"caption", [](PublisherForm& f) { f.plain[setting::kCaption] = "The Manual"; },
       [](brand::BuildOptions& o) { o.plain[setting::kCaption] = "The Manual"; }},
      {"splash address with its size",
       [](PublisherForm& f) {
         // The two numbers become one text, 640 and 480 giving "640x480". The page typed earlier
         // for the other kind stays in the form but must not reach the options, or the build would
         // be given two splashes.
         f.splash = SplashKind::kAddress;
         f.splashAddress = "https://example.org/";
         f.splashWidth = 640;
         f.splashHeight = 480;
         f.splashPage = "left over.html";  // not the kind chosen: not given
       },
       [](brand::BuildOptions& o) {
         o.splash = "https://example.org/";
         o.splashSize = "640x480";
       }},
      {"embedded page with assets and bars",
       [](PublisherForm& f) {
         f.splash = SplashKind::kEmbedded;
         f.splashPage = "/p/index.html";
         f.splashAssets = "/p";
         f.scrollbars = "both";
         f.splashAddress = "https://left.over/";
       },
       [](brand::BuildOptions& o) {
         o.splashPage = "/p/index.html";
         o.splashAssets = "/p";
         // The row sets no size, so this is the form's own default of 600 by 600 put into words.
         // With a splash chosen the size is stated even when nobody changed it.
         o.splashSize = "600x600";
         o.scrollbars = "both";
       }},
      {"embedded page without assets",
       [](PublisherForm& f) {
         f.splash = SplashKind::kEmbedded;
         f.splashPage = "/p/index.html";
       },
       [](brand::BuildOptions& o) {
         o.splashPage = "/p/index.html";
         o.splashSize = "600x600";
       }},
      {"no splash leaves its size and bars out",
       [](PublisherForm& f) {
         // Width and bars describe a splash window. With no splash chosen both stay out of the
         // options, so the expected side changes nothing.
         f.splashWidth = 100;
         f.scrollbars = "right";
       },
       [](brand::BuildOptions&) {}},
      {"exit address", [](PublisherForm& f) { f.exitAddress = "https://example.org/bye"; },
       [](brand::BuildOptions& o) { o.exitUrl = "https://example.org/bye"; }},
      {"password with its key derivation",
       [](PublisherForm& f) {
         f.password = true;
         f.kdf = "sensitive";
       },
       [](brand::BuildOptions& o) {
         // The options say that a password is coming but do not hold it; the level goes along
         // because the password is asked for. The next row sets a level alone, and there it is
         // dropped.
         o.passwordGiven = true;
         o.kdf = "sensitive";
       }},
      {"key derivation without a password is not given",
       [](PublisherForm& f) { f.kdf = "moderate"; }, [](brand::BuildOptions&) {}},
      {"signed", [](PublisherForm& f) { f.signKey = "/k/publisher.key"; },
       [](brand::BuildOptions& o) { o.sign = "/k/publisher.key"; }},
      {"expiry", [](PublisherForm& f) { f.expires = "2030-12-31"; },
       [](brand::BuildOptions& o) { o.expires = "2030-12-31"; }},
      {"switches",
       [](PublisherForm& f) {
         f.noPrint = true;
         f.noCopy = true;
         f.noResume = true;
       },
       [](brand::BuildOptions& o) {
         o.noPrint = true;
         o.noCopy = true;
         o.noResume = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PublisherForm form;
    form.document = "/d/manual.pdf";
    form.output = "/d/Manual";
    c.choose(form);
    brand::BuildOptions expected;
    expected.viewer = "/bin/zarqenta";
    expected.document = "/d/manual.pdf";
    expected.output = "/d/Manual";
    // Expected in all the rows, as OptionsOf sets it whatever the form holds.
    expected.force = true;
    c.expect(expected);
    const brand::BuildOptions got = OptionsOf(form, "/bin/zarqenta");
    EXPECT_EQ(got.viewer, expected.viewer);
    EXPECT_EQ(got.document, expected.document);
    EXPECT_EQ(got.output, expected.output);
    EXPECT_EQ(got.plain, expected.plain);
    EXPECT_EQ(got.splash, expected.splash);
    EXPECT_EQ(got.splashPage, expected.splashPage);
    EXPECT_EQ(got.splashAssets, expected.splashAssets);
    EXPECT_EQ(got.splashSize, expected.splashSize);
    EXPECT_EQ(got.scrollbars, expected.scrollbars);
    EXPECT_EQ(got.exitUrl, expected.exitUrl);
    EXPECT_EQ(got.passwordGiven, expected.passwordGiven);
    // The tool has other ways to be given a password. A form uses none of them, because its
    // password comes through the build's hook.
    EXPECT_FALSE(got.passwordFile || got.passwordStdin || got.legacyPassword);
    EXPECT_EQ(got.kdf, expected.kdf);
    EXPECT_EQ(got.sign, expected.sign);
    EXPECT_EQ(got.expires, expected.expires);
    EXPECT_EQ(got.noPrint, expected.noPrint);
    EXPECT_EQ(got.noCopy, expected.noCopy);
    EXPECT_EQ(got.noResume, expected.noResume);
    EXPECT_EQ(got.force, expected.force);
    // Settings given by hand have no field in the form, so this list stays empty.
    EXPECT_TRUE(got.sets.empty());
  }
}

// What nothing random touches is the same file as the tool writes from its command line.
TEST_F(PublisherFormTest, AFormBuildsTheToolsFileByteForByte) {
  // Chosen to touch as many fields as possible without a password, because encryption brings in
  // random bytes and two encrypted builds could not be compared. The signature can stay in: both
  // builds sign the same content with the same key, and the comparison counts on that giving the
  // same bytes.
  PublisherForm form = Form();
  form.plain[setting::kCaption] = "The Manual";
  form.splash = SplashKind::kEmbedded;
  form.splashPage = folder / "splash/index.html";
  form.splashAssets = folder / "splash";
  form.splashWidth = 640;
  form.splashHeight = 480;
  form.scrollbars = "right";
  form.exitAddress = "https://example.org/bye";
  form.signKey = key;
  form.expires = "2099-01-31";
  form.noPrint = true;
  form.noCopy = true;
  const brand::BuildResult built = BuildForm(form);

  brand::BuildOptions tool;  // as a publisher types it
  tool.viewer = viewer;
  tool.document = document;
  // The settings name the file they are in ("nameofbrand"): the same name in another folder.
  std::filesystem::create_directory(folder / "tool");
  tool.output = folder / "tool/out";
  tool.plain[setting::kCaption] = "The Manual";
  tool.splashPage = folder / "splash/index.html";
  tool.splashAssets = folder / "splash";
  tool.splashSize = "640x480";
  tool.scrollbars = "right";
  tool.exitUrl = "https://example.org/bye";
  tool.sign = key;
  tool.expires = "2099-01-31";
  tool.noPrint = true;
  tool.noCopy = true;
  tool.quiet = true;
  // An ASSERT, since the comparison below reads the file this build writes and would say little if
  // there were none.
  ASSERT_EQ(brand::RunBuild(tool, crypto), 0);

  EXPECT_EQ(ReadFile(folder / "out"), ReadFile(folder / "tool/out"));
  // The total the build reports is the size of the finished file on disk, with the viewer, the
  // document and what was added to them, not that of the document alone.
  EXPECT_EQ(built.total, static_cast<std::int64_t>(ReadFile(folder / "out").size()));
  EXPECT_NE(built.summary.find("wrote " + form.output + ": "), std::string::npos) << built.summary;
  EXPECT_NE(built.summary.find("signed by "), std::string::npos) << built.summary;
}

TEST_F(PublisherFormTest, APasswordIsHandedOverAndNeverWrittenInTheClear) {
  // The switch is in the form and the text goes to BuildForm by itself, the same split the window
  // uses.
  PublisherForm form = Form();
  form.password = true;
  const std::string password = "correct horse battery staple";
  const brand::BuildResult built = BuildForm(form, password);
  const Bytes file = ReadFile(form.output);
  // A search that returns the end iterator found nothing, so the password's bytes do not stand in
  // a row anywhere in the file, be it in the settings, the document or the viewer.
  EXPECT_EQ(std::search(file.begin(), file.end(), password.begin(), password.end()), file.end());
  const brand::Inspection inspection = brand::InspectFile(form.output);
  EXPECT_EQ(inspection.protection.kind, "encrypted");
  EXPECT_EQ(inspection.protection.documentDigest, "ok");
  // "interactive" is how the summary names a password that came through the hook.
  EXPECT_NE(built.summary.find("protected yes (encrypted, interactive)"), std::string::npos)
      << built.summary;

  // An empty password would let anyone in.
  form.output = folder / "empty";
  // The refusal must come before anything is written under the output's name. The form points to a
  // fresh name for this reason, as the first build has already left a file at the old one.
  EXPECT_THROW(BuildForm(form, ""), brand::ToolError);
  EXPECT_FALSE(std::filesystem::exists(form.output));
}

TEST_F(PublisherFormTest, ACancelledBuildLeavesNothingBehind) {
  // Large enough to be written in several chunks.
  Bytes large(40u << 20, 0x20);
  // The 40 MiB are 41,943,040 spaces. The header overwrites the first of them, and the ending is
  // appended after them and made from the length so far, so the document still passes as a whole
  // PDF, now a little longer than 40 MiB.
  const std::string_view head = "%PDF-1.4\n";
  std::copy(head.begin(), head.end(), large.begin());
  const std::string end = testing_support::PdfEnd(static_cast<std::int64_t>(large.size()));
  large.insert(large.end(), end.begin(), end.end());
  WriteFile(document, large);
  // A plain and an encrypted build are both cancelled, one after the other in the same folder.
  // Whatever the first left behind would show up in the second round's listing too.
  for (const bool password : {false, true}) {
    SCOPED_TRACE(password ? "encrypted" : "plain");
    PublisherForm form = Form();
    form.password = password;
    brand::BuildHooks hooks;
    hooks.password = [] { return Secret("pw"); };
    std::vector<std::int64_t> seen;
    hooks.progress = [&](std::int64_t written, std::int64_t total) {
      seen.push_back(written);
      EXPECT_LE(written, total);
      // Returning false asks the build to stop. With a total of about 42 million bytes the answer
      // stays true up to some 21 million and turns false at the first report past that, so the
      // cancel lands in the middle of the writing, with part of the output already on disk.
      return written < total / 2;
    };
    EXPECT_THROW(brand::Build(OptionsOf(form, viewer), crypto, hooks), brand::BuildCancelled);
    // More than one report shows that the build had gone on after the first and was really stopped
    // on its way. The reports must also not go backwards, or a progress bar fed from them would
    // jump.
    EXPECT_GT(seen.size(), 1u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
      left.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // The five expected are the fixture's own; a half-written output or a temporary file would add
    // a sixth.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"manual.pdf", "publisher.key", "publisher.key.pub",
                                              "splash", "zarqenta"}));
  }
}

TEST_F(PublisherFormTest, TheOutputsDiskMustHoldTheViewerAndTheDocument) {
  PublisherForm form = Form();
  EXPECT_EQ(OutputRoomProblemOf(form, viewer), std::nullopt);
  // A document larger than any disk's room here: sparse, so it takes none itself.
  const std::string huge = folder / "huge.pdf";
  WriteFile(huge, std::string_view("%PDF-1.4\n"));
  // Stretches the file without writing to it. 2 to the 43rd is 8,796,093,022,208 bytes, which the
  // message gives in decimal units as 8.8 TB; the small viewer added to it is lost in the
  // rounding. An ASSERT, because a file system that cannot hold a file this long would make the
  // rest meaningless.
  ASSERT_EQ(::truncate(huge.c_str(), std::int64_t{1} << 43), 0);  // 8 TiB
  form.document = huge;
  const std::optional<std::string> room = OutputRoomProblemOf(form, viewer);
  ASSERT_TRUE(room.has_value());
  EXPECT_NE(room->find("the folder " + folder.Path() + " has "), std::string::npos) << *room;
  EXPECT_NE(room->find("the branded file needs about 8.8 TB"), std::string::npos) << *room;
  // With the folder gone there is no room to measure, and the same function answers with that
  // reason instead. The huge document is still in the form, yet the missing folder is what gets
  // reported.
  form.output = folder / "gone/out.zq";
  EXPECT_NE(OutputRoomProblemOf(form, viewer).value_or("").find("does not exist"),
            std::string::npos);
}

TEST_F(PublisherFormTest, EachRefusedFieldIsNamedWithTheToolsMessage) {
  WriteFile(folder / "notes.txt", std::string_view("hello, not a PDF"));
  // Keeps the first 1500 bytes of a PDF of more than 3000, so the start is right and the end mark
  // is gone. That separates this file from notes.txt, which fails at its first bytes.
  WriteFile(folder / "cut.pdf", testing_support::SoundPdf(std::string(3000, 'x')).substr(0, 1500));
  // A copy of the good key whose permissions are then opened to everyone, so nothing but the mode
  // can be the reason for refusing it.
  WriteFile(folder / "open.key", ReadFile(key));
  ::chmod((folder / "open.key").c_str(), 0644);
  std::filesystem::create_directory(folder / "a folder");
  struct Case {
    const char* name;
    std::function<void(PublisherForm&)> change;
    std::string password, again;
    // Lists the fields that must have a problem, with a part of each message. An empty map means
    // the form is accepted, as the number of problems is compared too.
    std::map<Field, std::string> expected;  // each field's message holds this
    // Words that must not show up in the messages: option names of the command line such as
    // --exit-url, which mean nothing in a window, or the wrong reason, such as "not an http" for a
    // field left blank.
    std::string absent = {};                // and not this
  };
  const std::string pdf = "not a PDF document (it does not start with \"%PDF-\"); choose a PDF";
  const std::vector<Case> cases = {
      {"a sound form", [](PublisherForm&) {}, "", "", {}},
      {"no document",
       [](PublisherForm& f) { f.document.clear(); },
       "",
       "",
       {{Field::kDocument, "choose the PDF document"}}},
      {"not a PDF",
       [&](PublisherForm& f) { f.document = folder / "notes.txt"; },
       "",
       "",
       {{Field::kDocument, pdf}}},
      {"a document that is not there",
       [&](PublisherForm& f) { f.document = folder / "gone.pdf"; },
       "",
       "",
       {{Field::kDocument, "gone.pdf"}}},
      {"a PDF cut to its first bytes",
       [&](PublisherForm& f) { f.document = folder / "cut.pdf"; },
       "",
       "",
       {{Field::kDocument, "the document looks damaged (it has no %%EOF end mark"}}},
      {"a damaged PDF built all the same",
       [&](PublisherForm& f) {
         f.document = folder / "cut.pdf";
         // The same cut file as in the row before, now with the publisher's consent, so the damage
         // alone no longer counts as a problem.
         f.allowDamaged = true;
       },
       "",
       "",
       {}},
      {"an output folder that is not there",
       [&](PublisherForm& f) { f.output = folder / "no such folder/out.zq"; },
       "",
       "",
       {{Field::kOutput, "the folder " + (folder / "no such folder") + " does not exist"}},
       ".tmp"},
      {"no output",
       [](PublisherForm& f) { f.output.clear(); },
       "",
       "",
       {{Field::kOutput, "choose where to save"}}},
      {"the output is the document",
       [&](PublisherForm& f) { f.output = document; },
       "",
       "",
       {{Field::kOutput, "is the document itself; choose another name"}}},
      {"the output is a folder",
       [&](PublisherForm& f) { f.output = folder / "a folder"; },
       "",
       "",
       {{Field::kOutput, "is a folder, not a regular file"}}},
      {"an exit address without a scheme",
       [](PublisherForm& f) { f.exitAddress = "example.org"; },
       "",
       "",
       {{Field::kExitAddress, "example.org: not an http or https address; give one"}},
       "--exit-url"},
      {"an empty splash address",
       [](PublisherForm& f) {
         f.splash = SplashKind::kAddress;
         f.splashAddress = "";
       },
       "",
       "",
       {{Field::kSplashAddress,
         "type the web address the splash window shows, such as https://example.org/"}},
       "not an http"},
      {"a blank exit address",
       [](PublisherForm& f) { f.exitAddress = "  "; },
       "",
       "",
       {{Field::kExitAddress, "type the web address opened when the reader closes the document"}},
       "not an http"},
      {"a splash address of another scheme",
       [](PublisherForm& f) {
         // The address is well formed but its scheme is neither http nor https, so it gets the
         // same message as one with no scheme.
         f.splash = SplashKind::kAddress;
         f.splashAddress = "file:///etc/passwd";
       },
       "",
       "",
       {{Field::kSplashAddress, "not an http or https address"}}},
      {"a splash address on this machine",
       [](PublisherForm& f) {
         f.splash = SplashKind::kAddress;
         f.splashAddress = "http://127.0.0.1:8000/";
       },
       "",
       "",
       {{Field::kSplashAddress,
         "127.0.0.1 is this machine's own address; give a public https:// address"}},
       "--splash"},
      {"an exit address on the reader's network",
       [](PublisherForm& f) { f.exitAddress = "https://10.0.0.1:8080/x"; },
       "",
       "",
       {{Field::kExitAddress,
         "10.0.0.1 is an address of a private network; give a public https:// address"}},
       "--exit-url"},
      {"a public IP address",
       [](PublisherForm& f) {
         // The counterpart to the two rows before: an address written in numbers is not refused
         // for being a number, but for pointing at this machine or a private network.
         f.splash = SplashKind::kAddress;
         f.splashAddress = "https://8.8.8.8/";
         f.exitAddress = "https://8.8.4.4/";
       },
       "",
       "",
       {}},
      {"a splash too small for its page and button",
       [](PublisherForm& f) {
         f.splash = SplashKind::kAddress;
         f.splashAddress = "https://example.org/";
         // 100 by 50 is refused for what the window has to hold. The bars are left at their
         // default, which is why the message speaks of a window with no scroll bars; with bars the
         // window would need more room.
         f.splashWidth = 100;
         f.splashHeight = 50;
       },
       "",
       "",
       {{Field::kSplashSize, "the splash window with no scroll bars takes"}}},
      {"an embedded page not chosen",
       [](PublisherForm& f) { f.splash = SplashKind::kEmbedded; },
       "",
       "",
       {{Field::kSplashPage, "choose the splash page's HTML file"}}},
      {"an embedded page that is not there",
       [&](PublisherForm& f) {
         f.splash = SplashKind::kEmbedded;
         f.splashPage = folder / "splash/gone.html";
       },
       "",
       "",
       {{Field::kSplashPage, "gone.html"}}},
      {"no password typed",
       [](PublisherForm& f) { f.password = true; },
       "",
       "",
       {{Field::kPassword, "type the password"}}},
      {"the passwords differ",
       [](PublisherForm& f) { f.password = true; },
       "secret",
       "secreT",
       {{Field::kPasswordAgain, "the two passwords differ"}}},
      {"typed once",
       [](PublisherForm& f) { f.password = true; },
       "secret",
       "",
       {{Field::kPasswordAgain, "type the password once more"}}},
      {"a password too long",
       [](PublisherForm& f) { f.password = true; },
       std::string(brand::kMostPasswordBytes + 1, 'x'),
       std::string(brand::kMostPasswordBytes + 1, 'x'),
       {{Field::kPassword, "longer than 4096 bytes"}}},
      {"the same password twice",
       [](PublisherForm& f) { f.password = true; },
       "secret",
       "secret",
       {}},
      {"a password not asked for is not checked", [](PublisherForm&) {}, "", "x", {}},
      {"a key file that is not there",
       [&](PublisherForm& f) { f.signKey = folder / "gone.key"; },
       "",
       "",
       {{Field::kSignKey, "gone.key"}}},
      {"a key file others may read",
       [&](PublisherForm& f) { f.signKey = folder / "open.key"; },
       "",
       "",
       {{Field::kSignKey, "open.key"}}},
      {"a public key for signing",
       [&](PublisherForm& f) { f.signKey = key + ".pub"; },
       "",
       "",
       {{Field::kSignKey, "publisher.key.pub"}}},
      {"an expiry that has passed",
       [](PublisherForm& f) { f.expires = "2025-12-08"; },
       "",
       "",
       {{Field::kExpires, "that day has passed (today is 2025-12-09)"}}},
      {"an expiry that is no day",
       [](PublisherForm& f) { f.expires = "2025-02-30"; },
       "",
       "",
       {{Field::kExpires, "expected a day YYYY-MM-DD"}}},
      {"today is a day it may be read",
       [](PublisherForm& f) { f.expires = "2025-12-09"; },
       "",
       "",
       {}},
      {"several at once",
       [](PublisherForm& f) {
         // Two unrelated fields are wrong, and both must be reported. A check that stopped at the
         // first problem would make the publisher correct the form one field at a time.
         f.document.clear();
         f.exitAddress = "ftp://example.org/";
       },
       "",
       "",
       {{Field::kDocument, "choose the PDF document"},
        {Field::kExitAddress, "not an http or https address"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PublisherForm form = Form();
    c.change(form);
    const std::map<Field, std::string> problems =
        ProblemsOf(form, Secret(c.password), Secret(c.again), kToday);
    // Comparing the counts catches a problem reported on a field the row does not list; the loop
    // below looks at the listed fields alone. As an ASSERT it ends the whole test, so the rows
    // after a failing one are not run.
    ASSERT_EQ(problems.size(), c.expected.size());
    for (const auto& [field, part] : c.expected) {
      // Checked first because at() throws for a field without a problem, which would hide which
      // message was missing.
      ASSERT_TRUE(problems.count(field)) << "no problem where one holds: " << part;
      EXPECT_NE(problems.at(field).find(part), std::string::npos) << problems.at(field);
      if (!c.absent.empty()) {
        EXPECT_EQ(problems.at(field).find(c.absent), std::string::npos) << problems.at(field);
      }
    }
  }
}

TEST_F(PublisherFormTest, AFileItBuiltFillsTheFormAgainButForItsDocumentAndPassword) {
  struct Case {
    const char* name;
    std::function<void(PublisherForm&)> choose;
    // What the file cannot give back is told to the publisher in words. The order matters: the
    // page's note comes before the signature's.
    std::vector<std::string> notes;  // each note holds one of these, in order
  };
  const std::vector<Case> cases = {
      {"the defaults", [](PublisherForm&) {}, {}},
      {"everything a file without a page keeps",
       [](PublisherForm& f) {
         f.plain[setting::kCaption] = "The Manual";
         f.splash = SplashKind::kAddress;
         f.splashAddress = "https://example.org/welcome";
         f.splashWidth = 700;
         f.splashHeight = 500;
         f.scrollbars = "both";
         f.exitAddress = "https://example.org/bye";
         f.expires = "2099-01-31";
         f.noPrint = true;
         f.noCopy = true;
         f.noResume = true;
       },
       {}},
      {"bottom bar only",
       [](PublisherForm& f) {
         f.splash = SplashKind::kAddress;
         f.splashAddress = "https://example.org/";
         f.scrollbars = "bottom";
       },
       {}},
      {"encrypted at the moderate level",
       [](PublisherForm& f) {
         // The switch and the level are both read back from the file and stay in the expected
         // form. The password itself cannot be, hence the note.
         f.password = true;
         f.kdf = "moderate";
       },
       {"encrypted: type a password"}},
      {"an embedded page and a signature",
       [&](PublisherForm& f) {
         f.splash = SplashKind::kEmbedded;
         f.splashPage = folder / "splash/index.html";
         f.splashAssets = folder / "splash";
         f.signKey = key;
       },
       {"choose the page and its assets folder again", "signed: choose the key file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PublisherForm form = Form();
    c.choose(form);
    // Clears away the file of the row before, so the one inspected below is this row's own. On the
    // first row there is nothing to remove, which is no error.
    std::filesystem::remove(form.output);
    BuildForm(form, "pw");
    const FilledForm filled = FormFrom(brand::InspectFile(form.output));

    // Starts from the form that was built and clears what the file does not tell: where the
    // document and the output were, the paths of the page and its assets, and the key file's path.
    // The kind of splash, its size and the password switch must come back as they were.
    PublisherForm expected = form;
    expected.document.clear();
    expected.output.clear();
    expected.splashPage.clear();  // carried in the file: given again
    expected.splashAssets.clear();
    expected.signKey.clear();
    EXPECT_EQ(filled.form, expected);
    // An ASSERT, as the loop below indexes the notes by the row's count and would read past their
    // end if there were fewer.
    ASSERT_EQ(filled.notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_NE(filled.notes[i].find(c.notes[i]), std::string::npos) << filled.notes[i];
    }
  }
}

// A plain setting's field comes from its row alone: what is typed in it is built into the file
// under the row's name, filled back from that file and remembered under the row's key.
TEST_F(PublisherFormTest, EveryPlainFieldIsBuiltFilledBackAndRememberedByItsRow) {
  const std::vector<const SettingRow*> rows = PlainFormRows();
  // The loops further down go over whatever PlainFormRows returns and would pass with an empty
  // list. These two rows must be in it, which gives the loops something to check.
  for (const SettingRow* row : {&setting::kCaption, &setting::kDocumentTitle}) {
    EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row->name;
  }
  PublisherForm form = Form();
  for (const SettingRow* row : rows) {
    // The row's key is part of its text, so no two fields hold the same and a pair mixed up on the
    // way would show. The dash and the ü take more than one byte in UTF-8, so a text cut or
    // converted along the way shows too.
    SetPlainText(form, *row, "typed in " + std::string(row->formKey) + " – ü");
  }
  BuildForm(form);
  const brand::Inspection inspection = brand::InspectFile(form.output);
  // Reads the settings straight from the file's entries, without FormFrom. If writing and filling
  // back shared the same wrong name, the form would still come back whole, and this is where it
  // would be noticed.
  SettingsStore store;
  store.Assign(inspection.entries);
  for (const SettingRow* row : rows) {
    SCOPED_TRACE(std::string(row->name));
    EXPECT_EQ(store.Read(*row).ToText(), PlainText(form, *row));
  }

  PublisherForm expected = form;
  expected.document.clear();
  expected.output.clear();
  EXPECT_EQ(FormFrom(inspection).form, expected);

  const std::map<std::string, std::string> keys = RememberedKeys(form);
  for (const SettingRow* row : rows) {
    const auto it = keys.find(std::string(row->formKey));
    ASSERT_NE(it, keys.end()) << row->formKey;
    EXPECT_EQ(it->second, PlainText(form, *row));
  }
  // One expected form serves both ways back: the document and the output are not remembered
  // either, and the expiry, which would be forgotten, was not set here.
  EXPECT_EQ(FormFromKeys(keys), expected);
}

// A host name with an optional path typed as an address is made whole; anything else is left for
// the check to take or refuse.
TEST(PublisherFormAddress, AHostNameTypedWithoutItsSchemeIsCompletedAndNothingElse) {
  // The rows draw the line: the host needs a dot, no empty part, no hyphen at its start and a last
  // part that is not digits, and no space may stand in the address. "example.com:8080/x" stays as
  // typed, since what comes before its colon could be a scheme, and a lone "welcome" is more
  // likely a word than a host.
  const std::pair<const char*, const char*> cases[] = {
      {"example.com/welcome", "https://example.com/welcome"},
      {"example.com", "https://example.com"},
      {"www.my-site.example.org/a/b?c=d#e", "https://www.my-site.example.org/a/b?c=d#e"},
      {"https://example.com/welcome", "https://example.com/welcome"},
      {"http://example.com", "http://example.com"},
      {"ftp://example.com", "ftp://example.com"},
      {"file:///etc/passwd", "file:///etc/passwd"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"example.com:8080/x", "example.com:8080/x"},
      {"localhost/x", "localhost/x"},
      {"welcome", "welcome"},
      {"/etc/passwd", "/etc/passwd"},
      {"example..com", "example..com"},
      {"-example.com", "-example.com"},
      {"example.123", "example.123"},
      {"example.com/with space", "example.com/with space"},
      {" example.com", " example.com"},
      {"", ""},
  };
  for (const auto& [typed, completed] : cases) {
    EXPECT_EQ(CompletedWebAddress(typed), completed) << typed;
  }
}

TEST(PublisherFormOutput, ANameWithoutAnExtensionIsSavedAsZq) {
  // The extension is looked for in the last part of the path alone: the dot in "/home/p.d/" does
  // not count, nor does the one that begins ".hidden". A name that has another extension keeps it
  // and is not given a second one.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/p/Manual", "/home/p/Manual.zq"},      {"/home/p/Manual.zq", "/home/p/Manual.zq"},
      {"/home/p/Manual.bin", "/home/p/Manual.bin"}, {"/home/p.d/Manual", "/home/p.d/Manual.zq"},
      {"/home/p/.hidden", "/home/p/.hidden.zq"},    {"Manual", "Manual.zq"},
  };
  for (const auto& [typed, saved] : cases) {
    EXPECT_EQ(WithBrandedExtension(typed), saved) << typed;
  }
}

// An empty plain field is no field: the tool's default, and the same form as one never typed in.
TEST(PublisherFormPlain, AnEmptyFieldIsTheDefault) {
  PublisherForm form;
  // Typed and then emptied, so the second call has to take the entry out again. Storing an empty
  // text instead would make this form unequal to a new one and hand the build an empty title in
  // place of its default.
  SetPlainText(form, setting::kDocumentTitle, "Title");
  SetPlainText(form, setting::kDocumentTitle, "");
  EXPECT_EQ(form, PublisherForm());
  EXPECT_EQ(PlainText(form, setting::kDocumentTitle), "");
  EXPECT_FALSE(OptionsOf(form, "v").plain.contains(setting::kDocumentTitle.name));
}

TEST(PublisherFormFrom, SettingsTheFormCannotTakeKeepItsDefaults) {
  // A hand-made file's settings, damaged where a viewer would refuse them.
  brand::Inspection inspection;
  // Entries set by hand, which no build is needed for. Each bad one is wrong in a way of its own:
  // a wrong type, a number out of range, an unknown choice, or a value whose switch is off.
  inspection.entries = {
      {"splashscreen", Value::Boolean(true)},
      {"splashurl", Value::Int16(3)},             // not a text
      {"splashwidth", Value::Text("wide")},       // not a number
      {"splashheight", Value::Text("99999999")},  // beyond any screen
      {"scrollbar", Value::Text("x")},
      {"exitscreen", Value::Boolean(false)},  // an address without its switch
      {"exiturl", Value::Text("https://example.org/")},
      {"expires", Value::Text("2030-01-01")},  // not a date
      {"allowprint", Value::Int16(0)},         // not a truth value
  };
  const FilledForm filled = FormFrom(inspection);
  PublisherForm expected;
  // The splash switch is a sound truth value and is taken, and with no page among the entries it
  // means an address. The address itself is a number, so its field stays empty, and the rest of
  // the form is left at its defaults.
  expected.splash = SplashKind::kAddress;
  EXPECT_EQ(filled.form, expected);
}

TEST(PublisherFormKeys, TheFormIsRememberedAndBadKeysKeepTheDefaults) {
  PublisherForm form;
  form.document = "/d/manual.pdf";  // chosen afresh each time
  form.output = "/d/Manual";
  form.plain[setting::kCaption] = "The Manual";
  form.splash = SplashKind::kEmbedded;
  form.splashPage = "/p/index.html";
  form.splashAssets = "/p";
  form.splashWidth = 640;
  form.splashHeight = 480;
  form.scrollbars = "right";
  form.exitAddress = "https://example.org/bye";
  // What is remembered is that a password is wanted and at which level. The text is not part of
  // the form, so it cannot end up among the keys.
  form.password = true;
  form.kdf = "sensitive";
  form.signKey = "/k/publisher.key";
  form.expires = "2099-01-31";  // a day that passes
  form.noPrint = true;
  form.noCopy = true;
  form.noResume = true;
  PublisherForm expected = form;
  expected.document.clear();
  expected.output.clear();
  // Besides the two paths, the expiry is forgotten: a remembered day would one day lie in the past
  // and be refused when the form is next opened.
  expected.expires.clear();
  EXPECT_EQ(FormFromKeys(RememberedKeys(form)), expected);

  // Each value is one the form does not write: a width of 0, a height with a letter after its
  // digits, choices that are not on the lists, two spellings of a switch, and a key nobody knows.
  // They are passed over one by one without an error.
  const std::map<std::string, std::string> bad = {
      {"splash", "sometimes"}, {"splashWidth", "0"},    {"splashHeight", "12x"},
      {"scrollbars", "left"},  {"kdf", "slow"},         {"password", "1"},
      {"noPrint", "true"},     {"unknown", "whatever"},
  };
  EXPECT_EQ(FormFromKeys(bad), PublisherForm());
}

}  // namespace
}  // namespace zarqenta::publisher

namespace zarqenta::publisher {
namespace {

std::map<std::string, std::string> FactsByTopic(const brand::Inspection& inspection) {
  std::map<std::string, std::string> facts;
  // Keyed by topic so that the rows can look facts up by name. If a topic came twice, the later
  // fact would replace the earlier one.
  for (const FileFact& fact : FileFacts(inspection)) facts[fact.topic] = fact.words;
  return facts;
}

// A built file said as a publisher asks of it: each choice in its words, from inspect's data.
TEST_F(PublisherFormTest, ABuiltFileIsSaidInAPublishersWords) {
  struct Case {
    const char* name;
    std::function<void(PublisherForm&)> choose;
    // Parts of the wording, not the whole: the key's fingerprint differs on each run, as the
    // fixture makes a new key.
    std::map<std::string, std::string> said;  // a topic's words hold each text
  };
  const std::vector<Case> cases = {
      {"plain",
       [](PublisherForm&) {},
       {{"Signed", "not signed"},
        {"Intact", "yes: the viewer, the document are as they were built"},
        {"Reader", "may print, may copy text, opens where they left off"},
        {"Expires", "never"},
        {"Encrypted", "no"},
        {"Caption", "manual"},
        {"Splash", "none"}}},
      {"everything a publisher chooses",
       [&](PublisherForm& f) {
         f.plain[setting::kCaption] = "The Manual";
         f.password = true;
         f.kdf = "moderate";
         f.signKey = key;
         f.expires = "2099-01-31";
         f.noPrint = true;
         f.noCopy = true;
         f.noResume = true;
         f.splash = SplashKind::kEmbedded;
         f.splashPage = folder / "splash/index.html";
         f.splashAssets = folder / "splash";
       },
       {{"Signed", "by the publisher key "},
        {"Intact", "and the splash page are as they were built"},
        {"Reader", "may not print, may not copy text, opens on the first page every time"},
        {"Expires", "after 2099-01-31"},
        {"Encrypted", "yes, with a password; Moderate: about 0.5 s and 256 MiB to open"},
        {"Caption", "The Manual"},
        {"Splash", "a page carried in the file (index.html with 1 file)"},
        {"Viewer", "format 4 or later"}}},
      {"a web splash",
       [](PublisherForm& f) {
         f.splash = SplashKind::kAddress;
         f.splashAddress = "https://example.org/welcome";
       },
       {{"Splash", "the web page https://example.org/welcome"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PublisherForm form = Form();
    c.choose(form);
    std::filesystem::remove(form.output);
    BuildForm(form, "pw");
    const brand::Inspection inspection = brand::InspectFile(form.output);
    const std::map<std::string, std::string> facts = FactsByTopic(inspection);
    for (const auto& [topic, words] : c.said) {
      // Asked first, since at() throws when the topic is missing and the row's trace would then be
      // all there is to go by.
      ASSERT_TRUE(facts.contains(topic)) << topic;
      EXPECT_NE(facts.at(topic).find(words), std::string::npos) << topic << ": " << facts.at(topic);
    }
    for (const FileFact& fact : FileFacts(inspection)) EXPECT_FALSE(fact.warning) << fact.words;
    // The signature names the key as the viewer tells a reader: its first four groups.
    if (!form.signKey.empty()) {
      const std::string& whole = inspection.protection.fingerprint;
      // Four groups of four characters with three separators between them make 19. The comma
      // looked for after them shows that the wording stops there and does not give the whole
      // fingerprint.
      const std::string shown = whole.substr(0, 19);
      EXPECT_NE(facts.at("Signed").find(shown + ","), std::string::npos) << facts.at("Signed");
    }
    // The name and the size are made up and need not match the file: 1,234,567 bytes become 1.2
    // MB. Looking for the sentence from position 0 backwards makes it a test of the beginning
    // alone. "Intact" is left out of these words, as the file has just been built.
    const std::string built = BuiltWords("out", 1234567, inspection);
    EXPECT_EQ(built.rfind("Built out (1.2 MB).", 0), 0u) << built;
    EXPECT_EQ(built.find("Intact"), std::string::npos) << built;
  }

  // A document changed after it was signed: the signature and the digests say so, as warnings.
  PublisherForm form = Form();
  form.signKey = key;
  std::filesystem::remove(form.output);
  BuildForm(form);
  brand::Inspection inspection = brand::InspectFile(form.output);
  {
    Bytes file = ReadFile(form.output);
    // The position counts from 1, so one is taken off to index the bytes, and 20 more lead into
    // the document. For a region at position 1001 that is index 1020.
    const std::size_t at = static_cast<std::size_t>(*inspection.region.position) - 1 + 20;
    // Turning over all eight bits gives a different byte whatever stood there, and the file keeps
    // its length, so the digests and the signature are what notices the change.
    file[at] ^= 0xff;
    WriteFile(form.output, file);
  }
  inspection = brand::InspectFile(form.output);
  std::map<std::string, bool> warned;
  for (const FileFact& fact : FileFacts(inspection)) warned[fact.topic] = fact.warning;
  // A topic that is missing from the map reads as false here, so these checks also fail when the
  // fact is not said at all.
  EXPECT_TRUE(warned["Signed"]);
  EXPECT_TRUE(warned["Intact"]);
  EXPECT_NE(FactsByTopic(inspection)["Intact"].find("the document changed"), std::string::npos);
}

TEST(FileWords, SizesAndLevelsInAPublishersTerms) {
  // The units are steps of 1000, not 1024, and the digits grow with them: none after the point for
  // bytes and KB, one for MB, two for GB. So 812,400 is 812 KB and 2,500,000,000 is 2.50 GB.
  EXPECT_EQ(SizeWords(999), "999 bytes");
  EXPECT_EQ(SizeWords(812'400), "812 KB");
  EXPECT_EQ(SizeWords(12'345'678), "12.3 MB");
  EXPECT_EQ(SizeWords(std::int64_t{2'500'000'000}), "2.50 GB");
  // Goes over the build's own list of levels, so a level added there without words for the
  // publisher fails here. An unknown name gets an empty text rather than an error.
  for (const std::string_view level : brand::kKdfChoices) {
    EXPECT_NE(KdfLevelWords(level).find("to open"), std::string_view::npos) << level;
  }
  EXPECT_TRUE(KdfLevelWords("fast").empty());
}

}  // namespace
}  // namespace zarqenta::publisher

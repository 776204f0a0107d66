// The packaging tool: the settings block encoder byte by byte, encoder and reader agreeing on
// every type, whole branded files, and zarqenta-brand itself run as a program (build, then
// inspect with the viewer's own reader).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "brand/writer.h"
#include "container/settings_block.h"
#include "container/settings_store.h"
#include "posix/posix_files.h"
#include "support/test_helpers.h"

extern char** environ;

namespace zarqenta::brand {
namespace {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

Bytes Utf16Le(std::u16string_view s) {
  Bytes out;
  for (char16_t c : s) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::int32_t Int32At(const Bytes& b, std::size_t at) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | b.at(at + static_cast<std::size_t>(i));
  return static_cast<std::int32_t>(u);
}

Bytes DoubleLe(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  Bytes out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF));
  return out;
}

// ---- the encoder ----

// The two entries of the example block. The name hash (bytes 4 to 7) is the tool's own choice,
// so it is taken over from the encoded entry; every other byte must match.
TEST(BrandEncoder, ExampleEntriesComeOutByteForByte) {
  struct Case {
    Setting setting;
    std::int32_t next;
    Bytes expected;
  };
  const Case cases[] = {
      {{"filesize", Value::Int32(21835)},
       32,
       Cat({{0x03, 0x00, 0x08, 0x00, 0, 0, 0, 0, 0x20, 0x00, 0x00, 0x00},
            Utf16Le(u"filesize"),
            {0x4B, 0x55, 0x00, 0x00}})},
      {{"splashscreen", Value::Boolean(true)},
       40,
       Cat({{0x0B, 0x00, 0x0C, 0x00, 0, 0, 0, 0, 0x28, 0x00, 0x00, 0x00},
            Utf16Le(u"splashscreen"),
            {0xFF, 0xFF, 0x00, 0x00}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.name);
    const Bytes entry = EncodeEntry(c.setting, c.next);
    ASSERT_EQ(entry.size(), c.expected.size());
    Bytes expected = c.expected;
    std::copy(entry.begin() + 4, entry.begin() + 8, expected.begin() + 4);
    EXPECT_EQ(entry, expected);
  }
}

// Head, name, value, then zero bytes up to a multiple of 4.
TEST(BrandEncoder, ValuesAndFillByType) {
  struct Case {
    std::string name;
    std::u16string name16;  // the same name in UTF-16
    Value value;
    Bytes valueAndFill;
  };
  const Case cases[] = {
      {"a", u"a", Value::Int16(-2), {0xFE, 0xFF}},
      {"ab", u"ab", Value::Int16(7), {0x07, 0x00, 0x00, 0x00}},
      {"abc", u"abc", Value::Int32(-1), {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {"x", u"x", Value::Text(""), {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      // U+00E9 and U+1F600, the second as a surrogate pair.
      {"x",
       u"x",
       Value::Text("\xC3\xA9\xF0\x9F\x98\x80"),
       {0x03, 0x00, 0x00, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
      {"d", u"d", Value::FromDate(Date{1.5}), Cat({DoubleLe(1.5), {0x00, 0x00}})},
      {"bb", u"bb", Value::Boolean(false), {0x00, 0x00, 0x00, 0x00}},
      // A name outside ASCII: its length counts UTF-16 code units, not UTF-8 bytes.
      {"\xC3\xBC", u"\u00FC", Value::Boolean(true), {0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " = " + c.value.ToText());
    const Bytes entry = EncodeEntry({c.name, c.value}, 0);
    const Bytes name = Utf16Le(c.name16);
    ASSERT_EQ(entry.size(), 12 + name.size() + c.valueAndFill.size());
    EXPECT_EQ(entry[2] | (entry[3] << 8), static_cast<int>(c.name16.size()));
    EXPECT_EQ(Bytes(entry.begin() + 12, entry.begin() + 12 + static_cast<long>(name.size())), name);
    EXPECT_EQ(Bytes(entry.begin() + 12 + static_cast<long>(name.size()), entry.end()),
              c.valueAndFill);
  }
}

TEST(BrandEncoder, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b\xC3"),
            (std::vector<std::uint16_t>{'a', 0xFFFD, 'b', 0xFFFD}));
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), (std::vector<std::uint16_t>(3, 0xFFFD)));  // a surrogate
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), (std::vector<std::uint16_t>(2, 0xFFFD)));      // overlong
}

TEST(BrandEncoder, BlockIsARingOfEntriesBackToBack) {
  const std::vector<Setting> settings = {{"protected", Value::Int16(0)},
                                         {"formcaption", Value::Text("Manual")},
                                         {"splashscreen", Value::Boolean(true)},
                                         {"opened", Value::FromDate(Date{45000.5})}};
  const Bytes block = EncodeSettingsBlock(settings);
  ASSERT_GE(block.size(), 8u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), (Bytes{0x93, 0xB2, 0x00, 0x00}));
  EXPECT_EQ(Int32At(block, 4), static_cast<std::int32_t>(block.size()));

  std::size_t at = 8;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    SCOPED_TRACE(settings[i].name);
    const Bytes entry = EncodeEntry(settings[i], 0);
    ASSERT_LE(at + entry.size(), block.size());
    const std::int32_t next = Int32At(block, at + 8);
    if (i + 1 < settings.size()) {
      EXPECT_EQ(next, static_cast<std::int32_t>(entry.size()));
    } else {
      EXPECT_LT(next, 0);
      EXPECT_EQ(static_cast<std::int64_t>(at) + next, 8);  // back to the first entry
      EXPECT_EQ(at + entry.size(), block.size());          // and ends the block
    }
    at += entry.size();
  }
}

TEST(BrandEncoder, OneEntryLeadsBackToItselfAndNoneIsTheBareHeader) {
  const Bytes one = EncodeSettingsBlock({{"exename", Value::Text("a.pdf")}});
  EXPECT_EQ(Int32At(one, 8 + 8), 0);
  EXPECT_EQ(EncodeSettingsBlock({}), (Bytes{0x93, 0xB2, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}));
}

TEST(BrandEncoder, ByteArrayHead) {
  const Bytes elements = {1, 2, 3};
  EXPECT_EQ(WrapByteArray(elements), (Bytes{0x11, 0x20, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 1, 2, 3}));
}

TEST(BrandEncoder, RefusesWhatABlockCannotHold) {
  EXPECT_THROW(EncodeEntry({std::string(65536, 'n'), Value::Int16(0)}, 0), std::length_error);
  EXPECT_NO_THROW(EncodeEntry({std::string(65535, 'n'), Value::Int16(0)}, 0));
  EXPECT_THROW(EncodeEntry({"d", Value::Double(1)}, 0), std::invalid_argument);
  EXPECT_THROW(EncodeEntry({"e", Value()}, 0), std::invalid_argument);
}

// ---- encoder and the viewer's reader ----

bool SameValue(const Value& a, const Value& b) {
  if (a.Type() == ValueType::Date && b.Type() == ValueType::Date) {
    const double x = a.AsDate().days, y = b.AsDate().days;
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

TEST(BrandRoundTrip, EveryTypeDecodesAsWritten) {
  const Value values[] = {
      Value::Int16(0),
      Value::Int16(-32768),
      Value::Int16(32767),
      Value::Int32(std::numeric_limits<std::int32_t>::min()),
      Value::Int32(std::numeric_limits<std::int32_t>::max()),
      Value::FromDate(Date{45292.75}),
      Value::FromDate(Date{-1.25}),
      Value::FromDate(Date{0}),
      Value::Text(""),
      Value::Text("a"),  // odd length: fill follows
      Value::Text("Gr\xC3\xBC\xC3\x9F\x65 \xE6\x96\x87\xE6\x9B\xB8 \xF0\x9F\x98\x80"),
      Value::Text(std::string(70000, 'x')),
      Value::Boolean(true),
      Value::Boolean(false),
  };
  for (const Value& v : values) {
    SCOPED_TRACE(v.ToText().substr(0, 40));
    // The value first, then one more entry so the ring's step over the value is checked too.
    const Bytes block = EncodeSettingsBlock({{"k", v}, {"after", Value::Int16(5)}});
    const std::vector<SettingsEntry> entries = DecodeSettingsBlock(block);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "k");
    EXPECT_TRUE(SameValue(entries[0].value, v)) << entries[0].value.ToText().substr(0, 40);
    EXPECT_EQ(entries[1].name, "after");
    EXPECT_EQ(entries[1].value, Value::Int16(5));
  }
}

TEST(BrandRoundTrip, DefaultsDecodeInOrder) {
  const std::vector<Setting> settings = DefaultSettings("Manual.pdf");
  const std::vector<SettingsEntry> entries = DecodeSettingsBlock(EncodeSettingsBlock(settings));
  ASSERT_EQ(entries.size(), settings.size());
  for (std::size_t i = 0; i < settings.size(); ++i) {
    EXPECT_EQ(entries[i].name, settings[i].name);
    EXPECT_EQ(entries[i].value, settings[i].value) << settings[i].name;
  }
}

TEST(BrandSettings, SetSettingReplacesInAnyCaseAndAddsInLowerCase) {
  std::vector<Setting> s = {{"filesize", Value::Int32(1)}, {"exename", Value::Text("a")}};
  SetSetting(s, "FileSize", Value::Text("big"));
  SetSetting(s, "SplashURL", Value::Text("https://example.org/"));
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].name, "filesize");
  EXPECT_EQ(s[0].value, Value::Text("big"));
  EXPECT_EQ(s[2].name, "splashurl");
}

std::string ReadText(const std::string& path) {
  const Bytes b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

// Every byte value, in a document that starts as a PDF does.
Bytes SampleDocument() {
  Bytes doc = {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'};
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) doc.push_back(static_cast<std::uint8_t>(b));
  }
  for (char c : std::string_view("%%EOF\r\n")) doc.push_back(static_cast<std::uint8_t>(c));
  return doc;
}

Bytes SampleImage() {
  Bytes image(1000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

TEST(BrandAssemble, ViewerReadsTheRegionAndTheSettings) {
  TempFolder dir;
  const Bytes image = SampleImage();
  const Bytes doc = SampleDocument();
  std::vector<Setting> settings = DefaultSettings("doc.pdf");
  SetSetting(settings, "formcaption", Value::Text("Caption"));
  const Bytes file = Assemble(image, doc, settings);
  WriteFile(dir / "branded", file);

  const std::int64_t record = static_cast<std::int64_t>(PackagerRecord().size());
  const std::int32_t p = Int32At(file, file.size() - 4);
  EXPECT_EQ(p, static_cast<std::int64_t>(image.size() + doc.size()) + record + 1);
  // The array ends right before the trailing position.
  const std::int32_t n = Int32At(file, static_cast<std::size_t>(p - 1 + 4));
  EXPECT_EQ(static_cast<std::size_t>(p - 1 + 12 + n), file.size() - 4);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(image.size())), image);

  posix::PosixFiles files;
  SettingsStore store;
  LoadSettingsBlock(files, dir / "branded", store);
  EXPECT_EQ(store.Read("FileSize"), Value::Int32(static_cast<std::int32_t>(doc.size())));
  EXPECT_EQ(store.Read("FilePosition"), Value::Int32(static_cast<std::int32_t>(image.size() + 1)));
  EXPECT_EQ(store.Read("filepos"), store.Read("FilePosition"));
  EXPECT_EQ(store.Read("FormCaption"), Value::Text("Caption"));
  const auto at = static_cast<long>(store.Read("FilePosition").AsInt32() - 1);
  EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + static_cast<long>(doc.size())), doc);
}

TEST(BrandAssemble, WithoutSetRegionTheGivenValuesStay) {
  std::vector<Setting> settings = DefaultSettings("doc.pdf");
  SetSetting(settings, "filesize", Value::Int32(-7));
  const Bytes file = Assemble(SampleImage(), SampleDocument(), settings, false);
  const std::int32_t p = Int32At(file, file.size() - 4);
  const std::int32_t n = Int32At(file, static_cast<std::size_t>(p - 1 + 4));
  SettingsStore store;
  store.Replace(std::span<const std::uint8_t>(file).subspan(static_cast<std::size_t>(p - 1 + 12),
                                                            static_cast<std::size_t>(n)));
  EXPECT_EQ(store.Read("FileSize"), Value::Int32(-7));
  EXPECT_EQ(store.Read("FilePosition"), Value::Int32(0));
}

TEST(BrandAssemble, PositionsBeyondInt32AreRefused) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const auto record = static_cast<std::int64_t>(PackagerRecord().size());
  // The settings may start at 2147483647 but no later.
  EXPECT_NO_THROW(AssembleTail(kMax - record - 1 - 10, 10, {}));
  EXPECT_THROW(AssembleTail(kMax - record - 10, 10, {}), std::length_error);
  EXPECT_THROW(AssembleTail(kMax, kMax, {}), std::length_error);
  std::vector<Setting> settings;
  EXPECT_THROW(SetDocumentRegion(settings, kMax + 1, 0), std::length_error);
  EXPECT_THROW(SetDocumentRegion(settings, 1, kMax + 1), std::length_error);
  EXPECT_NO_THROW(SetDocumentRegion(settings, kMax, kMax));
}

// ---- zarqenta-brand, run as a program ----

struct ToolRun {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out;
  std::string err;
};

class BrandTool : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Path("viewer"), SampleImage());
    WriteFile(Path("manual.pdf"), SampleDocument());
    WriteFile(Path("password"), std::string_view("Zq-secret-1\n"));
  }

  // Nothing but the files a test made itself: no temporary file is left behind.
  void TearDown() override {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name.front(), '.') << "left behind: " << name;
    }
  }

  std::string Path(std::string_view name) const { return dir_ / name; }

  // Runs the tool with its standard streams on files; `input` is its standard input.
  ToolRun Tool(const std::vector<std::string>& args, std::string_view input = {}) const {
    WriteFile(io_ / "in", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = io_ / "in", out = io_ / "out", err = io_ / "err";
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = {ZARQENTA_BRAND_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, ZARQENTA_BRAND_TOOL, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ToolRun run;
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << ZARQENTA_BRAND_TOOL << ": " << std::strerror(rc);
      return run;
    }
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  std::vector<std::string> BuildArgs(const std::vector<std::string>& more,
                                     std::string_view document = "manual.pdf") const {
    std::vector<std::string> args = {"build",        "--viewer", Path("viewer"), "--document",
                                     Path(document), "--output", Path("Branded")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Builds, expecting success, and gives what inspect --json reads back.
  json BuildAndInspect(const std::vector<std::string>& more) const {
    const ToolRun build = Tool(BuildArgs(more));
    EXPECT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(build.out, "");
    const ToolRun inspect = Tool({"inspect", Path("Branded"), "--json"});
    EXPECT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_EQ(inspect.err, "");
    return json::parse(inspect.out);
  }

  static std::int64_t ImageSize() { return static_cast<std::int64_t>(SampleImage().size()); }
  static std::int64_t DocumentSize() { return static_cast<std::int64_t>(SampleDocument().size()); }

  // What a build without options writes, in ring order, as inspect --json shows it.
  static json DefaultListing() {
    auto entry = [](const char* name, const char* type, json value) {
      return json{{"name", name}, {"type", type}, {"value", std::move(value)}};
    };
    const std::int64_t position = ImageSize() + 1;
    return json::array({
        entry("protected", "int16", 0),
        json{{"name", "password"}, {"type", "text"}, {"value", nullptr}, {"hidden", true}},
        entry("formcaption", "text", "manual"),
        entry("splashscreen", "bool", false),
        entry("splashwidth", "text", "600"),
        entry("splashheight", "text", "600"),
        entry("scrollbar", "int16", 0),
        entry("rightscroll", "int16", 0),
        entry("bottomscroll", "int16", 0),
        entry("splashurl", "text", ""),
        entry("exename", "text", "manual.pdf"),
        entry("filesize", "int32", DocumentSize()),
        entry("fileposition", "int32", position),
        entry("exitscreen", "bool", false),
        entry("exiturl", "text", ""),
        entry("nameofpdf", "text", "manual.pdf"),
        entry("nameofbrand", "text", "Branded"),
        entry("loadingfilepath", "text", "manual.pdf"),
        entry("filepos", "int32", position),
    });
  }

  TempFolder dir_;
  TempFolder io_;  // the tool's standard streams, apart from the folder it writes in
};

TEST_F(BrandTool, BuildWritesEveryKeyInItsTypeAndInspectReadsThemBack) {
  const json got = BuildAndInspect({});
  EXPECT_EQ(got["settings"], DefaultListing());
  EXPECT_EQ(got["document"], (json{{"position", ImageSize() + 1},
                                   {"size", DocumentSize()},
                                   {"inside", true},
                                   {"pdf", true}}));

  const Bytes file = ReadFile(Path("Branded"));
  const Bytes image = SampleImage(), doc = SampleDocument();
  ASSERT_GT(file.size(), image.size() + doc.size());
  EXPECT_EQ(Bytes(file.begin(), file.begin() + ImageSize()), image);
  EXPECT_EQ(Bytes(file.begin() + ImageSize(), file.begin() + ImageSize() + DocumentSize()), doc);

  struct stat st {};
  ASSERT_EQ(::stat(Path("Branded").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(BrandTool, OptionsAndSetChangeTheirEntriesAndNothingElse) {
  struct Change {
    std::string name;
    std::string type;
    json value;
  };
  struct Case {
    std::vector<std::string> args;
    std::vector<Change> changes;  // replaced in place, or added at the end
  };
  const Case cases[] = {
      {{"--caption", "The Manual"}, {{"formcaption", "text", "The Manual"}}},
      {{"--splash", "file:///s.html"},
       {{"splashscreen", "bool", true}, {"splashurl", "text", "file:///s.html"}}},
      {{"--splash-size", "640x480"},
       {{"splashwidth", "text", "640"}, {"splashheight", "text", "480"}}},
      {{"--scrollbars", "none"}, {}},
      {{"--scrollbars", "right"}, {{"scrollbar", "int16", 1}, {"rightscroll", "int16", 1}}},
      {{"--scrollbars", "bottom"}, {{"scrollbar", "int16", 1}, {"bottomscroll", "int16", 1}}},
      {{"--scrollbars", "both"},
       {{"scrollbar", "int16", 1}, {"rightscroll", "int16", 1}, {"bottomscroll", "int16", 1}}},
      {{"--exit-url", "https://example.org/bye"},
       {{"exitscreen", "bool", true}, {"exiturl", "text", "https://example.org/bye"}}},
      {{"--working-name", "copy of manual.pdf"}, {{"exename", "text", "copy of manual.pdf"}}},
      {{"--password-file", "@password"}, {{"protected", "int16", 1}}},
      {{"--set", "filesize=int32:-5"}, {{"filesize", "int32", -5}}},
      // Names match in any case; the stored name stays as it was.
      {{"--set", "FilePosition=int32:7"}, {{"fileposition", "int32", 7}}},
      {{"--set", "Opened=date:45292.75"}, {{"opened", "date", 45292.75}}},
      {{"--set", "splashscreen=int16:-1"}, {{"splashscreen", "int16", -1}}},
      {{"--set", "rightscroll=text:1"}, {{"rightscroll", "text", "1"}}},
      {{"--set", "extra=bool:1", "--set", "other=bool:False"},
       {{"extra", "bool", true}, {"other", "bool", false}}},
      {{"--set", "exename=text:"}, {{"exename", "text", ""}}},
      {{"--set", "note=text:a=b:c"}, {{"note", "text", "a=b:c"}}},
      // --set comes last, over the options.
      {{"--set", "formcaption=text:Second", "--caption", "First"},
       {{"formcaption", "text", "Second"}}},
      {{"--set", "splashwidth=int32:800", "--splash-size", "10x20"},
       {{"splashwidth", "int32", 800}, {"splashheight", "text", "20"}}},
  };
  for (const Case& c : cases) {
    std::string label;
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      label += a + " ";
      args.push_back(a.front() == '@' ? Path(a.substr(1)) : a);
    }
    SCOPED_TRACE(label);
    json expected = DefaultListing();
    for (const Change& change : c.changes) {
      json item = {{"name", change.name}, {"type", change.type}, {"value", change.value}};
      bool replaced = false;
      for (json& e : expected) {
        if (e["name"] == change.name) {
          e["type"] = change.type;
          e["value"] = change.value;
          replaced = true;
        }
      }
      if (!replaced) expected.push_back(item);
    }
    const json got = BuildAndInspect(args);
    EXPECT_EQ(got["settings"], expected);
    // The document line reads the region the way the extraction reads it.
    for (const json& e : expected) {
      if (e["name"] == "filesize") {
        EXPECT_EQ(got["document"]["size"], e["value"]);
      }
      if (e["name"] == "fileposition") {
        EXPECT_EQ(got["document"]["position"], e["value"]);
      }
    }
  }
}

TEST_F(BrandTool, DocumentRegionShowsWhereItLiesAndWhatItHolds) {
  struct Case {
    std::vector<std::string> sets;
    bool inside;
    bool pdf;
  };
  const Case cases[] = {
      {{}, true, true},
      {{"fileposition=int32:1"}, true, false},  // the viewer image
      {{"filesize=int32:-1"}, false, false},
      {{"fileposition=int32:0"}, false, false},
      {{"fileposition=int32:2000000000"}, false, false},
      {{"filesize=int32:2000000000"}, false, false},
      {{"filesize=int32:0"}, true, false},
      {{"fileposition=text:1001"}, true, true},  // read as a number, as the extraction does
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& s : c.sets) args.insert(args.end(), {"--set", s});
    SCOPED_TRACE(c.sets.empty() ? std::string("defaults") : c.sets[0]);
    const json got = BuildAndInspect(args);
    EXPECT_EQ(got["document"]["inside"], c.inside);
    EXPECT_EQ(got["document"]["pdf"], c.pdf);
  }
  // A position that is no number at all.
  const json bad = BuildAndInspect({"--set", "fileposition=text:soon"});
  EXPECT_TRUE(bad["document"]["position"].is_null());
  EXPECT_EQ(bad["document"]["inside"], false);
}

TEST_F(BrandTool, PasswordIsStoredButNeverPrinted) {
  struct Case {
    const char* label;
    std::string fileContent;  // empty: from standard input
    std::string stdinContent;
    std::string stored;
  };
  const Case cases[] = {
      {"file", "Zq-secret-1\n", "", "Zq-secret-1"},
      {"file, CR LF", "Zq-secret-2\r\n", "", "Zq-secret-2"},
      {"file, only one newline removed", "Zq-secret-3\n\n", "", "Zq-secret-3\n"},
      {"file, no newline", "Zq-secret-4", "", "Zq-secret-4"},
      {"stdin", "", "Zq-secret-5\n", "Zq-secret-5"},
      {"stdin, spaces kept", "", " Zq secret 6 \n", " Zq secret 6 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> more;
    if (!c.fileContent.empty()) {
      WriteFile(Path("password"), c.fileContent);
      more = {"--password-file", Path("password")};
    } else {
      more = {"--password-stdin"};
    }
    const ToolRun build = Tool(BuildArgs(more), c.stdinContent);
    ASSERT_EQ(build.status, 0) << build.err;

    posix::PosixFiles files;
    SettingsStore store;
    LoadSettingsBlock(files, Path("Branded"), store);
    EXPECT_EQ(store.Read("Password"), Value::Text(c.stored));
    EXPECT_EQ(store.Read("Protected"), Value::Int16(1));

    const ToolRun text = Tool({"inspect", Path("Branded")});
    const ToolRun js = Tool({"inspect", "--json", Path("Branded")});
    ASSERT_EQ(text.status, 0);
    ASSERT_EQ(js.status, 0);
    EXPECT_NE(text.out.find("\npassword\ttext\t(hidden)\n"), std::string::npos) << text.out;
    const json got = json::parse(js.out);
    EXPECT_EQ(got["settings"][1],
              (json{{"name", "password"}, {"type", "text"}, {"value", nullptr}, {"hidden", true}}));
    for (const ToolRun* r : {&build, &text, &js}) {
      EXPECT_EQ((r->out + r->err).find("secret"), std::string::npos) << r->out << r->err;
    }
  }
}

TEST_F(BrandTool, AnEmptyPasswordIsRefused) {
  // Cancelling the viewer's prompt gives the empty text, so an empty password would let
  // anyone in.
  struct Case {
    const char* label;
    const char* fileContent;  // null: from standard input
    const char* stdinContent;
  };
  const Case cases[] = {
      {"empty file", "", ""},
      {"file with a newline only", "\n", ""},
      {"empty standard input", nullptr, ""},
      {"standard input with CR LF only", nullptr, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> more = {"--password-stdin"};
    if (c.fileContent != nullptr) {
      WriteFile(Path("password"), std::string_view(c.fileContent));
      more = {"--password-file", Path("password")};
    }
    const ToolRun run = Tool(BuildArgs(more), c.stdinContent);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("password is empty"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("Branded")));
  }
}

TEST_F(BrandTool, InspectHidesEveryNameTheViewerTakesForThePassword) {
  // The viewer's lookup folds case beyond ASCII: U+017F LONG S folds to "s".
  for (const char* name : {"PASSWORD", "Password", "pa\xC5\xBF\xC5\xBFword"}) {
    SCOPED_TRACE(name);
    std::vector<Setting> settings = DefaultSettings("manual.pdf");
    settings.erase(std::remove_if(settings.begin(), settings.end(),
                                  [](const Setting& s) { return s.name == "password"; }),
                   settings.end());
    settings.push_back({name, Value::Text("Zq-secret-7")});
    WriteFile(Path("Branded"), Assemble(SampleImage(), SampleDocument(), settings));
    SettingsStore store;
    posix::PosixFiles files;
    LoadSettingsBlock(files, Path("Branded"), store);
    ASSERT_EQ(store.Read("Password"), Value::Text("Zq-secret-7"));

    const ToolRun text = Tool({"inspect", Path("Branded")});
    const ToolRun js = Tool({"inspect", "--json", Path("Branded")});
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(js.status, 0) << js.err;
    EXPECT_NE(text.out.find("\ttext\t(hidden)\n"), std::string::npos) << text.out;
    for (const ToolRun* r : {&text, &js}) {
      EXPECT_EQ((r->out + r->err).find("secret"), std::string::npos) << r->out;
    }
  }
}

TEST_F(BrandTool, TextListingIsOneLinePerSettingThenTheDocument) {
  const ToolRun build =
      Tool(BuildArgs({"--set", "opened=date:45292.75", "--set", "note=text:tab\there\\x"}));
  ASSERT_EQ(build.status, 0) << build.err;
  const ToolRun run = Tool({"inspect", Path("Branded")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t nl; (nl = run.out.find('\n', from)) != std::string::npos; from = nl + 1) {
    lines.push_back(run.out.substr(from, nl - from));
  }
  EXPECT_EQ(from, run.out.size()) << "the output ends with a newline";
  ASSERT_EQ(lines.size(), DefaultListing().size() + 3);
  EXPECT_EQ(lines[0], "protected\tint16\t0");
  EXPECT_EQ(lines[1], "password\ttext\t(hidden)");
  EXPECT_EQ(lines[2], "formcaption\ttext\tmanual");
  EXPECT_EQ(lines[3], "splashscreen\tbool\tFalse");
  EXPECT_EQ(lines[9], "splashurl\ttext\t");
  EXPECT_EQ(lines[11], "filesize\tint32\t" + std::to_string(DocumentSize()));
  // Dates as the stored day number; a tab or a backslash in a text cannot break the line.
  EXPECT_EQ(lines[19], "opened\tdate\t45292.75");
  EXPECT_EQ(lines[20], "note\ttext\ttab\\x09here\\\\x");
  EXPECT_EQ(lines[21], "document\tposition=" + std::to_string(ImageSize() + 1) +
                           "\tsize=" + std::to_string(DocumentSize()) + "\tinside=yes\tpdf=yes");
}

TEST_F(BrandTool, ADocumentThatIsNoPdfIsRefusedUnlessForced) {
  for (std::string_view content : {std::string_view("hello, not a PDF"), std::string_view(""),
                                   std::string_view("%PDF"), std::string_view(" %PDF-1.4")}) {
    SCOPED_TRACE(std::string(content));
    WriteFile(Path("other.bin"), content);
    const ToolRun refused = Tool(BuildArgs({}, "other.bin"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(Path("Branded")));

    const ToolRun forced = Tool(BuildArgs({"--force"}, "other.bin"));
    ASSERT_EQ(forced.status, 0) << forced.err;
    const ToolRun inspect = Tool({"inspect", "--json", Path("Branded")});
    const json got = json::parse(inspect.out);
    EXPECT_EQ(got["document"]["size"], content.size());
    EXPECT_EQ(got["document"]["inside"], true);
    EXPECT_EQ(got["document"]["pdf"], false);
    std::filesystem::remove(Path("Branded"));
  }
}

// A sparse document just large enough that the settings would start beyond 2147483647.
TEST_F(BrandTool, ATooLargeResultIsRefusedBeforeAnythingIsWritten) {
  WriteFile(Path("huge.pdf"), std::string_view("%PDF-1.4\n"));
  const auto record = static_cast<std::int64_t>(PackagerRecord().size());
  const std::int64_t limit = std::numeric_limits<std::int32_t>::max() - ImageSize() - record - 1;
  ASSERT_EQ(::truncate(Path("huge.pdf").c_str(), limit + 1), 0) << std::strerror(errno);
  const ToolRun run = Tool(BuildArgs({}, "huge.pdf"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("32-bit"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("Branded")));
}

TEST_F(BrandTool, WrongUsageExitsTwoWithAOneLineHint) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"build"},
      {"build", "--viewer", Path("viewer"), "--document", Path("manual.pdf")},
      BuildArgs({"--password", "on-the-command-line"}),
      BuildArgs({"--password-file", Path("password"), "--password-stdin"}),
      BuildArgs({"--set", "password=text:Zq-secret"}),
      BuildArgs({"--set", "PassWord=text:Zq-secret"}),
      BuildArgs({"--scrollbars", "left"}),
      BuildArgs({"--splash-size", "0x480"}),
      BuildArgs({"--splash-size", "640"}),
      BuildArgs({"--splash-size", "640x480x2"}),
      BuildArgs({"--set", "noequals"}),
      BuildArgs({"--set", "=text:x"}),
      BuildArgs({"--set", "x=text"}),
      BuildArgs({"--set", "x=float:1"}),
      BuildArgs({"--set", "x=int16:40000"}),
      BuildArgs({"--set", "x=int32:2147483648"}),
      BuildArgs({"--set", "x=int32:12abc"}),
      BuildArgs({"--set", "x=bool:yes"}),
      BuildArgs({"--set", "x=date:soon"}),
      BuildArgs({"--working-name", "../escape.pdf"}),
      BuildArgs({"--working-name", "a/b"}),
      BuildArgs({"--working-name", ".."}),
      {"inspect"},
      {"inspect", Path("viewer"), Path("viewer")},
      {"inspect", Path("viewer"), "--yaml"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string label;
    for (const std::string& a : args) label += a + " ";
    SCOPED_TRACE(label);
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("Branded")));
  }
}

TEST_F(BrandTool, HelpAndVersion) {
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("build"), std::string::npos);
  EXPECT_NE(help.out.find("inspect"), std::string::npos);
  const ToolRun buildHelp = Tool({"build", "--help"});
  EXPECT_EQ(buildHelp.status, 0);
  for (const char* option : {"--viewer", "--document", "--output", "--password-file",
                             "--password-stdin", "--set", "--force"}) {
    EXPECT_NE(buildHelp.out.find(option), std::string::npos) << option;
  }
  const ToolRun version = Tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(
      std::regex_match(version.out, std::regex("zarqenta-brand [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

// The reason and the number come from the viewer's own reader, read here in this process.
TEST_F(BrandTool, AFileThatCannotBeReadGivesReasonAndNumber) {
  ASSERT_EQ(Tool(BuildArgs({})).status, 0);
  const Bytes good = ReadFile(Path("Branded"));
  auto withTrailing = [&good](std::int32_t p) {
    Bytes b = good;
    const auto u = static_cast<std::uint32_t>(p);
    for (int i = 0; i < 4; ++i)
      b[b.size() - 4 + static_cast<std::size_t>(i)] = (u >> (8 * i)) & 0xFF;
    return b;
  };
  struct Case {
    const char* name;
    std::optional<Bytes> content;  // none: no such file
  };
  const Case cases[] = {
      {"missing", std::nullopt},
      {"four-zeros", Bytes(4, 0)},
      {"short", Bytes{1, 2}},
      {"points-at-the-image", withTrailing(1)},
      {"points-past-the-end", withTrailing(static_cast<std::int32_t>(good.size()) + 100)},
      {"negative", withTrailing(-5)},
      {"cut-short", Bytes(good.begin(), good.end() - 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    if (c.content) WriteFile(path, *c.content);
    int number = 0;
    std::string reason;
    try {
      posix::PosixFiles files;
      SettingsStore store;
      LoadSettingsBlock(files, path, store);
    } catch (const Failure& f) {
      number = f.Number();
      reason = f.Description();
    }
    ASSERT_NE(number, 0) << "the reader loads it";
    if (c.content) {
      EXPECT_EQ(number, err::kInvalidFormat);
    } else {
      EXPECT_EQ(number, err::kFileNotFound);
    }
    for (bool json : {false, true}) {
      const ToolRun run = json ? Tool({"inspect", "--json", path}) : Tool({"inspect", path});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "zarqenta-brand: " + path + ": " + reason + " (error " +
                             std::to_string(number) + ")\n");
    }
  }
}

TEST_F(BrandTool, OutputIsReplacedWholeOrNotAtAll) {
  // An older file at the output path is replaced.
  WriteFile(Path("Branded"), std::string(100000, 'x'));
  ASSERT_EQ(Tool(BuildArgs({})).status, 0);
  EXPECT_EQ(BuildAndInspect({})["settings"], DefaultListing());
  EXPECT_LT(std::filesystem::file_size(Path("Branded")), 100000u);

  // A failure after the temporary file was made removes it (TearDown checks the folder).
  std::filesystem::create_directory(Path("folder"));
  WriteFile(Path("folder") + "/keep", std::string_view("kept"));
  std::vector<std::string> intoFolder = BuildArgs({});
  intoFolder[6] = Path("folder");
  const ToolRun run = Tool(intoFolder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(Path("folder")), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(Path("folder") + "/keep"), "kept");

  // Inputs that cannot be read.
  for (const char* missing : {"no-viewer", "no-document"}) {
    std::vector<std::string> args = BuildArgs({});
    args[std::string_view(missing) == "no-viewer" ? 2 : 4] = Path(missing);
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 1) << missing;
    EXPECT_NE(r.err.find(Path(missing)), std::string::npos) << r.err;
  }
  std::vector<std::string> noFolder = BuildArgs({});
  noFolder[6] = Path("no/such/folder/out");
  EXPECT_EQ(Tool(noFolder).status, 1);
}

}  // namespace
}  // namespace zarqenta::brand

#pragma once

// zarqenta-brand run as a program: the stand-in viewer and document it brands, and a fixture
// that starts the tool in a folder of its own and gives its status and what it printed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/chunk_digests.h"
#include "brand/writer.h"
#include "posix/sodium_cryptography.h"
#include "support/test_helpers.h"
#include "support/viewer_elf.h"

extern char** environ;

namespace zarqenta::brand {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

inline std::string ReadText(const std::string& path) {
  const Bytes b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

// Every byte value, in a document that starts and ends as a PDF does: its last lines are the
// cross-reference, the trailer and the startxref that points at it.
inline Bytes SampleDocument() {
  Bytes doc = {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'};
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) doc.push_back(static_cast<std::uint8_t>(b));
  }
  const std::string xref = std::to_string(doc.size() + 1);
  for (char c : "\nxref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\nstartxref\n" + xref +
                    "\n%%EOF\r\n") {
    doc.push_back(static_cast<std::uint8_t>(c));
  }
  return doc;
}

// A viewer image of 1000 bytes that carries the format note of this viewer format.
inline Bytes SampleImage() {
  return viewer_elf::ViewerElf();
}

// The process's file mode creation mask for a while; the tool started meanwhile takes it over.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// Everything below a folder, links not followed: each entry's kind and its bytes (a file), its
// target (a link) or nothing (anything else).
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    const auto status = entry.symlink_status();
    if (std::filesystem::is_regular_file(status)) {
      all[path] = "file:" + ReadText(path);
    } else if (std::filesystem::is_symlink(status)) {
      all[path] = "link:" + std::filesystem::read_symlink(entry.path()).string();
    } else {
      all[path] = "other:" + std::to_string(static_cast<int>(status.type()));
    }
  }
  return all;
}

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

  // The text with every "{dir}" as the folder's path.
  std::string Expand(std::string text) const {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
      text.replace(at, 5, dir_.Path());
    }
    return text;
  }

  // Empties the folder and makes the files SetUp makes.
  void Reset() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      std::filesystem::remove_all(entry.path());
    }
    SetUp();
  }

  // Starts the tool with its standard streams on files; `input` is its standard input. With a
  // file size limit the tool runs under it, SIGXFSZ ignored, so that a write beyond it fails
  // with EFBIG; `keepOpen`, when given, is its descriptor 3 until it ends; `standardInput`,
  // when given, is its standard input in place of `input` (a pipe, a terminal).
  pid_t Start(const std::vector<std::string>& args, std::string_view input = {},
              std::optional<rlim_t> fileSizeLimit = std::nullopt, int keepOpen = -1,
              int standardInput = -1) const {
    WriteFile(io_ / "in", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = io_ / "in", out = io_ / "out", err = io_ / "err";
    if (standardInput >= 0) {
      posix_spawn_file_actions_adddup2(&actions, standardInput, 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (keepOpen >= 0) posix_spawn_file_actions_adddup2(&actions, keepOpen, 3);
    std::vector<std::string> all = {ZARQENTA_BRAND_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child takes the limit and the ignored signal over; this process has both back at once.
    struct rlimit oldLimit {};
    struct sigaction oldAction {};
    if (fileSizeLimit) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGXFSZ, &ignore, &oldAction);
      ::getrlimit(RLIMIT_FSIZE, &oldLimit);
      const struct rlimit limit = {*fileSizeLimit, oldLimit.rlim_max};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, ZARQENTA_BRAND_TOOL, &actions, nullptr, argv.data(), environ);
    if (fileSizeLimit) {
      ::setrlimit(RLIMIT_FSIZE, &oldLimit);
      ::sigaction(SIGXFSZ, &oldAction, nullptr);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << ZARQENTA_BRAND_TOOL << ": " << std::strerror(rc);
      return -1;
    }
    return pid;
  }

  // Waits for the tool to end and gives its status and what it printed.
  ToolRun Finish(pid_t pid) const {
    ToolRun run;
    if (pid < 0) return run;
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    run.out = ReadText(io_ / "out");
    run.err = ReadText(io_ / "err");
    return run;
  }

  // Runs the tool to its end.
  ToolRun Tool(const std::vector<std::string>& args, std::string_view input = {}) const {
    return Finish(Start(args, input));
  }

  std::vector<std::string> BuildArgs(const std::vector<std::string>& more,
                                     std::string_view document = "manual.pdf") const {
    std::vector<std::string> args = {"build",        "--viewer", Path("viewer"), "--document",
                                     Path(document), "--output", Path("Branded")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Builds a new output, expecting success and the summary line, and gives what inspect --json
  // reads back.
  json BuildAndInspect(const std::vector<std::string>& more) const {
    std::filesystem::remove(Path("Branded"));
    const ToolRun build = Tool(BuildArgs(more));
    EXPECT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(build.out.rfind("wrote " + Path("Branded") + ": ", 0), 0u) << build.out;
    EXPECT_EQ(build.out.find('\n'), build.out.size() - 1) << build.out;
    const ToolRun inspect = Tool({"inspect", Path("Branded"), "--json"});
    EXPECT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_EQ(inspect.err, "");
    return json::parse(inspect.out);
  }

  static std::int64_t ImageSize() { return static_cast<std::int64_t>(SampleImage().size()); }
  static std::int64_t DocumentSize() { return static_cast<std::int64_t>(SampleDocument().size()); }
  // The bytes before the document in what the tool writes: the image, padded to a page.
  static std::int64_t DocumentStart() { return brand::DocumentStart(ImageSize()); }

  // What a build without options writes, in ring order, as inspect --json shows it.
  static json DefaultListing() { return WithDigests(ConfiguredListing()); }

  // The digests a build writes last of the sample viewer and document as the tool writes them:
  // 32-byte BLAKE2b digests of the viewer image padded to the document's start and of the
  // document, base64, then the document's chunk size and its chunks' digests.
  static json WithDigests(json listing) {
    posix::SodiumCryptography crypto;
    auto digest = [&](const Bytes& bytes) {
      const auto hash = crypto.StartContentHash();
      hash->Update(bytes);
      return posix::SodiumCryptography::Base64(hash->Final());
    };
    Bytes prefix = SampleImage();
    prefix.resize(static_cast<std::size_t>(DocumentStart()), 0);
    listing.push_back({{"name", "viewerdigest"}, {"type", "text"}, {"value", digest(prefix)}});
    listing.push_back(
        {{"name", "documentdigest"}, {"type", "text"}, {"value", digest(SampleDocument())}});
    std::vector<Cryptography::ContentDigest> chunks;
    ChunkHasher hasher(
        crypto, kDocumentChunkBytes,
        [&chunks](std::int64_t, const Cryptography::ContentDigest& d) { chunks.push_back(d); });
    hasher.Update(SampleDocument());
    hasher.Finish();
    listing.push_back(
        {{"name", "documentchunksize"}, {"type", "int32"}, {"value", kDocumentChunkBytes}});
    listing.push_back({{"name", "documentchunkdigests"},
                       {"type", "text"},
                       {"value", posix::SodiumCryptography::Base64(ChunkListBytes(chunks))}});
    return listing;
  }

  // The entries before the digests.
  static json ConfiguredListing() {
    auto entry = [](const char* name, const char* type, json value) {
      return json{{"name", name}, {"type", type}, {"value", std::move(value)}};
    };
    const std::int64_t position = DocumentStart() + 1;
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

}  // namespace zarqenta::brand

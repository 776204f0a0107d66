// A build's document digests as the parallel path writes them, read back by inspect, and builds
// that fail midway through the document: each leaves no output and no temporary file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "base/base64.h"
#include "base/chunk_digests.h"
#include "brand/build.h"
#include "brand/listing.h"
#include "brand/tool_error.h"
#include "native_platform.h"
#include "support/temp_folder.h"
#include "support/viewer_elf.h"

namespace zarqenta::brand {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::TempFolder;
using testing_support::WriteFile;

Bytes Noise(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

class BuildDigests : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir_ / "viewer", viewer_elf::ViewerElf()); }

  // Only the inputs are left in the folder: no output, no temporary file.
  void ExpectOnlyInputs() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "viewer" || name == "document") << "left behind: " << name;
    }
  }

  BuildOptions Options() const {
    BuildOptions o;
    o.viewer = dir_ / "viewer";
    o.document = dir_ / "document";
    o.output = dir_ / "Branded";
    o.notPdf = true;  // any bytes: the digests are what is tested
    o.quiet = true;
    return o;
  }

  TempFolder dir_;
  native::PlatformCryptography crypto_;
};

std::string SettingText(const Inspection& inspection, std::string_view name) {
  for (const SettingsEntry& e : inspection.entries) {
    if (e.name == name) return e.value.AsText();
  }
  ADD_FAILURE() << "no setting " << name;
  return {};
}

TEST_F(BuildDigests, WrittenDigestsAreTheSequentialOnes) {
  const std::size_t chunk = static_cast<std::size_t>(kDocumentChunkBytes);
  struct Case {
    const char* name;
    std::size_t size;
  };
  const Case cases[] = {{"empty", 0},
                        {"one byte", 1},
                        {"exactly one chunk", chunk},
                        {"one chunk and a byte", chunk + 1},
                        {"many chunks over several pieces", 37 * chunk + 12345}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes document = Noise(c.size);
    WriteFile(dir_ / "document", document);
    std::filesystem::remove(dir_ / "Branded");
    (void)Build(Options(), crypto_, {});

    const auto whole = crypto_.StartContentHash();
    whole->Update(document);
    std::vector<Cryptography::ContentDigest> chunks;
    ChunkHasher hasher(
        crypto_, kDocumentChunkBytes,
        [&](std::int64_t, const Cryptography::ContentDigest& d) { chunks.push_back(d); });
    hasher.Update(document);
    hasher.Finish();

    const Inspection inspection = InspectFile(dir_ / "Branded");
    EXPECT_EQ(SettingText(inspection, "documentdigest"),
              native::PlatformCryptography::Base64(whole->Final()));
    EXPECT_EQ(SettingText(inspection, "documentchunkdigests"),
              native::PlatformCryptography::Base64(ChunkListBytes(chunks)));
    EXPECT_EQ(inspection.protection.documentDigest, "ok");
    ASSERT_TRUE(inspection.protection.chunks);
    EXPECT_EQ(inspection.protection.chunks->state, "ok");
    EXPECT_EQ(inspection.protection.chunks->count, static_cast<std::int64_t>(chunks.size()));
  }
}

// Sizes in MiB, well above the pieces the build reads at a time (and the progress it reports),
// whatever the chunk size.
constexpr std::int64_t kMiB = std::int64_t{1} << 20;

TEST_F(BuildDigests, AFailureMidwayThroughTheDocumentLeavesNothing) {
  const std::int64_t size = 40 * kMiB + 7;
  struct Case {
    const char* name;
    bool cancel;  // else the document is cut short
  };
  for (const Case c : {Case{"the document got shorter", false}, Case{"cancelled", true}}) {
    SCOPED_TRACE(c.name);
    WriteFile(dir_ / "document", Noise(static_cast<std::size_t>(size)));
    BuildHooks hooks;
    bool acted = false;
    hooks.progress = [&](std::int64_t written, std::int64_t) {
      // Once the first pieces of the document are written, well before its end.
      if (written < 12 * kMiB || acted) return true;
      acted = true;
      if (c.cancel) return false;
      std::filesystem::resize_file(dir_ / "document", 20 * kMiB);
      return true;
    };
    if (c.cancel) {
      EXPECT_THROW(Build(Options(), crypto_, hooks), BuildCancelled);
    } else {
      try {
        (void)Build(Options(), crypto_, hooks);
        ADD_FAILURE() << "the build went through";
      } catch (const ToolError& e) {
        EXPECT_EQ(std::string(e.what()),
                  dir_ / "document" + ": the file got shorter while it was being read");
      }
    }
    EXPECT_TRUE(acted);
    ExpectOnlyInputs();
  }
}

// A full disk, as a file size limit the build meets inside the document: run in a child process,
// which alone takes the limit, and tells what it failed with through a pipe.
TEST_F(BuildDigests, AFullDiskMidwayThroughTheDocumentLeavesNothing) {
  WriteFile(dir_ / "document", Noise(static_cast<std::size_t>(30 * kMiB)));
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ends[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {rlim_t{10} << 20, rlim_t{10} << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string told = "the build went through";
    try {
      (void)Build(Options(), crypto_, {});
    } catch (const std::exception& e) {
      told = e.what();
    }
    (void)!::write(ends[1], told.data(), told.size());
    ::_exit(0);
  }
  ::close(ends[1]);
  std::string told;
  char buffer[512];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) told.append(buffer, n);
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(told.find(": write failed: File too large"), std::string::npos) << told;
  ExpectOnlyInputs();
}

}  // namespace
}  // namespace zarqenta::brand

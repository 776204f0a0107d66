// Fuzzes reading a whole branded file as the program does: the input is written to a file,
// loaded with LoadSettingsBlock through a host whose own file it is, and when it loads, a
// carried splash page and the signature are checked, an encrypted document is unlocked with
// the fuzz password, and the document is extracted with ExtractDocument into a private working
// folder. Only numbered Failures may come out; an extraction that succeeds must leave
// exactly the region that FileSize and FilePosition name in the working copy.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/failure.h"
#include "base/files.h"
#include "base/host.h"
#include "base/settings_table.h"
#include "container/content_digests.h"
#include "container/embedded_page.h"
#include "container/encrypted_document.h"
#include "container/extraction.h"
#include "container/signature.h"
#include "fuzz/fast_key_cryptography.h"
#include "posix/posix_files.h"
#include "posix/runtime_folders.h"
#include "posix/sodium_cryptography.h"
#include "posix/working_folders.h"
#include "support/temp_folder.h"

namespace {

// A private folder for the life of the fuzzing process, removed with everything in it at its
// end: the input file and the working folder.
class Scratch {
 public:
  Scratch() : input_(folder_ / "input"), work_(folder_ / "work/") {}
  const std::string& Input() const { return input_; }
  const std::string& Work() const { return work_; }

 private:
  zarqenta::testing_support::TempFolder folder_{"zarqenta-fuzz"};
  std::string input_;
  std::string work_;
};

// The file system of one input: its own file is the input, its working folder the scratch one.
class FuzzHost : public zarqenta::FileSystem {
 public:
  explicit FuzzHost(const Scratch& scratch) : scratch_(scratch) {}
  zarqenta::Files& FileTable() override { return files_; }
  std::string OwnFilePath() override { return scratch_.Input(); }
  std::string WorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override {
    return zarqenta::posix::IdentityFolder({scratch_.Work()}, identity, bytesNeeded);
  }
  std::string MemoryWorkingFolder(std::string_view identity, std::int64_t bytesNeeded) override {
    return WorkingFolder(identity, bytesNeeded);
  }
  void RemoveLeftCopies() override { throw std::logic_error("the extraction cleared folders"); }
  void DeleteAtAbnormalEnd(const std::string&) override {}
  // A copy that fails part-way is deleted again.
  void DeleteFile(const std::string& path) override { zarqenta::posix::DeleteFile(path); }

 private:
  const Scratch& scratch_;
  zarqenta::posix::PosixFiles files_;
};

// Empties the working folder, so the working copies of earlier inputs (named by their
// Exename) neither pile up nor meet a later input.
void EmptyWorkingFolder(const Scratch& scratch) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Work(), ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The fuzzing process reuses one scratch folder for every input.
  static Scratch scratch;
  zarqenta::testing_support::WriteFile(scratch.Input(), data, size);

  FuzzHost host(scratch);
  zarqenta::DocumentState state;
  try {
    zarqenta::LoadSettingsBlock(host, state);
  } catch (const zarqenta::Failure&) {
    return 0;
  }
  static zarqenta::fuzzing::FastKeyCryptography crypto;
  // A carried splash page is checked as the start checks it: it is sound or fails by number.
  try {
    zarqenta::CheckEmbeddedPage(host, crypto, state);
  } catch (const zarqenta::Failure&) {
  }
  // A file whose signature entry is there but does not hold is refused before anything is
  // written, as the start refuses it; one that holds goes on.
  try {
    zarqenta::Files& files = host.FileTable();
    files.Open(zarqenta::kOwnFile, host.OwnFilePath(), zarqenta::FileMode::Read);
    zarqenta::FileGuard own(files, zarqenta::kOwnFile);
    if (zarqenta::CheckSignature(files, zarqenta::kOwnFile, crypto, state.settings,
                                 state.settingsBlock, files.Length(zarqenta::kOwnFile))
            .state == zarqenta::SignatureState::Fails) {
      return 0;
    }
  } catch (const zarqenta::Failure&) {
    return 0;
  }
  // The identity is the start's business; the extraction takes it as given.
  state.identity = "0123456789abcdef0123456789abcdef";
  // An encrypted document is unlocked as the password gate unlocks it, then decrypted by the
  // extraction; either may fail only by number, and a failed decryption leaves nothing.
  if (zarqenta::IsEncrypted(state.settings)) {
    try {
      zarqenta::Files& files = host.FileTable();
      files.Open(zarqenta::kOwnFile, host.OwnFilePath(), zarqenta::FileMode::Read);
      zarqenta::FileGuard own(files, zarqenta::kOwnFile);
      const zarqenta::DocumentRegion region =
          zarqenta::DocumentRegionOf(state.settings, files.Length(zarqenta::kOwnFile));
      const zarqenta::EncryptionParameters parameters =
          zarqenta::EncryptionOf(state.settings, region.size);
      state.unlocked = zarqenta::UnlockDocument(
          files, zarqenta::kOwnFile, crypto, parameters, region,
          zarqenta::Secret(zarqenta::fuzzing::kFuzzPassword),
          zarqenta::StoredDigest(state.settings, zarqenta::setting::kDocumentDigest));
    } catch (const zarqenta::Failure&) {
      return 0;
    }
    if (!state.unlocked) return 0;
    try {
      zarqenta::ExtractDocument(host, crypto, state);
    } catch (const zarqenta::Failure&) {
      std::error_code ec;
      const std::string folder = scratch.Work() + state.identity;
      if (std::filesystem::exists(folder, ec) && !std::filesystem::is_empty(folder, ec)) {
        __builtin_trap();
      }
      EmptyWorkingFolder(scratch);
      return 0;
    }
    EmptyWorkingFolder(scratch);
    return 0;
  }

  std::string copyPath;
  try {
    zarqenta::ExtractDocument(host, crypto, state);
    copyPath = state.workingCopyPath;
  } catch (const zarqenta::Failure&) {
    EmptyWorkingFolder(scratch);
    return 0;
  }
  // The extraction succeeded, so the region lies inside the input and the working copy is
  // exactly it. (An empty region may name any position from 1 on.)
  const std::int64_t length = state.settings.Read("FileSize").ToInt32();
  const std::int64_t position = state.settings.Read("FilePosition").ToInt32();
  if (position < 1 || length < 0 ||
      (length > 0 && position - 1 + length > static_cast<std::int64_t>(size))) {
    __builtin_trap();
  }
  const std::vector<std::uint8_t> copied = zarqenta::testing_support::ReadFile(copyPath);
  const std::vector<std::uint8_t> region =
      length == 0
          ? std::vector<std::uint8_t>()
          : std::vector<std::uint8_t>(data + (position - 1), data + (position - 1) + length);
  if (copied != region) __builtin_trap();
  // A copy checked against its whole digest was checked a chunk at a time too, when the file
  // stores chunk digests: each of its chunks holds.
  if (zarqenta::StoredDigest(state.settings, zarqenta::setting::kDocumentDigest)) {
    if (const std::optional<zarqenta::ChunkDigests> chunks =
            zarqenta::StoredChunkDigests(state.settings, length)) {
      for (std::int64_t i = 0; i < static_cast<std::int64_t>(chunks->digests.size()); ++i) {
        const std::span<const std::uint8_t> chunk = std::span<const std::uint8_t>(copied).subspan(
            static_cast<std::size_t>(chunks->ChunkStart(i)),
            static_cast<std::size_t>(chunks->ChunkLength(i)));
        if (!zarqenta::ChunkHolds(crypto, *chunks, i, chunk)) __builtin_trap();
      }
    }
  }
  EmptyWorkingFolder(scratch);
  return 0;
}

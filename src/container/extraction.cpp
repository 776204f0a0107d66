#include "container/extraction.h"

#include <cstdint>

#include "base/failure.h"
#include "base/file_name.h"
#include "base/files.h"
#include "base/names.h"
#include "container/content_digests.h"
#include "container/encrypted_document.h"
#include "container/identity.h"
#include "container/settings_block.h"

namespace zarqenta {

void LoadSettingsBlock(FileSystem& fs, DocumentState& state) {
  std::vector<std::uint8_t> block = ReadSettingsBlock(fs.FileTable(), fs.OwnFilePath());
  state.settings.Replace(block);
  state.settingsBlock = std::move(block);
}

DocumentState ReadStartSettings(Files& files, const std::string& ownFile) {
  DocumentState state;
  try {
    std::vector<std::uint8_t> block = ReadSettingsBlock(files, ownFile);
    state.settings.Replace(block);
    state.settingsBlock = std::move(block);
  } catch (const Failure& failure) {
    state.settings = SettingsStore();
    state.settingsBlock.clear();
    state.settingsFailure = failure;
  }
  return state;
}

DocumentState ReadStartSettings(FileSystem& fs) {
  return ReadStartSettings(fs.FileTable(), fs.OwnFilePath());
}

DocumentRegion DocumentRegionOf(const SettingsStore& settings, std::int64_t fileLength) {
  DocumentRegion region;
  region.size = settings.Read(setting::kDocumentSize).ToInt32();
  region.position = settings.Read(setting::kDocumentPosition).ToInt32();
  if (region.size < 0) throw Failure(err::kInvalidCall);
  if (region.position < 1) throw Failure(err::kBadRecordNumber);
  if (region.position - 1 > fileLength || region.size > fileLength - (region.position - 1)) {
    throw Failure(err::kInputPastEnd);
  }
  return region;
}

void IdentifyFile(FileSystem& fs, Cryptography& crypto, DocumentState& state) {
  Files& files = fs.FileTable();
  files.Open(kOwnFile, fs.OwnFilePath(), FileMode::Read);
  FileGuard own(files, kOwnFile);
  const DocumentRegion region = DocumentRegionOf(state.settings, files.Length(kOwnFile));
  state.identity = FileIdentity(files, kOwnFile, crypto, state.settingsBlock, region);
}

void ExtractDocument(FileSystem& fs, Cryptography& crypto, DocumentState& state) {
  // Set before any file is opened, so the name is kept whatever fails later. It comes from the
  // file being read: it must name a file inside the working-copy folder and nothing else.
  state.workingCopyName = state.settings.Read(setting::kWorkingName).ToText();
  if (!IsPlainFileName(state.workingCopyName)) throw Failure(err::kBadFileName);
  Files& files = fs.FileTable();
  files.Open(kOwnFile, fs.OwnFilePath(), FileMode::Read);
  FileGuard own(files, kOwnFile);
  // The whole region must lie inside the own file, and what is known of its content must be
  // sound; this is found out before the working copy is touched.
  const DocumentRegion region = DocumentRegionOf(state.settings, files.Length(kOwnFile));
  const std::optional<Cryptography::ContentDigest> expected =
      StoredDigest(state.settings, setting::kDocumentDigest);
  std::optional<ChunkDigests> chunks = StoredChunkDigests(state.settings, region.size);
  const bool encrypted = IsEncrypted(state.settings);
  std::optional<EncryptionParameters> parameters;
  if (encrypted) {
    parameters = EncryptionOf(state.settings, region.size);
    // Only a password opens it; never anything else.
    if (!state.unlocked) throw Failure(err::kInvalidCall);
  }
  const std::string path =
      (encrypted ? fs.MemoryWorkingFolder(state.identity, parameters->plainSize)
                 : fs.WorkingFolder(state.identity, region.size)) +
      state.workingCopyName;
  files.Open(kWorkingCopy, path, FileMode::Write);
  // Open and locked: from here on the copy is ours, and goes however the process ends.
  fs.DeleteAtAbnormalEnd(path);
  try {
    if (encrypted) {
      const std::shared_ptr<UnlockedDocument> unlocked = std::move(state.unlocked);
      DecryptDocument(files, *unlocked, *parameters, region, expected);
      files.SetLength(kWorkingCopy, parameters->plainSize);
      files.ShareLock(kWorkingCopy);
    } else {
      DigestCheck check;
      if (expected) {
        check.hash = crypto.StartContentHash();
        check.expected = *expected;
      }
      if (chunks) {
        check.chunks = std::make_shared<const ChunkDigests>(std::move(*chunks));
        check.crypto = &crypto;
      }
      // Copied in bounded memory, whatever the document's size; perhaps in the background.
      fs.FillWorkingCopy(path, region.position, region.size, std::move(check));
    }
  } catch (const Failure&) {
    // Nothing half-written stays behind.
    try {
      fs.DeleteFile(path);
    } catch (const Failure&) {
    }
    files.Close(kWorkingCopy);
    throw;
  }
  state.workingCopyPath = path;
  // A plain copy holds the region's bytes, and the platform may still be writing it: the
  // document is read from the region. A decrypted copy is the only place of its plain text.
  if (encrypted) {
    state.shownFrom = DocumentFile{path};
  } else {
    state.shownFrom = region;
  }
  state.workingCopyHeld = true;
}

void DeleteWorkingCopy(FileSystem& fs, DocumentState& state) {
  if (state.workingCopyPath.empty()) return;
  fs.StopFillingWorkingCopy();
  try {
    fs.DeleteFile(state.workingCopyPath);
  } catch (const Failure& failure) {
    if (failure.Number() != err::kFileNotFound) throw;
  }
  if (state.workingCopyHeld) {
    fs.FileTable().Close(kWorkingCopy);
    state.workingCopyHeld = false;
  }
}

}  // namespace zarqenta

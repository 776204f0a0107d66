#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/document_control.h"
#include "base/failure.h"
#include "container/settings_store.h"

namespace zarqenta {

struct UnlockedDocument;

// What a run knows of the document its file carries. The start-up window and the viewer share
// it. The settings block is read and decoded once, where the run starts (ReadStartSettings in
// extraction.h), and the store handed on: neither window reads the block again.
struct DocumentState {
  SettingsStore settings;
  std::vector<std::uint8_t> settingsBlock;  // the block's bytes as the file holds them
  std::optional<Failure> settingsFailure;  // why the start could not read them; the launch tells it
  std::string identity;                    // FileIdentity, once the settings are read
  std::string workingCopyName;             // set from Exename by ExtractDocument
  std::string workingCopyPath;             // set by ExtractDocument once the copy is made
  // Where the viewer reads the document, set with workingCopyPath: the own file's region the
  // copy is filled from, or the copy itself when it is decrypted.
  DocumentSource shownFrom;
  // The short fingerprint of the publisher key whose signature holds (startup/seen_publishers.h);
  // empty for an unsigned file.
  std::string signedBy;
  bool workingCopyHeld = false;  // the copy is open as file number 2, and so locked
  // An encrypted document the password opened, until ExtractDocument has decrypted it.
  std::shared_ptr<UnlockedDocument> unlocked;
};

}  // namespace zarqenta

#pragma once

#include <cstdint>
#include <string>

#include "base/host.h"
#include "container/document_state.h"

namespace zarqenta {

// Loads the settings block of the program's own file into the state's store, keeping its bytes.
void LoadSettingsBlock(FileSystem& files, DocumentState& state);

// The state a run starts from: the settings block of the file at `ownFile` read and decoded once,
// its store and its bytes, or the failure that stopped the reading (settingsFailure, which the
// launch sequence tells as its first step). Never fails itself.
DocumentState ReadStartSettings(Files& files, const std::string& ownFile);
// The same for the host's own file.
DocumentState ReadStartSettings(FileSystem& files);

// The document's region as FilePosition and FileSize give it, checked to lie wholly inside a
// file of `fileLength` bytes: a negative size fails with 5, a position below 1 with 63, a region
// past the end with 62.
DocumentRegion DocumentRegionOf(const SettingsStore& settings, std::int64_t fileLength);

// Sets the state's identity (FileIdentity) from its settings and region.
void IdentifyFile(FileSystem& files, Cryptography& crypto, DocumentState& state);

// Copies the carried document to the working copy in the working folder of the file's identity
// and sets the working copy's name and path, and where the viewer reads the document
// (state.shownFrom: the region the copy is filled from; a decrypted copy itself). The copy stays
// open as file number 2 with a shared lock, from its creation until DeleteWorkingCopy, and is
// deleted should the process end abnormally meanwhile. A copy that fails part-way (a full disk: 61)
// is deleted again. A document with a DocumentDigest is checked against it as it is copied (321
// when it differs), and with chunk digests a chunk at a time too; the chunk digests are read
// (321 when damaged) before the copy is touched and handed to the fill (DigestCheck), for the
// reader of the region. An encrypted document must have been unlocked (state.unlocked): it is
// decrypted whole, into a folder held in memory only, before this returns; a chunk that fails then
// is 321, and the partial copy goes.
void ExtractDocument(FileSystem& files, Cryptography& crypto, DocumentState& state);

// Deletes the working copy and lets go of it. A copy already gone is what was wanted; any other
// failure to delete passes on.
void DeleteWorkingCopy(FileSystem& files, DocumentState& state);

}  // namespace zarqenta

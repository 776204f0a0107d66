#pragma once

// What the publisher's switches in the settings block let the reader do (names.h: AllowPrint,
// AllowCopy, Resume). A switch that is absent allows; one that is present allows only when it
// reads as true, so that a value the viewer can't read errs on the publisher's side.

#include "base/reader_keys.h"
#include "container/settings_store.h"

namespace zarqenta {

bool PrintAllowed(const SettingsStore& settings);
bool CopyAllowed(const SettingsStore& settings);
// The switches of the reader-key table (reader_keys.h) this file has on: what ForbiddingSwitch
// decides every gated action by.
ForbiddenByPublisher ForbiddenBy(const SettingsStore& settings);

// Whether the viewer opens the file where the reader left it and keeps the place at its close:
// the reader's preference allows it (`readerResumes`), the publisher did not switch it off, and
// for a file kept from eyes other than the reader's the publisher switched it on: an encrypted
// document (container/encrypted_document.h), and a file behind the password gate that stores
// its password in the file (container/protection.h), whose reading place would tell as much.
bool ResumeAllowed(const SettingsStore& settings, bool readerResumes);

}  // namespace zarqenta

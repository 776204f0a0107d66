#pragma once

// What the publisher's switches in the settings block let the reader do (names.h: AllowPrint,
// AllowCopy, Resume). A switch that is absent allows; one that is present allows only when it
// reads as true, so that a value the viewer can't read errs on the publisher's side.

#include "container/settings_store.h"

namespace zarqenta {

bool PrintAllowed(const SettingsStore& settings);
bool CopyAllowed(const SettingsStore& settings);

// Whether the document is kept from eyes other than the reader's: a file whose document is
// encrypted, or behind the password gate. Such a file resumes only when the publisher asks.
bool IsEncryptedDocument(const SettingsStore& settings);

// Whether the viewer opens the file where the reader left it and keeps the place at its close:
// the reader's preference allows it (`readerResumes`), the publisher did not switch it off, and
// for an encrypted document the publisher switched it on.
bool ResumeAllowed(const SettingsStore& settings, bool readerResumes);

}  // namespace zarqenta

#pragma once

#include "base/host.h"
#include "container/document_state.h"
#include "container/protection.h"
#include "container/settings_store.h"

namespace zarqenta {

// The password gate: whether the document may be shown. Off when Protected's leading number is
// not above 0; on, it asks with a masked prompt, and the typed entry must equal Password's text
// form exactly. The entry and the stored password are Secrets, compared by SameSecret (a time
// that depends only on their lengths) and wiped when the gate returns.
bool PasswordAccepted(Dialogs& dialogs, const SettingsStore& settings);

// The gate of an encrypted document (container/encrypted_document.h), whose parameters were
// checked: it asks with the same masked prompt, derives the key from the entry and opens the
// document's first chunk. True, with `state.unlocked` set, when it opens; nothing is written
// either way. A first chunk that does not open in a region that differs from its stored digest
// is damage (321), not a wrong password. The entry is a Secret, wiped once the key is derived and
// the chunk opened (or not).
bool EncryptedPasswordAccepted(FileSystem& files, Dialogs& dialogs, Cryptography& crypto,
                               DocumentState& state);

}  // namespace zarqenta

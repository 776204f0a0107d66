#include "startup/password_gate.h"

#include <string>

#include "base/names.h"
#include "base/secret.h"
#include "base/value.h"
#include "container/content_digests.h"
#include "container/encrypted_document.h"
#include "container/extraction.h"

namespace zarqenta {

namespace {

// The stored password's text form as the gate compares it, read where the store holds it, with
// no plain copy of a text: the store's first entry under the name, as Read finds it; none gives
// an empty one.
Secret StoredPassword(const SettingsStore& settings) {
  for (const SettingsEntry& entry : settings.Entries()) {
    if (!SameSettingName(entry.name, setting::kPassword)) continue;
    if (entry.value.Type() == ValueType::Text) return Secret(entry.value.AsText());
    // Another type (a number the publisher typed) compares as its text form.
    std::string text = entry.value.ToText();
    Secret expected(text);
    WipeMemory(text.data(), text.size());
    return expected;
  }
  return Secret();
}

}  // namespace

bool EncryptedPasswordAccepted(FileSystem& fileSystem, Dialogs& dialogs, Cryptography& crypto,
                               DocumentState& state) {
  Files& files = fileSystem.FileTable();
  files.Open(kOwnFile, fileSystem.OwnFilePath(), FileMode::Read);
  FileGuard own(files, kOwnFile);
  const DocumentRegion region = DocumentRegionOf(state.settings, files.Length(kOwnFile));
  const EncryptionParameters parameters = EncryptionOf(state.settings, region.size);
  // Wiped when it goes, however the unlocking ends.
  const Secret entry = dialogs.PasswordPrompt("Enter password:", "Password Required");
  state.unlocked = UnlockDocument(files, kOwnFile, crypto, parameters, region, entry,
                                  StoredDigest(state.settings, setting::kDocumentDigest));
  return state.unlocked != nullptr;
}

bool PasswordAccepted(Dialogs& dialogs, const SettingsStore& settings) {
  if (!IsProtected(settings)) return true;

  const Secret entry = dialogs.PasswordPrompt("Enter password:", "Password Required");
  const Secret expected = StoredPassword(settings);
  return SameSecret(entry, expected);
}

}  // namespace zarqenta

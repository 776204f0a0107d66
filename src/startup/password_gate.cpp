#include "startup/password_gate.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/names.h"
#include "base/secret_text.h"
#include "base/value.h"
#include "container/encrypted_document.h"
#include "container/extraction.h"

namespace zarqenta {

namespace {

// Whether the two texts are equal, byte for byte, in a time that depends only on the longer
// length: every position is looked at, with no early exit.
bool SameTextConstantTime(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    difference |= static_cast<unsigned>(x ^ y);
  }
  return difference == 0;
}

}  // namespace

bool EncryptedPasswordAccepted(Host& host, DocumentState& state) {
  Files& files = host.FileTable();
  files.Open(kOwnFile, host.OwnFilePath(), FileMode::Read);
  FileGuard own(files, kOwnFile);
  const DocumentRegion region = DocumentRegionOf(state.settings, files.Length(kOwnFile));
  const EncryptionParameters parameters = EncryptionOf(state.settings, region.size);
  std::string entry = host.InputPrompt("Enter password:", "Password Required", Echo::Masked);
  std::unique_ptr<UnlockedDocument> unlocked;
  try {
    unlocked = UnlockDocument(files, kOwnFile, host, parameters, region, entry);
  } catch (const Failure&) {
    WipeText(entry);
    throw;
  }
  WipeText(entry);
  state.unlocked = std::move(unlocked);
  return state.unlocked != nullptr;
}

bool PasswordAccepted(Dialogs& dialogs, const SettingsStore& settings) {
  if (!IsProtected(settings)) return true;

  std::string entry = dialogs.InputPrompt("Enter password:", "Password Required", Echo::Masked);
  Value stored = settings.Read(setting::kPassword);
  std::string expected = stored.ToText();
  const bool match = SameTextConstantTime(entry, expected);
  WipeText(entry);
  WipeText(expected);
  if (stored.Type() == ValueType::Text) {
    // `stored` is this function's own copy and not const, so its text may be wiped in place.
    WipeText(const_cast<std::string&>(stored.AsText()));
  }
  return match;
}

}  // namespace zarqenta

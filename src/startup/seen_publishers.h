#pragma once

// Trust on first use of a publisher's key, as ssh trusts a host's: the reader's state remembers
// under each publisher key the captions of the signed files opened under it (the window's
// caption and the document's own title, each a name the reader knows the file by). A later file
// that bears one of those names under another key, or unsigned, is pointed out to the reader
// before its document shows; it still opens. A name seen first is remembered under the key that
// signed it and stays there: a file of that name under another key is pointed out each time.
// Nothing is known of a name never seen signed, so the first file of a name is taken as it is.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/cryptography.h"
#include "base/host.h"
#include "container/settings_store.h"

namespace zarqenta {

// The names a file is known by to its reader: its caption and its document's title, the empty
// ones left out, each cut to kMostNameBytes.
std::vector<std::string> NamesOfFile(const SettingsStore& settings);

// The key as it is remembered: 64 lower-case hexadecimal digits.
std::string KeyText(std::span<const std::uint8_t, Cryptography::kPublicKeyBytes> key);

// The short form of a key's fingerprint (KeyFingerprint, what the tool's keygen and inspect
// print): its first four groups. Empty for a remembered key that is not KeyText's form.
std::string ShortFingerprint(Cryptography& crypto, std::span<const std::uint8_t> key);
std::string ShortFingerprint(Cryptography& crypto, std::string_view keyText);

// What opening a file comes to against what was seen before.
struct PublisherCheck {
  // What the reader is told before the document shows, when the file bears a name seen under
  // another key, or unsigned.
  std::optional<std::string> note;
  // What is remembered from now on; none when nothing changes.
  std::optional<std::vector<SeenPublisher>> remembered;
};

// `seen` as recalled (oldest first), the file's names and the key that signed it (KeyText;
// none for an unsigned file).
PublisherCheck CheckPublisher(Cryptography& crypto, std::vector<SeenPublisher> seen,
                              const std::vector<std::string>& names,
                              const std::optional<std::string>& key);

}  // namespace zarqenta

#pragma once

// A signed branded file: its settings block ends with a Signature entry, the base64 text of the
// publisher's Ed25519 public key (32 bytes) followed by a detached signature (64 bytes) of
// SignedMessage: the settings block serialized without that entry, which holds the digests of
// the viewer image, of the document's region (whole and a chunk at a time) and of an embedded
// splash page. The signature
// holds when it verifies under the key it names and those digests are the file's; it proves who
// made the file only to a reader who knows the publisher's key (zarqenta-brand inspect
// --verify), since anyone may sign with a key of their own or strip the entry.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/cryptography.h"
#include "base/files.h"
#include "container/settings_store.h"

namespace zarqenta {

struct StoredSignature {
  std::array<std::uint8_t, Cryptography::kPublicKeyBytes> publicKey{};
  std::array<std::uint8_t, Cryptography::kSignatureBytes> signature{};
};

// The Signature setting; none when there is none. Fails with 321 for one that is not the
// base64 text of a key and a signature.
std::optional<StoredSignature> SignatureOf(const SettingsStore& settings);

// The settings block as the encoder writes it without its last entry: the bytes before that
// entry, the header's length and the entry before it led back to the first. Fails with 321
// for a block that does not decode, or whose entries are not laid out in ring order.
std::vector<std::uint8_t> BlockWithoutLastEntry(std::span<const std::uint8_t> block);

// What a signature signs for a settings block serialized without its signature entry: a
// purpose string, then that block.
std::vector<std::uint8_t> MessageToSign(std::span<const std::uint8_t> unsignedBlock);

// What the signature signs, from a block whose last entry is the signature: a purpose string,
// then BlockWithoutLastEntry. Fails with 321 when the block's last entry is not the signature.
std::vector<std::uint8_t> SignedMessage(std::span<const std::uint8_t> block);

// What a file's signature comes to.
enum class SignatureState {
  Missing,  // no Signature entry: an unsigned file
  Holds,
  Fails,  // present, and the block or a signed part was changed (or it is malformed)
};
struct SignatureCheck {
  SignatureState state = SignatureState::Missing;
  std::optional<StoredSignature> signature;  // when it could be read
};

// Checks the signature of the open file `number` of `fileLength` bytes whose settings block is
// `block` (decoded into `settings`): the signature over the block, then the viewer digest over
// the bytes before the document and the splash page's digest over its region. The document's
// own digest is the copy's to check (it is signed with the block). Reads no byte of the
// document.
SignatureCheck CheckSignature(Files& files, int number, Cryptography& crypto,
                              const SettingsStore& settings, std::span<const std::uint8_t> block,
                              std::int64_t fileLength);

// The publisher key's fingerprint: 32 hexadecimal digits of its BLAKE2b digest, in groups of
// four.
std::string KeyFingerprint(Cryptography& crypto, std::span<const std::uint8_t> publicKey);

}  // namespace zarqenta

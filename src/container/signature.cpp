/*
 * Takes a publisher's signature out of the settings, rebuilds the bytes it was made over and
 * checks it against an open file. A signature can't cover itself, so the message is a purpose
 * string followed by the settings block with its last entry cut off and its ring closed again.
 * CheckSignature ties the steps together: the signature over the block comes first, then the
 * digests which that block carries. The helpers throw a Failure on malformed input, and
 * CheckSignature turns it into a state.
 */
#include "container/signature.h"

#include <algorithm>
#include <string_view>

#include "base/base64.h"
#include "base/failure.h"
#include "base/little_endian.h"
#include "base/names.h"
#include "container/content_digests.h"
#include "container/embedded_page.h"
#include "container/extraction.h"
#include "container/settings_block.h"

namespace zarqenta {

namespace {

// Part of the signed bytes, final newline included: changing one character makes existing
// signatures fail to verify.
constexpr std::string_view kSignaturePurpose = "zarqenta signed settings 1\n";
constexpr std::string_view kFingerprintPurpose = "zarqenta publisher key 1";
constexpr std::size_t kHeaderLength = 8;

[[noreturn]] void Damaged(const char* what) {
  throw Failure(err::kInvalidFormat, std::string("Invalid file format: ") + what);
}

}  // namespace

std::optional<StoredSignature> SignatureOf(const SettingsStore& settings) {
  const Value v = settings.Read(setting::kSignature);
  if (v.IsEmpty()) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes;
  // A value that is not text leaves `bytes` empty and so fails below just as bad base64 does.
  if (v.Type() == ValueType::Text) bytes = DecodeBase64(v.AsText());
  StoredSignature s;
  // Both arrays have a fixed size, so the exact length (32 + 64 = 96) must hold before the copies.
  if (!bytes || bytes->size() != s.publicKey.size() + s.signature.size()) {
    Damaged("the signature is not base64 of a key and a signature");
  }
  std::copy_n(bytes->begin(), s.publicKey.size(), s.publicKey.begin());
  std::copy(bytes->begin() + static_cast<std::ptrdiff_t>(s.publicKey.size()), bytes->end(),
            s.signature.begin());
  return s;
}

// Each entry holds, 8 bytes in, a signed 32-bit distance from its own start to the next entry's.
// With entries at 8, 40 and 100, the result is the first 100 bytes, the length at offset 4 becomes
// 100, and the entry at 40 gets -32, which leads back to 8.
std::vector<std::uint8_t> BlockWithoutLastEntry(std::span<const std::uint8_t> block) {
  const std::vector<SettingsEntry> entries = DecodeSettingsBlock(block);
  if (entries.empty()) Damaged("the settings block has no entries");
  // The decoder checked every offset; the ring is walked again for where each entry starts.
  std::vector<std::size_t> starts{kHeaderLength};
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::size_t at = starts.back();
    const std::int64_t next =
        static_cast<std::int64_t>(at) + static_cast<std::int32_t>(LittleEndianU32(block, at + 8));
    // Starts must rise strictly: only then does cutting at the last start remove that entry alone.
    if (next <= static_cast<std::int64_t>(at)) Damaged("the settings entries are out of order");
    starts.push_back(static_cast<std::size_t>(next));
  }
  const std::size_t last = starts.back();
  std::vector<std::uint8_t> out(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(last));
  PutLittleEndianU32(out, 4, static_cast<std::uint32_t>(last));
  // A block whose only entry is removed shrinks to its 8-byte header, with no link to close.
  if (starts.size() > 1) {
    const std::size_t before = starts[starts.size() - 2];
    PutLittleEndianU32(
        out, before + 8,
        static_cast<std::uint32_t>(-static_cast<std::int32_t>(before - kHeaderLength)));
  }
  return out;
}

std::vector<std::uint8_t> SignedMessage(std::span<const std::uint8_t> block) {
  const std::vector<SettingsEntry> entries = DecodeSettingsBlock(block);
  if (entries.empty() || !SameSettingName(entries.back().name, setting::kSignature)) {
    Damaged("the signature is not the settings block's last entry");
  }
  return MessageToSign(BlockWithoutLastEntry(block));
}

std::vector<std::uint8_t> MessageToSign(std::span<const std::uint8_t> unsignedBlock) {
  // Sized once and filled: GCC 12 at -O3 takes an insert that grows the vector for a write out
  // of bounds (-Warray-bounds).
  std::vector<std::uint8_t> message(kSignaturePurpose.size() + unsignedBlock.size());
  const auto rest = std::copy(kSignaturePurpose.begin(), kSignaturePurpose.end(), message.begin());
  std::copy(unsignedBlock.begin(), unsignedBlock.end(), rest);
  return message;
}

SignatureCheck CheckSignature(Files& files, int number, Cryptography& crypto,
                              const SettingsStore& settings, std::span<const std::uint8_t> block,
                              std::int64_t fileLength) {
  SignatureCheck check;
  try {
    // A malformed entry throws here, so the result is Fails with no signature in it.
    check.signature = SignatureOf(settings);
    if (!check.signature) return check;
    // Set before the checks, so that each early return below reports Fails.
    check.state = SignatureState::Fails;
    if (!crypto.SignatureHolds(SignedMessage(block), check.signature->signature,
                               check.signature->publicKey)) {
      return check;
    }
    const DocumentRegion document = DocumentRegionOf(settings, fileLength);
    // File positions count from 1: a document at 1001 has 1000 bytes before it.
    if (!DigestMatches(files, number, crypto, settings, setting::kViewerDigest, 1,
                       document.position - 1)) {
      return check;
    }
    // The document's digest is signed with the block; it must be there to be checked.
    if (!StoredDigest(settings, setting::kDocumentDigest)) return check;
    if (const std::optional<DocumentRegion> page = EmbeddedPageRegionOf(settings, fileLength)) {
      if (!DigestMatches(files, number, crypto, settings, setting::kEmbeddedPageDigest,
                         page->position, page->size)) {
        return check;
      }
    }
    check.state = SignatureState::Holds;
  } catch (const Failure&) {
    // A malformed signature or a part it names that can't be read: present, and it does not
    // hold.
    check.state = SignatureState::Fails;
  }
  return check;
}

std::string KeyFingerprint(Cryptography& crypto, std::span<const std::uint8_t> publicKey) {
  const std::span<const std::uint8_t> purpose(
      reinterpret_cast<const std::uint8_t*>(kFingerprintPurpose.data()),
      kFingerprintPurpose.size());
  const std::span<const std::uint8_t> parts[] = {purpose, publicKey};
  const std::string hex = DigestHex(crypto.GenericHash(parts));
  std::string out;
  // The colon goes before each group but the first, so 32 digits give 39 characters.
  for (std::size_t i = 0; i < hex.size(); i += 4) {
    if (i > 0) out += ':';
    out += hex.substr(i, 4);
  }
  return out;
}

}  // namespace zarqenta

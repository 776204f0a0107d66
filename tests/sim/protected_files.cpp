/*
 * Builds protected branded files in memory with real cryptography. SealDocument encrypts a
 * document and writes into the settings what a reader needs to derive the key again; its result
 * and those settings can then go to ProtectedBytes. There the region is set first, then the
 * digests, then the signature, because the signature covers the settings stored before it.
 * ProtectedBytes takes the settings by value, so the caller's list stays as it was.
 */
#include "sim/protected_files.h"

#include <algorithm>
#include <string>

#include "base/chunk_digests.h"
#include "base/names.h"
#include "container/encrypted_document.h"
#include "container/signature.h"
#include "posix/sodium_cryptography.h"
#include "sim/branded_files.h"

namespace zarqenta::sim {

namespace {

std::string DigestText(posix::SodiumCryptography& crypto, std::span<const std::uint8_t> bytes) {
  const auto hash = crypto.StartContentHash();
  hash->Update(bytes);
  return posix::SodiumCryptography::Base64(hash->Final());
}

}  // namespace

std::string DigestText(std::span<const std::uint8_t> bytes) {
  posix::SodiumCryptography crypto;
  return DigestText(crypto, bytes);
}

Bytes SealDocument(const Bytes& plain, std::string_view password,
                   std::vector<brand::Setting>& settings, Cryptography::KeyLimits limits) {
  posix::SodiumCryptography crypto;
  Bytes salt(Cryptography::kSaltBytes);
  crypto.RandomBytes(salt);
  const auto stream = crypto.StartEncryption(Secret(password), salt, limits);
  Bytes sealed;
  std::size_t done = 0;
  // The loop body runs at least once, so an empty document still gives one chunk marked as the
  // last. With 64 KiB chunks, 150000 bytes are sealed as 65536, 65536 and 18928; 131072 bytes give
  // two chunks, the second marked, with no empty third.
  do {
    const std::size_t n =
        std::min(static_cast<std::size_t>(kEncryptedChunkBytes), plain.size() - done);
    const Bytes chunk = stream->Seal({plain.data() + done, n}, done + n == plain.size());
    sealed.insert(sealed.end(), chunk.begin(), chunk.end());
    done += n;
  } while (done < plain.size());
  using posix::SodiumCryptography;
  brand::SetSetting(settings, setting::kProtected, Value::Int16(1));
  brand::SetSetting(settings, setting::kEncryption, Value::Text(std::string(kEncryptionScheme)));
  brand::SetSetting(settings, setting::kEncryptionVersion, Value::Int32(kEncryptionSchemeVersion));
  brand::SetSetting(settings, setting::kKeySalt, Value::Text(SodiumCryptography::Base64(salt)));
  // The key comes out the same only with the same salt and limits, so both travel in the file.
  brand::SetSetting(settings, setting::kKeyOperations,
                    Value::Int32(static_cast<std::int32_t>(limits.operations)));
  brand::SetSetting(settings, setting::kKeyMemory,
                    Value::Int32(static_cast<std::int32_t>(limits.memoryBytes)));
  brand::SetSetting(settings, setting::kChunkSize,
                    Value::Int32(static_cast<std::int32_t>(kEncryptedChunkBytes)));
  brand::SetSetting(settings, setting::kStreamHeader,
                    Value::Text(SodiumCryptography::Base64(stream->Header())));
  return sealed;
}

void SetChunkDigests(std::vector<brand::Setting>& settings, const Bytes& document) {
  posix::SodiumCryptography crypto;
  std::vector<Cryptography::ContentDigest> digests;
  ChunkHasher hasher(crypto, kDocumentChunkBytes,
                     [&digests](std::int64_t, const Cryptography::ContentDigest& digest) {
                       digests.push_back(digest);
                     });
  hasher.Update(document);
  hasher.Finish();
  brand::SetSetting(settings, setting::kDocumentChunkSize,
                    Value::Int32(static_cast<std::int32_t>(kDocumentChunkBytes)));
  brand::SetSetting(settings, setting::kDocumentChunkDigests,
                    Value::Text(posix::SodiumCryptography::Base64(ChunkListBytes(digests))));
}

Bytes ProtectedBytes(std::vector<brand::Setting> settings, const Bytes& document, bool digests,
                     const Secret& secretKey, bool chunkDigests) {
  posix::SodiumCryptography crypto;
  const Bytes image = SmallImage();
  // The position counts from 1: behind an image of 10 bytes the document starts at 11.
  brand::SetDocumentRegion(settings, static_cast<std::int64_t>(image.size()) + 1,
                           static_cast<std::int64_t>(document.size()));
  if (digests) {
    brand::SetSetting(settings, setting::kViewerDigest, Value::Text(DigestText(crypto, image)));
    brand::SetSetting(settings, setting::kDocumentDigest,
                      Value::Text(DigestText(crypto, document)));
    if (chunkDigests) SetChunkDigests(settings, document);
  }
  if (!secretKey.Empty()) {
    const auto publicKey = crypto.PublicKeyOf(secretKey);
    // The signature is made over the settings as they stand here and appended afterwards, so a
    // setting added later would not be covered by it.
    const auto signature =
        crypto.Sign(MessageToSign(brand::EncodeSettingsBlock(settings)), secretKey);
    // The public key comes first, then the signature: with Ed25519 32 + 64 = 96 bytes, or 128
    // Base64 characters.
    Bytes entry(publicKey.begin(), publicKey.end());
    entry.insert(entry.end(), signature.begin(), signature.end());
    settings.push_back({"signature", Value::Text(posix::SodiumCryptography::Base64(entry))});
  }
  return brand::Assemble(image, document, settings, false);
}

Bytes DocumentOfSize(std::size_t size) {
  Bytes out(size);
  // A fixed start value gives the same bytes in each run. It must not be zero, since the shifts
  // and XORs below would then yield zeros for ever.
  std::uint32_t x = 2463534242u;
  for (std::uint8_t& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  const std::string_view head = "%PDF-1.4\n";
  // A size below the nine bytes of the head takes just its beginning: 4 gives "%PDF".
  std::copy_n(head.begin(), std::min(head.size(), size), out.begin());
  return out;
}

}  // namespace zarqenta::sim

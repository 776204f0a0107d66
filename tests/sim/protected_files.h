#pragma once

// Real branded files with the protections the packaging tool writes, made the way it makes
// them: digests of the image and the document, an encrypted document, a signature. The key
// derivation uses the library's least limits so that the tests run fast.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/chunk_digests.h"
#include "base/cryptography.h"
#include "base/secret.h"
#include "brand/writer.h"

namespace zarqenta::sim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr Cryptography::KeyLimits kLeastLimits{Cryptography::kLeastKeyOperations,
                                                      Cryptography::kLeastKeyMemory};

// The document sealed as the tool sealed it before the chunk scheme (and as files made then
// keep it): a secret stream of 64 KiB chunks, the last one marked, from a key made from the
// password; the settings the viewer needs are added.
Bytes SealDocument(const Bytes& plain, std::string_view password,
                   std::vector<brand::Setting>& settings,
                   Cryptography::KeyLimits limits = kLeastLimits);

// The document sealed as the tool seals it now, in the chunk scheme: each 64 KiB chunk on its
// own (base/encrypted_chunks.h), one entry a chunk so that a test may move them about, from a
// key made from the password; the settings the viewer needs are added.
std::vector<Bytes> SealChunks(const Bytes& plain, std::string_view password,
                              std::vector<brand::Setting>& settings,
                              Cryptography::KeyLimits limits = kLeastLimits);
// The chunks one after the other, as the region holds them.
Bytes Joined(const std::vector<Bytes>& chunks);

// A branded file of the settings whose document is `document` behind SmallImage(), the
// region set, with ViewerDigest and DocumentDigest when `digests` (and the document's chunk
// digests in chunks of `chunkSize` too, the tool's unless told, unless `chunkDigests` is false: a
// file from before them), and signed last with the Ed25519 secret key when one is given.
Bytes ProtectedBytes(std::vector<brand::Setting> settings, const Bytes& document,
                     bool digests = true, const Secret& secretKey = {}, bool chunkDigests = true,
                     std::int64_t chunkSize = kDocumentChunkBytes);

// The chunk digests the tool stores of a document: DocumentChunkSize and DocumentChunkDigests,
// in chunks of `chunkSize` (another than the tool's: a file an older tool wrote).
void SetChunkDigests(std::vector<brand::Setting>& settings, const Bytes& document,
                     std::int64_t chunkSize = kDocumentChunkBytes);

// The digest the tool stores of those bytes (ViewerDigest, DocumentDigest, SplashPageDigest).
std::string DigestText(std::span<const std::uint8_t> bytes);

// A document of `size` bytes that starts as a PDF, its bytes in no repeating order.
Bytes DocumentOfSize(std::size_t size);

}  // namespace zarqenta::sim

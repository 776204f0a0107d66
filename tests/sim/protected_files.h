#pragma once

// Real branded files with the protections the packaging tool writes, made the way it makes
// them: digests of the image and the document, an encrypted document, a signature. The key
// derivation uses the library's least limits so that the tests run fast.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/cryptography.h"
#include "base/secret.h"
#include "brand/writer.h"

namespace zarqenta::sim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr Cryptography::KeyLimits kLeastLimits{Cryptography::kLeastKeyOperations,
                                                      Cryptography::kLeastKeyMemory};

// The document sealed as the tool seals it: a secret stream of 64 KiB chunks, the last one
// marked, from a key made from the password; the settings the viewer needs are added.
Bytes SealDocument(const Bytes& plain, std::string_view password,
                   std::vector<brand::Setting>& settings,
                   Cryptography::KeyLimits limits = kLeastLimits);

// A branded file of the settings whose document is `document` behind SmallImage(), the
// region set, with ViewerDigest and DocumentDigest when `digests` (and the document's chunk
// digests in 1 MiB chunks too, unless `chunkDigests` is false: a file from before them), and
// signed last with the Ed25519 secret key when one is given.
Bytes ProtectedBytes(std::vector<brand::Setting> settings, const Bytes& document,
                     bool digests = true, const Secret& secretKey = {}, bool chunkDigests = true);

// The chunk digests the tool stores of a document: DocumentChunkSize and DocumentChunkDigests.
void SetChunkDigests(std::vector<brand::Setting>& settings, const Bytes& document);

// The digest the tool stores of those bytes (ViewerDigest, DocumentDigest, SplashPageDigest).
std::string DigestText(std::span<const std::uint8_t> bytes);

// A document of `size` bytes that starts as a PDF, its bytes in no repeating order.
Bytes DocumentOfSize(std::size_t size);

}  // namespace zarqenta::sim

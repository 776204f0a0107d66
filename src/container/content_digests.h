#pragma once

// The digests a branded file stores of its parts (base/names.h: ViewerDigest, DocumentDigest,
// SplashPageDigest): 32-byte BLAKE2b digests as base64 text. A file without them (an older
// file) is read as before.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/chunk_digests.h"
#include "base/cryptography.h"
#include "base/files.h"
#include "container/document_state.h"
#include "container/settings_store.h"

namespace zarqenta {

// The digest stored under the name; none when the file has no such setting. Fails with 321 for
// a value that is not the base64 text of 32 bytes.
std::optional<Cryptography::ContentDigest> StoredDigest(const SettingsStore& settings,
                                                        std::string_view name);

// The document's chunk digests (DocumentChunkSize, DocumentChunkDigests) for its region of
// `regionSize` bytes; none when the file has neither setting (an older file). Fails with 321
// when only one is there, the size is not a 32-bit number within the bounds of
// base/chunk_digests.h, or the list is not the base64 text of one digest a chunk.
std::optional<ChunkDigests> StoredChunkDigests(const SettingsStore& settings,
                                               std::int64_t regionSize);

// The chunks of `chunks` whose bytes in the open file (the region from 1-based `position`)
// differ from their digests, in order.
std::vector<std::int64_t> ChangedChunks(Files& files, int number, Cryptography& crypto,
                                        const ChunkDigests& chunks, std::int64_t position);

// The digest of `size` bytes of the open file from 1-based `position`, read a bounded chunk at
// a time.
Cryptography::ContentDigest DigestOfRange(Files& files, int number, Cryptography& crypto,
                                          std::int64_t position, std::int64_t size);

// Whether the digest stored under the name is that of `size` bytes of the open file from
// 1-based `position`; false when the file stores none. Fails as StoredDigest does.
bool DigestMatches(Files& files, int number, Cryptography& crypto, const SettingsStore& settings,
                   std::string_view name, std::int64_t position, std::int64_t size);

// The digest as lower-case hexadecimal digits.
std::string DigestHex(std::span<const std::uint8_t> digest);

}  // namespace zarqenta

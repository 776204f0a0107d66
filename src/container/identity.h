#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/cryptography.h"
#include "base/files.h"
#include "container/document_state.h"

namespace zarqenta {

// The identity of a branded file: 32 lower-case hexadecimal digits of a BLAKE2b digest of its
// settings block, its document region's place and size, and the region's first and last 64 KiB.
// Read without going through the whole document. One file has one identity whatever its path
// or name; two different files never share one in practice. The region must lie inside the file
// (CheckDocumentRegion); the file is opened as file number 1 and closed again.
std::string FileIdentity(Files& files, Cryptography& crypto, const std::string& path,
                         std::span<const std::uint8_t> settingsBlock, DocumentRegion region);

}  // namespace zarqenta

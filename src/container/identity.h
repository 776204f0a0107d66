#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/cryptography.h"
#include "base/files.h"
#include "container/document_state.h"

namespace zarqenta {

// The identity of a branded file: 32 lower-case hexadecimal digits of the platform's digest
// (Cryptography::GenericHash) of its settings block, its document region's place and size, and
// the region's first and last 64 KiB. Read without going through the whole document. One file has
// one identity whatever its path or name; two different files never share one in practice. Read
// from the open file `number`, whose region must lie inside it (DocumentRegionOf).
std::string FileIdentity(Files& files, int number, Cryptography& crypto,
                         std::span<const std::uint8_t> settingsBlock, DocumentRegion region);

}  // namespace zarqenta

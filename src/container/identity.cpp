/*
 * Digests the settings block, the region's place and size, and up to 64 KiB from each end into a
 * hex string, so the reading stays bounded however large the document.
 */
#include "container/identity.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "container/content_digests.h"

namespace zarqenta {

namespace {

constexpr std::int64_t kEdge = 64 * 1024;  // bytes read at each end of the region
constexpr std::string_view kPurpose = "zarqenta file identity 1";

// Lowest byte first whatever the host's byte order: 258 gives 2, 1, then six zeros.
std::vector<std::uint8_t> Le64(std::int64_t v) {
  std::vector<std::uint8_t> out(8);
  for (int i = 0; i < 8; ++i)
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  return out;
}

}  // namespace

std::string FileIdentity(Files& files, int number, Cryptography& crypto,
                         std::span<const std::uint8_t> settingsBlock, DocumentRegion region) {
  const std::int64_t head = std::min(region.size, kEdge);
  // Taken only from what the head left, so the two never overlap: 100 KiB gives 64 and 36, 64 KiB
  // gives no tail.
  const std::int64_t tail = std::min(region.size - head, kEdge);
  std::vector<std::uint8_t> first;
  std::vector<std::uint8_t> last;
  if (head > 0) {
    files.Seek(number, region.position);
    first = files.ReadBytes(number, static_cast<std::size_t>(head));
  }
  if (tail > 0) {
    files.Seek(number, region.position + region.size - tail);
    last = files.ReadBytes(number, static_cast<std::size_t>(tail));
  }
  const std::vector<std::uint8_t> purpose(kPurpose.begin(), kPurpose.end());
  // Every part of variable length is preceded by its length, so no two inputs run together.
  const std::vector<std::uint8_t> blockLength =
      Le64(static_cast<std::int64_t>(settingsBlock.size()));
  const std::vector<std::uint8_t> position = Le64(region.position);
  const std::vector<std::uint8_t> size = Le64(region.size);
  // Changing this order would change the identities. The two ends carry no length of their own,
  // since size already fixes both.
  const std::span<const std::uint8_t> parts[] = {purpose, blockLength, settingsBlock, position,
                                                 size,    first,       last};
  return DigestHex(crypto.GenericHash(parts));
}

}  // namespace zarqenta

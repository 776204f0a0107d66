// Fuzzes the reader of the publishers' keys a reader has seen (posix/publisher_keys.h): the
// file is read back from the reader's state folder, so its bytes are outside input. Whatever
// it reads stays within the bounds of base/host.h, and written again it reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "posix/publisher_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zarqenta;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<SeenPublisher> read = posix::ParsePublisherKeys(text);
  if (read.size() > kMostSeenPublishers) std::abort();
  for (const SeenPublisher& publisher : read) {
    if (publisher.key.size() != 2 * Cryptography::kPublicKeyBytes) std::abort();
    if (publisher.captions.empty() || publisher.captions.size() > kMostNamesPerPublisher) {
      std::abort();
    }
    for (const std::string& name : publisher.captions) {
      if (name.empty() || name.size() > kMostNameBytes) std::abort();
    }
  }
  if (posix::ParsePublisherKeys(posix::PublisherKeysText(read)) != read) std::abort();
  return 0;
}

/*
 * Loads a file's splash page into memory and hands it out only once its index has parsed and its
 * digest check has passed. The overload with a path alone reads the settings first and passes them
 * to the other, which does the rest. A Failure at any step becomes null, so a caller can't tell a
 * damaged page from none.
 */
#include "web/embedded_page_files.h"

#include <vector>

#include "base/failure.h"
#include "base/names.h"
#include "container/embedded_page.h"
#include "container/settings_block.h"
#include "container/settings_store.h"
#include "posix/posix_files.h"
#include "posix/sodium_cryptography.h"

namespace zarqenta::desktop {

namespace {

class PageInMemory : public EmbeddedPageFiles {
 public:
  PageInMemory(std::vector<std::uint8_t> region, EmbeddedPageIndex index)
      : region_(std::move(region)), index_(std::move(index)) {}

  std::optional<std::span<const std::uint8_t>> Find(const std::string& name) const override {
    const EmbeddedFile* file = index_.Find(name);
    if (file == nullptr) return std::nullopt;
    // Offsets count from the region's start: offset 100 and size 20 give bytes 100 to 119. The
    // span points into region_, so it must not outlive this object. subspan checks no bounds
    // itself; the index has to fit the region.
    return std::span<const std::uint8_t>(region_).subspan(static_cast<std::size_t>(file->offset),
                                                          static_cast<std::size_t>(file->size));
  }

 private:
  std::vector<std::uint8_t> region_;
  EmbeddedPageIndex index_;
};

}  // namespace

std::unique_ptr<const EmbeddedPageFiles> ReadEmbeddedPageFiles(const std::string& path) {
  try {
    posix::PosixFiles files;
    SettingsStore settings;
    settings.Replace(ReadSettingsBlock(files, path));
    return ReadEmbeddedPageFiles(path, settings);
  } catch (const Failure&) {
    return nullptr;
  }
}

std::unique_ptr<const EmbeddedPageFiles> ReadEmbeddedPageFiles(const std::string& path,
                                                               const SettingsStore& settings) {
  try {
    posix::PosixFiles files;
    if (!settings.Read(setting::kSplash).EqualsTrue()) return nullptr;
    files.Open(kOwnFile, path, FileMode::Read);
    FileGuard own(files, kOwnFile);
    const std::optional<DocumentRegion> region =
        EmbeddedPageRegionOf(settings, files.Length(kOwnFile));
    if (!region) return nullptr;
    files.Seek(kOwnFile, region->position);
    // One read feeds the parser, the digest check and the served page, so a later change to the
    // file on disk does not reach them.
    std::vector<std::uint8_t> bytes =
        files.ReadBytes(kOwnFile, static_cast<std::size_t>(region->size));
    EmbeddedPageIndex index = ParseEmbeddedPageIndex(bytes, region->size);
    // The bytes served are the bytes checked: a page its digest does not name is never served.
    posix::SodiumCryptography crypto;
    CheckEmbeddedPageDigest(bytes, crypto, settings);
    return std::make_unique<PageInMemory>(std::move(bytes), std::move(index));
  } catch (const Failure&) {
    return nullptr;
  }
}

}  // namespace zarqenta::desktop

/*
 * Keeps rendered tiles in a map by key, with a list of the same keys in order of use. Each map
 * entry holds its list iterator, so a hit or a removal needs no list search. The map, the list and
 * the byte total must change together; there is no lock.
 */
#include "document/tile_cache.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace zarqenta::desktop {

namespace {

std::size_t BytesOf(const QImage& image) {
  return static_cast<std::size_t>(image.sizeInBytes());
}

}  // namespace

void TileCache::SetBound(std::size_t bytes) {
  bound_ = bytes;
  Trim();
}

const TileCache::Entry* TileCache::Find(const TileKey& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // Splicing keeps the stored iterator valid. The returned pointer lasts until the tile is
  // replaced or removed.
  used_.splice(used_.begin(), used_, it->second.use);
  return &it->second.entry;
}

void TileCache::Insert(const TileKey& key, Entry entry) {
  // The old tile goes first, or its bytes would stay counted and its key listed twice.
  if (auto it = index_.find(key); it != index_.end()) Remove(it);
  bytes_ += BytesOf(entry.image);
  used_.push_front(key);
  index_.emplace(key, Held{std::move(entry), used_.begin()});
  Trim();
}

void TileCache::ForEachOtherScale(int page, std::int64_t scale,
                                  const std::function<void(const Entry&)>& each) const {
  // Relies on keys sorting by page first: the smallest scale starts the page's run.
  for (auto it = index_.lower_bound(TileKey{page, std::numeric_limits<std::int64_t>::min(), 0, 0});
       it != index_.end() && it->first.page == page; ++it) {
    if (it->first.scale != scale) each(it->second.entry);
  }
}

void TileCache::ForEach(const std::function<void(const TileKey&, const Entry&)>& each) const {
  for (const auto& [key, held] : index_) each(key, held.entry);
}

std::size_t TileCache::DropOtherScales(std::int64_t scale) {
  const std::size_t before = bytes_;
  for (auto it = index_.begin(); it != index_.end();) {
    // Taken before Remove, which invalidates `it`.
    auto next = std::next(it);
    if (it->first.scale != scale) Remove(it);
    it = next;
  }
  return before - bytes_;
}

std::size_t TileCache::KeepOnly(const std::vector<TileKey>& keys) {
  const std::size_t before = bytes_;
  for (auto it = index_.begin(); it != index_.end();) {
    auto next = std::next(it);
    if (std::find(keys.begin(), keys.end(), it->first) == keys.end()) Remove(it);
    it = next;
  }
  return before - bytes_;
}

void TileCache::Clear() {
  index_.clear();
  used_.clear();
  bytes_ = 0;
}

void TileCache::Remove(std::map<TileKey, Held>::iterator it) {
  bytes_ -= BytesOf(it->second.entry.image);
  used_.erase(it->second.use);
  index_.erase(it);
}

// With a bound of 100 and three tiles of 40, the oldest goes and 80 remain; a lone tile of 150
// stays.
void TileCache::Trim() {
  while (bytes_ > bound_ && used_.size() > 1) Remove(index_.find(used_.back()));
}

}  // namespace zarqenta::desktop

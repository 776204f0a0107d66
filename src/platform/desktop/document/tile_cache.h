#pragma once

// The PDF view's rendered tiles of pages (page_tiles.h), bounded by the bytes their images
// hold: past the bound, the tiles used longest ago go first.

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "document/page_tiles.h"

namespace zarqenta::desktop {

class TileCache {
 public:
  struct Entry {
    QImage image;
    QRect area;      // the tile within its page, in device pixels at its scale
    QSize pageSize;  // the whole page at that scale
  };

  explicit TileCache(std::size_t boundBytes) : bound_(boundBytes) {}

  // A new bound; tiles past it go at once, the one used last excepted.
  void SetBound(std::size_t bytes);
  std::size_t Bound() const { return bound_; }
  std::size_t Bytes() const { return bytes_; }
  std::size_t Count() const { return index_.size(); }

  // The tile, which now counts as used last; null when the cache does not hold it.
  const Entry* Find(const TileKey& key);
  bool Holds(const TileKey& key) const { return index_.contains(key); }
  // Holds the tile, as used last, in place of any it held under its key; then lets go of the
  // tiles used longest ago while it holds more than its bound, but never of this one.
  void Insert(const TileKey& key, Entry entry);
  // Calls `each` with every tile of `page` at another scale than `scale`, without counting them
  // as used.
  void ForEachOtherScale(int page, std::int64_t scale,
                         const std::function<void(const Entry&)>& each) const;
  // Calls `each` with every tile held, in the order of their keys, without counting them as used.
  void ForEach(const std::function<void(const TileKey&, const Entry&)>& each) const;
  // Lets go of every tile but those of `keys`; gives the bytes that freed.
  std::size_t KeepOnly(const std::vector<TileKey>& keys);
  // Lets go of every tile at another scale than `scale`; gives the bytes that freed.
  std::size_t DropOtherScales(std::int64_t scale);
  void Clear();

 private:
  using Used = std::list<TileKey>;  // the tile used last first
  struct Held {
    Entry entry;
    Used::iterator use;
  };
  void Remove(std::map<TileKey, Held>::iterator it);
  void Trim();

  std::size_t bound_;
  std::size_t bytes_ = 0;
  std::map<TileKey, Held> index_;
  Used used_;
};

}  // namespace zarqenta::desktop

// The cache of rendered tiles: its byte bound, the order in which it lets tiles go, and the
// tiles of other zooms.

#include "document/tile_cache.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarqenta::desktop {
namespace {

// A tile of page 0 at scale 1 whose image holds 1024 bytes (16 x 16 pixels of 4 bytes).
TileKey Key(int column, int page = 0, std::int64_t scale = 1) {
  return TileKey{page, scale, column, 0};
}
TileCache::Entry Piece(int side = 16) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  return TileCache::Entry{image, QRect(0, 0, side, side), QSize(side, side)};
}

TEST(TileCache, HoldsNoMoreBytesThanItsBoundLettingGoOfWhatWasUsedLongestAgo) {
  TileCache cache(3 * 1024);
  cache.Insert(Key(0), Piece());
  cache.Insert(Key(1), Piece());
  cache.Insert(Key(2), Piece());
  EXPECT_EQ(cache.Bytes(), 3u * 1024);
  ASSERT_NE(cache.Find(Key(0)), nullptr);  // now used last: tile 1 is the oldest
  cache.Insert(Key(3), Piece());
  EXPECT_EQ(cache.Bytes(), 3u * 1024);
  EXPECT_FALSE(cache.Holds(Key(1)));
  for (int kept : {0, 2, 3}) EXPECT_TRUE(cache.Holds(Key(kept))) << kept;
  // Holding a tile again counts it once.
  cache.Insert(Key(2), Piece());
  EXPECT_EQ(cache.Count(), 3u);
  EXPECT_EQ(cache.Bytes(), 3u * 1024);
  // A smaller bound lets go at once, the oldest first: 0, then 3.
  cache.SetBound(1024);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_TRUE(cache.Holds(Key(2)));
  // A tile larger than the bound stays, alone.
  cache.Insert(Key(4), Piece(32));
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_TRUE(cache.Holds(Key(4)));
  EXPECT_EQ(cache.Bytes(), 4u * 1024);
  cache.Clear();
  EXPECT_EQ(cache.Bytes(), 0u);
  EXPECT_EQ(cache.Find(Key(4)), nullptr);
}

TEST(TileCache, TilesOfOtherZoomsAreFoundByPageAndGoTogether) {
  TileCache cache(1 << 20);
  cache.Insert(Key(0, 0, 1), Piece());
  cache.Insert(Key(1, 0, 2), Piece());
  cache.Insert(Key(0, 1, 2), Piece());
  cache.Insert(Key(0, 1, 3), Piece(8));
  cache.Insert(Key(0, 2, 3), Piece());
  std::vector<QSize> seen;
  cache.ForEachOtherScale(1, 3, [&](const TileCache::Entry& e) { seen.push_back(e.pageSize); });
  EXPECT_EQ(seen, std::vector<QSize>{QSize(16, 16)});  // page 1 at scale 2 alone
  EXPECT_EQ(cache.DropOtherScales(3), 3u * 1024);
  EXPECT_EQ(cache.Count(), 2u);
  EXPECT_TRUE(cache.Holds(Key(0, 1, 3)));
  EXPECT_TRUE(cache.Holds(Key(0, 2, 3)));
  EXPECT_EQ(cache.Bytes(), 1024u + 256u);
  EXPECT_EQ(cache.DropOtherScales(3), 0u);
}

}  // namespace
}  // namespace zarqenta::desktop

// Memory for the map store's tiles: carved from shared blocks, so a slip in
// the carving would let two tiles overwrite each other or hand out a reused
// tile that is not clean.

#include "geo/geomap_slab_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vrk {
namespace {

using detail::kTileBytes;
using detail::NewTilePixels;
using detail::TilePixels;

constexpr std::size_t kWords = static_cast<std::size_t>(kTileBytes / 4);

bool Holds(const TilePixels& t, std::uint32_t value)
{
  return std::all_of(t.get(), t.get() + kWords, [&](std::uint32_t v) { return v == value; });
}

TEST(TileMemory, TilesNeverOverlapAndBlocksGoBackWhenTheirTilesAreDropped)
{
  const int before = detail::TileBlocksHeld();
  for (const int count : {1, 7, 8, 9, 20, 33}) {
    SCOPED_TRACE(count);
    std::vector<TilePixels> tiles;
    for (int i = 0; i < count; ++i) {
      tiles.push_back(NewTilePixels(false));
      std::fill(tiles.back().get(), tiles.back().get() + kWords, 0xA0000000u + static_cast<std::uint32_t>(i));
    }
    for (int i = 0; i < count; ++i)
      EXPECT_TRUE(Holds(tiles[static_cast<std::size_t>(i)], 0xA0000000u + static_cast<std::uint32_t>(i))) << i;
    // Every other tile dropped and taken again: the gaps are filled, not new blocks.
    const int held = detail::TileBlocksHeld();
    for (std::size_t i = 0; i < tiles.size(); i += 2)
      tiles[i].reset();
    for (std::size_t i = 0; i < tiles.size(); i += 2)
      tiles[i] = NewTilePixels(true);
    EXPECT_LE(detail::TileBlocksHeld(), held);
    for (std::size_t i = 0; i < tiles.size(); ++i)
      EXPECT_TRUE(Holds(tiles[i], i % 2 == 0 ? 0u : 0xA0000000u + static_cast<std::uint32_t>(i))) << i;
    tiles.clear();
    // One empty block may stay for the next tile.
    EXPECT_LE(detail::TileBlocksHeld(), std::max(before, 1));
  }
}

TEST(TileMemory, AClearTileIsZeroEvenWhenItsMemoryServedAnotherTile)
{
  for (const bool sameBlock : {true, false}) {
    SCOPED_TRACE(sameBlock);
    std::vector<TilePixels> keep;
    if (sameBlock)
      keep.push_back(NewTilePixels(false));  // the block stays in use
    TilePixels dirty = NewTilePixels(false);
    std::fill(dirty.get(), dirty.get() + kWords, 0xFFFFFFFFu);
    dirty.reset();
    TilePixels clean = NewTilePixels(true);
    EXPECT_TRUE(Holds(clean, 0u));
  }
}

}  // namespace
}  // namespace vrk

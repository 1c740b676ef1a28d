#pragma once

// Memory for the map store's tiles. Not installed.

#include "geo/geomap_tiles_p.h"

namespace vrk::detail {

// A tile's pixels, zeroed when clear is set. The memory goes back to the
// system once every tile sharing its block is dropped.
TilePixels NewTilePixels(bool clear);

// Blocks held now, for tests.
int TileBlocksHeld();

}  // namespace vrk::detail

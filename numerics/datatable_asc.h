#pragma once

// Internal to the data table and its tests: how the ASC reader takes a file.

#include <cstddef>

namespace vrk::asc_reading {

// The bytes the reader takes from a file at a time (a few hundred KiB). Tests
// make them tiny, so that words, numbers and line ends fall across the
// boundaries; 0 restores the default.
void SetChunkBytes(std::size_t bytes);

}  // namespace vrk::asc_reading

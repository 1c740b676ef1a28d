#include "geo/geomap_slab_p.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace vrk::detail {

namespace {

// Fresh memory is faulted in a small page at a time, and filling a large
// map page by page cost more than decoding it. Tiles are carved eight to a
// block aligned to the large page size, which the system may back with
// large pages.
constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
constexpr int kTilesPerBlock = static_cast<int>(kBlockBytes / kTileBytes);
static_assert(kTilesPerBlock >= 1 && kTilesPerBlock <= 8, "a block's tiles fit a byte's bits");

struct Blocks {
  std::mutex mutex;
  std::map<char*, unsigned> used;  // block start -> bit per tile in use
  char* spare = nullptr;           // one empty block kept against churn at a block's edge
};

Blocks& TheBlocks()
{
  static Blocks* blocks = new Blocks;  // tiles may outlive static destruction
  return *blocks;
}

char* MapBlock()
{
  const std::size_t span = 2 * kBlockBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED)
    throw std::bad_alloc();
  char* start = static_cast<char*>(raw);
  char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + kBlockBytes - 1) &
                                          ~static_cast<std::uintptr_t>(kBlockBytes - 1));
  if (aligned > start)
    munmap(start, static_cast<std::size_t>(aligned - start));
  char* end = aligned + kBlockBytes;
  if (end < start + span)
    munmap(end, static_cast<std::size_t>(start + span - end));
  // Only a hint: without large pages the block works as before.
  madvise(aligned, kBlockBytes, MADV_HUGEPAGE);
  return aligned;
}

void Release(std::uint32_t* pixels)
{
  Blocks& b = TheBlocks();
  char* p = reinterpret_cast<char*>(pixels);
  char* block = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(p) & ~static_cast<std::uintptr_t>(kBlockBytes - 1));
  std::lock_guard lock(b.mutex);
  auto it = b.used.find(block);
  it->second &= ~(1u << ((p - block) / kTileBytes));
  if (it->second != 0)
    return;
  b.used.erase(it);
  if (b.spare == nullptr)
    b.spare = block;
  else
    munmap(block, kBlockBytes);
}

}  // namespace

TilePixels NewTilePixels(bool clear)
{
  Blocks& b = TheBlocks();
  std::uint32_t* pixels = nullptr;
  bool fresh = false;
  {
    std::lock_guard lock(b.mutex);
    constexpr unsigned kFull = (1u << kTilesPerBlock) - 1;
    for (auto& [block, bits] : b.used)
      if (bits != kFull) {
        const int slot = __builtin_ctz(~bits);
        bits |= 1u << slot;
        pixels = reinterpret_cast<std::uint32_t*>(block + slot * kTileBytes);
        break;
      }
    if (pixels == nullptr) {
      char* block = b.spare;
      b.spare = nullptr;
      if (block == nullptr) {
        block = MapBlock();
        fresh = true;
      }
      b.used.emplace(block, 1u);
      pixels = reinterpret_cast<std::uint32_t*>(block);
    }
  }
  // A block straight from the system is zero already.
  if (clear && !fresh)
    std::memset(pixels, 0, static_cast<std::size_t>(kTileBytes));
  return TilePixels(pixels, Release);
}

int TileBlocksHeld()
{
  Blocks& b = TheBlocks();
  std::lock_guard lock(b.mutex);
  return static_cast<int>(b.used.size()) + (b.spare != nullptr ? 1 : 0);
}

}  // namespace vrk::detail

#pragma once

// The map control's image store: the map as square tiles with a pyramid of
// levels, each half the size of the one before, and drawing of a view from
// one level. Pixels are 32-bit words 0xFFRRGGBB (the bytes B, G, R, x of a
// 32-bit bitmap row). Not installed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics.h"

namespace vrk::detail {

inline constexpr int kTileSide = 256;
inline constexpr std::int64_t kTileBytes = std::int64_t{kTileSide} * kTileSide * 4;

using TilePixels = std::shared_ptr<std::uint32_t[]>;

// Level 0 is filled row by row (PutRow, top down) and then Finish starts
// building the reduced levels on a thread of the store's own; drawing never
// waits for it. Tiles beyond the memory budget go to a scratch file and come
// back when drawn.
class MapTiles {
public:
  // budgetBytes 0: no budget.
  // scratchFolder: see SetScratchFolder.
  MapTiles(int width, int height, std::int64_t budgetBytes, std::string scratchFolder = {});
  ~MapTiles();
  MapTiles(const MapTiles&) = delete;
  MapTiles& operator=(const MapTiles&) = delete;

  int Width(int level = 0) const { return levels_[level].width; }
  int Height(int level = 0) const { return levels_[level].height; }
  int Levels() const { return static_cast<int>(levels_.size()); }
  // Levels 0..ReadyLevels()-1 can be drawn from.
  int ReadyLevels() const { return ready_.load(std::memory_order_acquire); }
  void WaitUntilBuilt();

  void PutRow(int y, const std::uint32_t* row);
  void Finish();

  void SetBudget(std::int64_t budgetBytes);
  // Where the scratch file goes: folder, or TMPDIR when empty, or /tmp.
  void SetScratchFolder(const std::string& folder) { scratchFolder_ = folder; }
  // The bytes of tiles held in memory now.
  std::int64_t ResidentBytes();

  // The tiles tx0..tx1-1 by ty0..ty1-1 of a ready level, row by row, read
  // back from the scratch file where they went there; held by the caller
  // for one drawing.
  std::vector<TilePixels> Grab(int level, int tx0, int ty0, int tx1, int ty1);

private:
  struct Tile {
    TilePixels pixels;
    long long spillOffset = -1;
    std::uint64_t lastUse = 0;
  };
  struct Level {
    int width = 0, height = 0, cols = 0, rows = 0;
    std::vector<Tile> tiles;
  };

  TilePixels Allocate(bool clear);
  TilePixels TakeSpare(bool clear);  // with mutex_ held
  TilePixels Fetch(int level, int tx, int ty);  // with mutex_ held
  void Store(int level, int tx, int ty, TilePixels pixels);
  void KeepWithinBudget();  // with mutex_ held
  void Build();
  bool BuildLevel(int level);

  std::vector<Level> levels_;
  std::vector<TilePixels> band_;  // the tiles of level 0's row being filled
  std::vector<TilePixels> spare_;
  std::mutex mutex_;
  std::condition_variable built_;
  std::int64_t budget_ = 0;
  std::int64_t resident_ = 0;
  std::uint64_t useClock_ = 0;
  std::string scratchFolder_;
  std::FILE* spill_ = nullptr;
  long long spillEnd_ = 0;
  std::atomic<int> ready_{0};
  std::atomic<bool> stop_{false};
  bool building_ = false;
  std::thread builder_;
};

// Draws into the 32-bit bitmap dest what TCanvas::CopyRect draws from the
// level's rectangle src onto the rectangle to (a rectangle of the level, to
// within dest's clip) in plain copy mode: pixels picked, or averaged over
// their boxes when average is set and the picture shrinks; an unscaled part
// is copied. Pixels of to outside clip are left alone.
void DrawTiles(MapTiles& tiles, int level, TBitmap& dest, const TRect& clip, const TRect& to,
               const TRect& src, bool average);

}  // namespace vrk::detail

#pragma once

// The map control's image store: the map as square tiles with a pyramid of
// levels, each half the size of the one before, and drawing of a view from
// one level. Pixels are 32-bit words 0xFFRRGGBB (the bytes B, G, R, x of a
// 32-bit bitmap row). Not installed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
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

// A picture whose level-0 tiles can be decoded again from its file at any
// time (a TIFF read through GDAL): such tiles beyond the budget are dropped
// instead of written to the scratch file, and decoded again when drawn.
class TileSource {
public:
  virtual ~TileSource() = default;
  // Level-0 tiles tx0..tx1-1 of tile row ty into tiles[0..tx1-tx0-1], every
  // pixel of the picture in them exactly as the load gave it; raises
  // std::runtime_error (naming the file) when the file can no longer give them.
  virtual void DecodeTiles(int ty, int tx0, int tx1, std::uint32_t* const* tiles) = 0;
};

// Level 0 is filled row by row (PutRow, top down); a thread of the store's
// own halves each band of rows into the reduced levels as it is complete, so
// that when Finish returns every level is ready. While the rows come in,
// each level can be drawn down to FilledRows. Tiles beyond the memory
// budget go to a scratch file and come back when drawn.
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
  // Levels 0..ReadyLevels()-1 are whole: all of them once Finish returned.
  int ReadyLevels() const { return ready_.load(std::memory_order_acquire); }
  void WaitUntilBuilt();
  // Rows 0..FilledRows(level)-1 of a level can be drawn, from any thread,
  // while the rows are still coming in.
  int FilledRows(int level) const { return filled_[level].load(std::memory_order_acquire); }

  void PutRow(int y, const std::uint32_t* row);
  // Level 0's tile row ty whole, its tiles (from NewTile) filled by the
  // caller: instead of its rows, in order with the other rows and bands.
  void PutBand(int ty, std::vector<TilePixels> tiles);
  // A buffer for a tile, from any thread: edge tiles (clear) are zeroed.
  TilePixels NewTile(bool clear) { return Allocate(clear); }
  // Waits for the reduced levels of the last rows.
  void Finish();
  // Tiles of level 0 beyond the budget are decoded again from source
  // rather than kept in the scratch file; set before the first row.
  void SetSource(std::shared_ptr<TileSource> source) { source_ = std::move(source); }

  void SetBudget(std::int64_t budgetBytes);
  // Where the scratch file goes: folder, or TMPDIR when empty, or /tmp.
  void SetScratchFolder(const std::string& folder) { scratchFolder_ = folder; }
  // The bytes of tiles held in memory now.
  std::int64_t ResidentBytes();

  // The tiles tx0..tx1-1 by ty0..ty1-1 of a level, row by row, read back
  // from the scratch file where they went there; held by the caller for one
  // drawing. Only rows below FilledRows may be read from them.
  std::vector<TilePixels> Grab(int level, int tx0, int ty0, int tx1, int ty1);

private:
  struct Tile {
    TilePixels pixels;
    long long spillOffset = -1;
    bool dropped = false;  // evicted, to be decoded again from source_
    bool writing = false;  // on its way to the scratch file
    std::uint64_t lastUse = 0;
    bool filling = false;  // its rows still come: kept in memory
  };
  struct Level {
    int width = 0, height = 0, cols = 0, rows = 0;
    std::vector<Tile> tiles;
    std::vector<TilePixels> band;  // the tiles of the row of tiles being filled
  };
  // A complete row of level 0's tiles, for the reducing thread.
  struct Band {
    int y0 = 0, rows = 0;
    std::vector<TilePixels> tiles;
  };

  TilePixels Allocate(bool clear);
  std::size_t SpareLimit() const;
  TilePixels TakeSpare(bool clear);  // with mutex_ held
  TilePixels Fetch(int level, int tx, int ty);  // with mutex_ held
  // Row y of a level into its band's tiles; true when it completed the band.
  bool WriteRow(int level, int y, const std::uint32_t* row);
  // The band's tiles of a level's tile row ty go into the table, kept in
  // memory while they fill.
  void BeginBand(int level, int ty);
  // Level 0's band is whole: to the reducing thread, or done with.
  void HandOn(int ty);
  // The tiles of a band's row ty may go to the scratch file from now on.
  void EndFilling(int level, int ty);
  // The whole band ty of a level (rows of it) halved into the level below,
  // and on down as those bands complete.
  void HalveBand(int level, int ty, int rows, const std::vector<TilePixels>& tiles);
  // Level-0 tiles of a tile row that were dropped, decoded again (with mutex_ held).
  void Redecode(int ty, int tx0, int tx1);
  // A read-back failure: raised the first time, kept quiet after.
  void ReadFailed(const std::string& message);
  // With mutex_ held by lock, which it lets go of while it writes a tile.
  void KeepWithinBudget(std::unique_lock<std::mutex>& lock);
  void Reduce();

  std::vector<Level> levels_;
  std::vector<std::atomic<int>> filled_;
  std::vector<TilePixels> spare_;
  std::mutex mutex_;
  std::condition_variable built_;
  std::int64_t budget_ = 0;
  std::int64_t resident_ = 0;
  std::uint64_t useClock_ = 0;
  std::string scratchFolder_;
  std::shared_ptr<TileSource> source_;
  std::FILE* spill_ = nullptr;
  long long spillEnd_ = 0;
  std::vector<std::uint8_t> packed_;  // a tile on its way to or from spill_
  // A tile that cannot be read back is shown blank; only the first such
  // failure is raised, so that every later paint does not report it again.
  bool readFailureRaised_ = false;
  std::atomic<int> ready_{0};
  // The reducing thread's queue, under mutex_: two bands at most, so that
  // the rows never run far ahead of it.
  std::deque<Band> bands_;
  bool stop_ = false, building_ = false, reduced_ = false;
  std::thread reducer_;
};

// How DecodeMapImage decodes a map image: messages start with Prefix; an
// image of more than MaxPixels is refused from its header; the tiles keep
// within Budget (0: none) with their scratch file in ScratchFolder.
// Progress, when set, hears the progress; Stop, when it answers true, ends
// the load (it raises); Started gets the store as soon as the image's size is
// known, before its rows come, so that another thread can draw them as they do.
struct TMapDecode {
  std::string Prefix;
  long long MaxPixels = 0;
  std::int64_t Budget = 0;
  std::string ScratchFolder;
  std::function<void(TProgressStage stage, int percent)> Progress;
  std::function<bool()> Stop;
  std::function<void(const std::shared_ptr<MapTiles>& tiles)> Started;
};

// A map image (BMP, JPEG, or TIFF, PNG and JPEG 2000 through GDAL) decoded
// into tiles whose levels are all built; raises EVRKGeoMapError (or the
// picture readers' errors) naming the file.
std::shared_ptr<MapTiles> DecodeMapImage(const std::string& fileName, const TMapDecode& how);

// Draws into the 32-bit bitmap dest what TCanvas::CopyRect draws from the
// level's rectangle src onto the rectangle to (a rectangle of the level, to
// within dest's clip) in plain copy mode: pixels picked, or averaged over
// their boxes when average is set and the picture shrinks; an unscaled part
// is copied. Pixels of to outside clip are left alone.
void DrawTiles(MapTiles& tiles, int level, TBitmap& dest, const TRect& clip, const TRect& to,
               const TRect& src, bool average);

}  // namespace vrk::detail

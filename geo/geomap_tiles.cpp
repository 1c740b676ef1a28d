// The map control's tiled image store and drawing from it.

#include "geo/geomap_tiles_p.h"
#include "geo/geomap_slab_p.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include <unistd.h>

namespace vrk::detail {

namespace {

constexpr std::size_t kTilePixelCount = static_cast<std::size_t>(kTileSide) * kTileSide;

// Buffers of evicted tiles kept for the next tiles: under a budget, tiles
// come and go all the time, a band of them at once, and the allocator would
// not always give their memory back, or would fault it in again. While the
// levels are built, the tiles of a few bands are kept; after, this many.
constexpr std::size_t kSpareTiles = 16;

// Levels down to one that fits in a tile: the smallest magnification
// ZoomFitPage gives still draws from a level at most twice its size.
std::vector<std::pair<int, int>> LevelSizes(int width, int height)
{
  std::vector<std::pair<int, int>> sizes{{width, height}};
  while (width > kTileSide || height > kTileSide) {
    width = (width + 1) / 2;
    height = (height + 1) / 2;
    sizes.emplace_back(width, height);
  }
  return sizes;
}

// A scratch file that nobody else sees and that goes when closed: created and
// unlinked at once. TMPDIR is honoured, since /tmp is often kept in memory,
// where spilling would save nothing.
std::FILE* OpenScratch(const std::string& folder)
{
  std::string dir = folder;
  if (dir.empty())
    if (const char* env = std::getenv("TMPDIR"); env && *env)
      dir = env;
  if (dir.empty())
    dir = "/tmp";
  std::string name = dir + "/vrkmap-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0)
    return nullptr;
  unlink(name.c_str());
  std::FILE* f = fdopen(fd, "w+b");
  if (f == nullptr)
    close(fd);
  return f;
}

// A tile in the scratch file: its pixels' bytes B, G, R, the opaque byte
// left out, so that a quarter less is written and read.
constexpr std::size_t kPackedTileBytes = kTilePixelCount * 3;

// Four pixels, 12 bytes, three words at a time where words hold their bytes
// low first: a tile goes out while the map loads, and byte stores made
// packing a good part of a load's work.
static_assert(kTilePixelCount % 4 == 0);
constexpr bool kLowByteFirst = std::endian::native == std::endian::little;

void Pack(const std::uint32_t* tile, std::uint8_t* out)
{
  if constexpr (kLowByteFirst) {
    for (std::size_t i = 0; i < kTilePixelCount; i += 4, out += 12) {
      const std::uint32_t p0 = tile[i], p1 = tile[i + 1], p2 = tile[i + 2], p3 = tile[i + 3];
      const std::uint32_t w[3] = {(p0 & 0xFFFFFFu) | p1 << 24, (p1 >> 8 & 0xFFFFu) | p2 << 16,
                                  (p2 >> 16 & 0xFFu) | p3 << 8};
      std::memcpy(out, w, 12);
    }
    return;
  }
  for (std::size_t i = 0; i < kTilePixelCount; ++i, out += 3) {
    const std::uint32_t p = tile[i];
    out[0] = static_cast<std::uint8_t>(p);
    out[1] = static_cast<std::uint8_t>(p >> 8);
    out[2] = static_cast<std::uint8_t>(p >> 16);
  }
}

void Unpack(const std::uint8_t* in, std::uint32_t* tile)
{
  if constexpr (kLowByteFirst) {
    for (std::size_t i = 0; i < kTilePixelCount; i += 4, in += 12) {
      std::uint32_t w[3];
      std::memcpy(w, in, 12);
      tile[i] = 0xFF000000u | (w[0] & 0xFFFFFFu);
      tile[i + 1] = 0xFF000000u | w[0] >> 24 | (w[1] & 0xFFFFu) << 8;
      tile[i + 2] = 0xFF000000u | w[1] >> 16 | (w[2] & 0xFFu) << 16;
      tile[i + 3] = 0xFF000000u | w[2] >> 8;
    }
    return;
  }
  for (std::size_t i = 0; i < kTilePixelCount; ++i, in += 3)
    tile[i] = 0xFF000000u | std::uint32_t{in[2]} << 16 | std::uint32_t{in[1]} << 8 | in[0];
}

// The rounded means of two and of four pixels, each byte apart, as the
// averaging copy of a canvas computes a halving.
inline std::uint32_t Mean2(std::uint32_t p, std::uint32_t q)
{
  constexpr std::uint32_t m = 0x00FF00FFu;
  const std::uint32_t lo = (p & m) + (q & m) + 0x00010001u;
  const std::uint32_t hi = ((p >> 8) & m) + ((q >> 8) & m) + 0x00010001u;
  return 0xFF000000u | ((lo >> 1) & m) | ((hi >> 1) & m) << 8;
}

inline std::uint32_t Mean4(std::uint32_t p, std::uint32_t q, std::uint32_t r, std::uint32_t s)
{
  constexpr std::uint32_t m = 0x00FF00FFu;
  const std::uint32_t lo = (p & m) + (q & m) + (r & m) + (s & m) + 0x00020002u;
  const std::uint32_t hi = ((p >> 8) & m) + ((q >> 8) & m) + ((r >> 8) & m) + ((s >> 8) & m) + 0x00020002u;
  return 0xFF000000u | ((lo >> 2) & m) | ((hi >> 2) & m) << 8;
}

// Each pixel of out the mean of the up to 2 x 2 pixels of rows a and b (b
// null for a last row alone) of width w that it covers.
void Halve(const std::uint32_t* a, const std::uint32_t* b, int w, std::uint32_t* out)
{
  const int pairs = w / 2;
  if (b != nullptr)
    for (int x = 0; x < pairs; ++x)
      out[x] = Mean4(a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]);
  else
    for (int x = 0; x < pairs; ++x)
      out[x] = Mean2(a[2 * x], a[2 * x + 1]);
  if (w % 2 != 0)
    out[pairs] = b != nullptr ? Mean2(a[w - 1], b[w - 1]) : 0xFF000000u | a[w - 1];
}

}  // namespace

MapTiles::MapTiles(int width, int height, std::int64_t budgetBytes, std::string scratchFolder)
    : budget_(budgetBytes), scratchFolder_(std::move(scratchFolder))
{
  for (const auto& [w, h] : LevelSizes(width, height)) {
    Level l;
    l.width = w;
    l.height = h;
    l.cols = (w + kTileSide - 1) / kTileSide;
    l.rows = (h + kTileSide - 1) / kTileSide;
    l.tiles.resize(static_cast<std::size_t>(l.cols) * l.rows);
    l.band.resize(static_cast<std::size_t>(l.cols));
    levels_.push_back(std::move(l));
  }
  filled_ = std::vector<std::atomic<int>>(levels_.size());
  ready_.store(0);
  if (levels_.size() > 1) {
    building_ = true;
    reducer_ = std::thread([this] { Reduce(); });
  }
}

MapTiles::~MapTiles()
{
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  built_.notify_all();
  if (reducer_.joinable())
    reducer_.join();
  if (spill_ != nullptr)
    std::fclose(spill_);
}

void MapTiles::BeginBand(int level, int ty)
{
  Level& l = levels_[level];
  l.band.resize(static_cast<std::size_t>(l.cols));
  for (int tx = 0; tx < l.cols; ++tx)
    if (!l.band[tx])
      l.band[tx] = Allocate((tx + 1) * kTileSide > l.width || (ty + 1) * kTileSide > l.height);
  // The band's tiles are in the table from their first row, for drawing
  // what is filled, and stay in memory until their last.
  std::lock_guard lock(mutex_);
  for (int tx = 0; tx < l.cols; ++tx) {
    Tile& t = l.tiles[static_cast<std::size_t>(ty) * l.cols + tx];
    t.pixels = l.band[tx];
    t.filling = true;
    t.lastUse = ++useClock_;
    resident_ += kTileBytes;
  }
}

bool MapTiles::WriteRow(int level, int y, const std::uint32_t* row)
{
  Level& l = levels_[level];
  const int inTile = y % kTileSide;
  if (inTile == 0)
    BeginBand(level, y / kTileSide);
  for (int tx = 0; tx < l.cols; ++tx) {
    const int x0 = tx * kTileSide, n = std::min(kTileSide, l.width - x0);
    std::memcpy(l.band[tx].get() + static_cast<std::size_t>(inTile) * kTileSide, row + x0,
                static_cast<std::size_t>(n) * 4);
  }
  filled_[level].store(y + 1, std::memory_order_release);
  return inTile == kTileSide - 1 || y == l.height - 1;
}

void MapTiles::EndFilling(int level, int ty)
{
  Level& l = levels_[level];
  std::unique_lock lock(mutex_);
  for (int tx = 0; tx < l.cols; ++tx) {
    Tile& t = l.tiles[static_cast<std::size_t>(ty) * l.cols + tx];
    t.filling = false;
    t.lastUse = ++useClock_;
  }
  KeepWithinBudget(lock);
}

void MapTiles::PutRow(int y, const std::uint32_t* row)
{
  if (WriteRow(0, y, row))
    HandOn(y / kTileSide);
}

void MapTiles::PutBand(int ty, std::vector<TilePixels> tiles)
{
  Level& l0 = levels_[0];
  l0.band = std::move(tiles);
  BeginBand(0, ty);
  filled_[0].store(std::min(l0.height, (ty + 1) * kTileSide), std::memory_order_release);
  HandOn(ty);
}

void MapTiles::HandOn(int ty)
{
  // Level 0's band stays in memory until it is halved. Only the table holds
  // the pixels then, so that an evicted tile's buffer serves the next tile
  // instead of going back to the system.
  Level& l0 = levels_[0];
  std::vector<TilePixels> tiles(static_cast<std::size_t>(l0.cols));
  tiles.swap(l0.band);
  if (reducer_.joinable()) {
    const int y0 = ty * kTileSide;
    Band band{y0, std::min(kTileSide, l0.height - y0), std::move(tiles)};
    std::unique_lock lock(mutex_);
    built_.wait(lock, [this] { return bands_.size() < 2 || stop_ || !building_; });
    if (building_) {
      bands_.push_back(std::move(band));
      built_.notify_all();
      return;
    }
  }
  tiles.clear();
  EndFilling(0, ty);
}

void MapTiles::HalveBand(int level, int ty, int rows, const std::vector<TilePixels>& tiles)
{
  if (level + 1 >= Levels())
    return;
  const Level& l = levels_[level];
  Level& below = levels_[level + 1];
  // Two bands of a level make one of the level below, each its upper or lower half.
  const int by = ty / 2, offset = ty % 2 * (kTileSide / 2);
  if (ty % 2 == 0)
    BeginBand(level + 1, by);
  // Tiles have an even side: no pair of pixels straddles two of them.
  const int outRows = (rows + 1) / 2;
  for (int tx = 0; tx < l.cols; ++tx) {
    const int n = std::min(kTileSide, l.width - tx * kTileSide);
    const std::uint32_t* from = tiles[tx].get();
    std::uint32_t* to =
        below.band[tx / 2].get() + static_cast<std::size_t>(offset) * kTileSide + tx % 2 * (kTileSide / 2);
    for (int k = 0; k < outRows; ++k) {
      const std::uint32_t* a = from + static_cast<std::size_t>(2 * k) * kTileSide;
      Halve(a, 2 * k + 1 < rows ? a + kTileSide : nullptr, n, to + static_cast<std::size_t>(k) * kTileSide);
    }
  }
  const int filled = by * kTileSide + offset + outRows;
  if (filled % kTileSide != 0 && filled != below.height) {
    filled_[level + 1].store(filled, std::memory_order_release);
    return;  // the band below waits for its lower half
  }
  // A whole band is told after the levels below it have their part, so
  // that whoever sees it sees theirs too.
  std::vector<TilePixels> done(static_cast<std::size_t>(below.cols));
  done.swap(below.band);
  HalveBand(level + 1, by, filled - by * kTileSide, done);
  filled_[level + 1].store(filled, std::memory_order_release);
  done.clear();
  EndFilling(level + 1, by);
}

void MapTiles::Reduce()
{
  bool complete = false, failed = false;
  for (;;) {
    Band band;
    {
      std::unique_lock lock(mutex_);
      built_.wait(lock, [this] { return stop_ || !bands_.empty(); });
      if (stop_)
        break;
      band = std::move(bands_.front());
      bands_.pop_front();
    }
    built_.notify_all();
    try {
      HalveBand(0, band.y0 / kTileSide, band.rows, band.tiles);
    } catch (...) {
      // No memory for a tile: drawing keeps to level 0.
      failed = true;
    }
    band.tiles.clear();
    EndFilling(0, band.y0 / kTileSide);
    if (failed)
      break;
    if (band.y0 + band.rows == levels_[0].height) {
      complete = true;
      break;
    }
  }
  std::deque<Band> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(bands_);
  }
  for (Band& b : left) {
    b.tiles.clear();
    EndFilling(0, b.y0 / kTileSide);
  }
  std::lock_guard lock(mutex_);
  building_ = false;
  reduced_ = complete;
  built_.notify_all();
}

void MapTiles::Finish()
{
  WaitUntilBuilt();
  std::lock_guard lock(mutex_);
  if (spare_.size() > SpareLimit())
    spare_.resize(SpareLimit());
  ready_.store(reduced_ || Levels() == 1 ? Levels() : 1, std::memory_order_release);
}

void MapTiles::WaitUntilBuilt()
{
  std::unique_lock lock(mutex_);
  built_.wait(lock, [this] { return !building_ || stop_; });
}

void MapTiles::SetBudget(std::int64_t budgetBytes)
{
  std::unique_lock lock(mutex_);
  budget_ = std::max<std::int64_t>(budgetBytes, 0);
  KeepWithinBudget(lock);
}

std::int64_t MapTiles::ResidentBytes()
{
  std::lock_guard lock(mutex_);
  return resident_;
}

TilePixels MapTiles::TakeSpare(bool clear)
{
  if (spare_.empty())
    return NewTilePixels(clear);
  TilePixels t = std::move(spare_.back());
  spare_.pop_back();
  if (clear)
    std::fill(t.get(), t.get() + kTilePixelCount, 0u);
  return t;
}

std::size_t MapTiles::SpareLimit() const
{
  return std::max<std::size_t>(kSpareTiles, 2 * static_cast<std::size_t>(levels_[0].cols));
}

TilePixels MapTiles::Allocate(bool clear)
{
  std::lock_guard lock(mutex_);
  return TakeSpare(clear);
}

TilePixels MapTiles::Fetch(int level, int tx, int ty)
{
  Tile& t = levels_[level].tiles[static_cast<std::size_t>(ty) * levels_[level].cols + tx];
  t.lastUse = ++useClock_;
  if (t.dropped)
    Redecode(ty, tx, tx + 1);
  if (t.pixels || t.spillOffset < 0)
    return t.pixels;
  TilePixels back = TakeSpare(false);
  packed_.resize(kPackedTileBytes);
  const bool read =
      pread(fileno(spill_), packed_.data(), packed_.size(), t.spillOffset) == static_cast<ssize_t>(packed_.size());
  if (read)
    Unpack(packed_.data(), back.get());
  else
    std::fill(back.get(), back.get() + kTilePixelCount, 0u);
  t.pixels = back;
  resident_ += kTileBytes;
  if (!read)
    ReadFailed("cannot read back a map tile from the scratch file");
  return back;
}

void MapTiles::ReadFailed(const std::string& message)
{
  if (readFailureRaised_)
    return;
  readFailureRaised_ = true;
  throw std::runtime_error(message);
}

void MapTiles::Redecode(int ty, int tx0, int tx1)
{
  Level& l0 = levels_[0];
  std::vector<TilePixels> fresh;
  std::vector<std::uint32_t*> into;
  for (int tx = tx0; tx < tx1; ++tx) {
    fresh.push_back(TakeSpare(false));
    into.push_back(fresh.back().get());
  }
  std::string failure;
  try {
    source_->DecodeTiles(ty, tx0, tx1, into.data());
  } catch (const std::exception& e) {
    failure = e.what();
    for (std::uint32_t* tile : into)
      std::fill(tile, tile + kTilePixelCount, 0u);
  }
  for (int tx = tx0; tx < tx1; ++tx) {
    Tile& t = l0.tiles[static_cast<std::size_t>(ty) * l0.cols + tx];
    t.pixels = std::move(fresh[static_cast<std::size_t>(tx - tx0)]);
    t.dropped = false;
    t.lastUse = ++useClock_;
    resident_ += kTileBytes;
  }
  if (!failure.empty())
    ReadFailed(failure);
}

std::vector<TilePixels> MapTiles::Grab(int level, int tx0, int ty0, int tx1, int ty1)
{
  std::vector<TilePixels> out;
  out.reserve(static_cast<std::size_t>(std::max(tx1 - tx0, 0)) * std::max(ty1 - ty0, 0));
  std::unique_lock lock(mutex_);
  // Dropped tiles side by side are decoded again in one go: a striped file
  // decodes its rows once for all of them.
  if (level == 0 && source_)
    for (int ty = ty0; ty < ty1; ++ty)
      for (int tx = tx0; tx < tx1;) {
        int end = tx;
        while (end < tx1 && levels_[0].tiles[static_cast<std::size_t>(ty) * levels_[0].cols + end].dropped)
          ++end;
        if (end > tx)
          Redecode(ty, tx, end);
        tx = end + 1;
      }
  for (int ty = ty0; ty < ty1; ++ty)
    for (int tx = tx0; tx < tx1; ++tx)
      out.push_back(Fetch(level, tx, ty));
  KeepWithinBudget(lock);
  return out;
}

void MapTiles::KeepWithinBudget(std::unique_lock<std::mutex>& lock)
{
  while (budget_ > 0 && resident_ > budget_) {
    // Tiles that can be decoded again go first: they cost no writing.
    Tile* oldest = nullptr;
    for (std::size_t level = 0; level < levels_.size(); ++level) {
      for (Tile& t : levels_[level].tiles)
        if (t.pixels && !t.filling && !t.writing && (oldest == nullptr || t.lastUse < oldest->lastUse))
          oldest = &t;
      if (level == 0 && source_ && oldest != nullptr)
        break;
    }
    if (oldest == nullptr)
      return;
    const bool redecodable = source_ && oldest >= levels_[0].tiles.data() &&
                             oldest < levels_[0].tiles.data() + levels_[0].tiles.size();
    TilePixels pixels = std::move(oldest->pixels);
    resident_ -= kTileBytes;
    if (redecodable) {
      oldest->dropped = true;
    } else if (oldest->spillOffset < 0) {
      if (spill_ == nullptr && (spill_ = OpenScratch(scratchFolder_)) == nullptr) {
        oldest->pixels = std::move(pixels);  // no scratch file: memory it is
        resident_ += kTileBytes;
        return;
      }
      // Written without the lock, so that the rows and the drawing go on
      // meanwhile; the tile stays readable, and counts as gone.
      const long long at = spillEnd_;
      spillEnd_ += kPackedTileBytes;
      oldest->pixels = pixels;
      oldest->writing = true;
      lock.unlock();
      thread_local std::vector<std::uint8_t> packed;
      packed.resize(kPackedTileBytes);
      Pack(pixels.get(), packed.data());
      const bool written =
          pwrite(fileno(spill_), packed.data(), packed.size(), at) == static_cast<ssize_t>(packed.size());
      lock.lock();
      oldest->writing = false;
      if (!written) {
        resident_ += kTileBytes;
        return;
      }
      oldest->spillOffset = at;
      oldest->pixels.reset();
    }
    if (pixels.use_count() == 1 && spare_.size() < SpareLimit() * (building_ ? 2 : 1))
      spare_.push_back(std::move(pixels));
  }
}

// ---- Drawing ---------------------------------------------------------------------------

namespace {

// The tiles of a source span of one level, read row by row.
class SpanReader {
public:
  SpanReader(MapTiles& tiles, int level, int x0, int y0, int x1, int y1)
      : tx0_(x0 / kTileSide), ty0_(y0 / kTileSide),
        cols_((x1 - 1) / kTileSide + 1 - tx0_)
  {
    tiles_ = tiles.Grab(level, tx0_, ty0_, tx0_ + cols_, (y1 - 1) / kTileSide + 1);
  }
  // Copies row y, columns x0..x1-1, to out.
  void Row(int y, int x0, int x1, std::uint32_t* out) const
  {
    const std::size_t tileRow = static_cast<std::size_t>(y / kTileSide - ty0_) * cols_;
    const std::size_t inTile = static_cast<std::size_t>(y % kTileSide) * kTileSide;
    while (x0 < x1) {
      const int tx = x0 / kTileSide, from = x0 % kTileSide;
      const int n = std::min(kTileSide - from, x1 - x0);
      std::memcpy(out, tiles_[tileRow + (tx - tx0_)].get() + inTile + from, static_cast<std::size_t>(n) * 4);
      out += n;
      x0 += n;
    }
  }

private:
  int tx0_, ty0_, cols_;
  std::vector<TilePixels> tiles_;
};

}  // namespace

void DrawTiles(MapTiles& tiles, int level, TBitmap& dest, const TRect& clip, const TRect& to,
               const TRect& src, bool average)
{
  const long long dw = to.Width(), dh = to.Height(), sw = src.Width(), sh = src.Height();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || dest.Empty())
    return;
  // clip and to are in the picture's device pixels.
  const double ratio = dest.DevicePixelRatio();
  const int destW = static_cast<int>(std::lround(dest.Width() * ratio));
  const int destH = static_cast<int>(std::lround(dest.Height() * ratio));
  const int left = std::max({clip.Left, to.Left, 0}), right = std::min({clip.Right, to.Right, destW});
  const int top = std::max({clip.Top, to.Top, 0}), bottom = std::min({clip.Bottom, to.Bottom, destH});
  if (left >= right || top >= bottom)
    return;
  const int lw = tiles.Width(level), lh = tiles.Height(level);
  if (sw == dw && sh == dh) {
    // One to one: rows of the level straight into the picture's rows.
    const int dx = src.Left - to.Left, dy = src.Top - to.Top;
    const int x0 = std::max(left, -dx), x1 = std::min(right, lw - dx);
    const int y0 = std::max(top, -dy), y1 = std::min(bottom, lh - dy);
    if (x0 >= x1 || y0 >= y1)
      return;
    const SpanReader reader(tiles, level, x0 + dx, y0 + dy, x1 + dx, y1 + dy);
    std::uint8_t* base = dest.ScanLine(0);
    const std::ptrdiff_t stride = dest.BytesPerLine();
    for (int y = y0; y < y1; ++y)
      reader.Row(y + dy, x0 + dx, x1 + dx, reinterpret_cast<std::uint32_t*>(base + stride * y) + x0);
    return;
  }
  const bool boxes = average && (sw > dw || sh > dh);

  // The source columns of each destination column: one picked, or a box.
  const int n = right - left;
  std::vector<int> cx0(static_cast<std::size_t>(n)), cx1(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const long long u = left + i - to.Left;
    if (boxes) {
      cx0[i] = static_cast<int>(src.Left + u * sw / dw);
      cx1[i] = std::max(cx0[i] + 1, static_cast<int>(src.Left + (u + 1) * sw / dw));
    } else {
      cx0[i] = static_cast<int>(src.Left + (2 * u + 1) * sw / (2 * dw));
      cx1[i] = cx0[i] + 1;
    }
    cx0[i] = std::clamp(cx0[i], 0, lw);
    cx1[i] = std::clamp(cx1[i], 0, lw);
  }
  auto rowsOf = [&](int y, int& y0, int& y1) {
    const long long v = y - to.Top;
    if (boxes) {
      y0 = static_cast<int>(src.Top + v * sh / dh);
      y1 = std::max(y0 + 1, static_cast<int>(src.Top + (v + 1) * sh / dh));
    } else {
      y0 = static_cast<int>(src.Top + (2 * v + 1) * sh / (2 * dh));
      y1 = y0 + 1;
    }
    y0 = std::clamp(y0, 0, lh);
    y1 = std::clamp(y1, 0, lh);
  };
  int spanX0 = lw, spanX1 = 0, spanY0 = lh, spanY1 = 0;
  for (int i = 0; i < n; ++i)
    if (cx0[i] < cx1[i]) {
      spanX0 = std::min(spanX0, cx0[i]);
      spanX1 = std::max(spanX1, cx1[i]);
    }
  for (int y : {top, bottom - 1}) {
    int y0 = 0, y1 = 0;
    rowsOf(y, y0, y1);
    if (y0 < y1) {
      spanY0 = std::min(spanY0, y0);
      spanY1 = std::max(spanY1, y1);
    }
  }
  if (spanX0 >= spanX1 || spanY0 >= spanY1)
    return;
  const SpanReader reader(tiles, level, spanX0, spanY0, spanX1, spanY1);

  std::uint8_t* base = dest.ScanLine(0);
  const std::ptrdiff_t stride = dest.BytesPerLine();
  auto destRow = [&](int y) { return reinterpret_cast<std::uint32_t*>(base + stride * y) + left; };
  const std::size_t spanW = static_cast<std::size_t>(spanX1 - spanX0);
  std::vector<std::uint32_t> row(spanW);
  std::vector<unsigned> sumR(boxes ? spanW : 0), sumG(sumR.size()), sumB(sumR.size());
  int lastY = -1;
  for (int y = top; y < bottom; ++y) {
    int y0 = 0, y1 = 0;
    rowsOf(y, y0, y1);
    if (y0 >= y1)
      continue;
    std::uint32_t* out = destRow(y);
    if (!boxes) {
      if (y0 != lastY)
        reader.Row(y0, spanX0, spanX1, row.data());
      lastY = y0;
      for (int i = 0; i < n; ++i)
        if (cx0[i] < cx1[i])
          out[i] = row[static_cast<std::size_t>(cx0[i] - spanX0)];
      continue;
    }
    std::fill(sumR.begin(), sumR.end(), 0u);
    std::fill(sumG.begin(), sumG.end(), 0u);
    std::fill(sumB.begin(), sumB.end(), 0u);
    for (int yy = y0; yy < y1; ++yy) {
      reader.Row(yy, spanX0, spanX1, row.data());
      for (std::size_t k = 0; k < spanW; ++k) {
        const std::uint32_t p = row[k];
        sumR[k] += (p >> 16) & 0xFF;
        sumG[k] += (p >> 8) & 0xFF;
        sumB[k] += p & 0xFF;
      }
    }
    const unsigned rows = static_cast<unsigned>(y1 - y0);
    for (int i = 0; i < n; ++i) {
      if (cx0[i] >= cx1[i])
        continue;
      unsigned r = 0, g = 0, b = 0;
      for (int x = cx0[i]; x < cx1[i]; ++x) {
        r += sumR[static_cast<std::size_t>(x - spanX0)];
        g += sumG[static_cast<std::size_t>(x - spanX0)];
        b += sumB[static_cast<std::size_t>(x - spanX0)];
      }
      const unsigned count = rows * static_cast<unsigned>(cx1[i] - cx0[i]);
      out[i] = 0xFF000000u | ((r + count / 2) / count) << 16 | ((g + count / 2) / count) << 8 |
               ((b + count / 2) / count);
    }
  }
}

}  // namespace vrk::detail

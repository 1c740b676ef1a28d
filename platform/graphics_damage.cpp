/*
 * Keeps, for one 32-bit device picture, a grid of 16 x 8 pixel chunks, each either unknown (0) or
 * known to hold one raw value in every pixel. Reset sizes the grid for a new image, block or ratio
 * and forgets everything. The Mark calls turn back to unknown the chunks a write may touch; all of
 * them except MarkAll end in MarkBand, one band at a time. Fill writes a solid value, skips chunks
 * that already hold it, and records the chunks it filled whole. Every write between two fills must
 * be marked, or a later fill skips pixels that changed.
 */
#include "platform/graphics_damage_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vrk {

void Damage::Reset(const QImage& image, double ratio)
{
  image_ = &image;
  key_ = image.cacheKey();
  ratio_ = ratio;
  width_ = image.width();
  height_ = image.height();
  // Only a 32-bit picture is filled by skipping; the others keep no chunks.
  const bool kept = image.depth() == 32 && width_ > 0 && height_ > 0;
  // Rounded up: a width of 100 gives (100 + 15) >> 4 = 7 chunks a row, the last partly outside the
  // picture, and a height of 20 gives 3 bands.
  perRow_ = kept ? (width_ + kChunk - 1) >> kShift : 0;
  bands_ = kept ? (height_ + kBand - 1) >> kBandShift : 0;
  // Every chunk starts unknown. A picture that is not 32-bit keeps an empty grid, which every Mark
  // call ignores and Chunk reports as 0.
  chunks_.assign(static_cast<std::size_t>(perRow_) * static_cast<std::size_t>(bands_), 0);
}

void Damage::Hold(const QImage& image)
{
  // Only the block's serial number, the key's high half, is kept, so Tracking stays false for
  // every later key of this block until the image gets a new block.
  held_ = image.cacheKey() >> 32;
  MarkAll();
}

void Damage::MarkAll()
{
  std::fill(chunks_.begin(), chunks_.end(), 0);
}

void Damage::MarkBand(int band, int left, int right)
{
  left = std::max(left, 0);
  // Columns are half-open: a right end of 33 reaches chunk 2, one of 32 stops at chunk 1, and a
  // right end at or left of left marks nothing.
  right = std::min(right, width_);
  std::uint32_t* state = chunks_.data() + static_cast<std::ptrdiff_t>(band) * perRow_;
  for (int c = left >> kShift; c < ((right + kChunk - 1) >> kShift); ++c)
    state[c] = 0;
}

void Damage::MarkRect(int left, int top, int right, int bottom)
{
  if (chunks_.empty())
    return;
  top = std::max(top, 0);
  bottom = std::min(bottom, height_);
  // Rows are half-open: top 5 and bottom 17 mark bands 0 to (17 - 1) >> 3 = 2. Only rows are
  // clamped here; MarkBand clamps the columns.
  if (top >= bottom || left >= right)
    return;
  for (int band = top >> kBandShift; band <= (bottom - 1) >> kBandShift; ++band)
    MarkBand(band, left, right);
}

void Damage::MarkSegment(double x0, double y0, double x1, double y1, double reach)
{
  if (chunks_.empty())
    return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
    MarkAll();
    return;
  }
  // Whole holds far values just outside the picture, so the int arithmetic below stays small;
  // bottom is the row after the lowest one touched.
  const int top = std::max(Whole(std::min(y0, y1) - reach), 0);
  const int bottom = std::min(Whole(std::max(y0, y1) + reach) + 1, height_);
  const double left = std::min(x0, x1) - reach, right = std::max(x0, x1) + reach;
  if (top >= bottom || right < 0 || left >= width_)
    return;
  const int firstBand = top >> kBandShift, lastBand = (bottom - 1) >> kBandShift;
  // Steep within a chunk or two, or within a band or two: its box costs no more.
  if ((Whole(right) >> kShift) - (Whole(left) >> kShift) <= 1 || lastBand - firstBand <= 1) {
    MarkRect(Whole(left), top, Whole(right) + 1, bottom);
    return;
  }
  // Each band: the part of the stroke within reach of its rows, widened by reach.
  const double dy = y1 - y0, dx = x1 - x0;
  for (int band = firstBand; band <= lastBand; ++band) {
    const double from = static_cast<double>(band << kBandShift) - reach;
    const double to = static_cast<double>((band + 1) << kBandShift) + reach;
    // The t at which the stroke's y meets the band's rows, widened by reach, put in order for an
    // upward stroke and clamped to the segment's own ends; the x at those two t bound the band's
    // span.
    double ta = (from - y0) / dy, tb = (to - y0) / dy;
    if (ta > tb)
      std::swap(ta, tb);
    ta = std::clamp(ta, 0.0, 1.0);
    tb = std::clamp(tb, 0.0, 1.0);
    const double xa = x0 + ta * dx, xb = x0 + tb * dx;
    MarkBand(band, Whole(std::min(xa, xb) - reach), Whole(std::max(xa, xb) + reach) + 1);
  }
}

void Damage::MarkStrokes(const QPolygonF& device, double reach)
{
  MarkPolyline(static_cast<std::size_t>(device.size()),
               [&](std::size_t i) { return std::pair(device[static_cast<qsizetype>(i)].x(), device[static_cast<qsizetype>(i)].y()); },
               reach);
}

void Damage::MarkStrokes(const std::vector<TPoint>& device, double reach)
{
  // In whole numbers: a dense line at a whole ratio is thousands of points a frame.
  MarkPolyline(
      device.size(),
      [&](std::size_t i) { return std::pair<std::int64_t, std::int64_t>(device[i].X, device[i].Y); }, reach);
}

void Damage::Fill(QImage& image, const TRect& area, std::uint32_t raw)
{
  if (area.Left >= area.Right || area.Top >= area.Bottom)
    return;
  // The source row is rebuilt only when the width or the value changes, so repeated fills of one
  // colour copy from it as it is.
  if (row_.size() != static_cast<std::size_t>(width_) || row_.front() != raw)
    row_.assign(static_cast<std::size_t>(width_), raw);
  const std::ptrdiff_t stride = image.bytesPerLine();
  std::uint8_t* bits = image.bits();
  const int first = area.Left >> kShift, last = (area.Right - 1) >> kShift;
  for (int band = area.Top >> kBandShift; band <= (area.Bottom - 1) >> kBandShift; ++band) {
    const int rowFrom = std::max(area.Top, band << kBandShift);
    const int rowTo = std::min({area.Bottom, (band + 1) << kBandShift, height_});
    // A band counts as covered whole only if the area takes all its rows, or all rows down to the
    // picture's bottom in a short last band.
    const bool tall = rowFrom == band << kBandShift && rowTo == std::min((band + 1) << kBandShift, height_);
    std::uint32_t* state = chunks_.data() + static_cast<std::ptrdiff_t>(band) * perRow_;
    int c = first;
    while (c <= last) {
      if (state[c] == raw) {
        ++c;
        continue;
      }
      // A run of chunks to write: those the area covers whole hold the value
      // after, the others are unknown.
      const int from = c;
      for (; c <= last && state[c] != raw; ++c) {
        const int l = c << kShift, r = std::min(l + kChunk, width_);
        // Example: columns 10 to 50 over a whole band leave chunks 0 (0 to 16) and 3 (48 to 64)
        // unknown, while chunks 1 and 2 hold raw. A raw of 0 could not be told from unknown.
        state[c] = tall && area.Left <= l && r <= area.Right ? raw : 0;
      }
      const int l = std::max(area.Left, from << kShift), r = std::min(area.Right, c << kShift);
      const auto bytes = 4 * static_cast<std::size_t>(r - l);
      // The run is copied row by row, covering just the area's columns, starting at the area's
      // first row in this band.
      std::uint8_t* out = bits + rowFrom * stride + 4 * static_cast<std::ptrdiff_t>(l);
      for (int y = rowFrom; y < rowTo; ++y, out += stride)
        std::memcpy(out, row_.data(), bytes);
    }
  }
}

std::uint32_t Damage::Chunk(int x, int y) const
{
  if (chunks_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_)
    return 0;
  return chunks_[static_cast<std::size_t>(y >> kBandShift) * perRow_ + (x >> kShift)];
}

}  // namespace vrk

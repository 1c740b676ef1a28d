#pragma once

// Private to the platform layer: what a bitmap's canvas knows of its pixels,
// so that a solid fill skips the parts that already hold its colour (the
// background of a chart redrawn every frame is mostly the last frame's).

#include "platform/graphics.h"

#include <QImage>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vrk {

// The device picture is cut into chunks of kChunk x kBand pixels; a chunk is
// either known to hold one raw 32-bit value in every pixel, or unknown.
// A chunk is one cache line wide; eight rows deep, a steep line marks a
// chunk for every eight of its rows.
// Every write through the canvas marks what it may touch; a write that does
// not say marks the whole picture. A write past the canvas shows in the
// image's cache key (any writable access to a QImage changes it), and makes
// the whole picture unknown at the next drawing call; a writable scan line
// or a QPainter kept past a drawing call and written through after it is
// not seen, so scan lines stop the skipping (Hold) and a painter on the
// image ends before the canvas draws again.
class Damage {
public:
  static constexpr int kShift = 4;
  static constexpr int kChunk = 1 << kShift;
  static constexpr int kBandShift = 3;
  static constexpr int kBand = 1 << kBandShift;

  // Only a bitmap's own canvas keeps track: a canvas bound to some other
  // image cannot see who else holds that image's rows.
  void Enable() { enabled_ = true; }

  // Before a drawing call makes its writable access: anything else that
  // wrote since the last call makes the whole picture unknown.
  void Open(const QImage& image, double ratio)
  {
    if (!enabled_)
      return;
    if (&image != image_ || image.cacheKey() != key_ || ratio != ratio_)
      Reset(image, ratio);
  }
  // After the writable access that opening a call makes.
  void Opened(const QImage& image)
  {
    if (enabled_ && &image == image_)
      key_ = image.cacheKey();
  }
  // A call's writes are all marked: what the image holds now is known.
  void Settle(const QImage* image)
  {
    if (enabled_ && image == image_ && image != nullptr)
      key_ = image->cacheKey();
  }

  // A call that marks its own writes says so right before Changing;
  // any other call's Changing marks the whole picture.
  void Precise() { precise_ = true; }
  bool TakePrecise()
  {
    const bool was = precise_;
    precise_ = false;
    return was;
  }

  // Row pointers handed out (a bitmap's ScanLine) may be written through at
  // any time later: nothing is known of this image's block again until the
  // image gets new pixels (a new size or format, a load).
  void Hold(const QImage& image);

  // Whether a solid fill of this image may skip chunks.
  bool Tracking(const QImage& image) const
  {
    return enabled_ && &image == image_ && image.depth() == 32 && (image.cacheKey() >> 32) != held_;
  }

  // Marks: what a write may have touched becomes unknown. Device pixels;
  // anything outside the picture is ignored.
  void MarkAll();
  void MarkRect(int left, int top, int right, int bottom);
  void MarkRect(const TRect& r) { MarkRect(r.Left, r.Top, r.Right, r.Bottom); }
  // A straight stroke from (x0, y0) to (x1, y1) and everything within reach
  // of it: each row its own span, so a long slanted line marks its trail,
  // not its bounding box. A point that is not finite marks everything.
  void MarkSegment(double x0, double y0, double x1, double y1, double reach);
  // Each segment of a device polyline.
  void MarkStrokes(const QPolygonF& device, double reach);
  void MarkStrokes(const std::vector<TPoint>& device, double reach);
  // The same for count points, at(i) giving point i's device x and y as a
  // pair (of whole numbers or not): consecutive points are taken as boxes a
  // few chunks wide (a dense line's pixel columns), each marked whole; a
  // segment wider than that goes band by band. A box is over by far less
  // than a mark a segment would cost.
  template <typename At>
  void MarkPolyline(std::size_t count, At at, double reach)
  {
    if (chunks_.empty() || count < 2)
      return;
    using Number = decltype(at(0).first);
    constexpr bool kWhole = std::is_integral_v<Number>;
    // Whole numbers step by a whole reach at least as long.
    const Number r = kWhole ? static_cast<Number>(std::ceil(reach)) : static_cast<Number>(reach);
    const auto cell = [](Number v) { return kWhole ? static_cast<int>(std::clamp<Number>(v, -2, 1000000000)) : Whole(v); };
    const auto wide = [&](Number lo, Number hi) { return (cell(hi + r) >> kShift) - (cell(lo - r) >> kShift) > 2; };
    auto [x, y] = at(0);
    Number left = x, right = x, top = y, bottom = y;
    const auto flush = [&] { MarkRect(cell(left - r), cell(top - r), cell(right + r) + 1, cell(bottom + r) + 1); };
    const auto grow = [&] {
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    };
    // The x a point may have and stay in the box's chunks, as the box's left
    // edge places them: one comparison a point where a dense line goes on in
    // them. Past these a point takes the full test.
    double keepFrom = 0, keepTo = 0;
    const auto keep = [&] {
      const int chunk = cell(left - r) >> kShift;
      keepFrom = static_cast<double>(chunk * kChunk) + static_cast<double>(r);
      keepTo = static_cast<double>((chunk + 3) * kChunk) - static_cast<double>(r);
    };
    if constexpr (!kWhole) {
      if (!std::isfinite(x) || !std::isfinite(y)) {
        MarkAll();
        return;
      }
      keep();
    }
    for (std::size_t i = 1; i < count; ++i) {
      const Number px = x, py = y;
      std::tie(x, y) = at(i);
      if constexpr (!kWhole) {
        if (x >= keepFrom && x < keepTo && std::abs(y) < HUGE_VAL) {
          grow();
          continue;
        }
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(px) || !std::isfinite(py)) {
          MarkAll();
          return;
        }
      }
      if (!wide(std::min(left, x), std::max(right, x))) {
        grow();
        if constexpr (!kWhole)
          keep();
        continue;
      }
      flush();
      if (wide(std::min(px, x), std::max(px, x))) {
        MarkSegment(static_cast<double>(px), static_cast<double>(py), static_cast<double>(x), static_cast<double>(y),
                    reach);
        left = right = x;
        top = bottom = y;
      } else {
        left = std::min(px, x);
        right = std::max(px, x);
        top = std::min(py, y);
        bottom = std::max(py, y);
      }
      if constexpr (!kWhole)
        keep();
    }
    flush();
  }
  // How far from its path a stroke may touch: half the pen's width, square
  // ends and joins, a thin pen's dot and the blend of smooth edges, generously.
  static double Reach(int penWidth, int dot) { return 2.0 * penWidth + dot + 2.0; }

  // Fills area (inside the image) with the raw 32-bit value, writing only
  // the chunks not known to hold it already.
  void Fill(QImage& image, const TRect& area, std::uint32_t raw);

  // The chunk's state: 0 unknown, else the raw value it holds (for tests).
  std::uint32_t Chunk(int x, int y) const;

private:
  void Reset(const QImage& image, double ratio);
  // A device coordinate as a whole pixel, far values held just outside any picture.
  static int Whole(double v) { return v > 1e9 ? 1000000000 : v > -2.0 ? static_cast<int>(std::floor(v)) : -2; }
  // Marks the chunks of one band from device column left to right.
  void MarkBand(int band, int left, int right);

  bool enabled_ = false;
  bool precise_ = false;
  const QImage* image_ = nullptr;
  qint64 key_ = 0;
  qint64 held_ = -1;  // serial number of the image block whose rows were handed out
  double ratio_ = 0;
  int width_ = 0, height_ = 0, perRow_ = 0, bands_ = 0;
  std::vector<std::uint32_t> chunks_;  // 0: unknown; a fill's value always has its alpha byte set
  std::vector<std::uint32_t> row_;     // one row of the last fill's value, the source of its copies
};

}  // namespace vrk

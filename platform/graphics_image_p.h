#pragma once

// Private to the graphics sources: raw pixel access in an image's own format,
// and the conversions between the bitmap pixel formats.

#include "platform/graphics_p.h"

#include <QImage>
#include <QList>

#include <cstdint>

namespace vrk {

// Pixel values in the image's own format. Raster operations combine these raw
// values bit by bit, as the platform does, so an XOR twice restores any format.
class RawPixels {
public:
  enum Kind { kMono, kIndex8, k555, k565, k888, k32 };

  // Writable access (detaches a shared image once).
  explicit RawPixels(QImage& image) : RawPixels(static_cast<const QImage&>(image)) { bits_ = image.bits(); }

  // Read-only access: Put must not be called.
  explicit RawPixels(const QImage& image)
  {
    switch (image.format()) {
    case QImage::Format_Mono: kind_ = kMono; mask_ = 1; break;
    case QImage::Format_Indexed8: kind_ = kIndex8; mask_ = 0xFF; break;
    case QImage::Format_RGB555: kind_ = k555; mask_ = 0x7FFF; break;
    case QImage::Format_RGB16: kind_ = k565; mask_ = 0xFFFF; break;
    case QImage::Format_BGR888: kind_ = k888; mask_ = 0xFFFFFF; break;
    default: kind_ = k32; mask_ = 0xFFFFFF; break;
    }
    if (kind_ == kMono || kind_ == kIndex8)
      table_ = image.colorTable();
    bits_ = const_cast<uchar*>(image.constBits());
    bpl_ = image.bytesPerLine();
    width_ = image.width();
    height_ = image.height();
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t Mask() const { return mask_; }
  bool Indexed() const { return kind_ == kMono || kind_ == kIndex8; }

  std::uint32_t Get(int x, int y) const
  {
    const uchar* row = bits_ + y * bpl_;
    switch (kind_) {
    case kMono: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case kIndex8: return row[x];
    case k555:
    case k565: return static_cast<std::uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
    case k888: return static_cast<std::uint32_t>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    case k32: return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    }
    return 0;
  }

  void Put(int x, int y, std::uint32_t v)
  {
    uchar* row = bits_ + y * bpl_;
    switch (kind_) {
    case kMono: {
      const uchar bit = static_cast<uchar>(0x80u >> (x & 7));
      row[x >> 3] = (v & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case kIndex8: row[x] = static_cast<uchar>(v); break;
    case k555:
    case k565:
      row[2 * x] = static_cast<uchar>(v);
      row[2 * x + 1] = static_cast<uchar>(v >> 8);
      break;
    case k888:
      row[3 * x] = static_cast<uchar>(v);
      row[3 * x + 1] = static_cast<uchar>(v >> 8);
      row[3 * x + 2] = static_cast<uchar>(v >> 16);
      break;
    case k32: reinterpret_cast<std::uint32_t*>(row)[x] = 0xFF000000u | v; break;
    }
  }

  // Colour (QRgb, alpha ignored) to raw value; indexed formats take the nearest entry.
  std::uint32_t Encode(QRgb rgb) const
  {
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    switch (kind_) {
    case kMono:
    case kIndex8: return Nearest(r, g, b);
    case k555: return static_cast<std::uint32_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    case k565: return static_cast<std::uint32_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    default: return rgb & 0xFFFFFFu;
    }
  }

  QRgb Decode(std::uint32_t v) const
  {
    switch (kind_) {
    case kMono:
    case kIndex8: return v < static_cast<std::uint32_t>(table_.size()) ? table_[v] | 0xFF000000u : qRgb(0, 0, 0);
    case k555: {
      const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      return qRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case k565: {
      const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
      return qRgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
    }
    default: return 0xFF000000u | v;
    }
  }

  std::uint32_t EncodeColor(TColor color) const { return Encode(ToQRgb(color)); }

private:
  std::uint32_t Nearest(int r, int g, int b) const
  {
    std::uint32_t best = 0;
    long bestDist = -1;
    for (int i = 0; i < table_.size(); ++i) {
      const long dr = qRed(table_[i]) - r, dg = qGreen(table_[i]) - g, db = qBlue(table_[i]) - b;
      const long dist = dr * dr + dg * dg + db * db;
      if (bestDist < 0 || dist < bestDist) {
        bestDist = dist;
        best = static_cast<std::uint32_t>(i);
        if (dist == 0)
          break;
      }
    }
    return best;
  }

  Kind kind_ = k32;
  std::uint32_t mask_ = 0xFFFFFF;
  QList<QRgb> table_;
  uchar* bits_ = nullptr;
  qsizetype bpl_ = 0;
  int width_ = 0;
  int height_ = 0;
};

QImage::Format QtFormat(TPixelFormat format);
// Sixteen basic colours, a 6 x 6 x 6 colour cube and a grey ramp.
QList<QRgb> DefaultPalette(TPixelFormat format);
// The pixels of src in the given format (indexed formats: the given table, or
// the default one when it is empty).
QImage ConvertTo(const QImage& src, TPixelFormat format, QList<QRgb> table = {});

}  // namespace vrk

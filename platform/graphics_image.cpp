/*
 * Bridges the library's pixel formats and bitmaps to QImage. QtFormat and FormatOf map formats in
 * each direction, and DefaultPalette supplies colour tables for the indexed formats. ConvertTo
 * re-encodes an image pixel by pixel through RawPixels. SetBitmapImage stores a QImage in a
 * bitmap, converting formats it can't represent, and GraphicToImage renders a graphic to a QImage.
 */
#include "platform/graphics.h"

#include "platform/graphics_image_p.h"

#include <QImage>

namespace vrk {

// ---- Pixel-format conversion -----------------------------------------------------

QImage::Format QtFormat(TPixelFormat format)
{
  switch (format) {
  case pf1bit: return QImage::Format_Mono;
  // pf4bit has no Qt format of its own, so it is stored as 8-bit indexed; its default palette has
  // 16 entries.
  case pf4bit:
  case pf8bit: return QImage::Format_Indexed8;
  case pf15bit: return QImage::Format_RGB555;
  case pf16bit: return QImage::Format_RGB16;
  case pf24bit: return QImage::Format_BGR888;
  default: return QImage::Format_RGB32;
  }
}

namespace {

QList<QRgb> VgaPalette()
{
  static const TColor colors[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clSilver,
                                    clGray, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};
  QList<QRgb> table;
  for (TColor c : colors)
    table.push_back(ToQRgb(c));
  return table;
}

}  // namespace

QList<QRgb> DefaultPalette(TPixelFormat format)
{
  if (format == pf1bit)
    return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  QList<QRgb> table = VgaPalette();
  if (format == pf4bit)
    return table;
  // Appends a 6×6×6 colour cube with levels 0, 51, ..., 255, giving 16 + 216 = 232 entries.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table.push_back(qRgb(r * 51, g * 51, b * 51));
  // Fills the remaining 24 slots with grays 10, 20, ..., 240 to reach 256 entries.
  for (int i = 1; table.size() < 256; ++i)
    table.push_back(qRgb(i * 10, i * 10, i * 10));
  return table;
}

QImage ConvertTo(const QImage& src, TPixelFormat format, QList<QRgb> table)
{
  QImage out(src.width(), src.height(), QtFormat(format));
  // Only indexed formats take a colour table; an empty table falls back to DefaultPalette.
  if (out.format() == QImage::Format_Mono || out.format() == QImage::Format_Indexed8)
    out.setColorTable(table.isEmpty() ? DefaultPalette(format) : table);
  if (src.isNull())
    return out;
  const RawPixels from(src);
  RawPixels to(out);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      to.Put(x, y, to.Encode(from.Decode(from.Get(x, y))));
  return out;
}

namespace {

TPixelFormat FormatOf(const QImage& image)
{
  switch (image.format()) {
  case QImage::Format_Mono: return pf1bit;
  case QImage::Format_Indexed8: return pf8bit;
  case QImage::Format_RGB555: return pf15bit;
  case QImage::Format_RGB16: return pf16bit;
  case QImage::Format_BGR888: return pf24bit;
  default: return pf32bit;
  }
}

bool Supported(QImage::Format f)
{
  return f == QImage::Format_Mono || f == QImage::Format_Indexed8 || f == QImage::Format_RGB555 ||
         f == QImage::Format_RGB16 || f == QImage::Format_BGR888 || f == QImage::Format_RGB32;
}

}  // namespace

void SetBitmapImage(TBitmap& bitmap, const QImage& image)
{
  TBitmapData& d = *bitmap.Data();
  d.canvas.Data()->pixelRatio = 1.0;
  // A null image clears the pixels but leaves the previous format in place.
  if (image.isNull()) {
    d.image = QImage();
  } else if (Supported(image.format())) {
    d.image = image;
    d.format = FormatOf(image);
  } else {
    // Other formats become 32-bit so that the stored format matches the pixels.
    d.image = image.convertToFormat(QImage::Format_RGB32);
    d.format = pf32bit;
  }
  if (bitmap.OnChange)
    bitmap.OnChange(&bitmap);
}

QImage GraphicToImage(const TGraphic& graphic)
{
  if (const auto* bmp = dynamic_cast<const TBitmap*>(&graphic))
    return ConvertTo(bmp->Data()->image, pf32bit);
  if (graphic.Empty())
    return QImage();
  // Non-bitmap graphics are drawn onto a temporary bitmap of the same size, and that bitmap's
  // pixels are returned.
  TBitmap canvasOwner(graphic.Width(), graphic.Height());
  canvasOwner.Canvas()->Draw(0, 0, &graphic);
  return canvasOwner.Data()->image;
}

}  // namespace vrk

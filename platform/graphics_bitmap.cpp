/*
 * Keeps a bitmap's picture as a QImage, with a canvas bound to that same image so drawing lands in
 * it directly. Sizes are logical. The image holds device pixels, and Width and Height divide them
 * by the device pixel ratio. An empty bitmap remembers the size last asked of it in emptySize.
 * Changed follows each alteration of the image or of transparency, while BitmapImage gives raw
 * access without it.
 */
#include "platform/graphics.h"

#include "platform/graphics_image_p.h"
#include "platform/graphics_p.h"
#include "platform/safefile.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace vrk {

// ---- Bitmaps -------------------------------------------------------------------

TBitmap::TBitmap() : d_(std::make_unique<TBitmapData>())
{
  // The canvas paints straight into d_->image, so bitmap and canvas share one store.
  BindCanvas(d_->canvas, &d_->image);
  d_->canvas.Data()->damage.Enable();
}

TBitmap::TBitmap(int width, int height) : TBitmap()
{
  SetSize(width, height);
}

TBitmap::~TBitmap() = default;

// A null source empties the image but leaves emptySize as it was. Another TBitmap is deep-copied
// with its ratio, format and transparency. Any other TGraphic is rendered to an image, and
// anything else goes to the base class.
void TBitmap::Assign(const TPersistent* source)
{
  if (source == nullptr) {
    d_->image = QImage();
    Changed();
    return;
  }
  if (const auto* bmp = dynamic_cast<const TBitmap*>(source)) {
    if (bmp == this)
      return;
    d_->image = bmp->d_->image.copy();
    d_->canvas.Data()->pixelRatio = bmp->DevicePixelRatio();
    d_->format = bmp->d_->format;
    d_->transparentColor = bmp->d_->transparentColor;
    d_->transparentMode = bmp->d_->transparentMode;
    TGraphic::SetTransparent(bmp->Transparent());
    Changed();
    return;
  }
  if (const auto* graphic = dynamic_cast<const TGraphic*>(source)) {
    SetBitmapImage(*this, GraphicToImage(*graphic));
    return;
  }
  TGraphic::Assign(source);
}

namespace {

// Rounds to nearest, so 10 logical pixels at ratio 1.5 give 15 device pixels, and
// LogicalLength(15, 1.5) gives back 10.
int DeviceLength(int logical, double ratio)
{
  return ratio == 1.0 ? logical : static_cast<int>(std::lround(logical * ratio));
}

int LogicalLength(int device, double ratio)
{
  return ratio == 1.0 ? device : static_cast<int>(std::lround(device / ratio));
}

}  // namespace

double TBitmap::DevicePixelRatio() const { return d_->canvas.Data()->pixelRatio; }

void TBitmap::SetDevicePixelRatio(double ratio)
{
  // A ratio already in force returns early and keeps the pixels.
  ratio = std::clamp(ratio, 1.0, 8.0);
  if (ratio == DevicePixelRatio())
    return;
  const int w = Width(), h = Height();
  // The old pixels would land at the wrong scale; the owner paints afresh.
  d_->image = QImage();
  // With the image cleared and emptySize zeroed, Width and Height read 0, so the SetSize below
  // never short-circuits and rebuilds a blank image at the new ratio.
  d_->emptySize = {0, 0};
  d_->canvas.Data()->pixelRatio = ratio;
  SetSize(w, h);
}

int TBitmap::Width() const
{
  return d_->image.isNull() ? d_->emptySize.cx : LogicalLength(d_->image.width(), DevicePixelRatio());
}

int TBitmap::Height() const
{
  return d_->image.isNull() ? d_->emptySize.cy : LogicalLength(d_->image.height(), DevicePixelRatio());
}
void TBitmap::SetWidth(int width) { SetSize(width, Height()); }
void TBitmap::SetHeight(int height) { SetSize(Width(), height); }
bool TBitmap::Empty() const { return d_->image.isNull(); }
TPixelFormat TBitmap::PixelFormat() const { return d_->format; }

void TBitmap::SetSize(int width, int height)
{
  // Negative sizes count as zero. A zero on either axis drops the image but keeps the requested
  // size, which Width and Height then report.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == Width() && height == Height())
    return;
  if (width == 0 || height == 0) {
    d_->image = QImage();
    d_->emptySize = {width, height};
    Changed();
    return;
  }
  d_->emptySize = {0, 0};
  const double ratio = DevicePixelRatio();
  const int logicalWidth = width, logicalHeight = height;
  width = DeviceLength(width, ratio);
  height = DeviceLength(height, ratio);
  // Allocation is in device pixels, so a 10 x 4 bitmap at ratio 2 gets a 20 x 8 image.
  QImage fresh(width, height, QtFormat(d_->format));
  if (fresh.isNull())
    throw EOutOfMemory("Not enough memory for a bitmap of " + IntToStr(logicalWidth) + " x " + IntToStr(logicalHeight));
  // Indexed images get their table before any colour is encoded, reusing the old table so old
  // indexes keep their meaning.
  if (fresh.format() == QImage::Format_Mono || fresh.format() == QImage::Format_Indexed8)
    fresh.setColorTable(d_->image.isNull() ? DefaultPalette(d_->format) : d_->image.colorTable());
  // New pixels take the canvas's brush colour; the old picture stays top left.
  RawPixels t(fresh);
  const std::uint32_t paper = t.EncodeColor(d_->canvas.Brush()->Color());
  // Only row 0 is encoded pixel by pixel; every later row is a byte copy of it.
  for (int x = 0; x < width; ++x)
    t.Put(x, 0, paper);
  for (int y = 1; y < height; ++y)
    std::memcpy(fresh.scanLine(y), fresh.constScanLine(0), static_cast<std::size_t>(fresh.bytesPerLine()));
  // Old pixels are copied as raw stored values, in device coordinates, clipped to the overlap of
  // both sizes.
  if (!d_->image.isNull()) {
    const int w = std::min(width, d_->image.width()), h = std::min(height, d_->image.height());
    const RawPixels old(static_cast<const QImage&>(d_->image));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        t.Put(x, y, old.Get(x, y));
  }
  d_->image = fresh;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
  if (format == pfCustom)
    throw EInvalidGraphicOperation("Invalid pixel format");
  if (format == d_->format)
    return;
  // A change that keeps the same Qt storage only relabels the format, with no conversion and no
  // Changed. pf4bit on either side always converts.
  const bool sameStorage = QtFormat(format) == QtFormat(d_->format) && format != pf4bit && d_->format != pf4bit;
  d_->format = format;
  // With no image yet, only the format is recorded for the next SetSize.
  if (d_->image.isNull() || sameStorage)
    return;
  d_->image = ConvertTo(d_->image, format);
  Changed();
}

std::vector<TColor> TBitmap::Palette() const
{
  std::vector<TColor> colors;
  for (QRgb c : d_->image.colorTable())
    colors.push_back(FromQRgb(c));
  return colors;
}

void TBitmap::SetPalette(const std::vector<TColor>& colors)
{
  // Only indexed formats take a palette, and colours beyond 2, 16 or 256 entries are dropped.
  if (d_->format != pf1bit && d_->format != pf4bit && d_->format != pf8bit)
    return;
  const std::size_t limit = d_->format == pf1bit ? 2 : d_->format == pf4bit ? 16 : 256;
  QList<QRgb> table;
  for (std::size_t i = 0; i < colors.size() && i < limit; ++i)
    table.push_back(ToQRgb(colors[i]));
  if (table.isEmpty())
    return;
  // An empty list or empty bitmap changes nothing, and the palette is not kept for later.
  if (d_->image.isNull())
    return;
  // Indexes stay; only their colours change (pixels beyond the table become 0).
  const int n = static_cast<int>(table.size());
  RawPixels t(d_->image);
  for (int y = 0; y < d_->image.height(); ++y)
    for (int x = 0; x < d_->image.width(); ++x)
      if (static_cast<int>(t.Get(x, y)) >= n)
        t.Put(x, y, 0);
  d_->image.setColorTable(table);
  Changed();
}

TCanvas* TBitmap::Canvas() { return &d_->canvas; }

std::uint8_t* TBitmap::ScanLine(int row)
{
  if (row < 0 || row >= d_->image.height())
    throw EInvalidGraphicOperation("Scan line index out of range");
  std::uint8_t* line = d_->image.scanLine(row);
  // The row may be written through long after, past the canvas's notice.
  d_->canvas.Data()->damage.Hold(d_->image);
  return line;
}

const std::uint8_t* TBitmap::ScanLine(int row) const
{
  if (row < 0 || row >= d_->image.height())
    throw EInvalidGraphicOperation("Scan line index out of range");
  return d_->image.constScanLine(row);
}

int TBitmap::BytesPerLine() const
{
  return d_->image.isNull() ? 0 : static_cast<int>(d_->image.bytesPerLine());
}

TColor TBitmap::TransparentColor() const
{
  // Auto mode reads the bottom-left pixel on each call, so it follows later drawing.
  if (d_->transparentMode == tmFixed)
    return d_->transparentColor;
  if (Empty())
    return clDefault;
  return d_->canvas.Pixels(0, Height() - 1);
}

void TBitmap::SetTransparentColor(TColor color)
{
  d_->transparentColor = color;
  // Setting clDefault switches to tmAuto.
  d_->transparentMode = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

TTransparentMode TBitmap::TransparentMode() const { return d_->transparentMode; }

void TBitmap::SetTransparentMode(TTransparentMode mode)
{
  d_->transparentMode = mode;
  Changed();
}

void TBitmap::SaveToPngFile(const std::string& fileName) const
{
  // Every format is converted to pf32bit first. A null image or a failed encode throws before the
  // file is touched.
  const QImage rgb = ConvertTo(d_->image, pf32bit);
  QByteArray png;
  QBuffer buffer(&png);
  if (rgb.isNull() || !buffer.open(QIODevice::WriteOnly) || !rgb.save(&buffer, "PNG"))
    throw EFCreateError("Cannot create file \"" + fileName + "\"");
  SaveFileAtomically(fileName, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

void TBitmap::SaveToFile(const std::string& fileName) const
{
  // Names ending in .png in any letter case, such as Pic.PNG, are saved as PNG.
  const std::string ext = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : std::string();
  const bool png = ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'n' &&
                   (ext[3] | 0x20) == 'g';
  if (png)
    SaveToPngFile(fileName);
  else
    TGraphic::SaveToFile(fileName);
}

void TBitmap::LoadFromPngFile(const std::string& fileName)
{
  const std::vector<std::uint8_t> bytes = ReadWholeFile(fileName);
  QImage image;
  // Only PNG data is accepted, whatever the file name says.
  if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"))
    throw EInvalidGraphic("\"" + fileName + "\" is no PNG picture");
  SetBitmapImage(*this, image);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& dest) const
{
  // Drawing goes through DrawImage, so the target canvas's copy and stretch modes apply.
  if (!Empty())
    DrawImage(canvas, dest, d_->image, Transparent(), TransparentColor());
}

// Writes through this reference bypass Changed.
QImage& BitmapImage(TBitmap& bitmap) { return bitmap.Data()->image; }
const QImage& BitmapImage(const TBitmap& bitmap) { return bitmap.Data()->image; }

}  // namespace vrk

/*
 * Reads and writes BMP files for TBitmap. LoadFromBytes passes the bytes to DecodeBmp, which reads
 * the header through ByteReader, where every read is bounds-checked and throws EInvalidGraphic.
 * DecodeBmp then reads the palette or channel masks and builds a QImage in a format close to the
 * file's, reporting the pixel format it chose. Run-length data goes through DecodeRle, and mask
 * layouts that Qt cannot hold directly go through Channel. SaveToBytes writes the picture back
 * with EncodeBmp, always uncompressed and bottom-up behind a 40-byte info header, with masks only
 * for the 5-6-5 format.
 */
#include "platform/graphics.h"

#include "platform/graphics_p.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vrk {

// ---- BMP files -----------------------------------------------------------------

namespace {

// The message shared by every malformed-input failure; only an oversized picture gets a message of
// its own.
const char* const kBadBitmap = "Bitmap image is not valid";

// Little-endian reads over a borrowed byte vector, which must outlive the reader; every read goes
// through At, so a read out of range throws instead of running past the end.
class ByteReader {
public:
  explicit ByteReader(const std::vector<std::uint8_t>& bytes) : b_(bytes) {}
  // Compares count with the room left after offset rather than adding the two, so huge offsets
  // taken from a header cannot wrap around.
  bool Has(std::size_t offset, std::size_t count) const { return offset <= b_.size() && count <= b_.size() - offset; }
  std::uint32_t U8(std::size_t o) const { return At(o, 1)[0]; }
  std::uint32_t U16(std::size_t o) const
  {
    const std::uint8_t* p = At(o, 2);
    return p[0] | (p[1] << 8);
  }
  std::uint32_t U32(std::size_t o) const
  {
    const std::uint8_t* p = At(o, 4);
    // The top byte is made unsigned before its shift, so a byte of 128 or more is not shifted into
    // the sign bit of int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::int32_t I32(std::size_t o) const { return static_cast<std::int32_t>(U32(o)); }
  const std::uint8_t* At(std::size_t offset, std::size_t count) const
  {
    if (!Has(offset, count))
      throw EInvalidGraphic(kBadBitmap);
    return b_.data() + offset;
  }
  std::size_t Size() const { return b_.size(); }

private:
  const std::vector<std::uint8_t>& b_;
};

// Counts the zero bits below the mask's lowest set bit, e.g. 0x03E0 gives 5; a zero mask gives 0.
int MaskShift(std::uint32_t mask)
{
  int shift = 0;
  while (mask != 0 && (mask & 1u) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Width of the lowest run of set bits: 0x03E0 gives 5 and 0x07E0 gives 6.
int MaskBits(std::uint32_t mask)
{
  mask >>= MaskShift(mask);
  int bits = 0;
  while ((mask & 1u) != 0) {
    mask >>= 1;
    ++bits;
  }
  return bits;
}

// Scales the masked field to 0..255. Fields of 8 or more bits keep their top 8. Narrower ones are
// stretched with rounding: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives 255. A zero
// mask gives 0.
int Channel(std::uint32_t value, std::uint32_t mask)
{
  if (mask == 0)
    return 0;
  const int bits = MaskBits(mask);
  const std::uint32_t v = (value & mask) >> MaskShift(mask);
  if (bits >= 8)
    return static_cast<int>(v >> (bits - 8));
  return static_cast<int>((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

// Expands run-length coded indexes (4 or 8 bits) into the rows of image, an
// 8-bit indexed picture; stored rows run bottom-up. A few bytes can skip over
// any number of pixels, so the picture's size is bounded by the pixel limit
// alone, and the decoder writes into it directly.
void DecodeRle(const ByteReader& in, std::size_t pos, int bpp, QImage& image)
{
  const int width = image.width(), height = image.height();
  // Pixels the data never reaches, whether skipped by a delta, on a short line or after an early
  // end, keep index 0.
  image.fill(0);
  int x = 0, y = 0;
  // Pixels past the width are dropped, so a run cannot spill into the next row.
  auto put = [&](std::uint32_t index) {
    if (x < width)
      image.scanLine(height - 1 - y)[x++] = static_cast<uchar>(index);
  };
  // Decoding stops at an end-of-bitmap code, once the rows run out, or when fewer than two bytes
  // remain; a truncated stream is not an error.
  while (in.Has(pos, 2) && y < height) {
    const std::uint32_t count = in.U8(pos), value = in.U8(pos + 1);
    pos += 2;
    if (count > 0) {
      for (std::uint32_t i = 0; i < count && x < width; ++i)
        put(bpp == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      x = std::min(x + static_cast<int>(in.U8(pos)), width);
      y += static_cast<int>(in.U8(pos + 1));
      pos += 2;
    } else {  // literal run
      const std::size_t bytes = bpp == 8 ? value : (value + 1) / 2;
      const std::uint8_t* p = in.At(pos, bytes);
      for (std::uint32_t i = 0; i < value && x < width; ++i)
        put(bpp == 8 ? p[i] : (i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 15));
      // Literal data is padded to an even byte count: 3 indexes at 8 bits use 3 bytes and 4 are
      // skipped, while 3 at 4 bits use 2 bytes and 2 are skipped.
      pos += (bytes + 1) & ~static_cast<std::size_t>(1);
    }
  }
}

// A picture of width x height pixels in format; EInvalidGraphic when the
// memory cannot be had.
QImage NewImage(int width, int height, QImage::Format format)
{
  QImage image(width, height, format);
  if (image.isNull())
    throw EInvalidGraphic(kBadBitmap);
  return image;
}

// Decodes a whole BMP file into a QImage; format is written only when a picture is produced.
QImage DecodeBmp(const std::vector<std::uint8_t>& bytes, TPixelFormat& format)
{
  const ByteReader in(bytes);
  // 26 bytes cover the file header and the first core-header fields; every later read is checked
  // by ByteReader.
  if (!in.Has(0, 26) || bytes[0] != 'B' || bytes[1] != 'M')
    throw EInvalidGraphic(kBadBitmap);
  const std::size_t bitsOffset = in.U32(10);
  const std::uint32_t headerSize = in.U32(14);
  int width = 0, height = 0, bpp = 0;
  std::uint32_t compression = 0, colorsUsed = 0;
  std::size_t paletteEntry = 4;
  // A 12-byte core header holds 16-bit unsigned sizes and 3-byte palette entries; a header of 40
  // or more bytes holds signed 32-bit sizes, the compression and the colours used.
  if (headerSize == 12) {
    width = static_cast<int>(in.U16(18));
    height = static_cast<int>(in.U16(20));
    bpp = static_cast<int>(in.U16(24));
    paletteEntry = 3;
  } else if (headerSize >= 40) {
    width = in.I32(18);
    height = in.I32(22);
    bpp = static_cast<int>(in.U16(28));
    compression = in.U32(30);
    colorsUsed = in.U32(46);
  } else {
    throw EInvalidGraphic(kBadBitmap);
  }
  // A negative height marks rows stored top-down. The smallest int32 is rejected because its
  // absolute value does not fit.
  const bool topDown = height < 0;
  if (height == std::numeric_limits<std::int32_t>::min())
    throw EInvalidGraphic(kBadBitmap);
  height = std::abs(height);
  if (width <= 0 || height <= 0)
    throw EInvalidGraphic(kBadBitmap);
  // The product is formed in 64 bits, so 100000 x 100000 is compared correctly instead of
  // overflowing.
  if (static_cast<std::int64_t>(width) * height > TGraphic::MaxPixels())
    throw EInvalidGraphic("Bitmap image of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is larger than the limit of " + std::to_string(TGraphic::MaxPixels()) +
                          " pixels");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    throw EInvalidGraphic(kBadBitmap);
  const bool rle = compression == 1 || compression == 2;
  // In the BMP format, compression 1 is 8-bit RLE, 2 is 4-bit RLE and 3 is bit fields; run-length
  // data is accepted only bottom-up.
  if (compression > 3 || (compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
      (compression == 3 && bpp != 16 && bpp != 32) || (rle && topDown))
    throw EInvalidGraphic(kBadBitmap);

  std::size_t afterHeader = 14 + headerSize;
  std::uint32_t rMask = 0, gMask = 0, bMask = 0;
  if (compression == 3) {
    // Headers of 52 bytes or more hold the masks at 54, right after the 40-byte part. Shorter
    // headers are followed by the masks, which moves the palette 12 bytes further on.
    const std::size_t at = headerSize >= 52 ? 54 : afterHeader;
    rMask = in.U32(at);
    gMask = in.U32(at + 4);
    bMask = in.U32(at + 8);
    if (headerSize < 52)
      afterHeader += 12;
  } else if (bpp == 16) {
    rMask = 0x7C00;
    gMask = 0x03E0;
    bMask = 0x001F;
  } else if (bpp == 32) {
    rMask = 0xFF0000;
    gMask = 0xFF00;
    bMask = 0xFF;
  }

  QList<QRgb> table;
  if (bpp <= 8) {
    const std::uint32_t maxColors = 1u << bpp;
    // A count of 0, or one above 2^bpp, means the full table: 256 entries for 8 bits. Entries
    // store blue, green, red.
    const std::uint32_t n = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
    const std::uint8_t* p = in.At(afterHeader, n * paletteEntry);
    for (std::uint32_t i = 0; i < n; ++i)
      table.push_back(qRgb(p[i * paletteEntry + 2], p[i * paletteEntry + 1], p[i * paletteEntry]));
  }

  const int w = width, h = height;
  // Maps a stored row to its image row; bottom-up with h = 3, stored row 0 becomes row 2.
  auto rowOf = [&](int storedRow) { return topDown ? storedRow : h - 1 - storedRow; };
  QImage image;
  if (bpp <= 8) {
    format = bpp == 1 ? pf1bit : bpp == 4 ? pf4bit : pf8bit;
    // Every index the pixels can hold gets a colour.
    while (table.size() < (1 << bpp))
      table.push_back(qRgb(0, 0, 0));
    if (rle) {
      image = NewImage(w, h, QImage::Format_Indexed8);
      image.setColorTable(table);
      DecodeRle(in, bitsOffset, bpp, image);
      return image;
    }
    // Rows are padded to 4 bytes: w = 5 at 4 bits gives (20 + 31) / 32 * 4 = 4. The whole pixel
    // block is checked once, before any row is copied.
    const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    const std::uint8_t* data = in.At(bitsOffset, stride * h);
    // Format_Mono packs pixels most significant bit first, as BMP does, so 1-bit rows copy as
    // bytes; 4-bit rows are widened to one index per byte, high nibble first.
    image = NewImage(w, h, bpp == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    image.setColorTable(table);
    for (int sr = 0; sr < h; ++sr) {
      const std::uint8_t* src = data + stride * sr;
      uchar* line = image.scanLine(rowOf(sr));
      if (bpp == 1) {
        std::memcpy(line, src, (static_cast<std::size_t>(w) + 7) / 8);
        continue;
      }
      for (int x = 0; x < w; ++x)
        line[x] = bpp == 8 ? src[x] : ((x % 2 == 0) ? src[x / 2] >> 4 : src[x / 2] & 15);
    }
    return image;
  }

  const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  const std::uint8_t* data = in.At(bitsOffset, stride * h);
  if (bpp == 24) {
    format = pf24bit;
    // The byte order of Format_BGR888 matches BMP's blue, green, red, so rows copy unchanged and
    // the padding is left out.
    image = NewImage(w, h, QImage::Format_BGR888);
    for (int sr = 0; sr < h; ++sr)
      std::memcpy(image.scanLine(rowOf(sr)), data + stride * sr, static_cast<std::size_t>(w) * 3);
    return image;
  }
  // Only the two 16-bit layouts that Qt holds natively are copied raw. For other masks and for 32
  // bits the image stays null, which sends them past the check below to the per-pixel conversion.
  if (bpp == 16 && rMask == 0x7C00 && gMask == 0x03E0 && bMask == 0x001F) {
    format = pf15bit;
    image = NewImage(w, h, QImage::Format_RGB555);
  } else if (bpp == 16 && rMask == 0xF800 && gMask == 0x07E0 && bMask == 0x001F) {
    format = pf16bit;
    image = NewImage(w, h, QImage::Format_RGB16);
  }
  if (!image.isNull()) {
    for (int sr = 0; sr < h; ++sr)
      std::memcpy(image.scanLine(rowOf(sr)), data + stride * sr, static_cast<std::size_t>(w) * 2);
    return image;
  }
  format = pf32bit;
  image = NewImage(w, h, QImage::Format_RGB32);
  for (int sr = 0; sr < h; ++sr) {
    const std::uint8_t* src = data + stride * sr;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(rowOf(sr)));
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = bpp == 16 ? static_cast<std::uint32_t>(src[2 * x] | (src[2 * x + 1] << 8))
                                        : static_cast<std::uint32_t>(src[4 * x] | (src[4 * x + 1] << 8) |
                                                                     (src[4 * x + 2] << 16) |
                                                                     (static_cast<std::uint32_t>(src[4 * x + 3]) << 24));
      // Bits outside the three masks, such as a 32-bit alpha byte, are ignored, and the result is
      // opaque.
      line[x] = qRgb(Channel(v, rMask), Channel(v, gMask), Channel(v, bMask));
    }
  }
  return image;
}

void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Copies the image's rows as they stand, so its QImage format must already match format: mono for
// 1 bit, indexed for 4 and 8, RGB555 or RGB16, BGR888, or 32-bit. A null image gives an empty
// vector.
std::vector<std::uint8_t> EncodeBmp(const QImage& image, TPixelFormat format)
{
  if (image.isNull())
    return {};
  const int w = image.width(), h = image.height();
  int bpp = 32;
  switch (format) {
  case pf1bit: bpp = 1; break;
  case pf4bit: bpp = 4; break;
  case pf8bit: bpp = 8; break;
  case pf15bit:
  case pf16bit: bpp = 16; break;
  case pf24bit: bpp = 24; break;
  default: bpp = 32; break;
  }
  // Only pf16bit writes bit-field masks (5-6-5); pf15bit relies on the 5-5-5 layout that
  // uncompressed 16-bit data implies.
  const bool bitFields = format == pf16bit;
  QList<QRgb> table;
  if (bpp <= 8) {
    table = image.colorTable();
    const int limit = 1 << bpp;
    // The palette is cut to 2^bpp entries, and its size becomes the colours-used field.
    while (table.size() > limit)
      table.pop_back();
  }
  const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  // Also the offset of the pixel data: 8 bits with 256 colours gives 14 + 40 + 1024 = 1078.
  const std::size_t headerBytes = 14 + 40 + (bitFields ? 12 : 0) + table.size() * 4;
  const std::size_t total = headerBytes + stride * h;
  std::vector<std::uint8_t> out;
  out.reserve(total);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<std::uint32_t>(total));
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(headerBytes));
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(w));
  // A positive height declares bottom-up rows, so the loop below writes the last image row first.
  PutU32(out, static_cast<std::uint32_t>(h));
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint32_t>(bpp));
  PutU32(out, bitFields ? 3 : 0);
  PutU32(out, static_cast<std::uint32_t>(stride * h));
  PutU32(out, 3780);  // 96 pixels per inch
  PutU32(out, 3780);
  PutU32(out, static_cast<std::uint32_t>(table.size()));
  PutU32(out, 0);
  if (bitFields) {
    PutU32(out, 0xF800);
    PutU32(out, 0x07E0);
    PutU32(out, 0x001F);
  }
  for (QRgb c : table) {
    out.push_back(static_cast<std::uint8_t>(qBlue(c)));
    out.push_back(static_cast<std::uint8_t>(qGreen(c)));
    out.push_back(static_cast<std::uint8_t>(qRed(c)));
    out.push_back(0);
  }
  std::vector<std::uint8_t> row(stride);
  for (int y = h - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    const uchar* line = image.constScanLine(y);
    switch (bpp) {
    case 1: std::memcpy(row.data(), line, (static_cast<std::size_t>(w) + 7) / 8); break;
    case 4:
      for (int x = 0; x < w; ++x)
        row[x / 2] |= static_cast<std::uint8_t>((line[x] & 15) << (x % 2 == 0 ? 4 : 0));
      break;
    case 8: std::memcpy(row.data(), line, static_cast<std::size_t>(w)); break;
    case 16: std::memcpy(row.data(), line, static_cast<std::size_t>(w) * 2); break;
    case 24: std::memcpy(row.data(), line, static_cast<std::size_t>(w) * 3); break;
    default:
      for (int x = 0; x < w; ++x) {
        // Keeps the first three bytes of each 32-bit pixel and zeroes the fourth, so no alpha is
        // written.
        std::memcpy(row.data() + 4 * x, line + 4 * x, 3);
        row[4 * x + 3] = 0;
      }
      break;
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

// Empty bytes empty the picture and keep the old format. A decode failure throws after the start
// progress but before the picture is replaced, so the old image stays and neither the end progress
// nor Changed fires.
void TBitmap::LoadFromBytes(const std::vector<std::uint8_t>& bytes)
{
  Progress(psStarting, 0);
  if (bytes.empty()) {
    d_->image = QImage();
  } else {
    TPixelFormat format = pf24bit;
    QImage image = DecodeBmp(bytes, format);
    d_->image = image;
    d_->format = format;
  }
  Progress(psEnding, 100);
  Changed();
}

// Writes in the format recorded by the last load, or the stored format if no load has set one.
std::vector<std::uint8_t> TBitmap::SaveToBytes() const
{
  return EncodeBmp(d_->image, d_->format);
}

}  // namespace vrk

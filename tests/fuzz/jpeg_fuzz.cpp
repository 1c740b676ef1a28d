// JPEG pictures: TJPEGImage::LoadFromBytes under the default pixel limit,
// and the row-by-row decoder against it.
#include "fuzz.h"

#include "platform/graphics.h"
#include "platform/jpeg.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::fuzz::EnsurePlatform();
  // Copies the input into a vector for the byte-based JPEG calls.
  const std::vector<std::uint8_t> bytes(data, data + size);
  vrk::TJPEGImage image;
  bool whole = true;
  try {
    // EInvalidGraphic means the picture was refused. The rows are still decoded below, but they
    // are compared with the whole picture only when it loaded.
    image.LoadFromBytes(bytes);
  } catch (const vrk::EInvalidGraphic&) {
    whole = false;
  }
  if (whole)
    vrk::fuzz::Require(image.Width() > 0 && image.Height() > 0);

  // The row-by-row decoder, as the map control uses it: the header's size,
  // then rows in order, each the pixels of the whole-picture decoder.
  vrk::TSize picture;
  try {
    picture = vrk::JPEGSize(bytes);
  } catch (const vrk::EInvalidGraphic&) {
    return 0;
  }
  // Pictures over the pixel limit are skipped. The product is taken in long long, so large
  // dimensions from a damaged header cannot overflow int.
  if (static_cast<long long>(picture.cx) * picture.cy > vrk::TGraphic::MaxPixels())
    return 0;
  vrk::TBitmap decoded;
  if (whole) {
    // Converted to 32 bits per pixel, so that each ScanLine row is a row of 32-bit words, like the
    // decoder's rows.
    decoded.Assign(&image);
    decoded.SetPixelFormat(vrk::pf32bit);
  }
  int next = 0;
  try {
    vrk::ReadJPEGRows(bytes, [&](int y, const std::uint32_t* row) {
      // Rows must arrive in order 0, 1, 2 and so on, inside the header's height. Each pixel must
      // equal the whole-picture pixel with its top byte set to 0xFF.
      vrk::fuzz::Require(y == next++ && y < picture.cy);
      if (!whole)
        return;
      const auto* p = reinterpret_cast<const std::uint32_t*>(decoded.ScanLine(y));
      for (int x = 0; x < picture.cx; ++x)
        vrk::fuzz::Require(row[x] == (0xFF000000u | p[x]));
    });
  } catch (const vrk::EInvalidGraphic&) {
    return 0;
  }
  // The decoder must have delivered every row of the header's height, and the whole picture must
  // have the header's size.
  vrk::fuzz::Require(next == picture.cy);
  if (whole)
    vrk::fuzz::Require(image.Width() == picture.cx && image.Height() == picture.cy);
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::fuzz::EnsurePlatform();
  struct Seed {
    const char* name;
    int width, height, quality;
    bool grey;
  };
  for (const Seed& s : {Seed{"colour-16x8.jpg", 16, 8, 90, false}, Seed{"grey-9x7.jpg", 9, 7, 50, true},
                        Seed{"colour-33x17-q10.jpg", 33, 17, 10, false}}) {
    vrk::TBitmap bitmap;
    bitmap.SetWidth(s.width);
    bitmap.SetHeight(s.height);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        // A horizontal gradient; for example, width 16 and x = 8 give 127. Colour seeds add a
        // vertical gradient in the second channel.
        const int v = (x * 255) / s.width;
        bitmap.Canvas()->SetPixels(x, y, s.grey ? vrk::RGB(v, v, v) : vrk::RGB(v, (y * 255) / s.height, 128));
      }
    vrk::TJPEGImage jpeg;
    jpeg.SetCompressionQuality(s.quality);
    jpeg.Assign(&bitmap);
    vrk::fuzz::WriteSeed(dir, s.name, jpeg.SaveToBytes());
  }
}

// BMP pictures, plain and run-length coded: TBitmap::LoadFromBytes under the
// default pixel limit; a picture that loads saves and reads back its size.
#include "fuzz.h"

#include "platform/graphics.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  vrk::fuzz::EnsurePlatform();
  const std::vector<std::uint8_t> bytes(data, data + size);
  vrk::TBitmap bitmap;
  try {
    bitmap.LoadFromBytes(bytes);
  } catch (const vrk::EInvalidGraphic&) {
    return 0;
  }
  // Saving a picture at the pixel limit tells nothing more and takes long.
  if (bitmap.Empty() || static_cast<std::int64_t>(bitmap.Width()) * bitmap.Height() > 1'000'000)
    return 0;
  vrk::TBitmap again;
  again.LoadFromBytes(bitmap.SaveToBytes());
  vrk::fuzz::Require(again.Width() == bitmap.Width() && again.Height() == bitmap.Height());
  return 0;
}

namespace {

// A run-length coded picture of 8 x 4 pixels: runs, a literal run, a delta,
// line ends and the end mark, as other programs write them.
std::vector<std::uint8_t> RleBitmap(int bpp)
{
  std::vector<std::uint8_t> body = bpp == 8
      ? std::vector<std::uint8_t>{4, 1, 4, 2, 0, 0, 0, 4, 1, 2, 3, 4, 0, 2, 2, 1, 0, 0, 8, 3, 0, 0, 0, 1}
      : std::vector<std::uint8_t>{8, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 2, 2, 1, 0, 0, 8, 0x77, 0, 0, 0, 1};
  const int colours = 1 << bpp;
  const std::uint32_t offset = 14 + 40 + 4 * colours;
  std::vector<std::uint8_t> out;
  auto u16 = [&](std::uint32_t v) { out.push_back(v & 0xFF); out.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  out.push_back('B');
  out.push_back('M');
  u32(offset + static_cast<std::uint32_t>(body.size()));
  u32(0);
  u32(offset);
  u32(40);
  u32(8);
  u32(4);
  u16(1);
  u16(static_cast<std::uint32_t>(bpp));
  u32(bpp == 8 ? 1 : 2);
  u32(static_cast<std::uint32_t>(body.size()));
  u32(3780);
  u32(3780);
  u32(static_cast<std::uint32_t>(colours));
  u32(0);
  for (int i = 0; i < colours; ++i)
    u32(static_cast<std::uint32_t>(i * 0x010101 % 0x1000000));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

void VrkFuzzWriteSeeds(const std::string& dir)
{
  vrk::fuzz::EnsurePlatform();
  struct Seed {
    const char* name;
    vrk::TPixelFormat format;
  };
  for (const Seed& s : {Seed{"1bit.bmp", vrk::pf1bit}, Seed{"4bit.bmp", vrk::pf4bit}, Seed{"8bit.bmp", vrk::pf8bit},
                        Seed{"15bit.bmp", vrk::pf15bit}, Seed{"16bit.bmp", vrk::pf16bit},
                        Seed{"24bit.bmp", vrk::pf24bit}, Seed{"32bit.bmp", vrk::pf32bit}}) {
    vrk::TBitmap bitmap;
    bitmap.SetWidth(7);
    bitmap.SetHeight(3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x)
        bitmap.Canvas()->SetPixels(x, y, vrk::RGB(x * 36, y * 120, 200));
    bitmap.SetPixelFormat(s.format);
    vrk::fuzz::WriteSeed(dir, s.name, bitmap.SaveToBytes());
  }
  vrk::fuzz::WriteSeed(dir, "rle8.bmp", RleBitmap(8));
  vrk::fuzz::WriteSeed(dir, "rle4.bmp", RleBitmap(4));
}

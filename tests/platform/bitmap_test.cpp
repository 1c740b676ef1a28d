/*
 * Tests of the platform bitmap and picture classes: saving and loading BMP files and streams in
 * seven pixel formats, the byte layout behind ScanLine, resizing, copying and format conversion,
 * decoding of hand-built BMP files, refusal of damaged files and of sizes over the pixel limit,
 * PNG export and load, and TPicture's choice of loader by extension. The helpers build names in
 * the temp directory, paint a test picture and compare two bitmaps byte by byte. Tests that write
 * files remove them afterwards. One test changes the global pixel limit and restores it before it
 * ends.
 */
#include "platform/classes.h"
#include "platform/graphics.h"
#include "platform/graphics_p.h"

#include "common/filelimit.h"

#include <gtest/gtest.h>

#include <fstream>

#include <QImage>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace vrk {
namespace {

std::string TempPath(const std::string& name)
{
  return (std::filesystem::temp_directory_path() / ("vrk_bitmap_" + name)).string();
}

// Equal only if size, pixel format, the raw bytes of each row and the palette all match; row
// padding bytes are part of the comparison.
bool SamePixels(const TBitmap& a, const TBitmap& b)
{
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return false;
  // The row length is taken from a alone because equal width and format give b the same length.
  const int rowBytes = a.BytesPerLine();
  for (int y = 0; y < a.Height(); ++y) {
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(rowBytes)) != 0)
      return false;
  }
  return a.Palette() == b.Palette();
}

// A picture with every row different, drawn through the canvas.
void Paint(TBitmap& bmp)
{
  TCanvas& c = *bmp.Canvas();
  // For 13 x 7 every channel stays below 256: the largest values are 12 * 17 = 204, 6 * 29 = 174
  // and 18 * 11 = 198.
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      c.SetPixels(x, y, RGB(x * 17, y * 29, (x + y) * 11));
  c.Pen()->SetColor(clRed);
  c.MoveTo(0, 0);
  c.LineTo(bmp.Width(), bmp.Height());
}

// Paint draws into a bitmap that already has the target format, so colours a low format cannot
// hold are reduced before saving, and the loaded copy is compared with those stored pixels.
TEST(TBitmap, BmpRoundTripIsExactInEveryFormat)
{
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap bmp;
    bmp.SetPixelFormat(format);
    bmp.SetSize(13, 7);  // odd width: rows need padding
    Paint(bmp);
    const std::string file = TempPath("roundtrip.bmp");
    bmp.SaveToFile(file);
    TBitmap back;
    back.LoadFromFile(file);
    EXPECT_TRUE(SamePixels(bmp, back));
    std::remove(file.c_str());
  }
}

TEST(TBitmap, EightBitKeepsItsOwnPaletteAndIndexes)
{
  TBitmap bmp;
  bmp.SetPixelFormat(pf8bit);
  bmp.SetSize(5, 3);
  std::vector<TColor> palette;
  for (int i = 0; i < 256; ++i)
    palette.push_back(RGB(255 - i, i, i / 2));
  bmp.SetPalette(palette);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      bmp.ScanLine(y)[x] = static_cast<std::uint8_t>(y * 50 + x);
  // Pixel (2, 1) holds index 1 * 50 + 2 = 52, so the canvas must read its colour through the
  // palette.
  EXPECT_EQ(bmp.Canvas()->Pixels(2, 1), palette[52]);

  TMemoryStream stream;
  bmp.SaveToStream(stream);
  stream.SetPosition(0);
  TBitmap back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.PixelFormat(), pf8bit);
  EXPECT_TRUE(SamePixels(bmp, back));
  // Row 2, column 4 was written as 2 * 50 + 4 = 104.
  EXPECT_EQ(back.ScanLine(2)[4], 104);
}

TEST(TBitmap, ScanLinesUseThePlatformLayout)
{
  TBitmap bmp(3, 2);
  bmp.SetPixelFormat(pf24bit);
  bmp.Canvas()->SetPixels(1, 1, RGB(0x11, 0x22, 0x33));
  const std::uint8_t* row = bmp.ScanLine(1);
  // Pixel 1 begins at byte 3, stored blue, green, red.
  EXPECT_EQ(row[3], 0x33);  // blue, green, red
  EXPECT_EQ(row[4], 0x22);
  EXPECT_EQ(row[5], 0x11);
  // Three pixels take 9 bytes; rows are padded to a multiple of 4, giving 12.
  EXPECT_EQ(bmp.BytesPerLine(), 12);

  bmp.SetPixelFormat(pf15bit);
  const auto* words = reinterpret_cast<const std::uint16_t*>(bmp.ScanLine(1));
  // Red takes the high five bits: 0x11 >> 3 = 2, 0x22 >> 3 = 4, 0x33 >> 3 = 6.
  EXPECT_EQ(words[1], (0x11 >> 3) << 10 | (0x22 >> 3) << 5 | (0x33 >> 3));
  // Reading widens five bits to eight as v << 3 | v >> 2: 2 gives 0x10, 4 gives 0x21, 6 gives
  // 0x31.
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), RGB(0x10, 0x21, 0x31));  // five bits per channel

  bmp.SetPixelFormat(pf32bit);
  bmp.ScanLine(0)[0] = 0xFF;  // blue of the first pixel
  // TColor keeps red in the low byte, so blue is the 0xFF0000 part.
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0) & 0xFF0000, 0xFF0000);
  // The bitmap is two rows high, so rows 2 and -1 lie outside it.
  EXPECT_THROW(bmp.ScanLine(2), EInvalidGraphicOperation);
  EXPECT_THROW(bmp.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(TBitmap, ResizingKeepsThePictureAndPaintsNewPixelsWithTheBrush)
{
  TBitmap bmp(2, 2);
  bmp.Canvas()->SetPixels(1, 1, clRed);
  bmp.Canvas()->Brush()->SetColor(clBlue);
  bmp.SetSize(4, 3);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), clRed);
  // The old area keeps its pixels, including the white of a new bitmap, and only the added area
  // takes the brush colour.
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(3, 2), clBlue);
  bmp.SetWidth(0);
  EXPECT_TRUE(bmp.Empty());
  bmp.Canvas()->LineTo(5, 5);  // nothing to draw on, no fault
  // Pixels reads -1 when there is no pixel to read.
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), -1);
}

TEST(TBitmap, SizedOneSideAtATimeFromEmpty)
{
  TBitmap bmp;
  bmp.SetWidth(10);
  EXPECT_EQ(bmp.Width(), 10);
  // A width alone leaves the bitmap empty until a height is also set.
  EXPECT_TRUE(bmp.Empty());
  bmp.SetHeight(6);
  EXPECT_FALSE(bmp.Empty());
  EXPECT_EQ(bmp.Width(), 10);
  EXPECT_EQ(bmp.Height(), 6);
  bmp.Canvas()->Brush()->SetColor(clRed);
  bmp.Canvas()->FillRect(Rect(0, 0, 10, 6));
  TBitmap target(20, 20);
  target.Canvas()->Draw(0, 0, &bmp);
  EXPECT_EQ(target.Canvas()->Pixels(9, 5), clRed);
  // Column 10 lies just past the 10-pixel-wide source, so the target keeps its white there.
  EXPECT_EQ(target.Canvas()->Pixels(10, 5), clWhite);
}

TEST(TBitmap, AssignCopiesAndTheCopyIsIndependent)
{
  TBitmap a(3, 3);
  a.SetPixelFormat(pf24bit);
  a.Canvas()->SetPixels(2, 2, clLime);
  TBitmap b;
  b.Assign(&a);
  // Changing a after Assign must not change b's pixel.
  a.Canvas()->SetPixels(2, 2, clRed);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.Canvas()->Pixels(2, 2), clLime);
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
  TFont font;
  // Assigning from another kind of object is refused rather than ignored.
  EXPECT_THROW(b.Assign(&font), EAssignError);
}

// A 4 x 2 8-bit file: header, two palette entries, pixel bytes.
std::vector<std::uint8_t> TinyBmp(int bpp, std::uint32_t compression, std::int32_t height,
                                  const std::vector<std::uint8_t>& pixels)
{
  // The 54 bytes hold the 14-byte file header and the 40-byte info header; the 8 bytes after them
  // are two palette entries of four bytes each.
  std::vector<std::uint8_t> b(54 + 8, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  // Pixel data starts at byte 62, right after the palette; the width at byte 18 is 4, and a
  // negative height at byte 22 marks rows stored top-down.
  put32(10, 62);
  put32(14, 40);
  put32(18, 4);
  put32(22, static_cast<std::uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<std::uint8_t>(bpp);
  put32(30, compression);
  // Byte 46 gives the number of palette entries in use.
  put32(46, 2);
  // Palette: 0 black, 1 white (blue, green, red, 0).
  b[58] = b[59] = b[60] = 0xFF;
  b.insert(b.end(), pixels.begin(), pixels.end());
  // The file size at byte 2 is written last, once the pixel bytes have been appended.
  put32(2, static_cast<std::uint32_t>(b.size()));
  return b;
}

TEST(TBitmap, ReadsTopDownAndRunLengthCodedFiles)
{
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    TPixelFormat format;
  };
  // Every case shows row 0 = 1 0 0 1 and row 1 = 0 0 0 0 (1 = white).
  const std::vector<Case> cases = {
      {"bottom-up", TinyBmp(8, 0, 2, {0, 0, 0, 0, 1, 0, 0, 1}), pf8bit},
      {"top-down", TinyBmp(8, 0, -2, {1, 0, 0, 1, 0, 0, 0, 0}), pf8bit},
      {"run-length 8 bit", TinyBmp(8, 1, 2, {4, 0, 0, 0, 1, 1, 2, 0, 1, 1, 0, 1}), pf8bit},
      {"run-length literal", TinyBmp(8, 1, 2, {4, 0, 0, 0, 0, 4, 1, 0, 0, 1, 0, 1}), pf8bit},
      {"run-length 4 bit", TinyBmp(4, 2, 2, {4, 0x00, 0, 0, 1, 0x10, 2, 0x00, 1, 0x10, 0, 1}), pf4bit},
      {"4 bit", TinyBmp(4, 0, 2, {0x00, 0x00, 0, 0, 0x10, 0x01, 0, 0}), pf4bit},
  };
  // In the run-length cases a pair (n, v) repeats v n times, (0, 0) ends a line and (0, 1) ends
  // the picture; (0, 4) takes four literal pixels, and in 4-bit data a byte 0x10 gives index 1
  // from its high half.
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TBitmap bmp;
    bmp.LoadFromBytes(tc.bytes);
    ASSERT_EQ(bmp.Width(), 4);
    ASSERT_EQ(bmp.Height(), 2);
    EXPECT_EQ(bmp.PixelFormat(), tc.format);
    const std::vector<TColor> row0 = {clWhite, clBlack, clBlack, clWhite};
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(bmp.Canvas()->Pixels(x, 0), row0[x]) << x;
      EXPECT_EQ(bmp.Canvas()->Pixels(x, 1), clBlack) << x;
    }
  }
}

TEST(TBitmap, DamagedFilesRaiseInvalidGraphic)
{
  std::vector<std::uint8_t> good = TinyBmp(8, 0, 2, {0, 0, 0, 0, 1, 0, 0, 1});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  auto with = [&](std::size_t at, std::uint8_t v) {
    std::vector<std::uint8_t> b = good;
    b[at] = v;
    return b;
  };
  // Byte 21 is the top byte of the width, giving 0x7F000004 pixels; 0xFF at byte 46 declares 255
  // palette entries where the file has room for two.
  const std::vector<Case> cases = {
      {"no signature", with(0, 'X')},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
      {"pixels cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 3)},
      {"odd bit depth", with(28, 7)},
      {"zero width", with(18, 0)},
      {"enormous width", with(21, 0x7F)},
      {"palette past the end", with(46, 0xFF)},
      {"unknown compression", with(30, 9)},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TBitmap bmp;
    EXPECT_THROW(bmp.LoadFromBytes(tc.bytes), EInvalidGraphic);
  }
  TBitmap bmp;
  EXPECT_THROW(bmp.LoadFromFile(TempPath("does_not_exist.bmp")), EFOpenError);
}

TEST(TBitmap, DeclaredSizeIsCheckedAgainstThePixelLimit)
{
  // Run-length data can skip any number of pixels in a few bytes: a 64-byte
  // file once declared 2^28 pixels and had them allocated twice and copied.
  auto rleOfSize = [](std::int32_t width, std::int32_t height) {
    // Pixel data of just (0, 1), the end mark, lets any declared size fit in a two-byte body.
    std::vector<std::uint8_t> b = TinyBmp(8, 1, height, {0, 1});
    for (int i = 0; i < 4; ++i)
      b[18 + i] = static_cast<std::uint8_t>(width >> (8 * i));
    return b;
  };
  auto loadError = [](const std::vector<std::uint8_t>& bytes) -> std::string {
    TBitmap bmp;
    try {
      bmp.LoadFromBytes(bytes);
    } catch (const EInvalidGraphic& e) {
      return e.Message();
    }
    return "";
  };
  // 16384 x 16384 is 2^28 pixels.
  EXPECT_NE(loadError(rleOfSize(16384, 16384)).find("larger than the limit"), std::string::npos);
  // 4 x 30000000 = 120000000 pixels is refused, while 10000 x 8000 = 80000000 below loads, so the
  // default limit lies between them.
  EXPECT_NE(loadError(TinyBmp(24, 0, 30000000, {})).find("larger than the limit"), std::string::npos);
  // A map of 10000 x 8000 loads by default; the end mark leaves it blank.
  TBitmap map;
  map.LoadFromBytes(rleOfSize(10000, 8000));
  EXPECT_EQ(map.Width(), 10000);
  EXPECT_EQ(map.Height(), 8000);
  // Pixels left blank read as palette entry 0, which is black.
  EXPECT_EQ(map.Canvas()->Pixels(9999, 0), clBlack);

  const std::int64_t saved = TGraphic::MaxPixels();
  TGraphic::SetMaxPixels(7);
  // The file has 4 x 2 = 8 pixels: a limit of 7 refuses it and 8 accepts it, so only a count above
  // the limit fails.
  EXPECT_NE(loadError(TinyBmp(8, 0, 2, {0, 0, 0, 0, 1, 0, 0, 1})).find("larger than the limit"), std::string::npos);
  TGraphic::SetMaxPixels(8);
  EXPECT_EQ(loadError(TinyBmp(8, 0, 2, {0, 0, 0, 0, 1, 0, 0, 1})), "");
  // The limit is shared by every TGraphic; the checks above use EXPECT, which does not stop the
  // test, so this restore is always reached.
  TGraphic::SetMaxPixels(saved);
}

TEST(TBitmap, PixelFormatConversionKeepsColoursItCanHold)
{
  TBitmap bmp(4, 1);
  bmp.SetPixelFormat(pf32bit);
  const std::vector<TColor> colors = {clRed, clNavy, clWhite, clTeal};
  for (int x = 0; x < 4; ++x)
    bmp.Canvas()->SetPixels(x, 0, colors[x]);
  for (TPixelFormat format : {pf24bit, pf8bit, pf4bit, pf32bit}) {
    bmp.SetPixelFormat(format);
    EXPECT_EQ(bmp.PixelFormat(), format);
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(bmp.Canvas()->Pixels(x, 0), colors[x]) << format << " " << x;
  }
  // The loop ends in pf32bit, so this converts 32-bit pixels down to one bit per pixel.
  bmp.SetPixelFormat(pf1bit);
  EXPECT_EQ(bmp.Canvas()->Pixels(2, 0), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 0), clBlack);
}

TEST(TBitmap, SavesPngForExports)
{
  TBitmap bmp(6, 4);
  bmp.Canvas()->SetPixels(5, 3, clFuchsia);
  const std::string file = TempPath("export.png");
  bmp.SaveToPngFile(file);
  QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(6, 4));
  // Fuchsia has equal red and blue, so the check holds whichever order the bytes are in.
  EXPECT_EQ(image.pixel(5, 3) & 0xFFFFFF, 0xFF00FFu);

  TBitmap back;
  back.LoadFromPngFile(file);
  EXPECT_EQ(back.Width(), 6);
  EXPECT_EQ(back.Canvas()->Pixels(5, 3), clFuchsia);
  EXPECT_EQ(back.Canvas()->Pixels(0, 0), clWhite);
  // A file that is no PNG picture leaves the bitmap as it was.
  const std::string other = TempPath("export.bmp");
  bmp.SaveToFile(other);
  EXPECT_THROW(back.LoadFromPngFile(other), EInvalidGraphic);
  // The refused load left the earlier picture in place.
  EXPECT_EQ(back.Canvas()->Pixels(5, 3), clFuchsia);
  EXPECT_THROW(back.LoadFromPngFile(TempPath("missing.png")), EFOpenError);
  std::remove(file.c_str());
  std::remove(other.c_str());
}

TEST(TBitmap, SaveToFileWritesPngOnlyUnderAPngName)
{
  struct Case {
    const char* name;
    bool png;
  };
  const Case cases[] = {{"plot.png", true},  {"PLOT.PNG", true},  {"plot.Png", true},
                        {"plot.bmp", false}, {"plot.pngx", false}, {"png", false}};
  TBitmap bmp(6, 4);
  bmp.Canvas()->SetPixels(5, 3, clFuchsia);
  for (const Case& c : cases) {
    const std::string file = TempPath(c.name);
    bmp.SaveToFile(file);
    std::ifstream in(file, std::ios::binary);
    std::string magic(4, '\0');
    in.read(magic.data(), 4);
    // PNG files begin with 0x89 and "PNG", BMP files with "BM"; the extension is matched without
    // regard to case, and "plot.pngx" or a bare "png" gives BMP.
    EXPECT_EQ(c.png ? magic : magic.substr(0, 2), c.png ? "\x89PNG" : "BM") << c.name;
    const QImage image(QString::fromStdString(file), c.png ? "PNG" : "BMP");
    ASSERT_FALSE(image.isNull()) << c.name;
    EXPECT_EQ(image.pixel(5, 3) & 0xFFFFFF, 0xFF00FFu) << c.name;
    std::remove(file.c_str());
  }
}

TEST(TBitmap, FailedSaveKeepsThePreviousPicture)
{
  TBitmap bmp(300, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      bmp.Canvas()->SetPixels(x, y, static_cast<TColor>((x * 7919 + y * 104729) & 0xFFFFFF));
  for (const char* name : {"keep.bmp", "keep.png"}) {
    const std::string file = TempPath(name);
    TBitmap previous(2, 2);
    previous.SaveToFile(file);
    std::ifstream before(file, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    {
      const testsupport::FileSizeLimit limit(4096);
      // With the 4096-byte write limit held for this block, saving 300 x 200 pixels must fail;
      // afterwards the file must still hold the 2 x 2 picture byte for byte.
      EXPECT_THROW(bmp.SaveToFile(file), EStreamError) << name;
    }
    std::ifstream after(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), old) << name;
    std::remove(file.c_str());
  }
}

TEST(TPicture, LoadsByExtensionAndRefusesOthers)
{
  TBitmap bmp(3, 2);
  const std::string file = TempPath("picture.BMP");
  bmp.SaveToFile(file);
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&](TObject*) { ++changes; };
  picture.LoadFromFile(file);
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 2);
  EXPECT_NE(dynamic_cast<TBitmap*>(picture.Graphic()), nullptr);
  // OnChange fires once for the one successful load.
  EXPECT_EQ(changes, 1);
  std::remove(file.c_str());

  try {
    // No such file exists, yet the error is EInvalidGraphic, so the extension is refused before
    // any attempt to open the file.
    picture.LoadFromFile(TempPath("picture.gif"));
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Unknown picture file extension (.gif)");
  }
  EXPECT_EQ(picture.Width(), 3);  // the failed load kept the old picture
  // A known extension with no file behind it gives the open error instead.
  EXPECT_THROW(picture.LoadFromFile(TempPath("missing.bmp")), EFOpenError);

  TPicture copy;
  copy.Assign(&picture);
  EXPECT_EQ(copy.Width(), 3);
  // Assign gives the copy a graphic object of its own.
  EXPECT_NE(copy.Graphic(), picture.Graphic());
}

}  // namespace
}  // namespace vrk

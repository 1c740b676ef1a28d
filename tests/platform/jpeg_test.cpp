/*
 * Tests the JPEG image class against pictures written by a separate encoder from a smooth
 * reference pattern, so decoded pixels can be compared with known colours. The tests cover
 * decoding accuracy, grayscale drawing through a moved viewport origin, progress events, and the
 * pixel limit. They also check that empty, foreign, cut-short or oversized data raises
 * EInvalidGraphic while the previously loaded picture stays, and that a picture loaded through
 * TPicture saves its bytes unchanged. Some tests rewrite the frame header in place so that it
 * declares a different size than the data holds.
 */
#include "platform/graphics.h"
#include "platform/jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/jpegwrite.h"

namespace vrk {
namespace {

// Reference colour of the test picture at (x, y): smooth, so JPEG keeps it well.
void Reference(int x, int y, int& r, int& g, int& b)
{
  // For the 48 x 40 picture, r peaks at 188, g at 195, and b stays within 89 to 175.
  r = x * 4;
  g = y * 5;
  b = 128 + (x - y);
}

// Writes the test picture with libjpeg directly, independent of the code under test.
std::vector<std::uint8_t> WriteJpeg(int width, int height, bool gray, bool progressive = false)
{
  return testsupport::EncodeJpeg(width, height, gray, progressive, Reference);
}

std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
  // Files go to the system temp directory under a fixed prefix and are removed by the test that
  // writes them.
  const std::string path = (std::filesystem::temp_directory_path() / ("vrk_jpeg_" + name)).string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(TJPEGImage, DecodesToTheWrittenPixelsWithinJpegLoss)
{
  const int w = 48, h = 40;
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(WriteJpeg(w, h, false));
  ASSERT_EQ(jpeg.Width(), w);
  ASSERT_EQ(jpeg.Height(), h);
  EXPECT_FALSE(jpeg.Grayscale());

  TBitmap bmp;
  bmp.Assign(&jpeg);
  ASSERT_EQ(bmp.Width(), w);
  long total = 0;
  int worst = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int r, g, b;
      Reference(x, y, r, g, b);
      const TColor c = bmp.Canvas()->Pixels(x, y);
      // d sums the absolute differences of the three channels; the test requires a mean below 6
      // per pixel and no pixel at 40 or more.
      const int d = std::abs(GetRValue(c) - r) + std::abs(GetGValue(c) - g) + std::abs(GetBValue(c) - b);
      total += d;
      worst = std::max(worst, d);
    }
  }
  EXPECT_LT(static_cast<double>(total) / (w * h), 6.0);
  EXPECT_LT(worst, 40);
}

TEST(TJPEGImage, GrayscaleAndDrawingOntoACanvas)
{
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(WriteJpeg(16, 16, true));
  EXPECT_TRUE(jpeg.Grayscale());
  TBitmap target(32, 32);
  target.Canvas()->StretchDraw(Rect(0, 0, 32, 32), &jpeg);
  const TColor c = target.Canvas()->Pixels(31, 31);  // reference grey 75 at (15, 15)
  EXPECT_EQ(GetRValue(c), GetGValue(c));
  EXPECT_NEAR(GetGValue(c), 75, 8);

  // Through a moved origin the picture lands once, at the device position.
  TBitmap moved(32, 32);
  // With the origin at (8, 8), the 16 x 16 picture covers device pixels 8 to 23, so pixels 7 and
  // 24 stay white.
  moved.Canvas()->SetViewportOrg(8, 8);
  moved.Canvas()->Draw(0, 0, &jpeg);
  moved.Canvas()->ResetMapping();
  EXPECT_EQ(moved.Canvas()->Pixels(7, 7), clWhite);
  EXPECT_NE(moved.Canvas()->Pixels(8, 8), clWhite);
  EXPECT_NE(moved.Canvas()->Pixels(23, 23), clWhite);
  EXPECT_EQ(moved.Canvas()->Pixels(24, 24), clWhite);
}

TEST(TJPEGImage, ReportsProgressFromStartToEnd)
{
  TJPEGImage jpeg;
  std::vector<std::pair<TProgressStage, int>> events;
  jpeg.OnProgress = [&](TObject* sender, TProgressStage stage, int percent, bool, const TRect&, const std::string&) {
    EXPECT_EQ(sender, &jpeg);
    events.emplace_back(stage, percent);
  };
  jpeg.LoadFromBytes(WriteJpeg(8, 64, false));
  ASSERT_GE(events.size(), 3u);
  // The first event is psStarting at 0 and the last is psEnding at 100, and every event between
  // them is psRunning with a percentage that never decreases.
  EXPECT_EQ(events.front(), std::make_pair(psStarting, 0));
  EXPECT_EQ(events.back(), std::make_pair(psEnding, 100));
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].first, psRunning);
    EXPECT_GE(events[i].second, events[i - 1].second);
  }
}

TEST(TJPEGImage, BadDataRaisesInvalidGraphicAndKeepsThePicture)
{
  std::vector<std::uint8_t> good = WriteJpeg(8, 8, false);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"not a JPEG", {'B', 'M', 0, 0, 0, 0}},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)},
  };
  TJPEGImage jpeg;
  // Loading a good 8-pixel picture first lets each failed load show that the old width is kept.
  jpeg.LoadFromBytes(good);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_THROW(jpeg.LoadFromBytes(tc.bytes), EInvalidGraphic);
    EXPECT_EQ(jpeg.Width(), 8);
  }
}

// The same data under another size in its frame header, as a damaged or
// hostile file declares it.
std::vector<std::uint8_t> WithDeclaredSize(std::vector<std::uint8_t> bytes, int width, int height)
{
  // The loop looks for an SOF0 or SOF2 marker. Bytes 5 to 8 after it hold the height and then the
  // width, high byte first, and the bound i + 8 keeps every write inside the buffer.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
      bytes[i + 6] = static_cast<std::uint8_t>(height);
      bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
      bytes[i + 8] = static_cast<std::uint8_t>(width);
      return bytes;
    }
  // Without a marker the failure is recorded and the bytes come back unchanged.
  ADD_FAILURE() << "no frame header";
  return bytes;
}

// The result is the error message, or an empty string when loading succeeds.
std::string LoadError(const std::vector<std::uint8_t>& bytes)
{
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromBytes(bytes);
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "";
}

TEST(TJPEGImage, DeclaredSizeIsCheckedAgainstThePixelLimitBeforeDecoding)
{
  const std::vector<std::uint8_t> small = WriteJpeg(16, 16, false);
  // A few hundred bytes once made the decoder allocate gigabytes and decode
  // every missing row; a map of 10000 x 8000 passes the limit and then stops
  // at the data it lacks.
  EXPECT_NE(LoadError(WithDeclaredSize(small, 65500, 65500)).find("larger than the limit"), std::string::npos);
  EXPECT_NE(LoadError(WithDeclaredSize(WriteJpeg(16, 16, false, true), 65500, 65500)).find("larger than the limit"),
            std::string::npos);
  const std::string map = LoadError(WithDeclaredSize(small, 10000, 8000));
  EXPECT_NE(map, "");
  EXPECT_EQ(map.find("limit"), std::string::npos) << map;

  // The limit is the caller's to lower or raise.
  const std::int64_t saved = TGraphic::MaxPixels();
  // A limit of 255 rejects a 256-pixel picture while a limit of 256 accepts it, so a picture
  // exactly at the limit loads.
  TGraphic::SetMaxPixels(16 * 16 - 1);
  EXPECT_NE(LoadError(small).find("larger than the limit"), std::string::npos);
  TGraphic::SetMaxPixels(16 * 16);
  EXPECT_EQ(LoadError(small), "");
  TGraphic::SetMaxPixels(saved);
  EXPECT_GE(TGraphic::MaxPixels(), 10000 * 8000);
}

TEST(TJPEGImage, DataCutShortIsAnErrorNotAGreyPicture)
{
  struct Case {
    const char* name;
    bool progressive;
    double kept;  // share of the file that remains
  };
  const Case cases[] = {
      {"baseline, half", false, 0.5},
      {"baseline, all but the last rows", false, 0.95},
      {"progressive, half", true, 0.5},
      {"progressive, all but the last scan", true, 0.9},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    const std::vector<std::uint8_t> whole = WriteJpeg(64, 64, false, tc.progressive);
    // The cut point is the given share of the file's size, rounded down to a whole byte.
    const auto cut = static_cast<std::ptrdiff_t>(static_cast<double>(whole.size()) * tc.kept);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(WriteJpeg(8, 8, true));
    EXPECT_THROW(jpeg.LoadFromBytes(std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut)), EInvalidGraphic);
    EXPECT_EQ(jpeg.Width(), 8);
  }
  // Every row there and only the end marker missing: nothing is lost.
  const std::vector<std::uint8_t> whole = WriteJpeg(64, 64, false);
  // Dropping the last two bytes, the end marker, still loads without error.
  EXPECT_EQ(LoadError(std::vector<std::uint8_t>(whole.begin(), whole.end() - 2)), "");
}

TEST(TJPEGImage, LoadsThroughPictureAndSavesItsBytesUnchanged)
{
  const std::vector<std::uint8_t> bytes = WriteJpeg(20, 10, false);
  const std::string path = WriteFile("map.JPG", bytes);
  TPicture picture;
  picture.LoadFromFile(path);
  ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 20);
  // The saved bytes equal the loaded file exactly.
  EXPECT_EQ(picture.Graphic()->SaveToBytes(), bytes);

  // A picture made from a bitmap is compressed on saving and reads back.
  TBitmap bmp(9, 7);
  bmp.Canvas()->Brush()->SetColor(clNavy);
  bmp.Canvas()->FillRect(Rect(0, 0, 9, 7));
  TJPEGImage fromBitmap;
  // Assigning a bitmap compresses it when saved; the navy fill reads back with blue near 0x80 and
  // red near 0.
  fromBitmap.Assign(&bmp);
  TJPEGImage back;
  back.LoadFromBytes(fromBitmap.SaveToBytes());
  TBitmap pixels;
  pixels.Assign(&back);
  const TColor c = pixels.Canvas()->Pixels(4, 3);
  EXPECT_NEAR(GetBValue(c), 0x80, 6);
  EXPECT_NEAR(GetRValue(c), 0, 6);
  std::remove(path.c_str());

  // Three bytes that are not a JPEG make the load through TPicture raise EInvalidGraphic.
  const std::string broken = WriteFile("broken.jpeg", {1, 2, 3});
  EXPECT_THROW(picture.LoadFromFile(broken), EInvalidGraphic);
  std::remove(broken.c_str());
}

}  // namespace
}  // namespace vrk

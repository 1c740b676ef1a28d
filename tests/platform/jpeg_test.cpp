#include "platform/graphics.h"
#include "platform/jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace vrk {
namespace {

// Reference colour of the test picture at (x, y): smooth, so JPEG keeps it well.
void Reference(int x, int y, int& r, int& g, int& b)
{
  r = x * 4;
  g = y * 5;
  b = 128 + (x - y);
}

// Writes the test picture with libjpeg directly, independent of the code under test.
std::vector<std::uint8_t> WriteJpeg(int width, int height, bool gray)
{
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = gray ? 1 : 3;
  info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * (gray ? 1 : 3));
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; ++x) {
      int r, g, b;
      Reference(x, y, r, g, b);
      if (gray) {
        row[x] = static_cast<JSAMPLE>(g);
      } else {
        row[3 * x] = static_cast<JSAMPLE>(r);
        row[3 * x + 1] = static_cast<JSAMPLE>(g);
        row[3 * x + 2] = static_cast<JSAMPLE>(b);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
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
  jpeg.LoadFromBytes(good);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_THROW(jpeg.LoadFromBytes(tc.bytes), EInvalidGraphic);
    EXPECT_EQ(jpeg.Width(), 8);
  }
}

TEST(TJPEGImage, LoadsThroughPictureAndSavesItsBytesUnchanged)
{
  const std::vector<std::uint8_t> bytes = WriteJpeg(20, 10, false);
  const std::string path = WriteFile("map.JPG", bytes);
  TPicture picture;
  picture.LoadFromFile(path);
  ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
  EXPECT_EQ(picture.Width(), 20);
  EXPECT_EQ(picture.Graphic()->SaveToBytes(), bytes);

  // A picture made from a bitmap is compressed on saving and reads back.
  TBitmap bmp(9, 7);
  bmp.Canvas()->Brush()->SetColor(clNavy);
  bmp.Canvas()->FillRect(Rect(0, 0, 9, 7));
  TJPEGImage fromBitmap;
  fromBitmap.Assign(&bmp);
  TJPEGImage back;
  back.LoadFromBytes(fromBitmap.SaveToBytes());
  TBitmap pixels;
  pixels.Assign(&back);
  const TColor c = pixels.Canvas()->Pixels(4, 3);
  EXPECT_NEAR(GetBValue(c), 0x80, 6);
  EXPECT_NEAR(GetRValue(c), 0, 6);
  std::remove(path.c_str());

  const std::string broken = WriteFile("broken.jpeg", {1, 2, 3});
  EXPECT_THROW(picture.LoadFromFile(broken), EInvalidGraphic);
  std::remove(broken.c_str());
}

}  // namespace
}  // namespace vrk

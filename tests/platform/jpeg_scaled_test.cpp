#include "platform/graphics.h"
#include "platform/jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/jpegwrite.h"

namespace vrk {
namespace {

// Left half red, right half blue, so that a decode at any scale shows where
// the edge is.
std::vector<std::uint8_t> WriteScaledJpeg(int width, int height, bool progressive)
{
  const auto halves = [width](int x, int, int& r, int& g, int& b) {
    const bool left = x < width / 2;
    r = left ? 255 : 0;
    g = 0;
    b = left ? 0 : 255;
  };
  return testsupport::EncodeJpeg(width, height, false, progressive, halves);
}

// Rewrites the size in the frame header, as a file that promises a picture
// far larger than its data would.
void PatchSize(std::vector<std::uint8_t>& jpeg, int width, int height)
{
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2))
      continue;
    jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[i + 6] = static_cast<std::uint8_t>(height);
    jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[i + 8] = static_cast<std::uint8_t>(width);
    return;
  }
  FAIL() << "no frame header";
}

TEST(LoadJPEGScaled, DecodesAtTheSmallestEighthThatCoversTheBox)
{
  struct Case {
    int width, height, boxW, boxH;
    int outW, outH;
  };
  const Case cases[] = {
      {1600, 1200, 120, 120, 200, 150},     // 1/8 covers 120 x 90
      {1600, 1200, 201, 201, 400, 300},     // 2/8: 1/8 gives 200 < 201
      {1200, 1600, 120, 120, 150, 200},     // portrait: the height decides
      {1600, 1200, 120, 1000, 200, 150},    // a tall box: the width decides
      {1600, 1200, 5000, 5000, 1600, 1200}, // never above full size
      {1600, 1200, 0, -3, 200, 150},        // a box side below 1 counts as 1
      {100, 60, 37, 37, 38, 23},            // 3/8, rounded up
  };
  for (const Case& c : cases) {
    TBitmap bitmap;
    LoadJPEGScaled(WriteScaledJpeg(c.width, c.height, false), c.boxW, c.boxH, bitmap);
    EXPECT_EQ(bitmap.Width(), c.outW) << c.width << "x" << c.height << " in " << c.boxW << "x" << c.boxH;
    EXPECT_EQ(bitmap.Height(), c.outH) << c.width << "x" << c.height << " in " << c.boxW << "x" << c.boxH;
  }
}

TEST(LoadJPEGScaled, KeepsThePictureAtReducedSize)
{
  for (bool progressive : {false, true}) {
    TBitmap bitmap;
    LoadJPEGScaled(WriteScaledJpeg(320, 240, progressive), 40, 40, bitmap);
    ASSERT_EQ(bitmap.Width(), 40);
    ASSERT_EQ(bitmap.PixelFormat(), pf24bit);
    const TColor left = bitmap.Canvas()->Pixels(5, 15);
    const TColor right = bitmap.Canvas()->Pixels(35, 15);
    EXPECT_GT(GetRValue(left), 200) << progressive;
    EXPECT_LT(GetBValue(left), 60) << progressive;
    EXPECT_GT(GetBValue(right), 200) << progressive;
    EXPECT_LT(GetRValue(right), 60) << progressive;
  }
}

TEST(LoadJPEGScaled, DataThatIsNoJpegFailsAndLeavesTheBitmapAlone)
{
  std::vector<std::uint8_t> truncatedHeader = WriteScaledJpeg(64, 64, false);
  truncatedHeader.resize(20);
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {},
      {'B', 'M', 0, 0, 0, 0},
      std::vector<std::uint8_t>(1000, 0x55),
      truncatedHeader,
  };
  for (const auto& bytes : inputs) {
    TBitmap bitmap(7, 5);
    EXPECT_THROW(LoadJPEGScaled(bytes, 100, 100, bitmap), EInvalidGraphic) << bytes.size();
    EXPECT_EQ(bitmap.Width(), 7);
    EXPECT_EQ(bitmap.Height(), 5);
  }
}

// A progressive picture holds all its coefficients while decoding, and a
// large output needs its pixels: both are refused before memory is taken.
TEST(LoadJPEGScaled, PictureTooLargeToDecodeFailsClearly)
{
  struct Case {
    bool progressive;
    int width, height, box;
  };
  const Case cases[] = {{true, 60000, 60000, 100}, {false, 60000, 60000, 60000}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> jpeg = WriteScaledJpeg(16, 16, c.progressive);
    PatchSize(jpeg, c.width, c.height);
    TBitmap bitmap(7, 5);
    try {
      LoadJPEGScaled(jpeg, c.box, c.box, bitmap);
      ADD_FAILURE() << "no failure for " << c.progressive;
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    EXPECT_EQ(bitmap.Width(), 7);
  }
}

}  // namespace
}  // namespace vrk

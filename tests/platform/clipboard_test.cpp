/*
 * Tests round trips through the process-wide Clipboard(): text comes back byte for byte, and
 * bitmaps come back pixel for pixel. Each write replaces the previous contents, so HasFormat
 * reports only the latest format. Reading a bitmap while text is held fails and leaves the target
 * bitmap alone. Assigning a TPicture stores its bitmap, while an unrelated persistent such as
 * TFont raises EAssignError.
 */
#include "platform/clipbrd.h"
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <string>

namespace vrk {
namespace {

TEST(TClipboard, TextRoundTripsUnchanged)
{
  // The cases cover CR-LF line ends, tabs, blank lines and non-ASCII UTF-8, all of which must come
  // back unchanged.
  const std::vector<std::string> texts = {"plain", "1.5 2.5\r\n3 4\r\n", "a\tb\n\nc\n", "Grüße µm ±5 °C"};
  for (const std::string& text : texts) {
    Clipboard().SetAsText(text);
    EXPECT_EQ(Clipboard().AsText(), text);
    EXPECT_TRUE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_FALSE(Clipboard().HasFormat(CF_BITMAP));
  }
  Clipboard().Clear();
  EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
  // After Clear, text reads back as an empty string rather than failing.
  EXPECT_EQ(Clipboard().AsText(), "");
}

TEST(TClipboard, BitmapRoundTripsPixelForPixel)
{
  TBitmap bmp(7, 5);
  bmp.SetPixelFormat(pf15bit);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      bmp.Canvas()->SetPixels(x, y, RGB(x * 32, y * 48, 200));
  Clipboard().Assign(&bmp);
  EXPECT_TRUE(Clipboard().HasFormat(CF_BITMAP));
  EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));

  TBitmap back;
  ASSERT_TRUE(Clipboard().GetBitmap(back));
  ASSERT_EQ(back.Width(), 7);
  ASSERT_EQ(back.Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(back.Canvas()->Pixels(x, y), bmp.Canvas()->Pixels(x, y)) << x << "," << y;

  // Text replaces the picture; asking for a picture then leaves the bitmap alone.
  Clipboard().SetAsText("x");
  // GetBitmap returns false and leaves back at its earlier 7x5 size.
  EXPECT_FALSE(Clipboard().GetBitmap(back));
  EXPECT_EQ(back.Width(), 7);
}

TEST(TClipboard, TakesAPicturesGraphic)
{
  TPicture picture;
  picture.Bitmap()->SetSize(3, 2);
  Clipboard().Assign(&picture);
  TBitmap back;
  ASSERT_TRUE(Clipboard().GetBitmap(back));
  EXPECT_EQ(back.Width(), 3);
  TFont font;
  // A font is not something the clipboard can hold, so Assign raises.
  EXPECT_THROW(Clipboard().Assign(&font), EAssignError);
}

}  // namespace
}  // namespace vrk

#include "platform/graphics.h"
#include "platform/graphics_p.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vrk {
namespace {

// Text without smoothing is kept as a cell of ink and paper and moved: the
// pixels must stay Qt's own drawing of the text, in every place, over any
// background, for every string, font and colour drawn since.

struct Label {
  int x, y;
  const char* text;
  const char* family;
  int height;
  TFontStyles style;
  int orientation;  // tenths of a degree
  TColor ink;
  bool opaque;
  TColor paper;
};

struct Background {
  const char* name;
  QRgb (*at)(int x, int y, int frame);
};

// Qt's drawing of one label on image, the device's pixels, antialiased when
// smooth; clip in the canvas's own coordinates.
void QtLabel(QImage& image, const TFont& logical, const Label& l, double ratio, const TRect& clip, bool smooth)
{
  TFont device;
  device.SetPixelsPerInch(logical.PixelsPerInch());
  device.Assign(&logical);
  device.SetHeight(static_cast<int>(std::lround(l.height * ratio)));
  FontEntry& entry = CachedFont(device);
  const QString qs = QString::fromUtf8(l.text);
  QFont font = entry.font;
  if (smooth)
    font.setStyleStrategy(QFont::PreferAntialias);
  // Smoothed glyphs may advance further: the cell takes the longer.
  const int w = std::max(entry.metrics.horizontalAdvance(qs), QFontMetrics(font).horizontalAdvance(qs));
  const int h = entry.metrics.ascent() + entry.metrics.descent();
  const int x = static_cast<int>(std::lround(l.x * ratio)), y = static_cast<int>(std::lround(l.y * ratio));
  QTransform turn;
  turn.translate(x, y);
  turn.rotate(-l.orientation / 10.0);
  const QRect cell = turn.mapRect(QRectF(0, 0, w, h)).toAlignedRect().adjusted(-2, -2, 2, 2);
  QPainter qp(&image);
  qp.setRenderHint(QPainter::Antialiasing, smooth);
  qp.setRenderHint(QPainter::TextAntialiasing, smooth);
  qp.setClipRect(
      QRectF(clip.Left * ratio, clip.Top * ratio, clip.Width() * ratio, clip.Height() * ratio).toAlignedRect() & cell);
  qp.setTransform(turn);
  if (l.opaque)
    qp.fillRect(QRect(0, 0, w, h), QColor::fromRgb(ToQRgb(l.paper)));
  qp.setFont(font);
  qp.setPen(QColor::fromRgb(ToQRgb(l.ink)));
  qp.drawText(QPointF(0, entry.metrics.ascent()), qs);
}

void CanvasLabel(TCanvas& canvas, const Label& l, const TRect& clip)
{
  canvas.SetClipRect(clip);
  canvas.Font()->SetName(l.family);
  canvas.Font()->SetHeight(l.height);
  canvas.Font()->SetStyle(l.style);
  canvas.Font()->SetOrientation(l.orientation);
  canvas.Font()->SetColor(l.ink);
  canvas.Brush()->SetColor(l.paper);
  canvas.Brush()->SetStyle(l.opaque ? bsSolid : bsClear);
  canvas.TextOut(l.x, l.y, l.text);
}

int WrongPixels(const QImage& got, const QImage& want)
{
  int wrong = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      wrong += got.pixel(x, y) != want.pixel(x, y);
  return wrong;
}

// A chart's frames: the same labels moved, then the same places with other
// strings of the same length, other fonts, colours and paper, over a
// background that changes each frame (on white, the same pixels again).
// Without smoothing a cell used again for a text, font, opacity or colour it
// was not drawn for, or one that kept the pixels it was first drawn over,
// gives other pixels than Qt's; smoothed, so does a blend copied over other
// pixels than it was made over.
TEST(TCanvasText, TextDrawnAgainIsQtsOwnText)
{
  const Background backgrounds[] = {
      {"white", [](int, int, int) -> QRgb { return 0xFFFFFFFFu; }},
      {"stripes", [](int x, int, int frame) -> QRgb { return ((x + frame) / 3) % 2 ? 0xFF203040u : 0xFFE0D0C0u; }},
      {"noise",
       [](int x, int y, int frame) -> QRgb {
         const std::uint32_t v = static_cast<std::uint32_t>(x * 7919 + y * 104729 + frame * 1299709) * 2654435761u;
         return 0xFF000000u | (v >> 8);
       }},
  };
  // Per frame: upright labels, turned ones, one right on the clip's edges.
  const auto frameLabels = [](int frame) {
    const int dx = frame * 3, dy = frame;
    const bool other = frame % 2 == 1;
    const char* number = other ? "2.75" : "1.25";
    const char* face = other ? "DejaVu Serif" : "DejaVu Sans";
    const TFontStyles bold = other ? TFontStyles(fsBold) : TFontStyles(0);
    const TFontStyles italic = other ? TFontStyles(fsItalic) : TFontStyles(0);
    const TColor ink = other ? RGB(200, 30, 90) : clNavy;
    return std::vector<Label>{
        {4 + dx, 3 + dy, number, "DejaVu Sans", -11, 0, 0, ink, false, clNone},
        {40 + dx, 3 + dy, number, "DejaVu Sans", -11, 0, 0, clBlack, true, other ? clYellow : RGB(200, 230, 255)},
        {50 - dx, 20 + dy, "Frequency (Hz)", face, -13, bold, 0, ink, false, clNone},
        {6 + dx, 34, "W\xC3\xBCrfel \xCE\xB1\xCE\xB2", "DejaVu Sans", -12, italic, 0, ink, other, clLime},
        {150, 62 - dy, "Amplitude", "DejaVu Sans", -11, 0, 900, ink, frame == 2, clAqua},
        {110 + dx, 60, "x = 3", "DejaVu Serif", -13, 0, 450, clMaroon, false, clNone},
        {-5 + dx, 48, "1e-7", "DejaVu Sans", -11, 0, 0, ink, true, clWhite},
    };
  };
  // Clips cutting through labels at the left, top and bottom; at ratio 1
  // also at the right (enlarged, a text cut there is narrowed to its room).
  const TRect clips[] = {Rect(0, 0, 170, 70), Rect(9, 5, 170, 40), Rect(0, 0, 60, 70)};
  for (const bool smooth : {false, true})
    for (const double ratio : {1.0, 2.0, 3.0})
      for (const Background& back : backgrounds)
        for (const TRect& clip : clips) {
          if (ratio != 1.0 && clip.Right != 170)
            continue;
          TBitmap bmp;
          bmp.SetPixelFormat(pf32bit);
          bmp.SetDevicePixelRatio(ratio);
          bmp.SetSize(170, 70);
          bmp.Canvas()->SetSmooth(smooth);
          for (int frame = 0; frame < 4; ++frame) {
            SCOPED_TRACE(std::string(smooth ? "smooth, " : "") + back.name + " at ratio " + std::to_string(ratio) +
                         ", clip right " + std::to_string(clip.Right) + " top " + std::to_string(clip.Top) +
                         ", frame " + std::to_string(frame));
            QImage& image = BitmapImage(bmp);
            for (int y = 0; y < image.height(); ++y)
              for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, back.at(x, y, frame));
            QImage want = image.copy();
            for (const Label& l : frameLabels(frame)) {
              CanvasLabel(*bmp.Canvas(), l, clip);
              QtLabel(want, *bmp.Canvas()->Font(), l, ratio, clip, smooth);
            }
            EXPECT_EQ(WrongPixels(BitmapImage(bmp), want), 0);
          }
        }
}

// The pixel formats below 32 bits take the same cells a pixel at a time:
// the same ink, paper and untouched pixels as on a 32-bit picture.
TEST(TCanvasText, UnsmoothedTextIsTheSameInEveryPixelFormat)
{
  const Label labels[] = {
      {3, 2, "1.25", "DejaVu Sans", -11, 0, 0, clBlack, false, clNone},
      {3, 16, "Frequency (Hz)", "DejaVu Serif", -13, fsBold, 0, clBlack, true, clWhite},
      {90, 4, "Hz", "DejaVu Sans", -12, 0, 900, clBlack, false, clNone},
  };
  // '#' ink, 'o' paper, '.' the grey background, in the picture's own colours.
  const auto draw = [&](TPixelFormat format, double ratio) {
    TBitmap bmp;
    bmp.SetPixelFormat(format);
    bmp.SetDevicePixelRatio(ratio);
    bmp.SetSize(110, 34);
    bmp.Canvas()->Brush()->SetColor(clGray);
    bmp.Canvas()->FillRect(Rect(0, 0, 110, 34));
    for (int twice = 0; twice < 2; ++twice)
      for (const Label& l : labels)
        CanvasLabel(*bmp.Canvas(), l, Rect(0, 0, 110, 34));
    const QImage image = BitmapImage(bmp).convertToFormat(QImage::Format_RGB32);
    std::string kinds;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        kinds += (image.pixel(x, y) & 0xFFFFFFu) == 0 ? '#' : (image.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu ? 'o' : '.';
    return kinds;
  };
  for (const double ratio : {1.0, 2.0}) {
    const std::string want = draw(pf32bit, ratio);
    ASSERT_NE(want.find('#'), std::string::npos);
    ASSERT_NE(want.find('o'), std::string::npos);
    for (const TPixelFormat format : {pf8bit, pf15bit, pf16bit, pf24bit}) {
      SCOPED_TRACE("format " + std::to_string(format) + " at ratio " + std::to_string(ratio));
      EXPECT_EQ(draw(format, ratio), want);
    }
  }
}

}  // namespace
}  // namespace vrk

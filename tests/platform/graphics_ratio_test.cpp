#include "platform/graphics.h"
#include "platform/graphics_brushorigin.h"
#include "platform/graphics_p.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <functional>
#include <string>
#include <vector>

namespace vrk {
namespace {

// Canvases at device pixel ratios above 1: the bitmap holds ratio x its size
// in pixels, drawing stays in the bitmap's own coordinates.

void White(TBitmap& bmp, int w, int h, double ratio)
{
  bmp.SetPixelFormat(pf32bit);
  bmp.SetDevicePixelRatio(ratio);
  bmp.SetSize(w, h);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(Rect(0, 0, w, h));
  bmp.Canvas()->Pen()->SetColor(clBlack);
  bmp.Canvas()->Brush()->SetColor(clBlack);
}

// The device pixels as rows of '#' (black) and '.' (anything else).
std::string Device(const QImage& image)
{
  std::string out;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      out += (image.pixel(x, y) & 0xFFFFFFu) == 0 ? '#' : '.';
    out += '\n';
  }
  return out;
}

QImage Enlarged(const QImage& image, int factor)
{
  return image.scaled(image.width() * factor, image.height() * factor);  // pixel picking
}

TEST(TCanvasRatio, BitmapHoldsRatioTimesItsSizeAndKeepsItsOwnCoordinates)
{
  struct Case {
    const char* name;
    double ratio;
    int w, h;
    int deviceW, deviceH;
  };
  const Case cases[] = {
      {"ratio 1", 1.0, 20, 10, 20, 10},
      {"ratio 2", 2.0, 20, 10, 40, 20},
      {"ratio 1.5", 1.5, 21, 10, 32, 15},
      {"ratio 1.25", 1.25, 8, 4, 10, 5},
      {"below 1 is 1", 0.5, 6, 3, 6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bmp;
    White(bmp, c.w, c.h, c.ratio);
    EXPECT_EQ(bmp.Width(), c.w);
    EXPECT_EQ(bmp.Height(), c.h);
    EXPECT_EQ(bmp.Canvas()->Width(), c.w);
    EXPECT_EQ(bmp.Canvas()->Height(), c.h);
    EXPECT_EQ(BitmapImage(bmp).width(), c.deviceW);
    EXPECT_EQ(BitmapImage(bmp).height(), c.deviceH);
    EXPECT_EQ(bmp.Canvas()->ClipRect(), Rect(0, 0, c.w, c.h));
    // The whole-bitmap fill reaches every device pixel.
    EXPECT_EQ(Device(BitmapImage(bmp)).find('#'), std::string::npos);
  }
}

TEST(TCanvasRatio, ChangingTheRatioKeepsTheSizeAndAResizeKeepsTheRatio)
{
  TBitmap bmp;
  White(bmp, 30, 12, 1.0);
  bmp.SetDevicePixelRatio(2.0);
  EXPECT_EQ(bmp.Width(), 30);
  EXPECT_EQ(bmp.Height(), 12);
  EXPECT_EQ(BitmapImage(bmp).size(), QSize(60, 24));
  bmp.SetSize(31, 7);
  EXPECT_EQ(BitmapImage(bmp).size(), QSize(62, 14));
  bmp.SetDevicePixelRatio(1.0);
  EXPECT_EQ(BitmapImage(bmp).size(), QSize(31, 7));

  TBitmap copy;
  bmp.SetDevicePixelRatio(2.0);
  copy.Assign(&bmp);
  EXPECT_EQ(copy.DevicePixelRatio(), 2.0);
  EXPECT_EQ(copy.Width(), 31);
}

// Shapes along the axes at ratio 2 are exactly the ratio-1 picture with each
// pixel made 2 x 2: a one-pixel pen covers two device pixels, end points and
// right and bottom bounds stay out, dashes keep their length.
TEST(TCanvasRatio, AxisAlignedShapesAreTheRatioOnePictureDoubled)
{
  struct Case {
    const char* name;
    std::function<void(TCanvas&)> draw;
  };
  const Case cases[] = {
      {"horizontal line", [](TCanvas& c) { c.MoveTo(1, 5); c.LineTo(17, 5); }},
      {"vertical line upwards", [](TCanvas& c) { c.MoveTo(4, 11); c.LineTo(4, 1); }},
      {"line leftwards", [](TCanvas& c) { c.MoveTo(18, 3); c.LineTo(2, 3); }},
      {"polyline corner", [](TCanvas& c) { c.Polyline(std::vector<TPoint>{{2, 2}, {15, 2}, {15, 10}}); }},
      {"rectangle", [](TCanvas& c) { c.Brush()->SetColor(clWhite); c.Rectangle(2, 1, 17, 11); }},
      {"frame", [](TCanvas& c) { c.FrameRect(Rect(3, 3, 12, 9)); }},
      {"fill", [](TCanvas& c) { c.FillRect(Rect(5, 2, 9, 7)); }},
      {"pixel", [](TCanvas& c) { c.SetPixels(7, 6, clBlack); }},
      {"dotted line", [](TCanvas& c) { c.Brush()->SetStyle(bsClear); c.Pen()->SetStyle(psDot); c.MoveTo(0, 4); c.LineTo(20, 4); }},
      {"xor line", [](TCanvas& c) { c.Pen()->SetColor(clWhite); c.Pen()->SetMode(pmXor); c.MoveTo(0, 6); c.LineTo(20, 6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap one, two;
    White(one, 20, 12, 1.0);
    White(two, 20, 12, 2.0);
    c.draw(*one.Canvas());
    c.draw(*two.Canvas());
    EXPECT_EQ(Device(BitmapImage(two)), Device(Enlarged(BitmapImage(one), 2)));
  }
}

TEST(TCanvasRatio, SlantedLinesAndCurvesStayOneLogicalPixelWideAtFinerSteps)
{
  TBitmap one, two;
  White(one, 24, 24, 1.0);
  White(two, 24, 24, 2.0);
  for (TBitmap* b : {&one, &two}) {
    b->Canvas()->MoveTo(1, 1);
    b->Canvas()->LineTo(21, 9);
  }
  const QImage big = Enlarged(BitmapImage(one), 2);
  const QImage& fine = BitmapImage(two);
  int inked = 0, differ = 0;
  for (int y = 0; y < fine.height(); ++y) {
    int row = 0;
    for (int x = 0; x < fine.width(); ++x) {
      const bool ink = (fine.pixel(x, y) & 0xFFFFFFu) == 0;
      row += ink ? 1 : 0;
      differ += ink != ((big.pixel(x, y) & 0xFFFFFFu) == 0) ? 1 : 0;
    }
    inked += row;
  }
  // Two device pixels across, along twice the length, and not the doubled staircase.
  EXPECT_NEAR(inked, 4 * 20, 8);
  EXPECT_GT(differ, 0);
  // The end point stays out.
  EXPECT_EQ(two.Canvas()->Pixels(21, 9), clWhite);
  EXPECT_EQ(two.Canvas()->Pixels(1, 1), clBlack);

  TBitmap circle;
  White(circle, 20, 20, 2.0);
  circle.Canvas()->Brush()->SetColor(clWhite);
  circle.Canvas()->Ellipse(2, 2, 18, 18);
  // Across the middle row the pen covers one logical pixel on either side.
  const QImage& c = BitmapImage(circle);
  std::string middle;
  for (int x = 0; x < c.width(); ++x)
    middle += (c.pixel(x, 20) & 0xFFFFFFu) == 0 ? '#' : '.';
  EXPECT_EQ(middle, std::string(4, '.') + "##" + std::string(28, '.') + "##" + std::string(4, '.'));
}

TEST(TCanvasRatio, TextIsSetAtTheFinerResolutionNotEnlarged)
{
  TBitmap one, two;
  White(one, 60, 24, 1.0);
  White(two, 60, 24, 2.0);
  for (TBitmap* b : {&one, &two}) {
    b->Canvas()->Brush()->SetStyle(bsClear);
    b->Canvas()->Font()->SetHeight(-13);
    b->Canvas()->Font()->SetColor(clBlack);
    b->Canvas()->TextOut(2, 2, "Ag/x");
  }
  EXPECT_EQ(one.Canvas()->TextExtent("Ag/x"), two.Canvas()->TextExtent("Ag/x"));
  const QImage big = Enlarged(BitmapImage(one), 2);
  const QImage& fine = BitmapImage(two);
  int inkFine = 0, inkBig = 0, differ = 0, oddEdges = 0;
  for (int y = 0; y < fine.height(); ++y)
    for (int x = 0; x < fine.width(); ++x) {
      const bool f = (fine.pixel(x, y) & 0xFFFFFFu) == 0;
      const bool b = (big.pixel(x, y) & 0xFFFFFFu) == 0;
      inkFine += f;
      inkBig += b;
      differ += f != b;
      // An enlarged picture only changes between pixels at even positions.
      if (x > 0 && x % 2 == 1 && f != ((fine.pixel(x - 1, y) & 0xFFFFFFu) == 0))
        ++oddEdges;
    }
  ASSERT_GT(inkFine, 0);
  EXPECT_GT(differ, inkBig / 10);
  EXPECT_GT(oddEdges, 0);
  // Roughly the same amount of ink: the same text at the same logical size.
  EXPECT_GT(inkFine, inkBig / 2);
  EXPECT_LT(inkFine, inkBig * 2);
}

TEST(TCanvasRatio, PixelsReadAndWriteInTheBitmapsCoordinates)
{
  for (double ratio : {2.0, 1.5, 3.0}) {
    SCOPED_TRACE(ratio);
    TBitmap bmp;
    White(bmp, 10, 10, ratio);
    bmp.Canvas()->SetPixels(3, 4, clRed);
    EXPECT_EQ(bmp.Canvas()->Pixels(3, 4), clRed);
    EXPECT_EQ(bmp.Canvas()->Pixels(4, 4), clWhite);
    EXPECT_EQ(bmp.Canvas()->Pixels(3, 5), clWhite);
    EXPECT_EQ(bmp.Canvas()->Pixels(10, 0), -1);
    bmp.Canvas()->FillRect(Rect(5, 5, 10, 10));
    EXPECT_EQ(bmp.Canvas()->Pixels(9, 9), clBlack);
    EXPECT_EQ(bmp.Canvas()->Pixels(4, 9), clWhite);
    // Every device pixel of the filled quarter, none outside it.
    const QImage& image = BitmapImage(bmp);
    int black = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        black += (image.pixel(x, y) & 0xFFFFFFu) == 0;
    const int side = image.width() - static_cast<int>(std::lround(5 * ratio));
    EXPECT_EQ(black, side * side);
  }
}

TEST(TCanvasRatio, PicturesDrawAtTheBestResolutionTheyHave)
{
  // A 2x picture of a checkerboard finer than one logical pixel survives a
  // draw onto a 2x canvas; a 1x picture is enlarged.
  TBitmap fine;
  White(fine, 4, 4, 2.0);
  QImage& src = BitmapImage(fine);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x)
      src.setPixel(x, y, (x + y) % 2 ? 0xFF000000u : 0xFFFFFFFFu);
  TBitmap target;
  White(target, 10, 10, 2.0);
  target.Canvas()->Draw(3, 3, &fine);
  const QImage& out = BitmapImage(target);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(out.pixel(6 + x, 6 + y), src.pixel(x, y)) << x << "," << y;

  TBitmap coarse;
  White(coarse, 2, 1, 1.0);
  coarse.Canvas()->SetPixels(1, 0, clBlack);
  target.Canvas()->Draw(0, 0, &coarse);
  EXPECT_EQ(Device(out.copy(0, 0, 4, 2)), "..##\n..##\n");
}

// Smooth drawing blends edges into the background; off, the pixel rules hold.
// A hatched picture drawn into a larger one at an offset, the brush origin
// moved by that offset, is the picture on a bitmap of its own moved whole:
// the hatching does not slide by the offset's remainder of its period.
TEST(TCanvasRatio, HatchingFollowsTheBrushOriginAtEveryRatio)
{
  const TBrushStyle styles[] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
  const TPoint offsets[] = {{0, 0}, {3, 5}, {13, 6}, {-2, 9}};
  for (const double ratio : {1.0, 2.0})
    for (const TBrushStyle style : styles) {
      TBitmap own;
      White(own, 20, 16, ratio);
      own.Canvas()->Brush()->SetStyle(style);
      own.Canvas()->FillRect(Rect(0, 0, 20, 16));
      const QImage& ownImage = BitmapImage(own);
      for (const TPoint& at : offsets) {
        SCOPED_TRACE("style " + std::to_string(style) + " at ratio " + std::to_string(ratio) + ", offset " +
                     std::to_string(at.X) + ", " + std::to_string(at.Y));
        TBitmap big;
        White(big, 40, 32, ratio);
        TCanvas& c = *big.Canvas();
        c.Brush()->SetStyle(style);
        SetBrushOrigin(c, at);
        EXPECT_EQ(BrushOrigin(c), at);
        c.FillRect(Bounds(at.X, at.Y, 20, 16));
        const QImage& image = BitmapImage(big);
        const int dx = static_cast<int>(at.X * ratio), dy = static_cast<int>(at.Y * ratio);
        int differ = 0;
        for (int y = 0; y < ownImage.height(); ++y)
          for (int x = 0; x < ownImage.width(); ++x)
            if (x + dx >= 0 && image.pixel(x + dx, y + dy) != ownImage.pixel(x, y))
              ++differ;
        EXPECT_EQ(differ, 0);
      }
    }
}

TEST(TCanvasSmooth, BlendsEdgesOnlyWhenAskedAndOnlyInCopyMode)
{
  struct Case {
    const char* name;
    bool smooth;
    TPenMode mode;
    double ratio;
    bool blended;
  };
  const Case cases[] = {
      {"off", false, pmCopy, 1.0, false},
      {"on", true, pmCopy, 1.0, true},
      {"on at ratio 2", true, pmCopy, 2.0, true},
      {"on with xor keeps the exact rules", true, pmXor, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bmp;
    White(bmp, 40, 40, c.ratio);
    TCanvas& canvas = *bmp.Canvas();
    canvas.SetSmooth(c.smooth);
    canvas.Pen()->SetMode(c.mode);
    canvas.Brush()->SetStyle(bsClear);
    canvas.MoveTo(2, 3);
    canvas.LineTo(37, 21);
    canvas.Ellipse(5, 5, 30, 35);
    canvas.Font()->SetHeight(-12);
    canvas.TextOut(4, 24, "Wave");
    const QImage& image = BitmapImage(bmp);
    int grey = 0, ink = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y) & 0xFFFFFFu;
        grey += p != 0 && p != 0xFFFFFFu;
        ink += p != 0xFFFFFFu;
      }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(grey > 0, c.blended);
  }
}

// A thin smooth polyline of square turns on whole device pixels (the data
// area's frame) is written as bars with Qt drawing only the outer quarter of
// each round join: pixel for pixel Qt's own antialiased stroke of the chain,
// a chain back at its start capped there as Qt caps it, over any background
// and clip, and drawn again over the same pixels from the joins Qt blended
// then. Chains it cannot take (slanted, straight on, turning back) are Qt's
// anyway.
TEST(TCanvasSmooth, SquareChainsAreQtsOwnStroke)
{
  struct Case {
    const char* name;
    std::vector<TPoint> pts;
  };
  const Case cases[] = {
      {"frame", {{3, 4}, {30, 4}, {30, 25}, {3, 25}, {3, 4}}},
      {"frame backwards", {{3, 4}, {3, 25}, {30, 25}, {30, 4}, {3, 4}}},
      {"frame from a side's middle", {{10, 4}, {30, 4}, {30, 25}, {3, 25}, {3, 4}, {10, 4}}},
      {"open corner", {{2, 20}, {20, 20}, {20, 3}}},
      {"steps", {{1, 2}, {9, 2}, {9, 8}, {17, 8}, {17, 14}, {25, 14}, {25, 27}}},
      {"a U", {{5, 3}, {5, 20}, {25, 20}, {25, 3}}},
      {"one-pixel steps", {{5, 5}, {6, 5}, {6, 6}, {7, 6}, {7, 7}, {8, 7}}},
      {"frame across the clip", {{-4, 6}, {40, 6}, {40, 22}, {-4, 22}, {-4, 6}}},
      {"corner on the clip", {{0, 2}, {33, 2}, {33, 27}}},
      {"slanted", {{3, 4}, {30, 4}, {22, 25}, {3, 4}}},
      {"straight on", {{3, 4}, {15, 4}, {30, 4}, {30, 25}}},
      {"turning back", {{3, 9}, {30, 9}, {12, 9}}},
      {"an empty step", {{3, 9}, {20, 9}, {20, 9}, {20, 25}}},
  };
  const TRect clip = Rect(1, 3, 34, 28);
  // Drawn again and again on one canvas: over the pixels of the drawing
  // before, and over others.
  const QRgb backgrounds[] = {qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(20, 60, 200), qRgb(255, 255, 255)};
  for (const double ratio : {2.0, 4.0})
    for (const Case& c : cases) {
      TBitmap bmp;
      White(bmp, 36, 30, ratio);
      TCanvas& canvas = *bmp.Canvas();
      int drawing = 0;
      for (const QRgb back : backgrounds) {
        SCOPED_TRACE(std::string(c.name) + " at ratio " + std::to_string(ratio) + ", drawing " + std::to_string(++drawing));
        canvas.ResetClip();
        canvas.Brush()->SetColor(static_cast<TColor>(RGB(qRed(back), qGreen(back), qBlue(back))));
        canvas.FillRect(Rect(0, 0, 36, 30));
        QImage expected = BitmapImage(bmp).copy();
        canvas.SetSmooth(true);
        canvas.Pen()->SetColor(RGB(200, 40, 90));
        canvas.SetClipRect(clip);
        canvas.Polyline(c.pts);
        {
          QPainter qp(&expected);
          qp.setRenderHint(QPainter::Antialiasing, true);
          qp.setClipRect(QRectF(clip.Left * ratio, clip.Top * ratio, clip.Width() * ratio, clip.Height() * ratio));
          QPen pen(QColor(200, 40, 90), ratio);
          pen.setCapStyle(Qt::FlatCap);
          pen.setJoinStyle(Qt::RoundJoin);
          qp.setPen(pen);
          QPolygonF line;
          for (const TPoint& p : c.pts)
            line << QPointF(p.X * ratio + ratio / 2, p.Y * ratio + ratio / 2);
          qp.drawPolyline(line);
        }
        const QImage& got = BitmapImage(bmp);
        int wrong = 0;
        for (int y = 0; y < got.height(); ++y)
          for (int x = 0; x < got.width(); ++x)
            wrong += got.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(wrong, 0);
      }
    }
}

// Antialiased glyphs advance by their own measure, which at some sizes runs
// wider than the hinted text's: a long caption drawn smoothly at a fractional
// ratio must still end where Qt ends it, not stop a few pixels short.
TEST(TCanvasSmooth, TextIsDrawnToItsEndAtEveryRatio)
{
  const std::string caption = "Magnitude spectrum of signal above";
  const auto rightmostInk = [](const QImage& image) {
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
          right = std::max(right, x);
    return right;
  };
  for (double ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    TBitmap bmp;
    White(bmp, 260, 20, ratio);
    TCanvas& canvas = *bmp.Canvas();
    canvas.SetSmooth(true);
    canvas.Brush()->SetStyle(bsClear);
    canvas.Font()->SetHeight(-11);
    canvas.Font()->SetColor(clBlack);
    canvas.TextOut(2, 2, caption);

    // The same text set by Qt alone, unclipped.
    TFont device;
    device.SetHeight(-static_cast<int>(std::lround(11 * ratio)));
    QFont font = CachedFont(device).font;
    font.setStyleStrategy(QFont::PreferAntialias);
    QImage alone(BitmapImage(bmp).size(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
      QPainter qp(&alone);
      qp.setRenderHint(QPainter::TextAntialiasing, true);
      qp.setFont(font);
      qp.setPen(Qt::black);
      qp.drawText(QPointF(std::lround(2 * ratio), std::lround(2 * ratio) + QFontMetrics(font).ascent()),
                  QString::fromStdString(caption));
    }
    EXPECT_GE(rightmostInk(BitmapImage(bmp)), rightmostInk(alone) - 1);
  }
}

// Smooth text at a whole device pixel is drawn from its layout kept per
// font: pixel for pixel what Qt sets when it lays the text out afresh,
// including where a clip cuts the glyphs and where the background is painted.
TEST(TCanvasSmooth, TextDrawnAgainIsQtsOwnText)
{
  struct Face {
    const char* name;
    int height;
    TFontStyles style;
  };
  const Face faces[] = {{"DejaVu Sans", -11, 0}, {"DejaVu Sans", -13, fsBold}, {"DejaVu Serif", -16, fsItalic}};
  const char* texts[] = {"Ag/x", "1.25e-3", "Frequency (Hz)", "W\xC3\xBCrfel \xCE\xB1\xCE\xB2"};
  // Clips in the bitmap's pixels: none, then edges through the glyphs (not
  // the right one: a text cut there may be narrowed to its room instead).
  const TRect clips[] = {Rect(0, 0, 200, 30), Rect(9, 0, 200, 30), Rect(0, 8, 200, 30), Rect(0, 0, 200, 12)};
  for (const double ratio : {1.0, 2.0})
    for (const Face& face : faces)
      for (const char* text : texts)
        for (const TRect& clip : clips)
          for (const bool opaque : {false, true}) {
            SCOPED_TRACE(std::string(text) + " in " + face.name + " " + std::to_string(face.height) + " at ratio " +
                         std::to_string(ratio) + ", clip left " + std::to_string(clip.Left) + " top " +
                         std::to_string(clip.Top) + " right " + std::to_string(clip.Right) + " bottom " +
                         std::to_string(clip.Bottom) + (opaque ? ", opaque" : ""));
            TBitmap bmp;
            White(bmp, 200, 30, ratio);
            TCanvas& canvas = *bmp.Canvas();
            canvas.SetSmooth(true);
            canvas.Font()->SetName(face.name);
            canvas.Font()->SetHeight(face.height);
            canvas.Font()->SetStyle(face.style);
            canvas.Font()->SetColor(clNavy);
            canvas.Brush()->SetColor(clYellow);
            canvas.Brush()->SetStyle(opaque ? bsSolid : bsClear);
            canvas.SetClipRect(clip);
            // Twice: the second from the layout the first kept.
            canvas.TextOut(5, 5, text);
            canvas.TextOut(5, 5, text);

            TFont device;
            device.Assign(canvas.Font());
            device.SetHeight(-static_cast<int>(std::lround(-face.height * ratio)));
            FontEntry& entry = CachedFont(device);
            QFont font = entry.font;
            font.setStyleStrategy(QFont::PreferAntialias);
            const QString qs = QString::fromUtf8(text);
            const int at = static_cast<int>(std::lround(5 * ratio));
            QImage alone(BitmapImage(bmp).size(), BitmapImage(bmp).format());
            alone.fill(Qt::white);
            {
              QPainter qp(&alone);
              qp.setRenderHint(QPainter::Antialiasing, true);
              qp.setRenderHint(QPainter::TextAntialiasing, true);
              // The text's cell, two pixels round, bounds its ink.
              const int w = std::max(entry.metrics.horizontalAdvance(qs), QFontMetrics(font).horizontalAdvance(qs));
              const QRect cell(at, at, w, entry.metrics.ascent() + entry.metrics.descent());
              qp.setClipRect(
                  QRectF(clip.Left * ratio, clip.Top * ratio, clip.Width() * ratio, clip.Height() * ratio)
                      .toAlignedRect() &
                  cell.adjusted(-2, -2, 2, 2));
              const QColor ink = QColor::fromRgb(ToQRgb(clNavy));
              for (int twice = 0; twice < 2; ++twice) {
                if (opaque)
                  qp.fillRect(cell, QColor::fromRgb(ToQRgb(clYellow)));
                qp.setFont(font);
                qp.setPen(ink);
                qp.drawText(QPointF(at, at + entry.metrics.ascent()), qs);
              }
            }
            EXPECT_TRUE(BitmapImage(bmp) == alone);
          }
}

// A smooth label drawn again over the very pixels it was first drawn over,
// in its place (the next frame) or moved (the same text at another place
// over the same background), is copied from what Qt blended then: in every
// place, part cut by the clip, on dark and light, opaque or not, across a
// line, it is Qt's own text; over other pixels Qt draws it anew.
TEST(TCanvasSmooth, TextDrawnAgainOverTheSamePixelsIsQtsOwnText)
{
  struct Place {
    int x, y;
    TRect clip;
  };
  // Whole and cut by the clip; the last three across the line where there is one.
  const Place places[] = {{5, 4, Rect(0, 0, 160, 60)},   {60, 20, Rect(0, 0, 160, 60)}, {90, 38, Rect(96, 0, 160, 60)},
                          {20, 30, Rect(0, 0, 160, 36)}, {100, 5, Rect(0, 0, 122, 60)}, {-6, 44, Rect(0, 0, 160, 60)},
                          {70, 44, Rect(0, 0, 160, 60)}, {110, 44, Rect(0, 0, 160, 60)}};
  struct Paint {
    const char* name;
    TColor back, ink, brush;
    bool opaque, lined;
  };
  const Paint paints[] = {
      {"on white", clWhite, clNavy, clYellow, false, false},
      {"on grey, the same ink", RGB(120, 130, 140), clNavy, clYellow, false, false},
      {"on dark", RGB(20, 40, 60), RGB(250, 200, 90), clYellow, false, false},
      {"opaque", clWhite, clMaroon, RGB(200, 230, 255), true, false},
      {"over a line", clWhite, clNavy, clYellow, false, true},
  };
  for (const double ratio : {1.0, 2.0})
    for (const Paint& paint : paints)
      for (const char* text : {"1.25e-3", "Frequency (Hz)"})
        // Two frames: the second drawn over the pixels the first was drawn over.
        for (int frame = 1; frame <= 2; ++frame) {
          SCOPED_TRACE(std::string(text) + " " + paint.name + " at ratio " + std::to_string(ratio) + ", frame " +
                       std::to_string(frame));
          TBitmap bmp;
          White(bmp, 160, 60, ratio);
          TCanvas& canvas = *bmp.Canvas();
          canvas.Brush()->SetColor(paint.back);
          canvas.FillRect(Rect(0, 0, 160, 60));
          if (paint.lined) {
            canvas.Pen()->SetColor(clRed);
            canvas.MoveTo(0, 47);
            canvas.LineTo(160, 47);
          }
          QImage alone = BitmapImage(bmp).copy();
          canvas.SetSmooth(true);
          canvas.Font()->SetName("DejaVu Sans");
          canvas.Font()->SetHeight(-12);
          canvas.Font()->SetColor(paint.ink);
          canvas.Brush()->SetColor(paint.brush);
          canvas.Brush()->SetStyle(paint.opaque ? bsSolid : bsClear);
          for (const Place& at : places) {
            canvas.SetClipRect(at.clip);
            canvas.TextOut(at.x, at.y, text);
          }

          TFont device;
          device.Assign(canvas.Font());
          device.SetHeight(-static_cast<int>(std::lround(12 * ratio)));
          FontEntry& entry = CachedFont(device);
          QFont font = entry.font;
          font.setStyleStrategy(QFont::PreferAntialias);
          const QString qs = QString::fromUtf8(text);
          const int w = std::max(entry.metrics.horizontalAdvance(qs), QFontMetrics(font).horizontalAdvance(qs));
          const int h = entry.metrics.ascent() + entry.metrics.descent();
          QPainter qp(&alone);
          qp.setRenderHint(QPainter::Antialiasing, true);
          qp.setRenderHint(QPainter::TextAntialiasing, true);
          for (const Place& at : places) {
            const int x = static_cast<int>(std::lround(at.x * ratio)), y = static_cast<int>(std::lround(at.y * ratio));
            const QRect cell(x, y, w, h);
            qp.setClipRect(QRectF(at.clip.Left * ratio, at.clip.Top * ratio, at.clip.Width() * ratio,
                                  at.clip.Height() * ratio)
                               .toAlignedRect() &
                           cell.adjusted(-2, -2, 2, 2));
            if (paint.opaque)
              qp.fillRect(cell, QColor::fromRgb(ToQRgb(paint.brush)));
            qp.setFont(font);
            qp.setPen(QColor::fromRgb(ToQRgb(paint.ink)));
            qp.drawText(QPointF(x, y + entry.metrics.ascent()), qs);
          }
          qp.end();
          const QImage& got = BitmapImage(bmp);
          int wrong = 0;
          for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
              wrong += got.pixel(x, y) != alone.pixel(x, y);
          EXPECT_EQ(wrong, 0);
        }
}

// Smoothed glyphs can run past the exact width TextWidth gives; the text
// still ends whole: a trailing space, which adds width but no ink, changes
// no pixel. (Enlarged, a text is narrowed to its room instead: below.)
TEST(TCanvasSmooth, TextEndsWhole)
{
  for (const int height : {-11, -13, -16}) {
    SCOPED_TRACE("height " + std::to_string(height));
    const auto draw = [&](const std::string& text) {
      TBitmap bmp;
      White(bmp, 420, 30, 1.0);
      TCanvas& canvas = *bmp.Canvas();
      canvas.SetSmooth(true);
      canvas.Brush()->SetStyle(bsClear);
      canvas.Font()->SetHeight(height);
      canvas.TextOut(4, 4, text);
      return BitmapImage(bmp).copy();
    };
    const std::string text = "Any text drawn in the OnDataRendered event";
    EXPECT_TRUE(draw(text) == draw(text + " "));
  }
}

// Enlarged, a text given exactly the width TextWidth measured for it (a
// label sized to its caption) keeps every glyph: it is narrowed to fit,
// not cut at the edge, so as much ink shows as without the edge.
TEST(TCanvasText, KeepsEveryGlyphInTheWidthMeasuredForIt)
{
  const double ratios[] = {1.25, 1.5, 2.0, 3.0};
  const char* texts[] = {"Background Pattern", "Double click to edit an entry", "Text Color", "mmmmmmmmmmmm"};
  for (const double ratio : ratios)
    for (const bool smooth : {false, true})
      for (const char* text : texts) {
        SCOPED_TRACE(std::string(text) + " at ratio " + std::to_string(ratio) + (smooth ? ", smooth" : ""));
        const auto ink = [&](bool edge) {
          TBitmap bmp;
          White(bmp, 300, 24, ratio);
          TCanvas& canvas = *bmp.Canvas();
          canvas.SetSmooth(smooth);
          canvas.Brush()->SetStyle(bsClear);
          canvas.Font()->SetHeight(-13);
          canvas.TextRect(Rect(4, 2, edge ? 4 + canvas.TextWidth(text) : 300, 22), 4, 4, text);
          const QImage& image = BitmapImage(bmp);
          int n = 0;
          for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
              n += (image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
          return n;
        };
        const int free = ink(false), edged = ink(true);
        EXPECT_GT(edged, free * 0.99);
      }
}

}  // namespace
}  // namespace vrk

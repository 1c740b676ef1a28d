#include "platform/graphics.h"
#include "platform/graphics_p.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

namespace vrk {
namespace {

// The F forms of the canvas: positions finer than a pixel where the canvas
// smooths, the exact pixel rules where it does not.

void WhiteSubpixel(TBitmap& bmp, int w, int h, double ratio, bool smooth)
{
  bmp.SetPixelFormat(pf32bit);
  bmp.SetDevicePixelRatio(ratio);
  bmp.SetSize(w, h);
  TCanvas& c = *bmp.Canvas();
  c.SetSmooth(false);
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect(0, 0, w, h));
  c.SetSmooth(smooth);
  c.Pen()->SetColor(clBlack);
  c.Brush()->SetStyle(bsClear);
}

double Ink(QRgb p) { return (255.0 - qGray(p)) / 255.0; }

constexpr int kW = 240, kH = 60;
double Sine(double x) { return 30 + 17.3 * std::sin(x / 23.0 + 0.37); }

// RMS distance, in device pixels, between each device column's ink centre
// and the true curve at that column's centre.
double SineError(double ratio, bool smooth)
{
  TBitmap bmp;
  WhiteSubpixel(bmp, kW, kH, ratio, smooth);
  std::vector<TPointF> pts;
  for (double x = -2; x <= kW + 2; x += 0.25)
    pts.push_back({x, Sine(x)});
  bmp.Canvas()->PolylineF(pts);
  const QImage& image = BitmapImage(bmp);
  double sum = 0;
  int n = 0;
  for (int col = 4; col < image.width() - 4; ++col) {
    double ink = 0, moment = 0;
    for (int row = 0; row < image.height(); ++row) {
      const double w = Ink(image.pixel(col, row));
      ink += w;
      moment += w * (row + 0.5);
    }
    if (ink == 0)
      continue;
    // A logical position x lies at x * ratio + ratio / 2 in device pixels.
    const double x = (col + 0.5 - ratio / 2) / ratio;
    const double truth = Sine(x) * ratio + ratio / 2;
    sum += std::pow(moment / ink - truth, 2);
    ++n;
  }
  EXPECT_GT(n, image.width() / 2);
  return std::sqrt(sum / n);
}

TEST(TCanvasSubPixel, ASmoothLineLiesOnItsCurveAtEveryRatio)
{
  for (const double ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    EXPECT_LT(SineError(ratio, true), 0.1);
  }
  // Whole pixels, as the exact rules put them, are off by about a fifth.
  EXPECT_GT(SineError(1.0, false), 0.15);
}

TEST(TCanvasSubPixel, AThinSmoothPenIsOneDevicePixelAtEveryRatio)
{
  for (const double ratio : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(ratio);
    TBitmap bmp;
    WhiteSubpixel(bmp, 40, 20, ratio, true);
    bmp.Canvas()->PolylineF({{2, 10.3}, {38, 10.3}});
    const QImage& image = BitmapImage(bmp);
    const int col = image.width() / 2;
    double ink = 0;
    for (int row = 0; row < image.height(); ++row)
      ink += Ink(image.pixel(col, row));
    EXPECT_NEAR(ink, 1.0, 0.05);
  }
}

// A thin int line along a row or column at an even ratio covers whole device
// pixels: the canvas writes that bar itself, and it must be the very pixels
// Qt's antialiased stroke of the same line gives, clip and ends included.
TEST(TCanvasSubPixel, ASmoothRowOrColumnIsTheBarQtStrokes)
{
  struct Case {
    const char* name;
    TPoint a, b;
  };
  const Case cases[] = {
      {"row", {3, 7}, {30, 7}},         {"row backwards", {30, 9}, {2, 9}},   {"column", {5, 2}, {5, 26}},
      {"column upwards", {8, 27}, {8, 1}}, {"a point", {12, 12}, {12, 12}}, {"past the clip", {-9, 20}, {50, 20}},
      {"outside the clip", {2, 1}, {33, 1}},
  };
  const TRect clip = Rect(1, 3, 34, 28);
  for (const double ratio : {2.0, 4.0})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at ratio " + std::to_string(ratio));
      TBitmap bmp;
      WhiteSubpixel(bmp, 36, 30, ratio, true);
      QImage expected = BitmapImage(bmp).copy();
      TCanvas& canvas = *bmp.Canvas();
      canvas.Pen()->SetColor(RGB(200, 40, 90));
      canvas.SetClipRect(clip);
      canvas.MoveTo(c.a.X, c.a.Y);
      canvas.LineTo(c.b.X, c.b.Y);
      {
        QPainter qp(&expected);
        qp.setRenderHint(QPainter::Antialiasing, true);
        qp.setClipRect(QRectF(clip.Left * ratio, clip.Top * ratio, clip.Width() * ratio, clip.Height() * ratio));
        QPen pen(QColor(200, 40, 90), ratio);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        qp.setPen(pen);
        const double h = ratio / 2;
        qp.drawLine(QPointF(c.a.X * ratio + h, c.a.Y * ratio + h), QPointF(c.b.X * ratio + h, c.b.Y * ratio + h));
      }
      EXPECT_TRUE(BitmapImage(bmp) == expected);
    }
}

// At an odd ratio a thin int line along a row or column runs from pixel
// centre to pixel centre: whole pixels across, half a pixel at each end. The
// canvas writes the bar and copies end pixels Qt blended before, so the
// lines go over a patterned picture, one after another (the same end over the
// same pixel elsewhere, and over new pixels), each against Qt's own stroke.
TEST(TCanvasSubPixel, ASmoothRowOrColumnWithHalfEndsIsQtsStroke)
{
  struct Case {
    const char* name;
    TPoint a, b;
  };
  const Case cases[] = {
      {"row", {3, 7}, {30, 7}},
      {"row backwards", {30, 9}, {2, 9}},
      {"column", {5, 2}, {5, 26}},
      {"column upwards", {8, 27}, {8, 1}},
      {"the same column moved", {11, 2}, {11, 26}},
      {"one pixel long", {20, 12}, {21, 12}},
      {"one pixel high", {20, 14}, {20, 15}},
      {"a point", {12, 12}, {12, 12}},
      {"over an earlier line", {3, 20}, {9, 20}},
      {"crossing an earlier line", {6, 18}, {6, 23}},
      {"ends on the clip", {1, 16}, {34, 16}},
      {"past the clip", {-9, 20}, {50, 20}},
      {"outside the clip", {2, 1}, {33, 1}},
  };
  const TRect clip = Rect(1, 3, 34, 28);
  for (const double ratio : {1.0, 3.0})
    for (const QColor pen : {QColor(200, 40, 90), QColor(0, 0, 0)}) {
      SCOPED_TRACE("ratio " + std::to_string(ratio) + " pen " + pen.name().toStdString());
      TBitmap bmp;
      WhiteSubpixel(bmp, 36, 30, ratio, true);
      TCanvas& canvas = *bmp.Canvas();
      canvas.SetSmooth(false);
      for (int i = 0; i < 36; i += 3) {
        canvas.Brush()->SetColor(RGB(40 * (i % 7), 255 - 20 * (i % 11), 128));
        canvas.FillRect(Rect(i, 0, i + 3, 30));
      }
      canvas.Brush()->SetColor(RGB(90, 90, 250));
      canvas.FillRect(Rect(0, 19, 36, 22));
      canvas.SetSmooth(true);
      canvas.Pen()->SetColor(RGB(pen.red(), pen.green(), pen.blue()));
      canvas.SetClipRect(clip);
      QImage expected = BitmapImage(bmp).copy();
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.MoveTo(c.a.X, c.a.Y);
        canvas.LineTo(c.b.X, c.b.Y);
        {
          QPainter qp(&expected);
          qp.setRenderHint(QPainter::Antialiasing, true);
          qp.setClipRect(QRectF(clip.Left * ratio, clip.Top * ratio, clip.Width() * ratio, clip.Height() * ratio));
          QPen qpen(pen, ratio);
          qpen.setCapStyle(Qt::FlatCap);
          qpen.setJoinStyle(Qt::RoundJoin);
          qp.setPen(qpen);
          const double h = ratio / 2;
          qp.drawPolyline(QPolygonF{QPointF(c.a.X * ratio + h, c.a.Y * ratio + h),
                                    QPointF(c.b.X * ratio + h, c.b.Y * ratio + h)});
        }
        ASSERT_TRUE(BitmapImage(bmp) == expected);
      }
    }
}

// Across a thin smooth line each step along it holds one pixel's worth of
// ink centred on the line, whether it runs upright through pixel centres
// (whole pixels down one column), between them or slanted; an upright line
// inks the pixels at its ends by the part of it they hold.
TEST(TCanvasSubPixel, AThinSmoothLineHoldsOnePixelOfInkPerStep)
{
  struct Case {
    const char* name;
    TPointF from, to;
  };
  const Case cases[] = {
      {"upright on a centre", {10, 3.25}, {10, 16.75}},
      {"upright going up", {10, 16.75}, {10, 3.25}},
      {"upright between centres", {10.3, 3.25}, {10.3, 16.75}},
      {"steep", {8.2, 2}, {12.7, 18}},
      {"flat", {2, 7.6}, {38, 12.1}},
  };
  for (const double ratio : {1.0, 2.0}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(ratio));
      TBitmap bmp;
      WhiteSubpixel(bmp, 40, 20, ratio, true);
      bmp.Canvas()->PolylineF({k.from, k.to});
      const QImage& image = BitmapImage(bmp);
      const auto dev = [&](double v) { return v * ratio + ratio / 2; };
      const bool steep = std::abs(k.to.Y - k.from.Y) > std::abs(k.to.X - k.from.X);
      const double u0 = dev(steep ? std::min(k.from.Y, k.to.Y) : std::min(k.from.X, k.to.X));
      const double u1 = dev(steep ? std::max(k.from.Y, k.to.Y) : std::max(k.from.X, k.to.X));
      int steps = 0;
      for (int u = static_cast<int>(u0) + 2; u < static_cast<int>(u1) - 2; ++u) {
        double ink = 0, moment = 0;
        for (int v = 0; v < (steep ? image.width() : image.height()); ++v) {
          const double w = Ink(steep ? image.pixel(v, u) : image.pixel(u, v));
          ink += w;
          moment += w * (v + 0.5);
        }
        const double t = (u + 0.5 - u0) / (u1 - u0);
        const TPointF a = steep ? (k.from.Y < k.to.Y ? k.from : k.to) : (k.from.X < k.to.X ? k.from : k.to);
        const TPointF b = steep ? (k.from.Y < k.to.Y ? k.to : k.from) : (k.from.X < k.to.X ? k.to : k.from);
        const double line = steep ? dev(a.X + t * (b.X - a.X)) : dev(a.Y + t * (b.Y - a.Y));
        EXPECT_NEAR(ink, 1.0, 0.02) << u;
        EXPECT_NEAR(moment / ink, line, 0.02) << u;
        ++steps;
      }
      EXPECT_GT(steps, 8);
    }
  }
  // The ends of an upright line: 3.25 .. 16.75 at ratio 1 is 3.75 .. 17.25 in
  // device pixels, a quarter of pixel 3 and of pixel 17.
  TBitmap bmp;
  WhiteSubpixel(bmp, 40, 20, 1, true);
  bmp.Canvas()->PolylineF({{10, 3.25}, {10, 16.75}});
  const QImage& image = BitmapImage(bmp);
  EXPECT_NEAR(Ink(image.pixel(10, 3)), 0.25, 0.01);
  EXPECT_NEAR(Ink(image.pixel(10, 17)), 0.25, 0.01);
  EXPECT_NEAR(Ink(image.pixel(10, 10)), 1.0, 0.01);
  EXPECT_EQ(Ink(image.pixel(9, 10)) + Ink(image.pixel(11, 10)), 0);
}

// Without Smooth the F forms are the int forms at the nearest pixels.
TEST(TCanvasSubPixel, WithoutSmoothTheExactPixelsHold)
{
  struct Case {
    const char* name;
    std::function<void(TCanvas&)> whole, fine;
  };
  const Case cases[] = {
      {"polyline", [](TCanvas& c) { c.Polyline({{3, 4}, {30, 17}, {8, 25}}); },
       [](TCanvas& c) { c.PolylineF({{3.2, 3.9}, {29.6, 17.4}, {8.1, 24.5}}); }},
      {"polygon", [](TCanvas& c) { c.Polygon({{3, 4}, {30, 17}, {8, 25}}); },
       [](TCanvas& c) { c.PolygonF({{2.7, 4.2}, {30.4, 16.6}, {7.9, 25.2}}); }},
      {"ellipse", [](TCanvas& c) { c.Ellipse(4, 5, 27, 22); }, [](TCanvas& c) { c.EllipseF(4.4, 4.6, 26.8, 22.1); }},
      {"text", [](TCanvas& c) { c.TextOut(3, 6, "Ag"); }, [](TCanvas& c) { c.TextOutF(3.4, 5.6, "Ag"); }},
  };
  for (const double ratio : {1.0, 2.0})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at ratio " + std::to_string(ratio));
      TBitmap a, b;
      WhiteSubpixel(a, 36, 30, ratio, false);
      WhiteSubpixel(b, 36, 30, ratio, false);
      a.Canvas()->Brush()->SetColor(clRed);
      b.Canvas()->Brush()->SetColor(clRed);
      c.whole(*a.Canvas());
      c.fine(*b.Canvas());
      EXPECT_TRUE(BitmapImage(a) == BitmapImage(b));
    }
}

// Points far off, infinite or NaN: the line toward them is cut at the clip
// in its true direction, a NaN breaks it, nothing hangs and nothing outside
// the clip is touched.
TEST(TCanvasSubPixel, FarAndBadPointsAreCutAtTheClip)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const bool smooth : {false, true})
    for (const double ratio : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(smooth ? "smooth" : "exact") + " at ratio " + std::to_string(ratio));
      TBitmap bmp;
      WhiteSubpixel(bmp, 100, 80, ratio, smooth);
      TCanvas& c = *bmp.Canvas();
      c.SetClipRect(Rect(10, 10, 90, 70));
      c.PolylineF({{20, 20}, {1e300, 20}});                     // along row 20 to the clip's edge
      c.PolylineF({{20, 30}, {20 + 1e300, 30 + 1e300}});        // the diagonal from (20, 30)
      c.PolylineF({{20, 60}, {inf, 60}, {40, 65}, {nan, 1}, {60, 66}, {70, 66}});
      c.PolylineF({{-1e308, 50}, {1e308, 50}});
      c.Brush()->SetColor(clBlack);
      c.PolygonF({{60, 40}, {1e300, 40}, {1e300, 1e300}});
      c.Brush()->SetStyle(bsClear);
      c.EllipseF(-1e300, -1e300, 1e300, 1e300);
      c.ResetClip();
      const auto dark = [&](double x, double y) { return GetRValue(c.Pixels(int(x), int(y))) < 160; };
      EXPECT_TRUE(dark(50, 20));
      EXPECT_TRUE(dark(88, 20));
      EXPECT_TRUE(dark(45, 55));  // on the diagonal
      EXPECT_TRUE(dark(50, 50));
      EXPECT_TRUE(dark(65, 66));  // the run after the NaN
      EXPECT_TRUE(dark(85, 60));  // inside the far polygon
      const QImage& image = BitmapImage(bmp);
      const int lo = static_cast<int>(10 * ratio), hi70 = static_cast<int>(70 * ratio),
                hi90 = static_cast<int>(90 * ratio);
      int outside = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
          if ((x < lo || y < lo || x >= hi90 || y >= hi70) && (image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
            ++outside;
      EXPECT_EQ(outside, 0);
    }
}

TEST(TCanvasSubPixel, ASegmentIsCutExactlyFromItsNearerEnd)
{
  const QRectF r(0, 0, 100, 100);
  struct Case {
    QPointF a, b;
    bool inside;
    QPointF a2, b2;
  };
  const Case cases[] = {
      {{0.5, 0.5}, {0.5 + 1e300, 0.5 + 2e300}, true, {0.5, 0.5}, {50.25, 100}},
      {{0.5 + 1e300, 0.5 + 2e300}, {0.5, 0.5}, true, {50.25, 100}, {0.5, 0.5}},
      {{-50, 50}, {150, 50}, true, {0, 50}, {100, 50}},
      {{-50, -1}, {150, -1}, false, {}, {}},
      {{-1e300, 200}, {200, -1e300}, false, {}, {}},
      {{std::numeric_limits<double>::quiet_NaN(), 5}, {5, 5}, false, {}, {}},
  };
  for (const Case& c : cases) {
    QPointF a = c.a, b = c.b;
    ASSERT_EQ(ClipSegment(a, b, r), c.inside);
    if (!c.inside)
      continue;
    EXPECT_NEAR(a.x(), c.a2.x(), 1e-9);
    EXPECT_NEAR(a.y(), c.a2.y(), 1e-9);
    EXPECT_NEAR(b.x(), c.b2.x(), 1e-9);
    EXPECT_NEAR(b.y(), c.b2.y(), 1e-9);
  }
}

// A figure's file holds only what lies inside the clip (SVG viewers are
// given no clip path to honour) and keeps positions finer than a pixel.
TEST(TExportCanvas, CutsItsShapesToTheClipAndKeepsTheirPositions)
{
  for (const auto format : {TExportCanvas::efSvg, TExportCanvas::efPdf}) {
    TExportCanvas c(format, 200, 100, 200, 100);
    EXPECT_TRUE(c.SubPixel());
    c.SetClipRect(Rect(20, 10, 180, 90));
    c.Pen()->SetColor(clRed);
    c.PolylineF({{30.25, 50.125}, {1e300, 50.125}, {100, -1e300}, {std::numeric_limits<double>::quiet_NaN(), 0},
                 {40, 40}, {60.5, 41.75}});
    c.Brush()->SetColor(clBlue);
    c.PolygonF({{100, 20}, {1e300, 30}, {100, 1e300}});
    c.Rectangle(-1000000, -1000000, 1000000, 1000000);
    c.EllipseF(150, 80, 260, 200);
    const std::vector<std::uint8_t> bytes = c.SaveToBytes();
    if (format == TExportCanvas::efPdf) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "%PDF");
      continue;
    }
    const std::string svg(bytes.begin(), bytes.end());
    EXPECT_NE(svg.find("30.75,50.625"), std::string::npos) << "the first point at its exact place";
    EXPECT_NE(svg.find("61,42.25"), std::string::npos);
    const std::regex path(R"re(<path[^>]* d="([^"]*)")re"), number(R"re(([-0-9.e+]+),([-0-9.e+]+))re");
    int n = 0;
    for (auto p = std::sregex_iterator(svg.begin(), svg.end(), path); p != std::sregex_iterator(); ++p) {
      const std::string d = (*p)[1];
      for (auto it = std::sregex_iterator(d.begin(), d.end(), number); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
        EXPECT_TRUE(x >= 20 && x <= 180 && y >= 10 && y <= 90) << x << "," << y;
        ++n;
      }
    }
    EXPECT_GT(n, 10);
  }
}

// A long figure's watch hears of its progress now and then and may end it.
TEST(TExportCanvas, ItsWatchSeesTheShapesAndMayCancel)
{
  std::vector<long long> heard;
  const auto previous = TExportCanvas::SetWatch([&](long long shapes) {
    heard.push_back(shapes);
    return heard.size() < 3;
  });
  TExportCanvas c(TExportCanvas::efSvg, 100, 100, 100, 100);
  const auto draw = [&] {
    for (int i = 0; i < 1000; ++i)
      c.PolylineF({{0, i * 0.1}, {100, i * 0.1}});
  };
  EXPECT_THROW(draw(), EFigureCancelled);
  EXPECT_EQ(heard, (std::vector<long long>{64, 128, 192}));
  TExportCanvas::SetWatch(previous);
}

}  // namespace
}  // namespace vrk

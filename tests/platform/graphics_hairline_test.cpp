// The thin smooth line blended pixel by pixel: the fast walk against a plain
// one that weighs every step on its own.
#include "platform/graphics.h"
#include "platform/graphics_p.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vrk {
namespace {

// Each step along the longer axis: the length of the segment in it, split
// across between the two pixels by where the line crosses, then blended
// towards the colour by the nearest 256th; pixels outside the clip left alone.
struct Reference {
  QImage& image;
  TRect clip;
  QRgb colour;

  void Put(int x, int y, double weight) const
  {
    const int a = static_cast<int>(weight * 256 + 0.5);
    if (a == 0 || x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom)
      return;
    const QRgb p = image.pixel(x, y);
    const auto mix = [&](int from, int to) { return (from * (256 - a) + to * a) >> 8; };
    image.setPixel(x, y, qRgba(mix(qRed(p), qRed(colour)), mix(qGreen(p), qGreen(colour)),
                               mix(qBlue(p), qBlue(colour)), mix(qAlpha(p), qAlpha(colour))));
  }

  void Line(QPointF p, QPointF q) const
  {
    const bool steep = std::abs(q.y() - p.y()) >= std::abs(q.x() - p.x());
    const double u0 = steep ? p.y() : p.x(), u1 = steep ? q.y() : q.x();
    const double v0 = steep ? p.x() : p.y(), v1 = steep ? q.x() : q.y();
    if (u0 == u1)
      return;
    // Upright through pixel centres: whole pixels down the column.
    if (p.x() == q.x() && p.x() - 0.5 == std::floor(p.x() - 0.5)) {
      const int x = static_cast<int>(std::floor(p.x()));
      const double lo = std::min(u0, u1), hi = std::max(u0, u1);
      for (int y = static_cast<int>(std::floor(lo)); y < hi; ++y)
        Put(x, y, std::min(hi, y + 1.0) - std::max(lo, static_cast<double>(y)));
      return;
    }
    const double slope = (v1 - v0) / (u1 - u0);
    const double lo = std::min(u0, u1), hi = std::max(u0, u1);
    for (int k = static_cast<int>(std::floor(lo)); k < hi; ++k) {
      const double a = std::max(lo, static_cast<double>(k)), b = std::min(hi, k + 1.0);
      const double v = v0 + ((a + b) / 2 - u0) * slope - 0.5;
      const int i = static_cast<int>(std::floor(v));
      const double f = v - i;
      Put(steep ? i : k, steep ? k : i, (1 - f) * (b - a));
      Put(steep ? i + 1 : k, steep ? k : i + 1, f * (b - a));
    }
  }
};

// A picture whose every pixel differs from its neighbours, so that a weight
// off by one 256th, or a blend into the wrong pixel, shows.
void Speckle(QImage& image, std::mt19937& rng)
{
  std::uniform_int_distribution<int> byte(0, 255);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb(byte(rng), byte(rng), byte(rng)));
}

// Random polylines of each kind, drawn by the canvas at ratios 1 to 3, with
// and without a clip, against the plain walk of the same device points cut
// as the canvas cuts them.
TEST(Hairline, EveryPixelIsThePlainWalks)
{
  constexpr int kW = 70, kH = 50;
  enum Kind { kRandom, kFlat, kUpright, kDiagonal, kShort, kFar, kDense, kKinds };
  const char* const names[] = {"random", "flat", "upright", "diagonal", "short", "far", "dense"};
  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> across(-4, kW + 4), down(-4, kH + 4), small(-0.9, 0.9);
  std::uniform_int_distribution<int> whole(-2, kW + 2);
  int drawn = 0;
  for (const double ratio : {1.0, 1.5, 2.0, 3.0})
    for (const bool clipped : {false, true})
      for (int kind = 0; kind < kKinds; ++kind)
        for (int round = 0; round < 12; ++round) {
          SCOPED_TRACE(std::string(names[kind]) + " at ratio " + std::to_string(ratio) +
                       (clipped ? ", clipped" : "") + ", round " + std::to_string(round));
          std::vector<TPointF> pts{{across(rng), down(rng)}};
          // A dense curve: steps of a device pixel or two, most of them
          // inside, some along and across the clip's edges.
          const int count = kind == kDense ? 300 : 6;
          for (int n = 0; n < count; ++n) {
            const TPointF p = pts.back();
            switch (kind) {
            case kFlat: pts.push_back({across(rng), p.Y}); break;
            case kUpright: pts.push_back({n % 2 ? p.X : whole(rng), down(rng)}); break;
            case kDiagonal: {
              const double d = down(rng) - p.Y;
              pts.push_back({p.X + (n % 2 ? d : -d), p.Y + d});
              break;
            }
            case kShort: pts.push_back({p.X + small(rng), p.Y + small(rng)}); break;
            case kFar: pts.push_back({across(rng) * (n % 2 ? 300 : -40), down(rng) * (n % 3 ? 1 : 900)}); break;
            case kDense: pts.push_back({p.X + small(rng) / ratio, p.Y + small(rng) * 2 / ratio}); break;
            default: pts.push_back({across(rng), down(rng)}); break;
            }
          }
          TBitmap bmp;
          bmp.SetPixelFormat(pf32bit);
          bmp.SetDevicePixelRatio(ratio);
          bmp.SetSize(kW, kH);
          QImage& image = BitmapImage(bmp);
          Speckle(image, rng);
          TCanvas& c = *bmp.Canvas();
          c.SetSmooth(true);
          c.Pen()->SetColor(RGB(200, 40, 90));
          if (clipped)
            c.SetClipRect(Rect(8, 6, 50, 36));
          QImage expected = image.copy();
          const TRect clip = clipped ? TRect{static_cast<int>(8 * ratio), static_cast<int>(6 * ratio),
                                             static_cast<int>(50 * ratio), static_cast<int>(36 * ratio)}
                                     : TRect{0, 0, image.width(), image.height()};
          const Reference plain{expected, clip, qRgb(200, 40, 90)};
          const QRectF cut(clip.Left - 3.0, clip.Top - 3.0, clip.Width() + 6.0, clip.Height() + 6.0);
          const auto device = [&](TPointF p) { return QPointF(p.X * ratio + ratio / 2, p.Y * ratio + ratio / 2); };
          for (std::size_t n = 1; n < pts.size(); ++n) {
            QPointF a = device(pts[n - 1]), b = device(pts[n]);
            if (ClipSegment(a, b, cut))
              plain.Line(a, b);
          }
          c.PolylineF(pts);
          ASSERT_EQ(image.format(), expected.format());
          for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
              ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y)) << "device pixel " << x << ", " << y;
          drawn += image != QImage(expected.size(), expected.format()) ? 1 : 0;
        }
  EXPECT_GT(drawn, 500);
}

}  // namespace
}  // namespace vrk

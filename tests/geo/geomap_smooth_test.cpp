#include "geo/geomap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace vrk {
namespace {

// A white 600 x 400 map of 50..40 N, 5..15 E, linear in both (a map pixel
// row y at 50 - y / 40 N, column x at 5 + x / 60 E), seen at a magnification
// that puts its parallels between control pixels.
constexpr double kMag = 1.2345;

std::unique_ptr<TGeoMap> LinearMap(double ratio, bool smooth)
{
  auto map = std::make_unique<TGeoMap>(nullptr);
  map->SetName("Map1");
  TBitmap white(600, 400);
  white.SetPixelFormat(pf24bit);
  white.Canvas()->Brush()->SetColor(clWhite);
  white.Canvas()->FillRect(Rect(0, 0, 600, 400));
  map->SetMapBitMap(white);
  for (const double lat : {42.0, 45.0, 48.0})
    for (const double lon : {7.0, 10.0, 13.0})
      map->AddCalibPoint(lat, lon, static_cast<int>((lon - 5) * 60), static_cast<int>((50 - lat) * 40));
  map->CalcExtentsAndResolution();
  map->SetMagnification(kMag);
  map->SetTopLeft(TPoint{0, 0});
  map->SetShowGrat(sgLines);
  map->SetSmooth(smooth);
  map->ControlBitmap()->SetDevicePixelRatio(ratio);
  map->Repaint();
  return map;
}

// RMS distance, in device pixels, between the ink centre of each device
// column of the parallels 43..49 N and where the parallel truly lies.
double ParallelError(double ratio, bool smooth)
{
  const auto map = LinearMap(ratio, smooth);
  const TBitmap& picture = *map->ControlBitmap();
  double sum = 0;
  int n = 0;
  for (int lat = 43; lat <= 49; ++lat) {
    const double truth = 40 * (50 - lat) * kMag * ratio + ratio / 2;
    for (int col = static_cast<int>(10 * ratio); col < static_cast<int>(490 * ratio); ++col) {
      // Away from the meridians, which cross every 74 control pixels.
      const double meridians = col / ratio / (60 * kMag);
      if (std::abs(meridians - std::round(meridians)) * 60 * kMag < 4)
        continue;
      double ink = 0, moment = 0;
      for (int row = static_cast<int>(truth) - 5; row <= static_cast<int>(truth) + 5; ++row) {
        const double w = (255.0 - picture.ScanLine(row)[4 * col + 1]) / 255.0;  // green: blue ink on white
        ink += w;
        moment += w * (row + 0.5);
      }
      EXPECT_GT(ink, 0.5) << "parallel " << lat << ", device column " << col;
      if (ink > 0) {
        sum += std::pow(moment / ink - truth, 2);
        ++n;
      }
    }
  }
  return n > 0 ? std::sqrt(sum / n) : HUGE_VAL;
}

TEST(GeoMapSmooth, GraticuleLinesLieWhereTheCalibrationPutsThem)
{
  EXPECT_FALSE(TGeoMap(nullptr).Smooth());
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    const double smooth = ParallelError(ratio, true), rounded = ParallelError(ratio, false);
    EXPECT_LT(smooth, 0.1);
    // Whole pixels: these parallels are rounded by 0.1 to 0.48 of one.
    EXPECT_GT(rounded, 0.2 * ratio);
  }
}

TEST(GeoMapSmooth, CalibrationMarkersCentreOnTheirPoints)
{
  // The marker's ink is symmetric about its point: its centre is the point,
  // which at this magnification lies between pixels.
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    const auto map = LinearMap(ratio, true);
    map->SetShowGrat(sgPoints);
    map->Repaint();
    const TBitmap& picture = *map->ControlBitmap();
    // The point at map pixel (300, 200), 45 N 10 E.
    const double cx = 300 * kMag * ratio + ratio / 2, cy = 200 * kMag * ratio + ratio / 2;
    double ink = 0, mx = 0, my = 0;
    const int reach = static_cast<int>(14 * ratio);
    for (int row = static_cast<int>(cy) - reach; row <= static_cast<int>(cy) + reach; ++row)
      for (int col = static_cast<int>(cx) - reach; col <= static_cast<int>(cx) + reach; ++col) {
        const std::uint8_t* px = picture.ScanLine(row) + 4 * col;
        // The marker is red and white on white: red ink is what the blue and green lose.
        const double w = (255.0 - px[0]) / 255.0;
        ink += w;
        mx += w * (col + 0.5);
        my += w * (row + 0.5);
      }
    ASSERT_GT(ink, 0);
    EXPECT_NEAR(mx / ink, cx, 0.1);
    EXPECT_NEAR(my / ink, cy, 0.1);
  }
}

// The ink centre, in device pixels, of a symbol drawn at (x, y) on white,
// dark ink on white: what the green channel loses.
TPointF SymbolCentre(TLandMarkElement element, double ratio, bool smooth, double x, double y, bool transp)
{
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetDevicePixelRatio(ratio);
  b.SetSize(60, 60);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(Rect(0, 0, 60, 60));
  b.Canvas()->SetSmooth(smooth);
  DrawLandMarkSymbolOnCanvasF(*b.Canvas(), x, y, element, clBlack, static_cast<TColor>(0x404040), 7, 30, 12,
                              transp);
  double ink = 0, mx = 0, my = 0;
  for (int row = 0; row < 60 * ratio; ++row)
    for (int col = 0; col < 60 * ratio; ++col) {
      const double w = (255.0 - b.ScanLine(row)[4 * col + 1]) / 255.0;
      ink += w;
      mx += w * (col + 0.5);
      my += w * (row + 0.5);
    }
  return {mx / ink, my / ink};
}

TEST(GeoMapSmooth, SmoothLandmarkSymbolsMoveWithTheirPositionBetweenPixels)
{
  for (const double ratio : {1.0, 2.0})
    for (int e = lmCross; e <= lmSpade; ++e)
      for (const bool transp : {false, true}) {
        const auto element = static_cast<TLandMarkElement>(e);
        SCOPED_TRACE("ratio " + std::to_string(ratio) + " symbol " + std::string(LMTypeNames[e]) +
                     (transp ? " outline" : " filled"));
        const TPointF whole = SymbolCentre(element, ratio, true, 30, 30, transp);
        const TPointF moved = SymbolCentre(element, ratio, true, 30.3, 30.65, transp);
        EXPECT_NEAR(moved.X - whole.X, 0.3 * ratio, 0.1);
        EXPECT_NEAR(moved.Y - whole.Y, 0.65 * ratio, 0.1);
        // Without smoothing it is the whole-pixel symbol at the rounded place.
        const TPointF rounded = SymbolCentre(element, ratio, false, 30.3, 30.65, transp);
        const TPointF exact = SymbolCentre(element, ratio, false, 30, 31, transp);
        EXPECT_EQ(rounded.X, exact.X);
        EXPECT_EQ(rounded.Y, exact.Y);
      }
}

}  // namespace
}  // namespace vrk

/*
 * Tests a map calibration that converts between map pixels and latitude/longitude under four
 * models: a biquadratic fit, conic conformal and Miller cylindrical fits to calibration points,
 * and a parabolic interpolation between graticule lines. Synthetic projections produce exact
 * pixels for known positions; the tests feed rounded pixels into the calibration through
 * SetMapSize, SetCalibModel and AddCalibPoint, then measure the conversions in both directions.
 * Further tests cover table limits, removing and restoring points, degenerate inputs, clearing,
 * quality, extents and resolution, the corner quadrilateral test and the stored record. Each test
 * builds its own TGeoCalibration, so no state is shared between tests.
 */
#include "geo/geomap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace vrk {
namespace {

constexpr double kPi = std::numbers::pi;
// Degrees to radians; every angle handed to std::sin, cos and tan below is first multiplied by
// this.
constexpr double kRad = kPi / 180;

// A synthetic map image: the pixel (as a real) of a position.
struct Projection {
  // Label only; failures are labelled by the case name instead.
  std::string name;
  // Maps a position in degrees to a fractional pixel, with x to the right and y downwards. Tests
  // round its result with RoundInt before handing it to the calibration.
  std::function<void(double lat, double lon, double& x, double& y)> forward;
  // Image size in pixels that holds the whole area, margins included.
  int width = 0, height = 0;
  // The area covered, in degrees. The grid, graticule and error helpers sample positions between
  // these bounds.
  double latLow = 0, latHigh = 0, longLow = 0, longHigh = 0;
};

// Miller cylindrical, the standard formula, scaled to pixels; north up.
Projection Miller(double latLow, double latHigh, double longLow, double longHigh, double scale)
{
  // Miller northing for a latitude in degrees. It grows northwards, so subtracting it from the top
  // value below makes rows run south.
  auto my = [](double lat) { return 1.25 * std::log(std::tan(kPi / 4 + 0.4 * lat * kRad)); };
  const double top = my(latHigh);
  // width and height stay 0 until the bottom-right corner has been projected.
  Projection p{"Miller", nullptr, 0, 0, latLow, latHigh, longLow, longHigh};
  p.forward = [=](double lat, double lon, double& x, double& y) {
    x = (lon - longLow) * kRad * scale + 20;
    y = (top - my(lat)) * scale + 20;
  };
  double x = 0, y = 0;
  // With north up and x growing east, the south-east corner gives the largest pixel. The
  // north-west corner falls at (20, 20), so adding 20 gives an equal margin on every side.
  p.forward(latLow, longHigh, x, y);
  p.width = static_cast<int>(x) + 20;
  p.height = static_cast<int>(y) + 20;
  return p;
}

// Lambert conformal conic on the sphere with two standard parallels, the
// central meridian vertical and north up.
Projection Lambert(double lat1, double lat2, double latLow, double latHigh, double longLow,
                   double longHigh, double scale)
{
  // The two standard parallels in radians; the case "Lambert, south" passes negative values, which
  // makes n negative.
  const double p1 = lat1 * kRad, p2 = lat2 * kRad;
  // Cone constant n: the ratio of the log of the cosine ratio to the log of the tan(pi/4 + phi/2)
  // ratio between the two standard parallels.
  const double n = std::log(std::cos(p1) / std::cos(p2)) /
                   std::log(std::tan(kPi / 4 + p2 / 2) / std::tan(kPi / 4 + p1 / 2));
  // The constant F of the spherical formula, so that rho(lat) = F / tan(pi/4 + lat/2)^n is the
  // distance from the apex in unscaled units.
  const double f = std::cos(p1) * std::pow(std::tan(kPi / 4 + p1 / 2), n) / n;
  auto rho = [=](double lat) { return f / std::pow(std::tan(kPi / 4 + lat * kRad / 2), n); };
  // The central meridian lies midway across the area, so the map is symmetric about x = 0 before
  // the shift.
  const double lon0 = (longLow + longHigh) / 2;
  // Subtracting rhoTop puts the top latitude on the central meridian at row 0.
  const double rhoTop = rho(latHigh);
  Projection p{"Lambert", nullptr, 0, 0, latLow, latHigh, longLow, longHigh};
  p.forward = [=](double lat, double lon, double& x, double& y) {
    // The angle about the apex grows n times as fast as the longitude.
    const double t = n * (lon - lon0) * kRad;
    const double r = rho(lat);
    x = r * std::sin(t) * scale;
    // Rows run southwards whichever side the apex lies on: with the apex in
    // the south n and rho are negative.
    y = (r * std::cos(t) - rhoTop) * scale;
  };
  // Shift so that the whole area lies in the image with a margin.
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  // Samples a 21 x 21 grid, edges included, to find the bounding box of the area. Parallels are
  // arcs, so the corners alone could miss the extreme rows.
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      double x = 0, y = 0;
      p.forward(latLow + (latHigh - latLow) * i / 20, longLow + (longHigh - longLow) * j / 20, x, y);
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  // The unshifted projection is copied first, because the new lambda replaces p.forward.
  const auto inner = p.forward;
  // After this shift the smallest projected x and y land at 20, a 20-pixel margin.
  p.forward = [=](double lat, double lon, double& x, double& y) {
    inner(lat, lon, x, y);
    x += 20 - minX;
    y += 20 - minY;
  };
  // The span plus a 20-pixel margin on each side.
  p.width = static_cast<int>(maxX - minX) + 40;
  p.height = static_cast<int>(maxY - minY) + 40;
  return p;
}

// Parallels bent into parabolas, straight vertical meridians: a map that the
// interpolation between graticule lines describes exactly.
Projection BentParallels()
{
  // 800 x 600 pixels covering 40..46 N and 10..18 E.
  Projection p{"bent parallels", nullptr, 800, 600, 40, 46, 10, 18};
  p.forward = [](double lat, double lon, double& x, double& y) {
    x = 50 + (lon - 10) * 90;
    // Each parallel is 85 pixels per degree above the last and sags by 2e-4 (x - 400)^2. At the
    // left edge, x = 50, that is 24.5 pixels lower than at x = 400.
    y = 560 - (lat - 40) * 85 + 2e-4 * (x - 400) * (x - 400);
  };
  return p;
}

// A turned and slightly bent affine map, close to what a second-order
// polynomial describes both ways.
Projection TurnedAffine()
{
  // 900 x 700 pixels covering 12..4 S and 120..130 E.
  Projection p{"turned affine", nullptr, 900, 700, -12, -4, 120, 130};
  p.forward = [](double lat, double lon, double& x, double& y) {
    // u and v are eastward and downward offsets at 80 pixels per degree; v is 0 at the northern
    // edge, -4, and grows southwards.
    const double u = (lon - 120) * 80, v = (lat + 4) * -80;
    // 0.97 and 0.24 are close to the cosine and sine of a single angle (0.97^2 + 0.24^2 = 0.9985),
    // a near rotation. The small u*u term adds the bend.
    x = 60 + 0.97 * u - 0.24 * v + 1e-5 * u * u;
    y = 40 + 0.24 * u + 0.97 * v;
  };
  return p;
}

// Calibration points on an n x n grid of positions over the area.
void AddGridPoints(TGeoCalibration& cal, const Projection& p, int n)
{
  // n of at least 2 places points on both edges. For example, n = 3 on 40..50 N gives latitudes
  // 40, 45 and 50.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double lat = p.latLow + (p.latHigh - p.latLow) * i / (n - 1);
      const double lon = p.longLow + (p.longHigh - p.longLow) * j / (n - 1);
      double x = 0, y = 0;
      p.forward(lat, lon, x, y);
      // The position goes in exact and the pixel rounded, so every point carries up to half a
      // pixel of error for the fit to absorb.
      ASSERT_TRUE(cal.AddCalibPoint(lat, lon, RoundInt(x), RoundInt(y)));
    }
}

// Graticule lines: every whole degree, points at several places along each.
void AddGraticule(TGeoCalibration& cal, const Projection& p)
{
  // Lines run at whole-degree steps from latLow and stop at latHigh, so areas with whole-degree
  // bounds get both edge lines. BentParallels gives 7 parallels and 9 meridians, each with 7
  // points.
  for (double lat = p.latLow; lat <= p.latHigh; lat += 1)
    for (int k = 0; k <= 6; ++k) {
      double x = 0, y = 0;
      p.forward(lat, p.longLow + (p.longHigh - p.longLow) * k / 6, x, y);
      // The return value is ignored here, unlike in AddGridPoints.
      cal.AddCalibPoint(gtlParallel, lat, RoundInt(x), RoundInt(y));
    }
  // Meridians are sampled at seven latitudes from south to north edge.
  for (double lon = p.longLow; lon <= p.longHigh; lon += 1)
    for (int k = 0; k <= 6; ++k) {
      double x = 0, y = 0;
      p.forward(p.latLow + (p.latHigh - p.latLow) * k / 6, lon, x, y);
      cal.AddCalibPoint(gtlMeridian, lon, RoundInt(x), RoundInt(y));
    }
}

// Largest errors over the inner area, in pixels: from pixel to position
// (measured by projecting the result back) and from position to pixel.
void MeasureErrors(const TGeoCalibration& cal, const Projection& p, double& toPlace,
                   double& toPixel)
{
  // Both maxima start at 0 and only grow, so the results are the worst case over the sample.
  toPlace = toPixel = 0;
  for (int i = 1; i < 12; ++i)
    for (int j = 1; j < 12; ++j) {
      // For i from 1 to 11 the fraction runs from about 0.17 to 0.83, keeping samples away from
      // the edges where the fits are least constrained.
      const double lat = p.latLow + (p.latHigh - p.latLow) * (0.1 + 0.8 * i / 12);
      const double lon = p.longLow + (p.longHigh - p.longLow) * (0.1 + 0.8 * j / 12);
      double x = 0, y = 0;
      p.forward(lat, lon, x, y);
      int px = 0, py = 0;
      ASSERT_TRUE(cal.CalcPixelCoords(lat, lon, px, py)) << lat << " " << lon;
      // Pixel error is the larger of the column and row errors against the exact fractional pixel,
      // so the rounding alone contributes up to 0.5.
      toPixel = std::max({toPixel, std::fabs(px - x), std::fabs(py - y)});

      // The inverse is asked at the integer pixel nearest the position, because CalcLatitude and
      // CalcLongitude take whole pixels.
      const int ix = RoundInt(x), iy = RoundInt(y);
      bool validLat = false, validLong = false;
      const double mLat = cal.CalcLatitude(ix, iy, validLat);
      const double mLong = cal.CalcLongitude(ix, iy, validLong);
      ASSERT_TRUE(validLat && validLong);
      double bx = 0, by = 0;
      p.forward(mLat, mLong, bx, by);
      // The position found is projected back and compared in pixels with the pixel asked, so the
      // error is in the same unit as toPixel.
      toPlace = std::max({toPlace, std::fabs(bx - ix), std::fabs(by - iy)});
    }
}

// ---- Each model recovers the projection it stands for ---------------------------------

struct RecoveryCase {
  const char* name;
  TCalibModel model;
  std::function<Projection()> projection;
  // Points per side of the grid, so 4 means 16 points.
  int gridPoints;  // 0: graticule lines instead of calibration points
};

std::vector<RecoveryCase> RecoveryCases()
{
  // One case per model and projection pair. The Lambert cases cover an apex in the north, an apex
  // in the south with negative standard parallels, and an area straddling the equator.
  return {
      {"Miller, Europe", cmMillerCylindrical, [] { return Miller(35, 60, -10, 30, 1200); }, 4},
      {"Miller, southern Africa", cmMillerCylindrical, [] { return Miller(-35, -20, 15, 35, 2500); }, 3},
      {"Lambert, north", cmConicConformal, [] { return Lambert(44, 46, 44, 46, 8, 12, 25000); }, 5},
      {"Lambert, south", cmConicConformal, [] { return Lambert(-44, -46, -46, -44, 140, 144, 25000); }, 5},
      {"Lambert, apex north, across the equator", cmConicConformal,
       [] { return Lambert(5, 10, -0.6, 0.6, 30, 32, 40000); }, 5},
      {"biquadratic, turned", cmBiquadraticPn, TurnedAffine, 4},
      {"parabolic interpolation", cmParabolicIp, BentParallels, 0},
  };
}

// The calibration of a case, from its points or its graticule.
void Calibrate(TGeoCalibration& cal, const RecoveryCase& c, const Projection& p)
{
  cal.SetMapSize(p.width, p.height);
  cal.SetCalibModel(c.model);
  // A positive count selects point calibration for the point-fit models; 0 selects graticule lines
  // for the parabolic model.
  if (c.gridPoints > 0)
    AddGridPoints(cal, p, c.gridPoints);
  else
    AddGraticule(cal, p);
}

// f(cal, p) for each model calibrated on its own projection.
template <typename F>
void ForEachCalibratedModel(F f)
{
  for (const RecoveryCase& c : RecoveryCases()) {
    // Failures inside f are labelled with the case name. An ASSERT failure here returns from this
    // function and skips the remaining cases.
    SCOPED_TRACE(c.name);
    const Projection p = c.projection();
    TGeoCalibration cal;
    Calibrate(cal, c, p);
    // The measurements below assume a usable fit, so an invalid calibration stops the loop at
    // once.
    ASSERT_TRUE(cal.CalibrationValid());
    f(cal, p);
  }
}

TEST(GeoCalibration, EachModelRecoversItsProjectionToWellBelowAPixel)
{
  ForEachCalibratedModel([](const TGeoCalibration& cal, const Projection& p) {
    double toPlace = 0, toPixel = 0;
    // For each case, 121 inner positions are checked in both directions against the thresholds
    // below.
    MeasureErrors(cal, p, toPlace, toPixel);
    // The calibration points' pixels are rounded, which the fit averages out.
    EXPECT_LT(toPlace, 0.4);
    // A computed pixel is rounded, so half a pixel is the least error possible.
    EXPECT_LT(toPixel, 0.5 + 0.3);
  });
}

// The pixel is the position rounded, halves to even, and both refuse the same
// places: over the map, around it, and so far out that no pixel holds them.
TEST(GeoCalibration, EachModelsPixelIsItsPositionRounded)
{
  ForEachCalibratedModel([](const TGeoCalibration& cal, const Projection& p) {
    int placed = 0, refused = 0;
    for (int i = -4; i <= 24; ++i)
      for (int j = -4; j <= 24; ++j) {
        const double lat = p.latLow + (p.latHigh - p.latLow) * i / 20.0;
        // Each latitude is paired with a longitude on a 20-step sweep that extends 4 steps past
        // each edge and with a far-off longitude of up to 1e10 degrees, to reach refusals well
        // outside the map.
        for (const double lon : {p.longLow + (p.longHigh - p.longLow) * j / 20.0, 1e9 * (j - 10)}) {
          double x = -1, y = -1;
          int ix = -1, iy = -1;
          const bool valid = cal.CalcPixelPosition(lat, lon, x, y);
          ASSERT_EQ(cal.CalcPixelCoords(lat, lon, ix, iy), valid) << lat << ", " << lon;
          if (valid) {
            // std::nearbyint in the default rounding mode rounds halves to even, so 2.5 is
            // expected to give 2 and 3.5 to give 4.
            EXPECT_EQ(ix, static_cast<int>(std::nearbyint(x))) << lat << ", " << lon;
            EXPECT_EQ(iy, static_cast<int>(std::nearbyint(y))) << lat << ", " << lon;
          } else {
            // Every refused conversion is expected to zero all outputs, overwriting the -1 they
            // started with.
            EXPECT_TRUE(x == 0 && y == 0 && ix == 0 && iy == 0) << lat << ", " << lon;
          }
          // Counts how many of the 29 x 29 x 2 = 1682 queries were placed and how many were
          // refused.
          ++(valid ? placed : refused);
        }
      }
    // Over 400 placed and at least one refused, so both branches above are exercised in every
    // case.
    EXPECT_GT(placed, 400);
    EXPECT_GT(refused, 0);
  });
}

// ---- The parabolic model --------------------------------------------------------------

TEST(GeoCalibration, ParabolicLatitudeHalfwayBetweenTwoParallelsIsTheirMean)
{
  TGeoCalibration cal;
  cal.SetCalibModel(cmParabolicIp);
  for (int x : {100, 300, 500}) {
    // The parallels are parabolas with their vertex at x = 300. At x = 400 both are 10 rows lower,
    // 110 and 310, so their midpoint is row 210.
    cal.AddCalibPoint(gtlParallel, 48, x, 100 + (x - 300) * (x - 300) / 1000);
    cal.AddCalibPoint(gtlParallel, 46, x, 300 + (x - 300) * (x - 300) / 1000);
  }
  for (int y : {50, 200, 350}) {
    cal.AddCalibPoint(gtlMeridian, 7, 100, y);
    cal.AddCalibPoint(gtlMeridian, 9, 500, y);
  }
  ASSERT_TRUE(cal.CalibrationValid());
  bool valid = false;
  EXPECT_NEAR(cal.CalcLatitude(300, 200, valid), 47, 1e-9);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(cal.CalcLatitude(400, 210, valid), 47, 1e-9);  // curves 10 px lower there
  // x = 300 lies halfway between meridian 7 at x = 100 and meridian 9 at x = 500, so the
  // interpolated longitude is 8.
  EXPECT_NEAR(cal.CalcLongitude(300, 123, valid), 8, 1e-9);
}

TEST(GeoCalibration, GraticulePointsJoinTheLineOfTheirExactValue)
{
  TGeoCalibration cal;
  cal.SetCalibModel(cmParabolicIp);
  EXPECT_TRUE(cal.AddCalibPoint(gtlParallel, 45, 10, 10));
  EXPECT_TRUE(cal.AddCalibPoint(gtlParallel, 45, 20, 11));
  EXPECT_TRUE(cal.AddCalibPoint(gtlMeridian, 45, 20, 11));  // same value, other kind
  // A value differing by 1e-7 still opens a new line, so the match is exact and not within a
  // tolerance.
  EXPECT_TRUE(cal.AddCalibPoint(gtlParallel, 45.0000001, 30, 12));
  const TCalibData& d = cal.CalibData();
  ASSERT_EQ(d.NumGratLines, 3);
  EXPECT_EQ(d.GratLines[1].NumPoints, 2);
  EXPECT_EQ(d.GratLines[2].Kind, gtlMeridian);
  EXPECT_EQ(d.GratLines[3].Value, 45.0000001);
}

TEST(GeoCalibration, FullTablesDropTheNewPoint)
{
  TGeoCalibration cal;
  cal.SetCalibModel(cmParabolicIp);
  // Fills the first line, parallel 1, to its point limit.
  for (int k = 0; k < kMaxGratLinePoints; ++k)
    EXPECT_TRUE(cal.AddCalibPoint(gtlParallel, 1, k, 0));
  // A full line refuses the point and returns false.
  EXPECT_FALSE(cal.AddCalibPoint(gtlParallel, 1, 99, 0));
  for (int i = 2; i <= kMaxGratLines; ++i)
    EXPECT_TRUE(cal.AddCalibPoint(gtlMeridian, i, 0, i));
  // A new value needs a new line, and no line slot is left.
  EXPECT_FALSE(cal.AddCalibPoint(gtlMeridian, 100, 0, 0));
  EXPECT_EQ(cal.CalibData().NumGratLines, kMaxGratLines);

  // Switching to a point model leaves the graticule tables as they are and opens the
  // calibration-point table.
  cal.SetCalibModel(cmMillerCylindrical);
  for (int i = 0; i < kMaxCalQuads; ++i)
    EXPECT_TRUE(cal.AddCalibPoint(i * 0.1, i * 0.2, i, 2 * i));
  EXPECT_FALSE(cal.AddCalibPoint(1, 1, 1, 1));
  EXPECT_EQ(cal.CalibData().NumCalQuads, kMaxCalQuads);
}

TEST(GeoCalibration, AddAndRemoveRefuseTheOtherModelsForm)
{
  TGeoCalibration cal;
  // Returns the message of an EVRKGeoMapError thrown by f, or "no error". Any other exception
  // propagates and fails the test.
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EVRKGeoMapError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // A new calibration starts under a point model, so graticule-form calls are refused with an
  // exception rather than a false return.
  EXPECT_EQ(message([&] { cal.AddCalibPoint(gtlParallel, 45, 1, 1); }),
            "Component \"\": current calibration model does not support this version of AddCalibPoint");
  EXPECT_EQ(message([&] { cal.RemoveCalibPoint(gtlParallel, 45, 1, 1); }),
            "Component \"\": current calibration model does not support this version of RemoveCalibPoint");
  cal.SetCalibModel(cmParabolicIp);
  EXPECT_EQ(message([&] { cal.AddCalibPoint(45.0, 7.0, 1, 1); }),
            "Component \"\": current calibration model does not support this version of AddCalibPoint");
  // The refused call left both tables empty.
  EXPECT_EQ(cal.CalibData().NumCalQuads, 0);
  EXPECT_EQ(cal.CalibData().NumGratLines, 0);

  TComponent owner(nullptr);
  owner.SetName("Map1");
  TGeoCalibration named(&owner);
  // The message starts with the owner's name; only the first 18 characters, the prefix, are
  // compared.
  EXPECT_EQ(message([&] { named.AddCalibPoint(gtlMeridian, 1, 1, 1); }).substr(0, 18),
            "Component \"Map1\": ");
}

TEST(GeoCalibration, RemovingAGraticulePointCompactsTheLines)
{
  TGeoCalibration cal;
  cal.SetCalibModel(cmParabolicIp);
  cal.AddCalibPoint(gtlParallel, 40, 1, 1);
  cal.AddCalibPoint(gtlParallel, 40, 2, 2);
  cal.AddCalibPoint(gtlParallel, 41, 3, 3);
  cal.AddCalibPoint(gtlMeridian, 7, 4, 4);
  // Removal by value needs the exact kind, value and pixel: a pixel not on the line is refused.
  EXPECT_FALSE(cal.RemoveCalibPoint(gtlParallel, 40, 9, 9));
  // The same value and pixel under the other kind do not match either.
  EXPECT_FALSE(cal.RemoveCalibPoint(gtlMeridian, 40, 1, 1));
  EXPECT_TRUE(cal.RemoveCalibPoint(gtlParallel, 40, 1, 1));
  EXPECT_EQ(cal.CalibData().GratLines[1].NumPoints, 1);
  // The remaining point moves to slot 1; GratLines and Points are both indexed from 1.
  EXPECT_EQ(cal.CalibData().GratLines[1].Points[1], (TPoint{2, 2}));
  // Emptying the first line moves the last line into its place.
  EXPECT_TRUE(cal.RemoveCalibPoint(gtlParallel, 40, 2, 2));
  ASSERT_EQ(cal.CalibData().NumGratLines, 2);
  EXPECT_EQ(cal.CalibData().GratLines[1].Kind, gtlMeridian);
  EXPECT_EQ(cal.CalibData().GratLines[2].Value, 41);
}

TEST(GeoCalibration, RemovingTheNearestPointAndRestoringIt)
{
  const Projection p = Miller(40, 50, 0, 10, 3000);
  TGeoCalibration cal;
  cal.SetMapSize(p.width, p.height);
  cal.SetCalibModel(cmMillerCylindrical);
  // Two points per side gives the four corners, indices 1 to 4.
  AddGridPoints(cal, p, 2);
  double x = 0, y = 0;
  p.forward(45, 5, x, y);
  // The centre position becomes calibration point 5.
  cal.AddCalibPoint(45, 5, RoundInt(x), RoundInt(y));
  bool valid = false;
  const double lat = cal.CalcLatitude(100, 100, valid);
  // A copy, so the comparison after removal and restoration does not depend on the table.
  const TCalQuad centre = cal.CalibData().CalQuads[5];

  // Removal by pixel takes the point nearest the given pixel. Three columns right and two rows up
  // from the centre point, the nearest is still the centre rather than a corner.
  ASSERT_TRUE(cal.RemoveCalibPoint(RoundInt(x) + 3, RoundInt(y) - 2));
  EXPECT_EQ(cal.CalibData().NumCalQuads, 4);
  for (int i = 1; i <= 4; ++i)
    EXPECT_FALSE(cal.CalibData().CalQuads[i] == centre);
  // The restored point goes back at the end of the table, index 5, and the fit returns to its
  // earlier result exactly.
  cal.RestoreLastDeletedCalPoint();
  EXPECT_EQ(cal.CalibData().NumCalQuads, 5);
  EXPECT_EQ(cal.CalibData().CalQuads[5], centre);
  EXPECT_DOUBLE_EQ(cal.CalcLatitude(100, 100, valid), lat);
  // The slot is spent.
  cal.RestoreLastDeletedCalPoint();
  // The count stays at 5: a second restore finds nothing to restore.
  EXPECT_EQ(cal.CalibData().NumCalQuads, 5);
}

TEST(GeoCalibration, RemovingTheNearestGraticulePointAndRestoringIt)
{
  const Projection p = BentParallels();
  TGeoCalibration cal;
  cal.SetCalibModel(cmParabolicIp);
  AddGraticule(cal, p);
  bool valid = false;
  const double lat = cal.CalcLatitude(333, 222, valid);
  const TCalibData before = cal.CalibData();
  const TGratLine first = before.GratLines[1];
  // One column off the first point of the first line; the nearest graticule point is that one.
  ASSERT_TRUE(cal.RemoveCalibPoint(first.Points[1].X + 1, first.Points[1].Y));
  EXPECT_EQ(cal.CalibData().GratLines[1].NumPoints, first.NumPoints - 1);
  cal.RestoreLastDeletedCalPoint();
  EXPECT_EQ(cal.CalibData().GratLines[1].NumPoints, first.NumPoints);
  // After restoring, latitude at the same pixel matches to 1e-9 rather than exactly, unlike the
  // point model above.
  EXPECT_NEAR(cal.CalcLatitude(333, 222, valid), lat, 1e-9);
}

// ---- Degenerate calibrations convert nothing --------------------------------------------

struct DegenerateCase {
  const char* name;
  TCalibModel model;
  std::function<void(TGeoCalibration&)> build;
};

TEST(GeoCalibration, DegenerateCalibrationsAreNotValidAndConvertNothing)
{
  // Builds a case that adds each position and pixel as a calibration point, ignoring refusals.
  auto points = [](std::vector<TCalQuad> quads) {
    return [quads](TGeoCalibration& cal) {
      for (const TCalQuad& q : quads)
        cal.AddCalibPoint(q.Lat, q.Long, q.X, q.Y);
    };
  };
  // Builds a case that adds graticule lines given as kind, value and the pixels along each line.
  auto lines = [](std::vector<std::tuple<TGratLineKind, double, std::vector<TPoint>>> wanted) {
    return [wanted](TGeoCalibration& cal) {
      for (const auto& [kind, value, pts] : wanted)
        for (const TPoint& pt : pts)
          cal.AddCalibPoint(kind, value, pt.X, pt.Y);
    };
  };
  const std::vector<TPoint> row100{{0, 100}, {200, 100}, {400, 100}};
  const std::vector<TPoint> row300{{0, 300}, {200, 300}, {400, 300}};
  const std::vector<TPoint> col0{{0, 0}, {0, 200}, {0, 400}};
  const std::vector<TPoint> col400{{400, 0}, {400, 200}, {400, 400}};
  std::vector<TCalQuad> five, sixOnALine, grid;
  for (int i = 0; i < 5; ++i)
    five.push_back({40.0 + i, 5.0 + (i * i) % 3, 10 * i, 7 * ((i * i) % 3)});
  for (int i = 0; i < 6; ++i)
    sixOnALine.push_back({40.0 + i, 5.0 + i, 10 * i, 20 * i});
  // Each case gives a model too few points, or points that cannot fix it: all on one line, on two
  // pixels, on one latitude or longitude, or on one pixel. For the parabolic model: a single
  // parallel, two-point lines, or a line with only two distinct columns.
  const DegenerateCase cases[] = {
      {"no calibration at all", cmBiquadraticPn, [](TGeoCalibration&) {}},
      {"biquadratic with five points", cmBiquadraticPn, points(five)},
      {"biquadratic with six points on a line", cmBiquadraticPn, points(sixOnALine)},
      {"biquadratic with six points at two pixels", cmBiquadraticPn,
       points({{40, 5, 0, 0}, {41, 6, 9, 9}, {40, 5, 0, 0}, {41, 6, 9, 9}, {42, 5, 0, 0}, {41, 7, 9, 9}})},
      {"conic with two points", cmConicConformal, points({{40, 5, 0, 0}, {41, 6, 100, 100}})},
      {"conic with points on a line", cmConicConformal, points(sixOnALine)},
      {"conic with one latitude", cmConicConformal,
       points({{45, 5, 0, 100}, {45, 6, 100, 90}, {45, 7, 200, 100}, {45, 8, 300, 120}})},
      {"conic with one longitude", cmConicConformal,
       points({{45, 5, 0, 100}, {46, 5, 100, 90}, {47, 5, 200, 100}, {48, 5, 300, 120}})},
      {"Miller with two points", cmMillerCylindrical, points({{40, 5, 0, 0}, {41, 6, 100, 100}})},
      {"Miller with one longitude", cmMillerCylindrical,
       points({{40, 5, 0, 0}, {41, 5, 10, 100}, {42, 5, 20, 200}})},
      {"Miller with all points at one pixel", cmMillerCylindrical,
       points({{40, 5, 7, 7}, {41, 6, 7, 7}, {42, 7, 7, 7}})},
      {"parabolic with one parallel", cmParabolicIp,
       lines({{gtlParallel, 45, row100}, {gtlMeridian, 5, col0}, {gtlMeridian, 6, col400}})},
      {"parabolic with lines of two points", cmParabolicIp,
       lines({{gtlParallel, 45, {{0, 100}, {400, 100}}}, {gtlParallel, 44, {{0, 300}, {400, 300}}},
              {gtlMeridian, 5, {{0, 0}, {0, 400}}}, {gtlMeridian, 6, {{400, 0}, {400, 400}}}})},
      {"parabolic with a line of three points at two abscissae", cmParabolicIp,
       lines({{gtlParallel, 45, {{0, 100}, {0, 101}, {400, 100}}}, {gtlParallel, 44, row300},
              {gtlMeridian, 5, col0}, {gtlMeridian, 6, col400}})},
  };
  for (const DegenerateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGeoCalibration cal;
    cal.SetMapSize(400, 400);
    cal.SetCalibModel(c.model);
    c.build(cal);
    // None of these inputs may yield a valid calibration.
    EXPECT_FALSE(cal.CalibrationValid());
    for (const TPoint& pt : {TPoint{0, 0}, TPoint{200, 200}, TPoint{400, 400}}) {
      bool valid = true;
      // Conversions return 0 and clear the flag even though it was set to true, so the caller's
      // flag does not decide the result.
      EXPECT_EQ(cal.CalcLatitude(pt, valid), 0);
      EXPECT_FALSE(valid);
      valid = true;
      EXPECT_EQ(cal.CalcLongitude(pt, valid), 0);
      EXPECT_FALSE(valid);
    }
    int x = -1, y = -1;
    // 45 N, 5.5 E lies among the positions the cases use, yet the pixel conversion is refused and
    // the outputs zeroed.
    EXPECT_FALSE(cal.CalcPixelCoords(45, 5.5, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Without a fit, the extents step leaves the resolution at 0.
    cal.CalcExtentsAndResolution();
    EXPECT_EQ(cal.CalibData().Resolution, 0);
  }
}

TEST(GeoCalibration, CoincidingParallelsGiveNoLatitudeWhereTheyMeet)
{
  TGeoCalibration cal;
  cal.SetCalibModel(cmParabolicIp);
  for (int x : {0, 200, 400}) {
    // The two parallels lie on the same row.
    cal.AddCalibPoint(gtlParallel, 45, x, 100);
    cal.AddCalibPoint(gtlParallel, 44, x, 100);  // a mistake: the same pixels
  }
  for (int y : {0, 200, 400}) {
    cal.AddCalibPoint(gtlMeridian, 5, 0, y);
    cal.AddCalibPoint(gtlMeridian, 6, 400, y);
  }
  bool valid = true;
  // Between coinciding parallels the latitude interpolation has no span, so it is refused and 0 is
  // returned.
  const double lat = cal.CalcLatitude(100, 150, valid);
  EXPECT_FALSE(valid);
  EXPECT_EQ(lat, 0);
  // Longitude does not depend on the parallels: x = 100 is a quarter of the way from meridian 5 at
  // x = 0 to meridian 6 at x = 400, so 5.25.
  EXPECT_NEAR(cal.CalcLongitude(100, 150, valid), 5.25, 1e-9);
  EXPECT_TRUE(valid);
}

TEST(GeoCalibration, ParabolicPixelNeedsTwoParallelsAndTwoMeridians)
{
  TGeoCalibration cal;
  cal.SetCalibModel(cmParabolicIp);
  for (int x : {0, 200, 400}) {
    cal.AddCalibPoint(gtlParallel, 45, x, 100);
    cal.AddCalibPoint(gtlParallel, 44, x, 300);
  }
  for (int y : {0, 200, 400})
    cal.AddCalibPoint(gtlMeridian, 5, 0, y);
  // With a single meridian the graticule matrix cannot be rebuilt and the call returns false.
  EXPECT_FALSE(cal.RecalcGratMat());
  int x = 0, y = 0;
  EXPECT_FALSE(cal.CalcPixelCoords(44.5, 5, x, y));
  for (int row : {0, 200, 400})
    cal.AddCalibPoint(gtlMeridian, 6, 400, row);
  EXPECT_TRUE(cal.RecalcGratMat());
  ASSERT_TRUE(cal.CalcPixelCoords(44.5, 5.5, x, y));
  // 44.5 lies midway between the parallels at rows 100 and 300, and 5.5 midway between meridians
  // at columns 0 and 400, so the pixel is (200, 200).
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 200);
}

TEST(GeoCalibration, ConicInverseRefusesPlacesItCannotReach)
{
  const Projection p = Lambert(44, 46, 44, 46, 8, 12, 25000);
  TGeoCalibration cal;
  cal.SetMapSize(p.width, p.height);
  cal.SetCalibModel(cmConicConformal);
  AddGridPoints(cal, p, 4);
  int x = 0, y = 0;
  EXPECT_TRUE(cal.CalcPixelCoords(45, 10, x, y));
  EXPECT_FALSE(cal.CalcPixelCoords(45, 10 + 1e6, x, y));  // beyond a quarter turn round the apex
  EXPECT_FALSE(cal.CalcPixelCoords(1e6, 10, x, y));       // beyond the apex
  // NaN input is refused rather than producing a pixel.
  EXPECT_FALSE(cal.CalcPixelCoords(std::nan(""), 10, x, y));
}

// ---- Clearing and the Miller edge cases --------------------------------------------------------

TEST(GeoCalibration, ClearingForgetsEveryFit)
{
  // Each point model is fitted to the same Miller map. ClearCalibData has to drop the fit as well
  // as the points, so conversions must fail afterwards.
  for (TCalibModel model : {cmBiquadraticPn, cmConicConformal, cmMillerCylindrical}) {
    SCOPED_TRACE(static_cast<int>(model));
    const Projection p = Miller(40, 50, 0, 10, 3000);
    TGeoCalibration cal;
    cal.SetMapSize(p.width, p.height);
    cal.SetCalibModel(model);
    AddGridPoints(cal, p, 3);
    ASSERT_TRUE(cal.CalibrationValid());
    cal.ClearCalibData();
    EXPECT_FALSE(cal.CalibrationValid());
    bool valid = true;
    // Only the flag is checked; the returned latitude is ignored.
    cal.CalcLatitude(10, 10, valid);
    EXPECT_FALSE(valid);
    int x = 0, y = 0;
    EXPECT_FALSE(cal.CalcPixelCoords(45, 5, x, y));
    EXPECT_EQ(cal.CalibData().NumCalQuads, 0);
  }
}

TEST(GeoCalibration, MillerFitNeedsThreePointsAndStaysUntilCleared)
{
  const Projection p = Miller(40, 50, 0, 10, 3000);
  TGeoCalibration cal;
  cal.SetMapSize(p.width, p.height);
  cal.SetCalibModel(cmMillerCylindrical);
  bool valid = true;
  cal.CalcLongitude(50, 50, valid);
  EXPECT_FALSE(valid);  // no fit yet
  AddGridPoints(cal, p, 2);
  ASSERT_TRUE(cal.CalibrationValid());
  double x = 0, y = 0;
  p.forward(40, 0, x, y);
  // Removes the south-west corner, leaving three points, enough for a Miller fit.
  cal.RemoveCalibPoint(RoundInt(x), RoundInt(y));
  ASSERT_EQ(cal.CalibData().NumCalQuads, 3);
  bool latValid = false, lonValid = false;
  const double lat = cal.CalcLatitude(50, 60, latValid);
  const double lon = cal.CalcLongitude(50, 60, lonValid);
  ASSERT_TRUE(latValid && lonValid);
  p.forward(50, 10, x, y);
  // Removes the north-east corner; only two points remain.
  cal.RemoveCalibPoint(RoundInt(x), RoundInt(y));
  EXPECT_EQ(cal.CalibData().NumCalQuads, 2);
  // Two points are too few for a new fit; the last one stays in force.
  EXPECT_TRUE(cal.CalibrationValid());
  EXPECT_EQ(cal.CalcLatitude(50, 60, valid), lat);
  EXPECT_TRUE(valid);
  EXPECT_EQ(cal.CalcLongitude(50, 60, valid), lon);
  EXPECT_TRUE(valid);
  cal.ClearCalibData();
  EXPECT_FALSE(cal.CalibrationValid());
}

// ---- Quality, extents, resolution, position tests ------------------------------------------

TEST(GeoCalibration, QualityIsTheRootMeanSquareOfThePixelMisfit)
{
  // A linear grid fits exactly; one point placed 8 columns and 6 rows off
  // spreads its misfit over the fit.
  TGeoCalibration cal;
  cal.SetMapSize(600, 400);
  // Three latitudes 170 rows apart and three longitudes 270 columns apart: a linear map that any
  // point model reproduces without misfit.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      cal.AddCalibPoint(40 + 5.0 * i, 5 + 5.0 * j, 30 + 270 * j, 370 - 170 * i);
  double qx = -1, qy = -1;
  cal.CalibQuality(qx, qy);
  EXPECT_NEAR(qx, 0, 1e-9);
  EXPECT_NEAR(qy, 0, 1e-9);

  // The grid centre, 42.5 N 7.5 E, lies exactly at (165, 285); this point is placed at (173, 291).
  // The fit spreads that offset over all ten points, so the root mean square lies between 0.5 and
  // the full offset of 8 columns and 6 rows.
  cal.AddCalibPoint(42.5, 7.5, 30 + 135 + 8, 370 - 85 + 6);
  cal.CalibQuality(qx, qy);
  EXPECT_GT(qx, 0.5);
  EXPECT_LT(qx, 8);
  EXPECT_GT(qy, 0.5);
  EXPECT_LT(qy, 6);

  // Nothing is entered under the graticule model.
  cal.SetCalibModel(cmParabolicIp);
  cal.CalibQuality(qx, qy);
  EXPECT_EQ(qx, 0);
  EXPECT_EQ(qy, 0);
}

TEST(GeoCalibration, ExtentsAndResolutionOfAGridMap)
{
  // The nine points of a generated blank map of 50..40 N, 5..15 E at 600 x 400.
  TGeoCalibration cal;
  cal.SetMapSize(600, 400);
  // Row i and column j map to latitude 40 + 5(i-1) and longitude 5 + 5(j-1). At 54 columns and 34
  // rows per degree this leaves 30-pixel margins.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      cal.AddCalibPoint(40 + 5.0 * (i - 1), 5 + 5.0 * (j - 1), (j - 1) * 270 + 30,
                        400 - 30 - 170 * (i - 1));
  bool valid = false;
  // Pixel (300, 200) is the grid point j = 2, i = 2, so 45 N 10 E.
  EXPECT_NEAR(cal.CalcLatitude(300, 200, valid), 45, 1e-9);
  EXPECT_NEAR(cal.CalcLongitude(300, 200, valid), 10, 1e-9);
  EXPECT_NEAR(cal.CalcLatitude(30, 370, valid), 40, 1e-9);
  EXPECT_NEAR(cal.CalcLongitude(30, 370, valid), 5, 1e-9);
  const TCalibData& d = cal.CalibData();
  EXPECT_NEAR(d.Resolution, 1456.506, 5e-4);
  // The top-left pixel is 30 rows above the 50 N line, at 34 rows per degree, so 50 + 30/34. The
  // longitudes follow likewise at 54 columns per degree.
  EXPECT_NEAR(d.Corners[gcoTopLeft].Lat, 50 + 30.0 / 34, 1e-9);
  EXPECT_NEAR(d.Corners[gcoTopLeft].Long, 5 - 30.0 / 54, 1e-9);
  EXPECT_NEAR(d.Corners[gcoBottomRight].Lat, 40 - 30.0 / 34, 1e-9);
  EXPECT_NEAR(d.Corners[gcoBottomRight].Long, 15 + 30.0 / 54, 1e-9);
  int x = 0, y = 0;
  ASSERT_TRUE(cal.CalcPixelCoords(47.5, 12.5, x, y));
  // x = 30 + (12.5 - 5) * 54 = 435 and y = 370 - (47.5 - 40) * 34 = 115.
  EXPECT_EQ(x, 435);
  EXPECT_EQ(y, 115);

  // Position tests use the corners found above, so 51 N lies outside even though it is within one
  // degree of the margin's edge.
  EXPECT_TRUE(cal.IsPositionWithinMap(45, 10));
  EXPECT_FALSE(cal.IsPositionWithinMap(51, 10));
  EXPECT_FALSE(cal.IsPositionWithinMap(45, 16));
  EXPECT_FALSE(cal.IsPositionWithinMap(39, 4));
}

TEST(PositionInMap, InsideTheCornerQuadrilateral)
{
  TCoords square;
  // Corners are {lat, long}, indexed by the gco constants.
  square[gcoTopLeft] = {10, 0};
  square[gcoBottomLeft] = {0, 0};
  square[gcoBottomRight] = {0, 10};
  square[gcoTopRight] = {10, 10};
  TCoords skewed;  // a map turned by a few degrees
  skewed[gcoTopLeft] = {10, 1};
  skewed[gcoBottomLeft] = {0, 0};
  skewed[gcoBottomRight] = {-1, 10};
  skewed[gcoTopRight] = {9, 11};
  const struct {
    const TCoords* corners;
    double lat, lon;
    bool inside;
  } cases[] = {
      {&square, 5, 5, true},     {&square, 9.9, 0.1, true}, {&square, 10, 5, false},
      {&square, 5, -0.1, false}, {&square, -1, 5, false},   {&square, 5, 11, false},
      {&skewed, 5, 5, true},     {&skewed, 9.5, 0.6, false}, {&skewed, -0.5, 9, true},
      {&skewed, -1.5, 5, false},
  };
  // Points on the top edge count as outside, as the case (10, 5) expects, while (9.9, 0.1) just
  // inside counts as inside.
  for (const auto& c : cases)
    EXPECT_EQ(PositionInMap(c.lat, c.lon, *c.corners), c.inside) << c.lat << " " << c.lon;
  EXPECT_FALSE(PositionInMap(0, 0, TCoords{}));  // a cleared map holds nothing
}

// ---- Model switching and the record as a whole --------------------------------------------------

TEST(GeoCalibration, SwitchingModelsRefitsAndNotifies)
{
  const Projection p = Miller(40, 50, 0, 10, 3000);
  TGeoCalibration cal;
  int changes = 0;
  // Counts every change notification.
  cal.OnChange = [&] { ++changes; };
  cal.SetMapSize(p.width, p.height);
  AddGridPoints(cal, p, 3);  // fitted under the biquadratic model only
  // One notification for each of the 9 grid points added.
  EXPECT_EQ(changes, 9);
  // Switching models notifies once more and refits the existing points under Miller without their
  // being added again.
  cal.SetCalibModel(cmMillerCylindrical);
  EXPECT_EQ(changes, 10);
  EXPECT_TRUE(cal.CalibrationValid());
  bool valid = false;
  double x = 0, y = 0;
  p.forward(45, 5, x, y);
  EXPECT_NEAR(cal.CalcLatitude(RoundInt(x), RoundInt(y), valid), 45, 0.01);
}

TEST(GeoCalibration, SetCalibDataClampsCountsAndRefits)
{
  TGeoCalibration cal;
  TCalibData d;
  // Counts beyond both ends of the allowed range; SetCalibData is expected to clamp them to
  // kMaxCalQuads and 0.
  d.NumCalQuads = 1000;
  d.NumGratLines = -3;
  for (int i = 1; i <= kMaxCalQuads; ++i)
    d.CalQuads[i] = TCalQuad{40.0 + i % 7, 5.0 + i % 5, 10 * (i % 5), 10 * (i % 7)};
  cal.SetCalibData(d);
  EXPECT_EQ(cal.CalibData().NumCalQuads, kMaxCalQuads);
  EXPECT_EQ(cal.CalibData().NumGratLines, 0);
  EXPECT_TRUE(cal.CalibrationValid());
  // CalQuads is indexed from 1 to kMaxCalQuads, and the test expects index 0 and one past the end
  // to throw std::out_of_range.
  EXPECT_THROW(d.CalQuads[0], std::out_of_range);
  EXPECT_THROW(d.CalQuads[kMaxCalQuads + 1], std::out_of_range);
}

}  // namespace
}  // namespace vrk

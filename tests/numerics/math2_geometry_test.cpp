/*
 * Checks three math2 routines: the signed area of a polygon, the convex hull and the great-circle
 * distance on a sphere. PolygonArea is tried on fixed shapes. ConvexEnvelope is compared with a
 * local monotone-chain hull on random clouds and on fixed degenerate inputs, through
 * ExpectSameCycle, which matches corners as a cycle. SphereGreatCircleDist is tried on known arcs,
 * against the spherical law of cosines and on a very short arc.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "base/vrkbase.h"
#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"

namespace vrk {
namespace {

constexpr double kPi = std::numbers::pi;

// ---- Polygon area ----------------------------------------------------------------------

TEST(PolygonArea, IsSignedByTheOrientation)
{
  struct Case {
    const char* name;
    TPDblArray points;
    double area;
  };
  // Counter-clockwise order gives a positive area and clockwise a negative one; the triangle gives
  // 4 * 3 / 2 = 6 wherever it is shifted, and fewer than three points give 0.
  const Case cases[] = {
      {"counter-clockwise square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, -1},
      {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 6},
      {"shifted triangle", {{100, 100}, {104, 100}, {100, 103}}, 6},
      {"single point", {{3, 4}}, 0},
      {"two points", {{3, 4}, {5, 6}}, 0},
      {"no points", {}, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PolygonArea(c.points), c.area, 1e-12) << c.name;
}

// ---- Convex hull ---------------------------------------------------------------------------

// Reference hull by the monotone chain, counter-clockwise, without points on
// edges.
TPDblArray ReferenceHull(TPDblArray pts)
{
  // The monotone chain needs the points ordered by x, then by y.
  std::sort(pts.begin(), pts.end(),
            [](const TDoublePoint& a, const TDoublePoint& b) {
              return a.x < b.x || (a.x == b.x && a.y < b.y);
            });
  // Positive when the turn o, a, b is counter-clockwise, zero when the three are collinear.
  auto cross = [](const TDoublePoint& o, const TDoublePoint& a, const TDoublePoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // The lower and upper chains together never hold more than twice the points before the final
  // trim.
  TPDblArray h(2 * pts.size());
  std::size_t k = 0;
  for (const TDoublePoint& p : pts) {
    // Popping on zero as well as on a right turn drops collinear points, so points lying on edges
    // never become corners.
    while (k >= 2 && cross(h[k - 2], h[k - 1], p) <= 0)
      --k;
    h[k++] = p;
  }
  // The upper chain walks back from the second-to-last point; t = k + 1 stops the pops from eating
  // into the finished lower chain.
  for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i]) <= 0)
      --k;
    h[k++] = pts[i];
  }
  // The upper chain ends on the first point again, so its repeated copy is dropped.
  h.resize(k - 1);
  return h;
}

bool SamePoint(const TDoublePoint& a, const TDoublePoint& b)
{
  return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9;
}

// The hull as a cycle: same corners in the same counter-clockwise order.
void ExpectSameCycle(const TPDblArray& hull, const TPDblArray& expected, const std::string& what)
{
  ASSERT_EQ(hull.size(), expected.size()) << what;
  std::size_t start = 0;
  // Searches for hull[0] in the expected corners so that the two cycles can be compared from a
  // common start.
  while (start < expected.size() && !SamePoint(expected[start], hull[0]))
    ++start;
  ASSERT_LT(start, expected.size()) << what;
  for (std::size_t i = 0; i < hull.size(); ++i)
    EXPECT_TRUE(SamePoint(hull[i], expected[(start + i) % expected.size()]))
        << what << ": corner " << i;
}

TEST(ConvexEnvelope, ReturnsTheSquaresCornersFromBelowTheCentre)
{
  TPDblArray hull;
  ConvexEnvelope({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}}, hull);
  // Compared index by index, not as a cycle: for this input the hull must start at (1, 0).
  const TPDblArray expected = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  ASSERT_EQ(hull.size(), expected.size());
  for (std::size_t i = 0; i < hull.size(); ++i)
    EXPECT_TRUE(SamePoint(hull[i], expected[i])) << i;
}

TEST(ConvexEnvelope, ReturnsUpToThreePointsAsGiven)
{
  const TPDblArray inputs[] = {
      {}, {{1, 2}}, {{1, 2}, {3, 4}}, {{0, 0}, {0, 1}, {1, 0}}, {{0, 0}, {1, 1}, {2, 2}}};
  for (const TPDblArray& input : inputs) {
    // The stale (9, 9) shows that the output is replaced, not appended to; the collinear triple
    // comes back unchanged here, unlike the longer collinear case below.
    TPDblArray hull = {{9, 9}};
    ConvexEnvelope(input, hull);
    ASSERT_EQ(hull.size(), input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
      EXPECT_TRUE(SamePoint(hull[i], input[i]));
  }
}

TEST(ConvexEnvelope, AgreesWithAReferenceHullOnRandomPoints)
{
  std::mt19937 rng(5);
  for (int trial = 0; trial < 200; ++trial) {
    std::uniform_int_distribution<int> count(4, 60);
    // The spread grows from 1 to 7 with the trial, y is squashed to 0.3 of it, and the offset
    // moves each cloud up to 1000 from the origin.
    std::normal_distribution<double> spread(0, 1 + trial % 7);
    std::uniform_real_distribution<double> offset(-1000, 1000);
    const double ox = offset(rng), oy = offset(rng);
    TPDblArray points(count(rng));
    for (TDoublePoint& p : points)
      p = {ox + spread(rng), oy + 0.3 * spread(rng)};
    TPDblArray hull;
    ConvexEnvelope(points, hull);
    ExpectSameCycle(hull, ReferenceHull(points), "trial " + std::to_string(trial));
    // The areas get a loose tolerance because the corners lie far from the origin.
    EXPECT_NEAR(PolygonArea(hull), PolygonArea(ReferenceHull(points)), 1e-6);
  }
}

TEST(ConvexEnvelope, HoldsItsDegenerateCases)
{
  struct Case {
    const char* name;
    TPDblArray points;
    TPDblArray hull;
  };
  // Collinear input keeps only its two end points, and identical points collapse to a single
  // corner.
  const Case cases[] = {
      {"collinear points give the outer two",
       {{1, 1}, {3, 3}, {2, 2}, {0, 0}, {2.5, 2.5}},
       {{3, 3}, {0, 0}}},
      {"a vertical line", {{5, 1}, {5, 4}, {5, -2}, {5, 0}}, {{5, 4}, {5, -2}}},
      {"all points alike", {{2, 3}, {2, 3}, {2, 3}, {2, 3}}, {{2, 3}}},
      {"repeated corners",
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {2, 2}, {0, 0}, {1, 1}},
       {{2, 0}, {2, 2}, {0, 2}, {0, 0}}},
      {"points on the edges",
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}},
       {{2, 0}, {2, 2}, {0, 2}, {0, 0}}},
      {"a triangle with inner points",
       {{0, 0}, {6, 0}, {3, 6}, {3, 1}, {2, 2}, {4, 2}},
       {{6, 0}, {3, 6}, {0, 0}}},
  };
  for (const Case& c : cases) {
    TPDblArray hull;
    ConvexEnvelope(c.points, hull);
    ExpectSameCycle(hull, c.hull, c.name);
  }
}

// ---- Great-circle distance ----------------------------------------------------------------------

TEST(SphereGreatCircleDist, MeasuresAlongTheSphere)
{
  // Each expected distance is r times the central angle; from 179 to -179 degrees the arc is 2
  // degrees, that is pi / 90.
  const double r = 6378000;
  struct Case {
    const char* name;
    double lat1, long1, lat2, long2;
    double distance;
  };
  const Case cases[] = {
      {"quarter of the equator", 0, 0, 0, 90, r * kPi / 2},
      {"identical points", 48.2, 16.37, 48.2, 16.37, 0},
      {"antipodes on the equator", 0, 0, 0, 180, r * kPi},
      {"antipodes off the equator", 45, 10, -45, -170, r * kPi},
      {"pole to pole", 90, 0, -90, 0, r * kPi},
      {"pole to equator", 90, 33, 0, -120, r * kPi / 2},
      {"across the date line", 0, 179, 0, -179, r * kPi / 90},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SphereGreatCircleDist(r, c.lat1, c.long1, c.lat2, c.long2), c.distance, 1e-6)
        << c.name;
}

TEST(SphereGreatCircleDist, AgreesWithTheSphericalLawOfCosines)
{
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180);
  for (int i = 0; i < 100; ++i) {
    const double a = lat(rng), b = lon(rng), c = lat(rng), d = lon(rng);
    const double rad = kPi / 180;
    const double cosine = std::cos(a * rad) * std::cos(c * rad) * std::cos((b - d) * rad) +
                          std::sin(a * rad) * std::sin(c * rad);
    // Clamping keeps acos in its domain when rounding pushes the cosine a little past 1 or -1.
    const double expected = 2.5 * std::acos(std::clamp(cosine, -1.0, 1.0));
    EXPECT_NEAR(SphereGreatCircleDist(2.5, a, b, c, d), expected, 1e-9) << i;
  }
}

TEST(SphereGreatCircleDist, ResolvesShortDistances)
{
  // One hundred-thousandth of a degree along a meridian.
  const double r = 6378000;
  // The expected value is the arc length itself, r times 1e-5 degrees in radians, about 1.1 units
  // for this r.
  EXPECT_NEAR(SphereGreatCircleDist(r, 48, 16, 48.00001, 16), r * 1e-5 * kPi / 180, 1e-6);
}

}  // namespace
}  // namespace vrk

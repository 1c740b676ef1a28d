#include "numerics/math2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "base/dstruct.h"
#include "base/filesys.h"
#include "base/stringl.h"
#include "base/univconst.h"
#include "numerics/math1.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace vrk {

// ---- Plane and sphere geometry ------------------------------------------------------

double PolygonArea(const TPDblArray& points)
{
  const std::size_t n = points.size();
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TDoublePoint& p = points[i];
    const TDoublePoint& q = points[(i + 1) % n];
    s += (p.x - q.x) * (p.y + q.y);
  }
  return s / 2;
}

namespace {

// When all points lie on one line, their two extreme points in the order of
// the hull walk; otherwise nothing.
bool CollinearExtremes(const TPDblArray& points, double cx, double cy, TPDblArray& extremes)
{
  const TDoublePoint* far = &points[0];
  double farDist = -1;
  for (const TDoublePoint& p : points) {
    const double d = std::hypot(p.x - cx, p.y - cy);
    if (d > farDist) {
      farDist = d;
      far = &p;
    }
  }
  const double dx = far->x - cx;
  const double dy = far->y - cy;
  const TDoublePoint* lo = far;
  const TDoublePoint* hi = far;
  double tLo = 0, tHi = 0;
  for (const TDoublePoint& p : points) {
    const double px = p.x - cx;
    const double py = p.y - cy;
    if (std::fabs(px * dy - py * dx) > 1e-12 * farDist * std::hypot(px, py))
      return false;
    const double t = px * dx + py * dy;
    if (t < tLo) {
      tLo = t;
      lo = &p;
    }
    if (t > tHi) {
      tHi = t;
      hi = &p;
    }
  }
  extremes.clear();
  if (farDist == 0) {
    extremes.push_back(*far);
    return true;
  }
  auto key = [cx, cy](const TDoublePoint& p) {
    const double a = PolarAngle(p.x - cx, p.y - cy) + std::numbers::pi / 2;
    return a > 2 * std::numbers::pi ? a - 2 * std::numbers::pi : a;
  };
  extremes.push_back(*lo);
  extremes.push_back(*hi);
  if (key(*hi) < key(*lo))
    std::swap(extremes[0], extremes[1]);
  return true;
}

// True when b adds nothing to the outline a-b-c: it repeats a or lies on the
// line through a and c.
bool Redundant(const TDoublePoint& a, const TDoublePoint& b, const TDoublePoint& c)
{
  const double abx = b.x - a.x, aby = b.y - a.y;
  const double acx = c.x - a.x, acy = c.y - a.y;
  if (abx == 0 && aby == 0)
    return true;
  return std::fabs(abx * acy - aby * acx) <= 1e-12 * std::hypot(abx, aby) * std::hypot(acx, acy);
}

}  // namespace

void ConvexEnvelope(const TPDblArray& points, TPDblArray& hull)
{
  const int n = static_cast<int>(points.size());
  if (n <= 3) {
    hull = points;
    return;
  }
  double cx = 0, cy = 0;
  for (const TDoublePoint& p : points) {
    cx += p.x;
    cy += p.y;
  }
  cx /= n;
  cy /= n;
  // On a line the chord tests below compare rounding noise; the hull of such
  // points is the segment between the two outermost.
  if (CollinearExtremes(points, cx, cy, hull))
    return;

  // Sorted by the angle counter-clockwise from straight below the centroid.
  TMatrix sorted(nullptr);
  sorted.Resize(3, n);
  for (int i = 1; i <= n; ++i) {
    const double x = points[i - 1].x - cx;
    const double y = points[i - 1].y - cy;
    double key = PolarAngle(x, y) + std::numbers::pi / 2;
    if (key > 2 * std::numbers::pi)
      key -= 2 * std::numbers::pi;
    sorted.SetVal(1, i, key);
    sorted.SetVal(2, i, x);
    sorted.SetVal(3, i, y);
  }
  sorted.SortRows(1, true, 1, 1, 3, n);
  std::vector<double> xs(n + 1), ys(n + 1);
  for (int i = 1; i <= n; ++i) {
    xs[i] = sorted.GetVal(2, i);
    ys[i] = sorted.GetVal(3, i);
  }

  TBitFld removed(nullptr);
  removed.SetSize(n);
  removed.Clear();
  auto prev = [&](int i) {
    do
      i = i == 1 ? n : i - 1;
    while (removed.GetBit(i));
    return i;
  };
  auto next = [&](int i) {
    do
      i = i == n ? 1 : i + 1;
    while (removed.GetBit(i));
    return i;
  };
  // Walk the points: the middle one of three is inside when the line through
  // it parallel to the outer two passes nearer the centroid than they do.
  int c = 1, m = 2, f = 3;
  for (int step = 0; step < 2 * n; ++step) {
    double dx = xs[c] - xs[f];
    if (std::fabs(dx) < 1e-10)
      dx = 1e-10 * SignOf(dx);
    const double slope = (ys[c] - ys[f]) / dx;
    const double a = std::fabs(ys[m] - xs[m] * slope);
    const double b = std::fabs(ys[c] - xs[c] * slope);
    if (a < b) {
      removed.SetBit(m, true);
      m = c;
      c = prev(c);
    } else {
      c = m;
      m = f;
      f = next(f);
    }
  }

  TPDblArray outline;
  for (int i = 1; i <= n; ++i)
    if (!removed.GetBit(i))
      outline.push_back({xs[i] + cx, ys[i] + cy});
  // Repeated points and points on an edge are no corners of the hull.
  bool dropped = true;
  while (dropped && outline.size() > 3) {
    dropped = false;
    for (std::size_t i = 0; i < outline.size() && outline.size() > 3; ++i) {
      const std::size_t k = outline.size();
      if (Redundant(outline[(i + k - 1) % k], outline[i], outline[(i + 1) % k])) {
        outline.erase(outline.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
        --i;
      }
    }
  }
  hull = std::move(outline);
}

double SphereGreatCircleDist(double radius, double lat1, double long1, double lat2,
                             double long2)
{
  // The haversine form of radius * arccos(cos phi1 cos phi2 cos dlambda +
  // sin phi1 sin phi2): the same distance, without arccos losing all digits
  // near 0 (identical points would come out some centimetres apart).
  constexpr double rad = std::numbers::pi / 180;
  const double phi1 = lat1 * rad;
  const double phi2 = lat2 * rad;
  const double sPhi = std::sin((phi2 - phi1) / 2);
  const double sLambda = std::sin((long2 - long1) * rad / 2);
  const double h = sPhi * sPhi + std::cos(phi1) * std::cos(phi2) * sLambda * sLambda;
  return radius * 2 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

}  // namespace vrk

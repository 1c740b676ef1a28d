#include "platform/graphics_p.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Cutting lines and polygons to a rectangle before they are drawn: for the
// canvas's sub-pixel forms and for figures, whose files take no clip.

namespace vrk {

namespace {

bool Finite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// QRectF::contains takes NaN for inside.
bool Within(const QPointF& p, const QRectF& r)
{
  return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// Beyond this a coordinate says no more than "far off", and differences stay finite.
QPointF Limited(const QPointF& p)
{
  constexpr double kFar = 1e307;
  return {std::clamp(p.x(), -kFar, kFar), std::clamp(p.y(), -kFar, kFar)};
}

}  // namespace

bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
  if (!Finite(a) || !Finite(b))
    return false;
  a = Limited(a);
  b = Limited(b);
  // Per side: how far inside a and b lie. The fraction where the segment
  // crosses is taken both from a and from b (near 1 only the other is
  // exact), each end computed from the nearer point: no cancellation
  // against a far one. The crossed coordinate is the side's own.
  struct Side {
    double inA, inB, at;
    bool vertical;
  };
  const Side sides[4] = {{a.x() - r.left(), b.x() - r.left(), r.left(), true},
                         {r.right() - a.x(), r.right() - b.x(), r.right(), true},
                         {a.y() - r.top(), b.y() - r.top(), r.top(), false},
                         {r.bottom() - a.y(), r.bottom() - b.y(), r.bottom(), false}};
  // A crossing: t from the point outside, u = 1 - t from the other.
  struct Cut {
    double t = 0, u = 1;
    const Side* side = nullptr;
    bool Later(double t2, double u2) const { return (t2 > 0.5 || t > 0.5) ? u2 < u : t2 > t; }
  };
  Cut enter, leave;  // from a and from b
  for (const Side& s : sides) {
    if (s.inA < 0 && s.inB < 0)
      return false;
    if (s.inA < 0) {
      const double t = s.inA / (s.inA - s.inB), u = s.inB / (s.inB - s.inA);
      if (enter.Later(t, u))
        enter = {t, u, &s};
    } else if (s.inB < 0) {
      const double t = s.inB / (s.inB - s.inA), u = s.inA / (s.inA - s.inB);
      if (leave.Later(t, u))
        leave = {t, u, &s};
    }
  }
  // Nothing inside when the entry lies past the exit.
  if (enter.t > 0.5 ? enter.u < leave.t : leave.t > 0.5 ? leave.u < enter.t : false)
    return false;
  const QPointF d = b - a;
  const QPointF a0 = a, b0 = b;
  const auto place = [&](QPointF p, const Side* s) {
    if (s->vertical)
      p.setX(s->at);
    else
      p.setY(s->at);
    return QPointF(std::clamp(p.x(), r.left(), r.right()), std::clamp(p.y(), r.top(), r.bottom()));
  };
  if (enter.side != nullptr)
    a = place(enter.t <= 0.5 ? a0 + enter.t * d : b0 - enter.u * d, enter.side);
  if (leave.side != nullptr)
    b = place(leave.t <= 0.5 ? b0 - leave.t * d : a0 + leave.u * d, leave.side);
  return true;
}

std::vector<QPolygonF> ClipPolyline(const QPolygonF& points, const QRectF& r)
{
  std::vector<QPolygonF> runs;
  QPolygonF run;
  const auto close = [&] {
    if (run.size() >= 2)
      runs.push_back(std::move(run));
    run = QPolygonF();
  };
  for (qsizetype i = 1; i < points.size(); ++i) {
    QPointF a = points[i - 1], b = points[i];
    if (Within(a, r) && Within(b, r)) {
      if (run.isEmpty())
        run << a;
      run << b;
      continue;
    }
    if (!ClipSegment(a, b, r)) {
      close();
      continue;
    }
    if (a != points[i - 1] || run.isEmpty()) {
      close();
      run << a;
    }
    run << b;
    if (b != points[i])
      close();
  }
  close();
  return runs;
}

QPolygonF ClipPolygon(const QPolygonF& points, const QRectF& r)
{
  QPolygonF poly;
  for (const QPointF& p : points)
    if (Finite(p))
      poly << Limited(p);
  // One side at a time: inside(p) is the distance p lies inside that side.
  const auto cut = [&](const auto& inside, bool vertical, double at) {
    QPolygonF out;
    for (qsizetype i = 0; i < poly.size(); ++i) {
      const QPointF p = poly[i], q = poly[(i + 1) % poly.size()];
      const double ip = inside(p), iq = inside(q);
      if (ip >= 0)
        out << p;
      if ((ip >= 0) != (iq >= 0)) {
        // From the nearer end, as ClipSegment does.
        QPointF x = std::abs(ip) <= std::abs(iq) ? p + (ip / (ip - iq)) * (q - p) : q + (iq / (iq - ip)) * (p - q);
        if (vertical)
          x.setX(at);
        else
          x.setY(at);
        out << x;
      }
    }
    poly = out;
  };
  cut([&](const QPointF& p) { return p.x() - r.left(); }, true, r.left());
  cut([&](const QPointF& p) { return r.right() - p.x(); }, true, r.right());
  cut([&](const QPointF& p) { return p.y() - r.top(); }, false, r.top());
  cut([&](const QPointF& p) { return r.bottom() - p.y(); }, false, r.bottom());
  return poly;
}

}  // namespace vrk

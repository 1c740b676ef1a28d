// The four calibration models, their fits and the conversions both ways.

#include "geo/geomap.h"
#include "geo/georaster_p.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// A sphere radius in metres, used only for the great-circle distance that turns the map's width
// into a resolution.
constexpr double kPi = std::numbers::pi;
constexpr double kEarthRadius = 6378000.0;
// Any real distance is below this, so the first line offered to a NearestTwo always becomes its
// nearest.
constexpr double kFar = 1e20;  // start of the nearest-line searches

// A pixel coordinate that fits the 32-bit pixel type, rounded halves to even.
bool ToPixel(double v, int& out)
{
  // NaN and infinities fail the first test; the limit keeps one unit of margin below the int
  // maximum, so rounding can never step outside the range: 2147483646.7 is refused.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<int>::max() - 1.0)
    return false;
  // In range, so RoundInt's saturation is not needed: rounded here, without
  // its call, for the conversions of every pixel of a map.
  out = static_cast<int>(std::nearbyint(v));
  return true;
}

// A quadratic in two variables over the terms 1, u, v, u^2, uv, v^2, fitted
// and evaluated in centred and scaled variables so that a map of a few
// hundredths of a degree is as well conditioned as a continent.
struct Quadratic {
  // cu and cv hold the means, su and sv the largest deviation from them; with these defaults and
  // zero coefficients an unfitted Quadratic evaluates to 0 everywhere.
  double cu = 0, su = 1, cv = 0, sv = 1;
  std::array<double, 6> c{};

  double operator()(double u, double v) const
  {
    // For example cu = 100 and su = 50 map u = 150 to p = 1, so over the fitted points p and q
    // stay within -1 to 1.
    const double p = (u - cu) / su, q = (v - cv) / sv;
    return c[0] + c[1] * p + c[2] * q + c[3] * p * p + c[4] * p * q + c[5] * q * q;
  }
};

// Least squares by the singular value decomposition; false for fewer than
// six points or a rank-deficient design (points on one line, repeated points).
bool FitQuadratic(const std::vector<double>& u, const std::vector<double>& v,
                  const std::vector<double>& target, Quadratic& out)
{
  const int n = static_cast<int>(u.size());
  // Reset first, so every failing return leaves a zero quadratic in out.
  out = Quadratic{};
  if (n < 6)
    return false;
  Quadratic q;
  double du = 0, dv = 0;
  for (int i = 0; i < n; ++i) {
    q.cu += u[i] / n;
    q.cv += v[i] / n;
  }
  for (int i = 0; i < n; ++i) {
    du = std::max(du, std::fabs(u[i] - q.cu));
    dv = std::max(dv, std::fabs(v[i] - q.cv));
  }
  // A zero spread means all points share one u or one v, which leaves no quadratic to fit; the
  // negated tests also catch NaN.
  if (!(du > 0) || !(dv > 0) || !std::isfinite(du) || !std::isfinite(dv))
    return false;
  q.su = du;
  q.sv = dv;
  // TMatrix and TVector index from 1, hence the +1 on every SetVal and GetVal below.
  TMatrix a(nullptr), vm(nullptr);
  TVector w(nullptr), y(nullptr), x(nullptr);
  a.Resize(6, n);
  y.Resize(n);
  for (int i = 0; i < n; ++i) {
    const double p = (u[i] - q.cu) / q.su, r = (v[i] - q.cv) / q.sv;
    const double terms[6] = {1, p, r, p * p, p * r, r * r};
    for (int k = 0; k < 6; ++k)
      a.SetVal(k + 1, i + 1, terms[k]);
    y.SetVal(i + 1, target[i]);
  }
  // a, vm and w, as the decomposition leaves them, are what SVDBackSubst takes below.
  if (!SingValDecomp(a, vm, w))
    return false;
  double wMax = 0, wMin = std::numeric_limits<double>::infinity();
  for (int k = 1; k <= w.NrOfElem(); ++k) {
    wMax = std::max(wMax, w.GetVal(k));
    wMin = std::min(wMin, w.GetVal(k));
  }
  // The singular values' ratio stands for the conditioning: with wMax = 5, a wMin of 4e-10 is
  // below 5e-10 and the fit is refused; a NaN wMin fails the test as well.
  if (!(wMin > 1e-10 * wMax))
    return false;
  x.Resize(6);
  SVDBackSubst(a, vm, w, nullptr, x, y);
  for (int k = 0; k < 6; ++k) {
    q.c[k] = x.GetVal(k + 1);
    // A non-finite coefficient abandons the fit with out still zero.
    if (!std::isfinite(q.c[k]))
      return false;
  }
  out = q;
  return true;
}

// Whether the pixels span an area rather than a line or a point.
bool SpanArea(const TCalibData& d)
{
  // Called only with at least three points, so the division by n below is safe; CalQuads is
  // indexed from 1.
  const int n = d.NumCalQuads;
  double mx = 0, my = 0;
  for (int i = 1; i <= n; ++i) {
    mx += d.CalQuads[i].X;
    my += d.CalQuads[i].Y;
  }
  mx /= n;
  my /= n;
  double sxx = 0, syy = 0, sxy = 0;
  for (int i = 1; i <= n; ++i) {
    const double dx = d.CalQuads[i].X - mx, dy = d.CalQuads[i].Y - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  // The determinant of the spread matrix, measured relative to its diagonal: (0,0), (1,1), (2,2)
  // give sxx = syy = sxy = 2, a determinant of 0 and so false.
  return sxx > 0 && syy > 0 && sxx * syy - sxy * sxy > 1e-9 * sxx * syy;
}

// Miller's ordinate of a latitude in degrees.
double MillerY(double latDeg)
{
  // The scale of the projection is left out because the linear fit absorbs it. Latitude 0 gives
  // tan(pi/4) = 1 and so 0; at -112.5 the tangent is 0 and the logarithm is minus infinity, which
  // the Miller fit refuses.
  return std::log(std::tan(0.4 * latDeg * kPi / 180 + kPi / 4));
}

// The two entries of smallest distance: a strictly smaller distance replaces
// the nearest, which becomes the second; otherwise a strictly smaller one
// replaces the second. -1 where none was found.
struct NearestTwo {
  // Offering distances 5, 3 and 4 as entries 0, 1 and 2 ends with nearest = 1 and second = 2; a
  // distance equal to the nearest goes to second if it is below dS.
  int nearest = -1, second = -1;
  double dN = kFar, dS = kFar;
  void Offer(int index, double distance)
  {
    if (distance < dN) {
      second = nearest;
      dS = dN;
      nearest = index;
      dN = distance;
    } else if (distance < dS) {
      second = index;
      dS = distance;
    }
  }
  bool Found() const { return nearest >= 0 && second >= 0; }
};

}  // namespace

// ---- Derived state -------------------------------------------------------------------

struct TGeoCalibration::Fits {
  // One fitted parabola of a graticule line: for a parallel y = k0 + k1 x + k2 x^2,
  // for a meridian x = k0 + k1 y + k2 y^2.
  struct GratRow {
    bool parallel = false;
    // The latitude of a parallel or the longitude of a meridian, in degrees.
    double value = 0;
    double k0 = 0, k1 = 0, k2 = 0;
    double At(double t) const { return k0 + k1 * t + k2 * t * t; }
  };
  // Only lines with a fitted curve take part in the parabolic model: a line of
  // fewer than three distinct abscissae has none.
  std::vector<GratRow> grat;
  // Set only when at least two parallels and two meridians were fitted.
  bool gratValid = false;

  // Interpolates the value between the two lines of one kind (parallels or
  // meridians) nearest to a point, across being the point's coordinate across
  // those lines and along the one along them; false where no two lines apart
  // are found.
  bool GratValueAt(bool parallels, double across, double along, double& value) const
  {
    NearestTwo near;
    for (int i = 0; i < static_cast<int>(grat.size()); ++i)
      if (grat[i].parallel == parallels)
        near.Offer(i, std::fabs(across - grat[i].At(along)));
    if (!near.Found())
      return false;
    const GratRow& n = grat[near.nearest];
    const GratRow& s = grat[near.second];
    const double atN = n.At(along), atS = s.At(along);
    if (atN == atS)
      return false;
    // Linear in across, and it extrapolates beyond both lines. Parallels 10 at y = 100 and 20 at y
    // = 200, across = 130: nearest is 10 and the value is (10-20)*(130-200)/(100-200)+20 = 13.
    value = (n.value - s.value) * (across - atS) / (atN - atS) + s.value;
    return true;
  }

  bool biqValid = false;
  Quadratic biqLat, biqLong, biqX, biqY;

  bool millerValid = false;
  // Fitted as X = millerK * longitude in radians + millerX0 and Y = millerA * MillerY(lat) +
  // millerB.
  double millerA = 0, millerB = 0, millerK = 0, millerX0 = 0;

  bool conicValid = false;
  // Latitude = conicA * r + conicB and longitude = conicC * theta + conicD, with r and theta
  // measured from the apex (conicX0, conicY0).
  double conicX0 = 0, conicY0 = 0, conicA = 0, conicB = 0, conicC = 0, conicD = 0;
  int conicSide = 1;  // +1: the map lies below the apex (larger Y), -1 above it

  // The exact model, built from the record's coordinate system.
  std::shared_ptr<detail::ExactGeoref> exact;
  // These are the keys RefitAll compares to decide whether the exact model must be built again.
  std::string exactWkt;
  TGeoTransform exactTransform{};
  TPoint exactSize;
  // The model's error against the exact one, measured when first asked for.
  bool fitErrorFresh = false;
  double fitError = -1;

  // The undo state of RestoreLastDeletedCalPoint, one slot for each kind of point; only
  // RemoveCalibPoint(x, y) fills it.
  bool calQuadRestorable = false;
  TCalQuad lastCalQuad;
  bool gratPointRestorable = false;
  TGratLineKind lastKind = gtlMeridian;
  double lastValue = 0;
  TPoint lastGratPoint;

  // Leaves the undo state alone. Clearing exact and exactWkt makes the next RefitAll build the
  // exact model again.
  void ClearModels()
  {
    grat.clear();
    gratValid = false;
    biqValid = false;
    biqLat = biqLong = biqX = biqY = Quadratic{};
    millerValid = false;
    millerA = millerB = millerK = millerX0 = 0;
    conicValid = false;
    conicX0 = conicY0 = conicA = conicB = conicC = conicD = 0;
    conicSide = 1;
    exact.reset();
    exactWkt.clear();
    fitErrorFresh = false;
  }
};

// ---- TCalibData -------------------------------------------------------------------------

bool operator==(const TCalibData& a, const TCalibData& b)
{
  if (a.MapImageName != b.MapImageName || a.Caption != b.Caption || a.Corners != b.Corners ||
      a.Resolution != b.Resolution || a.NumGratLines != b.NumGratLines ||
      a.NumCalQuads != b.NumCalQuads || a.CoordSystem != b.CoordSystem || a.GeoTransform != b.GeoTransform ||
      a.GeoWidth != b.GeoWidth || a.GeoHeight != b.GeoHeight ||
      !(a.FitError == b.FitError))
    return false;
  // The counts are already known equal, and entries beyond them take no part in the comparison.
  for (int i = 1; i <= a.NumGratLines; ++i) {
    const TGratLine& la = a.GratLines[i];
    const TGratLine& lb = b.GratLines[i];
    if (la.Kind != lb.Kind || la.Value != lb.Value || la.NumPoints != lb.NumPoints)
      return false;
    for (int k = 1; k <= la.NumPoints; ++k)
      if (!(la.Points[k] == lb.Points[k]))
        return false;
  }
  for (int i = 1; i <= a.NumCalQuads; ++i)
    if (!(a.CalQuads[i] == b.CalQuads[i]))
      return false;
  return true;
}

// True only strictly inside the quadrilateral walked TL, BL, BR, TR in either direction, with each
// edge's cross product of the same sign as the closing edge. Corners (Lat, Long) TL (1,0), BL
// (0,0), BR (0,1), TR (1,1) and the point (0.5, 0.5) give -0.5 for all four, so it is inside; a
// point on an edge gives 0 and is outside.
bool PositionInMap(double lat, double lon, const TCoords& corners)
{
  auto edge = [&](const TLatLong& a, const TLatLong& b) {
    return (a.Lat - b.Lat) * (b.Long - lon) + (a.Long - b.Long) * (lat - b.Lat);
  };
  const TLatLong& p0 = corners[gcoTopLeft];
  const TLatLong& p1 = corners[gcoBottomLeft];
  const TLatLong& p2 = corners[gcoBottomRight];
  const TLatLong& p3 = corners[gcoTopRight];
  const double e3 = edge(p3, p0);
  return edge(p0, p1) * e3 > 0 && edge(p1, p2) * e3 > 0 && edge(p2, p3) * e3 > 0;
}

// ---- TGeoCalibration ----------------------------------------------------------------------

TGeoCalibration::TGeoCalibration(const TComponent* owner)
    : owner_(owner), fits_(std::make_unique<Fits>())
{
}

TGeoCalibration::~TGeoCalibration() = default;

std::string TGeoCalibration::MessagePrefix() const
{
  // An owner of null gives an empty name in the quotes.
  return "Component \"" + (owner_ ? owner_->Name() : std::string()) + "\": ";
}

void TGeoCalibration::Raise(const std::string& text) const
{
  // Every refused call ends here with an exception; no caller gets an error code.
  throw EVRKGeoMapError(MessagePrefix() + text);
}

void TGeoCalibration::Changed()
{
  // Marked stale before the handler runs, so a handler that reads FitError gets it recomputed.
  fits_->fitErrorFresh = false;
  if (OnChange)
    OnChange();
}

void TGeoCalibration::SetMapSize(int width, int height)
{
  // Negative sizes become 0. Nothing is refitted here; the conic search and the extents read the
  // size on their next run.
  mapWidth_ = std::max(width, 0);
  mapHeight_ = std::max(height, 0);
}

void TGeoCalibration::SetCalibData(const TCalibData& value)
{
  data_ = value;
  // The counts are clamped so that no loop over the record indexes past its arrays: 999 lines
  // become kMaxGratLines.
  data_.NumGratLines = std::clamp(data_.NumGratLines, 0, kMaxGratLines);
  for (int i = 1; i <= data_.NumGratLines; ++i)
    data_.GratLines[i].NumPoints = std::clamp(data_.GratLines[i].NumPoints, 0, kMaxGratLinePoints);
  data_.NumCalQuads = std::clamp(data_.NumCalQuads, 0, kMaxCalQuads);
  // Corners and Resolution are kept as the record gives them, because CalcExtentsAndResolution is
  // not called here.
  RefitAll();
  Changed();
}

void TGeoCalibration::Assign(const TCalibData& value, TCalibModel model)
{
  // A record read from a file starts afresh: no fit of the previous one survives.
  fits_->ClearModels();
  // The model is set before SetCalibData, so the change handler already sees it.
  model_ = model;
  SetCalibData(value);
}

void TGeoCalibration::SetCalibModel(TCalibModel value)
{
  model_ = value;
  // Unlike SetCalibData this also recomputes Corners and Resolution with the new model.
  RecalcCalibration();
}

void TGeoCalibration::RefitAll()
{
  Fits& f = *fits_;
  if (data_.CoordSystem.empty()) {
    f.exact.reset();
    f.exactWkt.clear();
  } else if (!f.exact || f.exactWkt != data_.CoordSystem || f.exactTransform != data_.GeoTransform ||
             f.exactSize != TPoint{data_.GeoWidth, data_.GeoHeight}) {
    // The keys are stored before construction, but a failed build leaves exact null, and the
    // !f.exact test makes the next call try again.
    f.exactWkt = data_.CoordSystem;
    f.exactTransform = data_.GeoTransform;
    f.exactSize = TPoint{data_.GeoWidth, data_.GeoHeight};
    try {
      f.exact = std::make_shared<detail::ExactGeoref>(data_.CoordSystem, data_.GeoTransform, data_.GeoWidth,
                                                      data_.GeoHeight, data_.MapImageName, MessagePrefix());
    } catch (const EVRKGeoMapError&) {
      // The readers refuse such a record; one set in code converts nothing.
      f.exact.reset();
    }
  }
  f.fitErrorFresh = false;
  // All four fits are redone whatever the model, so switching models only picks up an existing
  // fit.
  RecalcGratMat();
  CalcBiquadraticCalibration();
  CalcConicCalibration();
  CalcMillerCylCalibration();
}

void TGeoCalibration::RecalcCalibration()
{
  RefitAll();
  // The extents follow the refit because they are converted through the freshly fitted model.
  CalcExtentsAndResolution();
  Changed();
}

void TGeoCalibration::ClearCalibData()
{
  // Only the image name and caption survive; the undo state is dropped as well, so nothing can be
  // restored afterwards.
  const std::string name = data_.MapImageName, caption = data_.Caption;
  data_ = TCalibData{};
  data_.MapImageName = name;
  data_.Caption = caption;
  fits_->ClearModels();
  fits_->calQuadRestorable = false;
  fits_->gratPointRestorable = false;
  Changed();
}

bool TGeoCalibration::CalibrationValid() const
{
  switch (model_) {
  case cmParabolicIp:
    // A model that failed its last fit reads as not calibrated even though its points remain.
    return fits_->gratValid;
  case cmBiquadraticPn:
    return fits_->biqValid;
  case cmConicConformal:
    return fits_->conicValid;
  case cmMillerCylindrical:
    return fits_->millerValid;
  case cmGeoreference:
    return fits_->exact != nullptr;
  }
  return false;
}

// ---- Adding and removing points -----------------------------------------------------------

bool TGeoCalibration::AddCalibPoint(TGratLineKind kind, double value, int x, int y)
{
  if (model_ != cmParabolicIp)
    Raise("current calibration model does not support this version of AddCalibPoint");
  int line = 0;
  // Lines are matched by kind and the exact value; a repeated pixel is appended again, not merged.
  for (int i = 1; i <= data_.NumGratLines && line == 0; ++i)
    if (data_.GratLines[i].Kind == kind && data_.GratLines[i].Value == value)
      line = i;
  // A NaN value matches no line and gets no new one, and a full table takes no line either; the
  // call then still refits and notifies but returns false.
  if (line == 0 && data_.NumGratLines < kMaxGratLines && std::isfinite(value)) {
    line = ++data_.NumGratLines;
    data_.GratLines[line] = TGratLine{kind, value, 0, {}};
  }
  bool stored = false;
  // A full line drops the point.
  if (line > 0 && data_.GratLines[line].NumPoints < kMaxGratLinePoints) {
    TGratLine& l = data_.GratLines[line];
    l.Points[++l.NumPoints] = TPoint{x, y};
    stored = true;
  }
  RefitAll();
  CalcExtentsAndResolution();
  Changed();
  return stored;
}

bool TGeoCalibration::AddCalibPoint(double lat, double lon, int x, int y)
{
  if (model_ == cmParabolicIp)
    Raise("current calibration model does not support this version of AddCalibPoint");
  bool stored = false;
  // Non-finite coordinates or a full table store nothing. A stored point sets FitError to -1,
  // which marks the recorded error as unknown.
  if (data_.NumCalQuads < kMaxCalQuads && std::isfinite(lat) && std::isfinite(lon)) {
    data_.CalQuads[++data_.NumCalQuads] = TCalQuad{lat, lon, x, y};
    data_.FitError = -1;
    stored = true;
    // Only the current model is refitted here; the others catch up at the next RefitAll.
    switch (model_) {
    case cmBiquadraticPn:
      CalcBiquadraticCalibration();
      break;
    case cmConicConformal:
      CalcConicCalibration();
      break;
    case cmMillerCylindrical:
      CalcMillerCylCalibration();
      break;
    case cmParabolicIp:
    case cmGeoreference:
      break;
    }
    CalcExtentsAndResolution();
  }
  // The handler runs even when nothing was stored.
  Changed();
  return stored;
}

bool TGeoCalibration::RemoveCalibPoint(TGratLineKind kind, double value, int x, int y)
{
  if (model_ != cmParabolicIp)
    Raise("current calibration model does not support this version of RemoveCalibPoint");
  bool removed = false;
  // Only the first line matching kind and value is searched: the break below ends the loop whether
  // or not the pixel was there.
  for (int i = 1; i <= data_.NumGratLines && !removed; ++i) {
    TGratLine& l = data_.GratLines[i];
    if (l.Kind != kind || l.Value != value)
      continue;
    for (int k = 1; k <= l.NumPoints; ++k)
      if (l.Points[k] == TPoint{x, y}) {
        // The last point fills the hole, so the order of points changes: removing A from A, B, C
        // leaves C, B. An emptied line is replaced by the last line in the same way.
        l.Points[k] = l.Points[l.NumPoints];
        --l.NumPoints;
        removed = true;
        break;
      }
    if (removed && l.NumPoints == 0) {
      data_.GratLines[i] = data_.GratLines[data_.NumGratLines];
      --data_.NumGratLines;
    }
    break;
  }
  RefitAll();
  CalcExtentsAndResolution();
  Changed();
  return removed;
}

bool TGeoCalibration::RemoveCalibPoint(int x, int y)
{
  // Computed in doubles so that the squares of large pixel differences cannot overflow int.
  auto dist2 = [&](int px, int py) {
    const double dx = static_cast<double>(px) - x, dy = static_cast<double>(py) - y;
    return dx * dx + dy * dy;
  };
  bool removed = false;
  if (model_ == cmParabolicIp) {
    int bestLine = 0, bestPoint = 0;
    double best = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= data_.NumGratLines; ++i)
      for (int k = 1; k <= data_.GratLines[i].NumPoints; ++k) {
        const TPoint& p = data_.GratLines[i].Points[k];
        const double d = dist2(p.X, p.Y);
        // The strict comparison keeps the first of equally near points.
        if (d < best) {
          best = d;
          bestLine = i;
          bestPoint = k;
        }
      }
    if (bestLine > 0) {
      TGratLine& l = data_.GratLines[bestLine];
      // Kind and value are kept so the point can return to a line of the same value even after its
      // line was removed.
      fits_->lastKind = l.Kind;
      fits_->lastValue = l.Value;
      fits_->lastGratPoint = l.Points[bestPoint];
      fits_->gratPointRestorable = true;
      l.Points[bestPoint] = l.Points[l.NumPoints];
      --l.NumPoints;
      if (l.NumPoints == 0) {
        data_.GratLines[bestLine] = data_.GratLines[data_.NumGratLines];
        --data_.NumGratLines;
      }
      removed = true;
    }
  } else {
    int bestIndex = 0;
    double best = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= data_.NumCalQuads; ++i) {
      const double d = dist2(data_.CalQuads[i].X, data_.CalQuads[i].Y);
      if (d < best) {
        best = d;
        bestIndex = i;
      }
    }
    if (bestIndex > 0) {
      fits_->lastCalQuad = data_.CalQuads[bestIndex];
      fits_->calQuadRestorable = true;
      data_.CalQuads[bestIndex] = data_.CalQuads[data_.NumCalQuads];
      // The vacated last slot is cleared so no stale quad lingers beyond the count.
      data_.CalQuads[data_.NumCalQuads] = TCalQuad{};
      --data_.NumCalQuads;
      data_.FitError = -1;
      removed = true;
    }
  }
  RefitAll();
  CalcExtentsAndResolution();
  Changed();
  return removed;
}

void TGeoCalibration::RestoreLastDeletedCalPoint()
{
  Fits& f = *fits_;
  if (model_ == cmParabolicIp) {
    if (!f.gratPointRestorable)
      return;
    // Cleared before adding, so one removal is restored at most once. The branch goes by the
    // current model, so a point removed under another model waits until that kind of model is
    // chosen again.
    f.gratPointRestorable = false;
    AddCalibPoint(f.lastKind, f.lastValue, f.lastGratPoint.X, f.lastGratPoint.Y);
    return;
  }
  if (!f.calQuadRestorable)
    return;
  f.calQuadRestorable = false;
  AddCalibPoint(f.lastCalQuad.Lat, f.lastCalQuad.Long, f.lastCalQuad.X, f.lastCalQuad.Y);
}

// ---- Fits -----------------------------------------------------------------------------------

bool TGeoCalibration::RecalcGratMat()
{
  Fits& f = *fits_;
  f.grat.clear();
  f.gratValid = false;
  TRegressor reg(nullptr);
  int parallels = 0, meridians = 0;
  for (int i = 1; i <= data_.NumGratLines; ++i) {
    const TGratLine& l = data_.GratLines[i];
    // A parabola needs at least three points, and below that the line is skipped.
    if (l.NumPoints < 3)
      continue;
    const bool parallel = l.Kind == gtlParallel;
    std::vector<int> abscissae;
    reg.Init();
    for (int k = 1; k <= l.NumPoints; ++k) {
      const TPoint& p = l.Points[k];
      // A parallel is fitted as y of x and a meridian as x of y, so each stays single-valued along
      // its course.
      const int t = parallel ? p.X : p.Y;
      reg.EnterStatValue(t, parallel ? p.Y : p.X);
      if (std::find(abscissae.begin(), abscissae.end(), t) == abscissae.end())
        abscissae.push_back(t);
    }
    // Repeated abscissae do not count: points at y = 0, 50, 50 give a meridian only two and it is
    // skipped.
    if (abscissae.size() < 3)
      continue;
    Fits::GratRow row{parallel, l.Value};
    double r2 = 0;
    reg.CalcParabolFit(row.k0, row.k1, row.k2, r2);
    if (!std::isfinite(row.k0) || !std::isfinite(row.k1) || !std::isfinite(row.k2))
      continue;
    f.grat.push_back(row);
    (parallel ? parallels : meridians) += 1;
  }
  // Interpolation needs two lines of each kind; otherwise every row is dropped, so a partial set
  // never takes part.
  if (parallels > 1 && meridians > 1) {
    f.gratValid = true;
    return true;
  }
  f.grat.clear();
  return false;
}

void TGeoCalibration::CalcBiquadraticCalibration()
{
  Fits& f = *fits_;
  f.biqValid = false;
  f.biqLat = f.biqLong = f.biqX = f.biqY = Quadratic{};
  const int n = data_.NumCalQuads;
  // Each quadratic has six coefficients, so fewer than six points cannot fit.
  if (n < 6)
    return;
  std::vector<double> px(n), py(n), lat(n), lon(n);
  for (int i = 0; i < n; ++i) {
    const TCalQuad& q = data_.CalQuads[i + 1];
    px[i] = q.X;
    py[i] = q.Y;
    lat[i] = q.Lat;
    lon[i] = q.Long;
  }
  Quadratic a, b, c, d;
  // Forward (pixel to degrees) and inverse (degrees to pixel) fits are made independently, and all
  // four must succeed before any is kept.
  if (FitQuadratic(px, py, lat, a) && FitQuadratic(px, py, lon, b) &&
      FitQuadratic(lat, lon, px, c) && FitQuadratic(lat, lon, py, d)) {
    f.biqLat = a;
    f.biqLong = b;
    f.biqX = c;
    f.biqY = d;
    f.biqValid = true;
  }
}

namespace {

struct ConicFit {
  double a = 0, b = 0, c = 0, d = 0, cost = 0;
};

// Lat = a r + b and Long = c theta + d for an apex; the cost is the sum of
// the two mean squared residuals.
ConicFit FitConicAt(const TCalibData& data, double x0, double y0, TRegressor& regLat,
                    TRegressor& regLong)
{
  ConicFit fit;
  const int n = data.NumCalQuads;
  std::vector<double> r(n), theta(n);
  std::vector<bool> hasTheta(n);
  // The regressors are reused across every candidate apex, so each call starts them afresh.
  regLat.Init();
  regLong.Init();
  for (int i = 0; i < n; ++i) {
    const TCalQuad& q = data.CalQuads[i + 1];
    const double dx = q.X - x0, dy = q.Y - y0;
    r[i] = std::hypot(dx, dy);
    regLat.EnterStatValue(r[i], q.Lat);
    // On the apex's row the angle is undefined, so such points fit latitude only.
    hasTheta[i] = q.Y != y0;
    if (hasTheta[i]) {
      theta[i] = std::atan(dx / dy);
      regLong.EnterStatValue(theta[i], q.Long);
    }
  }
  double r2 = 0;
  regLat.CalcLinFit(fit.a, fit.b, r2);
  // With fewer than two angles c and d stay 0, and the residuals below use those zeros.
  if (regLong.NumData() >= 2)
    regLong.CalcLinFit(fit.c, fit.d, r2);
  double sLat = 0, sLong = 0;
  for (int i = 0; i < n; ++i) {
    const TCalQuad& q = data.CalQuads[i + 1];
    sLat += std::pow(q.Lat - fit.a * r[i] - fit.b, 2);
    if (hasTheta[i])
      sLong += std::pow(q.Long - fit.c * theta[i] - fit.d, 2);
  }
  // Both sums are divided by all n points, including those without an angle.
  fit.cost = sLat / n + sLong / n;
  return fit;
}

}  // namespace

void TGeoCalibration::CalcConicCalibration()
{
  Fits& f = *fits_;
  f.conicValid = false;
  f.conicX0 = f.conicY0 = f.conicA = f.conicB = f.conicC = f.conicD = 0;
  f.conicSide = 1;
  const int n = data_.NumCalQuads;
  if (n < 3 || !SpanArea(data_))
    return;
  TRegressor regLat(nullptr), regLong(nullptr);
  // The apex search starts at the middle of the map size set by SetMapSize.
  double cx = mapWidth_ / 2, cy = mapHeight_ / 2;
  double bestX = cx, bestY = cy, bestCost = 1e10;
  ConicFit best;
  // Coarse to fine: a 5 x 5 grid around the centre, recentred on the best apex rounded to a whole
  // pixel, the step halving with integer division from 1000000 through 500000, ..., 3 and 1, so 20
  // levels and 500 trial fits.
  for (int s = 1000000;; s /= 2) {
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) {
        const double x0 = cx + static_cast<double>(s) * i, y0 = cy + static_cast<double>(s) * j;
        const ConicFit fit = FitConicAt(data_, x0, y0, regLat, regLong);
        if (fit.cost < bestCost) {
          bestCost = fit.cost;
          best = fit;
          bestX = x0;
          bestY = y0;
        }
      }
    cx = std::nearbyint(bestX);
    cy = std::nearbyint(bestY);
    if (s < 2)
      break;
  }
  // A zero a or c would make the inverse in PixelPosition divide by zero, so such a fit is
  // refused.
  if (!(bestCost < 1e10) || best.a == 0 || best.c == 0 || !std::isfinite(best.a) ||
      !std::isfinite(best.b) || !std::isfinite(best.c) || !std::isfinite(best.d))
    return;
  double side = 0;
  // The sign of the summed offsets tells whether the points lie mostly below the apex (larger Y)
  // or above it.
  for (int i = 1; i <= n; ++i)
    side += data_.CalQuads[i].Y - bestY;
  f.conicX0 = bestX;
  f.conicY0 = bestY;
  f.conicA = best.a;
  f.conicB = best.b;
  f.conicC = best.c;
  f.conicD = best.d;
  f.conicSide = side >= 0 ? 1 : -1;
  f.conicValid = true;
}

void TGeoCalibration::CalcMillerCylCalibration()
{
  // Too few points keep the last fit, so that removing a point to place it
  // again does not lose the map's conversions meanwhile.
  const int n = data_.NumCalQuads;
  if (n < 3)
    return;
  Fits& f = *fits_;
  // Cleared only once at least three points exist, so a failing fit from here on leaves the model
  // invalid.
  f.millerValid = false;
  f.millerA = f.millerB = f.millerK = f.millerX0 = 0;
  TRegressor regX(nullptr), regY(nullptr);
  for (int i = 1; i <= n; ++i) {
    const TCalQuad& q = data_.CalQuads[i];
    const double my = MillerY(q.Lat);
    // A latitude whose Miller ordinate is infinite or NaN abandons the fit.
    if (!std::isfinite(my))
      return;
    regX.EnterStatValue(q.Long * kPi / 180, q.X);
    regY.EnterStatValue(my, q.Y);
  }
  double k = 0, x0 = 0, a = 0, b = 0, r2 = 0;
  regX.CalcLinFit(k, x0, r2);
  regY.CalcLinFit(a, b, r2);
  if (k == 0 || a == 0 || !std::isfinite(k) || !std::isfinite(x0) || !std::isfinite(a) ||
      !std::isfinite(b))
    return;
  f.millerK = k;
  f.millerX0 = x0;
  f.millerA = a;
  f.millerB = b;
  f.millerValid = true;
}

// ---- Conversions ------------------------------------------------------------------------------

double TGeoCalibration::CalcLatitude(int x, int y, bool& valid) const
{
  const Fits& f = *fits_;
  double lat = 0;
  // Every failing branch returns 0 with valid false.
  valid = false;
  switch (model_) {
  case cmParabolicIp:
    // Against parallels the point's y is across and its x along.
    if (!f.gratValid || !f.GratValueAt(true, y, x, lat))
      return 0;
    break;
  case cmBiquadraticPn:
    if (!f.biqValid)
      return 0;
    lat = f.biqLat(x, y);
    break;
  case cmConicConformal:
    if (!f.conicValid)
      return 0;
    // Latitude grows linearly with the distance from the apex.
    lat = f.conicA * std::hypot(x - f.conicX0, y - f.conicY0) + f.conicB;
    break;
  case cmMillerCylindrical:
    // millerA is zero whenever no Miller fit holds, since clearing and every failing fit reset it.
    if (f.millerA == 0)
      return 0;
    // The inverse of MillerY: y = millerB gives atan(1) - pi/4 = 0, so latitude 0.
    lat = (std::atan(std::exp((y - f.millerB) / f.millerA)) - kPi / 4) * 450 / kPi;
    break;
  case cmGeoreference: {
    double lon = 0;
    // The exact model yields both coordinates; only the latitude is kept.
    if (!f.exact || !f.exact->ToLatLong(x, y, lat, lon))
      return 0;
    break;
  }
  }
  if (!std::isfinite(lat))
    return 0;
  valid = true;
  return lat;
}

double TGeoCalibration::CalcLongitude(int x, int y, bool& valid) const
{
  const Fits& f = *fits_;
  double lon = 0;
  valid = false;
  switch (model_) {
  case cmParabolicIp:
    // Against meridians the roles swap: x is across and y along.
    if (!f.gratValid || !f.GratValueAt(false, x, y, lon))
      return 0;
    break;
  case cmBiquadraticPn:
    if (!f.biqValid)
      return 0;
    lon = f.biqLong(x, y);
    break;
  case cmConicConformal: {
    // On the apex's row the angle is undefined.
    if (!f.conicValid || y == f.conicY0)
      return 0;
    lon = f.conicC * std::atan((x - f.conicX0) / (y - f.conicY0)) + f.conicD;
    break;
  }
  case cmMillerCylindrical:
    if (f.millerK == 0)
      return 0;
    // x = millerX0 + millerK * pi gives 180 degrees.
    lon = (x - f.millerX0) / f.millerK * 180 / kPi;
    break;
  case cmGeoreference: {
    double lat = 0;
    if (!f.exact || !f.exact->ToLatLong(x, y, lat, lon))
      return 0;
    break;
  }
  }
  if (!std::isfinite(lon))
    return 0;
  valid = true;
  return lon;
}

bool TGeoCalibration::CalcPixelCoords(double lat, double lon, int& x, int& y) const
{
  double px = 0, py = 0;
  x = y = 0;
  // Only the rounded pixel is kept; on failure x and y stay 0.
  return PixelPosition(lat, lon, px, py, x, y);
}

bool TGeoCalibration::CalcPixelPosition(double lat, double lon, double& x, double& y) const
{
  int ix = 0, iy = 0;
  x = y = 0;
  // Only the unrounded position is kept; on failure x and y stay 0.
  return PixelPosition(lat, lon, x, y, ix, iy);
}

bool TGeoCalibration::PixelPosition(double lat, double lon, double& outX, double& outY, int& outIx,
                                    int& outIy) const
{
  const Fits& f = *fits_;
  // The outputs are written only at the end, after every check has passed.
  if (!std::isfinite(lat) || !std::isfinite(lon))
    return false;
  double px = 0, py = 0;
  switch (model_) {
  case cmParabolicIp: {
    if (!f.gratValid)
      return false;
    NearestTwo mer, par;
    // The two parallels nearest in latitude and the two meridians nearest in longitude.
    for (int i = 0; i < static_cast<int>(f.grat.size()); ++i) {
      if (f.grat[i].parallel)
        par.Offer(i, std::fabs(f.grat[i].value - lat));
      else
        mer.Offer(i, std::fabs(f.grat[i].value - lon));
    }
    if (!mer.Found() || !par.Found())
      return false;
    auto blend = [](const Fits::GratRow& n, const Fits::GratRow& s, double v) {
      // The coefficients are blended linearly in the value: parallels 10 and 20 with latitude 12.5
      // give t = (12.5-20)/(10-20) = 0.75, three quarters of the way toward the line of 10.
      const double t = (v - s.value) / (n.value - s.value);
      return Fits::GratRow{n.parallel, v, (n.k0 - s.k0) * t + s.k0, (n.k1 - s.k1) * t + s.k1,
                           (n.k2 - s.k2) * t + s.k2};
    };
    const Fits::GratRow p = blend(f.grat[par.nearest], f.grat[par.second], lat);
    const Fits::GratRow m = blend(f.grat[mer.nearest], f.grat[mer.second], lon);
    // Crossing of the two curves by fixed-point iteration; a result that has
    // not settled to a fraction of a pixel is no place.
    px = 500;
    py = 0;
    double moved = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 15; ++round) {
      const double oldX = px, oldY = py;
      py = p.At(px);
      px = m.At(py);
      moved = std::max(std::fabs(px - oldX), std::fabs(py - oldY));
      // A point running beyond 50000 pixels in both coordinates is given up at once.
      if (std::fabs(px) > 50000 && std::fabs(py) > 50000)
        return false;
      if (moved < 1e-6)
        break;
    }
    if (!(moved < 0.01))
      return false;
    break;
  }
  case cmBiquadraticPn:
    if (!f.biqValid)
      return false;
    px = f.biqX(lat, lon);
    py = f.biqY(lat, lon);
    break;
  case cmConicConformal: {
    if (!f.conicValid)
      return false;
    // Latitude and longitude are first turned back into radius and angle.
    const double theta = (lon - f.conicD) / f.conicC;
    const double r = (lat - f.conicB) / f.conicA;
    // Only angles within a quarter turn and non-negative radii correspond to a point of the fit.
    if (!(std::fabs(theta) < kPi / 2) || r < 0)
      return false;
    const double t = std::tan(theta);
    // q = r * cos(theta), the vertical distance from the apex, placed on the side where the
    // calibration points lie.
    const double q = r / std::sqrt(t * t + 1);
    py = f.conicY0 + f.conicSide * q;
    int iy = 0;
    if (!ToPixel(py, iy))
      return false;
    // x is taken from the rounded row, so the point lies on the ray at that row: theta = 0 gives x
    // = conicX0.
    px = t * (iy - f.conicY0) + f.conicX0;
    py = iy;
    break;
  }
  case cmMillerCylindrical:
    if (!f.millerValid)
      return false;
    px = lon * kPi / 180 * f.millerK + f.millerX0;
    py = f.millerA * MillerY(lat) + f.millerB;
    break;
  case cmGeoreference:
    if (!f.exact || !f.exact->ToPixel(lat, lon, px, py))
      return false;
    break;
  }
  int ix = 0, iy = 0;
  // Both coordinates must fit an int, or there is no position.
  if (!ToPixel(px, ix) || !ToPixel(py, iy))
    return false;
  outX = px;
  outY = py;
  outIx = ix;
  outIy = iy;
  return true;
}

double TGeoCalibration::FitError() const
{
  Fits& f = *fits_;
  // Without an exact model or a map size the value stored in the record is returned.
  if (!f.exact || mapWidth_ < 1 || mapHeight_ < 1)
    return data_.FitError;
  if (!f.fitErrorFresh) {
    // Computed lazily and cached until Changed or RefitAll marks it stale; the exact model
    // measured against itself has error 0. fits_ is a pointer, so this const method can update the
    // cache.
    f.fitError = model_ == cmGeoreference ? 0 : detail::LargestError(*this, *f.exact, mapWidth_, mapHeight_);
    f.fitErrorFresh = true;
  }
  return f.fitError;
}

void TGeoCalibration::CalibQuality(double& qualX, double& qualY) const
{
  TRegressor regX(nullptr), regY(nullptr);
  // For every calibration point the position recomputed from its degrees is regressed against
  // where it was placed; the parabolic model enters no points.
  if (model_ != cmParabolicIp)
    for (int i = 1; i <= data_.NumCalQuads; ++i) {
      const TCalQuad& q = data_.CalQuads[i];
      int xc = 0, yc = 0;
      CalcPixelCoords(q.Lat, q.Long, xc, yc);
      regX.EnterStatValue(q.X, xc);
      regY.EnterStatValue(q.Y, yc);
    }
  int count = 0;
  double m1 = 0, s1 = 0, m2 = 0, s2 = 0, md = 0, corr = 0;
  regX.CalcStatistics(count, m1, s1, m2, s2, md, qualX, corr);
  regY.CalcStatistics(count, m1, s1, m2, s2, md, qualY, corr);
}

void TGeoCalibration::CalcExtentsAndResolution()
{
  const int w = mapWidth_, h = mapHeight_;
  const TPoint corners[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
  bool valid = false;
  for (int i = 0; i < 4; ++i) {
    // The valid flags are ignored, so a corner that cannot be converted is recorded as 0, 0.
    data_.Corners[i].Lat = CalcLatitude(corners[i], valid);
    data_.Corners[i].Long = CalcLongitude(corners[i], valid);
  }
  data_.Resolution = 0;
  if (w < 1)
    return;
  // Distance across the middle row divided by the width: 5000 over w = 1000 gives 5 per pixel.
  const TPoint left{0, h / 2}, right{w, h / 2};
  const double d = SphereGreatCircleDist(kEarthRadius, CalcLatitude(left, valid),
                                         CalcLongitude(left, valid), CalcLatitude(right, valid),
                                         CalcLongitude(right, valid));
  data_.Resolution = std::isfinite(d) ? d / w : 0;
}

bool TGeoCalibration::IsPositionWithinMap(double lat, double lon) const
{
  // Tests against Corners as last stored, which SetCalibData takes from the record and
  // CalcExtentsAndResolution recomputes.
  return PositionInMap(lat, lon, data_.Corners);
}

}  // namespace vrk

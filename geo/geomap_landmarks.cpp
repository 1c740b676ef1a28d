// Landmarks of the map control: storage, removal, drawing and their file
// (element set "gmlandmarks").

#include "geo/geomap.h"
#include "geo/geomap_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

#include "base/streams.h"
#include "base/stringl.h"
#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Converts degrees to radians: every angle in a landmark (Dir, and the 20 and 120 degree offsets
// of arrow heads and triangles) is held in degrees.
constexpr double kRad = std::numbers::pi / 180;
// The step in which lmCapacity_ is counted, and the number of entries reserved each time the
// storage is reset.
constexpr int kLMBlock = 1000;

// A class outside 0..255 can name no stored class, since classes are 8-bit, so it stands for all
// classes: -1 matches every landmark.
bool AnyClass(int lmClass)
{
  return lmClass < 0 || lmClass > 255;
}

// A well-mixed 64-bit value of the landmark's number and the view, so that a
// sampled view draws the same landmarks at every paint.
std::uint64_t Mix(std::uint64_t x)
{
  // Adding a constant, then xor-shifts each followed by a multiply by an odd constant: each step
  // can be undone modulo 2^64, so distinct inputs always give distinct outputs.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

// ---- The symbols ---------------------------------------------------------------------------

namespace {

// The canvas calls of a symbol at whole pixels (T int), or between them
// through the sub-pixel forms (T double), where the offsets stay unrounded.
template <typename T>
struct SymbolPen {
  using Point = std::conditional_t<std::is_same_v<T, int>, TPoint, TPointF>;
  // The canvas every call goes to; the pen is built around it by aggregate initialisation in
  // DrawSymbol.
  TCanvas& c;

  // An offset from the centre, and a position the given distance from x.
  static T Off(double v)
  {
    // Rounds the offset on its own, so that a vertex x + Off(v) lands on a whole pixel for T int
    // and stays unrounded for T double.
    if constexpr (std::is_same_v<T, int>)
      return RoundInt(v);
    else
      return v;
  }
  static T At(T x, double v)
  {
    // Rounds the sum rather than the offset, for the far end of an arrow shaft.
    if constexpr (std::is_same_v<T, int>)
      return RoundInt(x + v);
    else
      return x + v;
  }
  // On whole pixels the line is a MoveTo/LineTo pair; between pixels it is a two-point polyline.
  void Line(T x1, T y1, T x2, T y2)
  {
    if constexpr (std::is_same_v<T, int>) {
      c.MoveTo(x1, y1);
      c.LineTo(x2, y2);
    } else {
      c.PolylineF({{x1, y1}, {x2, y2}});
    }
  }
  // Copies the points into a vector of the canvas's point type, so a symbol's vertex lists are
  // written once for both forms.
  void Polyline(std::initializer_list<Point> pts)
  {
    if constexpr (std::is_same_v<T, int>)
      c.Polyline(std::vector<TPoint>(pts));
    else
      c.PolylineF(std::vector<TPointF>(pts));
  }
  void Polygon(std::initializer_list<Point> pts)
  {
    if constexpr (std::is_same_v<T, int>)
      c.Polygon(std::vector<TPoint>(pts));
    else
      c.PolygonF(std::vector<TPointF>(pts));
  }
  // The pixels left..right - 1 by top..bottom - 1 in the brush, no outline.
  void Fill(T left, T top, T right, T bottom)
  {
    // FillRect already fills with the brush and draws no outline.
    if constexpr (std::is_same_v<T, int>) {
      c.FillRect(Rect(left, top, right, bottom));
    } else {
      TPen& pen = *c.Pen();
      const TPenStyle style = pen.Style();
      // The polygon would otherwise get an outline in the current pen; the saved style is put back
      // so later calls see the caller's pen.
      pen.SetStyle(psClear);
      // Moves each edge half a pixel back, so that edges fall between pixel centres: Fill(0, 0, 2,
      // 2) becomes a polygon from -0.5 to 1.5 that covers the centres of pixels 0 and 1, as
      // FillRect does.
      left -= 0.5, top -= 0.5, right -= 0.5, bottom -= 0.5;
      c.PolygonF({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
      pen.SetStyle(style);
    }
  }
  // Rectangle's box: the outline through the pixels left..right - 1 by top..bottom - 1.
  void Rectangle(T left, T top, T right, T bottom)
  {
    // The sub-pixel outline runs through right - 1 and bottom - 1 so that it meets the same pixels
    // as the integer Rectangle; it is filled by the current brush.
    if constexpr (std::is_same_v<T, int>)
      c.Rectangle(left, top, right, bottom);
    else
      c.PolygonF({{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}});
  }
  void Ellipse(T left, T top, T right, T bottom)
  {
    if constexpr (std::is_same_v<T, int>)
      c.Ellipse(left, top, right, bottom);
    else
      c.EllipseF(left, top, right, bottom);
  }
};

// Draws one landmark symbol centred at (x, y); T int or double picks the whole-pixel or sub-pixel
// canvas calls through SymbolPen.
template <typename T>
void DrawSymbol(TCanvas& c, T x, T y, TLandMarkElement element, TColor colorFg, TColor colorBg, int size,
                int dir, int leng, bool transp)
{
  using Pen = SymbolPen<T>;
  using Point = typename Pen::Point;
  Pen g{c};
  // Sizes and lengths come from files: bounded far beyond any screen, so the
  // point arithmetic below cannot overflow.
  constexpr int kMaxExtent = 100000;
  // A negative size is kept and mirrors the symbol about its centre.
  const int s = std::clamp(size, -kMaxExtent, kMaxExtent);
  leng = std::clamp(leng, -kMaxExtent, kMaxExtent);
  // A vertex at angle phi lies at (x + s sin phi, y - s cos phi), so dir 0 points straight up and
  // dir 90 to the right, turning clockwise on screen.
  const double theta = dir * kRad;
  auto line = [&](T x1, T y1, T x2, T y2) { g.Line(x1, y1, x2, y2); };
  auto polyline = [&](std::initializer_list<Point> pts) { g.Polyline(pts); };
  // Filled shapes all take their outline from colorFg and their fill from colorBg with a solid
  // brush.
  auto polygon = [&](std::initializer_list<Point> pts) {
    c.Pen()->SetColor(colorFg);
    c.Brush()->SetColor(colorBg);
    c.Brush()->SetStyle(bsSolid);
    g.Polygon(pts);
  };
  // Closed square outline: the first corner is repeated so the polyline returns to its start.
  const Point squareOutline[] = {{x - s, y - s}, {x - s, y + s}, {x + s, y + s}, {x + s, y - s}, {x - s, y - s}};
  c.Pen()->SetStyle(psSolid);
  switch (element) {
  case lmCross:
    if (!transp) {
      // The halo: the cross drawn nine times shifted by -1..1 in x and y,
      // which covers exactly these two bars.
      c.Brush()->SetColor(colorBg);
      c.Brush()->SetStyle(bsSolid);
      // With s = 3, the vertical bar covers pixels x-1..x+1 by y-4..y+4: the bar x by y-3..y+3
      // shifted by -1..1 each way.
      g.Fill(x - 1, y - s - 1, x + 2, y + s + 2);
      g.Fill(x - s - 1, y - 1, x + s + 2, y + 2);
    }
    c.Pen()->SetColor(colorFg);
    line(x, y - s, x, y + s + 1);
    line(x - s, y, x + s + 1, y);
    break;
  case lmSquare:
  case lmCrossBox:
    // Transparent square: only the outline in colorFg, with the diagonals for the crossed box.
    if (transp) {
      c.Pen()->SetColor(colorFg);
      polyline({squareOutline[0], squareOutline[1], squareOutline[2], squareOutline[3], squareOutline[4]});
      if (element == lmCrossBox) {
        line(x - s, y - s, x + s, y + s);
        line(x - s, y + s, x + s, y - s);
      }
      break;
    }
    // Opaque square: an outer ring in colorBg at ±s, then a colorFg box one pixel inside it,
    // filled with colorBg, so the box stands out on any background.
    c.Pen()->SetColor(colorBg);
    polyline({squareOutline[0], squareOutline[1], squareOutline[2], squareOutline[3], squareOutline[4]});
    c.Pen()->SetColor(colorFg);
    c.Brush()->SetColor(colorBg);
    c.Brush()->SetStyle(bsSolid);
    g.Rectangle(x - s + 1, y - s + 1, x + s, y + s);
    if (element == lmCrossBox) {
      // The diagonals run inside the inner box, from its corners.
      line(x - s + 1, y + s - 1, x + s, y - s);
      line(x + s - 1, y + s - 1, x - s, y - s);
    }
    break;
  case lmTriangle: {
    // The three corners sit on a circle of radius s, 120 degrees apart; with dir 0 the corner a is
    // at (x, y - s), pointing up.
    auto vertex = [&](double phi) { return Point{x + Pen::Off(s * std::sin(phi)), y + Pen::Off(-s * std::cos(phi))}; };
    const Point a = vertex(theta), b = vertex(theta + 120 * kRad), d = vertex(theta - 120 * kRad);
    if (transp) {
      c.Pen()->SetColor(colorFg);
      polyline({a, b, d, a});
    } else {
      polygon({a, b, d});
    }
    break;
  }
  case lmCircle:
    c.Pen()->SetColor(colorFg);
    c.Brush()->SetColor(colorBg);
    // A transparent circle gets a clear brush, so only its outline is drawn.
    c.Brush()->SetStyle(transp ? bsClear : bsSolid);
    g.Ellipse(x - s, y - s, x + s, y + s);
    break;
  case lmArrowFrom:
  case lmArrowTo: {
    c.Pen()->SetColor(colorFg);
    c.Brush()->SetColor(colorBg);
    // The far end lies leng pixels from the centre in direction dir.
    const Point far{Pen::At(x, leng * std::sin(theta)), Pen::At(y, -leng * std::cos(theta))};
    const Point centre{x, y};
    Point tip, p1, p2;
    if (element == lmArrowFrom) {
      line(x, y, far.X, far.Y);
      tip = far;
      auto head = [&](double phi) {
        // For an arrow away from the centre the barbs lead back from the far end towards the
        // centre, s long and 20 degrees either side of the shaft.
        return Point{tip.X - Pen::Off(s * std::sin(phi)), tip.Y + Pen::Off(s * std::cos(phi))};
      };
      p1 = head(theta + 20 * kRad);
      p2 = head(theta - 20 * kRad);
    } else {
      line(far.X, far.Y, x, y);
      tip = centre;
      // For an arrow to the centre the tip is the centre itself and the barbs lead out along the
      // shaft towards its far end.
      auto head = [&](double phi) { return Point{x + Pen::Off(s * std::sin(phi)), y - Pen::Off(s * std::cos(phi))}; };
      p1 = head(theta + 20 * kRad);
      p2 = head(theta - 20 * kRad);
    }
    // Transparent arrows get two barb lines; opaque ones a filled head triangle.
    if (transp) {
      line(tip.X, tip.Y, p1.X, p1.Y);
      line(tip.X, tip.Y, p2.X, p2.Y);
    } else {
      polygon({tip, p1, p2});
    }
    break;
  }
  // A diamond whose corners lie s pixels from the centre, up, down, left and right.
  case lmSpade:
    if (transp) {
      c.Pen()->SetColor(colorFg);
      polyline({{x, y - s}, {x + s, y}, {x, y + s}, {x - s, y}, {x, y - s}});
    } else {
      polygon({{x + s, y}, {x, y + s}, {x - s, y}, {x, y - s}});
    }
    break;
  // A user-defined element draws nothing here.
  case lmUserDef:
    break;
  // Any other element value gets a fixed 9-pixel plus, whatever its size.
  default:
    c.Pen()->SetColor(colorFg);
    line(x - 4, y, x + 5, y);
    line(x, y - 4, x, y + 5);
    break;
  }
}

}  // namespace

void DrawLandMarkSymbolOnCanvas(TCanvas& c, int x, int y, TLandMarkElement element,
                                TColor colorFg, TColor colorBg, int size, int dir, int leng,
                                bool transp)
{
  DrawSymbol(c, x, y, element, colorFg, colorBg, size, dir, leng, transp);
}

void DrawLandMarkSymbolOnCanvasF(TCanvas& c, double x, double y, TLandMarkElement element, TColor colorFg,
                                 TColor colorBg, int size, int dir, int leng, bool transp)
{
  // Without sub-pixel drawing the place is rounded, and only places within 1e9 of the origin are
  // drawn, so that the conversion to int stays in range; NaN fails both tests and is skipped.
  if (!c.SubPixel()) {
    if (std::abs(x) < 1e9 && std::abs(y) < 1e9)
      DrawSymbol(c, RoundInt(x), RoundInt(y), element, colorFg, colorBg, size, dir, leng, transp);
    return;
  }
  // A NaN or infinite place is skipped rather than handed to the canvas.
  if (std::isfinite(x) && std::isfinite(y))
    DrawSymbol(c, x, y, element, colorFg, colorBg, size, dir, leng, transp);
}

// ---- Storage ---------------------------------------------------------------------------------

void TGeoMap::ResetLandMarks()
{
  // Swapping with an empty vector releases the storage, which clear() would keep; then room for
  // 1000 is reserved again.
  std::vector<TLandMark>().swap(landmarks_);
  landmarks_.reserve(kLMBlock);
  lmCapacity_ = kLMBlock;
  // A highlighted index no longer names a landmark, so it goes back to 0 (none).
  if (highLM_ > 0)
    highLM_ = 0;
}

void TGeoMap::AppendLandMark(const TLandMark& lm, bool ask)
{
  // With ask set, the OnLandMarkAction handler may veto the addition by clearing allowed; a veto
  // leaves the list unchanged.
  if (ask && OnLandMarkAction) {
    bool allowed = true;
    OnLandMarkAction(this, allowed, lmaAdd, lm);
    if (!allowed)
      return;
  }
  // lmCapacity_ rounds the new count up to a whole block: n = 1000 keeps 1000, n = 1001 gives
  // ((1000) / 1000) * 1000 + 1000 = 2000.
  const int n = NumLandMarks() + 1;
  // The room is counted in steps of 1000; the storage itself grows
  // geometrically, so that adding a million landmarks stays linear.
  if (n > lmCapacity_)
    lmCapacity_ = ((n - 1) / kLMBlock) * kLMBlock + kLMBlock;
  landmarks_.push_back(lm);
  // The stored name is cut to kMaxLMNameLength by Utf8Copy, whatever length the caller gave.
  landmarks_.back().Name = Utf8Copy(lm.Name, 1, kMaxLMNameLength);
}

void TGeoMap::AddLandMark(double lat, double lon, double height)
{
  // Every field not given here comes from lmDefaults_.
  TLandMark lm = lmDefaults_;
  lm.Lat = lat;
  lm.Long = lon;
  lm.Height = height;
  AppendLandMark(lm, true);
  RequestPaint();
}

void TGeoMap::AddLandMark(double lat, double lon, double height, TLMIdentifier& name, double date)
{
  TLandMark lm = lmDefaults_;
  lm.Lat = lat;
  lm.Long = lon;
  lm.Height = height;
  lm.Name = name;
  lm.Date = date;
  AppendLandMark(lm, true);
  RequestPaint();
}

void TGeoMap::AddLandMark(double lat, double lon, double height, TLandMarkElement element,
                          std::uint8_t lmClass, TLMIdentifier& name, double date, int userTag,
                          TColor colorFg, TColor colorBg, int size, bool transp, int dir, int leng)
{
  // Aggregate initialisation: this order must match the order of TLandMark's fields.
  AppendLandMark(TLandMark{lat, lon, height, lmClass, userTag, element, size, colorFg, colorBg,
                           transp, dir, leng, name, date},
                 true);
  RequestPaint();
}

// Asks OnLandMarkAction about each landmark that matches, marks those allowed, then removes all
// marked ones in a single pass; returns the number removed and does not keep the order of the
// rest.
int TGeoMap::RemoveMarked(const std::function<bool(const TLandMark&)>& matches)
{
  const int n = NumLandMarks();
  if (n == 0)
    return 0;
  std::vector<bool> marked(n);
  int removed = 0;
  for (int i = 0; i < n; ++i) {
    if (!matches(landmarks_[i]))
      continue;
    bool allowed = true;
    if (OnLandMarkAction)
      OnLandMarkAction(this, allowed, lmaRemove, landmarks_[i]);
    if (allowed) {
      marked[i] = true;
      ++removed;
    }
  }
  // When every landmark goes, the storage is reset and its memory released.
  if (removed == n) {
    ResetLandMarks();
  } else if (removed > 0) {
    // The highest unmarked landmark fills the lowest marked place until the
    // marked ones are all at the end.
    int lo = 0, hi = n - 1;
    auto advance = [&] {
      while (lo < n && !marked[lo])
        ++lo;
      while (hi >= 0 && marked[hi])
        --hi;
    };
    // With marks [F T F T F]: landmark 4 moves to place 1, then lo reaches 3 and hi 2, and the
    // list is cut to [0, 4, 2].
    for (advance(); lo < hi; advance()) {
      landmarks_[lo] = landmarks_[hi];
      marked[lo] = false;
      marked[hi] = true;
    }
    landmarks_.resize(hi + 1);
    if (highLM_ > NumLandMarks())
      highLM_ = 0;
  }
  // Repaints even when nothing was removed.
  RequestPaint();
  return removed;
}

int TGeoMap::RemoveLandMark(double lat, double lon, int lmClass, double radius)
{
  // Distance is taken in degrees, latitude and longitude alike, and compared squared; the test is
  // strict, so radius 0 removes nothing.
  const double r2 = radius * radius;
  return RemoveMarked([&](const TLandMark& lm) {
    return (AnyClass(lmClass) || lm.Class == lmClass) &&
           (lm.Lat - lat) * (lm.Lat - lat) + (lm.Long - lon) * (lm.Long - lon) < r2;
  });
}

int TGeoMap::RemoveLandMark(const TRectDouble& area, int lmClass)
{
  // All bounds are strict, so landmarks on the border stay; with Top below Bottom nothing matches.
  return RemoveMarked([&](const TLandMark& lm) {
    return (AnyClass(lmClass) || lm.Class == lmClass) && area.Left < lm.Long &&
           lm.Long < area.Right && area.Bottom < lm.Lat && lm.Lat < area.Top;
  });
}

void TGeoMap::RemoveAllLandMarks(std::uint8_t lmClass)
{
  // The class is 8-bit here, so this form never means all classes.
  RemoveMarked([&](const TLandMark& lm) { return lm.Class == lmClass; });
}

void TGeoMap::RemoveAllLandMarks()
{
  // Removes everything without asking OnLandMarkAction.
  ResetLandMarks();
  RequestPaint();
}

int TGeoMap::FindLandMark(double lat, double lon, int lmClass) const
{
  // Returns a 1-based index, 0 when no landmark of the class exists; the strict comparison keeps
  // the first of equally near ones.
  int best = 0;
  double bestDist = 1e10;
  for (int i = 0; i < NumLandMarks(); ++i) {
    const TLandMark& lm = landmarks_[i];
    if (!AnyClass(lmClass) && lm.Class != lmClass)
      continue;
    const double d = (lm.Lat - lat) * (lm.Lat - lat) + (lm.Long - lon) * (lm.Long - lon);
    if (d < bestDist) {
      bestDist = d;
      best = i + 1;
    }
  }
  return best;
}

int TGeoMap::RemoveLandMark(double lat, double lon, int lmClass)
{
  const int index = FindLandMark(lat, lon, lmClass);
  if (index == 0)
    return 0;
  bool allowed = true;
  if (OnLandMarkAction)
    OnLandMarkAction(this, allowed, lmaRemove, landmarks_[index - 1]);
  int removed = 0;
  if (allowed) {
    // The last landmark takes the removed one's place, so the order is not kept.
    landmarks_[index - 1] = landmarks_.back();
    landmarks_.pop_back();
    if (landmarks_.empty())
      ResetLandMarks();
    if (highLM_ > NumLandMarks())
      highLM_ = 0;
    removed = 1;
  }
  RequestPaint();
  return removed;
}

void TGeoMap::RemoveLastLandMark()
{
  if (landmarks_.empty())
    return;
  bool allowed = true;
  if (OnLandMarkAction)
    OnLandMarkAction(this, allowed, lmaRemove, landmarks_.back());
  if (allowed) {
    landmarks_.pop_back();
    if (landmarks_.empty())
      ResetLandMarks();
    if (highLM_ > NumLandMarks())
      highLM_ = 0;
  }
  RequestPaint();
}

TLandMark TGeoMap::GetLandMarkData(int index) const
{
  // Indices are 1-based; one out of range gives the defaults rather than an error.
  if (index < 1 || index > NumLandMarks())
    return lmDefaults_;
  return landmarks_[index - 1];
}

void TGeoMap::SetLandMarkData(int index, const TLandMark& lm)
{
  // An index out of range is ignored without notice.
  if (index < 1 || index > NumLandMarks())
    return;
  landmarks_[index - 1] = lm;
  landmarks_[index - 1].Name = Utf8Copy(lm.Name, 1, kMaxLMNameLength);
  RequestPaint();
}

void TGeoMap::SetClassVisibility(std::uint8_t lmClass, bool visible)
{
  // The class is 8-bit, so it always lies within the 256 visibility flags.
  classVisible_[lmClass] = visible;
  RequestPaint();
}

void TGeoMap::SetHighLM(int index)
{
  // Any index out of range means no highlight; an unchanged index causes no repaint.
  if (index < 0 || index > NumLandMarks())
    index = 0;
  if (index == highLM_)
    return;
  highLM_ = index;
  RequestPaint();
}

void TGeoMap::SetHighLightProperties(TColor colorFg, TColor colorBg, bool transp)
{
  highFg_ = colorFg;
  highBg_ = colorBg;
  highTransp_ = transp;
  RequestPaint();
}

// ---- Drawing -----------------------------------------------------------------------------------

bool TGeoMap::OfferLandMark(const TLandMark& lm, TPointF at, TColor fg, TColor bg, bool transp, TCanvas& canvas)
{
  bool handled = false;
  // The handler sees the rounded place and may draw the landmark itself by setting handled.
  if (OnDrawLandmark)
    OnDrawLandmark(this, handled, canvas, TPoint{RoundInt(at.X), RoundInt(at.Y)}, lm);
  // A landmark the handler drew, or one not strictly inside the control, is not counted; the
  // result is added to lmDrawn_.
  if (handled || !(at.X > 0 && at.X < Width() && at.Y > 0 && at.Y < Height()))
    return false;
  if (canvas.SubPixel())
    DrawLandMarkSymbolOnCanvasF(canvas, at.X, at.Y, lm.Element, fg, bg, lm.Size, lm.Dir, lm.Leng, transp);
  else
    DrawLandMarkSymbolOnCanvas(canvas, RoundInt(at.X), RoundInt(at.Y), lm.Element, fg, bg, lm.Size, lm.Dir,
                               lm.Leng, transp);
  return true;
}

// Where the canvas draws between pixels, the landmark's place unrounded;
// otherwise its whole control pixel. False when the calibration cannot place it.
bool TGeoMap::PlaceLandMark(const TLandMark& lm, const TCanvas& canvas, TPointF& at) const
{
  if (canvas.SubPixel()) {
    double x = 0, y = 0;
    // The calibration may fail to place a landmark, which then is not drawn.
    if (!calib_->CalcPixelPosition(lm.Lat, lm.Long, x, y))
      return false;
    at = MapImageToControlF(x, y);
    return true;
  }
  int px = 0, py = 0;
  if (!calib_->CalcPixelCoords(lm.Lat, lm.Long, px, py))
    return false;
  const TPoint cp = MapImageToControl(TPoint{px, py});
  at = TPointF{static_cast<double>(cp.X), static_cast<double>(cp.Y)};
  return true;
}

void TGeoMap::DrawLandMarks(TCanvas& c)
{
  // lmDrawn_ counts the symbols drawn in this paint, set to 0 even when there is nothing to draw.
  lmDrawn_ = 0;
  const int n = NumLandMarks();
  if (n == 0)
    return;
  c.Pen()->SetColor(static_cast<TColor>(0x00FF00));
  double p = 1;
  // Sampling starts only when there are more landmarks than the limit: the four corners of the
  // control are mapped to latitude and longitude, and the visible landmarks inside them are
  // counted.
  if (randSampleLimit_ < n) {
    TCoords view;
    const TPoint corners[4] = {{0, 0}, {0, Height()}, {Width(), Height()}, {Width(), 0}};
    for (int i = 0; i < 4; ++i) {
      bool valid = false;
      const TPoint m = ControlToMapImage(corners[i]);
      view[i] = TLatLong{calib_->CalcLatitude(m, valid), calib_->CalcLongitude(m, valid)};
    }
    int inView = 0;
    for (const TLandMark& lm : landmarks_)
      inView += classVisible_[lm.Class] && PositionInMap(lm.Lat, lm.Long, view);
    // With a limit of 500 and 2000 in view, p = 0.25.
    if (inView > randSampleLimit_)
      p = static_cast<double>(randSampleLimit_) / inView;
  }
  // The sample depends on the view only, so repaints of one view agree.
  std::uint64_t magBits = 0;
  // The raw bits of the magnification and both halves of the top-left corner make the seed, so any
  // pan or zoom draws a new sample and a repaint of the same view draws the same one.
  std::memcpy(&magBits, &magnification_, sizeof magBits);
  const std::uint64_t seed = Mix(magBits ^ Mix(static_cast<std::uint32_t>(topLeft_.X) |
                                               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(topLeft_.Y)) << 32)));
  // p scaled to the full 64-bit range: p = 0.25 gives a threshold of 2^62, which about a quarter
  // of the mixed values fall below.
  const std::uint64_t threshold =
      p >= 1 ? UINT64_MAX : static_cast<std::uint64_t>(p * 18446744073709551616.0);
  for (int i = 0; i < n; ++i) {
    const TLandMark& lm = landmarks_[i];
    if (!classVisible_[lm.Class])
      continue;
    // Each landmark is kept or dropped by its own index mixed with the seed, independently of the
    // others.
    if (p < 1 && Mix(seed ^ static_cast<std::uint64_t>(i)) >= threshold)
      continue;
    TPointF at;
    if (PlaceLandMark(lm, c, at))
      lmDrawn_ += OfferLandMark(lm, at, lm.ColorFg, lm.ColorBg, lm.Transp, c);
  }
}

void TGeoMap::DrawHighLM(TCanvas& c)
{
  if (highLM_ < 1 || highLM_ > NumLandMarks())
    return;
  const TLandMark& lm = landmarks_[highLM_ - 1];
  TPointF at;
  // A landmark of a hidden class is not highlighted either.
  if (classVisible_[lm.Class] && PlaceLandMark(lm, c, at))
    OfferLandMark(lm, at, highFg_, highBg_, highTransp_, c);
}

// ---- The landmark file ------------------------------------------------------------------------

namespace {

std::vector<std::string> LandMarkLines(bool withHeader, const std::string& id,
                                       const std::vector<TLandMark>& lms)
{
  std::vector<std::string> lines;
  if (withHeader)
    lines.push_back("<?xml version=\"1.0\"?>");
  // A blank line, the signature comment, then the root element with its escaped id.
  lines.push_back("");
  lines.push_back("<!-- TGeoMap Landmarks / VRK Component Suite -->");
  lines.push_back("<gmlandmarks sig=\"DARAVoriz\" vers=\"1.0\" id=\"" + EscapeXMLText(id) + "\">");
  for (const TLandMark& lm : lms) {
    // An element value beyond lmUserDef is written as a cross, which keeps the index within
    // LMTypeNames.
    const int element = lm.Element <= lmUserDef ? lm.Element : lmCross;
    lines.push_back("<landmark lat=\"" + FloatToStr(lm.Lat) + "\" long=\"" + FloatToStr(lm.Long) +
                    "\" height=\"" + FloatToStr(lm.Height) + "\" class=\"" + IntToStr(lm.Class) +
                    "\" usertag=\"" + IntToStr(lm.UserTag) + "\" colorfg=\"" +
                    Hex(static_cast<int>(lm.ColorFg), 8) + "\" colorbg=\"" +
                    Hex(static_cast<int>(lm.ColorBg), 8) + "\" size=\"" + IntToStr(lm.Size) +
                    "\" transp=\"" + BoolToStr(lm.Transp, 0) + "\" element=\"" +
                    std::string(LMTypeNames[element]) + "\" dir=\"" + IntToStr(lm.Dir) +
                    "\" leng=\"" + IntToStr(lm.Leng) + "\" name=\"" + EscapeXMLText(lm.Name) +
                    "\" date=\"" + FloatToStr(lm.Date) + "\" />");
  }
  lines.push_back("</gmlandmarks>");
  return lines;
}

// Attribute readers: a missing attribute reads as 0; a present one must be a
// whole number of its kind, or the file is malformed.
struct AttributeReader {
  // Held by reference: the reader must not outlive the attribute string.
  const std::string& attributes;
  // Latched: once a field is malformed it stays false for the whole landmark.
  bool ok = true;

  double Real(std::string_view name)
  {
    const std::string t = Trim(ScanForXMLAttrib(attributes, name));
    if (t.empty())
      return 0;
    int pos = 1;
    // The position is 1-based; the whole trimmed text must be used up, so "12.5x" makes the file
    // malformed, as does an infinite value.
    const double v = ScanFPNum(t, true, dsBoth, pos);
    if (pos <= static_cast<int>(t.size()) || !std::isfinite(v))
      ok = false;
    return v;
  }
  std::int64_t Integer(std::string_view name)
  {
    const std::string t = Trim(ScanForXMLAttrib(attributes, name));
    std::int64_t v = 0;
    // Only present text is checked: a missing attribute reads as 0 and stays valid.
    if (!t.empty() && !TryStrToInt64(t, v))
      ok = false;
    return v;
  }
  // The fields stored in 32 bits: a value beyond them is malformed, not wrapped.
  std::int32_t Integer32(std::string_view name)
  {
    const std::int64_t v = Integer(name);
    // 3000000000, for example, marks the file malformed and reads as 0.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
      ok = false;
      return 0;
    }
    return static_cast<std::int32_t>(v);
  }
  int HexValue(std::string_view name)
  {
    const std::string t = Trim(ScanForXMLAttrib(attributes, name));
    int pos = 1;
    const int v = ScanHex(t, pos);
    // The whole trimmed text must be hex digits.
    if (pos <= static_cast<int>(t.size()))
      ok = false;
    return v;
  }
};

}  // namespace

namespace detail {
TLandMarkElement LandMarkElementFromName(std::string_view name)
{
  // Names match trimmed and case-insensitively, among the element numbers 0..lmUserDef only; an
  // unknown name reads as a cross.
  const std::string lower = AnsiLowerCase(Trim(name));
  for (int i = 0; i <= lmUserDef; ++i)
    if (lower == AnsiLowerCase(LMTypeNames[i]))
      return static_cast<TLandMarkElement>(i);
  return lmCross;
}
}  // namespace detail

void TGeoMap::WriteLandMarksToOpenXMLFile(TextFile& f, bool withHeader, const std::string& id)
{
  for (const std::string& line : LandMarkLines(withHeader, id, landmarks_))
    f.WriteLn(line);
}

void TGeoMap::SaveLandmarks(const std::string& fileName, const std::string& id)
{
  std::string text;
  for (const std::string& line : LandMarkLines(true, id, landmarks_))
    text += line + "\r\n";
  // The whole text, with CR LF line ends, is built first and handed over in a single call.
  SaveFileAtomically(fileName, text);
}

bool TGeoMap::LoadLandMarks(const std::string& fileName, const std::string& id)
{
  return detail::ReadTextFile(fileName, [&](TextFile& f) { return ReadLandMarksFromOpenXMLFile(f, id); });
}

bool TGeoMap::ReadLandMarksFromOpenXMLFile(TextFile& f, const std::string& id)
{
  if (!FindXMLStateRoot(f, "gmlandmarks", id))
    return false;
  // Landmarks are gathered here first, so that a malformed file leaves the current landmarks
  // untouched.
  std::vector<TLandMark> read;
  auto take = [&](const std::string& attributes) {
    AttributeReader a{attributes};
    TLandMark lm;
    lm.Lat = a.Real("lat");
    lm.Long = a.Real("long");
    lm.Height = a.Real("height");
    // Only the low 8 bits are kept: class 257 reads as 1.
    lm.Class = static_cast<std::uint8_t>(a.Integer("class") & 0xFF);
    lm.UserTag = a.Integer32("usertag");
    lm.ColorFg = static_cast<TColor>(a.HexValue("colorfg"));
    lm.ColorBg = static_cast<TColor>(a.HexValue("colorbg"));
    lm.Size = a.Integer32("size");
    // Transparent when the attribute holds "true" anywhere, in any case; a missing attribute gives
    // false.
    lm.Transp = AnsiLowerCase(ScanForXMLAttrib(attributes, "transp")).find("true") != std::string::npos;
    lm.Element = detail::LandMarkElementFromName(ScanForXMLAttrib(attributes, "element"));
    lm.Dir = a.Integer32("dir");
    lm.Leng = a.Integer32("leng");
    // Entities are resolved before the name is cut to its maximum length.
    lm.Name = Utf8Copy(ResolveXMLEntities(ScanForXMLAttrib(attributes, "name")), 1, kMaxLMNameLength);
    lm.Date = a.Real("date");
    if (!a.ok)
      return false;
    read.push_back(std::move(lm));
    return true;
  };
  if (!detail::ReadStateElements(f, detail::tgLandmark, detail::tgLandmarksEnd, take))
    return false;
  // Only after every element has read well are the old landmarks replaced; they are appended
  // without asking OnLandMarkAction, and nothing here requests a repaint.
  ResetLandMarks();
  for (const TLandMark& lm : read)
    AppendLandMark(lm, false);
  return true;
}

}  // namespace vrk

/*
 * Implements TRot3D's record store, display list, view matrix, property setters and mouse
 * dragging. Records added as reals are turned by MakeDisplayList into integer entries: each entry
 * is an offset from an origin times a per-axis factor, with a command and a palette index packed
 * into one byte. The view angles feed CalcRotMatrix or CalcRotMatrix3Axes, which store the
 * rotation times 1000 in rot_. ProjectEntry divides by distance_ and adds the centre. Presses and
 * unbuttoned moves take an anchor of the current view, and each drag sets angles, distance or
 * centre relative to that anchor. Most setters end in Changed, a repaint; the IsoMetric,
 * AutoOrigin and AutoScale setters rebuild the display list instead.
 */
#include "charting/rot3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

#include "charting/view3d_p.h"
#include "platform/sysutils.h"

namespace vrk {

using view3d::Radians;

namespace {

// Largest growth step SetAllocSize accepts.
constexpr int kMaxAllocSize = 1000000;
// Clamp limits for SetBoundBoxSize and SetAxSize.
constexpr int kMaxBoxSize = 4000;
constexpr int kMaxAxSize = 4000;
// With DistanceFor these keep distance_ between 800 (magnification 5) and 40000 (magnification
// 0.1), so it is never zero.
constexpr double kMinMagnification = 0.1;
constexpr double kMaxMagnification = 5;
// Commands sit in bits 5 and 6 of Entry::command, leaving bits 0..4 for a palette index 0..31; 3
// << 5 is 96, so any command ORed with an index below 32 fits in the byte.
constexpr std::uint8_t kMoveTo = 1 << 5;
constexpr std::uint8_t kDrawTo = 2 << 5;
constexpr std::uint8_t kMark = 3 << 5;

// The first 16 entries of every palette; MakeDisplayList appends record colours after them.
constexpr TColor kFixedPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// 1000 times v as an integer, the scale at which ProjectEntry multiplies and then divides by
// distance_.
int Permille(double v) { return RoundInt(1000 * v); }

// Inverse of Magnification(): 1 gives 4000 and 2 gives 2000.
int DistanceFor(double magnification) { return RoundInt(4000 / magnification); }

bool Finite(double x, double y, double z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// Only kind 3 uses the second point, so other kinds are kept even when X2..Z2 are not finite.
bool UsableRecord(const TRot3DPoint& p)
{
  return Finite(p.X, p.Y, p.Z) && (p.Kind != 3 || Finite(p.X2, p.Y2, p.Z2));
}

// Kinds 3 and 4 both start with a move; for kind 3 the draw to its end point follows as a second
// entry. Other kinds get command 0.
std::uint8_t CommandOf(std::uint8_t kind)
{
  switch (kind) {
  case 1: return kMark;
  case 2: return kDrawTo;
  case 3:
  case 4: return kMoveTo;
  default: return 0;
  }
}

// Coordinates far beyond the display saturate instead of wrapping round.
std::int32_t Scaled(double v, double origin, double factor) { return RoundInt((v - origin) * factor); }

// Turns an allocation failure into the component's own error, naming the component.
[[noreturn]] void OutOfMemory(const TComponent& c)
{
  throw EVRKRot3DError("Component \"" + c.Name() + "\": insufficient memory");
}

}  // namespace

TRot3D::TRot3D(TComponent* owner) : TCustomControl(owner)
{
  SetControlStyle(ControlStyle() | csOpaque);
  // A stop of the Tab chain as a chart is, so that its popup menu and what a
  // screen reader reads of it are reachable.
  SetTabStop(true);
  // Default size 450 by 300; the centre is derived from it and matches the header defaults of 225
  // and 150.
  SetBounds(Left(), Top(), 450, 300);
  centX_ = Width() / 2;
  centY_ = Height() / 2;
  // Until a build runs, entries 16..31 of the palette stay 0.
  std::copy(std::begin(kFixedPalette), std::end(kFixedPalette), palette_);
  // rot_ starts all zero, so the matrix is built now from the default angles.
  RebuildMatrix();
}

TRot3D::~TRot3D() = default;

void TRot3D::Changed() { Repaint(); }

// ---- View matrix ---------------------------------------------------------------

void TRot3D::CalcRotMatrix()
{
  double m[3][3];
  view3d::ViewRotation(viewAngle_[0], viewAngle_[2], m);
  // Only the X and Z angles are used. For right-handed axes the first two columns are exchanged,
  // so record x goes through the y column and record y through the x column.
  const bool swap = axDir_ == adRightHanded;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      rot_[i][j] = Permille(m[i][swap && j < 2 ? 1 - j : j]);
}

void TRot3D::CalcRotMatrix3Axes()
{
  const double sx = std::sin(Radians(viewAngle_[0])), cx = std::cos(Radians(viewAngle_[0]));
  const double sy = std::sin(Radians(viewAngle_[1])), cy = std::cos(Radians(viewAngle_[1]));
  const double sz = std::sin(Radians(viewAngle_[2])), cz = std::cos(Radians(viewAngle_[2]));
  // m is Rz·Ry·Rx, so a point turns about x first, then y, then z.
  const double m[3][3] = {{cy * cz, sx * sy * cz - cx * sz, cx * sy * cz + sx * sz},
                          {cy * sz, sx * sy * sz + cx * cz, cx * sy * sz - sx * cz},
                          {-sy, sx * cy, cx * cy}};
  const bool swap = axDir_ == adRightHanded;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      rot_[i][j] = Permille(m[i][swap && j < 2 ? 1 - j : j]);
}

void TRot3D::RebuildMatrix()
{
  // Both builds are virtual, so a derived class may supply its own matrix.
  if (mouseRot3Axes_)
    CalcRotMatrix3Axes();
  else
    CalcRotMatrix();
}

// ---- Records -------------------------------------------------------------------

void TRot3D::AddMark(double x, double y, double z, std::uint8_t mark)
{
  // The record takes the current DrawColor; it is not drawn until the next MakeDisplayList.
  TRot3DPoint p;
  p.X = x;
  p.Y = y;
  p.Z = z;
  p.Color = drawColor_;
  p.Kind = 1;
  p.Mark = mark;
  try {
    // Steps of at least AllocSize records, growing with the array: a fixed
    // step copies the whole array every few records, so that a million
    // records took minutes to add.
    if (records_.size() == records_.capacity())
      records_.reserve(records_.size() + std::max(static_cast<std::size_t>(allocSize_), records_.size() / 2));
    // Example: with AllocSize 1000 and 10000 records filling the array, the step is max(1000,
    // 5000), so capacity becomes 15000.
    records_.push_back(p);
  } catch (const std::bad_alloc&) {
    // reserve and push_back leave records_ unchanged when they throw, so only the error escapes.
    OutOfMemory(*this);
  }
}

void TRot3D::GetDataPoint(int index, TRot3DPoint& point) const
{
  // Out of range, point keeps what the caller had in it.
  if (index < 0 || index >= RecordCount())
    return;
  point = records_[static_cast<std::size_t>(index)];
}

void TRot3D::SetDataPoint(int index, const TRot3DPoint& point)
{
  // The display list is not rebuilt here, so the change shows only after the next MakeDisplayList.
  if (index < 0 || index >= RecordCount() || point.Kind == 0 || point.Kind == kRot3DAnyKind)
    return;
  records_[static_cast<std::size_t>(index)] = point;
  records_[static_cast<std::size_t>(index)].Reserved = 0;
}

TColor TRot3D::PaletteColor(int index) const
{
  // An index outside 0..31 gives clBlack.
  return index >= 0 && index < 32 ? palette_[index] : clBlack;
}

void TRot3D::MakeDisplayList()
{
  // Records with a coordinate that is not finite have no place in the
  // display; they are left out of the list, the origin and the ranges.
  std::size_t entryCount = 0, used = 0;
  double sum[3] = {0, 0, 0};
  double low[3], high[3];
  // low and high start at plus and minus infinity, so the first usable record sets both.
  std::fill(std::begin(low), std::end(low), std::numeric_limits<double>::infinity());
  std::fill(std::begin(high), std::end(high), -std::numeric_limits<double>::infinity());
  auto extend = [&](double x, double y, double z) {
    const double v[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], v[a]);
      high[a] = std::max(high[a], v[a]);
    }
  };
  for (const TRot3DPoint& p : records_) {
    if (!UsableRecord(p))
      continue;
    ++used;
    // A kind 3 record yields two entries, which lets entryCount size the list exactly.
    entryCount += p.Kind == 3 ? 2 : 1;
    // The mean counts only each record's first point, although kind 3 end points widen the ranges.
    sum[0] += p.X;
    sum[1] += p.Y;
    sum[2] += p.Z;
    extend(p.X, p.Y, p.Z);
    if (p.Kind == 3)
      extend(p.X2, p.Y2, p.Z2);
  }

  double origin[3] = {origin_[0], origin_[1], origin_[2]};
  // With no usable record, the stored origin and factors stay as they were.
  if (autoOrigin_ && used > 0)
    for (int a = 0; a < 3; ++a)
      origin[a] = sum[a] / static_cast<double>(used);

  double factor[3] = {factor_[0], factor_[1], factor_[2]};
  if (used > 0) {
    if (autoScale_) {
      for (int a = 0; a < 3; ++a) {
        const double range = high[a] - low[a];
        // Each axis maps its extent to 1000 display units: x running from -2 to 3 gives factor
        // 200. An extent of 1e-30 or less, or one whose 1000/range is not finite, gives factor 1.
        factor[a] = range > 1e-30 && std::isfinite(1000 / range) ? 1000 / range : 1;
      }
      // The smallest factor wins, so the widest axis spans 1000 and the others less.
      if (isoMetric_)
        std::fill(std::begin(factor), std::end(factor), std::min({factor[0], factor[1], factor[2]}));
    } else if (isoMetric_) {
      // Without AutoScale, the stored X factor serves all three axes.
      std::fill(std::begin(factor), std::end(factor), factor_[0]);
    }
  }

  std::vector<Entry> entries;
  // The list is reserved before anything is stored, so a failure throws with entries_, palette_,
  // factor_ and origin_ untouched.
  try {
    entries.reserve(entryCount);
  } catch (const std::bad_alloc&) {
    OutOfMemory(*this);
  }

  TColor palette[32];
  std::copy(std::begin(kFixedPalette), std::end(kFixedPalette), palette);
  int nextFree = 16;
  // An equal colour already present, fixed ones included, reuses its index. New colours take
  // 16..31 in order of first use, and every later new colour gets index 31 and shares that slot's
  // colour.
  auto colourIndex = [&](TColor c) {
    for (int i = 0; i < nextFree; ++i)
      if (palette[i] == c)
        return i;
    if (nextFree < 32) {
      palette[nextFree] = c;
      return nextFree++;
    }
    return 31;
  };
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const TRot3DPoint& p = records_[i];
    if (!UsableRecord(p))
      continue;
    const auto colour = static_cast<std::uint8_t>(colourIndex(p.Color));
    const auto record = static_cast<std::int32_t>(i);
    // Each entry keeps its record index so that FindNearestPoint can report records.
    entries.push_back({Scaled(p.X, origin[0], factor[0]), Scaled(p.Y, origin[1], factor[1]),
                       Scaled(p.Z, origin[2], factor[2]), static_cast<std::uint8_t>(CommandOf(p.Kind) | colour),
                       p.Mark, record});
    if (p.Kind == 3)
      entries.push_back({Scaled(p.X2, origin[0], factor[0]), Scaled(p.Y2, origin[1], factor[1]),
                         Scaled(p.Z2, origin[2], factor[2]), static_cast<std::uint8_t>(kDrawTo | colour), p.Mark,
                         record});
  }

  // All results are stored together only after the list is complete.
  entries_ = std::move(entries);
  std::copy(std::begin(palette), std::end(palette), palette_);
  std::copy(std::begin(factor), std::end(factor), factor_);
  std::copy(std::begin(origin), std::end(origin), origin_);
  Changed();
}

int TRot3D::FindNearestPoint(int x, int y, double& dist, std::uint8_t kind) const
{
  int best = -1;
  std::int64_t bestSquare = std::numeric_limits<std::int64_t>::max();
  for (const Entry& e : entries_) {
    // The kind is read from records_, so a record changed by SetDataPoint since the last build is
    // judged by its new kind.
    if (kind != kRot3DAnyKind && records_[static_cast<std::size_t>(e.record)].Kind != kind)
      continue;
    const TPoint p = ProjectEntry(e.x, e.y, e.z);
    const std::int64_t dx = p.X - x, dy = p.Y - y;
    // Squared distances are compared in 64 bits. A tie keeps the earlier entry, and a kind 3
    // record can win by its end point.
    const std::int64_t square = dx * dx + dy * dy;
    if (square < bestSquare) {
      bestSquare = square;
      best = e.record;
    }
  }
  // With no match, dist is about 1.34e154.
  dist = best < 0 ? std::sqrt(std::numeric_limits<double>::max()) : std::sqrt(static_cast<double>(bestSquare));
  return best;
}

TPoint TRot3D::ProjectEntry(std::int64_t x, std::int64_t y, std::int64_t z) const
{
  // 64-bit products: coordinates up to the full integer range cannot overflow.
  const std::int64_t d = distance_;
  // At magnification 1 the distance is 4000, so a rotation entry of 1000 times a coordinate of
  // 1000 lands 250 pixels from the centre; the integer division truncates toward zero.
  const std::int64_t sx = (rot_[0][0] * x + rot_[0][1] * y + rot_[0][2] * z) / d + centX_;
  const std::int64_t sy = (rot_[1][0] * x + rot_[1][1] * y + rot_[1][2] * z) / d + centY_;
  return {static_cast<int>(std::clamp<std::int64_t>(sx, -kCoordLimit, kCoordLimit)),
          static_cast<int>(std::clamp<std::int64_t>(sy, -kCoordLimit, kCoordLimit))};
}

TPointF TRot3D::ProjectEntryF(std::int64_t x, std::int64_t y, std::int64_t z) const
{
  // The same sums in doubles, without the truncation of the integer division.
  const double d = static_cast<double>(distance_);
  const auto axis = [&](int row, int centre) {
    const double v = (static_cast<double>(rot_[row][0]) * x + static_cast<double>(rot_[row][1]) * y +
                      static_cast<double>(rot_[row][2]) * z) / d + centre;
    return std::clamp(v, -1.0 * kCoordLimit, 1.0 * kCoordLimit);
  };
  return {axis(0, centX_), axis(1, centY_)};
}

// ---- Properties ----------------------------------------------------------------

void TRot3D::SetAllocSize(int value)
{
  // Values outside 1..kMaxAllocSize are ignored.
  if (value >= 1 && value <= kMaxAllocSize)
    allocSize_ = value;
}

void TRot3D::SetCentX(int value)
{
  // The centre is clamped into 0..Width, and a repaint happens only when the value changes.
  value = std::clamp(value, 0, Width());
  if (value == centX_)
    return;
  centX_ = value;
  Changed();
}

void TRot3D::SetCentY(int value)
{
  value = std::clamp(value, 0, Height());
  if (value == centY_)
    return;
  centY_ = value;
  Changed();
}

VRK_VIEW3D_PLAIN_WRITER(TRot3D, ColorFrame, TColor, colorFrame_)
VRK_VIEW3D_PLAIN_WRITER(TRot3D, ColodAdive, TColor, colodAdive_)
VRK_VIEW3D_PLAIN_WRITER(TRot3D, ColorScheme, TColorScheme, colorScheme_)
VRK_VIEW3D_PLAIN_WRITER(TRot3D, ColorCubeFrame, TColor, colorCubeFrame_)
VRK_VIEW3D_PLAIN_WRITER(TRot3D, ColorCubeHidLin, TColor, colorCubeHidLin_)
VRK_VIEW3D_PLAIN_WRITER(TRot3D, ColorCubeFaceLow, TColor, colorCubeFaceLow_)
VRK_VIEW3D_PLAIN_WRITER(TRot3D, ColorCubeFaceHigh, TColor, colorCubeFaceHigh_)
VRK_VIEW3D_PLAIN_WRITER(TRot3D, TextFontStyle, TFontStyles, textFontStyle_)
VRK_VIEW3D_PLAIN_WRITER(TRot3D, TextMarkSize, std::uint8_t, textMarkSize_)

void TRot3D::SetIsoMetric(bool value)
{
  // Each of these three changes how MakeDisplayList scales or places the records, so the list is
  // rebuilt at once, which also repaints.
  if (value == isoMetric_)
    return;
  isoMetric_ = value;
  MakeDisplayList();
}

void TRot3D::SetAutoOrigin(bool value)
{
  if (value == autoOrigin_)
    return;
  autoOrigin_ = value;
  MakeDisplayList();
}

void TRot3D::SetAutoScale(bool value)
{
  if (value == autoScale_)
    return;
  autoScale_ = value;
  MakeDisplayList();
}

void TRot3D::SetFrameStyle(TFrameStyle value)
{
  if (value == frameStyle_)
    return;
  frameStyle_ = value;
  Changed();
}

void TRot3D::SetMagnification(double value)
{
  // NaN is ignored and other values are clamped to 0.1..5. The distance is rounded, so 3 gives
  // distance 1333 and reads back as about 3.0008.
  if (std::isnan(value))
    return;
  distance_ = DistanceFor(std::clamp(value, kMinMagnification, kMaxMagnification));
  Changed();
}

void TRot3D::SetMouseRot3Axes(bool value)
{
  if (value == mouseRot3Axes_)
    return;
  mouseRot3Axes_ = value;
  RebuildMatrix();
  Changed();
}

void TRot3D::SetBoundBoxStyle(TBoundingBox value)
{
  if (value == boundBoxStyle_)
    return;
  boundBoxStyle_ = value;
  Changed();
}

void TRot3D::SetBoundBoxSize(int value)
{
  // Only the half is kept, so 801 is stored as 400 and reads back as 800.
  value = std::clamp(value, 0, kMaxBoxSize);
  if (value == BoundBoxSize())
    return;
  halfBoxSize_ = value / 2;
  Changed();
}

void TRot3D::SetAxDir(TAxDir value)
{
  if (value == axDir_)
    return;
  axDir_ = value;
  // Handedness decides the column swap, so the matrix is rebuilt.
  RebuildMatrix();
  Changed();
}

void TRot3D::SetAxSize(int value)
{
  value = std::clamp(value, 0, kMaxAxSize);
  if (value == axSize_)
    return;
  axSize_ = value;
  Changed();
}

void TRot3D::SetAxName(int axis, const std::string& value)
{
  if (value == axName_[axis])
    return;
  axName_[axis] = value;
  Changed();
}

void TRot3D::SetAxNameX(const std::string& value) { SetAxName(0, value); }
void TRot3D::SetAxNameY(const std::string& value) { SetAxName(1, value); }
void TRot3D::SetAxNameZ(const std::string& value) { SetAxName(2, value); }

void TRot3D::SetShowAxes(bool value)
{
  if (value == showAxes_)
    return;
  showAxes_ = value;
  Changed();
}

void TRot3D::SetViewAngle(int axis, double value)
{
  // Angles are stored unreduced, so 370 and 10 count as different values.
  if (!std::isfinite(value) || value == viewAngle_[axis])
    return;
  viewAngle_[axis] = value;
  RebuildMatrix();
  Changed();
}

void TRot3D::SetViewAngleX(double value) { SetViewAngle(0, value); }
void TRot3D::SetViewAngleY(double value) { SetViewAngle(1, value); }
void TRot3D::SetViewAngleZ(double value) { SetViewAngle(2, value); }

void TRot3D::SetViewAngles(double x, double y, double z)
{
  // All three are checked before any is stored, so one non-finite angle refuses the whole call.
  if (!Finite(x, y, z) || (x == viewAngle_[0] && y == viewAngle_[1] && z == viewAngle_[2]))
    return;
  viewAngle_[0] = x;
  viewAngle_[1] = y;
  viewAngle_[2] = z;
  RebuildMatrix();
  Changed();
}

void TRot3D::SetOrigin(int axis, double value)
{
  // This only repaints. The origin reaches the entries at the next MakeDisplayList, and with
  // AutoOrigin on that build replaces it with the mean.
  if (!std::isfinite(value) || value == origin_[axis])
    return;
  origin_[axis] = value;
  Changed();
}

void TRot3D::SetOriginX(double value) { SetOrigin(0, value); }
void TRot3D::SetOriginY(double value) { SetOrigin(1, value); }
void TRot3D::SetOriginZ(double value) { SetOrigin(2, value); }

// ---- Mouse ---------------------------------------------------------------------

void TRot3D::TakeAnchor(int x, int y)
{
  // Drags are measured from this saved state, not from the previous move.
  anchor_ = {x, y, centX_, centY_, distance_, {viewAngle_[0], viewAngle_[1], viewAngle_[2]}};
}

void TRot3D::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // A press without a move before it still starts the drag from here.
  TakeAnchor(x, y);
  TCustomControl::MouseDown(button, shift, x, y);
}

void TRot3D::MouseMove(TShiftState shift, int x, int y)
{
  // With neither left nor right held, the anchor follows the mouse, so a drag starts from the last
  // unbuttoned position or from the press.
  if ((shift & (ssLeft | ssRight)) == 0)
    TakeAnchor(x, y);
  else
    DragView(shift, x, y);
  TCustomControl::MouseMove(shift, x, y);
}

void TRot3D::DragView(TShiftState shift, int x, int y)
{
  const int w = Width(), h = Height();
  // Width and height are divisors below.
  if (w <= 0 || h <= 0)
    return;
  const bool left = (shift & ssLeft) != 0;
  const bool right = (shift & ssRight) != 0;
  const bool inside = x >= 0 && x <= w && y >= 0 && y <= h;
  auto rotate = [&] {
    // Dragging left across the whole width turns 360 degrees more. The vertical term includes h,
    // one extra whole turn: in a 300-pixel control a 30-pixel drag down gives 396.
    const double across = (anchor_.x - x) * 360.0 / w;
    const double down = (h + y - anchor_.y) * 360.0 / h;
    // With three axes, horizontal drags turn about x and vertical ones about y; otherwise
    // horizontal drags turn about z and vertical ones about x.
    if (mouseRot3Axes_) {
      viewAngle_[0] = anchor_.angle[0] + across;
      viewAngle_[1] = anchor_.angle[1] + down;
    } else {
      viewAngle_[2] = anchor_.angle[2] + across;
      viewAngle_[0] = anchor_.angle[0] + down;
    }
    RebuildMatrix();
    Changed();
  };
  auto zoom = [&] {
    // Starts from the anchor's magnification and adds 4.9 per full height dragged upward: from 1
    // in a 300-pixel control, 60 pixels up gives 1.98.
    const double m = 4000.0 / anchor_.distance + (kMaxMagnification - kMinMagnification) * (anchor_.y - y) / h;
    distance_ = DistanceFor(std::clamp(m, kMinMagnification, kMaxMagnification));
    Changed();
  };
  switch (mouseAction_) {
  case maRotate:
    if (left && inside)
      rotate();
    break;
  case maZoom:
    if (left)
      zoom();
    break;
  case maPan:
    if (left) {
      // The centre follows the mouse from the anchor's centre and, unlike SetCentX, is not clamped
      // to the control.
      centX_ = anchor_.centX + x - anchor_.x;
      centY_ = anchor_.centY + y - anchor_.y;
      Changed();
    }
    break;
  case maRotAndZoom:
    // A left drag inside rotates; otherwise a held right button zooms, even when left is also down
    // outside.
    if (left && inside)
      rotate();
    else if (right)
      zoom();
    break;
  default:
    break;
  }
}

TPoint TRot3D::MinimumSize() const
{
  // Four sample labels wide and six high, with at least 96 pixels each way.
  const TPoint label = TextExtent("-0.00");
  return Point(std::max(96, 4 * label.X), std::max(96, 6 * label.Y));
}

}  // namespace vrk

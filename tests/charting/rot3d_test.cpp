/*
 * Tests TRot3D, a 3D viewer that projects records of points, lines and moves onto a 450 x 300
 * control. Records go in through AddMark and SetDataPoint and come out through GetDataPoint. The
 * projected view changes only when MakeDisplayList rebuilds the display list, which also sets the
 * automatic origin and the per-axis scale. Screen placement is checked through FindNearestPoint,
 * whose distance of 0 confirms that a record lands on an exact pixel; PlainView fixes a view
 * simple enough to work those pixels out by hand. Further tests cover property clamps, the
 * rotation matrix built from the view angles, and mouse drags that rotate, zoom or pan.
 */
#include "charting/rot3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Non-finite inputs: setters are expected to ignore them, and the display list to skip any record
// holding them.
constexpr double kRotNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kRotInf = std::numeric_limits<double>::infinity();

// Seen from straight above at D = 1000 with the records unscaled about the
// zero origin: record (X, Y, Z) lands on screen (X + 225, Y + 150).
void PlainView(TRot3D& r)
{
  // Automatic origin and scale are switched off so records are neither shifted nor stretched.
  // Magnification 4 gives D = 4000 / 4 = 1000, the relation the clamping cases check. The X and Z
  // angles are zeroed, while the Y angle keeps its default.
  r.SetAutoOrigin(false);
  r.SetAutoScale(false);
  r.SetMagnification(4);
  r.SetViewAngleX(0);
  r.SetViewAngleZ(0);
}

// Fills only the fields the tests read; any other field, such as the second point X2/Y2/Z2 or
// Mark, keeps whatever a default TRot3DPoint holds.
TRot3DPoint Record(double x, double y, double z, std::uint8_t kind, TColor color = clBlack)
{
  TRot3DPoint p;
  p.X = x;
  p.Y = y;
  p.Z = z;
  p.Kind = kind;
  p.Color = color;
  return p;
}

// Appends a record of any kind: a mark, rewritten.
void Add(TRot3D& r, const TRot3DPoint& p)
{
  // AddMark is the one appender used here. SetDataPoint then overwrites the new last record, so a
  // kind that SetDataPoint refuses (0 or kRot3DAnyKind) would leave the placeholder mark at the
  // origin.
  r.AddMark(0, 0, 0, 0);
  r.SetDataPoint(r.RecordCount() - 1, p);
}

// ---- Properties ------------------------------------------------------------------

TEST(Rot3DProperties, StartsWithTheDocumentedSettings)
{
  // Magnification 0.8 is 4000 / 5000, the same setting seen through Distance, and the centre is
  // half of the 450 x 300 size.
  TRot3D r(nullptr);
  EXPECT_EQ(r.Width(), 450);
  EXPECT_EQ(r.Height(), 300);
  EXPECT_EQ(r.CentX(), 225);
  EXPECT_EQ(r.CentY(), 150);
  EXPECT_EQ(r.Distance(), 5000);
  EXPECT_DOUBLE_EQ(r.Magnification(), 0.8);
  EXPECT_EQ(r.BoundBoxSize(), 800);
  EXPECT_EQ(r.AxSize(), 700);
  EXPECT_EQ(r.AllocSize(), 1000);
  EXPECT_EQ(r.BoundBoxStyle(), bbFaces);
  EXPECT_EQ(r.FrameStyle(), fsLowered);
  EXPECT_EQ(r.ColorScheme(), csSystem);
  EXPECT_EQ(r.ColodAdive(), clWhite);
  EXPECT_EQ(r.ColorCubeFaceHigh(), static_cast<TColor>(0xEEEEEE));
  EXPECT_EQ(r.MouseAction(), maRotate);
  EXPECT_TRUE(r.AutoOrigin());
  EXPECT_TRUE(r.AutoScale());
  EXPECT_FALSE(r.IsoMetric());
  EXPECT_FALSE(r.MouseRot3Axes());
  EXPECT_EQ(r.AxNameX() + r.AxNameY() + r.AxNameZ(), "XYZ");
  EXPECT_EQ(r.TextMarkSize(), 8);
  EXPECT_DOUBLE_EQ(r.ViewAngleX(), 110);
  EXPECT_DOUBLE_EQ(r.ViewAngleY(), 150);
  EXPECT_DOUBLE_EQ(r.ViewAngleZ(), 210);
  EXPECT_EQ(r.DrawColor(), clBlack);
}

// Each case runs on a fresh viewer. Magnification is held as the integer distance D = nint(4000 /
// m) and read back as 4000 / D, so 3 becomes 1333; requests are clamped to 0.1..5 (D 40000..800)
// and NaN is ignored. The box is kept as its half, so 801 reads 800, and it caps at 4000.
// AllocSize ignores 0 and 2000000 but takes 1, the centre is held within the control, angles are
// stored unreduced, and infinity is ignored.
TEST(Rot3DProperties, OutOfRangeValuesAreClampedOrIgnored)
{
  struct Case {
    const char* what;
    void (*set)(TRot3D&);
    double (*get)(const TRot3D&);
    double expected;
  } cases[] = {
      {"magnification 3 is D 1333", [](TRot3D& r) { r.SetMagnification(3); },
       [](const TRot3D& r) { return double(r.Distance()); }, 1333},
      {"magnification reads 4000 / D", [](TRot3D& r) { r.SetMagnification(3); },
       [](const TRot3D& r) { return r.Magnification(); }, 4000.0 / 1333},
      {"magnification below 0.1", [](TRot3D& r) { r.SetMagnification(0.01); },
       [](const TRot3D& r) { return double(r.Distance()); }, 40000},
      {"magnification above 5", [](TRot3D& r) { r.SetMagnification(50); },
       [](const TRot3D& r) { return double(r.Distance()); }, 800},
      {"magnification NaN", [](TRot3D& r) { r.SetMagnification(kRotNaN); },
       [](const TRot3D& r) { return double(r.Distance()); }, 5000},
      {"box 801 keeps half 400", [](TRot3D& r) { r.SetBoundBoxSize(801); },
       [](const TRot3D& r) { return double(r.BoundBoxSize()); }, 800},
      {"box 5000", [](TRot3D& r) { r.SetBoundBoxSize(5000); },
       [](const TRot3D& r) { return double(r.BoundBoxSize()); }, 4000},
      {"box negative", [](TRot3D& r) { r.SetBoundBoxSize(-3); },
       [](const TRot3D& r) { return double(r.BoundBoxSize()); }, 0},
      {"axes 5000", [](TRot3D& r) { r.SetAxSize(5000); }, [](const TRot3D& r) { return double(r.AxSize()); }, 4000},
      {"alloc 0", [](TRot3D& r) { r.SetAllocSize(0); }, [](const TRot3D& r) { return double(r.AllocSize()); }, 1000},
      {"alloc 2000000", [](TRot3D& r) { r.SetAllocSize(2000000); },
       [](const TRot3D& r) { return double(r.AllocSize()); }, 1000},
      {"alloc 1", [](TRot3D& r) { r.SetAllocSize(1); }, [](const TRot3D& r) { return double(r.AllocSize()); }, 1},
      {"centre x beyond the width", [](TRot3D& r) { r.SetCentX(1000); },
       [](const TRot3D& r) { return double(r.CentX()); }, 450},
      {"centre y below 0", [](TRot3D& r) { r.SetCentY(-4); }, [](const TRot3D& r) { return double(r.CentY()); }, 0},
      {"angles are not reduced", [](TRot3D& r) { r.SetViewAngleZ(725); },
       [](const TRot3D& r) { return r.ViewAngleZ(); }, 725},
      {"angle infinity", [](TRot3D& r) { r.SetViewAngleX(kRotInf); }, [](const TRot3D& r) { return r.ViewAngleX(); },
       110},
  };
  // A new viewer per case keeps one setter's effect out of the next case.
  for (const Case& c : cases) {
    TRot3D r(nullptr);
    c.set(r);
    EXPECT_DOUBLE_EQ(c.get(r), c.expected) << c.what;
  }
}

// RotMatrix holds each entry times 1000 as an integer, so a 30 degree turn gives cos 866 and sin
// 500. The right-handed case exchanges the first two columns of the left-handed one, and in
// three-axis mode the Z angle still applies, as the last case shows.
TEST(Rot3DProperties, ViewMatricesFollowTheAnglesAndTheHandedness)
{
  struct Case {
    const char* what;
    bool threeAxes;
    TAxDir dir;
    double x, y, z;
    int m[3][3];
  } cases[] = {
      {"from above", false, adLeftHanded, 0, 0, 0, {{1000, 0, 0}, {0, 1000, 0}, {0, 0, 1000}}},
      {"tilted by x", false, adLeftHanded, 90, 0, 0, {{1000, 0, 0}, {0, 0, -1000}, {0, 1000, 0}}},
      {"turned by z", false, adLeftHanded, 0, 0, 30, {{866, -500, 0}, {500, 866, 0}, {0, 0, 1000}}},
      {"right handed swaps x and y", false, adRightHanded, 0, 0, 30, {{-500, 866, 0}, {866, 500, 0}, {0, 0, 1000}}},
      {"three axes, y", true, adLeftHanded, 0, 90, 0, {{0, 0, 1000}, {0, 1000, 0}, {-1000, 0, 0}}},
      {"three axes, x", true, adLeftHanded, 90, 0, 0, {{1000, 0, 0}, {0, 0, -1000}, {0, 1000, 0}}},
      {"three axes ignore nothing", true, adLeftHanded, 0, 0, 30, {{866, -500, 0}, {500, 866, 0}, {0, 0, 1000}}},
  };
  for (const Case& c : cases) {
    TRot3D r(nullptr);
    r.SetMouseRot3Axes(c.threeAxes);
    r.SetAxDir(c.dir);
    r.SetViewAngles(c.x, c.y, c.z);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_EQ(r.RotMatrix(i, j), c.m[i][j]) << c.what << " [" << i << "][" << j << "]";
  }
}

// ---- Records and the display list --------------------------------------------------

TEST(Rot3DRecords, RecordsAreCopiedInAndOutWithinRange)
{
  // AddMark stores the current DrawColor, kind 1 and the mark number in Mark.
  TRot3D r(nullptr);
  r.SetDrawColor(clRed);
  r.AddMark(1, 2, 3, 9);
  TRot3DPoint p;
  r.GetDataPoint(0, p);
  EXPECT_EQ(p.X, 1);
  EXPECT_EQ(p.Z, 3);
  EXPECT_EQ(p.Color, clRed);
  EXPECT_EQ(p.Kind, 1);
  EXPECT_EQ(p.Mark, 9);

  const TRot3DPoint line = Record(4, 5, 6, 3);
  // Only this write lands. Index 1 equals RecordCount and -1 is below zero, while kinds 0 and
  // kRot3DAnyKind are refused, so the record stays the kind-3 line from (4, 5, 6).
  r.SetDataPoint(0, line);
  r.SetDataPoint(1, Record(7, 7, 7, 1));    // beyond the records
  r.SetDataPoint(-1, Record(7, 7, 7, 1));
  r.SetDataPoint(0, Record(8, 8, 8, 0));    // kind 0 is refused
  r.SetDataPoint(0, Record(8, 8, 8, kRot3DAnyKind));
  EXPECT_EQ(r.RecordCount(), 1);
  TRot3DPoint back = Record(-1, -1, -1, 1);
  r.GetDataPoint(0, back);
  EXPECT_EQ(back.X, 4);
  EXPECT_EQ(back.Kind, 3);
  // Reading past the end leaves the destination as the caller filled it.
  TRot3DPoint untouched = Record(-1, -1, -1, 1);
  r.GetDataPoint(1, untouched);
  EXPECT_EQ(untouched.X, -1);
}

TEST(Rot3DRecords, RecordsShowOnlyAfterTheDisplayListIsBuilt)
{
  TRot3D r(nullptr);
  r.AddMark(1, 2, 3, 1);
  // Adding a record does not rebuild the list; MakeDisplayList must run before the viewer shows or
  // searches anything.
  EXPECT_EQ(r.DisplayEntryCount(), 0);
  r.MakeDisplayList();
  EXPECT_EQ(r.DisplayEntryCount(), 1);
  Add(r, Record(0, 0, 0, 3));
  Add(r, Record(0, 0, 0, 7));  // an unknown kind: an entry that draws nothing
  // Entries: 1 for the mark, 2 for the kind-3 line and 1 for the unknown kind.
  r.MakeDisplayList();
  EXPECT_EQ(r.DisplayEntryCount(), 4);  // a line from one point to another takes two
}

// The origin is the mean of the records; a line between two points counts
// once, though it takes two entries.
TEST(Rot3DRecords, AutomaticOriginIsTheMeanOfTheRecords)
{
  TRot3D r(nullptr);
  r.AddMark(0, 0, 0, 1);
  TRot3DPoint line = Record(10, 4, -2, 3);
  // Only the line's first point enters the mean: (0 + 10) / 2 = 5, (0 + 4) / 2 = 2 and (0 - 2) / 2
  // = -1, so X2 = 20 plays no part.
  line.X2 = 20;
  Add(r, line);
  r.MakeDisplayList();
  EXPECT_DOUBLE_EQ(r.OriginX(), 5);
  EXPECT_DOUBLE_EQ(r.OriginY(), 2);
  EXPECT_DOUBLE_EQ(r.OriginZ(), -1);
}

TEST(Rot3DRecords, EmptyAndNonFiniteRecordsLeaveTheOriginAlone)
{
  // OriginX is set with automatic origin off. Turning it back on keeps 3 until a build has finite
  // records to average.
  TRot3D r(nullptr);
  r.SetAutoOrigin(false);
  r.SetOriginX(3);
  r.SetAutoOrigin(true);
  r.MakeDisplayList();
  EXPECT_DOUBLE_EQ(r.OriginX(), 3);  // no records: nothing to average
  r.AddMark(kRotNaN, 0, 0, 1);
  r.AddMark(1, kRotInf, 0, 1);
  TRot3DPoint line = Record(0, 0, 0, 3);
  line.Z2 = kRotNaN;
  Add(r, line);
  r.MakeDisplayList();
  // The NaN mark, the infinite mark and the line with a NaN end point get no entries.
  EXPECT_EQ(r.DisplayEntryCount(), 0);
  EXPECT_DOUBLE_EQ(r.OriginX(), 3);
  r.AddMark(1, 2, 3, 1);
  r.MakeDisplayList();
  EXPECT_EQ(r.DisplayEntryCount(), 1);
  // The mean is (1, 2, 3), the finite mark alone, so the three skipped records are also left out
  // of the average.
  EXPECT_DOUBLE_EQ(r.OriginX(), 1);
  EXPECT_DOUBLE_EQ(r.OriginY(), 2);
  EXPECT_DOUBLE_EQ(r.OriginZ(), 3);
}

// Scaled to 1000 across each axis, or the smallest of the three for all.
TEST(Rot3DRecords, AxesAreScaledToTheirRangeOrIsometrically)
{
  // The ranges are 10 on x and 1000 on y, giving factors 100 and 1, and the mean origin is (5,
  // 500). Record (10, 1000) becomes (5 * 100, 500 * 1) = (500, 500); in isometric mode the smaller
  // factor 1 applies to both axes, giving (5, 500). Either result is then added to the centre
  // (225, 150).
  struct Case {
    const char* what;
    bool iso;
    TPoint far;  // where the record (10, 1000, 0) lands
  } cases[] = {{"each axis its own factor", false, {225 + 500, 150 + 500}},
               {"isometric: the y range rules", true, {225 + 5, 150 + 500}}};
  for (const Case& c : cases) {
    TRot3D r(nullptr);
    PlainView(r);
    r.SetAutoOrigin(true);
    r.SetAutoScale(true);
    r.SetIsoMetric(c.iso);
    r.AddMark(0, 0, 0, 1);
    r.AddMark(10, 1000, 0, 1);
    r.MakeDisplayList();
    double dist = -1;
    // A distance of 0 shows that the record lands exactly on the expected pixel.
    EXPECT_EQ(r.FindNearestPoint(c.far.X, c.far.Y, dist, 1), 1) << c.what;
    EXPECT_DOUBLE_EQ(dist, 0) << c.what;
  }
}

TEST(Rot3DRecords, OneValueOnAnAxisKeepsFactorOne)
{
  TRot3D r(nullptr);
  PlainView(r);
  r.SetAutoScale(true);
  r.AddMark(3, 0, 0, 1);
  r.AddMark(3, 10, 0, 1);
  r.MakeDisplayList();
  // The origin stays at zero from PlainView, so (3, 10) becomes (3 * 1, 10 * 100) and lands at
  // (228, 1150).
  double dist = -1;
  // x keeps factor 1 (the range is empty); y is stretched to 1000.
  EXPECT_EQ(r.FindNearestPoint(225 + 3, 150 + 1000, dist, 1), 1);
  EXPECT_DOUBLE_EQ(dist, 0);
}

TEST(Rot3DRecords, WithoutAutoScaleThePreviousFactorsHold)
{
  TRot3D r(nullptr);
  PlainView(r);
  r.SetAutoScale(true);
  r.AddMark(0, 0, 0, 1);
  r.AddMark(100, 100, 0, 1);  // factor 10 on x and y
  r.MakeDisplayList();
  // With auto scale off, the factor 10 from the first build stays, so (20, 0) lands at 225 + 200.
  r.SetAutoScale(false);
  r.AddMark(20, 0, 0, 1);
  r.MakeDisplayList();
  double dist = -1;
  EXPECT_EQ(r.FindNearestPoint(225 + 200, 150, dist, 1), 2);
  EXPECT_DOUBLE_EQ(dist, 0);
}

// Far-off records used to wrap round in 32-bit products and land anywhere.
TEST(Rot3DRecords, HugeCoordinatesStayFarOff)
{
  // Unscaled, 1e7 and -3e12 project far beyond the screen. The test expects them to be found at
  // exactly x = 30000 and -30000 with distance 0, each on the side of its sign, while the origin
  // mark stays at the centre.
  TRot3D r(nullptr);
  PlainView(r);
  r.AddMark(0, 0, 0, 1);
  r.AddMark(1e7, 0, 0, 1);
  r.AddMark(-3e12, 0, 0, 1);
  r.MakeDisplayList();
  double dist = -1;
  EXPECT_EQ(r.FindNearestPoint(225, 150, dist, kRot3DAnyKind), 0);
  EXPECT_DOUBLE_EQ(dist, 0);
  EXPECT_EQ(r.FindNearestPoint(30000, 150, dist, kRot3DAnyKind), 1);
  EXPECT_DOUBLE_EQ(dist, 0);
  EXPECT_EQ(r.FindNearestPoint(-30000, 150, dist, kRot3DAnyKind), 2);
  EXPECT_DOUBLE_EQ(dist, 0);
}

// clRed, a fixed colour, is expected at entry 9. Each new colour takes the next entry from 16
// onward in order of first use, so RGB(i, 1, 2) sits at 15 + i.
TEST(Rot3DRecords, PaletteTakesNewColoursInOrderUpToItsLastEntry)
{
  TRot3D r(nullptr);
  r.SetDrawColor(clRed);  // one of the fixed sixteen
  r.AddMark(0, 0, 0, 1);
  for (int i = 1; i <= 17; ++i) {
    r.SetDrawColor(RGB(i, 1, 2));
    r.AddMark(i, 0, 0, 1);
  }
  r.MakeDisplayList();
  EXPECT_EQ(r.PaletteColor(9), clRed);
  for (int i = 1; i <= 16; ++i)
    EXPECT_EQ(r.PaletteColor(15 + i), RGB(i, 1, 2)) << i;
  // The seventeenth new colour has no entry of its own: it shares the last.
  EXPECT_EQ(r.PaletteColor(31), RGB(16, 1, 2));
}

TEST(Rot3DRecords, NearestPointMatchesTheKindAndTheFirstOfEqualDistances)
{
  TRot3D r(nullptr);
  PlainView(r);
  r.AddMark(10, 0, 0, 1);                // 0: a mark at (235, 150)
  Add(r, Record(10, 0, 0, 2));           // 1: a line to the same place
  Add(r, Record(-20, 0, 0, 4));          // 2: a move to (205, 150)
  r.AddMark(50, 50, 0, 1);               // 3: a mark at (275, 200)
  r.MakeDisplayList();
  // At (236, 150) the mark and the line to the same place are both 1 away, and the lower index
  // wins. With kind 1, the move at distance 5 is passed over for the mark 35 away. With no record
  // of kind 3, the result is -1 and the distance is the square root of the largest double.
  struct Case {
    int x, y;
    std::uint8_t kind;
    int expected;
    double dist;
  } cases[] = {
      {236, 150, kRot3DAnyKind, 0, 1},  // the mark comes first
      {236, 150, 2, 1, 1},
      {200, 150, kRot3DAnyKind, 2, 5},
      {200, 150, 1, 0, 35},
      {275, 196, 1, 3, 4},
      {0, 0, 3, -1, std::sqrt(std::numeric_limits<double>::max())},
  };
  for (const Case& c : cases) {
    double dist = -1;
    EXPECT_EQ(r.FindNearestPoint(c.x, c.y, dist, c.kind), c.expected) << c.x << "," << c.y << " kind " << int(c.kind);
    EXPECT_DOUBLE_EQ(dist, c.dist);
  }
}

// ---- Mouse ---------------------------------------------------------------------------

struct DragResult {
  double x, y, z;
  int centX, centY;
  double magnification;
};

// Sets angles (10, 20, 30) and magnification 1 (D 4000), moves the pointer to the start with no
// button, presses, drags with the button held and releases with none, then returns the view state.
DragResult DragRot(TMouseActMode mode, bool threeAxes, TMouseButton button, TPoint from, TPoint to)
{
  TRot3D r(nullptr);
  r.SetMouseAction(mode);
  r.SetMouseRot3Axes(threeAxes);
  r.SetViewAngles(10, 20, 30);
  r.SetMagnification(1);
  const TShiftState held = button == mbLeft ? ssLeft : ssRight;
  r.HandleMouseMove(0, from.X, from.Y);
  r.HandleMouseDown(button, held, from.X, from.Y);
  r.HandleMouseMove(held, to.X, to.Y);
  r.HandleMouseUp(button, 0, to.X, to.Y);
  return {r.ViewAngleX(), r.ViewAngleY(), r.ViewAngleZ(), r.CentX(), r.CentY(), r.Magnification()};
}

TEST(Rot3DMouse, DragsTurnZoomAndShiftTheView)
{
  // In three-axis rotation, the vertical move of 30 turns x by -36 to -26, and the horizontal move
  // of 45 turns y by 36 plus a full turn to 416, leaving z at 30. A drag ending at x 460, past the
  // 450 width, changes nothing. Pan moves the centre by the whole drag to (225 + 700, 150 - 10),
  // beyond the width that SetCentX clamps to.
  struct Case {
    const char* what;
    TMouseActMode mode;
    bool threeAxes;
    TMouseButton button;
    TPoint from, to;
    DragResult expected;
  } cases[] = {
      // x: 10 + (300 + 180 - 150) * 360 / 300 = 406; z: 30 + (200 - 245) * 360 / 450 = -6.
      {"rotate x and z", maRotate, false, mbLeft, {200, 150}, {245, 180}, {406, 20, -6, 225, 150, 1}},
      {"rotate x and y", maRotate, true, mbLeft, {200, 150}, {245, 180}, {-26, 416, 30, 225, 150, 1}},
      {"rotate stops outside", maRotate, false, mbLeft, {200, 150}, {460, 180}, {10, 20, 30, 225, 150, 1}},
      {"rotate takes no right button", maRotate, false, mbRight, {200, 150}, {245, 180}, {10, 20, 30, 225, 150, 1}},
      // 1 + 4.9 * 60 / 300 = 1.98, held as D = nint(4000 / 1.98) = 2020.
      {"zoom", maZoom, false, mbLeft, {200, 150}, {200, 90}, {10, 20, 30, 225, 150, 4000.0 / 2020}},
      {"zoom clamps", maZoom, false, mbLeft, {200, 290}, {200, -200}, {10, 20, 30, 225, 150, 5}},
      {"pan leaves the control", maPan, false, mbLeft, {200, 150}, {900, 140}, {10, 20, 30, 925, 140, 1}},
      {"right zooms in rotate-and-zoom", maRotAndZoom, false, mbRight, {200, 150}, {200, 90},
       {10, 20, 30, 225, 150, 4000.0 / 2020}},
      {"left rotates in rotate-and-zoom", maRotAndZoom, false, mbLeft, {200, 150}, {245, 180},
       {406, 20, -6, 225, 150, 1}},
      {"none", maNone, false, mbLeft, {200, 150}, {245, 180}, {10, 20, 30, 225, 150, 1}},
  };
  for (const Case& c : cases) {
    const DragResult d = DragRot(c.mode, c.threeAxes, c.button, c.from, c.to);
    EXPECT_DOUBLE_EQ(d.x, c.expected.x) << c.what;
    EXPECT_DOUBLE_EQ(d.y, c.expected.y) << c.what;
    EXPECT_DOUBLE_EQ(d.z, c.expected.z) << c.what;
    EXPECT_EQ(d.centX, c.expected.centX) << c.what;
    EXPECT_EQ(d.centY, c.expected.centY) << c.what;
    EXPECT_DOUBLE_EQ(d.magnification, c.expected.magnification) << c.what;
  }
}

TEST(Rot3DMouse, ADragTurnsTheMatrixWithTheAngles)
{
  // The matrix is rebuilt during the move, before any release. A turn of (100 - 55) * 360 / 450 =
  // 36 degrees on z gives cos 809 and -sin -588 in the first row, and the full 360 on x leaves
  // entry (2, 2) at 1000.
  TRot3D r(nullptr);
  r.SetViewAngles(0, 0, 0);
  r.HandleMouseDown(mbLeft, ssLeft, 100, 100);
  r.HandleMouseMove(ssLeft, 55, 100);  // z turns by 36 degrees, x by a full turn
  EXPECT_EQ(r.RotMatrix(0, 0), 809);
  EXPECT_EQ(r.RotMatrix(0, 1), -588);
  EXPECT_EQ(r.RotMatrix(2, 2), 1000);
}

}  // namespace

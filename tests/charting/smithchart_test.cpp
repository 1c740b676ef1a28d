#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

using namespace vrk;

namespace {

constexpr TColor kDark = 0xA7A7A7;
constexpr TColor kLight = 0xDBDBDB;
constexpr TColor kDiagram = 0xF8E8E8;

class TestSmith : public TSmithChart {
public:
  using TSmithChart::TSmithChart;
  using TSmithChart::DrawBackground;
  using TCustomDAdive::WorldToScreenF;
};

// A square data area of `side` pixels showing -1.2..1.2 on both axes, so the
// unit circle spans side / 1.2 pixels.
std::unique_ptr<TestSmith> MakeSmith(int side = 240)
{
  auto chart = std::make_unique<TestSmith>(nullptr);
  chart->SetBounds(0, 0, side + chart->MarginLeft() + chart->MarginRight(),
                   side + chart->MarginTop() + chart->MarginBottom());
  chart->SetRange(-1.2, -1.2, 1.2, 1.2);
  chart->Font()->SetColor(clRed);
  chart->ShowItems();
  return chart;
}

// Data-bitmap pixel of a world point of layer 1.
TPoint DataPixel(const TestSmith& chart, double x, double y)
{
  int px = 0, py = 0;
  chart.WorldToScreen(x, y, px, py);
  return {px - chart.MarginLeft(), py - chart.MarginTop()};
}

// Pixels of the colour within `radius` of the point (a square box).
int CountNear(const TestSmith& chart, TPoint p, TColor color, int radius)
{
  int n = 0;
  TCanvas& canvas = *chart.DataBitmap()->Canvas();
  for (int x = p.X - radius; x <= p.X + radius; ++x)
    for (int y = p.Y - radius; y <= p.Y + radius; ++y)
      if (x >= 0 && y >= 0 && x < chart.DataBitmap()->Width() && y < chart.DataBitmap()->Height() &&
          canvas.Pixels(x, y) == color)
        ++n;
  return n;
}

bool HasNear(const TestSmith& chart, double x, double y, TColor color, int radius = 1)
{
  return CountNear(chart, DataPixel(chart, x, y), color, radius) > 0;
}

// Where a reactance label of value x sits: 10 pixels outside the unit circle.
TPoint ReactanceLabel(const TestSmith& chart, double x, bool upper)
{
  const double w = 1 / x;
  const double u = (1 - w * w) / (1 + w * w);
  const double v = 2 * w / (1 + w * w) * (upper ? 1 : -1);
  const TPoint p = DataPixel(chart, u, v);
  const TPoint c = DataPixel(chart, 0, 0);
  const double len = std::hypot(p.X - c.X, p.Y - c.Y);
  return {p.X + static_cast<int>(std::lround(10 * (p.X - c.X) / len)),
          p.Y + static_cast<int>(std::lround(10 * (p.Y - c.Y) / len))};
}

}  // namespace

TEST(SmithChart, Defaults)
{
  TSmithChart chart(nullptr);
  EXPECT_TRUE(chart.Isometric());
  EXPECT_EQ(chart.GridStyle(), gsPoints);
  EXPECT_EQ(chart.GridDx(), 0);
  EXPECT_EQ(chart.GridDy(), 0);
  EXPECT_EQ(chart.GridColorLight(), kLight);
  EXPECT_EQ(chart.GridColorDark(), kDark);
  EXPECT_EQ(chart.DiagramColor(), kDiagram);
  EXPECT_DOUBLE_EQ(chart.RangeXLow(), -1.2);
  EXPECT_DOUBLE_EQ(chart.RangeXHigh(), 1.2);
  EXPECT_DOUBLE_EQ(chart.RangeYLow(), -1.2);
  EXPECT_FALSE(chart.RepaintSuspended());
  EXPECT_EQ(chart.CrossHair(), chart.CrossHair(1));
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    EXPECT_FALSE(chart.LayerXProps(n)->Visible()) << n;
    EXPECT_FALSE(chart.LayerYProps(n)->Visible()) << n;
  }
}

TEST(SmithChart, ConversionsToImpedance)
{
  const double kMax = 1.7e38;
  struct Case {
    double u, v, resistance, reactance;
  };
  const Case cases[] = {
      {0, 0, 1, 0},        // matched load
      {0, 1, 0, 1},        // pure inductance
      {0, -1, 0, -1},      // pure capacitance
      {-1, 0, 0, 0},       // short circuit
      {1.0 / 3, 0, 2, 0},  // r = 2 crosses the axis at 1/3
      {0.6, 0.8, 0, 2},    // on the unit circle: lossless
      {1, 0, kMax, kMax},  // open circuit
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TSmithChart::ReflToResistance(c.u, c.v), c.resistance, 1e-12 * std::max(1.0, c.resistance))
        << c.u << " " << c.v;
    EXPECT_NEAR(TSmithChart::ReflToReactance(c.u, c.v), c.reactance, 1e-12 * std::max(1.0, c.reactance))
        << c.u << " " << c.v;
  }
}

TEST(SmithChart, UnitCircleAndAxis)
{
  auto chart = MakeSmith();
  // 100 pixels per unit, origin at pixel (120, 120).
  EXPECT_EQ(DataPixel(*chart, 0, 0), (TPoint{120, 120}));
  EXPECT_EQ(DataPixel(*chart, 1, 1), (TPoint{220, 20}));
  for (const double angle : {0.7, 1.9, 2.6, 4.0, 5.2})
    EXPECT_TRUE(HasNear(*chart, std::cos(angle), std::sin(angle), kDark)) << angle;
  // Clear of the resistance labels and circles crossing the axis.
  for (const double x : {-0.85, -0.5, 0.15, 0.55})
    EXPECT_TRUE(HasNear(*chart, x, 0, kDark, 0)) << x;
  // Filled inside, the chart colour outside.
  EXPECT_TRUE(HasNear(*chart, -0.55, 0.45, kDiagram, 0));
  EXPECT_EQ(CountNear(*chart, DataPixel(*chart, 1.1, 1.1), kDiagram, 3), 0);
  EXPECT_TRUE(HasNear(*chart, 1.1, 1.1, clWhite, 0));
}

TEST(SmithChart, ResistanceAndReactanceCircles)
{
  auto chart = MakeSmith();
  struct Case {
    const char* what;
    double x, y;
    TColor color;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      // r = 1: centre 0.5, radius 0.5.
      {"r=1 top", 0.5, 0.5, kDark},
      {"r=1 bottom", 0.5, -0.5, kDark},
      // r = 0.3: centre 0.3/1.3, radius 1/1.3, light.
      {"r=0.3 top", 0.3 / 1.3, 1 / 1.3, kLight},
      {"r=0.3 bottom", 0.3 / 1.3, -1 / 1.3, kLight},
      // r = 2: centre 2/3, radius 1/3.
      {"r=2 top", 2.0 / 3, 1.0 / 3, kDark},
      // x = 1: centre (1, 1), radius 1, inside the unit circle.
      {"x=1 upper", 1 - s, 1 - s, kDark},
      {"x=-1 lower", 1 - s, s - 1, kDark},
      // x = 2: centre (1, 0.5), radius 0.5.
      {"x=2 upper", 1 - 0.5 * s, 0.5 - 0.5 * s, kDark},
      // x = 0.4: centre (1, 2.5), radius 2.5, light; 0.5 rad from straight down.
      {"x=0.4 upper", 1 - 2.5 * std::sin(0.5), 2.5 - 2.5 * std::cos(0.5), kLight},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(HasNear(*chart, c.x, c.y, c.color)) << c.what;
  // The reactance arcs end inside the diagram: x = 1's circle goes on
  // outside the unit circle at (1.2, 1 - sqrt(0.96)) but is not drawn there.
  EXPECT_FALSE(HasNear(*chart, 1.19, 1 - std::sqrt(1 - 0.19 * 0.19), kDark, 0));
}

TEST(SmithChart, ColourWritersRepaint)
{
  auto chart = MakeSmith();
  chart->SetGridColorDark(clBlue);
  EXPECT_TRUE(HasNear(*chart, 0, 1, clBlue));
  chart->SetGridColorLight(clLime);
  EXPECT_TRUE(HasNear(*chart, 0.3 / 1.3, 1 / 1.3, clLime));
  chart->SetDiagramColor(clYellow);
  EXPECT_TRUE(HasNear(*chart, -0.55, 0.45, clYellow, 0));
}

TEST(SmithChart, LabelDensityFollowsDiagramSize)
{
  struct Case {
    int side;      // data area; the diagram is side / 1.2 across
    double value;  // a reactance value
    bool shown;
  };
  const Case cases[] = {
      {240, 0.2, true},  {240, 0.7, false},  {240, 0.1, false},  // 200 pixels: density 1
      {240, 1, true},                                             // straight above and below the centre
      {480, 0.7, true},  {480, 1.5, true},   {480, 0.1, false},  // 400 pixels: density 2
      {1200, 0.1, true}, {1200, 0.6, true},  {1200, 0.9, true},  // 1000 pixels: density 5
  };
  for (const Case& c : cases) {
    auto chart = MakeSmith(c.side);
    for (const bool upper : {true, false}) {
      const int red = CountNear(*chart, ReactanceLabel(*chart, c.value, upper), clRed, 3);
      EXPECT_EQ(red > 0, c.shown) << c.side << " " << c.value << " " << upper;
    }
  }
}

TEST(SmithChart, ResistanceLabelsShowDecimalsOnlyWhenNeeded)
{
  auto chart = MakeSmith(480);
  TCanvas& canvas = *chart->DataBitmap()->Canvas();
  canvas.SetFont(chart->Font());
  // The red extent around the label, short of its neighbours 1.5 and 0.7.
  const auto extent = [&](double crossing) {
    const TPoint p = DataPixel(*chart, crossing, 0);
    int lo = p.X, hi = p.X - 1;
    for (int x = p.X - 14; x <= p.X + 14; ++x)
      for (int y = p.Y - 8; y <= p.Y + 8; ++y)
        if (canvas.Pixels(x, y) == clRed) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return hi - lo + 1;
  };
  const int whole = extent(1.0 / 3);  // r = 2
  EXPECT_GT(whole, 0);
  EXPECT_LE(whole, canvas.TextWidth("2"));
  const int half = extent(-1.0 / 3);  // r = 0.5
  EXPECT_GT(half, canvas.TextWidth("2"));
  EXPECT_LE(half, canvas.TextWidth("0.5"));
}

TEST(SmithChart, ItemsAtReflectionCoefficients)
{
  auto chart = MakeSmith();
  chart->SetDataColor(clRed);
  chart->Font()->SetColor(clBlack);
  chart->AddMark(0.5, 0.5, 1);
  chart->AddMark(-0.3, -0.6, 1);
  chart->ShowItems();
  EXPECT_TRUE(HasNear(*chart, 0.5, 0.5, clRed, 3));
  EXPECT_TRUE(HasNear(*chart, -0.3, -0.6, clRed, 3));
  EXPECT_FALSE(HasNear(*chart, 0.5, -0.5, clRed, 3));
  chart->RemoveLastItem();
  chart->ShowItems();
  EXPECT_FALSE(HasNear(*chart, -0.3, -0.6, clRed, 3));
  EXPECT_EQ(chart->NumItems(), 1);
}

TEST(SmithChart, RangeWritersKeepTheDiagramCircular)
{
  auto chart = MakeSmith();  // square data area
  chart->SetRangeXLow(-2);
  EXPECT_DOUBLE_EQ(chart->RangeXLow(), -2);
  EXPECT_NEAR(chart->RangeYHigh() - chart->RangeYLow(), 3.2, 1e-9);
  EXPECT_FALSE(chart->RepaintSuspended());
  chart->SetRangeXHigh(2);
  EXPECT_NEAR(chart->RangeYHigh() - chart->RangeYLow(), 4, 1e-9);
  chart->SetRangeYLow(-3);
  EXPECT_DOUBLE_EQ(chart->RangeYLow(), -3);
  EXPECT_NEAR(chart->RangeYHigh(), 1, 1e-9);
  chart->CenterRanges();
  EXPECT_NEAR(chart->RangeXLow(), -2, 1e-9);
  EXPECT_NEAR(chart->RangeYLow(), -2, 1e-9);
  EXPECT_NEAR(chart->RangeYHigh(), 2, 1e-9);
  // One unit is as many pixels across as up.
  const TPoint o = DataPixel(*chart, 0, 0);
  const TPoint e = DataPixel(*chart, 1, 1);
  EXPECT_EQ(e.X - o.X, o.Y - e.Y);
}

TEST(SmithChart, ANewSizeKeepsTheMiddleAndShowsWhatWasShown)
{
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"wider", 700, 300}, {"taller", 300, 700}, {"both larger", 600, 600}, {"smaller", 200, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chart = MakeSmith();
    chart->SetRange(-1.1, -1.1, 1.1, 1.1);
    chart->CenterRanges();
    const double xSpan = chart->RangeXHigh() - chart->RangeXLow();
    const double ySpan = chart->RangeYHigh() - chart->RangeYLow();
    chart->SetBounds(0, 0, c.width, c.height);
    EXPECT_NEAR(chart->RangeXLow() + chart->RangeXHigh(), 0, 1e-9);
    EXPECT_NEAR(chart->RangeYLow() + chart->RangeYHigh(), 0, 0.02);
    EXPECT_GE(chart->RangeXHigh() - chart->RangeXLow(), xSpan - 1e-9);
    EXPECT_GE(chart->RangeYHigh() - chart->RangeYLow(), ySpan - 0.02);
    // Still circular: as many pixels per unit along y as along x.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    chart->WorldToScreen(0, 0, x0, y0);
    chart->WorldToScreen(1, 1, x1, y1);
    EXPECT_NEAR(x1 - x0, y0 - y1, 1);
  }
}

TEST(SmithChart, AChartSizedAfterItsCreationShowsTheWholeUnitDisc)
{
  // Created at its default size, whose shape cuts the default view, then
  // given its size: the disc whole and in the middle, at every size after.
  TSmithChart chart(nullptr);
  const int sizes[][2] = {{300, 300}, {700, 300}, {300, 700}, {300, 300}};
  double first[4] = {};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    chart.SetBounds(0, 0, w, h);
    EXPECT_LE(chart.RangeXLow(), -1.2 + 1e-9);
    EXPECT_GE(chart.RangeXHigh(), 1.2 - 1e-9);
    EXPECT_LE(chart.RangeYLow(), -1.2 + 0.02);
    EXPECT_GE(chart.RangeYHigh(), 1.2 - 0.02);
    EXPECT_NEAR(chart.RangeXLow() + chart.RangeXHigh(), 0, 1e-9);
    EXPECT_NEAR(chart.RangeYLow() + chart.RangeYHigh(), 0, 0.02);
    if (w == 300 && h == 300 && first[2] == 0) {
      first[0] = chart.RangeXLow(), first[1] = chart.RangeYLow();
      first[2] = chart.RangeXHigh(), first[3] = chart.RangeYHigh();
    }
  }
  // Back at the first size: the same view, not one drifted by the others.
  EXPECT_NEAR(chart.RangeXLow(), first[0], 1e-9);
  EXPECT_NEAR(chart.RangeYLow(), first[1], 1e-9);
  EXPECT_NEAR(chart.RangeXHigh(), first[2], 1e-9);
  EXPECT_NEAR(chart.RangeYHigh(), first[3], 1e-9);
  // A zoom is a view of its own, kept by the next size.
  chart.SetRange(0, 0, 0.5, 0.5);
  const double yMiddle = chart.RangeYLow() + chart.RangeYHigh();
  chart.SetBounds(0, 0, 600, 300);
  EXPECT_NEAR(chart.RangeXLow() + chart.RangeXHigh(), 0.5, 1e-9);
  EXPECT_NEAR(chart.RangeYLow() + chart.RangeYHigh(), yMiddle, 0.02);
}

TEST(SmithChart, OddRangesNeverBreakAPaint)
{
  struct Case {
    double xLow, yLow, xHigh, yHigh;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {-1e-12, -1e-12, 1e-12, 1e-12},  // the diagram far larger than the canvas
      {-1e300, -1e300, 1e300, 1e300},  // the diagram a single pixel
      {1.2, 1.2, -1.2, -1.2},          // reversed
      {0.999, -1e-9, 1.001, 1e-9},     // zoomed into the open-circuit point
      {5, 5, 6, 6},                    // the diagram out of view
      {-inf, -inf, inf, inf},
  };
  for (const bool smooth : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(smooth ? "smooth" : "exact");
      auto chart = MakeSmith();
      chart->SetSmooth(smooth);
      chart->SetRange(c.xLow, c.yLow, c.xHigh, c.yHigh);
      chart->AddMark(0, 0, 1);
      chart->AddMark(std::nan(""), inf, 1);
      chart->AddText(-inf, 1e300, 12, "far");
      chart->ShowItems();
      chart->Repaint();
      TBitmap other(400, 300);
      chart->DrawBackground(*other.Canvas(), 10, 10);
    }
  // The smallest control the chart allows.
  auto tiny = MakeSmith(1);
  tiny->Repaint();
  EXPECT_GT(tiny->DataBitmap()->Width(), 0);
}

namespace {

// RMS distance, in device pixels, between the drawn unit circle and the true
// one: along rays clear of the arcs that end on it, the ink-weighted mean
// radius of the pixels near the circle.
double UnitCircleError(double ratio, bool smooth)
{
  auto chart = MakeSmith(241);
  chart->SetChartColor(clWhite);
  chart->SetDiagramColor(clWhite);
  chart->SetGridColorLight(clWhite);
  chart->SetGridColorDark(clBlack);
  chart->Font()->SetColor(clWhite);
  chart->ControlBitmap()->SetDevicePixelRatio(ratio);
  chart->SetSmooth(smooth);
  chart->SetRange(-1.17, -1.23, 1.23, 1.17);  // the centre off the pixel grid
  chart->ShowItems();
  chart->Repaint();
  const TBitmap& data = *chart->DataBitmap();
  double cx = 0, cy = 0, ux = 0, uy = 0;
  chart->WorldToScreenF(1, 0, 0, cx, cy);
  chart->WorldToScreenF(1, 1, 0, ux, uy);
  // Device pixels; a whole canvas position lies at the centre of its pixel.
  const double radius = (ux - cx) * ratio;
  cx = (cx - chart->MarginLeft()) * ratio + ratio / 2;
  cy = (cy - chart->MarginTop()) * ratio + ratio / 2;
  const int cols = static_cast<int>(std::lround(data.Width() * ratio));
  const int rows = static_cast<int>(std::lround(data.Height() * ratio));
  double sum = 0;
  int n = 0;
  for (const double degrees : {105.0, 114.0, 122.0, 141.0, -105.0, -114.0, -122.0, -141.0}) {
    const double a = degrees * std::numbers::pi / 180;
    double ink = 0, moment = 0;
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        const double dx = col + 0.5 - cx, dy = row + 0.5 - cy;
        const double r = std::hypot(dx, dy);
        if (std::abs(r - radius) > 3 * ratio || std::abs(std::remainder(std::atan2(-dy, dx) - a, 2 * std::numbers::pi)) > 0.03)
          continue;
        const std::uint8_t* px = data.ScanLine(row) + 4 * col;
        const double w = (765.0 - px[0] - px[1] - px[2]) / 765.0;
        ink += w;
        moment += w * r;
      }
    EXPECT_GT(ink, 0) << degrees;
    if (ink > 0) {
      sum += std::pow(moment / ink - radius, 2);
      ++n;
    }
  }
  return n > 0 ? std::sqrt(sum / n) : 1e9;
}

}  // namespace

// With Smooth the grid's circles keep their true centres and radii at any ratio.
TEST(SmithChart, SmoothCirclesLieOnTheirTruePositions)
{
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    EXPECT_LT(UnitCircleError(ratio, true), 0.1);
  }
  // Whole pixels, with the exact rules' box, miss by about half a pixel.
  EXPECT_GT(UnitCircleError(1.0, false), 0.2);
}

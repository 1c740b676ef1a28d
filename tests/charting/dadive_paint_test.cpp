#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Opens the protected drawing steps to the tests.
class TestChart : public TDAdive {
public:
  using TDAdive::TDAdive;
  using TCustomDAdive::DrawBackground;
  using TCustomDAdive::DrawItems;
  using TCustomDAdive::WorldToScreenF;
};

// Data area 100 x 100 pixels from control pixel (50, 20); layer 1 spans 0..100
// on both axes, so world (x, y) is pixel (x, 100 - y) of the data bitmap.
std::unique_ptr<TestChart> MakeTestChart(int dataWidth = 100)
{
  auto chart = std::make_unique<TestChart>(nullptr);
  chart->SetBounds(0, 0, 70 + dataWidth, 160);
  chart->SetRange(1, 0, 0, dataWidth, 100);
  return chart;
}

TColor At(TestChart& chart, int col, int row) { return chart.DataBitmap()->Canvas()->Pixels(col, row); }

// Columns of one row (or rows of one column) that hold the colour.
std::vector<int> RowRun(TestChart& chart, int row, TColor color)
{
  std::vector<int> cols;
  for (int c = 0; c < chart.DataBitmap()->Width(); ++c)
    if (At(chart, c, row) == color)
      cols.push_back(c);
  return cols;
}

std::vector<int> ColumnRun(TestChart& chart, int col, TColor color)
{
  std::vector<int> rows;
  for (int r = 0; r < chart.DataBitmap()->Height(); ++r)
    if (At(chart, col, r) == color)
      rows.push_back(r);
  return rows;
}

std::vector<int> Range(int from, int to)
{
  std::vector<int> v;
  for (int i = from; i <= to; ++i)
    v.push_back(i);
  return v;
}

TRect BoundsOf(TestChart& chart, TColor color)
{
  TRect r{1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < chart.DataBitmap()->Height(); ++y)
    for (int x = 0; x < chart.DataBitmap()->Width(); ++x)
      if (At(chart, x, y) == color) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x);
        r.Bottom = std::max(r.Bottom, y);
      }
  return r;  // inclusive
}

int Count(TestChart& chart, TColor color, const TRect& area)
{
  int n = 0;
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      if (At(chart, x, y) == color)
        ++n;
  return n;
}

}  // namespace

// ---- Data bitmap, frame and background -------------------------------------------

TEST(DAdiveRender, DataBitmapFrameAndCopy)
{
  auto chart = MakeTestChart();
  chart->SetChartColor(clYellow);
  chart->SetChartFrameColor(clNavy);
  chart->ShowItems();
  ASSERT_EQ(chart->DataBitmap()->Width(), 101);
  ASSERT_EQ(chart->DataBitmap()->Height(), 101);
  EXPECT_EQ(RowRun(*chart, 0, clNavy), Range(0, 100));
  EXPECT_EQ(RowRun(*chart, 100, clNavy), Range(0, 100));
  EXPECT_EQ(ColumnRun(*chart, 0, clNavy), Range(0, 100));
  EXPECT_EQ(ColumnRun(*chart, 100, clNavy), Range(0, 100));
  EXPECT_EQ(At(*chart, 50, 50), clYellow);
  // The data bitmap lands on the control at the margins.
  TCanvas& screen = *chart->ControlBitmap()->Canvas();
  EXPECT_EQ(screen.Pixels(50, 20), clNavy);
  EXPECT_EQ(screen.Pixels(100, 70), clYellow);
  EXPECT_EQ(screen.Pixels(150, 120), clNavy);
}

// At device pixel ratio 2 the chart draws every bitmap at twice its size in
// the same coordinates: the frame and a one-pixel line cover two device
// pixels, and pixels read back where they did at ratio 1.
TEST(DAdiveRender, AtRatioTwoTheBitmapsDoubleAndThinLinesCoverTwoDevicePixels)
{
  auto lined = [](double ratio) {
    auto chart = MakeTestChart();
    chart->SetChartColor(clYellow);
    chart->SetChartFrameColor(clNavy);
    chart->ControlBitmap()->SetDevicePixelRatio(ratio);
    chart->SetDataColor(clRed);
    chart->MoveTo(10, 40);
    chart->DrawTo(90, 40);
    chart->ShowItems();
    return chart;
  };
  auto one = lined(1.0);
  auto chart = lined(2.0);
  TBitmap& control = *chart->ControlBitmap();
  ASSERT_EQ(control.Width(), 170);
  ASSERT_EQ(control.BytesPerLine(), 4 * 340);  // 32-bit pixels, twice as many per row
  EXPECT_EQ(chart->DataBitmap()->DevicePixelRatio(), 2.0);
  EXPECT_EQ(RowRun(*chart, 0, clNavy), Range(0, 100));
  EXPECT_EQ(ColumnRun(*chart, 100, clNavy), Range(0, 100));
  ASSERT_FALSE(RowRun(*one, 60, clRed).empty());
  EXPECT_EQ(RowRun(*chart, 60, clRed), RowRun(*one, 60, clRed));
  TCanvas& screen = *control.Canvas();
  EXPECT_EQ(screen.Pixels(50, 20), clNavy);
  EXPECT_EQ(screen.Pixels(100, 70), clYellow);
  EXPECT_EQ(screen.Pixels(70, 80), clRed);
  // Device rows 160 and 161 hold the line (control row 80), 159 and 162 do not.
  auto deviceRed = [&](int row) {
    const auto* px = reinterpret_cast<const std::uint32_t*>(control.ScanLine(row));
    return (px[140] & 0xFFFFFFu) == 0xFF0000u;
  };
  EXPECT_FALSE(deviceRed(159));
  EXPECT_TRUE(deviceRed(160));
  EXPECT_TRUE(deviceRed(161));
  EXPECT_FALSE(deviceRed(162));
}

TEST(DAdiveRender, SmoothDrawingBlendsSlantedLinesAndIsOffByDefault)
{
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth);
    auto chart = MakeTestChart();
    EXPECT_FALSE(chart->Smooth());
    chart->SetSmooth(smooth);
    chart->SetChartColor(clWhite);
    chart->SetDataColor(clBlack);
    chart->MoveTo(5, 5);
    chart->DrawTo(95, 60);
    chart->ShowItems();
    int blended = 0;
    for (int y = 1; y < 100; ++y)
      for (int x = 1; x < 100; ++x) {
        const TColor c = At(*chart, x, y);
        blended += c != clWhite && c != clBlack;
      }
    EXPECT_EQ(blended > 0, smooth);
  }
}

// With Smooth at a whole ratio the data area's frame is as crisp as without:
// each device pixel of its ring the frame colour, corners included, and none
// of its colour bleeding inwards. A smooth stroke of it rounds three corners
// and leaves a notch where it starts and ends.
TEST(DAdiveRender, SmoothFrameIsSolidWithSquareCorners)
{
  for (const double ratio : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(ratio);
    auto chart = MakeTestChart();
    chart->SetSmooth(true);
    chart->SetChartColor(clYellow);
    chart->SetChartFrameColor(clNavy);
    chart->ControlBitmap()->SetDevicePixelRatio(ratio);
    chart->ShowItems();
    const TBitmap& data = *chart->DataBitmap();
    const int side = static_cast<int>(101 * ratio), ring = static_cast<int>(ratio);
    int wrongRing = 0, wrongInside = 0;
    for (int y = 0; y < side; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data.ScanLine(y));
      for (int x = 0; x < side; ++x) {
        const std::uint32_t rgb = row[x] & 0xFFFFFFu;
        const int edge = std::min({x, y, side - 1 - x, side - 1 - y});
        if (edge < ring)
          wrongRing += rgb != 0x000080u;
        else if (edge < 2 * ring)
          wrongInside += rgb != 0xFFFF00u;
      }
    }
    EXPECT_EQ(wrongRing, 0);
    EXPECT_EQ(wrongInside, 0);
  }
}

// Without Smooth the data area's frame is the thin outline a canvas draws
// through its corners, at every ratio, size, colour and pixel format: the
// same picture as a bitmap filled with the chart colour and outlined.
TEST(DAdiveRender, FrameIsTheCanvasOutlineWithoutSmooth)
{
  struct Case {
    int dataWidth;
    double ratio;
    TPixelFormat format;
    TColor chart, frame;
  };
  const Case cases[] = {
      {100, 1, pfDevice, clWhite, clBlack},  {100, 2, pfDevice, clYellow, clNavy},
      {37, 3, pfDevice, clAqua, clRed},      {1, 2, pfDevice, clWhite, clGreen},
      {2, 1, pfDevice, clSilver, clPurple},  {64, 1.5, pfDevice, clWhite, clBlack},
      {100, 2, pf24bit, clYellow, clNavy},   {50, 2, pf8bit, clWhite, clRed},
      {100, 4, pf32bit, TColor{0x123456}, TColor{0xFEDCBA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataWidth << " px, ratio " << c.ratio << ", format " << c.format);
    auto chart = MakeTestChart(c.dataWidth);
    chart->SetChartColor(c.chart);
    chart->SetChartFrameColor(c.frame);
    chart->ControlBitmap()->SetPixelFormat(c.format);
    chart->ControlBitmap()->SetDevicePixelRatio(c.ratio);
    chart->Repaint();
    const TBitmap& data = *chart->DataBitmap();
    const int a = data.Width() - 1, b = data.Height() - 1;
    TBitmap want;
    want.SetPixelFormat(data.PixelFormat());
    want.SetDevicePixelRatio(c.ratio);
    want.SetSize(a + 1, b + 1);
    TCanvas& canvas = *want.Canvas();
    canvas.Brush()->SetColor(c.chart);
    canvas.FillRect(Rect(0, 0, a + 1, b + 1));
    canvas.Pen()->SetColor(c.frame);
    canvas.Polyline({{0, 0}, {a, 0}, {a, b}, {0, b}, {0, 0}});
    ASSERT_EQ(data.BytesPerLine(), want.BytesPerLine());
    const int rows = static_cast<int>(std::lround((b + 1) * c.ratio));
    int wrong = 0;
    for (int y = 0; y < rows; ++y)
      for (int i = 0; i < data.BytesPerLine(); ++i)
        wrong += data.ScanLine(y)[i] != want.ScanLine(y)[i];
    EXPECT_EQ(wrong, 0);
  }
}

// Solid grid lines and the frame have the pixels the canvas walks for them.
// A merging pen draws the walked lines: over a black chart, under a white
// frame, what it merges is what a copying pen writes.
TEST(DAdiveRender, SolidGridIsTheCanvasLines)
{
  for (const GridStyleType style : {gsLines, gsVertLines, gsHorizLines}) {
    for (const double ratio : {1.0, 2.0, 3.0}) {
      SCOPED_TRACE(testing::Message() << "grid style " << static_cast<int>(style) << ", ratio " << ratio);
      auto chart = MakeTestChart(90);
      chart->SetChartColor(clBlack);
      chart->SetChartFrameColor(clWhite);
      chart->SetGridStyle(style);
      chart->SetGridColor(clGray);
      chart->ControlBitmap()->SetDevicePixelRatio(ratio);
      chart->Repaint();
      const int w = chart->DataBitmap()->Width(), h = chart->DataBitmap()->Height();
      std::string drawn[2];
      for (const TPenMode mode : {pmCopy, pmMerge}) {
        TBitmap b;
        b.SetPixelFormat(pf32bit);
        b.SetDevicePixelRatio(ratio);
        b.SetSize(w, h);
        b.Canvas()->Brush()->SetColor(clBlack);
        b.Canvas()->FillRect(Rect(0, 0, w, h));
        b.Canvas()->Pen()->SetMode(mode);
        chart->DrawItems(*b.Canvas(), 0, 0, false, false);
        std::string& bytes = drawn[mode == pmCopy ? 0 : 1];
        for (int y = 0; y < static_cast<int>(std::lround(h * ratio)); ++y)
          bytes.append(reinterpret_cast<const char*>(b.ScanLine(y)), static_cast<std::size_t>(b.BytesPerLine()));
      }
      EXPECT_EQ(drawn[0], drawn[1]);
      // The grid is there to compare.
      int grid = 0;
      for (std::size_t i = 0; i + 4 <= drawn[0].size(); i += 4)
        grid += (*reinterpret_cast<const std::uint32_t*>(drawn[0].data() + i) & 0xFFFFFFu) == 0x808080u;
      EXPECT_GT(grid, 0);
    }
  }
}

TEST(DAdiveRender, ControlFrameShadowAndCaption)
{
  auto chart = MakeTestChart();
  chart->SetWindColor(clSilver);
  chart->SetShadowWidth(6);
  chart->SetShadowColor(clGray);
  chart->SetShadowBakColor(clAqua);
  chart->Font()->SetColor(clRed);
  chart->SetCaption("Caption");
  chart->Repaint();
  TCanvas& screen = *chart->ControlBitmap()->Canvas();
  const int w = chart->Width();
  const int h = chart->Height();
  EXPECT_EQ(screen.Pixels(w - 1, 0), clAqua);  // top-right square
  EXPECT_EQ(screen.Pixels(0, h - 1), clAqua);  // bottom-left square
  EXPECT_EQ(screen.Pixels(w - 3, h / 2), clGray);  // right strip
  EXPECT_EQ(screen.Pixels(w / 2, h - 3), clGray);  // bottom strip
  EXPECT_EQ(screen.Pixels(w - 6, h / 2), clBlack);  // outline at W - S
  EXPECT_EQ(screen.Pixels(10, 10), clSilver);
  // Caption right-aligned to the data area's right edge, 16 pixels above its top.
  int minX = w, maxX = -1, minY = h, maxY = -1;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < w; ++x)
      if (screen.Pixels(x, y) == clRed) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  const int right = w - chart->MarginRight() - 6;
  ASSERT_GE(maxX, 0);
  EXPECT_LT(maxX, right);
  EXPECT_GT(maxX, right - 5);
  EXPECT_GE(minY, 4);
}

TEST(DAdiveRender, AreaModes)
{
  struct Case {
    TBGAreaMode mode;
    TRect area;  // data-bitmap pixels, right and bottom excluded
  };
  // Area x 20..40, y 60..30: pixels x 20..40, rows 40..70.
  const Case cases[] = {
      {bamLeft, {0, 0, 20, 101}},    {bamRight, {40, 0, 101, 101}},  {bamTop, {0, 0, 101, 40}},
      {bamBottom, {0, 70, 101, 101}}, {bamVStripe, {20, 0, 40, 101}}, {bamHStripe, {0, 40, 101, 70}},
      {bamRect, {20, 40, 40, 70}},
  };
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  TBakGndImg& img = *chart->BackGroundImg();
  img.SetAreaColor(clLime);
  img.SetAreaLeft(20);
  img.SetAreaRight(40);
  img.SetAreaTop(60);
  img.SetAreaBottom(30);
  for (const Case& c : cases) {
    img.SetAreaMode(c.mode);
    chart->ShowItems();
    // The frame (in the chart colour here) covers the outermost pixels.
    const TRect inner{1, 1, 100, 100};
    TRect area;
    IntersectRect(area, c.area, inner);
    const int expected = area.Width() * area.Height();
    EXPECT_EQ(Count(*chart, clLime, area), expected) << c.mode;
    EXPECT_EQ(Count(*chart, clLime, inner), expected) << c.mode;
  }
}

TEST(DAdiveRender, BackgroundPicture)
{
  const std::string dir = ::testing::TempDir();
  const std::string file = dir + "/dadive_bkg.bmp";
  {
    TBitmap pic(4, 3);
    pic.Canvas()->Brush()->SetColor(clRed);
    pic.Canvas()->FillRect(Rect(0, 0, 4, 3));
    pic.Canvas()->SetPixels(0, 0, clBlue);
    pic.SaveToFile(file);
  }
  auto chart = MakeTestChart();
  TBakGndImg& img = *chart->BackGroundImg();
  img.SetIncludePath(true);
  img.SetName(file);
  img.SetFillMode(bfTile);
  chart->ShowItems();
  EXPECT_EQ(At(*chart, 4, 3), clBlue);  // second tile column and row
  EXPECT_EQ(At(*chart, 5, 3), clRed);
  EXPECT_EQ(At(*chart, 96, 99), clBlue);

  // Drawn on the canvas given, at its offset, not into the data bitmap.
  img.SetFillMode(bfSimple);
  TBitmap target(200, 200);
  chart->DrawBackground(*target.Canvas(), 30, 40);
  EXPECT_EQ(target.Canvas()->Pixels(30, 40), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(31, 40), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(50, 50), clWhite);  // chart colour beside the picture
  EXPECT_EQ(target.Canvas()->Pixels(29, 40), clWhite);  // untouched outside the data area

  // A changed file is read again.
  {
    TBitmap pic(4, 3);
    pic.Canvas()->Brush()->SetColor(clGreen);
    pic.Canvas()->FillRect(Rect(0, 0, 4, 3));
    pic.SaveToFile(file);
  }
  img.SetFillMode(bfStretch);
  chart->ShowItems();
  EXPECT_EQ(At(*chart, 50, 50), clGreen);
  std::filesystem::remove(file);
}

TEST(DAdiveRender, PictureThatFailsToLoadIsForgotten)
{
  const std::string empty = ::testing::TempDir() + "/dadive_empty.bmp";
  TBitmap(0, 0).SaveToFile(empty);
  for (const std::string& name : {std::string("/nonexistent/none.bmp"), empty}) {
    auto chart = MakeTestChart();
    chart->SetChartColor(clYellow);
    chart->BackGroundImg()->SetIncludePath(true);
    chart->BackGroundImg()->SetFillMode(bfTile);
    chart->BackGroundImg()->SetName(name);
    chart->ShowItems();
    EXPECT_EQ(chart->BackGroundImg()->Name(), "") << name;
    EXPECT_EQ(At(*chart, 50, 50), clYellow) << name;
  }
  std::filesystem::remove(empty);
}

// ---- Items ---------------------------------------------------------------------------

TEST(DAdiveRender, LineItems)
{
  auto chart = MakeTestChart();
  chart->SetDataColor(clRed);
  chart->SetFillColor(clBlue);
  chart->AddLine(10, 90, 20, 90);  // row 10, end pixel left out
  chart->AddLine(30, 50, 30, 50);  // one pixel
  chart->SetPenStyle(psDot);
  chart->AddLine(10, 20, 30, 20);  // row 80: gaps in the fill colour
  chart->SetPenStyle(psSolid);
  chart->SetLineWidth(3);
  chart->AddLine(60, 50, 80, 50);
  chart->ShowItems();
  EXPECT_EQ(RowRun(*chart, 10, clRed), Range(10, 19));
  EXPECT_EQ(At(*chart, 30, 50), clRed);
  EXPECT_EQ(At(*chart, 31, 50), clWhite);
  for (int x = 10; x < 30; ++x)
    EXPECT_EQ(At(*chart, x, 80), (x - 10) % 6 < 3 ? clRed : clBlue) << x;
  EXPECT_EQ(ColumnRun(*chart, 70, clRed), Range(49, 51));
}

TEST(DAdiveRender, RectanglesCoverBothCornerPixels)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  chart->SetDataColor(clRed);
  chart->SetFillColor(clBlue);
  chart->AddRectangle(10, 90, 20, 80);  // pixels 10..20, rows 10..20
  chart->SetTransparentItems(true);
  chart->AddRectangle(60, 40, 40, 60);  // reversed corners, hollow
  chart->AddRectangle(5, 5, 5, 5);
  chart->ShowItems();
  EXPECT_EQ(BoundsOf(*chart, clRed).Left, 5);
  EXPECT_EQ(RowRun(*chart, 10, clRed), Range(10, 20));
  EXPECT_EQ(ColumnRun(*chart, 20, clRed), Range(10, 20));
  EXPECT_EQ(At(*chart, 15, 15), clBlue);
  EXPECT_EQ(RowRun(*chart, 60, clRed), Range(40, 60));
  EXPECT_EQ(At(*chart, 50, 50), clWhite);
  EXPECT_EQ(At(*chart, 5, 95), clRed);
  EXPECT_EQ(At(*chart, 6, 95), clWhite);
}

TEST(DAdiveRender, EllipseSpansItsHalfAxes)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  chart->SetDataColor(clRed);
  chart->SetFillColor(clBlue);
  chart->AddEllipse(50, 50, 20, 10);
  chart->ShowItems();
  const TRect r = BoundsOf(*chart, clRed);
  EXPECT_EQ(r, (TRect{30, 40, 70, 60}));
  EXPECT_EQ(At(*chart, 50, 50), clBlue);
}

TEST(DAdiveRender, FramedRectangles)
{
  struct Case {
    TFrameStyle style;
    TColor topLeft;      // left column and top row
    TColor bottomRight;  // right column and bottom row
  };
  const Case cases[] = {
      {fsLowered, clGray, clWhite}, {fsRaised, clWhite, clGray}, {fsNone, clBlue, clYellow}};
  for (const Case& c : cases) {
    auto chart = MakeTestChart();
    chart->SetChartColor(clYellow);
    chart->SetFillColor(clBlue);
    chart->AddFramedRect(10, 90, 30, 70, c.style, clGray, clWhite);  // pixels 10..30, rows 10..30
    chart->ShowItems();
    SCOPED_TRACE(c.style);
    EXPECT_EQ(At(*chart, 20, 20), clBlue);
    EXPECT_EQ(At(*chart, 29, 29), clBlue);
    EXPECT_EQ(At(*chart, 10, 20), c.topLeft);
    EXPECT_EQ(At(*chart, 20, 10), c.topLeft);
    EXPECT_EQ(At(*chart, 30, 20), c.bottomRight);
    EXPECT_EQ(At(*chart, 20, 30), c.bottomRight);
    EXPECT_EQ(At(*chart, 31, 20), clYellow);
  }
  // Embossed: dark outline one pixel in from the left and top, light one
  // ending one pixel short of the right and bottom.
  auto chart = MakeTestChart();
  chart->SetFillColor(clBlue);
  chart->AddFramedRect(10, 90, 30, 70, fsEmbossed, clGray, clWhite);
  chart->ShowItems();
  EXPECT_EQ(At(*chart, 10, 20), clWhite);
  EXPECT_EQ(At(*chart, 11, 20), clGray);
  EXPECT_EQ(At(*chart, 29, 20), clWhite);
  EXPECT_EQ(At(*chart, 30, 20), clGray);
}

TEST(DAdiveRender, BarFaces)
{
  struct Case {
    int angle;
    int faceCol;  // a pixel of the side face
  };
  for (const Case& c : {Case{45, 34}, Case{135, 16}}) {
    auto chart = MakeTestChart();
    chart->SetChartFrameColor(clWhite);
    chart->SetDataColor(clNavy);
    chart->SetFillColor(clBlue);
    chart->SetTransparentItems(true);
    chart->AddRectangle(80, 10, 90, 5);  // a hollow item first: the bar is still filled
    chart->SetDataColor(clRed);
    chart->AddBar3D(20, 50, 30, 80, c.angle, 10);  // front pixels 20..30, rows 20..50
    chart->ShowItems();
    SCOPED_TRACE(c.angle);
    const TRect r = BoundsOf(*chart, clRed);
    EXPECT_EQ(r.Top, 13);  // the top face 7 pixels up
    EXPECT_EQ(r.Bottom, 50);
    if (c.angle == 45) {
      EXPECT_EQ(r.Left, 20);
      EXPECT_EQ(r.Right, 37);  // 7 pixels right
    } else {
      EXPECT_EQ(r.Left, 13);  // side face on the left
      EXPECT_EQ(r.Right, 30);
    }
    EXPECT_EQ(At(*chart, c.faceCol, 35), clBlue);
    EXPECT_EQ(At(*chart, 25, 35), clBlue);
  }
}

TEST(DAdiveRender, TextItems)
{
  for (TAlignment align : {taLeftJustify, taRightJustify, taCenter}) {
    auto chart = MakeTestChart();
    chart->SetChartFrameColor(clWhite);
    chart->SetDataColor(clRed);
    chart->SetTextAlignment(align);
    chart->AddText(50, 50, 10, "HHHH");
    chart->ShowItems();
    SCOPED_TRACE(align);
    const TRect r = BoundsOf(*chart, clRed);
    ASSERT_GT(r.Right - r.Left, 10);
    EXPECT_LT(r.Top, 50);  // centred on the row of its point
    EXPECT_GT(r.Bottom, 50);
    switch (align) {
      case taLeftJustify: EXPECT_NEAR(r.Left, 50, 1); break;
      case taRightJustify: EXPECT_NEAR(r.Right, 49, 2); break;
      case taCenter: EXPECT_NEAR(50 - r.Left, r.Right - 50, 3); break;
    }
  }
  auto chart = MakeTestChart();
  chart->SetTextBkStyle(tbSolid);
  chart->SetTextBkColor(clLime);
  chart->AddText(50, 50, 10, "HH");
  chart->ShowItems();
  EXPECT_EQ(At(*chart, 50, 50), clLime);
}

TEST(DAdiveRender, MarksAndPens)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  chart->SetDataColor(clRed);
  chart->AddMark(50, 50, 1);
  chart->AddMark(-300, 50, 1);  // wholly outside: skipped
  chart->ShowItems();
  const TRect r = BoundsOf(*chart, clRed);
  ASSERT_GE(r.Right, 0);
  EXPECT_LE(r.Left, 50);
  EXPECT_GE(r.Right, 50);
  EXPECT_LE(r.Right - r.Left, 12);
}

TEST(DAdiveRender, RelativeMovesAndLines)
{
  auto chart = MakeTestChart();
  chart->SetDataColor(clRed);
  chart->MoveTo(10, 90);  // pixel (10, 10)
  chart->MoveRel(5, 5);   // (15, 15)
  chart->DrawRel(10, 0);  // to (25, 15), target pixel set
  chart->DrawRel(0, 10);  // to (25, 25)
  chart->ShowItems();
  EXPECT_EQ(RowRun(*chart, 15, clRed), Range(15, 25));
  EXPECT_EQ(ColumnRun(*chart, 25, clRed), Range(15, 25));
}

TEST(DAdiveRender, ArrowsRunStraightWithTheHeadBehindTheTip)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  chart->SetDataColor(clRed);
  chart->SetFillColor(clBlue);
  chart->AddArrow(10, 50, 40, 50, 8, false);  // to the right along row 50
  chart->AddArrow(70, 80, 70, 60, 8, true);   // straight down column 70, rows 20..40
  chart->ShowItems();
  // The shafts take in their end pixel and stay on their row and column.
  EXPECT_EQ(RowRun(*chart, 50, clRed).front(), 10);
  EXPECT_EQ(RowRun(*chart, 50, clRed).back(), 40);
  EXPECT_LE(RowRun(*chart, 49, clRed).back(), 39);  // no slant past the tip
  EXPECT_LE(RowRun(*chart, 51, clRed).back(), 39);
  EXPECT_EQ(ColumnRun(*chart, 70, clRed), Range(20, 40));
  // Filled head left of the tip; open head above the tip.
  EXPECT_EQ(At(*chart, 35, 49), clBlue);
  EXPECT_EQ(At(*chart, 35, 51), clBlue);
  EXPECT_LE(BoundsOf(*chart, clBlue).Right, 39);
  EXPECT_EQ(BoundsOf(*chart, clRed).Left, 10);
  for (int row = 41; row < 50; ++row)
    for (int col = 60; col < 80; ++col)
      EXPECT_NE(At(*chart, col, row), clRed) << col << "," << row;
  // Open head: two lines to (67, 32) and (73, 32), their end points left out.
  EXPECT_EQ(At(*chart, 67, 32), clWhite);
  EXPECT_EQ(At(*chart, 73, 32), clWhite);
  EXPECT_EQ(RowRun(*chart, 36, clRed).size(), 3u);
  EXPECT_EQ(RowRun(*chart, 33, clRed).front(), 67);
  EXPECT_EQ(RowRun(*chart, 33, clRed).back(), 73);
}

TEST(DAdiveRender, DrawToRunsRestartTheirPatternEvery200Points)
{
  auto chart = MakeTestChart(500);
  chart->SetChartFrameColor(clWhite);
  chart->SetDataColor(clRed);
  chart->SetFillColor(clBlue);
  chart->SetPenStyle(psDot);
  chart->MoveTo(0, 50);
  for (int i = 1; i <= 450; ++i)
    chart->DrawTo(i, 50);
  chart->ShowItems();
  // Three polylines from pixels 0, 199 and 398; each starts its dots afresh.
  for (int x = 1; x < 450; ++x) {
    const int start = x < 199 ? 0 : x < 398 ? 199 : 398;
    EXPECT_EQ(At(*chart, x, 50), (x - start) % 6 < 3 ? clRed : clBlue) << x;
  }
  EXPECT_EQ(At(*chart, 450, 50), clWhite);  // the run's last point stays undrawn
}

// Thin solid runs are drawn column by column; the pixels must equal those of
// drawing every segment.
TEST(DAdiveRender, CollapsedRunsMatchEverySegment)
{
  struct Case {
    const char* what;
    std::vector<TDoublePoint> points;
  };
  std::vector<Case> cases;
  {
    std::vector<TDoublePoint> walk;
    double y = 50;
    unsigned seed = 7;
    for (int i = 0; i < 4000; ++i) {
      seed = seed * 1103515245u + 12345u;
      y = std::clamp(y + (static_cast<int>((seed >> 16) % 7) - 3) * 0.7, 2.0, 98.0);
      walk.push_back({2 + i * 0.024, y});
    }
    cases.push_back({"random walk", walk});
  }
  // Columns of one to a few points, where the world bounds of a column start
  // to pay (each from its third point on): every mix of columns with and
  // without; and columns of tens to hundreds, read point by point or summed up.
  for (const double perPixel : {0.8, 1.5, 2.2, 2.6, 3.4, 5.0, 12.3, 41.7, 150.3}) {
    std::vector<TDoublePoint> walk;
    double y = 50;
    unsigned seed = 11;
    for (int i = 0; static_cast<double>(i) < 90 * perPixel; ++i) {
      seed = seed * 1103515245u + 12345u;
      y = std::clamp(y + (static_cast<int>((seed >> 16) % 7) - 3) * 1.3, 2.0, 98.0);
      walk.push_back({5 + i / perPixel, y});
    }
    cases.push_back({"few points a column", walk});
  }
  cases.push_back({"one pixel", {{10, 10}, {10.2, 10.1}, {10.3, 9.9}}});
  cases.push_back({"last point a new maximum", {{10, 10}, {10.1, 20}, {10.2, 30}}});
  cases.push_back({"last point a new minimum", {{10, 30}, {10.1, 20}, {10.2, 10}}});
  cases.push_back({"last point an old extreme", {{10, 10}, {10.1, 30}, {10.2, 20}, {10.3, 30}}});
  cases.push_back({"last point inside", {{10, 10}, {10.1, 30}, {10.2, 20}}});
  cases.push_back({"columns back and forth", {{10, 10}, {20, 30}, {10.2, 50}, {20.2, 20}, {20.3, 80}}});
  cases.push_back({"single point", {{40, 40}}});
  for (const Case& c : cases) {
    auto chart = MakeTestChart();
    chart->SetChartFrameColor(clWhite);
    chart->SetDataColor(clRed);
    chart->MoveTo(c.points[0].x, c.points[0].y);
    for (std::size_t i = 1; i < c.points.size(); ++i)
      chart->DrawTo(c.points[i].x, c.points[i].y);
    chart->ShowItems();

    TBitmap expected(101, 101);
    TCanvas& e = *expected.Canvas();
    e.Brush()->SetColor(clWhite);
    e.FillRect(Rect(0, 0, 101, 101));
    e.Pen()->SetColor(clRed);
    for (std::size_t i = 1; i < c.points.size(); ++i) {
      e.MoveTo(RoundInt(c.points[i - 1].x), RoundInt(100 - c.points[i - 1].y));
      e.LineTo(RoundInt(c.points[i].x), RoundInt(100 - c.points[i].y));
    }
    int differences = 0;
    for (int y = 0; y < 101; ++y)
      for (int x = 0; x < 101; ++x)
        differences += At(*chart, x, y) != e.Pixels(x, y);
    EXPECT_EQ(differences, 0) << c.what << " (" << c.points.size() << " points)";
  }
}

// Points within a few units in the last place of a pixel's edge, in x and
// in y, on scales whose factors a double does not hold: each lands where the
// chart's own mapping puts it, whether its run is drawn point by point, by
// columns scanned or from the summary (the pixels of drawing each segment
// between the chart's pixels of its ends).
TEST(DAdiveRender, PointsAtPixelEdgesLandWhereTheChartMapsThem)
{
  for (const int perEdge : {1, 6, 200}) {
    auto chart = MakeTestChart();
    chart->SetChartFrameColor(clWhite);
    chart->SetDataColor(clRed);
    const double width = 10.0 / 3, height = 1.0 / 3;
    chart->SetRange(1, 0, 0, width, height);
    std::vector<TDoublePoint> points;
    unsigned seed = 5;
    for (int col = 2; col < 97; ++col) {  // clear of the frame
      double x = (col + 0.5) * width / 100;
      for (int k = 0; k < 3; ++k)
        x = std::nextafter(x, 0.0);
      for (int j = 0; j < perEdge; ++j, x = std::nextafter(x, 10.0)) {
        seed = seed * 1103515245u + 12345u;
        double y = ((seed >> 16) % 90 + 5.5) * height / 100;
        for (unsigned k = (seed >> 8) % 7; k > 0; --k)
          y = std::nextafter(y, (seed & 1) != 0 ? 0.0 : 1.0);
        points.push_back({x, y});
      }
    }
    chart->MoveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
      chart->DrawTo(points[i].x, points[i].y);
    chart->ShowItems();

    int left = 0, top = 0;
    chart->WorldToScreen(1, 0, height, left, top);
    const auto pixel = [&](const TDoublePoint& p) {
      int x = 0, y = 0;
      chart->WorldToScreen(1, p.x, p.y, x, y);
      return TPoint{x - left, y - top};
    };
    TBitmap expected(101, 101);
    TCanvas& e = *expected.Canvas();
    e.Brush()->SetColor(clWhite);
    e.FillRect(Rect(0, 0, 101, 101));
    e.Pen()->SetColor(clRed);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const TPoint a = pixel(points[i - 1]), b = pixel(points[i]);
      e.MoveTo(a.X, a.Y);
      e.LineTo(b.X, b.Y);
    }
    int differences = 0;
    for (int y = 0; y < 101; ++y)
      for (int x = 0; x < 101; ++x)
        differences += At(*chart, x, y) != e.Pixels(x, y);
    EXPECT_EQ(differences, 0) << perEdge << " points at each edge";
  }
}

// Long runs drawn after the list changed between renders, broken by other
// kinds or holding undefined values, light the pixels of drawing each of
// their segments (a line item on its own; an undefined value at pixel 0 of
// the control, as every point the chart maps).
TEST(DAdiveRender, RunsAfterChangesMatchEverySegment)
{
  const double nan = std::nan("");
  // Segments to draw, in world units; an undefined value stands for the control's edge.
  using Segments = std::vector<std::pair<TDoublePoint, TDoublePoint>>;
  const auto walk = [](int count, unsigned seed, double x0, double dx) {
    std::vector<TDoublePoint> points;
    double y = 50;
    for (int i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      y = std::clamp(y + (static_cast<int>((seed >> 16) % 9) - 4) * 0.6, 2.0, 98.0);
      points.push_back({x0 + i * dx, y});
    }
    return points;
  };
  // Adds points as a run from the first one on, and their segments.
  const auto addRun = [](TestChart& chart, Segments& segments, const std::vector<TDoublePoint>& points,
                         std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (i == 0)
        chart.MoveTo(points[i].x, points[i].y);
      else
        chart.DrawTo(points[i].x, points[i].y);
      if (i > 0)
        segments.push_back({points[i - 1], points[i]});
    }
  };
  struct Case {
    const char* what;
    std::function<void(TestChart&, Segments&)> build;  // ends with the items to show
  };
  const std::vector<Case> cases = {
      {"points added after a render",
       [&](TestChart& chart, Segments& segments) {
         const auto points = walk(3000, 3, 1.5, 0.031);
         addRun(chart, segments, points, 0, 700);
         chart.ShowItems();
         addRun(chart, segments, points, 700, points.size());
       }},
      {"a render after clearing",
       [&](TestChart& chart, Segments& segments) {
         Segments gone;
         addRun(chart, gone, walk(2500, 5, 1.5, 0.037), 0, 2500);
         chart.ShowItems();
         chart.ClearItems();
         addRun(chart, segments, walk(1200, 9, 3.5, 0.071), 0, 1200);
       }},
      {"runs broken by lines and moves",
       [&](TestChart& chart, Segments& segments) {
         const auto points = walk(2600, 11, 1.5, 0.036);
         chart.MoveTo(points[0].x, points[0].y);
         for (std::size_t i = 1; i < points.size(); ++i) {
           if (i % 397 == 0) {
             chart.AddLine(10, i / 40.0 + 20, 90, 80 - i / 40.0);
             segments.push_back({{10, i / 40.0 + 20}, {90, 80 - i / 40.0}});
           }
           if (i % 613 == 0) {
             chart.MoveTo(points[i].x, points[i].y);
             continue;
           }
           chart.DrawTo(points[i].x, points[i].y);
           segments.push_back({points[i - 1], points[i]});
         }
       }},
      {"undefined values inside a run",
       [&](TestChart& chart, Segments& segments) {
         auto points = walk(2100, 13, 1.5, 0.045);
         for (std::size_t i = 150; i < points.size(); i += 487)
           points[i].y = nan;
         points[1000].x = nan;
         addRun(chart, segments, points, 0, points.size());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto chart = MakeTestChart();
    chart->SetChartFrameColor(clWhite);
    chart->SetDataColor(clRed);
    Segments segments;
    c.build(*chart, segments);
    chart->ShowItems();

    // World to data-bitmap pixels: the data area starts at control pixel (50, 20).
    const auto px = [](double v) { return std::isnan(v) ? -50 : RoundInt(v); };
    const auto py = [](double v) { return std::isnan(v) ? -20 : RoundInt(100 - v); };
    TBitmap expected(101, 101);
    TCanvas& e = *expected.Canvas();
    e.Brush()->SetColor(clWhite);
    e.FillRect(Rect(0, 0, 101, 101));
    e.Pen()->SetColor(clRed);
    for (const auto& [from, to] : segments) {
      e.MoveTo(px(from.x), py(from.y));
      e.LineTo(px(to.x), py(to.y));
    }
    // Inside the frame, which the chart draws over the items.
    int differences = 0;
    for (int y = 1; y < 100; ++y)
      for (int x = 1; x < 100; ++x)
        differences += At(*chart, x, y) != e.Pixels(x, y);
    EXPECT_EQ(differences, 0);
  }
}

// Hidden items inside a run are left out of it, also when the run's last
// column is rebuilt from its points.
TEST(DAdiveRender, HiddenItemsInsideARun)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  chart->SetDataColor(clRed);
  chart->SetClassVisible(9, false);
  std::vector<TDoublePoint> shown;
  chart->MoveTo(10, 50);
  shown.push_back({10, 50});
  for (int i = 1; i <= 300; ++i) {
    const double x = 10 + i * 0.1;
    const double y = 50 + 20 * std::sin(i * 0.3);
    const bool hidden = i % 3 == 0;
    chart->SetClassDefault(hidden ? 9 : 0);
    chart->DrawTo(x, hidden ? 95 : y);
    if (!hidden)
      shown.push_back({x, y});
  }
  chart->ShowItems();
  TBitmap expected(101, 101);
  TCanvas& e = *expected.Canvas();
  e.Brush()->SetColor(clWhite);
  e.FillRect(Rect(0, 0, 101, 101));
  e.Pen()->SetColor(clRed);
  for (std::size_t i = 1; i < shown.size(); ++i) {
    e.MoveTo(RoundInt(shown[i - 1].x), RoundInt(100 - shown[i - 1].y));
    e.LineTo(RoundInt(shown[i].x), RoundInt(100 - shown[i].y));
  }
  int differences = 0;
  for (int y = 0; y < 101; ++y)
    for (int x = 0; x < 101; ++x)
      differences += At(*chart, x, y) != e.Pixels(x, y);
  EXPECT_EQ(differences, 0);
}

TEST(DAdiveRender, PointsAreClampedBeforeDrawing)
{
  auto chart = MakeTestChart();
  chart->SetDataColor(clRed);
  // The far end lands beyond 30000 pixels in x and y and is clamped, which
  // bends the line to nearly 45 degrees.
  chart->AddLine(50, 50, 50 + 1e6, 50 + 1e5);
  chart->ShowItems();
  EXPECT_EQ(At(*chart, 60, 40), clRed);
  EXPECT_NE(At(*chart, 60, 49), clRed);
}

TEST(DAdiveRender, HiddenLayersAndClassesAndBlackAndWhite)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  chart->SetDataColor(clRed);
  chart->SetFillColor(clBlue);
  chart->AddRectangle(10, 90, 20, 80);
  chart->SetClassDefault(3);
  chart->AddLine(30, 50, 40, 50);
  chart->SetClassDefault(0);
  chart->SetCurrentLayer(2);
  chart->SetRange(2, 0, 0, 100, 100);
  chart->AddLine(60, 50, 70, 50);
  chart->SetClassVisible(3, false);
  chart->SetLayerVisible(2, false);
  chart->ShowItems();
  EXPECT_EQ(At(*chart, 10, 10), clRed);
  EXPECT_EQ(At(*chart, 35, 50), clWhite);
  EXPECT_EQ(At(*chart, 65, 50), clWhite);

  chart->DrawBackground(*chart->DataBitmap()->Canvas(), 0, 0);
  chart->DrawItems(*chart->DataBitmap()->Canvas(), 0, 0, true, false);
  EXPECT_EQ(At(*chart, 10, 10), clBlack);
  EXPECT_EQ(At(*chart, 15, 15), clSilver);
}

// ---- Grid --------------------------------------------------------------------------

TEST(DAdiveRender, LinearGrid)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  chart->SetGridColor(clGreen);
  chart->SetGridDx(25);
  chart->SetGridDy(50);
  chart->SetGridStyle(gsVertLines);
  chart->ShowItems();
  // Value 0 lies under the frame; 100 is not below the range end.
  EXPECT_EQ(RowRun(*chart, 30, clGreen), (std::vector<int>{25, 50, 75}));
  EXPECT_EQ(ColumnRun(*chart, 25, clGreen), Range(1, 99));

  chart->SetGridStyle(gsHorizDotLines);
  chart->ShowItems();
  EXPECT_EQ(RowRun(*chart, 30, clGreen), std::vector<int>{});
  EXPECT_EQ(At(*chart, 1, 50), clGreen);  // dots of three from the left end
  EXPECT_EQ(At(*chart, 3, 50), clWhite);
  EXPECT_EQ(At(*chart, 6, 50), clGreen);

  chart->SetGridDx(-4);  // refused
  EXPECT_EQ(chart->GridDx(), 25);
}

TEST(DAdiveRender, GridPointsStopAtAThousand)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  chart->SetGridColor(clGreen);
  chart->SetGridDx(1);
  chart->SetGridDy(1);
  chart->SetGridStyle(gsPoints);
  chart->ShowItems();
  // x values 0..9 with all their y values 0..99; the frame hides x 0 and y 0.
  EXPECT_EQ(Count(*chart, clGreen, {0, 0, 101, 101}), 9 * 99);
  EXPECT_EQ(ColumnRun(*chart, 9, clGreen), Range(1, 99));
  EXPECT_EQ(ColumnRun(*chart, 10, clGreen), std::vector<int>{});
}

TEST(DAdiveRender, LogarithmicGridRules)
{
  struct Case {
    double g;
    std::vector<double> values;
  };
  const Case cases[] = {
      {-1, {1, 10, 100}},
      {-2, {2, 5, 10, 20, 50, 100, 200, 500}},
      {-3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600, 700, 800, 900}},
      {250, {250, 500, 750}},
  };
  for (const Case& c : cases) {
    auto chart = MakeTestChart();
    chart->SetChartFrameColor(clWhite);
    chart->SetRange(1, 1, 0, 1000, 100);
    chart->LayerXProps(1)->SetLogarithmic(true);
    chart->SetGridColor(clGreen);
    chart->SetGridDx(c.g);
    chart->SetGridStyle(gsVertLines);
    chart->ShowItems();
    std::vector<int> expected;
    for (double v : c.values) {
      int xp = 0, yp = 0;
      chart->WorldToScreen(1, v, 0, xp, yp);
      if (xp > 50 && (expected.empty() || expected.back() != xp - 50))
        expected.push_back(xp - 50);
    }
    EXPECT_EQ(RowRun(*chart, 50, clGreen), expected) << c.g;
  }
}

TEST(DAdiveRender, GridFollowsTheScaleTicks)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  chart->SetGridColor(clGreen);
  chart->SetGridStyle(gsVertLines);
  chart->Repaint();  // the scales record their ticks
  std::vector<int> expected;
  const auto* scale = dynamic_cast<TScale*>(chart->FindComponent("RC_FScale_X_1"));
  ASSERT_NE(scale, nullptr);
  ASSERT_GT(scale->NumTicks(), 1);
  for (int i = 1; i <= scale->NumTicks() && scale->TickValue(i) < 100; ++i)
    if (scale->TickValue(i) > 0)
      expected.push_back(RoundInt(scale->TickValue(i)));
  chart->ShowItems();
  EXPECT_EQ(RowRun(*chart, 50, clGreen), expected);
}

// ---- Labels and crosshairs -------------------------------------------------------------

TEST(DAdiveRender, TwoLineLabelStandsOnItsAnchor)
{
  auto chart = MakeTestChart();
  chart->SetChartFrameColor(clWhite);
  TTextLabel& l = *chart->GetTextLabel(1);
  l.SetTxtLblScreenPos(tlamNone);
  l.SetTxtLblPosX(100);  // control pixels: data pixel (50, 70)
  l.SetTxtLblPosY(90);
  l.SetTxtLblAlignment(taLeftJustify);
  l.SetTxtLblColorBkg(clYellow);
  l.Font()->SetColor(clRed);
  l.SetTxtLblCaption("Hg\nHg");
  l.SetTxtLblMode(tlsimple);
  l.SetTxtLblVisible(true);
  chart->ShowItems();

  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(l.Font());
  const int h = probe.Canvas()->TextHeight("Hg\nHg");
  const int w = probe.Canvas()->TextWidth("Hg");
  const int x = 50;
  const int y = 70;
  EXPECT_EQ(At(*chart, x - 4, y - 2 * h - 2), clYellow);
  EXPECT_EQ(At(*chart, x + w + 3, y + 1), clYellow);
  EXPECT_EQ(At(*chart, x - 5, y), clWhite);
  EXPECT_EQ(At(*chart, x, y + 2), clWhite);
  const TRect text = BoundsOf(*chart, clRed);
  EXPECT_GE(text.Top, y - 2 * h);
  EXPECT_LT(text.Top, y - h);
  EXPECT_LT(text.Bottom, y);
  EXPECT_GE(text.Bottom, y - h);

  // Label 1 lies on top of label 2.
  TTextLabel& under = *chart->GetTextLabel(2);
  under.SetTxtLblScreenPos(tlamNone);
  under.SetTxtLblPosX(100);
  under.SetTxtLblPosY(90);
  under.SetTxtLblColorBkg(clLime);
  under.SetTxtLblCaption("Hg\nHg");
  under.SetTxtLblAlignment(taLeftJustify);
  under.SetTxtLblMode(tlBox);
  under.SetTxtLblVisible(true);
  chart->ShowItems();
  EXPECT_EQ(At(*chart, x - 4, y - 2 * h - 2), clYellow);
}

TEST(DAdiveRender, LabelsFollowTheirAttachMode)
{
  struct Case {
    TTxtLblAttachMode mode;
    int x, y;  // anchor in data-bitmap pixels
  };
  // PosX 60 and PosY 80: world (60, 80) is data pixel (60, 20); as control
  // pixels it is data pixel (10, 60).
  const Case cases[] = {{tlamBoth, 60, 20}, {tlamXOnly, 60, 60}, {tlamYOnly, 10, 20}, {tlamNone, 10, 60}};
  for (const Case& c : cases) {
    auto chart = MakeTestChart();
    chart->SetChartFrameColor(clWhite);
    TTextLabel& l = *chart->GetTextLabel(1);
    l.SetTxtLblScreenPos(c.mode);
    l.SetTxtLblPosX(60);
    l.SetTxtLblPosY(80);
    l.SetTxtLblAlignment(taLeftJustify);
    l.SetTxtLblColorBkg(clYellow);
    l.SetTxtLblCaption("Hg");
    l.SetTxtLblMode(tlsimple);
    l.SetTxtLblVisible(true);
    chart->ShowItems();
    SCOPED_TRACE(c.mode);
    const TRect r = BoundsOf(*chart, clYellow);
    EXPECT_EQ(r.Left, c.x - 4);
    EXPECT_EQ(r.Bottom, c.y + 1);
  }
}

TEST(DAdiveRender, CrossHairs)
{
  auto chart = MakeTestChart();
  TCrossHair& c = *chart->CrossHair(1);
  c.SetCrossHPosX(40);  // control pixel (90, 60)
  c.SetCrossHPosY(60);
  c.SetCrossHColor(clRed);
  c.SetCrossHMode(chBoth);
  TCrossHair& edge = *chart->CrossHair(2);
  edge.SetCrossHLayer(1);
  edge.SetCrossHPosX(0);  // on the data area's left and top edges
  edge.SetCrossHPosY(100);
  edge.SetCrossHColor(clBlue);
  edge.SetCrossHMode(chBoth);
  chart->ShowItems();
  TCanvas& screen = *chart->ControlBitmap()->Canvas();
  std::vector<int> cols, rows;
  for (int x = 0; x < chart->Width(); ++x)
    if (screen.Pixels(x, 60) == clRed)
      cols.push_back(x);
  for (int y = 0; y < chart->Height(); ++y)
    if (screen.Pixels(90, y) == clRed)
      rows.push_back(y);
  EXPECT_EQ(cols, Range(51, 149));
  EXPECT_EQ(rows, Range(21, 119));
  for (int x = 0; x < chart->Width(); ++x)
    EXPECT_NE(screen.Pixels(x, 20), clBlue);
  for (int y = 0; y < chart->Height(); ++y)
    EXPECT_NE(screen.Pixels(50, y), clBlue);

  c.SetCrossHMode(chVert);
  chart->ShowItems();
  EXPECT_NE(screen.Pixels(60, 60), clRed);
  EXPECT_EQ(screen.Pixels(90, 70), clRed);
}

// ---- Events and repaint control ------------------------------------------------------

TEST(DAdiveRender, RenderEvents)
{
  auto chart = MakeTestChart();
  std::vector<std::string> order;
  std::vector<int> where;
  chart->OnBeforeRenderData = [&](TObject* sender, TCanvas*& canvas, int top, int left) {
    order.push_back("before");
    where.insert(where.end(), {top, left});
    canvas->SetPixels(100 - left, 70 - top, clLime);  // control pixel (100, 70)
  };
  chart->OnDataRendered = [&](TObject* sender, TCanvas*& canvas, int top, int left) {
    order.push_back("data");
    where.insert(where.end(), {top, left});
    canvas->SetPixels(50 - left, 20 - top, clRed);  // overdrawn by the frame afterwards
  };
  chart->OnScalesRendered = [&](TObject* sender, TCanvas*& canvas, int top, int left) {
    order.push_back("scales");
    where.insert(where.end(), {top, left});
  };
  int ticks = 0;
  chart->OnScaleTickDrawn = [&](TObject* sender, TCanvas*&, TScaleType, double, int, int) {
    EXPECT_EQ(sender, chart.get());
    ++ticks;
  };
  chart->Repaint();
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"scales", "before", "data"}));
  EXPECT_EQ(where, (std::vector<int>{0, 0, 20, 50, 20, 50}));
  EXPECT_EQ(At(*chart, 50, 50), clLime);
  EXPECT_EQ(At(*chart, 0, 0), clBlack);

  TBitmap target(300, 300);
  where.clear();
  chart->DrawItems(*target.Canvas(), 30, 40, false, false);
  EXPECT_EQ(where, (std::vector<int>{-20, 20, -20, 20}));
  EXPECT_EQ(target.Canvas()->Pixels(80, 90), clLime);
}

// A handler's hatching in the data area starts at the data area's corner, as
// on a bitmap of the data area's own, whatever the margins and the ratio.
TEST(DAdiveRender, HandlersHatchFromTheDataAreasCorner)
{
  for (const bool smooth : {false, true})
    for (const double ratio : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(smooth ? "smooth" : "sharp") + " at ratio " + std::to_string(ratio));
      auto chart = MakeTestChart();
      chart->SetMarginLeft(53);  // neither margin a multiple of the hatching's period
      chart->SetMarginTop(21);
      chart->SetSmooth(smooth);
      chart->ControlBitmap()->SetDevicePixelRatio(ratio);
      const auto hatch = [](TCanvas& canvas, int dx, int dy) {
        canvas.Brush()->SetColor(clBlue);
        canvas.Brush()->SetStyle(bsDiagCross);
        canvas.FillRect(Rect(1 + dx, 1 + dy, 40 + dx, 30 + dy));
      };
      // Control pixel (x, y) is (x - left, y - top) of the canvas handed over.
      chart->OnDataRendered = [&](TObject*, TCanvas*& canvas, int top, int left) {
        hatch(*canvas, 53 - left, 21 - top);
      };
      chart->Repaint();
      TBitmap own;
      own.SetPixelFormat(pf32bit);
      own.SetDevicePixelRatio(ratio);
      own.SetSize(41, 31);
      hatch(*own.Canvas(), 0, 0);
      TCanvas& picture = *chart->ControlBitmap()->Canvas();
      int differ = 0;
      for (int y = 1; y < 30; ++y)
        for (int x = 1; x < 40; ++x)
          if ((picture.Pixels(53 + x, 21 + y) == clBlue) != (own.Canvas()->Pixels(x, y) == clBlue))
            ++differ;
      EXPECT_EQ(differ, 0);
    }
}

TEST(DAdiveRender, SuspendRepaintAndAutoRedraw)
{
  auto chart = MakeTestChart();
  TCanvas& screen = *chart->ControlBitmap()->Canvas();
  chart->Repaint();
  ASSERT_EQ(screen.Pixels(100, 70), clWhite);
  chart->SuspendRepaint(true);
  chart->SetChartColor(clYellow);
  EXPECT_EQ(screen.Pixels(100, 70), clWhite);
  chart->SuspendRepaint(false);  // paints
  EXPECT_EQ(screen.Pixels(100, 70), clYellow);

  chart->SetAutoRedraw(false);
  chart->SetChartColor(clLime);  // no repaint
  EXPECT_EQ(screen.Pixels(100, 70), clYellow);
  chart->ShowItems();  // a full paint instead of the data area alone
  EXPECT_EQ(screen.Pixels(100, 70), clLime);

  chart->SetAutoRedraw(true);
  chart->DrawTo(50, 50);
  chart->ClearItems();  // only the data bitmap
  chart->SetVisible(false);
  chart->SetDataColor(clRed);
  chart->AddLine(10, 50, 90, 50);
  chart->ShowItems();  // invisible: nothing drawn
  EXPECT_NE(screen.Pixels(100, 70), clRed);
}

// With Smooth the chart hands its positions on unrounded: a sine drawn one
// pixel wide, at ratio 1 and 2, has each device column's ink centred within
// a tenth of a device pixel (RMS) of the true curve; whole pixels would put
// it about three tenths away.
TEST(DAdiveRender, SmoothCurvesLieOnTheirTruePositions)
{
  const double pi = 3.14159265358979323846;
  const auto curve = [&](double x) { return 0.6 * std::sin(x * 2 * pi / 3.7 + 0.3); };
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    auto chart = MakeTestChart(330);
    chart->SetChartColor(clWhite);
    chart->ControlBitmap()->SetDevicePixelRatio(ratio);
    chart->SetSmooth(true);
    chart->SetRange(1, 0, -1, 10, 1);
    chart->SetDataColor(clBlack);
    chart->MoveTo(0, curve(0));
    for (int i = 1; i <= 4000; ++i)
      chart->DrawTo(i / 400.0, curve(i / 400.0));
    chart->ShowItems();
    chart->Repaint();
    const TBitmap& data = *chart->DataBitmap();
    const int dataWidth = chart->Width() - chart->MarginLeft() - chart->MarginRight() - chart->ShadowWidth();
    const int dataHeight = chart->Height() - chart->MarginTop() - chart->MarginBottom() - chart->ShadowWidth();
    const int rows = static_cast<int>(std::lround(data.Height() * ratio));
    const int cols = static_cast<int>(std::lround(data.Width() * ratio));
    double sum = 0;
    int n = 0;
    // Clear of the frame along the data area's edges.
    for (int col = static_cast<int>(4 * ratio); col < cols - static_cast<int>(4 * ratio); ++col) {
      double ink = 0, moment = 0;
      for (int row = static_cast<int>(3 * ratio); row < rows - static_cast<int>(3 * ratio); ++row) {
        const std::uint8_t* px = data.ScanLine(row) + 4 * col;
        const double w = (765.0 - px[0] - px[1] - px[2]) / 765.0;
        ink += w;
        moment += w * (row + 0.5);
      }
      if (ink < 0.3)
        continue;
      const double pixelX = (col + 0.5 - ratio / 2) / ratio;  // in the data bitmap's pixels
      const double x = pixelX / dataWidth * 10;
      const double pixelY = dataHeight - (curve(x) + 1) / 2 * dataHeight;
      sum += std::pow(moment / ink - (pixelY * ratio + ratio / 2), 2);
      ++n;
    }
    ASSERT_GT(n, cols / 2);
    EXPECT_LT(std::sqrt(sum / n), 0.1);
  }
}

namespace {

// A 200 x 100 picture at a ratio, smooth, white, drawn on in black.
std::unique_ptr<TBitmap> SmoothPicture(double ratio, const std::function<void(TCanvas&)>& draw)
{
  auto b = std::make_unique<TBitmap>(200, 100);
  b->SetDevicePixelRatio(ratio);
  TCanvas& c = *b->Canvas();
  c.SetSmooth(true);
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect(0, 0, 200, 100));
  c.Pen()->SetColor(clBlack);
  draw(c);
  return b;
}

// One device column's ink: its sum, its moment by row, its first and last
// row inked past a quarter.
struct InkColumn {
  double ink = 0, moment = 0;
  int top = -1, bottom = -1;
};

std::vector<InkColumn> InkColumns(const TBitmap& b, double ratio)
{
  const int rows = static_cast<int>(std::lround(100 * ratio));
  std::vector<InkColumn> out(static_cast<std::size_t>(std::lround(200 * ratio)));
  // Clear of the frame DrawItems puts round the data area.
  for (int row = static_cast<int>(2 * ratio); row < rows - static_cast<int>(2 * ratio); ++row) {
    const std::uint8_t* px = b.ScanLine(row);
    for (std::size_t col = 0; col < out.size(); ++col) {
      const double w = (765.0 - px[4 * col] - px[4 * col + 1] - px[4 * col + 2]) / 765.0;
      InkColumn& c = out[col];
      c.ink += w;
      c.moment += w * row;
      if (w > 0.25) {
        c.top = c.top < 0 ? row : c.top;
        c.bottom = row;
      }
    }
  }
  return out;
}

// The points of a test chart, each where every point drawn puts it.
std::vector<TPointF> ChartPoints(TestChart& chart, const std::vector<TPointF>& world)
{
  std::vector<TPointF> out;
  for (const TPointF& w : world) {
    TPointF p;
    chart.WorldToScreenF(1, w.X, w.Y, p.X, p.Y);
    out.push_back({p.X - chart.MarginLeft(), p.Y - chart.MarginTop()});
  }
  return out;
}

void DrawWorld(TestChart& chart, const std::vector<TPointF>& world)
{
  chart.MoveTo(world[0].X, world[0].Y);
  for (std::size_t i = 1; i < world.size(); ++i)
    chart.DrawTo(world[i].X, world[i].Y);
}

}  // namespace

// A dense smooth curve reaches the canvas thinned: of each device column its
// extremes, from the points (20 a pixel) or by columns (200 a pixel).
// Beside every point drawn as one smooth line, a column differs by nature:
// there many overlapping antialiased segments leave its inside speckled and
// spill into the next columns, here one stroke fills it. So each device column is compared by its ink:
// its ink-weighted centre (RMS over the columns), its top and bottom (95th
// percentile of the columns' differences) and the total. The limits are
// about 1.5 times what the drawing gives; a column drawn without one of its
// extremes, or away from its own column, is off by far more.
TEST(DAdiveRender, SmoothDenseCurvesShowWhatEveryPointWould)
{
  struct Case {
    int points;
    double centreRms;  // device pixels
    int endsP95;       // device pixels
  };
  for (const double ratio : {1.0, 2.0}) {
    for (const Case& k : {Case{4000, 1.6, 9}, Case{40000, 5.5, 30}}) {
      const int points = k.points;
      SCOPED_TRACE(std::to_string(ratio) + " " + std::to_string(points));
      auto chart = MakeTestChart(200);
      chart->SetSmooth(true);
      chart->SetDataColor(clBlack);
      std::vector<TPointF> world;
      unsigned seed = 5;
      double y = 50;
      for (int i = 0; i < points; ++i) {
        seed = seed * 1103515245u + 12345u;
        y = std::clamp(y + (static_cast<int>((seed >> 16) % 9) - 4) * 0.4, 5.0, 95.0);
        world.push_back({200.0 * i / points, y});
      }
      DrawWorld(*chart, world);
      const std::vector<TPointF> every = ChartPoints(*chart, world);
      const auto got = SmoothPicture(ratio, [&](TCanvas& c) { chart->DrawItems(c, 0, 0, false, true); });
      const auto want = SmoothPicture(ratio, [&](TCanvas& c) { c.PolylineF(every); });
      const std::vector<InkColumn> g = InkColumns(*got, ratio), w = InkColumns(*want, ratio);
      // Clear of the frame and of the walk's ends.
      double sq = 0, gInk = 0, wInk = 0;
      std::vector<int> ends;
      int compared = 0;
      for (std::size_t col = 4; col + 4 < w.size(); ++col) {
        ASSERT_GT(w[col].ink, 0.5) << col;
        sq += std::pow(g[col].moment / g[col].ink - w[col].moment / w[col].ink, 2);
        gInk += g[col].ink;
        wInk += w[col].ink;
        ends.push_back(std::max(std::abs(g[col].top - w[col].top), std::abs(g[col].bottom - w[col].bottom)));
        ++compared;
      }
      std::sort(ends.begin(), ends.end());
      const double rms = std::sqrt(sq / compared);
      const int p95 = ends[ends.size() * 95 / 100];
      EXPECT_LT(rms, k.centreRms);
      EXPECT_LE(p95, k.endsP95);
      EXPECT_NEAR(gInk / wInk, 1.0, 0.2);
      EXPECT_GT(compared, 190 * ratio);
    }
  }
}

// Thinned by columns (read from their points, or from the summary where a
// column holds thousands) a dense smooth curve keeps what every point shows:
// a one-point spike reaches its height (in its device column or the next,
// as its ink falls by where it lies in the column), wherever in the column
// it falls, and a gap of undefined values stays blank.
TEST(DAdiveRender, SmoothDenseCurvesKeepTheirSpikesAndGaps)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double ratio : {1.0, 2.0}) {
    for (const int perPixel : {200, 3000}) {
      SCOPED_TRACE(std::to_string(ratio) + " " + std::to_string(perPixel));
      auto chart = MakeTestChart(200);
      chart->SetSmooth(true);
      chart->SetDataColor(clBlack);
      std::vector<TPointF> world;
      std::vector<double> spikes;
      for (int i = 0; i < 200 * perPixel; ++i) {
        const double x = static_cast<double>(i) / perPixel;
        double y = 40 + (i % 13) * 0.1;
        // A spike every 11 pixels, each at another place in its column.
        const int k = i / (11 * perPixel);
        if (i % (11 * perPixel) == 5 * perPixel + k * perPixel / 7) {
          y = 90;
          spikes.push_back(x);
        }
        if (x >= 97 && x < 103)
          y = nan;
        world.push_back({x, y});
      }
      DrawWorld(*chart, world);
      const std::vector<TPointF> every = ChartPoints(*chart, world);
      const auto got = SmoothPicture(ratio, [&](TCanvas& c) { chart->DrawItems(c, 0, 0, false, true); });
      const auto want = SmoothPicture(ratio, [&](TCanvas& c) { c.PolylineF(every); });
      const std::vector<InkColumn> g = InkColumns(*got, ratio), w = InkColumns(*want, ratio);
      const auto top = [](const std::vector<InkColumn>& cols, int col) {
        int t = 1 << 20;
        for (int c = col; c <= col + 1; ++c)
          if (cols[static_cast<std::size_t>(c)].top >= 0)
            t = std::min(t, cols[static_cast<std::size_t>(c)].top);
        return t;
      };
      int shown = 0;
      for (const double x : spikes) {
        if (x >= 97 && x < 103)
          continue;
        const int col = static_cast<int>(std::floor(x * ratio + ratio / 2));
        EXPECT_LE(std::abs(top(g, col) - top(w, col)), 1) << x;
        shown += top(w, col) < 20 * ratio;
      }
      EXPECT_EQ(shown, 18);
      int blank = 0;
      double gInk = 0, wInk = 0;
      for (std::size_t col = 4; col + 4 < w.size(); ++col) {
        gInk += g[col].ink;
        wInk += w[col].ink;
        if (w[col].ink < 0.01) {
          EXPECT_LT(g[col].ink, 0.01) << col;
          ++blank;
        }
      }
      EXPECT_GE(blank, static_cast<int>(5 * ratio));
      EXPECT_NEAR(gInk / wInk, 1.0, 0.2);
    }
  }
}

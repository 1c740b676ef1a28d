/*
 * Tests the envelope demo form, which draws points inside the square from 0 to 10, outlines their
 * convex hull with numbered corners in one chart, and shows the point count and the hull area in
 * numeric labels. Content sorts the chart's items by kind into marks, outline and numbers, and
 * fails on any other kind. CheckHull then checks one drawn state geometrically, and Picture reads
 * a control's pixels so a label can be compared with its empty self. Each test builds its own form
 * and drives it through the scroll bar, the new-points button or FormShow.
 */
#include "demos/envelopedemo/mainform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/chart_checks.h"
#include "common/form_checks.h"

using namespace vrk;
using vrk::test::ScaleTextsInside;
namespace fs = std::filesystem;

namespace {

// The chart's items split by kind, each list kept in drawing order.
struct TChartContent {
  std::vector<TDoublePoint> marks;
  std::vector<TDoublePoint> outline;  // move-to first, closed
  std::vector<TDAdiveItem> numbers;
};

// Each kind must also carry the expected colour (and, for marks, mark style 9), so a wrong colour
// fails here even before any geometry is checked.
TChartContent Content(const TDAdive& chart)
{
  TChartContent content;
  for (int i = 0; i < chart.NumItems(); ++i) {
    TDAdiveItem item;
    chart.GetItem(i, item);
    switch (item.Kind) {
    case 1:
      EXPECT_EQ(item.Mark, 9);
      EXPECT_EQ(item.Color, clBlue);
      content.marks.push_back({item.X1, item.Y1});
      break;
    case 3:
    case 8:
      EXPECT_EQ(item.Color, clLime);
      content.outline.push_back({item.X1, item.Y1});
      break;
    case 7:
      EXPECT_EQ(item.Color, clRed);
      content.numbers.push_back(item);
      break;
    default:
      ADD_FAILURE() << "unexpected item kind " << int(item.Kind);
    }
  }
  return content;
}

// Cross product of the vectors o→a and o→b: positive when b lies to the left of o→a, zero when the
// three points are in line. For example, o=(0,0), a=(4,0), b=(0,3) gives 12.
double Cross(const TDoublePoint& o, const TDoublePoint& a, const TDoublePoint& b)
{
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Checks n marks in the square, a closed outline of at least four entries, and the area label
// against the outline's shoelace area.
void CheckHull(const TForm1& form, int n)
{
  const TChartContent c = Content(*form.DAdive1);
  ASSERT_EQ(static_cast<int>(c.marks.size()), n);
  for (const TDoublePoint& p : c.marks) {
    EXPECT_TRUE(p.x >= 0 && p.x < 10 && p.y >= 0 && p.y < 10);
  }
  // Four entries is the least the slicing below needs to leave a hull of two or more points.
  ASSERT_GE(c.outline.size(), 4u);
  const std::vector<TDoublePoint> hull(c.outline.begin(), c.outline.end() - 2);  // without move-to and return
  ASSERT_EQ(c.outline.size(), hull.size() + 2);
  EXPECT_EQ(c.outline.front().x, c.outline.back().x);
  EXPECT_EQ(c.outline.front().y, c.outline.back().y);

  const std::size_t k = hull.size();
  // Shoelace formula: summing the cross products about the origin of consecutive outline points
  // from index 1 on, then halving, gives the signed area, positive for counter-clockwise order.
  double area = 0;
  for (std::size_t i = 0; i < k; ++i)
    area += Cross({0, 0}, c.outline[i + 1], c.outline[i + 2]);
  area /= 2;
  // Larger hulls run counter-clockwise; three points keep their drawn order.
  if (n > 3) {
    EXPECT_GT(area, 0);
  }
  // turn flips the inside test so that it works for either winding.
  const double turn = area >= 0 ? 1 : -1;
  // Every mark lies on or inside the outline.
  for (std::size_t i = 0; i < k; ++i)
    for (const TDoublePoint& p : c.marks)
      EXPECT_GE(turn * Cross(c.outline[i + 1], c.outline[i + 2], p), -1e-9);
  EXPECT_NEAR(form.NLabArea->Value(), std::fabs(area), 1e-9);
  EXPECT_LE(form.NLabArea->Value(), 100);

  EXPECT_TRUE(ScaleTextsInside(*form.DAdive1));
  ASSERT_EQ(c.numbers.size(), k);
  // Each number stands 8 % further out from the square's centre than its
  // point, or further along that way where it would cover an earlier one.
  std::vector<TRect> boxes;
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(form.DAdive1->Font());
  probe.Canvas()->Font()->SetSize(10);
  for (std::size_t i = 0; i < k; ++i) {
    const TDoublePoint& p = c.outline[i + 1];
    const TDAdiveItem& n = c.numbers[i];
    EXPECT_EQ(n.Text, std::to_string(i + 1));
    EXPECT_EQ(n.KindValue, 10);
    // Unmoved anchor: the point pushed 8 % further out along its ray from (5,5); for example, (9,
    // 5) becomes (9.32, 5).
    const double ax = p.x + 0.08 * (p.x - 5), ay = p.y + 0.08 * (p.y - 5);
    int px = 0, py = 0, sx = 0, sy = 0, cx = 0, cy = 0;
    form.DAdive1->WorldToScreen(1, n.X1, n.Y1, px, py);
    form.DAdive1->WorldToScreen(1, ax, ay, sx, sy);
    form.DAdive1->WorldToScreen(1, 5, 5, cx, cy);
    if (n.X1 != ax || n.Y1 != ay) {
      // A non-negative dot product of the shift with the ray direction means the number was not
      // pulled back towards the centre.
      EXPECT_GE((px - sx) * (sx - cx) + (py - sy) * (sy - cy), 0) << n.Text << " moved inwards";
      // The cross product divided by the ray's length is the pixel distance from the ray, so this
      // allows about 3 pixels off the ray.
      EXPECT_LE(std::abs((px - sx) * (sy - cy) - (py - sy) * (sx - cx)),
                3 * std::hypot(sx - cx, sy - cy) + 3)
          << n.Text << " left its ray";
    }
    const TSize size = probe.Canvas()->TextExtent(n.Text);
    // Each box starts at the anchor's x and is centred vertically on its y, using the 10-point
    // chart font measured on a 1×1 probe bitmap.
    boxes.push_back(Bounds(px, py - size.cy / 2, size.cx, size.cy));
  }
  TRect both;
  for (std::size_t a = 0; a < boxes.size(); ++a)
    for (std::size_t b = a + 1; b < boxes.size(); ++b)
      EXPECT_FALSE(IntersectRect(both, boxes[a], boxes[b])) << "numbers " << a + 1 << " and " << b + 1 << " overlap";
}

// Repaints the control and returns its bitmap's pixels row by row, so two calls can be compared as
// whole pictures.
std::vector<TColor> Picture(TControl& control)
{
  control.Repaint();
  TCanvas& c = *control.ControlBitmap()->Canvas();
  std::vector<TColor> pixels;
  for (int y = 0; y < control.Height(); ++y)
    for (int x = 0; x < control.Width(); ++x)
      pixels.push_back(c.Pixels(x, y));
  return pixels;
}

}  // namespace

TEST(EnvelopeDemo, TheNumericLabelsShowTheirNumbers)
{
  TForm1 form(nullptr);
  for (int n : {3, 15, 100}) {
    form.SBarNPoints->SetPosition(n);
    for (TNumLab* label : {form.NLabPoints, form.NLabArea}) {
      // A number drawn outside the control leaves the same picture as none.
      const std::vector<TColor> shown = Picture(*label);
      label->SetEmpty(true);
      // If emptying the label leaves the same pixels, the number was drawn outside the control or
      // not at all.
      EXPECT_NE(shown, Picture(*label)) << n << ": " << label->NumberText();
      label->SetEmpty(false);
      // The label area must fit in the control, with at least 4 pixels to spare around the
      // number's text.
      EXPECT_LE(label->LeftSpace() + label->LabelWidth(), label->Width());
      EXPECT_LE(label->Canvas()->TextWidth(label->NumberText()) + 4, label->LabelWidth()) << label->NumberText();
    }
  }
}

TEST(EnvelopeDemo, ShowingDrawsFifteenPointsAndTheirHull)
{
  TForm1 form(nullptr);
  EXPECT_EQ(form.Caption(), "Calculating the convex hull and its area...");
  // The scales run one unit beyond each side of the square from 0 to 10.
  EXPECT_DOUBLE_EQ(form.DAdive1->Scale1X()->RangeLow(), -1);
  EXPECT_DOUBLE_EQ(form.DAdive1->Scale1Y()->RangeHigh(), 11);
  form.FormShow(&form);
  CheckHull(form, 15);
  EXPECT_DOUBLE_EQ(form.NLabPoints->Value(), 15);
}

TEST(EnvelopeDemo, PointCountFollowsTheScrollBar)
{
  TForm1 form(nullptr);
  for (int n : {3, 4, 100, 57}) {
    SCOPED_TRACE(n);
    form.SBarNPoints->SetPosition(n);
    EXPECT_DOUBLE_EQ(form.NLabPoints->Value(), n);
    CheckHull(form, n);
  }
}

// Each round draws new points at the smaller size and then checks the same points again after
// enlarging the window.
TEST(EnvelopeDemo, NumbersOfHullPointsCloseTogetherStayApartAtEverySize)
{
  // Many points put hull points close together, new ones at every click.
  TForm1 form(nullptr);
  form.SBarNPoints->SetPosition(100);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    form.SetBounds(0, 0, 540, 490);
    form.ButNewPointsClick(&form);
    {
      SCOPED_TRACE("540 x 490");
      CheckHull(form, 100);
    }
    form.SetBounds(0, 0, 900, 700);
    SCOPED_TRACE("900 x 700");
    CheckHull(form, 100);
  }
}

TEST(EnvelopeDemo, ThreePointsAreAllNumberedAndGiveTheTriangleArea)
{
  TForm1 form(nullptr);
  form.SBarNPoints->SetPosition(3);
  for (int round = 0; round < 5; ++round) {
    form.ButNewPointsClick(form.ButNewPoints);
    const TChartContent c = Content(*form.DAdive1);
    ASSERT_EQ(c.numbers.size(), 3u);
    // With three points every point is a corner; half the absolute cross product is the triangle's
    // area, for example (0,0), (4,0), (0,3) gives 6.
    const double triangle = std::fabs(Cross(c.marks[0], c.marks[1], c.marks[2])) / 2;
    EXPECT_NEAR(form.NLabArea->Value(), triangle, 1e-9);
  }
}

TEST(EnvelopeDemo, TheWindowStopsAtItsSmallestSizeWithNothingCut)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  // 528 by 210 is the smallest size the window must stop at.
  EXPECT_TRUE(vrk::testsupport::StopsAtItsMinimum(form, 528, 210));
  EXPECT_TRUE(vrk::testsupport::NothingCut(form));
  EXPECT_TRUE(vrk::testsupport::ScaleTextsApart(*form.DAdive1));
  EXPECT_TRUE(ScaleTextsInside(*form.DAdive1));
}

TEST(EnvelopeDemo, TheChartsMenuSavesItAsSvgPdfOrPng)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  const vrk::testsupport::TTempFolder folder("envelopedemo_figures");
  vrk::testsupport::SavesFiguresFromItsMenu(*form.DAdive1, form.SaveFigure1, folder.path);
}

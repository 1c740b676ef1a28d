/*
 * Tests how a chart works out, clamps, links and records the ranges of its layers, and how often
 * it paints after a range change. Each test builds its own chart with MakeRangesChart and reads
 * results back through RangesOf and ExpectRanges. Many tests are tables of cases, each with a name
 * that is printed when its check fails. Layer 0 in SetRange and AutoRange stands for every layer,
 * and layers 1 to 16 each have their own x and y range. Items land on layer 1 unless
 * SetCurrentLayer picks another one.
 */
#include "charting/dadive.h"
#include "dadive_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace vrk;

namespace {

// Margins 50, 20, 20, 40: the data area is (w - 70) x (h - 60) pixels.
std::unique_ptr<TDAdive> MakeRangesChart(int w = 170, int h = 160)
{
  auto chart = std::make_unique<TDAdive>(nullptr);
  chart->SetName("Chart1");
  chart->SetBounds(0, 0, w, h);
  // Layer 0 gives every layer 0..100 on both axes. The history test relies on this as the starting
  // state of layers it has not set yet.
  chart->SetRange(0, 0, 0, 100, 100);
  return chart;
}

// The fields are in the same order as the arguments of SetRange and SetLayerRange, so one brace
// list can be used for a request or an expected result.
struct Ranges {
  double xl, yl, xh, yh;
};

Ranges RangesOf(const TDAdive& chart, int layer)
{
  return {chart.LayerXProps(layer)->RangeLow(), chart.LayerYProps(layer)->RangeLow(),
          chart.LayerXProps(layer)->RangeHigh(), chart.LayerYProps(layer)->RangeHigh()};
}

// Each end is checked on its own against an absolute tolerance, so a failure names the end that is
// off and the case it came from.
void ExpectRanges(const TDAdive& chart, int layer, Ranges want, const std::string& what, double tol = 1e-9)
{
  const Ranges got = RangesOf(chart, layer);
  EXPECT_NEAR(got.xl, want.xl, tol) << what;
  EXPECT_NEAR(got.yl, want.yl, tol) << what;
  EXPECT_NEAR(got.xh, want.xh, tol) << what;
  EXPECT_NEAR(got.yh, want.yh, tol) << what;
}

}  // namespace

TEST(DAdiveRanges, AutoRangeFromItemBounds)
{
  struct Case {
    const char* name;
    std::function<void(TDAdive&)> add;
    double margin;
    Ranges want;
  };
  // The margin is a percent of the span: 10 percent of x span 10 and y span 20 adds 1 and 2,
  // giving -1..11 and -2..22. A single point has zero span, so its margin adds nothing and it is
  // widened by 1 on each side, giving 2..4.
  const Case cases[] = {
      {"line, no margin", [](TDAdive& c) { c.AddLine(0, 0, 10, 20); }, 0, {0, 0, 10, 20}},
      {"line, 10 percent", [](TDAdive& c) { c.AddLine(0, 0, 10, 20); }, 10, {-1, -2, 11, 22}},
      {"one point widened by 1", [](TDAdive& c) { c.AddMark(3, 3, 1); }, 5, {2, 2, 4, 4}},
      {"ellipse half axes", [](TDAdive& c) { c.AddEllipse(0, 0, 2, 1); }, 0, {-2, -1, 2, 1}},
      {"rectangle and arrow second corners",
       [](TDAdive& c) {
         c.AddRectangle(1, 1, 4, 2);
         // Only the second corners (4,2) and (2,6) stretch the bounds past the origin, giving 0..4
         // and 0..6.
         c.AddArrow(0, 0, 2, 6, 5, false);
       },
       0,
       {0, 0, 4, 6}},
      {"relative moves carry pixels, not world values",
       [](TDAdive& c) {
         c.MoveTo(1, 1);
         // The relative offsets are pixels, so only the absolute points (1,1) and (2,3) bound the
         // range.
         c.MoveRel(500, 500);
         c.DrawRel(-500, 300);
         c.DrawTo(2, 3);
       },
       0,
       {1, 1, 2, 3}},
      {"items of other layers do not count",
       [](TDAdive& c) {
         c.DrawTo(5, 6);
         c.SetCurrentLayer(2);
         // Layer 1 holds only (5,6), which is widened by 1 to 4..6 and 5..7. The far point drawn
         // on layer 2 is not counted.
         c.DrawTo(1000, 1000);
       },
       0,
       {4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    auto chart = MakeRangesChart();
    c.add(*chart);
    chart->AutoRange(1, c.margin);
    ExpectRanges(*chart, 1, c.want, c.name);
  }
}

TEST(DAdiveRanges, AutoRangeOfAllLayersGivesEmptyLayersMinusOneToOne)
{
  auto chart = MakeRangesChart();
  chart->AddLine(10, 20, 30, 40);
  // A 5 percent margin of span 20 adds 1 at each end, giving 9..31 and 19..41. Layers 2 to 16 have
  // no items and get -1..1.
  chart->AutoRange(0, 5);
  ExpectRanges(*chart, 1, {9, 19, 31, 41}, "layer 1");
  for (int n = 2; n <= 16; ++n)
    ExpectRanges(*chart, n, {-1, -1, 1, 1}, "empty layer " + std::to_string(n));
}

TEST(DAdiveRanges, LogarithmicAutoRangeIgnoresNonPositiveValuesAndWidensInLogSpace)
{
  auto chart = MakeRangesChart();
  // The x range is set to 1..10 first, so both x ends are positive when the axis turns
  // logarithmic.
  chart->SetRange(1, 1, 0, 10, 1);
  chart->LayerXProps(1)->SetLogarithmic(true);
  ASSERT_TRUE(chart->LayerXProps(1)->Logarithmic());
  chart->AddMark(1, 0, 1);
  chart->AddMark(100, 5, 1);
  chart->AddMark(0, 2, 1);  // no place on a logarithmic axis
  chart->AddMark(-3, 2, 1);
  chart->AutoRange(1, 0);
  ExpectRanges(*chart, 1, {1, 0, 100, 5}, "no margin");
  chart->AutoRange(1, 50);
  // In log space 1..100 spans two decades, and 50 percent of that adds one decade at each end,
  // giving 0.1..1000. The linear y span of 5 gains 2.5 at each end.
  ExpectRanges(*chart, 1, {0.1, -2.5, 1000, 7.5}, "50 percent", 1e-9);
}

TEST(DAdiveRanges, LogarithmicAxisRefusesEndsAtOrBelowZero)
{
  auto chart = MakeRangesChart();
  chart->SetRange(1, 1, 1, 1000, 10);
  chart->LayerYProps(1)->SetLogarithmic(true);
  // x is still linear, so -5..50 is stored for it.
  chart->SetRange(1, -5, 0, 50, 100);  // y low 0: the y axis keeps its range
  ExpectRanges(*chart, 1, {-5, 1, 50, 10}, "y refused, x linear stored");
  int px = 0;
  int py = 0;
  // y 10 is the top of the y range, so it maps to the top data row, which lies 20 pixels down
  // because of the top margin.
  chart->WorldToScreen(1, 0, 10, px, py);
  EXPECT_EQ(py, 20);  // the coefficients are finite
  // A layer without items on a logarithmic axis keeps its range too.
  chart->AutoRange(1, 0);
  EXPECT_DOUBLE_EQ(chart->LayerYProps(1)->RangeLow(), 1);
  EXPECT_DOUBLE_EQ(chart->LayerYProps(1)->RangeHigh(), 10);
}

TEST(DAdiveRanges, ZeroWidthRequestsWidenByMinRange)
{
  auto chart = MakeRangesChart();
  // A zero-width request is widened to the axis MinRange, split evenly between the two ends: the
  // default 1e-10 puts each end 5e-11 from the request.
  chart->SetLayerRange(1, 5, 7, 5, 7, false, false);
  ExpectRanges(*chart, 1, {5 - 5e-11, 7 - 5e-11, 5 + 5e-11, 7 + 5e-11}, "MinRange 1e-10", 1e-15);
  chart->LayerXProps(2)->SetMinRange(4);
  // A MinRange of 4 turns the x request 5..5 into 3..7, while y 0..1 keeps its default MinRange.
  chart->SetLayerRange(2, 5, 0, 5, 1, false, false);
  ExpectRanges(*chart, 2, {3, 0, 7, 1}, "MinRange 4");
}

TEST(DAdiveRanges, IsometricRanges)
{
  // 400 x 200 pixel data area.
  auto chart = MakeRangesChart(470, 260);
  chart->SetIsometric(true);
  // The data area is 400 by 200 pixels, and both ends are counted, so it holds 401 by 201 pixels.
  // The y span is the x span times this ratio.
  const double ratio = 201.0 / 401.0;  // square pixels
  struct Case {
    const char* name;
    std::function<void(TDAdive&)> act;
    Ranges want;
  };
  const Case cases[] = {
      {"SetRange follows x", [](TDAdive& c) { c.SetRange(1, 0, 0, 10, 10); }, {0, 0, 10, 10 * ratio}},
      {"SetRange from a y low", [](TDAdive& c) { c.SetRange(1, -4, 3, 16, 100); }, {-4, 3, 16, 3 + 20 * ratio}},
      {"AutoRange centres y on the items",
       [](TDAdive& c) {
         c.ClearItems();
         c.AddLine(0, 4, 10, 6);
         c.AutoRange(1, 0);
       },
       {0, 5 - 5 * ratio, 10, 5 + 5 * ratio}},
  };
  for (const Case& c : cases) {
    c.act(*chart);
    ExpectRanges(*chart, 1, c.want, c.name);
  }
  // Margins and size keep the proportion.
  chart->SetRange(1, 0, 0, 10, 10);
  // The new width is 470 - 50 - 220 = 200, so the ratio becomes 1 and y spans the same 10 as x.
  chart->SetMarginRight(220);  // data area 200 x 200
  ExpectRanges(*chart, 1, {0, 0, 10, 10}, "square data area");
}

TEST(DAdiveRanges, PanLimits)
{
  struct Case {
    const char* name;
    TMouseActMode action;
    Ranges limits;
    Ranges request;
    Ranges want;
  };
  // The limits must hold at least two different values on an axis to restrict it: {0,0,100,0} has
  // y 0..0, so y stays free. Under maPan a request that goes past a limit is shifted back whole,
  // so 20..120 becomes 0..100. Under maNone it is cut instead, so 20..130 becomes 20..100. When
  // cutting would leave x as 100..100, the result is the limit span 0..100.
  const Case cases[] = {
      {"low end held, span kept while panning", maPan, {0, 0, 100, 100}, {-10, -5, 90, 95}, {0, 0, 100, 100}},
      {"high end held, span kept while panning", maPan, {0, 0, 100, 100}, {20, 30, 120, 130}, {0, 0, 100, 100}},
      {"zooming clips without moving the other end", maNone, {0, 0, 100, 100}, {-10, 20, 90, 130}, {0, 20, 90, 100}},
      {"horizontal pan moves x only", maPanHoriz, {0, 0, 100, 100}, {-10, -10, 90, 90}, {0, 0, 100, 90}},
      {"only x limited: y stays free", maPan, {0, 0, 100, 0}, {-10, -50, 90, 50}, {0, -50, 100, 50}},
      {"only y limited: x stays free", maPan, {0, 0, 0, 10}, {-10, -5, 90, 5}, {-10, 0, 90, 10}},
      {"a clamp that would collapse an axis keeps it", maNone, {0, 0, 100, 100}, {150, 10, 200, 20}, {0, 10, 100, 20}},
      {"no limits", maPan, {0, 0, 0, 0}, {-1000, -1000, 1000, 1000}, {-1000, -1000, 1000, 1000}},
  };
  for (const Case& c : cases) {
    auto chart = MakeRangesChart();
    chart->SetPanLimits(c.limits.xl, c.limits.yl, c.limits.xh, c.limits.yh);
    // The mouse action is set before the request, because it decides whether an overshooting axis
    // is shifted or cut.
    chart->SetMouseAction(c.action);
    chart->SetLayerRange(1, c.request.xl, c.request.yl, c.request.xh, c.request.yh, false, true);
    ExpectRanges(*chart, 1, c.want, c.name);
  }
  // SetRange does not apply the limits.
  auto chart = MakeRangesChart();
  chart->SetPanLimits(0, 0, 100, 100);
  chart->SetRange(1, -50, -50, 50, 50);
  ExpectRanges(*chart, 1, {-50, -50, 50, 50}, "SetRange");
}

TEST(DAdiveRanges, JointLayersFollowTheirController)
{
  auto chart = MakeRangesChart();
  chart->SetRange(1, 0, 0, 10, 20);
  chart->SetRange(2, 100, 200, 300, 400);
  TJointLayers& j = *chart->JointLayers();
  // From here on, layer 2's x takes the x range of layer 1 right away, and its y keeps 200..400.
  j.SetL02xControlledBy(1);
  EXPECT_EQ(j.L02xControlledBy(), 1);
  ExpectRanges(*chart, 2, {0, 200, 10, 400}, "joined takes x only");
  chart->SetRange(1, -5, -6, 5, 6);
  ExpectRanges(*chart, 2, {-5, 200, 5, 400}, "follows the controller");
  // Because x is joined, the 1000..2000 part of this request is dropped and x stays -5..5.
  chart->SetRange(2, 1000, 1, 2000, 2);
  ExpectRanges(*chart, 2, {-5, 1, 5, 2}, "own request changes only y");
  j.SetL02yControlledBy(1);
  ExpectRanges(*chart, 2, {-5, -6, 5, 6}, "y joined too");
  chart->LayerXProps(1)->SetRangeHigh(50);
  EXPECT_DOUBLE_EQ(chart->LayerXProps(2)->RangeHigh(), 50);  // settings writers reach joined layers
  // Making layer 2 its own controller frees it, so later changes to layer 1 leave its x alone.
  j.SetL02xControlledBy(2);
  chart->SetRange(1, 0, 0, 1, 1);
  EXPECT_DOUBLE_EQ(chart->LayerXProps(2)->RangeHigh(), 50);  // freed again
}

TEST(DAdiveRanges, JointLayerErrorsLeaveTheMapUnchanged)
{
  auto chart = MakeRangesChart();
  TJointLayers& j = *chart->JointLayers();
  j.SetL02xControlledBy(1);
  j.SetL04xControlledBy(1);
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string message;
  };
  // Each error names the layer at fault, and the last one lists every layer that follows layer 1.
  const Case cases[] = {
      {"controller out of range", [&] { j.SetL05xControlledBy(17); }, "Destination layer 17 is out of range"},
      {"controller zero", [&] { j.SetL05yControlledBy(0); }, "Destination layer 0 is out of range"},
      {"controller itself joined", [&] { j.SetL03xControlledBy(2); }, "Destination layer 2 is already joined"},
      {"layer controls others", [&] { j.SetL01xControlledBy(3); }, "Layer 1 is joined by other layers (2, 4)"},
  };
  for (const Case& c : cases) {
    try {
      c.act();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EVRKDAdiveError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
  for (int n = 1; n <= 16; ++n) {
    // After the failed calls, only layers 2 and 4 still follow layer 1 in x, and every other layer
    // controls itself.
    EXPECT_EQ(j.XControlledBy(n), n == 2 || n == 4 ? 1 : n) << n;
    EXPECT_EQ(j.YControlledBy(n), n) << n;
  }
  // Copying the map to another one; anything else refuses.
  TJointLayers copy;
  copy.Assign(&j);
  EXPECT_EQ(copy.L04xControlledBy(), 1);
  TBakGndImg other;
  // Assign accepts another TJointLayers map and throws for any other source type.
  EXPECT_THROW(other.Assign(&j), EAssignError);
}

TEST(DAdiveRanges, OneRangeOperationOnOneLayerRecordsOneHistorySlot)
{
  auto chart = MakeRangesChart();
  struct Case {
    const char* name;
    std::function<void(TDAdive&)> act;
    int slots;
  };
  const Case cases[] = {
      {"a range narrower than MinRange", [](TDAdive& c) { c.SetRange(1, 1, 1, 1 + 1e-12, 1 + 1e-12); }, 0},
      {"SetRange of a joined controller", [](TDAdive& c) {
         c.JointLayers()->SetL03xControlledBy(1);
         c.SetRange(1, 5, 6, 7, 8);
       }, 1},
      {"AutoRange of all layers", [](TDAdive& c) {
         c.AddLine(0, 0, 1, 1);
         c.AutoRange(0, 0);
       }, 1},
      {"SetLayerRange without history, joined layers included",
       [](TDAdive& c) { c.SetLayerRange(1, 0, 0, 9, 9, false, false); }, 0},
  };
  for (const Case& c : cases) {
    const int before = chart->ZoomHistoryIndex();
    c.act(*chart);
    // The history index wraps in a ring of 16 slots, so the slot count is taken mod 16 from the
    // index before the call.
    EXPECT_EQ((chart->ZoomHistoryIndex() - before + 16) % 16, c.slots) << c.name;
  }
  chart->SetRange(0, -1, -2, 3, 4);
  // This maps the index back to the slot before it, within 1..16: index 1 gives 16 and index 2
  // gives 1.
  const int latest = (chart->ZoomHistoryIndex() + 14) % 16 + 1;
  for (int n = 1; n <= 16; ++n) {
    const TRectDouble r = chart->ZoomHistory(latest, n);
    // The rectangle holds x low in Left, y high in Top, x high in Right and y low in Bottom.
    EXPECT_EQ(r.Left, -1);
    EXPECT_EQ(r.Top, 4);
    EXPECT_EQ(r.Right, 3);
    EXPECT_EQ(r.Bottom, -2);
  }
}

TEST(DAdiveRanges, SetRangeOfAllLayersRecordsEachLayerInTheHistory)
{
  auto chart = MakeRangesChart();  // every layer at 0..100
  chart->ClearZoomHistory();  // slot 1 holds the start, slot 2 comes next
  chart->SetRange(0, -1, -2, 3, 4);
  // Slot k + 1 holds the ranges once layer k was set (the sixteenth wraps to slot 1).
  EXPECT_EQ(chart->ZoomHistoryIndex(), 2);
  for (int k = 1; k <= 16; ++k) {
    // Setting layer k writes slot k + 1, so layer 3 lands in slot 4 and layer 16 wraps round to
    // slot 1. After 16 writes from slot 2, the index is back at 2.
    const int slot = k % 16 + 1;
    for (int n = 1; n <= 16; ++n) {
      const TRectDouble r = chart->ZoomHistory(slot, n);
      // Only layers 1 to k are at the new range in slot k + 1. The rest are still at 0..100.
      const bool set = n <= k;
      EXPECT_EQ(r.Left, set ? -1 : 0) << "slot " << slot << " layer " << n;
      EXPECT_EQ(r.Top, set ? 4 : 100) << "slot " << slot << " layer " << n;
      EXPECT_EQ(r.Right, set ? 3 : 100) << "slot " << slot << " layer " << n;
      EXPECT_EQ(r.Bottom, set ? -2 : 0) << "slot " << slot << " layer " << n;
    }
  }
  // Going back one step shows the state before the last layer was set.
  ASSERT_TRUE(chart->RestoreZoomHistory(1));
  EXPECT_EQ(chart->LayerXProps(16)->RangeLow(), 0);
  EXPECT_EQ(chart->LayerXProps(15)->RangeLow(), -1);
}

TEST(DAdiveRanges, ARangeOperationPaintsTheNewRangesOnce)
{
  struct Case {
    const char* name;
    std::function<void(TDAdive&)> act;
    bool follower = false;  // layer 2's x follows layer 1's
  };
  const Case cases[] = {
      {"SetRange of one layer", [](TDAdive& c) { c.SetRange(1, 10, 20, 60, 80); }},
      {"SetRange of all layers", [](TDAdive& c) { c.SetRange(0, 10, 20, 60, 80); }},
      {"SetRange of a controller with a follower", [](TDAdive& c) { c.SetRange(1, 10, 20, 60, 80); }, true},
      {"AutoRange of one layer", [](TDAdive& c) { c.AutoRange(1, 0); }},
      {"AutoRange of all layers", [](TDAdive& c) { c.AutoRange(0, 0); }},
  };
  for (const Case& c : cases) {
    for (const bool autoRedraw : {true, false}) {
      for (const bool suspended : {false, true}) {
        const std::string what = std::string(c.name) + (autoRedraw ? ", AutoRedraw" : ", no AutoRedraw") +
                                 (suspended ? ", suspended" : "");
        auto chart = MakeRangesChart();
        // The line bounds 10..60 by 20..80, so AutoRange with no margin ends on the same ranges
        // that the SetRange cases ask for.
        chart->AddLine(10, 20, 60, 80);
        if (c.follower)
          chart->JointLayers()->SetL02xControlledBy(1);
        chart->SetAutoRedraw(autoRedraw);
        chart->SuspendRepaint(suspended);
        int paints = 0;
        // Each rendering of the data calls this handler once, so the counter gives the number of
        // paints.
        chart->OnDataRendered = [&](TObject*, TCanvas*&, int, int) { ++paints; };
        c.act(*chart);
        // One operation paints once, whether or not AutoRedraw is on. While repainting is
        // suspended it does not paint until repainting resumes.
        EXPECT_EQ(paints, suspended ? 0 : 1) << what;
        if (suspended) {
          chart->SuspendRepaint(false);
          EXPECT_EQ(paints, 1) << what << ": resuming paints the new ranges";
        }
        ExpectRanges(*chart, 1, {10, 20, 60, 80}, what);
        if (c.follower) {
          EXPECT_EQ(chart->LayerXProps(2)->RangeHigh(), 60) << what;
        }
        const std::vector<std::uint32_t> shown = test::DevicePixels(*chart);
        // If a repaint leaves every device pixel the same, the single paint already showed the new
        // ranges.
        chart->Repaint();
        EXPECT_EQ(test::DevicePixels(*chart), shown) << what << ": the picture is the new ranges'";
      }
    }
  }
}

/*
 * Tests of the chart's mouse and keyboard handling, which call HandleMouseDown, HandleMouseMove,
 * HandleMouseUp and HandleKeyDown directly and then read back layer ranges, the zoom history,
 * crosshair and label positions, cursors and focus. Each table case builds a fresh chart, so
 * ranges and history do not carry over from one case to the next. A drag takes a fixed order of
 * calls: a press, a held move that only captures, a held move that acts, the release, and a move
 * with no button held that ends the drag. In the default chart one pixel is one world unit: pixel
 * (50, 20) is world (0, 100).
 */
#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"

#include "dadive_fixture.h"

using namespace vrk;
using vrk::test::MakeChart;

namespace {

// Ends in the order low x, low y, high x, high y, the same order SetRange takes them.
struct MouseRanges {
  double xl, yl, xh, yh;
};

// Checks all four range ends of one layer within tol, and labels each failure with `what` so that
// table cases can be told apart.
void ExpectMouseRanges(const TDAdive& chart, int layer, MouseRanges want, const std::string& what, double tol = 1e-9)
{
  EXPECT_NEAR(chart.LayerXProps(layer)->RangeLow(), want.xl, tol) << what;
  EXPECT_NEAR(chart.LayerYProps(layer)->RangeLow(), want.yl, tol) << what;
  EXPECT_NEAR(chart.LayerXProps(layer)->RangeHigh(), want.xh, tol) << what;
  EXPECT_NEAR(chart.LayerYProps(layer)->RangeHigh(), want.yh, tol) << what;
}

// A left-button drag: the first move captures, the second acts.
void Drag(TDAdive& chart, int x1, int y1, int x2, int y2)
{
  chart.HandleMouseDown(mbLeft, ssLeft, x1, y1);
  chart.HandleMouseMove(ssLeft, x1, y1);
  chart.HandleMouseMove(ssLeft, x2, y2);
  chart.HandleMouseUp(mbLeft, 0, x2, y2);
  // A move with no button held ends the drag, so the next held move starts a new drag and only
  // captures.
  chart.HandleMouseMove(0, x2, y2);
}

}  // namespace

TEST(DAdiveMouse, PanByKnownPixels)
{
  struct Case {
    const char* name;
    TMouseActMode action;
    bool xLog;
    int dx, dy;
    MouseRanges start;
    MouseRanges want;
  };
  // 50 of 500 pixels is a tenth of three decades, 0.3 decade, so a drag to the right scales both
  // ends by 10^-0.3: 1 becomes f and 1000 becomes 1000 f.
  const double f = std::pow(1000.0, -0.1);  // 50 of 500 pixels on three decades
  // The range moves against the drag. 50 of 500 pixels over a width of 100 is 10 units, so 0..100
  // becomes -10..90; 10 of 100 pixels down moves y up by 10, to 10..110.
  const Case cases[] = {
      {"linear x right", maPan, false, 50, 0, {0, 0, 100, 100}, {-10, 0, 90, 100}},
      {"linear y down", maPan, false, 0, 10, {0, 0, 100, 100}, {0, 10, 100, 110}},
      {"both axes", maPan, false, -100, -20, {0, 0, 100, 100}, {20, -20, 120, 80}},
      {"logarithmic x right", maPan, true, 50, 0, {1, 0, 1000, 100}, {f, 0, 1000 * f, 100}},
      {"horizontal pan keeps y", maPanHoriz, false, 50, 10, {0, 0, 100, 100}, {-10, 0, 90, 100}},
      {"vertical pan keeps x", maPanVert, false, 50, 10, {0, 0, 100, 100}, {0, 10, 100, 110}},
  };
  for (const Case& c : cases) {
    auto chart = MakeChart(570, 160);  // 500 x 100 data area
    chart->SetRange(1, c.start.xl, c.start.yl, c.start.xh, c.start.yh);
    chart->LayerXProps(1)->SetLogarithmic(c.xLog);
    chart->SetMouseAction(c.action);
    int zoomPans = 0;
    chart->OnZoomPan = [&](TObject*) { ++zoomPans; };
    const int history = chart->ZoomHistoryIndex();
    // The press at (300, 70) lies inside the 500 x 100 data area, and so do all the end points.
    Drag(*chart, 300, 70, 300 + c.dx, 70 + c.dy);
    ExpectMouseRanges(*chart, 1, c.want, c.name, 1e-9);
    EXPECT_EQ(zoomPans, 1) << c.name;
    // A pan adds one history entry, at the release, not one per move; the index wraps from 16 to
    // 1.
    EXPECT_EQ(chart->ZoomHistoryIndex(), history % 16 + 1) << c.name << ": recorded at the release";
    // Layer 2 is not joined to layer 1 here, so it keeps its range of 0..1.
    ExpectMouseRanges(*chart, 2, {0, 0, 1, 1}, std::string(c.name) + ": layer 2 does not follow the mouse");
  }
}

TEST(DAdiveMouse, PanOutsideTheDataAreaOrWithoutTheButtonDoesNothing)
{
  auto chart = MakeChart();
  chart->SetMouseAction(maPan);
  chart->HandleMouseMove(ssLeft, 100, 70);
  // Pixel 160 lies beyond the data area's right edge at 150, so this held move neither pans nor
  // captures.
  chart->HandleMouseMove(ssLeft, 160, 70);  // right of the data area
  ExpectMouseRanges(*chart, 1, {0, 0, 100, 100}, "outside");
  chart->HandleMouseMove(0, 120, 70);
  chart->HandleMouseMove(ssLeft, 130, 70);  // a new drag starts: this move only captures
  ExpectMouseRanges(*chart, 1, {0, 0, 100, 100}, "capture");
  // A layer joined to layer 1 follows it.
  chart->JointLayers()->SetL02xControlledBy(1);
  // A move from 130 to 120 is 10 pixels to the left, which moves x from 0..100 to 10..110.
  chart->HandleMouseMove(ssLeft, 120, 70);
  ExpectMouseRanges(*chart, 1, {10, 0, 110, 100}, "pan");
  // The joined layer takes layer 1's new low x of 10.
  EXPECT_DOUBLE_EQ(chart->LayerXProps(2)->RangeLow(), 10);
}

TEST(DAdiveMouse, ZoomWindowInBothOrientations)
{
  // Pixel (60, 30) is world (10, 90), pixel (110, 80) world (60, 40).
  struct Case {
    const char* name;
    TMouseActMode action;
    int x1, y1, x2, y2;
    MouseRanges want;
  };
  // maZoomWind keeps the drag's direction, so dragging down reverses y (low 90, high 40);
  // maZoomWindPos sorts each axis to low < high. The corner (500, 500) is held at the data area's
  // corner (150, 120), which is world (100, 0).
  const Case cases[] = {
      {"top-left to bottom-right reverses y", maZoomWind, 60, 30, 110, 80, {10, 90, 60, 40}},
      {"bottom-right to top-left reverses x", maZoomWind, 110, 80, 60, 30, {60, 40, 10, 90}},
      {"positive keeps both directions", maZoomWindPos, 60, 30, 110, 80, {10, 40, 60, 90}},
      {"positive from the other corner", maZoomWindPos, 110, 80, 60, 30, {10, 40, 60, 90}},
      {"band held inside the data area", maZoomWindPos, 60, 30, 500, 500, {10, 0, 100, 90}},
  };
  for (const Case& c : cases) {
    auto chart = MakeChart();
    chart->SetMouseAction(c.action);
    int zoomPans = 0;
    chart->OnZoomPan = [&](TObject*) { ++zoomPans; };
    const int history = chart->ZoomHistoryIndex();
    chart->HandleMouseDown(mbLeft, ssLeft, c.x1, c.y1);
    // A move to the midpoint first, so the band is redrawn once before its final corner.
    chart->HandleMouseMove(ssLeft, (c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2);
    chart->HandleMouseMove(ssLeft, c.x2, c.y2);
    // The release position does not count, the last band corner does.
    chart->HandleMouseUp(mbLeft, 0, 0, 0);
    ExpectMouseRanges(*chart, 1, c.want, c.name);
    EXPECT_EQ(zoomPans, 1) << c.name;
    EXPECT_EQ(chart->ZoomHistoryIndex(), history % 16 + 1) << c.name;
  }
}

TEST(DAdiveMouse, ZoomWindowBandAndDegenerateWindows)
{
  auto chart = MakeChart();
  chart->SetMouseAction(maZoomWind);
  TBitmap& picture = *chart->ControlBitmap();
  // Pixel (80, 30) lies on the top edge of the band from (60, 30) to (110, 80).
  const TColor before = picture.Canvas()->Pixels(80, 30);
  chart->HandleMouseDown(mbLeft, ssLeft, 60, 30);
  chart->HandleMouseMove(ssLeft, 110, 80);
  EXPECT_NE(picture.Canvas()->Pixels(80, 30), before) << "band drawn in exclusive-or";
  // The band still spans x 80 on its top edge after this move.
  chart->HandleMouseMove(ssLeft, 100, 80);
  chart->HandleMouseUp(mbRight, 0, 100, 80);
  EXPECT_EQ(picture.Canvas()->Pixels(80, 30), before) << "a right release erases the band";
  ExpectMouseRanges(*chart, 1, {0, 0, 100, 100}, "right button");

  // The three ends give a zero-size window, a zero-width one and a zero-height one, and none of
  // them may zoom.
  for (const auto& [x, y] : {std::pair{60, 30}, std::pair{60, 80}, std::pair{110, 30}}) {
    chart->HandleMouseDown(mbLeft, ssLeft, 60, 30);
    chart->HandleMouseMove(ssLeft, x, y);
    chart->HandleMouseUp(mbLeft, 0, x, y);
    ExpectMouseRanges(*chart, 1, {0, 0, 100, 100}, "zero width or height");
  }
  chart->HandleMouseDown(mbLeft, ssLeft, 10, 10);  // outside: no band starts
  chart->HandleMouseMove(ssLeft, 100, 100);
  chart->HandleMouseUp(mbLeft, 0, 100, 100);
  ExpectMouseRanges(*chart, 1, {0, 0, 100, 100}, "press outside");
}

TEST(DAdiveMouse, ZoomDrag)
{
  struct Case {
    const char* name;
    bool log;
    int dx, dy;
    MouseRanges start;
    MouseRanges want;
  };
  const Case cases[] = {
      // 17 of 170 pixels: factor 0.9; 16 of 160 pixels down: factor 1.1.
      {"right narrows x", false, 17, 0, {0, 0, 100, 100}, {5, 0, 95, 100}},
      {"down widens y", false, 0, 16, {0, 0, 100, 100}, {0, -5, 100, 105}},
      // 85 pixels left: factor 1.5.
      {"left widens x", false, -85, 0, {0, 0, 100, 100}, {-25, 0, 125, 100}},
      {"logarithmic x zooms in decades", true, -85, 0, {1, 0, 100, 100},
       {std::pow(10.0, -0.5), 0, std::pow(10.0, 2.5), 100}},
  };
  for (const Case& c : cases) {
    auto chart = MakeChart();
    chart->SetRange(1, c.start.xl, c.start.yl, c.start.xh, c.start.yh);
    chart->LayerXProps(1)->SetLogarithmic(c.log);
    chart->SetMouseAction(maZoomDrag);
    // A leftward drag starts at 140, so that 140 - 85 = 55 stays inside the data area; a rightward
    // one starts at 60 and ends at 77.
    const int x0 = c.dx < 0 ? 140 : 60;  // both ends inside the data area
    Drag(*chart, x0, 70, x0 + c.dx, 70 + c.dy);
    ExpectMouseRanges(*chart, 1, c.want, c.name, 1e-9);
  }
  // Isometric: y scales by the x factor.
  auto chart = MakeChart();
  chart->SetIsometric(true);
  // y starts at 0, so h is the y span as well.
  const double h = chart->LayerYProps(1)->RangeHigh();
  chart->SetMouseAction(maZoomDrag);
  // 17 pixels to the right gives the x factor 0.9, and isometric mode applies it to y too.
  Drag(*chart, 100, 70, 117, 70);
  EXPECT_NEAR(chart->LayerYProps(1)->RangeHigh() - chart->LayerYProps(1)->RangeLow(), 0.9 * h, 1e-9);
}

TEST(DAdiveMouse, HistoryRingAfterSeventeenRecordings)
{
  auto chart = MakeChart();
  chart->ClearZoomHistory();
  // After clearing, slot 1 holds the current range and the next entry goes to slot 2.
  EXPECT_EQ(chart->ZoomHistoryIndex(), 2);
  // Sixteen entries: k = 1..15 fill slots 2..16 and k = 16 wraps into slot 1, which brings the
  // index back to 2.
  for (int k = 1; k <= 16; ++k)
    chart->SetRange(1, 0, 0, k, k);
  EXPECT_EQ(chart->ZoomHistoryIndex(), 2);
  EXPECT_EQ(chart->ZoomHistory(1, 1).Right, 16) << "the first slot is overwritten";
  EXPECT_EQ(chart->ZoomHistory(2, 1).Right, 1);
  EXPECT_EQ(chart->ZoomHistory(16, 1).Right, 15);
  // Counting back from the newest entry (slot 1, k = 16) through slots 16 and 15, three back is
  // slot 14, which holds k = 13.
  ASSERT_TRUE(chart->RestoreZoomHistory(3));
  ExpectMouseRanges(*chart, 1, {0, 0, 13, 13}, "three back");
  EXPECT_FALSE(chart->RestoreZoomHistory(16));
  chart->ClearZoomHistory();
  EXPECT_FALSE(chart->RestoreZoomHistory(1)) << "an empty slot";
  // Clearing empties every slot but the start, not only the next ones.
  EXPECT_EQ(chart->ZoomHistory(1, 1).Right, 13);
  for (const int slot : {2, 9, 16}) {
    const TRectDouble r = chart->ZoomHistory(slot, 1);
    EXPECT_TRUE(r.Left == 0 && r.Right == 0 && r.Top == 0 && r.Bottom == 0) << slot;
  }
}

TEST(DAdiveMouse, CrossHairDragFiresOncePerMove)
{
  struct Case {
    const char* name;
    TCrossHMode mode1, mode2;
    int pressX, pressY;
    int dragged;
  };
  // Crosshair 1 at pixel (80, 50), crosshair 2 at pixel (130, 100).
  const Case cases[] = {
      {"nearest vertical line", chVert, chHoriz, 84, 95, 1},
      {"nearest horizontal line", chVert, chHoriz, 60, 98, 2},
      {"both lines measured", chBoth, chBoth, 128, 60, 2},
      {"all off drags crosshair 1", chOff, chOff, 130, 100, 1},
  };
  for (const Case& c : cases) {
    auto chart = MakeChart();
    chart->SetRange(2, 0, 0, 100, 100);
    chart->CrossHair(1)->SetCrossHPosX(30);
    chart->CrossHair(1)->SetCrossHPosY(70);
    chart->CrossHair(1)->SetCrossHMode(c.mode1);
    chart->CrossHair(2)->SetCrossHPosX(80);
    chart->CrossHair(2)->SetCrossHPosY(20);
    chart->CrossHair(2)->SetCrossHMode(c.mode2);
    chart->SetMouseAction(maDragCrossH);
    std::vector<TCrossHair*> moved;
    chart->OnCrossHairMove = [&](TObject*, TCrossHair* ch) { moved.push_back(ch); };
    int paints = 0;
    chart->OnDataRendered = [&](TObject*, TCanvas*&, int, int) { ++paints; };
    // This held move only picks the crosshair; each later move fires OnCrossHairMove once and
    // repaints once.
    chart->HandleMouseMove(ssLeft, c.pressX, c.pressY);
    EXPECT_TRUE(moved.empty()) << c.name << ": the first move only chooses";
    chart->HandleMouseMove(ssLeft, 100, 70);
    chart->HandleMouseMove(ssLeft, 110, 60);
    ASSERT_EQ(moved.size(), 2u) << c.name;
    EXPECT_EQ(paints, 2) << c.name;
    const TCrossHair* want = chart->CrossHair(c.dragged);
    EXPECT_EQ(moved[0], want) << c.name;
    // Pixel (110, 60) is world (60, 60) in layer 2.
    EXPECT_DOUBLE_EQ(want->PosX(), 60) << c.name;
    EXPECT_DOUBLE_EQ(want->PosY(), 60) << c.name;
  }
}

TEST(DAdiveMouse, LabelDragFollowsTheAttachMode)
{
  struct Case {
    TTxtLblAttachMode mode;
    double posX, posY;
  };
  // Dragged to pixel (110, 60), which is world (60, 60).
  const Case cases[] = {
      {tlamNone, 110, 60},
      {tlamXOnly, 60, 60},
      {tlamYOnly, 110, 60},
      {tlamBoth, 60, 60},
  };
  for (const Case& c : cases) {
    auto chart = MakeChart();
    chart->PlaceTextLabel(10, 90, clBlack, "far", 0);
    const int index = chart->PlaceTextLabel(50, 50, clBlack, "near", 0);
    TTextLabel& label = *chart->GetTextLabel(index);
    // The label is picked while it is in world units, so the press at (101, 71) lands on the near
    // label at pixel (100, 70); its mode is changed only after the pick.
    label.SetTxtLblScreenPos(tlamBoth);
    chart->SetMouseAction(maDragLabel);
    int moves = 0;
    chart->OnTextLabelMove = [&](TObject*, TTextLabel* l) {
      ++moves;
      EXPECT_EQ(l, &label);
    };
    chart->HandleMouseMove(ssLeft, 101, 71);  // nearest to the label at pixel (100, 70)
    label.SetTxtLblScreenPos(c.mode);
    chart->HandleMouseMove(ssLeft, 110, 60);
    EXPECT_EQ(moves, 1) << c.mode;
    EXPECT_DOUBLE_EQ(label.PosX(), c.posX) << c.mode;
    EXPECT_DOUBLE_EQ(label.PosY(), c.posY) << c.mode;
  }
}

TEST(DAdiveMouse, MouseMoveReportsWorldPositionAndCursor)
{
  auto chart = MakeChart();
  struct Report {
    bool inChart;
    double x, y;
  };
  std::vector<Report> reports;
  chart->OnMouseMoveInChart = [&](TObject*, bool inChart, TShiftState, double x, double y) {
    reports.push_back({inChart, x, y});
  };
  chart->SetMouseCursorFixed(false);
  chart->SetMouseAction(maPanHoriz);
  // Pixel (100, 70) is world (50, 50), and maPanHoriz sets cursor 1 over the data area.
  chart->HandleMouseMove(0, 100, 70);
  EXPECT_EQ(chart->Cursor(), 1);
  chart->HandleMouseMove(0, 150, 120);  // the data area includes its far edges
  // Outside the data area the event still reports world values, here x = 10 - 50 = -40, but
  // flagged as not in the chart.
  chart->HandleMouseMove(0, 10, 10);
  EXPECT_EQ(chart->Cursor(), crDefault);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_TRUE(reports[0].inChart);
  EXPECT_DOUBLE_EQ(reports[0].x, 50);
  EXPECT_DOUBLE_EQ(reports[0].y, 50);
  EXPECT_TRUE(reports[1].inChart);
  EXPECT_FALSE(reports[2].inChart);
  EXPECT_DOUBLE_EQ(reports[2].x, -40);
  // The last position inside the data area is kept.
  EXPECT_DOUBLE_EQ(chart->MousePosX(), 100);
  // These are the values of (150, 120), the last move inside, which maps to world (100, 0).
  EXPECT_DOUBLE_EQ(chart->MousePosY(), 0);
  chart->SetMouseCursorFixed(true);
  chart->HandleMouseMove(0, 100, 70);
  // With a fixed cursor, moves no longer change the chart's cursor.
  EXPECT_EQ(chart->Cursor(), crDefault);
}

TEST(DAdiveMouse, TheCursorIsTheChartsOwnAndGoesWhenThePointerLeaves)
{
  TWinControl form(nullptr);
  auto* chart = new TDAdive(&form);
  chart->SetParent(&form);
  chart->SetBounds(0, 0, 170, 160);
  chart->SetMouseCursorFixed(false);
  struct Case {
    TMouseActMode mode;
    TCursor cursor;
  };
  const Case cases[] = {
      {maNone, crCross},       {maPan, 1},          {maPanHoriz, 1},          {maPanVert, 1},
      {maZoomWind, 2},         {maZoomDrag, 3},     {maZoomWindPos, 4},       {maDragCrossH, crDefault},
      {maDragLabel, crDefault},
  };
  int leaves = 0;
  chart->OnMouseLeave = [&](TObject*) { ++leaves; };
  for (const Case& c : cases) {
    chart->SetMouseAction(c.mode);
    chart->HandleMouseEnter();
    chart->HandleMouseMove(0, 100, 70);
    EXPECT_EQ(chart->Cursor(), c.cursor) << c.mode;
    // The rest of the application keeps its cursor, inside and outside the chart.
    EXPECT_EQ(Screen().Cursor(), crDefault) << c.mode;
    EXPECT_EQ(form.Cursor(), crDefault) << c.mode;
    chart->HandleMouseLeave();
    EXPECT_EQ(chart->Cursor(), crDefault) << c.mode << ": reset when the pointer left";
  }
  // Each of the nine cases leaves once.
  EXPECT_EQ(leaves, 9) << "OnMouseLeave still fires";

  // A cursor the application gave the chart shows wherever no mouse action's does.
  chart->SetCursor(crHandPoint);
  chart->SetMouseAction(maZoomDrag);
  chart->HandleMouseMove(0, 100, 70);
  // Inside the data area the mouse action's cursor (3 for maZoomDrag) shows over the one the
  // application set.
  EXPECT_EQ(chart->Cursor(), 3);
  chart->HandleMouseMove(0, 10, 10);
  EXPECT_EQ(chart->Cursor(), crHandPoint) << "outside the data area";
  chart->HandleMouseMove(0, 100, 70);
  chart->HandleMouseLeave();
  EXPECT_EQ(chart->Cursor(), crHandPoint) << "after leaving";
  chart->SetMouseCursorFixed(true);
  chart->HandleMouseMove(0, 100, 70);
  EXPECT_EQ(chart->Cursor(), crHandPoint) << "with a fixed cursor";
}

// The chart hears every key first; arrows stay with it, and a Tab its
// handler leaves alone moves on, as in any control.
TEST(DAdiveMouse, TheChartHearsTabAndArrowKeysAndTabMovesOn)
{
  TWinControl form(nullptr);
  auto* chart = new TDAdive(&form);
  chart->SetParent(&form);
  chart->SetBounds(0, 0, 170, 160);
  chart->SetTabStop(true);
  auto* next = new TDAdive(&form);
  next->SetParent(&form);
  next->SetBounds(0, 170, 170, 160);
  next->SetTabStop(true);
  std::vector<std::uint16_t> heard;
  bool keepTab = true;
  chart->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) {
    heard.push_back(key);
    if (key == VK_TAB && keepTab)
      key = 0;
  };
  chart->SetFocus();
  for (std::uint16_t key : {VK_TAB, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) {
    std::uint16_t k = key;
    chart->HandleKeyDown(k, 0);
    EXPECT_TRUE(chart->Focused()) << "key " << key << " moved the focus";
  }
  EXPECT_EQ(heard, (std::vector<std::uint16_t>{VK_TAB, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}));
  keepTab = false;
  std::uint16_t tab = VK_TAB;
  // The handler now leaves Tab alone, so the focus moves on to the next tab stop, after the
  // handler has heard the key.
  chart->HandleKeyDown(tab, 0);
  EXPECT_TRUE(next->Focused());
  EXPECT_EQ(heard.back(), VK_TAB);
}

TEST(DAdiveMouse, WindowSelection)
{
  auto chart = MakeChart();
  TRect r;
  EXPECT_FALSE(chart->WindowSelectionDone(r));
  chart->ArmWindowSelection();
  chart->HandleMouseDown(mbLeft, ssLeft, 60, 30);
  chart->HandleMouseMove(ssLeft, 300, 90);
  // The rectangle runs from the press to the release point (100, 90), not to the held move's (300,
  // 90).
  chart->HandleMouseUp(mbLeft, 0, 100, 90);
  ASSERT_TRUE(chart->WindowSelectionDone(r));
  EXPECT_EQ(r.Left, 60);
  EXPECT_EQ(r.Top, 30);
  EXPECT_EQ(r.Right, 100);
  EXPECT_EQ(r.Bottom, 90);
  chart->ArmWindowSelection();
  // A right press while armed cancels, so no selection is reported.
  chart->HandleMouseDown(mbRight, ssRight, 60, 30);
  EXPECT_FALSE(chart->WindowSelectionDone(r)) << "cancelled";
}

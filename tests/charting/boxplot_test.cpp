/*
 * Tests TBoxPlot, which turns each column of a TDataTable into chart items: whiskers, minimum and
 * maximum marks, a box between the quartiles, median, mean and optional 10/90 percentiles. Peek
 * exposes the item list and the data bitmap's pixels, so tests can check both the computed
 * geometry and the drawn picture. Other tests cover the property setters, orientation and grid,
 * the column labels, following table changes through a subscription (also while repainting is
 * suspended), either object being destroyed first, auto-ranging, and sub-pixel smoothing. The last
 * test compares each box with the table's own statistics while the table changes in steps.
 */
#include "charting/boxplot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Opens the items and labels, which the box plot keeps to itself.
struct Peek : TBoxPlot {
  using TBoxPlot::TBoxPlot;
  using TCustomDAdive::GetItem;
  using TCustomDAdive::GetTextLabel;
  std::vector<TDAdiveItem> Items() const
  {
    // GetItem fills an item by index, so the vector is sized first and filled in place.
    std::vector<TDAdiveItem> items(static_cast<std::size_t>(NumItems()));
    for (int i = 0; i < NumItems(); ++i)
      GetItem(i, items[static_cast<std::size_t>(i)]);
    return items;
  }
  TColor Data(int x, int y) const { return DataBitmap()->Canvas()->Pixels(x, y); }
};

// A table of the given columns, each a list of values (an empty list: no
// numbers at all, the cells missing).
std::unique_ptr<TDataTable> Table(const std::vector<std::vector<double>>& columns, int rows)
{
  // Columns are numbered from 1 and named C1, C2 and so on. Rows beyond a column's list are marked
  // missing rather than left at a value.
  auto table = std::make_unique<TDataTable>(nullptr);
  table->Resize(static_cast<int>(columns.size()), rows);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int col = static_cast<int>(c) + 1;
    table->SetColName(col, "C" + std::to_string(col));
    for (int r = 1; r <= rows; ++r) {
      if (static_cast<std::size_t>(r) <= columns[c].size())
        table->SetElem(col, r, columns[c][static_cast<std::size_t>(r - 1)]);
      else
        table->SetCellState(col, r, csMissing);
    }
  }
  return table;
}

const std::vector<double> kOneToTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Data bitmap 200 x 220; x 0..2 and y 0..11 make world (x, y) the data pixel
// (100 x, 20 (11 - y)).
void FixGeometry(TBoxPlot& plot)
{
  // With the bottom margin of 24 the default test shows, these bounds leave the 200 x 220 data
  // area the comment above describes.
  plot.SetBounds(0, 0, 50 + 200 + 20, 20 + 220 + 24);
  // 2 world units over 200 pixels is 100 per unit in x; 11 over 220 is 20 per unit in y, with y
  // counted down from the top.
  plot.SetRange(0, 0, 2, 11);
}

TEST(BoxPlot, ANewPlotShowsItsOwnColumnOfAHundredRandomNumbers)
{
  Peek plot(nullptr);
  EXPECT_EQ(plot.Orientation(), bpltVertical);
  EXPECT_EQ(plot.BoxWidth(), 0.5);
  EXPECT_EQ(plot.ColorBody(), static_cast<TColor>(0xE9E9E9));
  EXPECT_EQ(plot.ColorLines(), clBlack);
  EXPECT_EQ(plot.ColorMedian(), clBlack);
  EXPECT_EQ(plot.ColorMean(), static_cast<TColor>(0xFF0000));
  EXPECT_EQ(plot.Color90Perc(), static_cast<TColor>(0xFF0000));
  EXPECT_EQ(plot.ColorMinMax(), clBlack);
  EXPECT_TRUE(plot.ShowMinMax());
  EXPECT_TRUE(plot.ShowMean());
  EXPECT_TRUE(plot.ShowMedian());
  EXPECT_FALSE(plot.Show90Perc());
  EXPECT_EQ(plot.SymbolMin(), 26);
  EXPECT_EQ(plot.SymbolMax(), 26);
  EXPECT_EQ(plot.SymbolMean(), 5);
  EXPECT_EQ(plot.SymbolMedian(), 0);
  EXPECT_EQ(plot.Symbol90Perc(), 0);
  EXPECT_EQ(plot.GridStyle(), bpgsNone);
  EXPECT_EQ(plot.Caption(), "BoxPlot");
  EXPECT_EQ(plot.MarginBottom(), 24);
  EXPECT_FALSE(plot.Scale1X()->Visible());
  EXPECT_TRUE(plot.Scale1Y()->Visible());
  EXPECT_EQ(plot.Scale1X()->RangeLow(), 0);
  EXPECT_EQ(plot.Scale1X()->RangeHigh(), 2);
  EXPECT_EQ(plot.Scale1Y()->RangeLow(), -1);
  EXPECT_EQ(plot.Scale1Y()->RangeHigh(), 1);

  const TBoxPlotLabel& t = *plot.Labels();
  EXPECT_EQ(t.Position(), 8);
  EXPECT_EQ(t.ColorBkg(), static_cast<TColor>(0xC0C0C0));
  EXPECT_EQ(t.ColorBorder(), clBlack);
  EXPECT_EQ(t.ColorShadow(), static_cast<TColor>(0x808080));
  EXPECT_EQ(t.ShadowDx(), 3);
  EXPECT_EQ(t.ShadowDy(), 2);
  EXPECT_FALSE(t.Transparent());
  EXPECT_EQ(t.Font()->Color(), clBlack);

  ASSERT_NE(plot.DataTable(), nullptr);
  EXPECT_EQ(plot.DataTable()->NrOfColumns(), 1);
  EXPECT_EQ(plot.DataTable()->NrOfRows(), 100);
  // One column gives 7 items, and only label 1 is visible because only one column exists.
  EXPECT_EQ(plot.NumItems(), 7);
  EXPECT_TRUE(plot.GetTextLabel(1)->Visible());
  EXPECT_FALSE(plot.GetTextLabel(2)->Visible());
}

// Items per column: lower and upper whisker, minimum and maximum mark, box,
// median bar, mean mark.
TEST(BoxPlot, AColumnOfOneToTenGivesItsQuartilesPercentilesAndMeanAsSevenItems)
{
  Peek plot(nullptr);
  auto table = Table({kOneToTen}, 10);
  plot.SetDataTable(table.get());
  std::vector<TDAdiveItem> items = plot.Items();
  ASSERT_EQ(items.size(), 7u);
  struct Expect {
    int kind;
    double x1, y1, x2, y2;
    TColor color;
  };
  // For 1..10 the quartiles are 2.75 and 8.25 and the median and mean are 5.5. With box width 0.5
  // the box spans x 0.75 to 1.25 around column 1. Kind 1 items are marks, which is why their
  // second point is not checked.
  const Expect expected[] = {
      {2, 1, 1, 1, 2.75, clBlack},            // minimum to lower quartile
      {2, 1, 10, 1, 8.25, clBlack},           // maximum to upper quartile
      {1, 1, 1, 0, 0, clBlack},               // minimum
      {1, 1, 10, 0, 0, clBlack},              // maximum
      {4, 0.75, 2.75, 1.25, 8.25, clBlack},   // the box
      {2, 0.75, 5.5, 1.25, 5.5, clBlack},     // median bar
      {1, 1, 5.5, 0, 0, 0xFF0000},            // mean
  };
  for (std::size_t i = 0; i < 7; ++i) {
    const Expect& e = expected[i];
    const TDAdiveItem& it = items[i];
    EXPECT_EQ(it.Kind, e.kind) << i;
    EXPECT_DOUBLE_EQ(it.X1, e.x1) << i;
    EXPECT_DOUBLE_EQ(it.Y1, e.y1) << i;
    if (e.kind != 1) {
      EXPECT_DOUBLE_EQ(it.X2, e.x2) << i;
      EXPECT_DOUBLE_EQ(it.Y2, e.y2) << i;
    }
    EXPECT_EQ(it.Color, e.color) << i;
    EXPECT_EQ(it.Layer, 1) << i;
  }
  EXPECT_EQ(items[2].Mark, 26);
  EXPECT_EQ(items[6].Mark, 5);
  EXPECT_EQ(items[4].FillColor, static_cast<TColor>(0xE9E9E9));

  // Percentiles as bars half as wide as the box, or as marks.
  plot.SetShow90Perc(true);
  // With percentiles the list grows to 9: the 10th and 90th percentiles, 1.1 and 9.9, come in at 5
  // and 6, before the median and mean. Their bars are half the box width, 0.875 to 1.125.
  items = plot.Items();
  ASSERT_EQ(items.size(), 9u);
  EXPECT_DOUBLE_EQ(items[5].Y1, 1.1);
  EXPECT_DOUBLE_EQ(items[6].Y1, 9.9);
  for (int i : {5, 6}) {
    EXPECT_EQ(items[static_cast<std::size_t>(i)].Kind, 2);
    EXPECT_DOUBLE_EQ(items[static_cast<std::size_t>(i)].X1, 0.875);
    EXPECT_DOUBLE_EQ(items[static_cast<std::size_t>(i)].X2, 1.125);
  }
  plot.SetSymbol90Perc(3);
  plot.SetSymbolMedian(7);
  plot.SetSymbolMean(0);
  // A non-zero symbol draws the percentiles and the median as marks. Symbol 0 turns the mean into
  // a bar as wide as the box.
  items = plot.Items();
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[5].Kind, 1);
  EXPECT_EQ(items[5].Mark, 3);
  EXPECT_EQ(items[7].Kind, 1);  // median mark
  EXPECT_EQ(items[7].Mark, 7);
  EXPECT_EQ(items[8].Kind, 2);  // mean bar, as wide as the box
  EXPECT_DOUBLE_EQ(items[8].X1, 0.75);
  EXPECT_DOUBLE_EQ(items[8].X2, 1.25);
  EXPECT_DOUBLE_EQ(items[8].Y1, 5.5);

  plot.SetShowMinMax(false);
  plot.SetShowMedian(false);
  plot.SetShowMean(false);
  plot.SetShow90Perc(false);
  EXPECT_EQ(plot.NumItems(), 3);  // whiskers and box stay
}

TEST(BoxPlot, ThePictureShowsBoxWhiskersMedianMeanAndPercentilesWhereTheStatisticsAre)
{
  Peek plot(nullptr);
  auto table = Table({kOneToTen}, 10);
  plot.SetDataTable(table.get());
  FixGeometry(plot);
  plot.SetShow90Perc(true);
  plot.Labels()->SetTxtLblVisible(false);  // the label of column 1 would cover the lower percentile
  plot.Repaint();

  const TColor body = 0xE9E9E9;
  // The chart draws a rectangle through both corners: box edges at x 0.75
  // and 1.25 (pixels 75 and 125), body between; the data area's frame at 0.
  std::vector<int> edges;
  for (int x = 1; x < 200; ++x)
    if (plot.Data(x, 140) == clBlack)
      edges.push_back(x);
  EXPECT_EQ(edges, (std::vector<int>{75, 125}));
  EXPECT_EQ(plot.Data(90, 140), body);
  EXPECT_EQ(plot.Data(60, 140), clWhite);
  // Top and bottom edges at the quartiles 8.25 and 2.75 (rows 55 and 165).
  EXPECT_EQ(plot.Data(90, 55), clBlack);
  EXPECT_EQ(plot.Data(90, 165), clBlack);
  EXPECT_EQ(plot.Data(90, 54), clWhite);
  EXPECT_EQ(plot.Data(90, 166), clWhite);
  // Whiskers on the column's middle, outside the box.
  EXPECT_EQ(plot.Data(100, 185), clBlack);
  EXPECT_EQ(plot.Data(100, 40), clBlack);
  EXPECT_EQ(plot.Data(90, 185), clWhite);
  // Median bar across the box at 5.5 (row 110), the mean mark on its middle.
  EXPECT_EQ(plot.Data(80, 110), clBlack);
  EXPECT_EQ(plot.Data(120, 110), clBlack);
  // The mean colour 0xFF0000 is clBlue in this colour layout. Counting blue pixels around (100,
  // 110) allows for the mark's exact shape.
  int meanInk = 0;
  for (int x = 95; x <= 105; ++x)
    for (int y = 105; y <= 115; ++y)
      meanInk += plot.Data(x, y) == clBlue;
  EXPECT_GT(meanInk, 4);
  // Percentile bars at 1.1 and 9.9 (rows 198 and 22), from 0.875 to 1.125,
  // with the minimum and maximum marks that would cover them out of the way.
  plot.SetShowMinMax(false);
  plot.Repaint();
  // Row 198 is 20·(11-1.1) and row 22 is 20·(11-9.9). The bar from 87.5 to 112.5 covers pixels 88
  // to 111, 24 in all.
  for (int row : {198, 22}) {
    std::vector<int> bar;
    for (int x = 0; x < 200; ++x)
      if (plot.Data(x, row) == clBlue)
        bar.push_back(x);
    ASSERT_FALSE(bar.empty()) << row;
    EXPECT_EQ(bar.front(), 88) << row;
    EXPECT_EQ(bar.back(), 111) << row;
    EXPECT_EQ(bar.size(), 24u) << row;
  }
}

TEST(BoxPlot, TheBoxColoursCanBeChangedPerColumnBeforeEachBoxIsDrawn)
{
  Peek plot(nullptr);
  auto table = Table({kOneToTen, kOneToTen}, 10);
  plot.SetDataTable(table.get());
  FixGeometry(plot);
  // The handler receives each column's number and the colours for that box by reference. Only
  // column 2's changes reach its items: with 7 items a column, item 11 is its box and item 7 its
  // lower whisker.
  plot.OnBeforeBoxDraw = [](TObject*, int column, TColor& lines, TColor& body, TColor& minMax, TColor&, TColor&,
                            TColor&) {
    if (column == 2) {
      body = clYellow;
      lines = clRed;
      minMax = clGreen;
    }
  };
  plot.Redraw();
  const std::vector<TDAdiveItem> items = plot.Items();
  ASSERT_EQ(items.size(), 14u);
  EXPECT_EQ(items[4].FillColor, static_cast<TColor>(0xE9E9E9));
  EXPECT_EQ(items[11].FillColor, clYellow);
  EXPECT_EQ(items[11].Color, clRed);
  EXPECT_EQ(items[7].Color, clGreen);
  plot.Repaint();
  // Column 2's box spans x 1.75 to 2.25, pixels 175 to 225, so only its left half lies inside the
  // 200-pixel data area.
  EXPECT_EQ(plot.Data(190, 140), clYellow);  // column 2 at x = 2 has its left half in view
  EXPECT_EQ(plot.Data(90, 140), static_cast<TColor>(0xE9E9E9));
}

TEST(BoxPlot, AColumnWithoutNumbersGetsNoBoxButItsLabelAndOnlyThirtyColumnsAreLabelled)
{
  Peek plot(nullptr);
  // The empty second column adds no items, so 14 items come from two columns. It still gets a
  // label, and "\#B0" in its name appears in the caption as the character U+00B0.
  auto table = Table({kOneToTen, {}, {4, 5}}, 10);
  table->SetColName(2, "T \\#B0C");
  plot.SetDataTable(table.get());
  EXPECT_EQ(plot.NumItems(), 14);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(plot.GetTextLabel(i)->Visible()) << i;
    EXPECT_EQ(plot.GetTextLabel(i)->PosX(), i);
    EXPECT_EQ(plot.GetTextLabel(i)->AttachToData(), tlamXOnly);
  }
  EXPECT_EQ(plot.GetTextLabel(2)->Caption(), "T \u00B0C");
  EXPECT_FALSE(plot.GetTextLabel(4)->Visible());

  std::vector<std::vector<double>> many(35, std::vector<double>{1, 2, 3});
  auto wide = Table(many, 3);
  plot.SetDataTable(wide.get());
  // All 35 columns get their 7 items, while the test checks captions only up to label 30.
  EXPECT_EQ(plot.NumItems(), 35 * 7);
  for (int i = 1; i <= 30; ++i)
    EXPECT_EQ(plot.GetTextLabel(i)->Caption(), "C" + std::to_string(i));
  EXPECT_TRUE(plot.GetTextLabel(30)->Visible());
}

TEST(BoxPlot, WritersClampRefuseAndSkipUnchangedValues)
{
  Peek plot(nullptr);
  int boxesDrawn = 0;
  plot.OnBeforeBoxDraw = [&](TObject*, int, TColor&, TColor&, TColor&, TColor&, TColor&, TColor&) { ++boxesDrawn; };
  struct WidthCase {
    double in, stored;
  };
  // The box width is clamped to 0..1.
  for (const WidthCase& c : {WidthCase{2, 1}, WidthCase{-0.5, 0}, WidthCase{0.4, 0.4}}) {
    plot.SetBoxWidth(c.in);
    EXPECT_EQ(plot.BoxWidth(), c.stored) << c.in;
  }
  boxesDrawn = 0;
  // Writing values the plot already holds fires no redraw, so boxesDrawn stays 0. A new body
  // colour redraws the one column once.
  plot.SetBoxWidth(0.4);
  plot.SetColorBody(plot.ColorBody());
  plot.SetShowMean(true);
  plot.SetSymbolMin(26);
  EXPECT_EQ(boxesDrawn, 0);
  plot.SetColorBody(clAqua);
  EXPECT_EQ(boxesDrawn, 1);

  using Getter = std::uint8_t (TBoxPlot::*)() const;
  using Setter = void (TBoxPlot::*)(std::uint8_t);
  const std::pair<Getter, Setter> symbols[] = {{&TBoxPlot::SymbolMin, &TBoxPlot::SetSymbolMin},
                                               {&TBoxPlot::SymbolMax, &TBoxPlot::SetSymbolMax},
                                               {&TBoxPlot::SymbolMean, &TBoxPlot::SetSymbolMean},
                                               {&TBoxPlot::SymbolMedian, &TBoxPlot::SetSymbolMedian},
                                               {&TBoxPlot::Symbol90Perc, &TBoxPlot::SetSymbol90Perc}};
  // Symbol 47 is accepted, while 48 and 200 are ignored and leave 47 in place.
  for (const auto& [get, set] : symbols) {
    (plot.*set)(47);
    EXPECT_EQ((plot.*get)(), 47);
    (plot.*set)(48);
    (plot.*set)(200);
    EXPECT_EQ((plot.*get)(), 47);
  }
}

TEST(BoxPlot, GridStyleFollowsTheOrientation)
{
  Peek plot(nullptr);
  struct Case {
    TBoxPlotOrientation orientation;
    TBoxPlotGridStyle style;
    GridStyleType chart;
  };
  const Case cases[] = {
      {bpltVertical, bpgsNone, gsNone},           {bpltVertical, bpgsLines, gsHorizLines},
      {bpltVertical, bpgsDotLines, gsHorizDotLines}, {bpltHorizontal, bpgsLines, gsVertLines},
      {bpltHorizontal, bpgsDotLines, gsVertDotLines}, {bpltHorizontal, bpgsNone, gsNone},
  };
  for (const Case& c : cases) {
    plot.SetOrientation(c.orientation);
    plot.SetGridStyle(c.style);
    // The cast calls the chart's own GridStyle, which shows the plot's style mapped by
    // orientation: lines across vertical boxes, upright lines for horizontal boxes.
    EXPECT_EQ(static_cast<const TCustomDAdive&>(plot).GridStyle(), c.chart);
  }
}

TEST(BoxPlot, HorizontalBoxesSwapTheAxesAndSwitchingTwiceGivesTheRangesBack)
{
  Peek plot(nullptr);
  auto table = Table({kOneToTen}, 10);
  plot.SetDataTable(table.get());
  FixGeometry(plot);
  // Horizontal boxes swap the ranges and which scale is shown, and the box's values move to x. The
  // labels attach to y at each column, placed the label position (8) in from the right edge and
  // right-justified.
  plot.SetOrientation(bpltHorizontal);
  EXPECT_EQ(plot.Scale1X()->RangeLow(), 0);
  EXPECT_EQ(plot.Scale1X()->RangeHigh(), 11);
  EXPECT_EQ(plot.Scale1Y()->RangeLow(), 0);
  EXPECT_EQ(plot.Scale1Y()->RangeHigh(), 2);
  EXPECT_TRUE(plot.Scale1X()->Visible());
  EXPECT_FALSE(plot.Scale1Y()->Visible());
  const std::vector<TDAdiveItem> items = plot.Items();
  EXPECT_DOUBLE_EQ(items[4].X1, 2.75);  // the box: values along x
  EXPECT_DOUBLE_EQ(items[4].Y1, 0.75);
  EXPECT_DOUBLE_EQ(items[4].X2, 8.25);
  EXPECT_DOUBLE_EQ(items[4].Y2, 1.25);
  TTextLabel& l = *plot.GetTextLabel(1);
  EXPECT_EQ(l.AttachToData(), tlamYOnly);
  EXPECT_EQ(l.PosY(), 1);
  EXPECT_EQ(l.PosX(), plot.Width() - 8 - plot.MarginRight());
  EXPECT_EQ(l.Alignment(), taRightJustify);
  EXPECT_EQ(l.VerticalAlignment(), vaCenter);

  // A negative position puts the labels that many pixels in from the opposite edge, here the left
  // one, left-justified.
  plot.Labels()->SetPosition(-5);
  EXPECT_EQ(l.PosX(), plot.MarginLeft() + 5);
  EXPECT_EQ(l.Alignment(), taLeftJustify);

  // Switching back restores the ranges. The labels now sit -5, that is 5 pixels in from the top,
  // and later 8 pixels up from the bottom margin.
  plot.SetOrientation(bpltVertical);
  EXPECT_EQ(plot.Scale1X()->RangeHigh(), 2);
  EXPECT_EQ(plot.Scale1Y()->RangeHigh(), 11);
  EXPECT_EQ(l.PosY(), plot.MarginTop() + 5);
  EXPECT_EQ(l.VerticalAlignment(), vaTop);
  plot.Labels()->SetPosition(8);
  EXPECT_EQ(l.PosY(), plot.Height() - 8 - plot.MarginBottom());
  EXPECT_EQ(l.VerticalAlignment(), vaBottom);
  // Resizing keeps the labels at their distance from the edge.
  plot.SetHeight(plot.Height() + 40);
  EXPECT_EQ(l.PosY(), plot.Height() - 8 - plot.MarginBottom());
}

TEST(BoxPlot, TheLabelTemplateGivesTheColumnLabelsTheirLook)
{
  Peek plot(nullptr);
  auto table = Table({kOneToTen, kOneToTen}, 10);
  plot.SetDataTable(table.get());
  TBoxPlotLabel look;
  look.SetTxtLblColorBkg(clYellow);
  look.SetTxtLblMode(tlBox);
  look.Font()->SetColor(clNavy);
  look.SetPosition(12);
  // The template's colours, mode, font and position are given to every column label.
  plot.SetLabels(&look);
  EXPECT_EQ(plot.Labels()->Position(), 12);
  for (int i : {1, 2}) {
    const TTextLabel& l = *plot.GetTextLabel(i);
    EXPECT_EQ(l.ColorBkg(), clYellow);
    EXPECT_EQ(l.Mode(), tlBox);
    EXPECT_EQ(l.Font()->Color(), clNavy);
    EXPECT_EQ(l.PosY(), plot.Height() - 12 - plot.MarginBottom());
  }
  // A chart's text label lends its look but not a position.
  TTextLabel chartLabel;
  chartLabel.SetTxtLblColorBkg(clLime);
  // A plain TTextLabel lends only its look, so the position of 12 is kept.
  plot.SetLabels(&chartLabel);
  EXPECT_EQ(plot.GetTextLabel(1)->ColorBkg(), clLime);
  EXPECT_EQ(plot.Labels()->Position(), 12);

  plot.Labels()->SetTxtLblVisible(false);
  EXPECT_FALSE(plot.GetTextLabel(1)->Visible());
  EXPECT_FALSE(plot.GetTextLabel(2)->Visible());

  int changes = 0;
  TBoxPlotLabel probe;
  probe.OnChange = [&](TObject*) { ++changes; };
  // Setting the position to its current default of 8 fires no change event; only a real change
  // does.
  probe.SetPosition(8);
  EXPECT_EQ(changes, 0);
  probe.SetPosition(9);
  EXPECT_EQ(changes, 1);
}

TEST(BoxPlot, ChangesOfTheTableAreFollowed)
{
  Peek plot(nullptr);
  auto table = Table({kOneToTen}, 10);
  int applicationHeard = 0;
  table->OnChange = [&](TObject*) { ++applicationHeard; };
  plot.SetDataTable(table.get());
  // Replacing 10 by 30 makes 30 the maximum, and the mean becomes (55 - 10 + 30)/10 = 7.5.
  table->SetElem(1, 10, 30);  // a new maximum
  std::vector<TDAdiveItem> items = plot.Items();
  EXPECT_DOUBLE_EQ(items[1].Y1, 30);
  EXPECT_DOUBLE_EQ(items[6].Y1, 7.5);  // mean
  // The plot listens through its own subscription, so the table's OnChange still belongs to the
  // application and fires once.
  EXPECT_EQ(applicationHeard, 1);      // the table's own event stays the application's

  table->SetColName(1, "Load");
  EXPECT_EQ(plot.GetTextLabel(1)->Caption(), "Load");

  table->Resize(2, 10);
  for (int r = 1; r <= 10; ++r)
    table->SetElem(2, r, 100 + r);
  items = plot.Items();
  ASSERT_EQ(items.size(), 14u);
  // Item 7 is the second column's lower whisker: x 2 and its minimum 101.
  EXPECT_DOUBLE_EQ(items[7].X1, 2);
  EXPECT_DOUBLE_EQ(items[7].Y1, 101);
  EXPECT_TRUE(plot.GetTextLabel(2)->Visible());
}

// Filled with repainting suspended, the plot computes once as repainting
// resumes, and shows what a plot that followed every cell shows.
TEST(BoxPlot, ATableFilledWhileSuspendedEndsAsOneFollowedCellByCell)
{
  Peek batch(nullptr), followed(nullptr);
  FixGeometry(batch);
  FixGeometry(followed);
  TDataTable batchTable(nullptr), followedTable(nullptr);
  batch.SetDataTable(&batchTable);
  followed.SetDataTable(&followedTable);
  const std::vector<TDAdiveItem> before = batch.Items();

  // Only the batch plot is suspended; the followed plot recomputes on every SetElem.
  batch.SuspendRepaint(true);
  for (TDataTable* table : {&batchTable, &followedTable}) {
    table->Resize(3, 40);
    for (int r = 1; r <= 40; ++r)
      for (int c = 1; c <= 3; ++c)
        table->SetElem(c, r, std::sin(r * 1.7 + c) * (10 * c) + (r % 7) * c);
  }
  // While suspended, the batch plot still holds the items of its old, empty table.
  EXPECT_EQ(batch.NumItems(), static_cast<int>(before.size()));  // not yet computed
  batch.SuspendRepaint(false);

  const std::vector<TDAdiveItem> got = batch.Items(), wanted = followed.Items();
  // Three columns at 7 items each give 21 items. The comparison is exact because both plots must
  // reach the same numbers.
  ASSERT_EQ(got.size(), 21u);
  ASSERT_EQ(got.size(), wanted.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].X1, wanted[i].X1);
    EXPECT_EQ(got[i].Y1, wanted[i].Y1);
    EXPECT_EQ(got[i].X2, wanted[i].X2);
    EXPECT_EQ(got[i].Y2, wanted[i].Y2);
  }
  for (int x : {100, 200})
    for (int y = 0; y < 220; y += 5)
      EXPECT_EQ(batch.Data(x, y), followed.Data(x, y)) << x << "," << y;
}

TEST(BoxPlot, DestroyingThePlotLeavesTheTableIntactAndUnbound)
{
  auto table = Table({kOneToTen}, 10);
  int applicationHeard = 0, otherHeard = 0;
  table->OnChange = [&](TObject*) { ++applicationHeard; };
  TDataTableListener other;
  other.OnChange = [&](TObject*) { ++otherHeard; };
  // A second, independent subscriber shows that removing the plot's subscription leaves others in
  // place.
  TDataTableSubscription otherSubscription = table->Subscribe(other);
  {
    TBoxPlot plot(nullptr);
    plot.SetDataTable(table.get());
  }
  table->SetElem(1, 1, 42);
  EXPECT_EQ(table->GetElem(1, 1), 42);
  EXPECT_EQ(table->NrOfRows(), 10);
  // After the plot is gone the table still works, and both the application's handler and the other
  // subscriber hear the change once.
  EXPECT_EQ(applicationHeard, 1);
  EXPECT_EQ(otherHeard, 1);
}

TEST(BoxPlot, ATableDestroyedFirstLeavesThePlotEmptyAndSafe)
{
  Peek plot(nullptr);
  FixGeometry(plot);
  {
    auto table = Table({kOneToTen, kOneToTen}, 10);
    plot.SetDataTable(table.get());
    EXPECT_EQ(plot.NumItems(), 14);
  }
  // Destroying the table unbinds the plot. Redraws, label changes and orientation changes then run
  // with no table and give no items.
  EXPECT_EQ(plot.DataTable(), nullptr);
  plot.Redraw();
  plot.Labels()->SetTxtLblColorBkg(clRed);  // recomputes the statistics
  plot.SetOrientation(bpltHorizontal);
  plot.Repaint();
  EXPECT_EQ(plot.NumItems(), 0);
  EXPECT_FALSE(plot.GetTextLabel(1)->Visible());

  auto next = Table({kOneToTen}, 10);
  plot.SetDataTable(next.get());
  EXPECT_EQ(plot.NumItems(), 7);
}

TEST(BoxPlot, AutoRangeFitsTheBoxesAndTheirWhiskers)
{
  Peek plot(nullptr);
  auto table = Table({kOneToTen, {20, 30}}, 10);
  plot.SetDataTable(table.get());
  plot.Labels()->SetTxtLblVisible(false);  // with labels the range also leaves room for them
  // Without labels the y range is exactly the minimum 1 and the maximum 30. The x range runs from
  // the first box's left edge, 0.75, to the last box's right edge, 2.25.
  plot.AutoRange(0);
  EXPECT_DOUBLE_EQ(plot.Scale1Y()->RangeLow(), 1);
  EXPECT_DOUBLE_EQ(plot.Scale1Y()->RangeHigh(), 30);
  EXPECT_DOUBLE_EQ(plot.Scale1X()->RangeLow(), 0.75);
  EXPECT_DOUBLE_EQ(plot.Scale1X()->RangeHigh(), 2.25);
}

TEST(BoxPlot, AutoRangeKeepsTheMinimumAndMaximumMarksClearOfTheLabels)
{
  // Where the labels lie: below, above, right of and left of the boxes.
  struct Case {
    const char* name;
    TBoxPlotOrientation orientation;
    int position;
  };
  const Case cases[] = {{"vertical, labels below", bpltVertical, 8},
                        {"vertical, labels above", bpltVertical, -8},
                        {"horizontal, labels right", bpltHorizontal, 8},
                        {"horizontal, labels left", bpltHorizontal, -8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Peek plot(nullptr);
    auto table = Table({kOneToTen, {3, 4, 5, 6, 7}, {-2, 12, 5}}, 10);
    for (int col = 1; col <= 3; ++col)
      table->SetColName(col, "Column " + std::to_string(col));
    plot.SetDataTable(table.get());
    plot.SetBounds(0, 0, 320, 260);
    plot.SetOrientation(c.orientation);
    plot.Labels()->SetPosition(c.position);
    plot.SetColorMinMax(clRed);
    // The red pixels are collected without labels, then checked again with labels shown. None
    // turning another colour means AutoRange left room so no label covers a whisker or mark. The
    // ASSERT makes sure enough pixels were found for that to mean something.
    plot.AutoRange(0);
    // Every red pixel of the whiskers and their marks without labels is still red with them.
    plot.Labels()->SetTxtLblVisible(false);
    plot.Repaint();
    std::vector<std::pair<int, int>> red;
    for (int y = 0; y < plot.DataBitmap()->Height(); ++y)
      for (int x = 0; x < plot.DataBitmap()->Width(); ++x)
        if (plot.Data(x, y) == clRed)
          red.emplace_back(x, y);
    ASSERT_GT(red.size(), 20u);
    plot.Labels()->SetTxtLblVisible(true);
    plot.Repaint();
    int covered = 0;
    for (const auto& [x, y] : red)
      covered += plot.Data(x, y) != clRed;
    EXPECT_EQ(covered, 0);
  }
}

}  // namespace

// A table changed in steps and shown after each: the plot keeps its columns
// sorted between steps and updates them by the cells that changed; every box
// must still say what the table's own statistics say, exactly. Numbers are
// rewritten, emptied, made undefined, given back, sorted by row, set to NaN
// and back, and a whole column is replaced; the third column is ordinal, so
// its numbers are read rounded.
TEST(BoxPlot, BoxesKeepTheTablesStatisticsWhileTheTableChangesInSteps)
{
  constexpr int kRows = 200;
  Peek plot(nullptr);
  plot.SetShow90Perc(true);
  TDataTable table(nullptr);
  plot.SetDataTable(&table);
  table.Resize(3, kRows);
  // The table's own statistics are taken as the reference, so whatever the ordinal column rounds
  // must match exactly.
  table.SetMScaleType(3, 2);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> value(-50, 50);
  std::uniform_int_distribution<int> anyRow(1, kRows), anyColumn(1, 3);
  // NaN never equals itself, so two NaNs count as the same value here.
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };

  const auto expectTheTablesStatistics = [&](const std::string& step) {
    SCOPED_TRACE(step);
    const std::vector<TDAdiveItem> items = plot.Items();
    std::size_t at = 0;
    const int rows = table.NrOfRows();
    for (int c = 1; c <= table.NrOfColumns(); ++c) {
      double min = 0, max = 0, q1 = 0, q2 = 0, q3 = 0, mean = 0, variance = 0;
      // A column with no numbers gets no items, so it is skipped without moving the item index.
      if (table.MinMax(c, 1, c, rows, min, max) == 0)
        continue;
      table.Quartiles(c, 1, c, rows, q1, q2, q3);
      table.MeanVar(c, 1, c, rows, mean, variance);
      const double p10 = table.Percentile(c, 1, c, rows, 10);
      const double p90 = table.Percentile(c, 1, c, rows, 90);
      // With percentiles shown each column has 9 items: the lower and upper whisker (from the
      // minimum or maximum to the quartile), the two marks, the box, the 10th and 90th percentile,
      // the median and the mean. The marks are not checked.
      ASSERT_GE(items.size(), at + 9) << "column " << c;
      // Whiskers, box, percentile bars, median bar and mean mark, in drawing order.
      const double got[] = {items[at].Y1, items[at].Y2, items[at + 1].Y1, items[at + 1].Y2,
                            items[at + 4].Y1, items[at + 4].Y2, items[at + 5].Y1,
                            items[at + 6].Y1, items[at + 7].Y1, items[at + 8].Y1};
      const double wanted[] = {min, q1, max, q3, q1, q3, p10, p90, q2, mean};
      for (std::size_t k = 0; k < std::size(got); ++k)
        EXPECT_TRUE(same(got[k], wanted[k])) << "column " << c << ", value " << k << ": "
                                             << got[k] << " against " << wanted[k];
      at += 9;
    }
    // The count must end exactly at the checked items, so no leftover items from emptied or
    // removed columns remain.
    EXPECT_EQ(items.size(), at);
  };

  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= 3; ++c)
      table.SetElem(c, r, value(rng));
    if (r % 25 == 0)
      expectTheTablesStatistics("filled to row " + std::to_string(r));
  }
  for (int i = 0; i < 5; ++i)
    table.SetElem(anyColumn(rng), anyRow(rng), value(rng));
  // Copying row 8 into row 7 puts a duplicate value among the sorted numbers.
  table.SetElem(1, 7, table.GetElem(1, 8));  // a repeated number
  expectTheTablesStatistics("a few numbers rewritten");
  // One in four emptied cells is undefined and the rest missing, covering both empty states.
  for (int i = 0; i < 12; ++i)
    table.SetCellState(anyColumn(rng), anyRow(rng), i % 4 == 0 ? csUndefined : csMissing);
  expectTheTablesStatistics("cells emptied");
  // Setting the cell state to 0 on every third row gives those cells back.
  for (int r = 1; r <= kRows; r += 3)
    for (int c = 1; c <= 3; ++c)
      table.SetCellState(c, r, 0);
  expectTheTablesStatistics("some cells given back");
  // Sorting rows moves values between rows without changing any column's statistics, so the boxes
  // must not change either.
  table.Matrix()->SortRows(2, true, 1, 1, 3, kRows);
  expectTheTablesStatistics("rows sorted by the second column");
  table.SetElem(2, 5, std::nan(""));
  expectTheTablesStatistics("a NaN among the numbers");
  table.SetElem(2, 5, 1.5);
  expectTheTablesStatistics("the NaN replaced");
  for (int r = 1; r <= kRows; ++r)
    table.SetElem(3, r, value(rng));
  expectTheTablesStatistics("a column replaced");
  // Cutting to 2 columns and 100 rows removes the third column's boxes and half the values of the
  // others.
  table.Resize(2, kRows / 2);
  expectTheTablesStatistics("the table cut");
}

namespace {

// Distance, in device pixels, of the lower whisker's ink (its mean column over
// the rows between the minimum and the lower quartile) from the whisker's
// true position, at x = 1 of a range that puts it 0.4 pixels left of a
// pixel's centre.
double WhiskerOffset(double ratio, bool smooth)
{
  Peek plot(nullptr);
  auto table = Table({kOneToTen}, 10);
  plot.SetDataTable(table.get());
  plot.SetBounds(0, 0, 50 + 200 + 20, 20 + 220 + 24);
  // 200 pixels over 200/99.6 units is 99.6 pixels per unit, so x = 1 falls at 99.6.
  plot.SetRange(0, 0, 200 / 99.6, 11);
  plot.Labels()->SetTxtLblVisible(false);
  plot.ControlBitmap()->SetDevicePixelRatio(ratio);
  plot.SetSmooth(smooth);
  plot.Repaint();
  const TBitmap& data = *plot.DataBitmap();
  double ink = 0, moment = 0;
  // Rows 172 to 187 lie between the minimum (row 200) and the lower quartile (row 165), and
  // columns 90 to 109 surround the whisker. Both bounds scale with the device pixel ratio.
  for (int row = static_cast<int>(172 * ratio); row < static_cast<int>(188 * ratio); ++row)
    for (int col = static_cast<int>(90 * ratio); col < static_cast<int>(110 * ratio); ++col) {
      const std::uint8_t* px = data.ScanLine(row) + 4 * col;
      // Each pixel is 4 bytes in the scan line. Weight 0 is white and 1 is black, taken from the
      // sum of the first three bytes.
      const double w = (765.0 - px[0] - px[1] - px[2]) / 765.0;
      ink += w;
      moment += w * (col + 0.5);
    }
  EXPECT_GT(ink, 0);
  // The ink-weighted mean column, using pixel centres at col + 0.5, is compared with the whisker's
  // true centre, 99.6·ratio + ratio/2.
  return std::abs(moment / ink - (99.6 * ratio + ratio / 2));
}

}  // namespace

// With Smooth the whiskers stand where their values put them, between pixels.
TEST(BoxPlot, SmoothWhiskersStandFinerThanAPixel)
{
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    // At both device pixel ratios a smooth whisker's ink centre must lie within 0.1 pixel of its
    // true position.
    EXPECT_LT(WhiskerOffset(ratio, true), 0.1);
  }
  // Without Smooth the whisker snaps to whole pixels, so it lies more than 0.3 pixel away.
  EXPECT_GT(WhiskerOffset(1.0, false), 0.3);
}

/*
 * Tests a form that interpolates a table of x, y, z rows onto a grid, then shows the result as a
 * colour map (RCCPlot) with a colour scale (RCColCode) and as a 3D surface (Plot3D1). The
 * GridSurface fixture gives each test a fresh temporary folder named after the test and a form
 * that has already been shown, and it collects the message texts shown during the test. The
 * helpers act only through mouse and key handlers, so each test passes through the form's own
 * event code. Other tests count recalculations, hook chart callbacks to act in the middle of one,
 * and answer file and colour dialogs through hook scopes.
 */
#include "demos/gridsurface/mainfrm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/chart_checks.h"
#include "common/dialoganswers.h"
#include "common/form_checks.h"

using namespace vrk;
namespace fs = std::filesystem;

namespace {

// Presses and releases the left button at the control's centre.
void Click(TControl& control)
{
  control.HandleMouseDown(mbLeft, ssLeft, control.Width() / 2, control.Height() / 2);
  control.HandleMouseUp(mbLeft, 0, control.Width() / 2, control.Height() / 2);
}

// Clicks the centre of one item of the radio group, so the group picks that item through its own
// mouse handling.
void ClickItem(TRadioGroup& group, int index)
{
  const TRect r = group.ItemRect(index);
  const int x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
  group.HandleMouseDown(mbLeft, ssLeft, x, y);
  group.HandleMouseUp(mbLeft, 0, x, y);
}

// Types a new value over the whole text, key by key.
void Type(TNumIO& edit, const std::string& text)
{
  edit.SelectAll();
  for (char c : text) {
    char32_t key = static_cast<unsigned char>(c);
    edit.HandleKeyPress(key);
  }
}

void WriteFile(const fs::path& path, const std::string& text)
{
  // Binary mode writes the text byte for byte, without newline translation.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<TDAdiveItem> ItemsOfKind(const TDAdive& chart, std::uint8_t kind)
{
  std::vector<TDAdiveItem> items;
  for (int i = 0; i < chart.NumItems(); ++i) {
    TDAdiveItem item;
    chart.GetItem(i, item);
    if (item.Kind == kind)
      items.push_back(item);
  }
  return items;
}

class GridSurface : public ::testing::Test {
protected:
  void SetUp() override
  {
    // One folder per test name keeps each test's files apart; remove_all first clears anything a
    // previous run left behind.
    folder_ = fs::temp_directory_path() /
              ("gridsurface_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Every test starts after FormShow, so sample data has already been interpolated and drawn.
    form_.FormShow(&form_);
  }
  void TearDown() override { fs::remove_all(folder_); }


  // Replaces the table with three columns and one row per entry; the table's indices start at 1,
  // with the column given first.
  void SetRows(const std::vector<std::array<double, 3>>& rows)
  {
    form_.TEData->Redimension(3, static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (int c = 0; c < 3; ++c)
        form_.TEData->SetElem(c + 1, static_cast<int>(r) + 1, rows[r][c]);
  }

  fs::path folder_;
  // Declared after folder_, so the form is built after it and destroyed before it.
  TFrmDataVis form_{nullptr};
  testsupport::TMessageLog messages_;
};

TEST_F(GridSurface, StartsWithSampleDataInterpolated)
{
  EXPECT_EQ(form_.Caption(), "3D Interpolation of Data");
  EXPECT_EQ(form_.TEData->NrOfRows(), 40);
  EXPECT_EQ(form_.TEData->NrOfColumns(), 3);
  // Running minimum and maximum of each of the three columns, started outside any sample value.
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  for (int r = 1; r <= 40; ++r)
    for (int c = 1; c <= 3; ++c) {
      lo[c - 1] = std::min(lo[c - 1], form_.TEData->Elem(c, r));
      hi[c - 1] = std::max(hi[c - 1], form_.TEData->Elem(c, r));
    }
  EXPECT_NEAR(lo[0], 5, 3);
  EXPECT_NEAR(hi[0], 83, 3);
  EXPECT_NEAR(lo[1], 13, 3);
  EXPECT_NEAR(hi[1], 97, 3);
  EXPECT_NEAR(lo[2], 0.07, 0.1);
  EXPECT_NEAR(hi[2], 1.9, 0.15);

  EXPECT_EQ(form_.PageControl1->ActivePage(), form_.TSColorMap);
  EXPECT_TRUE(form_.RCCPlot->Visible());
  EXPECT_TRUE(form_.Plot3D1->Visible());
  EXPECT_FALSE(form_.BButExecute->Enabled());
  // A 30 by 30 grid gives 900 cells of kind 4, and each of the 40 rows gives one mark of kind 1.
  EXPECT_EQ(ItemsOfKind(*form_.RCCPlot, 4).size(), 30u * 30u);
  EXPECT_EQ(ItemsOfKind(*form_.RCCPlot, 1).size(), 40u);
  EXPECT_EQ(ItemsOfKind(*form_.RCColCode, 2).size(), 500u);
  EXPECT_EQ(form_.RCColCode->Caption(), "Color Coding");
  EXPECT_EQ(form_.Plot3D1->GridMat()->NrOfColumns(), 30);
  EXPECT_EQ(form_.Plot3D1->GridMat()->NrOfRows(), 30);
  EXPECT_EQ(form_.NLXCoord->LeftText(), form_.TEData->ColName(1) + ":");
  // The surface's colours are the colours of z min, the middle and z max.
  EXPECT_EQ(form_.Plot3D1->ColorLow(), RGB(128, 128, 255));
  EXPECT_EQ(form_.Plot3D1->ColorHigh(), RGB(255, 128, 128));
}

// Every weighting with every colour scale gives estimates inside the data
// range, a colour map cell per grid cell and a surface cell of the same value.
TEST_F(GridSurface, RecalculatesWithEachWeightingAndColourScale)
{
  for (int weighting = 0; weighting < 3; ++weighting)
    for (int scale = 0; scale < 2; ++scale) {
      SCOPED_TRACE("weighting " + std::to_string(weighting) + ", scale " + std::to_string(scale));
      const int before = form_.RecalcCount();
      ClickItem(*form_.RGWeighting, weighting);
      ClickItem(*form_.RGColorScale, scale);
      // Pair (0, 0) is already selected at start-up, so clicking it may not recalculate.
      if (weighting + scale > 0) {  // the first pair is already chosen
        EXPECT_GT(form_.RecalcCount(), before);
      }
      EXPECT_EQ(form_.NIOSmooth->Enabled(), weighting == 0);
      EXPECT_EQ(form_.LblSmooth->Enabled(), weighting == 0);
      const auto cells = ItemsOfKind(*form_.RCCPlot, 4);
      ASSERT_EQ(cells.size(), 900u);
      for (const TDAdiveItem& cell : cells) {
        // A cell's Tag holds its estimate times 1000, rounded, so the range is widened by 1 to
        // allow for rounding; for example, a z minimum of 0.0712 allows tags down to 70.
        EXPECT_GE(cell.Tag, std::lround(form_.ZMin() * 1000) - 1);
        EXPECT_LE(cell.Tag, std::lround(form_.ZMax() * 1000) + 1);
      }
      // Grid cell (n - i + 1, j) holds the estimate of column i, row j.
      const TDAdiveItem& first = cells.front();
      // Comparing with a tolerance of 0.0006 covers the rounding of Tag to thousandths, which is
      // at most 0.0005.
      EXPECT_NEAR(form_.Plot3D1->GridMat()->GetVal(30, 1), first.Tag / 1000.0, 0.0006);
      EXPECT_EQ(first.Color, form_.ColorOfValue(form_.Plot3D1->GridMat()->GetVal(30, 1)));
    }
}

TEST_F(GridSurface, MedianIgnoresSmoothing)
{
  // With weighting item 2 the grid must not change when the smoothing value changes; with item 0
  // it must.
  ClickItem(*form_.RGWeighting, 2);
  const double before = form_.Plot3D1->GridMat()->GetVal(7, 9);
  Type(*form_.NIOSmooth, "7");
  EXPECT_EQ(form_.Plot3D1->GridMat()->GetVal(7, 9), before);
  ClickItem(*form_.RGWeighting, 0);
  const double gaussian = form_.Plot3D1->GridMat()->GetVal(7, 9);
  Type(*form_.NIOSmooth, "0.1");
  EXPECT_NE(form_.Plot3D1->GridMat()->GetVal(7, 9), gaussian);
}

TEST_F(GridSurface, WithoutAutomaticRecalculationAChangeWaitsForTheButton)
{
  // Automatic recalculation starts checked, so one click turns it off.
  Click(*form_.CBoxAutoCalc);
  ASSERT_FALSE(form_.CBoxAutoCalc->Checked());
  const int before = form_.RecalcCount();
  ClickItem(*form_.RGWeighting, 1);
  EXPECT_EQ(form_.RecalcCount(), before);
  EXPECT_FALSE(form_.RCCPlot->Visible());
  EXPECT_FALSE(form_.Plot3D1->Visible());
  EXPECT_TRUE(form_.LblRecalcMap->Visible());
  EXPECT_TRUE(form_.BButExecute->Enabled());
  Click(*form_.BButExecute);
  EXPECT_EQ(form_.RecalcCount(), before + 1);
  EXPECT_TRUE(form_.RCCPlot->Visible());
  EXPECT_FALSE(form_.BButExecute->Enabled());
}

TEST_F(GridSurface, AnEditedTableOnlyAsksForARecalculation)
{
  const int before = form_.RecalcCount();
  Click(*form_.CBoxEditDataAllowed);
  EXPECT_NE(form_.TEData->Options() & goEditing, 0u);
  // 7.5 lies above every sample z, so after Execute it must be the new maximum.
  form_.TEData->SetElem(3, 5, 7.5);
  EXPECT_EQ(form_.RecalcCount(), before);
  EXPECT_FALSE(form_.RCCPlot->Visible());
  EXPECT_TRUE(form_.BButExecute->Enabled());
  Click(*form_.BButExecute);
  EXPECT_NEAR(form_.ZMax(), 7.5, 1e-12);
  Click(*form_.CBoxEditDataAllowed);
  EXPECT_EQ(form_.TEData->Options() & goEditing, 0u);
}

TEST_F(GridSurface, ResolutionOneGivesOneCellOfTwiceTheStep)
{
  // With resolution 1 the single cell starts at the x scale's low end and spans twice the scale's
  // width.
  Type(*form_.NIOResol, "1");
  const auto cells = ItemsOfKind(*form_.RCCPlot, 4);
  ASSERT_EQ(cells.size(), 1u);
  const double xLo = form_.RCCPlot->Scale1X()->RangeLow(), xHi = form_.RCCPlot->Scale1X()->RangeHigh();
  EXPECT_NEAR(cells[0].X2 - cells[0].X1, 2 * (xHi - xLo), 1e-9);
  EXPECT_NEAR(cells[0].X1, xLo, 1e-9);
  EXPECT_EQ(form_.Plot3D1->GridMat()->NrOfColumns(), 1);
}

TEST_F(GridSurface, ConstantColumnsAreWidened)
{
  Click(*form_.CBoxAutoCalc);
  // Every x is 4 and every z is 2; Execute is clicked only after the scale is set, so all of it is
  // done in one recalculation.
  SetRows({{{4, 1, 2}}, {{4, 2, 2}}, {{4, 3, 2}}, {{4, 5, 2}}});
  ClickItem(*form_.RGColorScale, 1);  // quartiles of a constant z have no spread
  Click(*form_.BButExecute);
  // The constant x is widened to 3.9 to 4.1 and then by a further 0.004 on each side; z becomes
  // 1.9 to 2.1.
  EXPECT_NEAR(form_.RCCPlot->Scale1X()->RangeLow(), 3.9 - 0.004, 1e-9);
  EXPECT_NEAR(form_.RCCPlot->Scale1X()->RangeHigh(), 4.1 + 0.004, 1e-9);
  EXPECT_NEAR(form_.RCColCode->Scale1X()->RangeLow(), 1.9, 1e-9);
  EXPECT_NEAR(form_.RCColCode->Scale1X()->RangeHigh(), 2.1, 1e-9);
  for (const TDAdiveItem& line : ItemsOfKind(*form_.RCColCode, 2))
    ASSERT_TRUE(std::isfinite(line.X1));
  EXPECT_EQ(form_.ColorOfValue(2), form_.CSMid->GetSelColor());
}

TEST_F(GridSurface, NeighboursAreClampedToWhatTheEstimatorTakes)
{
  // 150 rows, so that the clamp is the estimator's and not the data's.
  std::vector<std::array<double, 3>> rows;
  // x runs from 0 to 12, y is the row of 13, and z runs from 0 to 6.
  for (int i = 0; i < 150; ++i)
    rows.push_back({{static_cast<double>(i % 13), static_cast<double>(i / 13), static_cast<double>(i % 7)}});
  SetRows(rows);
  Type(*form_.NIONumNb, "1000");
  // The typed 1000 is held to 100, below the 150 rows available, so the limit comes from the
  // estimator.
  EXPECT_EQ(form_.NeighboursUsed(), 100);
  // What was typed stays; the label beside it says what is used.
  EXPECT_EQ(form_.NIONumNb->GetLabValue(), 1000);
  EXPECT_EQ(form_.LblNumNbUsed->Caption(), "100 used");
  Type(*form_.NIONumNb, "50");
  EXPECT_EQ(form_.NeighboursUsed(), 50);
  EXPECT_EQ(form_.LblNumNbUsed->Caption(), "50 used");
  // No more than there are rows.
  SetRows({{{1, 1, 1}}, {{2, 1, 2}}, {{1, 2, 3}}});
  Click(*form_.BButExecute);
  EXPECT_EQ(form_.LblNumNbUsed->Caption(), "3 used");
}

TEST_F(GridSurface, MissingAndUndefinedCellsAreLeftOutAndCounted)
{
  // A plane z = 10 + x + y; a missing z and an undefined x would count as 0.
  std::vector<std::array<double, 3>> rows;
  for (int i = 0; i < 36; ++i)
    rows.push_back({{static_cast<double>(i % 6), static_cast<double>(i / 6), 10.0 + i % 6 + i / 6}});
  SetRows(rows);
  EXPECT_EQ(form_.RowsLeftOut(), 0);
  EXPECT_EQ(form_.LblLeftOut->Caption(), "");
  // Row 8 loses its z and row 20 its x: 2 of the 36 rows, leaving 34 marks.
  form_.TEData->SetCellState(3, 8, csMissing);
  form_.TEData->SetCellState(1, 20, csUndefined);
  Click(*form_.BButExecute);
  EXPECT_EQ(form_.RowsLeftOut(), 2);
  EXPECT_NE(form_.LblLeftOut->Caption().find("2 of 36 rows left out"), std::string::npos)
      << form_.LblLeftOut->Caption();
  EXPECT_DOUBLE_EQ(form_.ZMin(), 10);
  const TMatrix& grid = *form_.Plot3D1->GridMat();
  for (int c = 1; c <= grid.NrOfColumns(); ++c)
    for (int r = 1; r <= grid.NrOfRows(); ++r)
      ASSERT_GE(grid.GetVal(c, r), 10 - 1e-9) << c << " " << r;
  EXPECT_EQ(ItemsOfKind(*form_.RCCPlot, 1).size(), 34u) << "no data marks for the rows left out";
}

TEST_F(GridSurface, WithEveryRowLeftOutThereIsNothingToDraw)
{
  SetRows({{{1, 1, 1}}, {{2, 1, 2}}, {{1, 2, 3}}});
  const int before = form_.RecalcCount();
  for (int r = 1; r <= 3; ++r)
    form_.TEData->SetCellState(r == 2 ? 1 : 3, r, r == 2 ? csUndefined : csMissing);
  Click(*form_.BButExecute);
  EXPECT_EQ(form_.RecalcCount(), before) << "no flat surface at 0";
  EXPECT_EQ(form_.RowsLeftOut(), 3);
  EXPECT_FALSE(form_.Plot3D1->Visible());
  EXPECT_FALSE(form_.RCCPlot->Visible());
  EXPECT_EQ(form_.RCCPlot->NumItems(), 0);
  for (TLabel* label : {form_.LblRecalcMap, form_.LblRecalc3D})
    EXPECT_EQ(label->Caption().rfind("Nothing to draw: no row holds a number in each of ", 0), 0u)
        << label->Caption();
  EXPECT_NE(form_.LblLeftOut->Caption().find("All 3 rows left out"), std::string::npos);
  EXPECT_FALSE(form_.BButExecute->Enabled());
  form_.PageControl1->SetActivePage(form_.TSColorMap);
  EXPECT_TRUE(testsupport::NothingCut(form_));

  // One whole row again: something to draw.
  form_.TEData->SetCellState(3, 1, 0);
  Click(*form_.BButExecute);
  EXPECT_EQ(form_.RecalcCount(), before + 1);
  EXPECT_TRUE(form_.RCCPlot->Visible());
  EXPECT_EQ(form_.RowsLeftOut(), 2);
  // Any later change to a cell state asks for a recalculation again.
  form_.TEData->SetCellState(3, 3, 0);
  EXPECT_EQ(form_.LblRecalcMap->Caption(), "Recalculation required");
}

// At every size down to the smallest the cube shows whole with its labels:
// every tick label, measured around its tick, lies inside the plot.
TEST_F(GridSurface, TheCubeAndItsLabelsFitThePlotAtEverySize)
{
  form_.PageControl1->SetActivePage(form_.TS3DPlot);
  struct Label {
    int x, y;
    std::string text;
  };
  std::vector<Label> labels;
  // The form's own label handler is chained so that the labels keep their normal text, and it is
  // restored at the end so that later drawing does not write into the local list.
  const auto own = form_.Plot3D1->OnBeforeDrawScaleLabel;
  form_.Plot3D1->OnBeforeDrawScaleLabel = [&](TObject* s, TCanvas*& canvas, TP3ScaleKind kind, std::string& text,
                                              int x, int y) {
    own(s, canvas, kind, text, x, y);
    labels.push_back({x, y, text});
  };
  for (const auto& [w, h] : {std::pair{1000, 720}, {800, 600}, {900, 640}, {1400, 1000}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    form_.SetBounds(0, 0, w, h);
    labels.clear();
    form_.Plot3D1->Repaint();
    ASSERT_FALSE(labels.empty());
    TCanvas& canvas = *form_.Plot3D1->Canvas();
    const int width = form_.Plot3D1->Width(), height = form_.Plot3D1->Height();
    for (const Label& l : labels) {
      // A label is taken to reach one text width to either side of its point, one line height
      // above it and two below.
      const int tw = canvas.TextWidth(l.text), th = canvas.TextHeight("0");
      EXPECT_TRUE(l.x - tw >= 0 && l.x + tw < width && l.y - th >= 0 && l.y + 2 * th < height)
          << "\"" << l.text << "\" at " << l.x << ", " << l.y << " in " << width << " x " << height;
    }
  }
  // Size 1 is the fitting size: the bar and its label say 1 at every size.
  EXPECT_EQ(form_.ScrBarMagnif->Position(), 100);
  EXPECT_DOUBLE_EQ(form_.NLabMag->Value(), 1);
  form_.Plot3D1->OnBeforeDrawScaleLabel = own;
}

TEST_F(GridSurface, TheSurfaceIsCentredAfterAResizeWhileAnotherPageShows)
{
  form_.PageControl1->SetActivePage(form_.TSData);
  form_.SetBounds(0, 0, 1400, 1000);
  form_.PageControl1->SetActivePage(form_.TS3DPlot);
  // After a resize while another page is shown, the centre must be set again on showing the 3D
  // page: 20 pixels left of the middle in x, and in the middle in y.
  EXPECT_EQ(form_.Plot3D1->CentX(), form_.Plot3D1->Width() / 2 - 20);
  EXPECT_EQ(form_.Plot3D1->CentY(), form_.Plot3D1->Height() / 2);
  form_.PageControl1->SetActivePage(form_.TSColorMap);
  form_.SetBounds(0, 0, 900, 700);
  form_.PageControl1->SetActivePage(form_.TS3DPlot);
  EXPECT_EQ(form_.Plot3D1->CentX(), form_.Plot3D1->Width() / 2 - 20);
  EXPECT_EQ(form_.Plot3D1->CentY(), form_.Plot3D1->Height() / 2);
}

// A change that arrives while the interpolation lets messages through is
// queued and done after it, never inside it.
TEST_F(GridSurface, OneRecalculationAtATime)
{
  int depth = 0, deepest = 0, blocks = 0;
  bool changed = false;
  // Fires while the colour scale is drawn during a calculation. The first time, it changes the
  // weighting from inside that calculation; depth records whether a second calculation ever runs
  // nested inside this one.
  form_.RCColCode->OnDataRendered = [&](TObject*, TCanvas*&, int, int) {
    if (!form_.Calculating())
      return;
    ++blocks;
    deepest = std::max(deepest, ++depth);
    if (!changed) {
      changed = true;
      ClickItem(*form_.RGWeighting, 1);
    }
    --depth;
  };
  const int before = form_.RecalcCount();
  // One recalculation from the grey scale plus the one for the weighting change that was queued
  // during it, never nested.
  Click(*form_.SBGrayScale);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(form_.RecalcCount(), before + 2);
  EXPECT_GE(blocks, 30);  // progress shown column by column
  EXPECT_EQ(form_.RGWeighting->ItemIndex(), 1);
  EXPECT_EQ(form_.RCColCode->Caption(), "Color Coding");
}

TEST_F(GridSurface, ClosingDuringARecalculationStopsIt)
{
  Click(*form_.CBoxAutoCalc);
  // Resolution 200 makes the calculation long enough to reach 5 progress blocks; automatic
  // recalculation is off, so typing 200 starts nothing.
  Type(*form_.NIOResol, "200");
  int blocks = 0;
  form_.RCColCode->OnDataRendered = [&](TObject*, TCanvas*&, int, int) {
    // Exit is clicked from inside the fifth progress block.
    if (form_.Calculating() && ++blocks == 5)
      Click(*form_.BButExit);
  };
  Click(*form_.BButExecute);
  EXPECT_EQ(blocks, 5);
  EXPECT_FALSE(form_.Calculating());
  // Nothing starts any more.
  ClickItem(*form_.RGWeighting, 2);
  Click(*form_.BButExecute);
  EXPECT_EQ(blocks, 5);
}

TEST_F(GridSurface, LoadsDataAndRefusesBadFiles)
{
  const fs::path good = folder_ / "good.asc";
  // Layout read by the loader: a title line, the column count, the row count, a line of three
  // flags, the column names, then the data rows.
  WriteFile(good, "three points\n3\n4\nFALSE TRUE FALSE\nEast North Height\n"
                  "1 1 10\n2 1 20\n1 2 30\n2 2 40\n");
  {
    auto hook = testsupport::AnswerFileDialogs(good.string());
    Click(*form_.BButLoadData);
  }
  ASSERT_TRUE(messages_.texts.empty());
  EXPECT_EQ(form_.TEData->NrOfRows(), 4);
  EXPECT_EQ(form_.RCCPlot->Scale1X()->Caption(), "East");
  EXPECT_EQ(form_.NLZCoord->LeftText(), "Height:");
  EXPECT_NEAR(form_.ZMax(), 40, 1e-12);

  struct Bad {
    const char* name;
    const char* text;
    const char* why;  // the line or value that was wrong
  };
  // Each bad file must give one message naming the file and the reason; missing.asc has no text,
  // so it is never written and the file is absent.
  const Bad bads[] = {{"text.asc", "no numbers here\n", "line 2 does not hold the number of columns"},
                      {"two columns.asc", "c\n2\n2\nFALSE FALSE FALSE\n1 2\n3 4\n", "2 columns"},
                      {"short.asc", "c\n3\n5\nFALSE FALSE FALSE\n1 2 3\n", "column 1 in data row 2"},
                      {"word.asc", "c\n3\n2\nFALSE FALSE FALSE\n1 2 3\n4 five 6\n", "column 2 in data row 2"},
                      {"missing.asc", nullptr, ""}};
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.name);
    messages_.texts.clear();
    const fs::path path = folder_ / bad.name;
    if (bad.text)
      WriteFile(path, bad.text);
    auto hook = testsupport::AnswerFileDialogs(path.string());
    Click(*form_.BButLoadData);
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_NE(messages_.texts[0].find(bad.name), std::string::npos);
    EXPECT_NE(messages_.texts[0].find(bad.why), std::string::npos) << messages_.texts[0];
    // A refused file leaves the loaded table unchanged.
    EXPECT_EQ(form_.TEData->NrOfRows(), 4);
    EXPECT_EQ(form_.TEData->NrOfColumns(), 3);
    EXPECT_EQ(form_.TEData->Elem(3, 4), 40);
  }
}

TEST_F(GridSurface, ColourButtonsAndFiles)
{
  Click(*form_.SBGrayScale);
  EXPECT_EQ(ColorToRGB(form_.CSLow->GetSelColor()), clBlack);
  EXPECT_EQ(ColorToRGB(form_.CSMid->GetSelColor()), clSilver);
  EXPECT_EQ(ColorToRGB(form_.CSHigh->GetSelColor()), clWhite);
  EXPECT_EQ(form_.Plot3D1->ColorLow(), clBlack);

  struct Dots {
    TSpeedButton* button;
    TColSel* selector;
  };
  const Dots dots[] = {{form_.SpeedButton1, form_.CSHigh},
                       {form_.SpeedButton2, form_.CSMid},
                       {form_.SpeedButton3, form_.CSLow}};
  // Adding 0x010101 raises each channel by one, so the three selectors get (10,200,30),
  // (11,201,31) and (12,202,32), from high to low.
  TColor pick = RGB(10, 200, 30);
  for (const Dots& d : dots) {
    TDialogHookScope hook([pick](TCommonDialog& dialog) {
      static_cast<TColorDialog&>(dialog).SetColor(pick);
      return true;
    });
    Click(*d.button);
    EXPECT_EQ(ColorToRGB(d.selector->GetSelColor()), pick);
    pick += 0x010101;
  }

  const fs::path stored = folder_ / "mine.cpc";
  {
    // The user chooses a .txt name, but the file is stored under the .cpc name.
    auto hook = testsupport::AnswerFileDialogs((folder_ / "mine.txt").string());  // the extension is replaced
    Click(*form_.SBSaveUserColor);
  }
  ASSERT_TRUE(fs::exists(stored));
  Click(*form_.SBStandardColors);
  EXPECT_EQ(ColorToRGB(form_.CSHigh->GetSelColor()), RGB(255, 128, 128));
  {
    auto hook = testsupport::AnswerFileDialogs(stored.string());
    Click(*form_.SBLoadUsercolor);
  }
  EXPECT_EQ(ColorToRGB(form_.CSHigh->GetSelColor()), RGB(10, 200, 30));
  EXPECT_EQ(ColorToRGB(form_.CSLow->GetSelColor()), RGB(12, 202, 32));

  const struct {
    const char* text;
    const char* why;  // the line that was wrong
  } bads[] = {{"1\n2\n", "the file ends before line 3 (the high colour)"},
              {"1\nblue\n3\n", "line 2 (the middle colour) does not hold one colour value"},
              {"", "the file ends before line 1 (the low colour)"},
              {"1 2 3\n", "line 1 (the low colour) does not hold one colour value"}};
  // After each refused colour file, the high colour must still be the one loaded from the good
  // file.
  for (const auto& bad : bads) {
    SCOPED_TRACE(bad.text);
    messages_.texts.clear();
    const fs::path path = folder_ / "bad.cpc";
    WriteFile(path, bad.text);
    auto hook = testsupport::AnswerFileDialogs(path.string());
    Click(*form_.SBLoadUsercolor);
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_NE(messages_.texts[0].find(bad.why), std::string::npos) << messages_.texts[0];
    EXPECT_EQ(ColorToRGB(form_.CSHigh->GetSelColor()), RGB(10, 200, 30));
  }
}

TEST_F(GridSurface, SurfaceControls)
{
  form_.PageControl1->SetActivePage(form_.TS3DPlot);
  form_.ScrBarAngleX->SetPosition(30);
  EXPECT_EQ(form_.Plot3D1->ViewAngleX(), 30);
  EXPECT_EQ(form_.NLabX->Value(), 30);
  form_.ScrBarAngleZ->SetPosition(200);
  EXPECT_EQ(form_.Plot3D1->ViewAngleZ(), 200);
  EXPECT_EQ(form_.NLabZ->Value(), 200);
  form_.ScrBarMagnif->SetPosition(150);
  EXPECT_DOUBLE_EQ(form_.Plot3D1->Magnification(), 1.5);
  // At 100 the z range is exactly the data's; the default 40 widens it to 100 / 40 = 2.5 times.
  form_.ScrBarSclZ->SetPosition(100);
  EXPECT_NEAR(form_.Plot3D1->RangeZLow(), form_.ZMin(), 1e-9);
  EXPECT_NEAR(form_.Plot3D1->RangeZHigh(), form_.ZMax(), 1e-9);
  Click(*form_.SBReset);
  EXPECT_EQ(form_.ScrBarAngleZ->Position(), 160);
  EXPECT_EQ(form_.ScrBarAngleX->Position(), 75);
  EXPECT_EQ(form_.ScrBarMagnif->Position(), 100);
  EXPECT_EQ(form_.ScrBarSclZ->Position(), 40);
  // 40 shows the data's z span 2.5 times.
  EXPECT_NEAR(form_.Plot3D1->RangeZHigh() - form_.Plot3D1->RangeZLow(), 2.5 * (form_.ZMax() - form_.ZMin()), 1e-9);
  EXPECT_FALSE(form_.Plot3D1->SuppressPaint());

  Click(*form_.CBoxMesh);
  EXPECT_FALSE(form_.Plot3D1->MeshVisible());
  EXPECT_FALSE(form_.CSelGrid->Enabled());
  Click(*form_.CBoxMesh);
  EXPECT_TRUE(form_.CSelGrid->Enabled());
  const TColor meshBefore = form_.Plot3D1->ColorMesh();
  std::uint16_t down = VK_DOWN;
  form_.CSelGrid->HandleKeyDown(down, 0);  // the next colour of the list
  EXPECT_NE(form_.Plot3D1->ColorMesh(), meshBefore);
  EXPECT_EQ(form_.Plot3D1->ColorMesh(), form_.CSelGrid->GetSelColor());

  // A colour chosen in a selector recalculates.
  const int before = form_.RecalcCount();
  down = VK_DOWN;
  form_.CSHigh->HandleKeyDown(down, 0);
  EXPECT_EQ(form_.RecalcCount(), before + 1);
  EXPECT_EQ(form_.Plot3D1->ColorHigh(), form_.ColorOfValue(form_.ZMax()));

  std::string label = "12";
  TCanvas* canvas = nullptr;
  // Calls the z-label handler directly: it appends " m" to the text.
  form_.Plot3D1->OnBeforeDrawScaleLabel(form_.Plot3D1, canvas, p3skZ, label, 0, 0);
  EXPECT_EQ(label, "12 m");
}

TEST_F(GridSurface, PopupMenuChoosesTheMouseAction)
{
  const std::pair<TMenuItem*, TMouseActMode> cases[] = {
      {form_.Pan1, maPan},           {form_.Zoom1, maZoom},         {form_.RotateandZoom1, maRotAndZoom},
      {form_.RotXOnly1, maRotXOnly}, {form_.RotZOnly1, maRotZOnly}, {form_.Rotate1, maRotate}};
  for (const auto& [item, mode] : cases) {
    SCOPED_TRACE(item->Caption());
    // The hook makes the popup return this item, as if the user had chosen it.
    TPopupMenuHookScope hook([item = item](TPopupMenu&, int, int) { return item; });
    form_.Plot3D1->HandleMouseDown(mbRight, ssRight, 50, 50);
    form_.Plot3D1->HandleMouseUp(mbRight, 0, 50, 50);
    EXPECT_EQ(form_.Plot3D1->MouseAction(), mode);
  }
}

TEST_F(GridSurface, DraggingTheSurfaceMovesTheBars)
{
  form_.PageControl1->SetActivePage(form_.TS3DPlot);
  form_.Plot3D1->SetBounds(0, 0, 500, 400);
  // A left drag of (60, 30) pixels turns the surface; the bars and labels must follow the new
  // angles, and 160 is the angle that Reset sets.
  form_.Plot3D1->HandleMouseDown(mbLeft, ssLeft, 200, 200);
  form_.Plot3D1->HandleMouseMove(ssLeft, 260, 230);
  form_.Plot3D1->HandleMouseUp(mbLeft, 0, 260, 230);
  EXPECT_EQ(form_.NLabZ->Value(), form_.Plot3D1->ViewAngleZ());
  EXPECT_EQ(form_.ScrBarAngleZ->Position(), std::lround(form_.Plot3D1->ViewAngleZ()));
  EXPECT_EQ(form_.ScrBarAngleX->Position(), std::lround(form_.Plot3D1->ViewAngleX()));
  EXPECT_NE(form_.ScrBarAngleZ->Position(), 160);
}

TEST_F(GridSurface, ColourMapReadsOutThePointer)
{
  form_.RCCPlot->SetBounds(0, 0, 500, 400);
  form_.RCCPlot->ShowItems();
  const double x = 40, y = 50;
  int px = 0, py = 0;
  form_.RCCPlot->WorldToScreen(1, x, y, px, py);
  form_.RCCPlot->HandleMouseMove(0, px, py);
  EXPECT_NEAR(form_.NLXCoord->Value(), x, 0.5);
  EXPECT_NEAR(form_.NLYCoord->Value(), y, 0.5);
  double dist = 0;
  // Finds the grid cell (kind 4) nearest the read-out position; the z readout must be that cell's
  // Tag divided back by 1000.
  const int index = form_.RCCPlot->FindNearestItem(form_.NLXCoord->Value(), form_.NLYCoord->Value(), 4, 255, dist);
  TDAdiveItem item;
  form_.RCCPlot->GetItem(index, item);
  EXPECT_DOUBLE_EQ(form_.NLZCoord->Value(), item.Tag / 1000.0);

  // Showing data toggles the 40 marks of kind 1 off and then on again.
  Click(*form_.CBoxShowData);
  EXPECT_TRUE(ItemsOfKind(*form_.RCCPlot, 1).empty());
  Click(*form_.CBoxShowData);
  EXPECT_EQ(ItemsOfKind(*form_.RCCPlot, 1).size(), 40u);
}

}  // namespace

TEST_F(GridSurface, TheWindowStopsAtItsSmallestSizeWithNothingCutOnAnyPage)
{
  // 800 by 600 is the smallest size; each page is checked at it, since only the active page's
  // controls are laid out.
  EXPECT_TRUE(vrk::testsupport::StopsAtItsMinimum(form_, 800, 600));
  for (TTabSheet* page : {form_.TSData, form_.TSColorMap, form_.TS3DPlot}) {
    SCOPED_TRACE(page->Caption());
    form_.PageControl1->SetActivePage(page);
    EXPECT_TRUE(vrk::testsupport::NothingCut(form_));
  }
  for (TDAdive* chart : {form_.RCCPlot, form_.RCColCode}) {
    EXPECT_TRUE(vrk::testsupport::ScaleTextsApart(*chart));
    EXPECT_TRUE(vrk::test::ScaleTextsInside(*chart));
  }
}

// The save dialog serves the colour files too: after a figure it offers them as before.
TEST_F(GridSurface, TheMapAndTheSurfaceMenusSaveThemAsSvgPdfOrPng)
{
  form_.PageControl1->SetActivePage(form_.TSColorMap);
  vrk::testsupport::SavesFiguresFromItsMenu(*form_.RCCPlot, form_.SaveMap1, folder_ / "map");
  form_.PageControl1->SetActivePage(form_.TS3DPlot);
  vrk::testsupport::SavesFiguresFromItsMenu(*form_.Plot3D1, form_.SaveSurface1, folder_ / "surface");
  // The surface menu keeps its mouse actions before the new item.
  EXPECT_EQ(form_.popMenPlot3D->Items()->IndexOf(form_.RotZOnly1), 5);
  EXPECT_EQ(form_.popMenPlot3D->Items()->IndexOf(form_.SaveSurface1), 7);

  // The colour save dialog is read and then cancelled, so no file is written; after the figure
  // saves it must still show its own filter.
  std::string filter;
  TDialogHookScope hook([&](TCommonDialog& d) {
    filter = dynamic_cast<TSaveDialog&>(d).Filter();
    return false;
  });
  Click(*form_.SBSaveUserColor);
  EXPECT_EQ(filter, "Contour Plot Colors|*.cpc");
}

// The tabs are one stop of the window's Tab chain; the arrows show each page
// and Tab then goes on into that page's controls, and Ctrl+Tab changes the
// page from within one.
TEST_F(GridSurface, EveryPageAndItsControlsAreReachedByKeys)
{
  std::vector<TWinControl*> lap;
  // lap receives the controls reached by Tab in order; the page control must appear only once.
  EXPECT_TRUE(vrk::testsupport::EveryTabStopShowsItsFocus(form_, lap));
  EXPECT_EQ(std::count(lap.begin(), lap.end(), form_.PageControl1), 1);
  struct Case {
    TTabSheet* page;
    std::vector<TWinControl*> controls;
  };
  const Case cases[] = {
      {form_.TSData, {form_.BButLoadData, form_.CBoxEditDataAllowed, form_.TEData}},
      {form_.TSColorMap, {form_.RCCPlot, form_.CBoxShowData}},
      {form_.TS3DPlot, {form_.Plot3D1, form_.ScrBarAngleZ, form_.ScrBarSclZ, form_.CSelGrid, form_.CBoxMesh,
                        form_.SBReset}},
  };
  form_.PageControl1->SetFocus();
  // Home selects the first page, and each Right moves to the next page in the order of cases.
  std::uint16_t key = VK_HOME;
  form_.PageControl1->HandleKeyDown(key, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page->Caption());
    EXPECT_EQ(form_.PageControl1->ActivePage(), c.page);
    EXPECT_TRUE(vrk::testsupport::EveryTabStopShowsItsFocus(form_, lap));
    for (TWinControl* control : c.controls)
      EXPECT_EQ(std::count(lap.begin(), lap.end(), control), 1) << control->Name();
    form_.PageControl1->SetFocus();
    form_.PageControl1->HandleKeyDown(key = VK_RIGHT, 0);
  }
  form_.PageControl1->SetActivePage(form_.TSData);
  form_.TEData->SetFocus();
  // Ctrl+Tab moves from the table to the next page and focuses its first control; Ctrl+PageDown
  // (VK_NEXT) moves on from there.
  form_.TEData->HandleKeyDown(key = VK_TAB, ssCtrl);
  EXPECT_EQ(form_.PageControl1->ActivePage(), form_.TSColorMap);
  EXPECT_EQ(form_.FocusedControl(), form_.RCCPlot);
  form_.RCCPlot->HandleKeyDown(key = VK_NEXT, ssCtrl);
  EXPECT_EQ(form_.PageControl1->ActivePage(), form_.TS3DPlot);
  form_.Hide();
}

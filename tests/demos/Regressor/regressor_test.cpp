/*
 * Tests the Regressor demo form from end to end. Points are entered by clicking into the chart
 * while the "new points" button is down; a fit button draws its curve as chart items after the
 * point items; and the form keeps its points in regress.asc in the current folder. The fixture
 * makes a fresh temporary folder for each test, named after the process id and test name, moves
 * into it, and deletes it afterwards, so no file carries over between tests. Helpers turn world
 * points into pixel clicks, start the form on the unit square and read all chart items, while
 * message and dialog hooks stand in for the user.
 */
#include "demos/Regressor/frmregress.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/chart_checks.h"
#include "common/dialoganswers.h"
#include "common/form_checks.h"

using namespace vrk;
using vrk::test::ScaleTextsInside;
namespace fs = std::filesystem;

namespace {

void Click(TControl& control)
{
  // The press carries ssLeft as a held button would; the release carries no shift state.
  control.HandleMouseDown(mbLeft, ssLeft, control.Width() / 2, control.Height() / 2);
  control.HandleMouseUp(mbLeft, 0, control.Width() / 2, control.Height() / 2);
}

// Each test works in a folder of its own, where the program keeps its file.
class RegressorDemo : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Saved so TearDown can step back out before deleting the folder.
    previous_ = fs::current_path();
    folder_ = fs::temp_directory_path() /
              ("regressor_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier run with the same name left behind.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The form names its file without a folder, so changing into the test folder puts regress.asc
    // there.
    fs::current_path(folder_);
  }
  void TearDown() override
  {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  static std::string FileText()
  {
    // Read in binary, so the text is compared byte for byte.
    std::ifstream in("regress.asc", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Clicks the world point (x, y) into the chart.
  static void ClickPoint(TFrmMain& form, double x, double y)
  {
    int px = 0, py = 0;
    // Uses the chart's current range, so Start's SetRange must come first for world points to land
    // where the test expects.
    form.DAdive1->WorldToScreen(1, x, y, px, py);
    form.DAdive1->HandleMouseDown(mbLeft, ssLeft, px, py);
    form.DAdive1->HandleMouseUp(mbLeft, 0, px, py);
  }

  // Starts the form with no file, on the unit square: an empty chart is
  // auto-ranged to -1..1, and the square puts the range's low end at 0.
  static void Start(TFrmMain& form)
  {
    // Runs what showing the form runs, including the read of regress.asc, which is absent in a
    // fresh folder.
    form.FormShow(&form);
    // Sets both axes to 0..1, so the clicked points in the tests fall inside the chart.
    form.DAdive1->SetRange(1, 0, 0, 1, 1);
  }

  static void EnterPoints(TFrmMain& form, const std::vector<std::pair<double, double>>& points)
  {
    // The button toggles, and a click while it is down ends point entry (see
    // ClickedPointsAreEnteredOnlyWhileTheButtonIsDown), so it is clicked only when up.
    if (!form.SBNewPnts->Down())
      Click(*form.SBNewPnts);
    for (const auto& [x, y] : points)
      ClickPoint(form, x, y);
  }

  static std::vector<TDAdiveItem> Items(const TFrmMain& form)
  {
    // Item indices run from 0 to NumItems - 1, matching GetItem below.
    std::vector<TDAdiveItem> items(static_cast<std::size_t>(form.DAdive1->NumItems()));
    for (int i = 0; i < form.DAdive1->NumItems(); ++i)
      form.DAdive1->GetItem(i, items[static_cast<std::size_t>(i)]);
    return items;
  }

  fs::path previous_;
  fs::path folder_;
};

using testsupport::TMessageLog;

}  // namespace

TEST_F(RegressorDemo, ClickedPointsAreEnteredOnlyWhileTheButtonIsDown)
{
  TFrmMain form(nullptr);
  Start(form);
  EXPECT_EQ(form.LblParams->Caption(), "<---- click here to enter data");
  EXPECT_FALSE(form.NLabFitQual->Visible());
  // Before the button is down a click into the chart adds no point.
  ClickPoint(form, 0.5, 0.5);
  EXPECT_EQ(form.Stats1->NumData(), 0);

  EnterPoints(form, {{0.2, 0.3}, {0.5, 0.4}});
  EXPECT_EQ(form.LblParams->Caption(), "click into chart to enter new data points");
  ASSERT_EQ(form.Stats1->NumData(), 2);
  // Stats1 counts points from 1, so DataX(2) is the second point; the tolerance allows for
  // rounding to whole pixels.
  EXPECT_NEAR(form.Stats1->DataX(2), 0.5, 0.01);
  EXPECT_NEAR(form.Stats1->DataY(2), 0.4, 0.01);
  // Each entered point becomes one chart item, and all of them share one kind and mark.
  for (const TDAdiveItem& item : Items(form)) {
    EXPECT_EQ(item.Kind, 1);
    EXPECT_EQ(item.Mark, 26);
  }
  // Two points allow a straight line only.
  EXPECT_EQ(form.SEPolyOrder->MaxValue(), 1);
  Click(*form.SBNewPnts);
  EXPECT_EQ(form.LblParams->Caption(), "<---- click here to enter data");
  ClickPoint(form, 0.7, 0.7);
  EXPECT_EQ(form.Stats1->NumData(), 2);
}

TEST_F(RegressorDemo, LinearFitDrawsOneLineAcrossTheChart)
{
  TFrmMain form(nullptr);
  Start(form);
  // The points lie on y = x + 0.1, so the line runs from (0, 0.1) to (1, 1.1) with r² near 1.
  EnterPoints(form, {{0.1, 0.2}, {0.4, 0.5}, {0.8, 0.9}});
  Click(*form.BButLinFit);
  EXPECT_FALSE(form.SBNewPnts->Down());
  const std::vector<TDAdiveItem> items = Items(form);
  // Three point items, then the line as a start item (kind 8) and an end item (kind 3), spanning
  // the chart's 0..1 range.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[3].Kind, 8);
  EXPECT_EQ(items[4].Kind, 3);
  EXPECT_DOUBLE_EQ(items[3].X1, 0);
  EXPECT_DOUBLE_EQ(items[4].X1, 1);
  EXPECT_NEAR(items[3].Y1, 0.1, 0.02);
  EXPECT_NEAR(items[4].Y1, 1.1, 0.02);
  EXPECT_NEAR(form.NLabFitQual->Value(), 1, 1e-3);
  EXPECT_TRUE(form.NLabFitQual->Visible());
  EXPECT_EQ(form.LblFormula->Caption(), "y = k*x + d");
  EXPECT_TRUE(form.LblFormula->Visible());
  EXPECT_EQ(form.LblParams->Caption().substr(0, 4), "k = ");

  // A new fit replaces the curve, the points stay.
  Click(*form.BButParabolFit);
  // The parabola replaces the line: 3 points, one start item and 200 more samples.
  EXPECT_EQ(Items(form).size(), 3u + 1 + 200);
  // Releasing the fit by entering points again removes the curve and hides the formula but keeps
  // the three points.
  Click(*form.SBNewPnts);
  EXPECT_EQ(Items(form).size(), 3u);
  EXPECT_FALSE(form.LblFormula->Visible());
}

TEST_F(RegressorDemo, TabReachesEveryButtonAndSpaceFits)
{
  TFrmMain form(nullptr);
  Start(form);
  std::vector<TWinControl*> lap;
  // lap gets each control reached by Tab; each button and the chart must appear exactly once.
  EXPECT_TRUE(testsupport::EveryTabStopShowsItsFocus(form, lap));
  for (TWinControl* button : std::vector<TWinControl*>{form.SBClear, form.SBNewPnts, form.BButLinFit, form.BButSpline,
                                                      form.BButCircle, form.BButExit, form.DAdive1})
    EXPECT_EQ(std::count(lap.begin(), lap.end(), button), 1) << button->ClassName();
  EnterPoints(form, {{0.1, 0.2}, {0.4, 0.5}, {0.8, 0.9}});
  form.BButLinFit->SetFocus();
  // The key goes in as a variable since the handler takes it by reference; space on the focused
  // button fits as a click does.
  std::uint16_t space = VK_SPACE;
  form.BButLinFit->HandleKeyDown(space, 0);
  EXPECT_EQ(form.LblFormula->Caption(), "y = k*x + d");
  EXPECT_TRUE(form.LblFormula->Visible());
  form.Hide();
}

TEST_F(RegressorDemo, EveryModelFitsAndDrawsFromAMoveTo)
{
  // Any message box during the fits would show up here and fail the check below.
  TMessageLog messages;
  TFrmMain form(nullptr);
  Start(form);
  // Positive points on a gentle curve; the x range starts at 0, where the
  // logarithmic models are undefined.
  EnterPoints(form, {{0.1, 0.15}, {0.25, 0.3}, {0.4, 0.38}, {0.55, 0.5}, {0.7, 0.55}, {0.85, 0.7}});
  struct Case {
    TSpeedButton* button;
    const char* formula;
  };
  const Case cases[] = {
      {form.BButLinFit, "y = k*x + d"},
      {form.BButCalcReciprLine, "y = 1/(k0 + k1*x)"},
      {form.BButParabolFit, "y = k0 + k1*x + k2*sqr(x)"},
      {form.BButPolynomial, "y = k0+k1*x"},
      {form.BButHyper, "y = k0 + k1/x"},
      {form.SBReciHyperbol, "y = x/(k0*x+k1)"},
      {form.BButLogFit, "y = k0 + k1*ln(x)"},
      {form.SBRecipLog, "y = 1/(k0 + k1*ln(x))"},
      {form.SBPowerFit, "y = k0 * x^k1"},
      {form.SBExpo, "y = k0 * exp(k1*x)"},
      {form.SBHoerl, "y = k0 * k1^x * x^k2"},
      {form.BButGaussFit, "y = k0*exp(-sqr(x-k1)/k2)"},
      {form.BButCircle, "sqr(r) = sqr(x-dx) + sqr(y-dy)"},
  };
  for (const Case& c : cases) {
    Click(*c.button);
    const std::string name = c.button->Caption();
    // Prints the first message so a failing fit names what went wrong.
    EXPECT_TRUE(messages.texts.empty()) << name << ": " << (messages.texts.empty() ? "" : messages.texts[0]);
    messages.texts.clear();
    EXPECT_TRUE(c.button->Down()) << name;
    EXPECT_EQ(form.LblFormula->Caption(), c.formula) << name;
    EXPECT_TRUE(ScaleTextsInside(*form.DAdive1)) << name;
    const std::vector<TDAdiveItem> items = Items(form);
    ASSERT_GE(items.size(), 8u) << name;
    // The curve must open with a move (kind 8, or 9 for the circle), not a line drawn from
    // wherever the pen last was.
    const TDAdiveItem& first = items[6];
    EXPECT_TRUE(first.Kind == 8 || first.Kind == 9) << name << " starts with kind " << int(first.Kind);
    for (std::size_t i = 6; i < items.size(); ++i)
      ASSERT_TRUE(std::isfinite(items[i].Y1)) << name << " item " << i;
    // The circle reports no r², so only the other fits must give one within 0..1.
    if (c.button != form.BButCircle) {
      EXPECT_GE(form.NLabFitQual->Value(), 0) << name;
      EXPECT_LE(form.NLabFitQual->Value(), 1 + 1e-9) << name;
    }
  }
  EXPECT_TRUE(form.NLabFitQual->Empty());  // the circle has no r²
  EXPECT_EQ(Items(form)[6].Kind, 9);
  // The circle is drawn as 5 items after the six points.
  EXPECT_EQ(Items(form).size(), 6u + 5);

  // The power and Hoerl curves are sampled only where x > 0.
  for (TSpeedButton* button : {form.SBPowerFit, form.SBHoerl, form.SBRecipLog}) {
    Click(*button);
    const std::vector<TDAdiveItem> items = Items(form);
    EXPECT_EQ(items[6].Kind, 8);
    EXPECT_GT(items[6].X1, 0);
    // Each of these curves starts with a move at x > 0 and has 200 items after the points.
    EXPECT_EQ(items.size(), 6u + 200) << button->Caption();
  }
}

TEST_F(RegressorDemo, PolynomialOrderFollowsTheSpinEdit)
{
  TFrmMain form(nullptr);
  Start(form);
  EnterPoints(form, {{0.1, 0.1}, {0.3, 0.5}, {0.5, 0.2}, {0.7, 0.6}, {0.9, 0.3}});
  // Five points allow order 4, one less than the point count.
  EXPECT_EQ(form.SEPolyOrder->MaxValue(), 4);
  Click(*form.BButPolynomial);
  EXPECT_TRUE(form.SEPolyOrder->Enabled());
  form.SEPolyOrder->SetValue(4);
  EXPECT_EQ(form.LblFormula->Caption(), "y = k0+k1*x+k2*x^2 +k3*x^3 +k4*x^4 ");
  // Five points and five coefficients: the polynomial goes through every point, so r² is 1.
  EXPECT_NEAR(form.NLabFitQual->Value(), 1, 1e-6);  // five points, order four
  EXPECT_EQ(form.LblParams->Caption().substr(0, 3), "k0=");
  const std::vector<TDAdiveItem> items = Items(form);
  // The curve has 201 items and starts at x = 1/200, one step of 200 into the 0..1 range.
  ASSERT_EQ(items.size(), 5u + 201);
  EXPECT_EQ(items[5].Kind, 8);
  EXPECT_DOUBLE_EQ(items[5].X1, 1.0 / 200);
  Click(*form.BButLinFit);
  // The order box serves only the polynomial fit.
  EXPECT_FALSE(form.SEPolyOrder->Enabled());
}

TEST_F(RegressorDemo, AFailingFitIsReportedAndLeavesNoCurve)
{
  TMessageLog messages;
  TFrmMain form(nullptr);
  Start(form);
  EnterPoints(form, {{0.2, 0.3}, {0.6, 0.5}});
  Click(*form.BButLinFit);
  // Two points plus the line's two items.
  ASSERT_EQ(Items(form).size(), 4u);
  // A parabola needs three points; with two, one message is shown and the earlier line is removed,
  // leaving only the points.
  Click(*form.BButParabolFit);  // three points needed
  ASSERT_EQ(messages.texts.size(), 1u);
  EXPECT_EQ(Items(form).size(), 2u);
}

TEST_F(RegressorDemo, SplineFollowsTheSmoothingBar)
{
  TFrmMain form(nullptr);
  Start(form);
  EnterPoints(form, {{0.1, 0.1}, {0.3, 0.5}, {0.5, 0.2}, {0.7, 0.6}, {0.9, 0.3}});
  Click(*form.BButSpline);
  // The smoothing bar serves only the spline, which has no formula or parameters to show.
  EXPECT_TRUE(form.SBarSmoothSpline->Enabled());
  EXPECT_FALSE(form.LblFormula->Visible());
  EXPECT_FALSE(form.LblParams->Visible());
  std::vector<TDAdiveItem> items = Items(form);
  ASSERT_GT(items.size(), 6u);
  EXPECT_EQ(items[5].Kind, 8);
  EXPECT_NEAR(items[5].X1, form.Stats1->DataX(1), 1e-12);
  // At the bar's start the spline interpolates: it starts on the first point and fits with r² of
  // 1.
  EXPECT_NEAR(items[5].Y1, form.Stats1->DataY(1), 1e-9);  // interpolating at 0
  EXPECT_NEAR(form.NLabFitQual->Value(), 1, 1e-9);
  // Strong smoothing gives r² below 1, and the curve still stays within the points' x range
  // 0.1..0.9.
  form.SBarSmoothSpline->SetPosition(1000);
  EXPECT_LT(form.NLabFitQual->Value(), 1);
  items = Items(form);
  for (std::size_t i = 6; i < items.size(); ++i) {
    EXPECT_GE(items[i].X1, 0.1 - 1e-12);
    EXPECT_LE(items[i].X1, 0.9 + 1e-12);
  }
}

TEST_F(RegressorDemo, PointsSurviveARestartAndClearingEmptiesTheFile)
{
  {
    TFrmMain form(nullptr);
    form.FormShow(&form);
    // With no points to range on, an empty chart shows -1..1.
    EXPECT_EQ(form.DAdive1->Scale1X()->RangeLow(), -1);  // nothing to range on
    EXPECT_EQ(form.DAdive1->Scale1X()->RangeHigh(), 1);
    EnterPoints(form, {{0.2, 0.3}, {0.6, 0.5}, {0.4, 0.7}});
    TCloseAction action = caHide;
    // Closing saves the points to regress.asc for the next form to read.
    form.FormClose(&form, action);
  }
  {
    TFrmMain form(nullptr);
    form.FormShow(&form);
    ASSERT_EQ(form.Stats1->NumData(), 3);
    ASSERT_EQ(form.DAdive1->NumItems(), 3);
    const double x1 = form.Stats1->DataX(1), x2 = form.Stats1->DataX(2), y3 = form.Stats1->DataY(3);
    const double y1 = form.Stats1->DataY(1);
    // 5 % of the spans on each side.
    EXPECT_NEAR(form.DAdive1->Scale1X()->RangeLow(), x1 - 0.05 * (x2 - x1), 1e-9);
    EXPECT_NEAR(form.DAdive1->Scale1X()->RangeHigh(), x2 + 0.05 * (x2 - x1), 1e-9);
    EXPECT_NEAR(form.DAdive1->Scale1Y()->RangeHigh(), y3 + 0.05 * (y3 - y1), 1e-9);
    EXPECT_TRUE(ScaleTextsInside(*form.DAdive1));

    // Clearing empties data and chart; the close below saves that empty set, so the third form
    // reads no points.
    Click(*form.SBClear);
    EXPECT_EQ(form.Stats1->NumData(), 0);
    EXPECT_EQ(form.DAdive1->NumItems(), 0);
    TCloseAction action = caHide;
    form.FormClose(&form, action);
  }
  TFrmMain form(nullptr);
  form.FormShow(&form);
  EXPECT_EQ(form.Stats1->NumData(), 0);
}

TEST_F(RegressorDemo, AnUnreadableFileIsNeverOverwritten)
{
  TMessageLog messages;
  const std::string garbage = "this is no data file\n\x01\x02\x03";
  // A file the form cannot read must stay byte for byte as it was, even after a point is entered
  // and the form is closed.
  std::ofstream("regress.asc", std::ios::binary) << garbage;
  TFrmMain form(nullptr);
  form.FormShow(&form);
  EXPECT_EQ(form.Stats1->NumData(), 0);
  EXPECT_EQ(form.DAdive1->NumItems(), 0);
  EnterPoints(form, {{0.2, 0.3}});
  TCloseAction action = caHide;
  form.FormClose(&form, action);
  EXPECT_EQ(FileText(), garbage);
}

// What the number field shows on screen: the picture its window paints.
std::vector<TColor> ShownPicture(TControl& control)
{
  // Paints only if the field marked itself stale, so this is the picture currently kept.
  control.PaintIfStale();
  TCanvas& c = *control.ControlBitmap()->Canvas();
  std::vector<TColor> pixels;
  // Rows outside, columns inside, in the same order for both helpers, so two pictures compare
  // pixel by pixel.
  for (int y = 0; y < control.Height(); ++y)
    for (int x = 0; x < control.Width(); ++x)
      pixels.push_back(c.Pixels(x, y));
  return pixels;
}

std::vector<TColor> FreshPicture(TControl& control)
{
  // Forces a paint, so the result is what the field should show now; comparing it with
  // ShownPicture finds a field that missed a repaint.
  control.Repaint();
  return ShownPicture(control);
}

TEST_F(RegressorDemo, QualityOfFitIsShownAfterEveryFitFromTheFirst)
{
  TFrmMain form(nullptr);
  Start(form);
  EnterPoints(form, {{0.1, 0.2}, {0.4, 0.45}, {0.8, 0.9}});
  // The repeated linear fit checks that a fit after an earlier one still updates the field's
  // picture.
  for (TSpeedButton* button : {form.BButLinFit, form.BButParabolFit, form.BButLinFit}) {
    Click(*button);
    ASSERT_TRUE(form.NLabFitQual->Visible());
    EXPECT_FALSE(form.NLabFitQual->NumberText().empty());
    const std::vector<TColor> shown = ShownPicture(*form.NLabFitQual);
    EXPECT_EQ(shown, FreshPicture(*form.NLabFitQual)) << button->Caption() << ": the field shows a stale picture";
  }
}

TEST_F(RegressorDemo, UnreadablePointFileIsToldAtStartAndThePointsSavedBesideItComeBack)
{
  TMessageLog messages;
  const std::string garbage = "no data here\n";
  std::ofstream("regress.asc", std::ios::binary) << garbage;
  // Absolute paths, since the messages are expected to name where each file is.
  const std::string damaged = fs::absolute("regress.asc").string();
  const std::string beside = fs::absolute("regress-1.asc").string();
  // Nothing entered, nothing to keep: no file.
  {
    TFrmMain form(nullptr);
    form.FormShow(&form);
    ASSERT_EQ(messages.texts.size(), 1u) << "the user hears of the damaged file at start";
    EXPECT_NE(messages.texts[0].find(damaged), std::string::npos) << messages.texts[0];
    messages.texts.clear();
    TCloseAction action = caHide;
    form.FormClose(&form, action);
    // With no points entered, closing writes no file beside the damaged one.
    EXPECT_FALSE(fs::exists("regress-1.asc"));
  }
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    TFrmMain form(nullptr);
    form.FormShow(&form);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(damaged), std::string::npos) << messages.texts[0];
    EXPECT_NE(messages.texts[0].find(beside), std::string::npos) << "where the points are: " << messages.texts[0];
    messages.texts.clear();
    // The points of the earlier runs are back.
    ASSERT_EQ(form.Stats1->NumData(), 2 * (run - 1));
    EXPECT_EQ(form.DAdive1->NumItems(), 2 * (run - 1));
    // Reading points moves the range, so the unit square is set again before clicking.
    form.DAdive1->SetRange(1, 0, 0, 1, 1);
    // The second point's y of 0.1 × run identifies the run in the saved file.
    EnterPoints(form, {{0.2, 0.3}, {0.6, 0.1 * run}});
    TCloseAction action = caHide;
    form.FormClose(&form, action);
    EXPECT_EQ(action, caHide);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(FileText(), garbage) << "the damaged file stays as it was";
    TRegressor check(nullptr);
    ASSERT_EQ(check.ImportASC("regress-1.asc"), 0);
    ASSERT_EQ(check.NumData(), 2 * run);
    EXPECT_NEAR(check.DataY(2 * run), 0.1 * run, 0.01);
    // Each run writes to the same regress-1.asc instead of starting a new file.
    EXPECT_FALSE(fs::exists("regress-2.asc")) << "no new file at every start";
  }
}

TEST_F(RegressorDemo, TheNewestOfSeveralSavedPointFilesIsReadBack)
{
  TMessageLog messages;
  std::ofstream("regress.asc", std::ios::binary) << "no data here\n";
  for (int n : {1, 2, 10}) {
    TRegressor r(nullptr);
    for (int i = 0; i < n; ++i)
      r.EnterStatValue(i, i);
    // Writes regress-1, -2 and -10 with 1, 2 and 10 points (i, i).
    r.ExportAsASC("regress-" + std::to_string(n) + ".asc", "", 6);
  }
  std::ofstream("regress-x.asc", std::ios::binary) << "no data here\n";
  // regress-10.asc is chosen over regress-2.asc, and regress-x.asc never counts: once the numbered
  // files are gone, no name is returned.
  EXPECT_EQ(NewestFileNameBeside("regress.asc"), "regress-10.asc");
  TFrmMain form(nullptr);
  form.FormShow(&form);
  // The form reads the ten points from the file chosen beside the damaged one.
  EXPECT_EQ(form.Stats1->NumData(), 10);
  fs::remove("regress-10.asc");
  fs::remove("regress-2.asc");
  fs::remove("regress-1.asc");
  EXPECT_EQ(NewestFileNameBeside("regress.asc"), "");
}

TEST_F(RegressorDemo, ClearingRemovesTheQualityOfFit)
{
  TFrmMain form(nullptr);
  Start(form);
  EnterPoints(form, {{0.1, 0.2}, {0.4, 0.45}, {0.8, 0.9}});
  Click(*form.BButLinFit);
  ASSERT_TRUE(form.NLabFitQual->Visible());
  Click(*form.SBClear);
  EXPECT_FALSE(form.NLabFitQual->Visible());
  EXPECT_EQ(form.DAdive1->NumItems(), 0);
}

TEST_F(RegressorDemo, AFailedSaveAsksBeforeThePointsAreLost)
{
  // A folder where the file should be: writing it fails.
  fs::create_directory("regress.asc");
  struct Case {
    const char* name;
    TModalResult answer;  // mrYes Save, mrNo Discard, mrCancel Cancel
    const char* chosen;   // the file the save dialog names; empty cancels it
    TCloseAction action;
  };
  const Case cases[] = {
      {"cancel", mrCancel, "", caNone},
      {"discard", mrNo, "", caHide},
      {"save elsewhere", mrYes, "elsewhere.asc", caHide},
      {"save, dialog cancelled", mrYes, "", caNone},
      {"save into a folder again", mrYes, "regress.asc", caNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TMessageBoxRequest> asked;
    // Only the first box gets the case's answer; a later one, such as the report of a failed
    // second save, is answered mrOk.
    TMessageBoxHookScope look([&](const TMessageBoxRequest& r) {
      asked.push_back(r);
      return asked.size() == 1 ? c.answer : mrOk;
    });
    std::string filter;
    // Accepts the save dialog with the chosen name, or cancels it when the name is empty.
    TDialogHookScope dialogs([&](TCommonDialog& d) {
      auto& save = dynamic_cast<TSaveDialog&>(d);
      filter = save.Filter();
      save.SetFileName(c.chosen);
      return *c.chosen != '\0';
    });
    TFrmMain form(nullptr);
    form.FormShow(&form);
    EnterPoints(form, {{0.2, 0.3}});
    TCloseAction action = caHide;
    form.FormClose(&form, action);
    ASSERT_GE(asked.size(), 1u);
    EXPECT_NE(asked[0].Text.find("could not be saved"), std::string::npos) << asked[0].Text;
    EXPECT_TRUE(asked[0].Buttons == mbSaveDiscardCancel);
    // Cancel and a failed or cancelled save keep the form open (caNone); discarding or a save
    // elsewhere let it close.
    EXPECT_EQ(action, c.action);
    if (c.answer == mrYes) {
      // The dialog opens only when the user chose Save.
      EXPECT_EQ(filter, "Data (ASC Format)|*.asc");
    }
    // A save that fails as well is told, and the program stays.
    EXPECT_EQ(asked.size(), std::string(c.chosen) == "regress.asc" ? 2u : 1u);
    if (std::string(c.chosen) == "elsewhere.asc") {
      TRegressor check(nullptr);
      ASSERT_EQ(check.ImportASC("elsewhere.asc"), 0);
      EXPECT_EQ(check.NumData(), 1);
      fs::remove("elsewhere.asc");
    }
    // The figure menu's dialog keeps its own filter.
    EXPECT_EQ(form.SaveDialog1->Filter().find("Data"), std::string::npos);
  }
}

TEST_F(RegressorDemo, ADamagedPointFileIsToldWithWhatIsWrong)
{
  struct Case {
    const char* text;
    const char* why;
  };
  // Each file breaks one part of the point format (name, columns, rows, type line, then one row
  // per point), and the message must name that part.
  const Case cases[] = {
      {"points\ntwo\n3\nFALSE FALSE FALSE\n", "line 2 does not hold the number of columns"},
      {"points\n2\nmany\nFALSE FALSE FALSE\n", "line 3 does not hold the number of rows"},
      {"points\n2\n1\nmaybe\n0 0\n", "line 4 does not say TRUE or FALSE"},
      {"points\n2\n3\nFALSE FALSE FALSE\n1 2\n3 x\n5 6\n", "the y of point 2 is not a number"},
      {"points\n2\n3\nFALSE FALSE FALSE\n1 2\n", "the x of point 2 is not a number, or the file ends before it"},
      {"points\n2\n2\nTRUE FALSE FALSE\n1 1 2\nz 3 4\n", "the class number in data row 2 is not a number"},
      {"points\n3\n1\nFALSE FALSE FALSE\n1 2 3\n", "number of columns must be 2 (is actually 3)"},
      {"points\n2\n1\nFALSE FALSE FALSE TRUE\n", "variable types"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // trunc gives each case a file holding only its own text.
    std::ofstream("regress.asc", std::ios::binary | std::ios::trunc) << c.text;
    TMessageLog messages;
    TFrmMain form(nullptr);
    form.FormShow(&form);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find(std::string("could not be read: ")), std::string::npos) << messages.texts[0];
    EXPECT_NE(messages.texts[0].find(c.why), std::string::npos) << messages.texts[0];
    // The message describes the file, not the class that failed to read it.
    EXPECT_EQ(messages.texts[0].find("TRegressor"), std::string::npos) << messages.texts[0];
    EXPECT_EQ(form.Stats1->NumData(), 0);
  }
}

TEST_F(RegressorDemo, PolynomialOrderBoxStaysWithinItsBoundsAndShowsTheOrderFitted)
{
  TMessageLog messages;
  TFrmMain form(nullptr);
  Start(form);
  EnterPoints(form, {{0.1, 0.1}, {0.6, 0.5}});
  Click(*form.BButPolynomial);
  for (int i = 0; i < 3; ++i) {
    std::uint16_t key = VK_UP;
    // Up is pressed three times, but with two points the box stays at 1.
    form.SEPolyOrder->HandleKeyDown(key, 0);
  }
  EXPECT_EQ(form.SEPolyOrder->Text(), "1") << "two points allow order 1 only";
  EXPECT_EQ(form.LblFormula->Caption(), "y = k0+k1*x");
  EXPECT_TRUE(form.LblFormula->Visible());

  EnterPoints(form, {{0.2, 0.3}, {0.3, 0.1}, {0.4, 0.6}, {0.5, 0.2}});
  Click(*form.BButPolynomial);
  form.SEPolyOrder->SelectAll();
  char32_t typed = U'6';
  // With the text selected, typing 6 replaces it; six points allow order 5 at most, so 5 is shown.
  form.SEPolyOrder->HandleKeyPress(typed);
  EXPECT_EQ(form.SEPolyOrder->Text(), "5") << "six points allow order 5 at most";
  EXPECT_EQ(form.LblFormula->Caption(), "y = k0+k1*x+k2*x^2 +k3*x^3 +k4*x^4 +k5*x^5 ");
  EXPECT_EQ(form.SEPolyOrder->MaxValue(), 5);

  // After that, "Clear" and "Enter data points" take every clicked point.
  Click(*form.SBClear);
  Click(*form.SBNewPnts);
  EXPECT_EQ(form.LblParams->Caption(), "click into chart to enter new data points");
  // After clearing, every click in entry mode adds a point and entry mode stays on.
  for (double x : {0.2, 0.4, 0.6, 0.8})
    ClickPoint(form, x, x / 2);
  EXPECT_EQ(form.Stats1->NumData(), 4);
  EXPECT_TRUE(form.SBNewPnts->Down());
  EXPECT_EQ(form.LblParams->Caption(), "click into chart to enter new data points");
  // Four points allow order 3.
  EXPECT_EQ(form.SEPolyOrder->MaxValue(), 3);
  EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
}

TEST_F(RegressorDemo, SmoothingBarRefitsTheSplineAfterAPolynomial)
{
  TMessageLog messages;
  TFrmMain form(nullptr);
  // Shown so that focus and the bar's mouse handling behave as on screen.
  form.Show();
  Start(form);
  EnterPoints(form, {{0.1, 0.1}, {0.3, 0.5}, {0.5, 0.2}, {0.7, 0.6}, {0.9, 0.3}, {0.95, 0.4}});
  Click(*form.BButPolynomial);
  form.SEPolyOrder->SetFocus();
  form.SEPolyOrder->SelectAll();
  char32_t typed = U'6';
  // Order 5 is fitted first, so the spline later has a polynomial to replace.
  form.SEPolyOrder->HandleKeyPress(typed);
  Click(*form.BButSpline);
  ASSERT_TRUE(form.BButSpline->Down());
  const double before = form.NLabFitQual->Value();
  // A click on the bar's right arrow, as the user moves it.
  TScrollBar& bar = *form.SBarSmoothSpline;
  // A click 3 pixels from the bar's right end hits its right arrow and moves the position from 0
  // to 1.
  bar.HandleMouseDown(mbLeft, ssLeft, bar.Width() - 3, bar.Height() / 2);
  bar.HandleMouseUp(mbLeft, 0, bar.Width() - 3, bar.Height() / 2);
  EXPECT_EQ(bar.Position(), 1);
  EXPECT_TRUE(form.BButSpline->Down());
  EXPECT_FALSE(form.BButPolynomial->Down());
  // The bar refits the spline and leaves the polynomial's formula hidden.
  EXPECT_FALSE(form.LblFormula->Visible()) << "a polynomial took the spline's place: " << form.LblFormula->Caption();
  EXPECT_NE(form.NLabFitQual->Value(), before);
  const std::vector<TDAdiveItem> items = Items(form);
  ASSERT_GT(items.size(), 7u);
  // Item 6 is the first curve item after six points, and the spline starts at the smallest x.
  EXPECT_NEAR(items[6].X1, 0.1, 1e-12) << "the spline starts at the smallest x";
  EXPECT_TRUE(messages.texts.empty());
  form.Hide();
}

TEST_F(RegressorDemo, TheWindowStopsAtItsSmallestSizeWithNothingCutWhileAFitShows)
{
  TFrmMain form(nullptr);
  Start(form);
  EnterPoints(form, {{0.1, 0.2}, {0.3, 0.5}, {0.5, 0.4}, {0.7, 0.8}, {0.9, 0.7}});
  Click(*form.BButPolynomial);
  ASSERT_TRUE(form.NLabFitQual->Visible());
  // While a fit is shown the window cannot shrink below 886 × 580, and at that size nothing is cut
  // and the scale texts neither overlap nor leave the chart.
  EXPECT_TRUE(vrk::testsupport::StopsAtItsMinimum(form, 886, 580));
  EXPECT_TRUE(vrk::testsupport::NothingCut(form));
  EXPECT_TRUE(vrk::testsupport::ScaleTextsApart(*form.DAdive1));
  EXPECT_TRUE(ScaleTextsInside(*form.DAdive1));
}

// The right button opens the chart's menu, also while points are entered:
// it adds no point.
TEST_F(RegressorDemo, TheChartsMenuSavesItAsSvgPdfOrPngAndEntersNoPoint)
{
  TFrmMain form(nullptr);
  Start(form);
  EnterPoints(form, {{0.2, 0.3}, {0.5, 0.4}, {0.8, 0.9}});
  // Entry mode is on, so a right click that added a point would show in the count below.
  ASSERT_TRUE(form.SBNewPnts->Down());
  vrk::testsupport::SavesFiguresFromItsMenu(*form.DAdive1, form.SaveFigure1, folder_);
  EXPECT_EQ(form.Stats1->NumData(), 3);
}

// A hyperbola fitted to points on both sides of x = 0 is drawn in two
// branches: no line joins them across the pole.
TEST_F(RegressorDemo, AHyperbolaIsNotJoinedAcrossItsPole)
{
  TMessageLog messages;
  TFrmMain form(nullptr);
  form.FormShow(&form);
  // Both axes span -1..1, so points on either side of x = 0 can be clicked.
  form.DAdive1->SetRange(1, -1, -1, 1, 1);
  EnterPoints(form, {{0.1, 0.9}, {0.2, 0.5}, {0.5, 0.15}, {0.9, 0.05}, {-0.5, -0.2}, {-0.2, -0.55}, {-0.8, -0.12}});
  Click(*form.BButHyper);
  ASSERT_TRUE(messages.texts.empty());
  const std::vector<TDAdiveItem> items = Items(form);
  int moves = 0;
  // Seven points take items 0..6 and the curve opens with a move at item 7, so from item 8 on one
  // more move must start the second branch.
  for (std::size_t i = 8; i < items.size(); ++i) {
    moves += items[i].Kind == 8;
    if (items[i].Kind != 8) {
      // No line item may run from negative x to x ≥ 0, which would join the two branches across
      // the pole.
      EXPECT_FALSE(items[i - 1].X1 < 0 && items[i].X1 >= 0) << "a line from x " << items[i - 1].X1;
    }
  }
  EXPECT_EQ(moves, 1);
}

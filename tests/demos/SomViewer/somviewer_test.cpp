/*
 * Tests for the SOM viewer form, driven mostly through simulated clicks on its buttons and checks
 * of the controls, files and messages that result. The fixture gives each test a fresh form with
 * its progress form and a temporary folder named after the test. It also fixes the random seed and
 * sets short trainings. It wraps the viewer's feedback event so that every reported percentage is
 * recorded and an optional per-test hook can act mid-training, for example by aborting, closing or
 * throwing. Tests generate or load data, train, store and reload networks as XML, and read the
 * messages shown from messages_.texts.
 */
#include "demos/SomViewer/frmprogress.h"
#include "demos/SomViewer/frmsom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/dialoganswers.h"
#include "common/form_checks.h"
#include "numerics/datatable.h"
#include "numerics/matrix.h"
#include "platform/sysutils.h"

using namespace vrk;
namespace fs = std::filesystem;

namespace {

// Presses and releases the left button at the control's centre, using integer halves (a width of
// 75 gives x = 37); only the press carries ssLeft, the release passes an empty shift state.
void Click(TControl& control)
{
  control.HandleMouseDown(mbLeft, ssLeft, control.Width() / 2, control.Height() / 2);
  control.HandleMouseUp(mbLeft, 0, control.Width() / 2, control.Height() / 2);
}

// Reads the whole file in binary mode so two saved files can be compared byte for byte; a file
// that cannot be opened yields an empty string.
std::string ReadAll(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture shared by all SomViewer tests; every test gets its own form, progress form and folder.
class SomViewer : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Naming the folder after the current test keeps tests from reading each other's files, and
    // removing it first clears anything left by an earlier run.
    folder_ = fs::temp_directory_path() /
              ("somviewer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // A fixed seed makes the generated data and the training repeat on every run, which the count
    // thresholds in the tests rely on.
    SetRandSeed(7);
    // The progress form is attached before any training, so progress_'s meter, abort button and
    // visibility are the ones the tests observe.
    form_.SetProgressForm(&progress_);
    // Short trainings: 50 steps.
    form_.SBSteps->SetPosition(5);
    // Records every percentage the training reports, then does what the test asks.
    const TOnPercentDoneEvent feedback = form_.SomViewer1->OnFeedback;
    // The form's own handler is captured by value and called last: record the percentage, run the
    // test's hook, then forward it. A hook that throws stops that percentage from reaching the
    // form's handler.
    form_.SomViewer1->OnFeedback = [this, feedback](TObject* s, int p) {
      percents_.push_back(p);
      if (duringTraining_)
        duringTraining_(p);
      feedback(s, p);
    };
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The winning neuron of every row.
  std::vector<std::pair<int, int>> Winners()
  {
    // Row i's winner ends up at index i - 1, because table rows are 1-based and the vector is
    // 0-based.
    std::vector<std::pair<int, int>> winners;
    TVector row(nullptr);
    // Sized once to the column count; each row's columns 1..NrOfColumns are copied into it in
    // turn.
    row.Resize(form_.TEData->NrOfColumns());
    for (int i = 1; i <= form_.TEData->NrOfRows(); ++i) {
      form_.TEData->DataTable()->Matrix()->CopyRowToVec(&row, i, 1, form_.TEData->NrOfColumns());
      int x = 0, y = 0;
      // FindWinner fills d as well, but only x and y are kept.
      double d = 0;
      form_.SomViewer1->FindWinner(&row, x, y, d);
      winners.emplace_back(x, y);
    }
    return winners;
  }

  fs::path folder_;
  TFrmSOM form_{nullptr};
  TFrmProgress progress_{nullptr};
  // Every percentage in the order it was reported, across all trainings until a test clears it.
  std::vector<int> percents_;
  // Left empty, no hook runs; tests set it to act at a chosen percentage.
  std::function<void(int)> duringTraining_;
  testsupport::TMessageLog messages_;
};

TEST_F(SomViewer, StartState)
{
  EXPECT_EQ(form_.Caption(), "FrmSOM");
  EXPECT_FALSE(form_.BButStoreNet->Enabled());
  EXPECT_FALSE(form_.BButContTrain->Enabled());
  EXPECT_FALSE(form_.BButTrainIt->Enabled());
  EXPECT_EQ(form_.BButGenerate->Caption(), "Generate  Data");
  // SetUp has already set the steps bar to position 5, which shows 50.
  EXPECT_EQ(form_.NLSteps->Value(), 50);
  EXPECT_EQ(progress_.Caption(), "working ....");
  EXPECT_FALSE(progress_.CBShowTraining->Checked());
}

// Both pages are looked at: the table editor's and the chart's.
TEST_F(SomViewer, AtItsSmallestNothingIsCut)
{
  for (int page : {0, 1}) {
    form_.NoteBk->SetPageIndex(page);
    // Each page is checked separately because only the shown page's controls are laid out; 542 by
    // 218 is the smallest size the form is checked at.
    EXPECT_TRUE(testsupport::NothingCutAtMinimum(form_, 542, 218)) << "page " << page;
  }
}

TEST_F(SomViewer, ScrollBarsShowTheirValues)
{
  // Positions and the step counts they show: 1 gives 10, 11 gives 500, 14 gives 1500 and 19 gives
  // 10000.
  const std::pair<int, int> steps[] = {{1, 10}, {11, 500}, {14, 1500}, {19, 10000}};
  for (const auto& [position, value] : steps) {
    form_.SBSteps->SetPosition(position);
    EXPECT_EQ(form_.NLSteps->Value(), value);
  }
  form_.SBAlpha->SetPosition(35);
  // Position 35 shows 0.35, as position 37 shows 0.37 in the load test below.
  EXPECT_DOUBLE_EQ(form_.NLAlpha->Value(), 0.35);
}

TEST_F(SomViewer, GeneratedDataFallInTwoClasses)
{
  Click(*form_.BButGenerate);
  EXPECT_EQ(form_.NoteBk->PageIndex(), 0);
  ASSERT_EQ(form_.TEData->NrOfRows(), 200);
  ASSERT_EQ(form_.TEData->NrOfColumns(), 10);
  // Counts the rows of class 1; with seed 7 the two classes must be roughly balanced, at 71 to 129
  // of the 200 rows.
  int first = 0;
  for (int i = 1; i <= 200; ++i) {
    const int c = form_.TEData->RowAttrib(i);
    ASSERT_TRUE(c == 1 || c == 2);
    first += c == 1;
  }
  EXPECT_GT(first, 70);
  EXPECT_LT(first, 130);
  EXPECT_TRUE(form_.BButTrainIt->Enabled());
}

TEST_F(SomViewer, TrainedMapSeparatesTheClassesAndCanBeStored)
{
  Click(*form_.BButGenerate);
  Click(*form_.BButTrainIt);
  EXPECT_EQ(form_.NoteBk->PageIndex(), 1);
  // The size 4 and the scale's upper end of 5 come from the form as it starts, since this test
  // changes neither.
  EXPECT_EQ(form_.SomViewer1->SizeX(), 4);
  EXPECT_EQ(form_.SomViewer1->NrOfTrnSteps(), 50);
  ASSERT_FALSE(percents_.empty());
  EXPECT_EQ(percents_.back(), 100);
  EXPECT_EQ(progress_.Meter->Value(), 100);
  EXPECT_FALSE(progress_.Visible());
  EXPECT_TRUE(form_.Enabled());
  EXPECT_TRUE(form_.SBAlpha->Enabled());
  EXPECT_TRUE(form_.BButStoreNet->Enabled());  // a completed network can be stored
  EXPECT_FALSE(form_.BButContTrain->Enabled());
  ASSERT_EQ(form_.RCSomViewer->NumItems(), 200);
  EXPECT_DOUBLE_EQ(form_.RCSomViewer->Scale1X()->RangeHigh(), 5);

  // Nearly every row lands on a neuron that its own class holds the most
  // rows of, and every mark sits within 0.3 of its neuron.
  const auto winners = Winners();
  // Per winning neuron, how many rows of each class landed there; only slots 1 and 2 are used, so
  // the class can index the array directly.
  std::map<std::pair<int, int>, std::array<int, 3>> counts;
  for (int i = 1; i <= 200; ++i) {
    ++counts[winners[i - 1]][form_.TEData->RowAttrib(i)];
    TDAdiveItem mark;
    form_.RCSomViewer->GetItem(i - 1, mark);
    // Each mark is drawn near its neuron's x position, off by no more than 0.3.
    EXPECT_LE(std::abs(mark.X1 - winners[i - 1].first), 0.3);
    EXPECT_EQ(mark.Color, TFrmSOM::ClassColor(form_.TEData->RowAttrib(i)));
  }
  int agreeing = 0;
  for (int i = 1; i <= 200; ++i) {
    const auto& c = counts[winners[i - 1]];
    // 3 - class gives the other class (1 becomes 2, 2 becomes 1). A row agrees when its own class
    // holds at least as many rows at its neuron as the other class, so ties count as agreeing.
    agreeing += c[form_.TEData->RowAttrib(i)] >= c[3 - form_.TEData->RowAttrib(i)];
  }
  // At least 180 of the 200 rows, 90 percent, must agree.
  EXPECT_GE(agreeing, 180);

  const fs::path file = folder_ / "net.xml";
  {
    // The dialog is answered with a name without extension; the check below expects net.xml, so
    // the extension is added on storing. The block ends the hook before any later dialog.
    auto hook = testsupport::AnswerFileDialogs((folder_ / "net").string());
    Click(*form_.BButStoreNet);
  }
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(SomViewer, TheMapsPopupMenuSavesItAsAFigureAndStoringANetworkStillOffersXml)
{
  Click(*form_.BButGenerate);
  Click(*form_.BButTrainIt);
  // Saving figures from the chart's menu first makes sure the network's save dialog still offers
  // XML afterwards.
  testsupport::SavesFiguresFromItsMenu(*form_.RCSomViewer, form_.SavePicture1, folder_ / "figures");
  {
    auto hook = testsupport::AnswerFileDialogs((folder_ / "net").string());
    Click(*form_.BButStoreNet);
  }
  EXPECT_EQ(form_.SaveDialog1->Filter(), "XML Files|*.xml");
  EXPECT_TRUE(fs::exists(folder_ / "net.xml"));
}

TEST_F(SomViewer, AbortThenContinueGoesOnFromTheStepReached)
{
  Click(*form_.BButGenerate);
  // 200 steps make 30 percent fall mid-training.
  form_.SBSteps->SetPosition(9);  // 200 steps
  duringTraining_ = [this](int p) {
    // Aborting from inside the feedback makes 30 the last percentage reported.
    if (p == 30)
      Click(*progress_.BButAbort);
  };
  Click(*form_.BButTrainIt);
  ASSERT_EQ(percents_.back(), 30);
  EXPECT_TRUE(form_.BButContTrain->Enabled());
  EXPECT_TRUE(form_.BButStoreNet->Enabled());
  EXPECT_TRUE(form_.Enabled());
  const auto aborted = Winners();

  duringTraining_ = nullptr;
  percents_.clear();
  Click(*form_.BButContTrain);
  ASSERT_FALSE(percents_.empty());
  // Continuing resumes from the step reached, so its first report is at least 30 rather than
  // starting low again.
  EXPECT_GE(percents_.front(), 30);  // not from the start again
  EXPECT_EQ(percents_.back(), 100);
  EXPECT_EQ(form_.RCSomViewer->NumItems(), 200);
  (void)aborted;
}

TEST_F(SomViewer, ContinuingWithDataOfAnotherWidthKeepsTheNetwork)
{
  Click(*form_.BButGenerate);
  duringTraining_ = [this](int p) {
    if (p == 50)
      Click(*progress_.BButAbort);
  };
  Click(*form_.BButTrainIt);
  const auto before = Winners();
  // The data become 3 columns of 200 rows while the network has 10 inputs, so continuing must be
  // refused.
  form_.TEData->Redimension(3, 200);
  percents_.clear();
  Click(*form_.BButContTrain);
  // A single message is shown, no training step is reported, and the network keeps its 10 inputs.
  EXPECT_EQ(messages_.texts.size(), 1u);
  EXPECT_TRUE(percents_.empty());
  EXPECT_EQ(form_.SomViewer1->NrOfInSens(), 10);
}

TEST_F(SomViewer, StoredNetworkLoadsBack)
{
  Click(*form_.BButGenerate);
  form_.SBAlpha->SetPosition(37);
  form_.NIOxsize->SetEditText("5");
  form_.NIOysize->SetEditText("3");
  form_.NIONeighb->SetEditText("3");
  Click(*form_.BButTrainIt);
  const fs::path file = folder_ / "net.xml";
  {
    auto hook = testsupport::AnswerFileDialogs(file.string());
    Click(*form_.BButStoreNet);
  }
  const auto trained = Winners();

  struct Case {
    int steps;
    int position;
  };
  // Stored step counts and the bar position they load as: 50 gives 5, 160 gives 9 (the position
  // showing 200), and 12000 gives 19 (the position showing 10000).
  const Case cases[] = {{50, 5}, {160, 9}, {12000, 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    form_.SomViewer1->SetNrOfTrnSteps(c.steps);
    // The same file is overwritten with each case's step count before a fresh form loads it.
    form_.SomViewer1->SaveAsXMLFile(file.string(), "");
    TFrmSOM fresh(nullptr);
    fresh.TEData->DataTable()->Matrix();
    // The fresh form gets a copy of the 10 by 200 data, classes included, so the loaded network's
    // width matches and its 200 marks can be drawn.
    fresh.TEData->Redimension(10, 200);
    for (int i = 1; i <= 200; ++i) {
      fresh.TEData->SetRowAttrib(i, form_.TEData->RowAttrib(i));
      for (int col = 1; col <= 10; ++col)
        fresh.TEData->SetElem(col, i, form_.TEData->Elem(col, i));
    }
    // The hook stays alive until the end of this loop pass, covering the load dialog.
    auto hook = testsupport::AnswerFileDialogs(file.string());
    Click(*fresh.BButLoadNet);
    EXPECT_EQ(fresh.NIOxsize->GetLabValue(), 5);
    EXPECT_EQ(fresh.NIOysize->GetLabValue(), 3);
    EXPECT_EQ(fresh.NIONeighb->GetLabValue(), 3);
    EXPECT_EQ(fresh.SBAlpha->Position(), 37);
    EXPECT_DOUBLE_EQ(fresh.NLAlpha->Value(), 0.37);
    EXPECT_EQ(fresh.SBSteps->Position(), c.position);
    EXPECT_TRUE(fresh.BButContTrain->Enabled());
    EXPECT_EQ(fresh.NoteBk->PageIndex(), 1);
    EXPECT_EQ(fresh.RCSomViewer->NumItems(), 200);
  }
  (void)trained;
}

TEST_F(SomViewer, NetworkOfAnotherWidthThanTheDataIsRefused)
{
  Click(*form_.BButGenerate);
  Click(*form_.BButTrainIt);
  const fs::path file = folder_ / "ten.xml";
  // A network with 10 inputs is saved, then offered to a form whose data have only 4 columns.
  form_.SomViewer1->SaveAsXMLFile(file.string(), "");

  TFrmSOM fresh(nullptr);
  fresh.TEData->Redimension(4, 20);
  // The x size is set to 7 before loading; after the refusal it still reads 7, so nothing from the
  // file was applied.
  fresh.NIOxsize->SetEditText("7");
  auto hook = testsupport::AnswerFileDialogs(file.string());
  Click(*fresh.BButLoadNet);
  ASSERT_EQ(messages_.texts.size(), 1u);
  // The message names the network's input count, the data's column count and the file.
  EXPECT_NE(messages_.texts[0].find("10 inputs"), std::string::npos) << messages_.texts[0];
  EXPECT_NE(messages_.texts[0].find("4 columns"), std::string::npos) << messages_.texts[0];
  EXPECT_NE(messages_.texts[0].find("ten.xml"), std::string::npos) << messages_.texts[0];
  EXPECT_NE(fresh.SomViewer1->NrOfInSens(), 10);  // the current network is kept
  EXPECT_EQ(fresh.NIOxsize->GetLabValue(), 7);
  EXPECT_EQ(fresh.RCSomViewer->NumItems(), 0);
  EXPECT_FALSE(fresh.BButContTrain->Enabled());
}

// A damaged network file: the message names the line and the element, and
// the trained network shown stays.
TEST_F(SomViewer, DamagedNetworkFileSaysWhereAndKeepsTheNetwork)
{
  Click(*form_.BButGenerate);
  Click(*form_.BButTrainIt);
  const fs::path good = folder_ / "good.xml";
  form_.SomViewer1->SaveAsXMLFile(good.string(), "");
  // Marking the work as stored keeps the save question from being asked, so each load attempt
  // shows exactly one message.
  form_.Work().SetModified(false);  // stored: no question before loading
  std::vector<std::string> lines;
  {
    std::ifstream in(good);
    for (std::string l; std::getline(in, l);)
      lines.push_back(l);
  }
  // The 1-based line that holds text.
  const auto lineOf = [&](const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos)
        return static_cast<int>(i) + 1;
    return 0;
  };
  const int sizeX = lineOf("<sizex>");
  const int firstCell = lineOf("<cell ");
  ASSERT_GT(sizeX, 0);
  ASSERT_GT(firstCell, sizeX);
  // In the third case the file is cut from line firstCell + 3 on, so its last line is firstCell +
  // 2, and that is the line the message names.
  const struct {
    const char* name;
    int line;       // replaced by text, or the end of the file from there on for ""
    std::string text;
    std::string problem;
  } cases[] = {
      {"size of 0", sizeX, "<sizex>0</sizex>",
       "line " + std::to_string(sizeX) + ": <sizex> 0 is not a size of at least 1"},
      {"unknown element", firstCell + 1, "<cel ix=\"1\" iy=\"1\" is=\"2\">0.5</cel>",
       "line " + std::to_string(firstCell + 1) + ": <cel> is not an element of a map"},
      {"cut short", firstCell + 3, "",
       "line " + std::to_string(firstCell + 2) + ": the map ends before its end tag </kohonen>"},
  };
  // Snapshot of the network before any damaged load; after each attempt the network is saved again
  // and compared to it byte for byte.
  const fs::path before = folder_ / "before.xml";
  form_.SomViewer1->SaveAsXMLFile(before.string(), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path damaged = folder_ / "damaged.xml";
    {
      std::ofstream out(damaged);
      for (int i = 1; i <= static_cast<int>(lines.size()); ++i) {
        // An empty replacement text means the file is written only up to the line before c.line.
        if (i == c.line && c.text.empty())
          break;
        out << (i == c.line ? c.text : lines[i - 1]) << "\n";
      }
    }
    // Cleared for each case so the single-message check covers only this attempt.
    messages_.texts.clear();
    auto hook = testsupport::AnswerFileDialogs(damaged.string());
    Click(*form_.BButLoadNet);
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(messages_.texts[0], "The network could not be loaded from \"" + damaged.string() + "\": " + c.problem +
                                      ". The current network was kept.");
    const fs::path after = folder_ / "after.xml";
    form_.SomViewer1->SaveAsXMLFile(after.string(), "");
    EXPECT_EQ(ReadAll(after), ReadAll(before));
  }
}

TEST_F(SomViewer, LoadFailuresAreReported)
{
  Click(*form_.BButGenerate);
  const fs::path bad = folder_ / "bad.xml";
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before it is loaded.
  std::ofstream(bad) << "<notanetwork/>\n";
  const fs::path missing = folder_ / "missing.xml";
  // A file that is not a network and a file that does not exist must both show one message naming
  // the file, leave continuing disabled and stay on the data page.
  for (const fs::path& file : {bad, missing}) {
    SCOPED_TRACE(file.string());
    messages_.texts.clear();
    auto hook = testsupport::AnswerFileDialogs(file.string());
    Click(*form_.BButLoadNet);
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_NE(messages_.texts[0].find(file.filename().string()), std::string::npos);
    EXPECT_FALSE(form_.BButContTrain->Enabled());
    EXPECT_EQ(form_.NoteBk->PageIndex(), 0);
  }

  const fs::path asc = folder_ / "bad.asc";
  std::ofstream(asc) << "not a table\n";
  messages_.texts.clear();
  auto hook = testsupport::AnswerFileDialogs(asc.string());
  Click(*form_.BButLoad);
  EXPECT_EQ(messages_.texts.size(), 1u);
  // A table that fails to load leaves the 200 generated rows in place.
  EXPECT_EQ(form_.TEData->NrOfRows(), 200);

  // The message names the value that was wrong.
  const fs::path damaged = folder_ / "damaged.asc";
  // The x is the third value of the second data row, and the message must name both positions that
  // way.
  std::ofstream(damaged) << "c\n3\n3\nFALSE FALSE FALSE\n1 2 3\n4 5 x\n7 8 9\n";
  messages_.texts.clear();
  auto damagedHook = testsupport::AnswerFileDialogs(damaged.string());
  Click(*form_.BButLoad);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_NE(messages_.texts[0].find("the value in column 3 in data row 2 is not a number"), std::string::npos)
      << messages_.texts[0];
  EXPECT_EQ(form_.TEData->NrOfRows(), 200);
}

TEST_F(SomViewer, LoadsData)
{
  const fs::path asc = folder_ / "two.asc";
  // Row 2 starts with 2, and the test expects that row's class to be 2.
  std::ofstream(asc) << "c\n2\n3\nTRUE FALSE FALSE\n1 0.5 0.7\n2 0.1 0.2\n1 0.6 0.6\n";
  auto hook = testsupport::AnswerFileDialogs(asc.string());
  Click(*form_.BButLoad);
  EXPECT_TRUE(messages_.texts.empty());
  EXPECT_EQ(form_.TEData->NrOfRows(), 3);
  EXPECT_EQ(form_.TEData->RowAttrib(2), 2);
  EXPECT_TRUE(form_.BButTrainIt->Enabled());
}

TEST_F(SomViewer, ATrainedNetworkIsNotLostWithoutAsking)
{
  struct Case {
    const char* name;
    // chooseFile is whether the save dialog is answered; goesOn is whether closing or loading then
    // happens; stored is whether the trained network was written.
    TModalResult answer;  // mrYes Save, mrNo Discard, mrCancel Cancel
    bool chooseFile;
    bool goesOn;
    bool stored;
  };
  const Case cases[] = {
      {"cancel", mrCancel, true, false, false},
      {"discard", mrNo, true, true, false},
      {"save", mrYes, true, true, true},
      {"save, dialog cancelled", mrYes, false, false, false},
  };
  {
    // Data alone are no network: nothing to ask.
    Click(*form_.BButGenerate);
    // With generated data but no trained network, closing asks nothing and the form hides.
    form_.Show();
    form_.Close();
    EXPECT_TRUE(messages_.texts.empty());
    EXPECT_FALSE(form_.Visible());
  }
  const fs::path other = folder_ / "other.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool closing : {true, false}) {
      SCOPED_TRACE(closing ? "closing" : "loading another network");
      TFrmSOM form(nullptr);
      // Position 1 gives 10 steps, keeping each case's training short.
      form.SBSteps->SetPosition(1);
      Click(*form.BButGenerate);
      form.Show();
      std::vector<std::string> asked;
      // Every question is recorded, must offer Save, Discard and Cancel, and gets the case's
      // answer.
      TMessageBoxHookScope look([&](const TMessageBoxRequest& r) {
        asked.push_back(r.Text);
        EXPECT_TRUE(r.Buttons == mbSaveDiscardCancel);
        return c.answer;
      });
      Click(*form.BButTrainIt);
      // Written once, by the first pass, and then used as the network to load in the passes that
      // load.
      if (!fs::exists(other))
        form.SomViewer1->SaveAsXMLFile(other.string(), "");
      const fs::path stored = folder_ / (std::string(c.name) + ".xml");
      int dialogs = 0;
      TDialogHookScope hook([&](TCommonDialog& d) {
        // Loading names the file first; the save dialog follows a Save.
        const bool opening = !closing && ++dialogs == 1;
        dynamic_cast<TOpenDialog&>(d).SetFileName(opening ? other.string() : stored.string());
        // The open dialog is always accepted; a save dialog is accepted only when the case chooses
        // a file.
        return opening || c.chooseFile;
      });
      // other.xml was saved from a form at position 1, so loading it brings the bar back to 1,
      // while 19 shows that no load took place.
      form.SBSteps->SetPosition(19);
      if (closing)
        form.Close();
      else
        Click(*form.BButLoadNet);
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], std::string("Save the trained network before ") +
                              (closing ? "closing?" : "loading another network?"));
      EXPECT_EQ(fs::exists(stored), c.stored);
      if (closing) {
        EXPECT_EQ(form.Visible(), !c.goesOn);
      } else {
        EXPECT_EQ(form.SBSteps->Position(), c.goesOn ? 1 : 19);
      }
      // Removed so the next pass's existence check starts from nothing.
      fs::remove(stored);
    }
  }
}

TEST_F(SomViewer, RowsWithMissingCellsAreLeftOutAndCounted)
{
  // Rows 2 and 4 miss a value; read as 0 they would pull the map apart.
  const fs::path asc = folder_ / "gaps.asc";
  // Rows 2 and 4 miss a value, one as NAN and one as ###.
  std::ofstream(asc) << "c\n2\n5\nTRUE FALSE FALSE\n1 0.5 0.7\n2 NAN 0.2\n1 0.6 0.6\n2 0.1 ###\n2 0.2 0.1\n";
  auto hook = testsupport::AnswerFileDialogs(asc.string());
  Click(*form_.BButLoad);
  ASSERT_EQ(form_.TEData->NrOfRows(), 5);
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0],
            "2 of the 5 rows have a missing value (NAN or ###) and will be left out of the training and the map.");
  Click(*form_.BButTrainIt);
  // Training shows no further message, and only the 3 complete rows get marks.
  EXPECT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(form_.RCSomViewer->NumItems(), 3);

  // With no whole row there is nothing to train on, and it is said.
  for (int r = 1; r <= 5; ++r)
    form_.TEData->DataTable()->SetCellState(1, r, csUndefined);
  percents_.clear();
  Click(*form_.BButTrainIt);
  ASSERT_EQ(messages_.texts.size(), 2u);
  EXPECT_NE(messages_.texts[1].find("nothing to train on"), std::string::npos) << messages_.texts[1];
  EXPECT_TRUE(percents_.empty());
  // The form is usable again after the refusal, and no percentage was reported.
  EXPECT_TRUE(form_.SBAlpha->Enabled());
}

TEST_F(SomViewer, AnErrorDuringTrainingReEnablesTheForm)
{
  Click(*form_.BButGenerate);
  // The exception leaves through the feedback wrapper at 40 percent; the form must be re-enabled,
  // the progress form hidden, and the message must carry the exception's text.
  duringTraining_ = [](int p) {
    if (p == 40)
      throw std::runtime_error("disk on fire");
  };
  Click(*form_.BButTrainIt);
  EXPECT_TRUE(form_.Enabled());
  EXPECT_FALSE(progress_.Visible());
  EXPECT_FALSE(form_.Training());
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_NE(messages_.texts[0].find("disk on fire"), std::string::npos);
  EXPECT_TRUE(form_.SBSteps->Enabled());
}

TEST_F(SomViewer, ClosingDuringTrainingEndsIt)
{
  Click(*form_.BButGenerate);
  // 10000 steps make the close at 2 percent happen early in a long training.
  form_.SBSteps->SetPosition(19);
  duringTraining_ = [this](int p) {
    if (p == 2)
      form_.Close();  // the window's close box: the form's buttons are disabled meanwhile
  };
  Click(*form_.BButTrainIt);
  EXPECT_FALSE(form_.Training());
  // At most one more report may follow the close before training stops.
  EXPECT_LE(percents_.back(), 3);
}

TEST_F(SomViewer, ShowTrainingRedrawsTheMapWhileTraining)
{
  Click(*form_.BButGenerate);
  // The click checks the box, which starts unchecked.
  Click(*progress_.CBShowTraining);
  int seen = 0;
  duringTraining_ = [&](int p) {
    // The map already holds all 200 marks at 60 percent, before training ends.
    if (p == 60)
      seen = form_.RCSomViewer->NumItems();
  };
  Click(*form_.BButTrainIt);
  EXPECT_EQ(seen, 200);
}

}  // namespace

namespace {

// The notebook's tabs are a stop of the Tab chain; the arrows show the map,
// whose chart Tab then reaches, and Ctrl+Tab goes back from the chart.
TEST_F(SomViewer, TheMapPageIsReachedByKeys)
{
  // Filled with the controls reached while tabbing; only controls on the shown page appear in it.
  std::vector<TWinControl*> lap;
  EXPECT_TRUE(testsupport::EveryTabStopShowsItsFocus(form_, lap));
  TPageControl* tabs = form_.NoteBk->TabControl();
  EXPECT_EQ(std::count(lap.begin(), lap.end(), tabs), 1);
  EXPECT_EQ(std::count(lap.begin(), lap.end(), form_.TEData), 1);
  EXPECT_EQ(std::count(lap.begin(), lap.end(), form_.RCSomViewer), 0);  // on the page not shown
  tabs->SetFocus();
  std::uint16_t key = VK_RIGHT;
  // The right arrow on the tabs switches to the map page.
  tabs->HandleKeyDown(key, 0);
  EXPECT_EQ(form_.NoteBk->ActivePage(), "Kohonen Map");
  EXPECT_TRUE(testsupport::EveryTabStopShowsItsFocus(form_, lap));
  EXPECT_EQ(std::count(lap.begin(), lap.end(), form_.RCSomViewer), 1);
  EXPECT_EQ(std::count(lap.begin(), lap.end(), form_.TEData), 0);
  form_.RCSomViewer->SetFocus();
  // Ctrl+Tab from the chart returns to the data page and focuses the table editor.
  form_.RCSomViewer->HandleKeyDown(key = VK_TAB, ssCtrl);
  EXPECT_EQ(form_.NoteBk->ActivePage(), "Data Matrix");
  EXPECT_EQ(form_.FocusedControl(), form_.TEData);
  // Hides the form that the focus checks relied on before the fixture tears it down.
  form_.Hide();
}

}  // namespace

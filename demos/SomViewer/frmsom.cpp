/*
 * Builds the self-organizing map form in code and runs its whole cycle. Data come into the table
 * editor either from a .asc file or as two random classes. The complete rows are copied into the
 * Kohonen network and standardized there. Training then runs inside RunTraining, while the
 * network's feedback moves the progress meter and pumps messages so that Abort can get through.
 * After a training or a network load, DrawMap places each complete row at its winning neuron,
 * coloured by the row's attribute. The flags training_ and closing_ join the close, abort and
 * training paths, and work_ asks before an unstored network is lost, storing it through
 * StoreNetwork.
 */
#include "demos/SomViewer/frmsom.h"
#include "demos/common/demoapp.h"
#include "demos/common/messages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "demos/SomViewer/frmprogress.h"
#include "numerics/datatable.h"
#include "numerics/matrix.h"
#include "platform/fileutils.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// One step count for each SBSteps position 1..19; for example, position 11, the default, gives
// kSteps[10] = 500.
constexpr int kSteps[19] = {10, 15, 20, 30, 50, 75, 100, 150, 200, 300, 500, 750, 1000, 1500, 2000, 3000, 5000,
                            7500, 10000};
// The sixteen class colours; ClassColor wraps any class number onto them.
constexpr TColor kClassColors[16] = {clRed,    clBlue,   clLime,  clYellow, clFuchsia, clBlack, clMaroon, clGreen,
                                     clOlive,  clNavy,   clPurple, clTeal,  clGray,    clSilver, clAqua,  clWhite};
// The mark kind that DrawMap passes to AddMark for each row.
constexpr std::uint8_t kRowMark = 11;

// Tells how many rows a missing value keeps out of the training and the map;
// empty when every row is whole.
std::string RowsLeftOut(const TDataTable& table)
{
  // For example, 200 rows with 197 complete give "3 of the 200 rows have ...".
  const int left = table.NrOfRows() - static_cast<int>(table.CompleteRows().size());
  if (left == 0)
    return {};
  return std::to_string(left) + " of the " + std::to_string(table.NrOfRows()) +
         (left == 1 ? " rows has" : " rows have") +
         " a missing value (NAN or ###) and will be left out of the training and the map.";
}

// Uses the steady clock, so differences between readings can't go negative when the wall clock is
// set; only those differences are used.
std::uint64_t NowMs()
{
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Controls draw themselves disabled while their form is; enabling the form
// again redraws only the form, so every control is redrawn.
void InvalidateTree(TControl* control)
{
  // Recurses through every windowed control's children, so that nested panels and pages are
  // redrawn too.
  control->Invalidate();
  if (auto* parent = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < parent->ControlCount(); ++i)
      InvalidateTree(parent->Controls(i));
}

}  // namespace

// Positions outside 1..19 are clamped, so 0 gives 10 steps and 25 gives 10000.
int TFrmSOM::StepsAt(int position) { return kSteps[std::clamp(position, 1, 19) - 1]; }

// The double modulo keeps negative classes in range: -1 gives (-1 + 16) % 16 = 15, clWhite, and 17
// gives 1, clBlue.
TColor TFrmSOM::ClassColor(int classNo) { return kClassColors[((classNo % 16) + 16) % 16]; }

TFrmSOM::TFrmSOM(TComponent* owner) : TForm(owner)
{
  // Building goes between BeginLoading and EndLoading.
  BeginLoading();
  SetName("FrmSOM");
  SetCaption("FrmSOM");
  SetClientWidth(542);
  SetClientHeight(609);
  // The table editor keeps a row and its scroll bars, the buttons their places.
  SetConstraints({542, 218, 0, 0});

  Panel1 = Place<TPanel>(*this, this, 0, 0, 542, 100);
  Panel1->SetAlign(alTop);
  struct Btn {
    TButton** button;
    const char* caption;
    int left, top, width;
  };
  // Each entry holds the address of the member field, so the loop can fill BButExit and the others
  // in one pass.
  const Btn buttons[] = {{&BButExit, "Exit", 6, 6, 64},
                         {&BButLoad, "Load Data", 76, 6, 90},
                         {&BButGenerate, "Generate  Data", 172, 6, 112},
                         {&BButLoadNet, "Load Network", 290, 6, 118},
                         {&BButStoreNet, "Store Network", 414, 6, 122},
                         {&BButTrainIt, "Start Training", 6, 38, 116},
                         {&BButContTrain, "Continue Trng", 128, 38, 110}};
  for (const Btn& b : buttons) {
    auto* button = Place<TButton>(*this, Panel1, b.left, b.top, b.width, 26);
    button->SetCaption(b.caption);
    *b.button = button;
  }
  // Storing, continuing and training start disabled; loading or generating data enables training,
  // and a training, an abort or a loaded network enables the others.
  BButStoreNet->SetEnabled(false);
  BButContTrain->SetEnabled(false);
  BButTrainIt->SetEnabled(false);

  struct Input {
    TLabel** label;
    const char* caption;
    TNumIO** input;
    int left, labelWidth;
    double value;
  };
  // Integer inputs limited to 1..1000, starting at a 4 by 4 map with 2 neighbours.
  const Input inputs[] = {{&LblXSize, "x size:", &NIOxsize, 244, 46, 4},
                          {&LblYSize, "y size:", &NIOysize, 330, 46, 4},
                          {&LblNeighb, "# neighbors:", &NIONeighb, 418, 82, 2}};
  for (const Input& in : inputs) {
    auto* label = Place<TLabel>(*this, Panel1, in.left, 43, in.labelWidth, 18);
    label->SetCaption(in.caption);
    *in.label = label;
    // The input sits just right of its label, at left plus the label's width.
    auto* input = Place<TNumIO>(*this, Panel1, in.left + in.labelWidth, 39, 34, 24);
    input->SetInputFormat(itInt);
    input->SetRangeLow(1);
    input->SetRangeHigh(1000);
    input->SetLabValue(in.value);
    *in.input = input;
  }
  SBAlpha = Place<TScrollBar>(*this, Panel1, 6, 74, 150, 17);
  // Alpha is the scroll position divided by 100 (see BButTrainItClick), so the label's starting
  // 1.00 goes with position 100.
  SBAlpha->SetParams(100, 0, 100);
  NLAlpha = Place<TNumLab>(*this, Panel1, 162, 71, 100, 22);
  NLAlpha->SetLeftText("alpha:");
  NLAlpha->SetLeftSpace(44);
  NLAlpha->SetLabelWidth(50);
  NLAlpha->SetDisplayType(dtFixP);
  NLAlpha->SetPrecision(2);
  NLAlpha->SetLabValue(1);
  SBSteps = Place<TScrollBar>(*this, Panel1, 276, 74, 150, 17);
  // The position indexes kSteps through StepsAt; the label starts at StepsAt(11) = 500.
  SBSteps->SetParams(11, 1, 19);
  NLSteps = Place<TNumLab>(*this, Panel1, 432, 71, 104, 22);
  NLSteps->SetLeftText("steps:");
  NLSteps->SetLeftSpace(44);
  NLSteps->SetLabelWidth(56);
  NLSteps->SetDisplayType(dtInt);
  NLSteps->SetLabValue(StepsAt(11));

  NoteBk = Place<TTabbedNotebook>(*this, this, 0, 100, 542, 509);
  NoteBk->SetAlign(alClient);
  NoteBk->Pages()->Add("Data Matrix");
  NoteBk->Pages()->Add("Kohonen Map");
  TEData = Place<TNTabEd>(*this, NoteBk->Page(0), 0, 0, 530, 470);
  TEData->SetAlign(alClient);
  TEData->SetAttribColVisible(true);
  // Arguments are columns then rows, as BButGenerateClick's loops show: a 3 by 4 placeholder until
  // data arrive.
  TEData->Redimension(3, 4);
  RCSomViewer = Place<TDAdive>(*this, NoteBk->Page(1), 0, 0, 530, 470);
  RCSomViewer->SetAlign(alClient);
  RCSomViewer->SetMarginLeft(40);
  RCSomViewer->SetMarginBottom(30);
  RCSomViewer->SetMarginTop(14);
  RCSomViewer->SetMarginRight(14);
  RCSomViewer->Scale1X()->SetVisible(true);
  RCSomViewer->Scale1Y()->SetVisible(true);
  RCSomViewer->SetGridStyle(gsDotLines);
  PopupMenu1 = new TPopupMenu(this);
  SavePicture1 = new TMenuItem(this);
  SavePicture1->SetCaption("Save as SVG, PDF or PNG...");
  PopupMenu1->Items()->Add(SavePicture1);
  RCSomViewer->SetPopupMenu(PopupMenu1);

  OpenDialog1 = new TOpenDialog(this);
  SaveDialog1 = new TSaveDialog(this);
  SomViewer1 = new TKohonen(this);
  // Every progress report of the network during a training arrives here.
  SomViewer1->OnFeedback = [this](TObject* s, int p) { SomViewer1Feedback(s, p); };
  RowVect = new TVector(this);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  BButLoad->OnClick = [this](TObject* s) { BButLoadClick(s); };
  BButGenerate->OnClick = [this](TObject* s) { BButGenerateClick(s); };
  BButTrainIt->OnClick = [this](TObject* s) { BButTrainItClick(s); };
  BButContTrain->OnClick = [this](TObject* s) { BButContTrainClick(s); };
  BButStoreNet->OnClick = [this](TObject* s) { BButStoreNetClick(s); };
  BButLoadNet->OnClick = [this](TObject* s) { BButLoadNetClick(s); };
  SBAlpha->OnChange = [this](TObject* s) { SBAlphaChange(s); };
  SBSteps->OnChange = [this](TObject* s) { SBStepsChange(s); };
  SavePicture1->OnClick = [this](TObject*) { SaveFigureWithDialog(*SaveDialog1, *RCSomViewer); };
  // A close during a training ends it (FormClose); the question waits for a
  // network that is whole.
  OnCloseQuery = [this](TObject*, bool& canClose) { canClose = training_ || work_.MayLose("closing"); };
  EndLoading();
}

// A null progress form is allowed: training then runs without a meter or an Abort button, since
// every use of progress_ checks it.
void TFrmSOM::SetProgressForm(TFrmProgress* progress)
{
  progress_ = progress;
  if (progress_) {
    progress_->BButAbort->OnClick = [this](TObject* s) { BButAbortClick(s); };
    // Closing the progress window is an abort too.
    progress_->OnClose = [this](TObject* s, TCloseAction&) {
      // After a training, hiding the window is not a close, and a close outside a training does
      // nothing.
      if (training_)
        BButAbortClick(s);
    };
  }
}

void TFrmSOM::BButExitClick(TObject*) { Close(); }

void TFrmSOM::FormShow(TObject* sender)
{
  // The program opens with data to train on, unless data came first.
  if (!BButTrainIt->Enabled())
    BButGenerateClick(sender);
}

void TFrmSOM::FormClose(TObject*, TCloseAction&)
{
  // A training under way ends at its next step; the program then ends.
  closing_ = true;
  // StopTraining lets train() return; RunTraining then sees closing_ and skips the map.
  if (training_)
    SomViewer1->StopTraining();
}

// ---- Data ----------------------------------------------------------------------

void TFrmSOM::BButLoadClick(TObject*)
{
  // Shows the table so that the result of the load is visible.
  NoteBk->SetPageIndex(0);
  OpenDialog1->SetFilter("Data Files|*.asc");
  if (OpenDialog1->Execute()) {
    std::string problem;
    try {
      // The reference is taken before loading because the error row and column are read from the
      // same table afterwards.
      const TDataTable& table = *TEData->DataTable();
      const int result = TEData->DataTable()->LoadFromASCFile(OpenDialog1->FileName());
      // A nonzero result names a format problem, and AscProblem turns it into text using the row
      // and column where reading stopped.
      if (result != 0)
        problem = AscProblem(result, table.LoadErrorRow(), table.LoadErrorColumn());
    } catch (const std::exception& e) {
      problem = ReasonOf(e);
    }
    if (!problem.empty())
      ShowMessage("The data could not be loaded from \"" + OpenDialog1->FileName() + "\": " + problem +
                  ". The current data were kept.");
    else if (const std::string left = RowsLeftOut(*TEData->DataTable()); !left.empty())
      ShowMessage(left);
  }
  BButTrainIt->SetEnabled(true);
}

void TFrmSOM::BButGenerateClick(TObject*)
{
  NoteBk->SetPageIndex(0);
  // Painting stays off during the 2000 cell writes and comes back once the table is full.
  TEData->SetSuppressPaint(true);
  TEData->Redimension(10, 200);
  for (int row = 1; row <= 200; ++row) {
    const double r = Random();
    // One random draw picks the class and shapes the whole row; for example, r = 0.8 makes a
    // class-1 row whose cells are 1.14 + 0.1u, while r = 0.25 makes a class-2 row with cells 0.5 +
    // 0.5u.
    const bool first = r > 0.5;
    TEData->SetRowAttrib(row, first ? 1 : 2);
    for (int col = 1; col <= 10; ++col) {
      const double u = Random();
      TEData->SetElem(col, row, first ? r * r + 0.5 + 0.1 * u : std::sqrt(r) + 0.5 * u);
    }
  }
  TEData->SetSuppressPaint(false);
  BButTrainIt->SetEnabled(true);
}

bool TFrmSOM::LoadTrainingData()
{
  // A missing cell holds 0, which is no measurement: its row stays out.
  const TDataTable& table = *TEData->DataTable();
  // The row numbers of complete rows, which are 1-based, since they index the table's matrix
  // directly.
  const std::vector<int> rows = table.CompleteRows();
  if (rows.empty()) {
    ShowMessage("No row of the data holds a number in every column (NAN or ### marks a missing value): "
                "there is nothing to train on.");
    return false;
  }
  TMatrix complete(nullptr);
  // One column per table column and one row per complete row, so incomplete rows never reach the
  // network.
  complete.Resize(table.NrOfColumns(), static_cast<int>(rows.size()));
  for (int i = 1; i <= complete.NrOfRows(); ++i)
    for (int c = 1; c <= complete.NrOfColumns(); ++c)
      complete.SetVal(c, i, table.Matrix()->GetVal(c, rows[i - 1]));
  SomViewer1->LoadTrainData(&complete);
  // Standardizing follows the load, so each training run uses the columns of the current data.
  SomViewer1->StandardizeData();
  return true;
}

// ---- Training ------------------------------------------------------------------------

bool TFrmSOM::RunTraining(void (TKohonen::*train)())
{
  aborted_ = false;
  // -1 matches no percentage, so the first report always updates the meter and pumps messages.
  lastPercent_ = -1;
  lastPump_ = 0;
  training_ = true;
  if (progress_) {
    progress_->Meter->SetValue(0);
    progress_->Show();
  }
  // With this form disabled, only the progress window takes input while train() runs.
  SetEnabled(false);
  std::string failure;
  try {
    (SomViewer1->*train)();
  } catch (const std::exception& e) {
    failure = ReasonOf(e);
  }
  // Cleared before anything else, so that a later close of the progress window is no longer taken
  // as an abort.
  training_ = false;
  // Enabled first, so that the keyboard the progress window gives back lands.
  SetEnabled(true);
  if (progress_)
    progress_->Hide();
  // Redraws this form's controls, which were drawn disabled during the training.
  InvalidateTree(this);
  if (!failure.empty()) {
    ShowMessage("The training failed: " + failure);
    return false;
  }
  // When the program is closing, nothing more is drawn or enabled.
  if (closing_)
    return false;
  // A training run to its end can be stored as well as an aborted one.
  BButStoreNet->SetEnabled(true);
  // Marks the network unstored, so closing or loading another network asks first.
  work_.SetModified(true);
  DrawMap();
  SBAlpha->SetEnabled(true);
  SBSteps->SetEnabled(true);
  if (!Visible())
    Show();
  return true;
}

void TFrmSOM::BButTrainItClick(TObject*)
{
  // After this, only an abort or a loaded network enables continuing again.
  BButContTrain->SetEnabled(false);
  NoteBk->SetPageIndex(1);
  if (!LoadTrainingData())
    return;
  // The alpha and steps bars stay fixed during a run; RunTraining enables them on success, and the
  // lines below do so on failure.
  SBAlpha->SetEnabled(false);
  SBSteps->SetEnabled(false);
  // The inputs hold doubles, so they are rounded; 4.0 becomes 4.
  SomViewer1->SetSizeX(static_cast<int>(std::lround(NIOxsize->GetLabValue())));
  SomViewer1->SetSizeY(static_cast<int>(std::lround(NIOysize->GetLabValue())));
  // For example, position 75 gives an initial alpha of 0.75.
  SomViewer1->SetInitialAlpha(SBAlpha->Position() / 100.0);
  SomViewer1->SetNrOfTrnSteps(StepsAt(SBSteps->Position()));
  SomViewer1->SetInitialNeighbors(static_cast<int>(std::lround(NIONeighb->GetLabValue())));
  if (!RunTraining(&TKohonen::TrainNet)) {
    SBAlpha->SetEnabled(true);
    SBSteps->SetEnabled(true);
  }
}

void TFrmSOM::BButContTrainClick(TObject*)
{
  // Loading data of another width would recreate the weights and lose the
  // network that is to be continued.
  const int columns = TEData->NrOfColumns();
  // Compares against the network's input count before LoadTrainingData touches the network.
  if (columns != SomViewer1->NrOfInSens()) {
    ShowMessage("The network has " + std::to_string(SomViewer1->NrOfInSens()) + " inputs but the data have " +
                std::to_string(columns) + " columns; the training cannot be continued with these data.");
    return;
  }
  if (LoadTrainingData())
    RunTraining(&TKohonen::ContinueTraining);
}

void TFrmSOM::SomViewer1Feedback(TObject*, int percentDone)
{
  // The meter is set only when the percentage changes, not on every report.
  if (progress_ && percentDone != lastPercent_)
    progress_->Meter->SetValue(percentDone);
  const bool redraw = progress_ && progress_->CBShowTraining->Checked();
  // Pending messages keep the window alive and let Abort through; a few
  // times a second is enough and keeps short steps from being swamped.
  const std::uint64_t now = NowMs();
  // Pumps on every new percentage, and otherwise at most once per 40 ms: a report 30 ms after the
  // last pump with the same percentage does nothing, while one at 40 ms pumps.
  if (percentDone != lastPercent_ || now - lastPump_ >= 40) {
    if (redraw)
      DrawMap();
    lastPump_ = now;
    // Abort clicks and close requests run inside this call, while the training is still on the
    // stack.
    Application().ProcessMessages();
  }
  lastPercent_ = percentDone;
}

void TFrmSOM::BButAbortClick(TObject*)
{
  // Only asks the network to stop; train() returns later, and RunTraining finishes the clean-up.
  SomViewer1->StopTraining();
  aborted_ = true;
  // An aborted network can be continued or stored straight away.
  BButContTrain->SetEnabled(true);
  BButStoreNet->SetEnabled(true);
}

// ---- Network files ---------------------------------------------------------------------

void TFrmSOM::BButStoreNetClick(TObject*) { StoreNetwork(); }

// Called both by the Store button and by work_ when the user agrees to store before losing the
// network.
bool TFrmSOM::StoreNetwork()
{
  SaveDialog1->SetFilter("XML Files|*.xml");
  if (!SaveDialog1->Execute())
    return false;
  // Whatever extension was typed, the file is written with .xml.
  const std::string name = ChangeFileExt(SaveDialog1->FileName(), ".xml");
  try {
    SomViewer1->SaveAsXMLFile(name, "");
  } catch (const std::exception& e) {
    ShowMessage("The network could not be stored in \"" + name + "\": " + ReasonOf(e));
    return false;
  }
  // Marked stored only when writing succeeded.
  work_.SetModified(false);
  return true;
}

void TFrmSOM::BButLoadNetClick(TObject*)
{
  OpenDialog1->SetFilter("XML Files|*.xml");
  // Asks about the unstored network only after a file was chosen; refusing leaves everything as it
  // was.
  if (!OpenDialog1->Execute() || !work_.MayLose("loading another network"))
    return;
  const std::string& name = OpenDialog1->FileName();
  // Read into a scratch network first: one whose input count differs from the
  // data's columns would map the rows meaninglessly.
  TKohonen candidate(nullptr);
  bool loaded = false;
  std::string problem;
  // The reader's line and reason for a damaged file.
  const auto failure = [](const TKohonen& map) {
    return (map.LoadErrorLine() > 0 ? "line " + std::to_string(map.LoadErrorLine()) + ": " : std::string()) +
           map.LoadErrorReason();
  };
  try {
    loaded = candidate.LoadFromXMLFile(name, "");
    if (!loaded)
      problem = failure(candidate);
  } catch (const std::exception& e) {
    problem = ReasonOf(e);
  }
  const int columns = TEData->NrOfColumns();
  // A network that reads cleanly is still refused when its input count differs from the table's
  // columns.
  if (loaded && candidate.NrOfInSens() != columns) {
    loaded = false;
    problem = "the network has " + std::to_string(candidate.NrOfInSens()) + " inputs but the data have " +
              std::to_string(columns) + " columns";
  }
  try {
    // The file is read a second time into the live network, only once the scratch copy has passed
    // every check.
    if (loaded && !SomViewer1->LoadFromXMLFile(name, "")) {
      loaded = false;
      problem = failure(*SomViewer1);
    }
  } catch (const std::exception& e) {
    problem = ReasonOf(e);
  }
  if (!loaded) {
    ShowMessage("The network could not be loaded from \"" + name + "\": " + problem +
                ". The current network was kept.");
    return;
  }
  NoteBk->SetPageIndex(1);
  // Brings the inputs into line with the loaded network, so that a new training starts from its
  // settings.
  NIOxsize->SetLabValue(SomViewer1->SizeX());
  NIOysize->SetLabValue(SomViewer1->SizeY());
  NIONeighb->SetLabValue(SomViewer1->InitialNeighbors());
  // For example, an alpha of 0.5 becomes position 50.
  const int alpha = static_cast<int>(std::lround(SomViewer1->InitialAlpha() * 100));
  SBAlpha->SetPosition(alpha);
  NLAlpha->SetLabValue(alpha / 100.0);
  // Picks the smallest position whose steps reach the network's: 600 steps give position 12 (750),
  // and anything above 10000 gives position 19.
  int position = 19;
  for (int p = 1; p <= 19; ++p)
    if (StepsAt(p) >= SomViewer1->NrOfTrnSteps()) {
      position = p;
      break;
    }
  SBSteps->SetPosition(position);
  // The label shows the step count of the chosen position, not the network's own count.
  NLSteps->SetLabValue(StepsAt(position));
  DrawMap();
  BButContTrain->SetEnabled(true);
  // A network just loaded matches its file, so nothing is unstored.
  work_.SetModified(false);
}

void TFrmSOM::SBAlphaChange(TObject*) { NLAlpha->SetLabValue(SBAlpha->Position() / 100.0); }

void TFrmSOM::SBStepsChange(TObject*) { NLSteps->SetLabValue(StepsAt(SBSteps->Position())); }

// ---- Map ---------------------------------------------------------------------------------

void TFrmSOM::DrawMap()
{
  // Rebuilds the whole map from the table on every call, both after training and during it when
  // the check box is ticked.
  RCSomViewer->ClearItems();
  const int columns = TEData->NrOfColumns();
  // Sized to the table's width, which the network's input count must match.
  RowVect->Resize(columns);
  const TMatrix* data = TEData->DataTable()->Matrix();
  for (int i = 1; i <= TEData->NrOfRows(); ++i) {
    // Skips the same rows that LoadTrainingData leaves out of the training.
    if (!TEData->DataTable()->RowIsComplete(i))
      continue;
    data->CopyRowToVec(RowVect, i, 1, columns);
    int x = 0, y = 0;
    double distance = 0;
    // The winning neuron's coordinates come back in x and y.
    SomViewer1->FindWinner(RowVect, x, y, distance);
    RCSomViewer->SetDataColor(ClassColor(TEData->RowAttrib(i)));
    // A random offset, 0.6·Random() − 0.3 on each axis, keeps rows that share a winner apart.
    RCSomViewer->AddMark(x + 0.6 * Random() - 0.3, y + 0.6 * Random() - 0.3, kRowMark);
  }
  // Sets the view in layer 1 from 0 to SizeX + 1 and from 0 to SizeY + 1: for a 4 by 4 map, both
  // axes run from 0 to 5.
  RCSomViewer->SetRange(1, 0, 0, SomViewer1->SizeX() + 1, SomViewer1->SizeY() + 1);
  RCSomViewer->ShowItems();
}

}  // namespace vrk

/*
 * Tests the report list demo, with mouse and key events fed into its list RL1 and its buttons.
 * Hook scopes stand in for dialogs, message boxes and the modal row editor, and each hook is
 * undone when its scope ends. The fixture seeds the random generator and calls FormShow, which
 * fills 25 customers. It also makes a per-process folder for saved lists. At and ClickCell turn
 * 1-based data cells into pixel centres, and Rows flattens every row so that before and after can
 * be compared. Press, EditByKeys and FocusedName run the row editor by keys. The TUnsavedCase
 * table is shared by the exit and load questions. FaceColumns backs the last test, which checks
 * that colour names are not cut off.
 */
#include "demos/tabulardemo/ureplist.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/dialoganswers.h"
#include "common/form_checks.h"
#include "controls/colsel.h"
#include "controls/numio.h"
#include "platform/clipbrd.h"
#include "platform/comctrls.h"
#include "platform/sysutils.h"

using namespace vrk;

namespace {

namespace fs = std::filesystem;

void ClickOn(TControl& control, TShiftState shift = 0)
{
  const int x = control.Width() / 2, y = control.Height() / 2;
  // Any extra shift is merged with ssLeft on the press, and only the extra shift is sent on the
  // release.
  control.HandleMouseDown(mbLeft, ssLeft | shift, x, y);
  control.HandleMouseUp(mbLeft, shift, x, y);
}

class TabularDemo : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A fixed seed makes the random names, countries and dates the same on every run.
    SetRandSeed(4711);
    form_ = std::make_unique<TForm1>(nullptr);
    form_->FormShow(form_.get());
    // The process id keeps parallel runs apart, and remove_all clears what a crashed run left.
    dir_ = fs::temp_directory_path() / ("vrk_tabulardemo_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override
  {
    form_.reset();
    fs::remove_all(dir_);
  }
  TReportListView& RL() { return *form_->RL1; }
  // Centre of data cell (c, r); r = -1 is the column header.
  TPoint At(int c, int r)
  {
    const int heads = RL().CountHeadRows();
    // CellRect counts columns from 0 and rows from the top including head rows. With one head row,
    // data row 1 maps to row 1 and the header (r < 0) to row 0.
    const TRect cell = RL().CellRect(c - 1, r < 0 ? heads - 1 : heads + r - 1);
    return {(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2};
  }
  void ClickCell(int c, int r, TShiftState shift = 0)
  {
    const TPoint p = At(c, r);
    RL().HandleMouseDown(mbLeft, ssLeft | shift, p.X, p.Y);
    RL().HandleMouseUp(mbLeft, shift, p.X, p.Y);
  }
  std::string Rows()
  {
    std::string s;
    // Columns 1 to 6 of each row, each followed by "|", so any changed cell changes the string.
    for (int r = 1; r <= RL().NrOfRows(); ++r)
      for (int c = 1; c <= 6; ++c)
        s += RL().Data()->Cells()->GetString(c, r) + "|";
    return s;
  }

  std::unique_ptr<TForm1> form_;
  fs::path dir_;
};

TEST_F(TabularDemo, StartsWith25NumberedCustomers)
{
  EXPECT_EQ(form_->Caption(), "Report List View");
  EXPECT_EQ(RL().NrOfRows(), 25);
  EXPECT_EQ(RL().NrOfColumns(), 6);
  EXPECT_EQ(RL().GetColName(6), "Expiration Date");
  EXPECT_EQ(RL().GetColWidths(4), 194);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(RL().GetElem(1, r), IntToStr(r));
    const std::string date = RL().GetElem(6, r);
    // yyyy-MM-dd dates order as strings, so plain string comparison checks the range.
    EXPECT_GE(date, "1990-01-01");
    EXPECT_LE(date, "2009-12-28");
    EXPECT_EQ(date.size(), 10u);
    EXPECT_FALSE(RL().GetElem(5, r).empty());
  }
  EXPECT_EQ(form_->CSText->GetSelColor(), RL().ColorText());
  // Column 6 carries this format string.
  EXPECT_EQ(RL().GetColumnFormat(6), "[dyyyy-MM-dd][120]");
}

TEST_F(TabularDemo, TheFormKeepsItsSize)
{
  EXPECT_TRUE(testsupport::NothingCutAtMinimum(*form_, 838, 503));
}

TEST_F(TabularDemo, TabReachesTheSpeedButtonsAndEachStopShowsItsFocus)
{
  std::vector<TWinControl*> lap;
  EXPECT_TRUE(testsupport::EveryTabStopShowsItsFocus(*form_, lap));
  // Each of these must be met exactly once in one Tab lap.
  for (TWinControl* c : std::initializer_list<TWinControl*>{form_->SBCheckedCol1, form_->SpeedButton1,
                                                            form_->SpeedButton2, form_->RL1})
    EXPECT_EQ(std::count(lap.begin(), lap.end(), c), 1) << c->ClassName();
  form_->Hide();
}

// The column of controls beside the list is Tabbed through from top to
// bottom, each "..." button on its label row before the selector below it.
TEST_F(TabularDemo, TabGoesDownTheColumnAsItIsSeen)
{
  std::vector<TWinControl*> lap;
  EXPECT_TRUE(testsupport::EveryTabStopShowsItsFocus(*form_, lap));
  std::vector<int> tops;
  // Only stops at or right of the Add Row button are kept. Their tops must never decrease along
  // the lap, and there must be more than ten of them.
  for (TWinControl* c : lap)
    if (c->Left() >= form_->BButAddRow->Left())
      tops.push_back(c->Top());
  EXPECT_GT(tops.size(), 10u);
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
  form_->Hide();
}

// A colour dialog starts at the colour its box shows, not at black.
TEST_F(TabularDemo, ColourDialogStartsAtTheBoxsColour)
{
  struct Case {
    TSpeedButton* button;
    TColSel* box;
    TColor shown;
  };
  const Case cases[] = {{form_->SpeedButton1, form_->CSBkg1, clYellow}, {form_->SpeedButton2, form_->CSBkg2, clTeal}};
  for (const Case& c : cases) {
    c.box->SetSelColor(c.shown);
    // clNone stays if the dialog never opens, so a missing dialog fails the check.
    TColor start = clNone;
    TDialogHookScope hook([&](TCommonDialog& d) {
      start = dynamic_cast<TColorDialog&>(d).Color();
      return false;
    });
    ClickOn(*c.button);
    EXPECT_EQ(start, c.shown) << c.button->Left() << "," << c.button->Top();
    // The hook cancels, so the box keeps its colour.
    EXPECT_EQ(c.box->GetSelColor(), c.shown);
  }
}

TEST_F(TabularDemo, AddingCustomersAndUnsorting)
{
  ClickOn(*form_->BButAddRow);
  ClickOn(*form_->BButAddRow);
  // Each click adds 100 customers numbered on from the last, so two clicks give 225.
  EXPECT_EQ(RL().NrOfRows(), 225);
  EXPECT_EQ(RL().GetElem(1, 26), "26");
  EXPECT_EQ(RL().GetElem(1, 225), "225");
  // r = -1 clicks the header of column 2.
  ClickCell(2, -1);  // header click sorts descending first
  EXPECT_EQ(RL().GetSortColumn(), 2);
  EXPECT_GE(RL().GetElem(2, 1), RL().GetElem(2, 225));
  ClickOn(*form_->BButUnsort);
  EXPECT_EQ(RL().GetSortColumn(), -1);
  // Unsorting returns the rows to their numbered order.
  EXPECT_EQ(RL().GetElem(1, 1), "1");
}

TEST_F(TabularDemo, SortByHeaderClickKeepsTheSelectedCustomer)
{
  ClickCell(1, 4);
  const std::string name = RL().GetElem(3, 4);
  ClickCell(3, -1);
  EXPECT_EQ(RL().GetSortColumn(), 3);
  EXPECT_FALSE(RL().GetSortOrder());
  for (int r = 1; r < 25; ++r)
    EXPECT_GE(LowerCase(RL().GetElem(3, r)), LowerCase(RL().GetElem(3, r + 1)));
  ASSERT_EQ(RL().NumSelectedRows(), 1);
  // The selection follows the customer: after sorting, the one selected row is still customer 4
  // with the same name.
  EXPECT_EQ(RL().GetElem(1, RL().FirstSelectedRow()), "4");
  EXPECT_EQ(RL().GetElem(3, RL().FirstSelectedRow()), name);
  ClickCell(3, -1);
  // A second header click flips the order.
  EXPECT_TRUE(RL().GetSortOrder());
}

TEST_F(TabularDemo, MultipleRowSelection)
{
  ClickCell(2, 3);
  // Shift extends the selection from row 3 to row 6, giving four rows. Ctrl then toggles row 4
  // off, and a plain click leaves only row 10.
  ClickCell(2, 6, ssShift);
  EXPECT_EQ(RL().NumSelectedRows(), 4);
  ClickCell(2, 4, ssCtrl);
  EXPECT_EQ(RL().NumSelectedRows(), 3);
  EXPECT_FALSE(RL().GetRowSelect(4));
  ClickCell(2, 10);
  EXPECT_EQ(RL().NumSelectedRows(), 1);
  EXPECT_TRUE(RL().GetRowSelect(10));
}

TEST_F(TabularDemo, CheckedColumnButtonAndBoxes)
{
  ClickOn(*form_->SBCheckedCol1);
  ASSERT_TRUE(form_->SBCheckedCol1->Down());
  EXPECT_TRUE(RL().GetCheckedCol(1));
  EXPECT_EQ(RL().GetElem(1, 3), "3");
  // Column index 0 with head rows plus 2 is data row 3 of column 1. The click lands 8 pixels in
  // from its top left corner.
  const TRect cell = RL().CellRect(0, RL().CountHeadRows() + 2);
  RL().HandleMouseDown(mbLeft, ssLeft, cell.Left + 8, cell.Top + 8);
  RL().HandleMouseUp(mbLeft, 0, cell.Left + 8, cell.Top + 8);
  EXPECT_TRUE(RL().GetElemChecked(1, 3));
  EXPECT_EQ(RL().CountCheckedElemsInCol(1), 1);
  ClickOn(*form_->SBCheckedCol1);
  EXPECT_FALSE(RL().GetCheckedCol(1));
  // Turning the checked column off keeps the cell text.
  EXPECT_EQ(RL().GetElem(1, 3), "3");
}

TEST_F(TabularDemo, InPlaceEditOfAnEditableColumn)
{
  // The column is made editable before the editor is opened, and HideEditor(true) writes the typed
  // text into the cell.
  RL().SetColumnEditable(4, true);
  ClickCell(4, 2);
  RL().SetEditorMode(true);
  ASSERT_TRUE(RL().EditorMode());
  RL().SetEditorText("Reykjavik");
  RL().HideEditor(true);
  EXPECT_EQ(RL().GetElem(4, 2), "Reykjavik");
}

TEST_F(TabularDemo, RowEditorOffersEachFormatAndKeepsTheCountry)
{
  const std::string country = RL().GetElem(5, 7);
  const std::string before = Rows();
  ClickCell(2, 7);
  bool opened = false;
  {
    // Stands in for the row editor's ShowModal. It checks the generated fields by their
    // runtime_rlre_ names, types a first name and returns mrOk as if OK were pressed.
    TShowModalHookScope scope([&](TForm& dlg) {
      opened = true;
      EXPECT_EQ(dlg.Caption(), "Editing Row 7");
      auto* num = dynamic_cast<TNumIO*>(dlg.FindComponent("runtime_rlre_NumIO1"));
      EXPECT_TRUE(num && num->InputFormat() == itInt && num->Text() == "7");
      auto* list = dynamic_cast<TComboBox*>(dlg.FindComponent("runtime_rlre_CBox5"));
      // The country field is a drop-down list whose only item is "$request$".
      EXPECT_TRUE(list && list->Style() == csDropDownList && list->Items()->Count() == 1 &&
                  list->Items()->Strings(0) == "$request$");
      auto* date = dynamic_cast<TDateTimePicker*>(dlg.FindComponent("runtime_rlre_DtPick6"));
      EXPECT_TRUE(date && date->Format() == "yyyy-MM-dd");
      EXPECT_EQ(date->Text(), RL().GetElem(6, 7));
      auto* first = dynamic_cast<TEdit*>(dlg.FindComponent("runtime_rlre_Edit2"));
      EXPECT_NE(first, nullptr);
      if (first)
        first->SetText("Zoe");
      return mrOk;
    });
    const TPoint p = At(2, 7);
    // A move to the cell comes first, then the double click that opens the editor for row 7.
    RL().HandleMouseMove(0, p.X, p.Y);
    RL().HandleDblClick(mbLeft, ssLeft, p.X, p.Y);
  }
  EXPECT_TRUE(opened);
  EXPECT_EQ(RL().GetElem(2, 7), "Zoe");
  // Confirming the editor keeps the country the list already had.
  EXPECT_EQ(RL().GetElem(5, 7), country);
  // Confirming without a change changes nothing at all.
  const std::string edited = Rows();
  {
    TShowModalHookScope scope([](TForm&) { return mrOk; });
    // The editor is opened directly for row 7 this time, and is confirmed without a change.
    RL().EditRowEntries(7, 0, 0);
  }
  EXPECT_EQ(Rows(), edited);
  EXPECT_NE(edited, before);
}

// A key in the focused control of form as the window passes it on: the key,
// then the character it makes, unless the key moved the focus or was taken;
// a Tab that no control takes wraps round the form.
void Press(TForm& form, std::uint16_t key, TShiftState shift = 0, char32_t ch = 0)
{
  TWinControl* at = form.FocusedControl();
  ASSERT_NE(at, nullptr);
  // The key is kept because HandleKeyDown may zero it when a control takes it. A Tab that is still
  // VK_TAB was not taken, so the focus wraps forward, or backward with Shift.
  const std::uint16_t pressed = key;
  at->HandleKeyDown(key, shift);
  // A key that moved the focus sends no character.
  if (form.FocusedControl() != at)
    return;
  if (pressed == VK_TAB && key == VK_TAB)
    form.SelectFirst(!(shift & ssShift));
  else if (key != 0 && ch != 0)
    at->HandleKeyPress(ch);
}

// F2 on the list, with edit run on the row editor while it is open; false
// when no editor opened.
bool EditByKeys(TReportListView& list, const std::function<void(TForm&)>& edit)
{
  bool opened = false;
  TShowModalHookScope scope([&](TForm& dlg) {
    opened = true;
    edit(dlg);
    // The hook returns mrNone after edit; how the editor ends is left to the keys that edit
    // presses.
    return mrNone;
  });
  std::uint16_t key = VK_F2;
  list.HandleKeyDown(key, 0);
  return opened;
}

std::string FocusedName(TForm& form)
{
  // "none" when nothing has the focus.
  return form.FocusedControl() ? form.FocusedControl()->Name() : "none";
}

// The fields in their order, then OK, then Cancel, and round again; Escape
// cancels from a button as from a field.
TEST_F(TabularDemo, RowEditorGoesByKeysFromTheFieldsToOKAndCancel)
{
  form_->Show();
  ClickCell(2, 4);
  const std::string before = Rows();
  std::string opening;
  std::vector<std::string> forward, back;
  ASSERT_TRUE(EditByKeys(RL(), [&](TForm& dlg) {
    opening = FocusedName(dlg);
    // The editor has eight stops, so eight Tabs come back to NumIO1 and eight Shift+Tabs do the
    // same the other way.
    for (int i = 0; i < 8; ++i) {
      Press(dlg, VK_TAB);
      forward.push_back(FocusedName(dlg));
    }
    for (int i = 0; i < 8; ++i) {
      Press(dlg, VK_TAB, ssShift);
      back.push_back(FocusedName(dlg));
    }
    dynamic_cast<TEdit*>(dlg.FindComponent("runtime_rlre_Edit2"))->SetText("Zoe");
    // From NumIO1, Shift+Tab wraps to Cancel, and Escape there discards the typed name, so Rows
    // stays as it was.
    Press(dlg, VK_TAB, ssShift);
    EXPECT_EQ(FocusedName(dlg), "runtime_rlre_Cancel");
    Press(dlg, VK_ESCAPE);
  }));
  const std::string p = "runtime_rlre_";
  EXPECT_EQ(opening, p + "NumIO1");
  EXPECT_EQ(forward, (std::vector<std::string>{p + "Edit2", p + "Edit3", p + "Edit4", p + "CBox5", p + "DtPick6",
                                               p + "OK", p + "Cancel", p + "NumIO1"}));
  EXPECT_EQ(back, (std::vector<std::string>{p + "Cancel", p + "OK", p + "DtPick6", p + "CBox5", p + "Edit4",
                                            p + "Edit3", p + "Edit2", p + "NumIO1"}));
  EXPECT_EQ(Rows(), before);
  form_->Hide();
}

// Selecting rows, a cancelled edit and an edit confirmed without a change
// leave nothing to save, so the Exit button asks nothing; an edit does.
TEST_F(TabularDemo, OnlyAnEditLeavesRowsToSave)
{
  const auto typeName = [](TForm& dlg) {
    dynamic_cast<TEdit*>(dlg.FindComponent("runtime_rlre_Edit2"))->SetText("Zoe");
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    bool modified;
  };
  const Case cases[] = {
      {"a click on a row", [this] { ClickCell(3, 5); }, false},
      {"arrow keys",
       [this] {
         for (std::uint16_t key : {VK_DOWN, VK_DOWN, VK_UP})
           RL().HandleKeyDown(key, 0);
       },
       false},
      {"an edit cancelled by Escape",
       [&] {
         EditByKeys(RL(), [&](TForm& dlg) {
           typeName(dlg);
           Press(dlg, VK_ESCAPE);
         });
       },
       false},
      {"an edit confirmed by Enter without a change",
       [this] { EditByKeys(RL(), [](TForm& dlg) { Press(dlg, VK_RETURN, 0, U'\r'); }); }, false},
      {"an edit confirmed by Enter",
       [&] {
         EditByKeys(RL(), [&](TForm& dlg) {
           typeName(dlg);
           Press(dlg, VK_RETURN, 0, U'\r');
         });
       },
       true},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh form, which destroys the one before it. Row 2 is then selected and
    // the modified flag cleared before the case acts.
    form_ = std::make_unique<TForm1>(nullptr);
    form_->Show();
    ClickCell(2, 2);
    form_->Work().SetModified(false);
    c.act();
    EXPECT_EQ(form_->Work().Modified(), c.modified) << c.what;
    // "Zoe" appears in row 2 or row 3 exactly when the case counts as modified.
    EXPECT_EQ(RL().GetElem(2, 2) == "Zoe" || RL().GetElem(2, 3) == "Zoe", c.modified) << c.what;
    testsupport::TMessageLog asked;
    // The log answers mrNo to any question. Exit asks exactly once when rows are modified, and the
    // form hides either way.
    asked.answer = mrNo;
    ClickOn(*form_->BButExit);
    EXPECT_EQ(asked.texts.size(), c.modified ? 1u : 0u) << c.what;
    EXPECT_FALSE(form_->Visible()) << c.what;
  }
}

TEST_F(TabularDemo, CopySaveAndReload)
{
  RL().CopyToClipBoard(1, 1, 2, 2, true, true);
  // Two columns by two rows, with the header line and then a blank line, tab-separated and
  // newline-ended.
  EXPECT_EQ(Clipboard().AsText(), "Cust.No.\tFirst Name\n\n1\t" + RL().GetElem(2, 1) + "\n2\t" +
                                      RL().GetElem(2, 2) + "\n");
  ClickOn(*form_->SBCheckedCol1);
  RL().SetElemChecked(1, 5, true);
  const std::string saved = Rows();
  const std::string chosen = (dir_ / "data.txt").string();
  std::string filter;
  {
    TDialogHookScope hook([&](TCommonDialog& d) {
      auto& dlg = dynamic_cast<TOpenDialog&>(d);
      filter = dlg.Filter();
      dlg.SetFileName(chosen);
      return true;
    });
    // The chosen data.txt is saved as data.xml; no file with the chosen extension is made.
    ClickOn(*form_->ButStoreXML);
  }
  EXPECT_EQ(filter, "XML Files|*.xml");
  ASSERT_TRUE(fs::exists(dir_ / "data.xml"));
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_TRUE(CheckIfValidReplist((dir_ / "data.xml").string(), "TestRepList"));

  // 100 unsaved rows and an unchecked column. Loading asks once, and with No the saved list comes
  // back with 25 rows, the checked column and row 5's check.
  ClickOn(*form_->BButAddRow);
  ClickOn(*form_->SBCheckedCol1);
  ASSERT_FALSE(RL().GetCheckedCol(1));
  {
    // The 100 new rows are not saved: discarded when asked.
    testsupport::TMessageLog asked;
    asked.answer = mrNo;
    TDialogHookScope hook([&](TCommonDialog& d) {
      dynamic_cast<TOpenDialog&>(d).SetFileName((dir_ / "data.xml").string());
      return true;
    });
    ClickOn(*form_->BButLoadXML);
    EXPECT_EQ(asked.texts, std::vector<std::string>{"Save the edited rows before loading another list?"});
  }
  EXPECT_EQ(RL().NrOfRows(), 25);
  EXPECT_EQ(Rows(), saved);
  EXPECT_TRUE(form_->SBCheckedCol1->Down());
  EXPECT_TRUE(RL().GetElemChecked(1, 5));
}

TEST_F(TabularDemo, FailedLoadSaysWhereAndKeepsTheList)
{
  const std::string head = "<?xml version=\"1.0\"?>\n<replist sig=\"DARAVoriz\" vers=\"950\" id=\"\">\n";
  const struct {
    const char* name;
    std::string text;
    std::string problem;  // after the file's name
  } cases[] = {
      {"another kind of file", "<?xml version=\"1.0\"?>\n<something>else</something>\n",
       "it holds no report list (<replist>)."},
      {"damaged field", head + "<numcols>2</numcols>\n<numrows>x</numrows>\n</replist>\n",
       "line 4: <numrows> \"x\" is not a number of rows."},
      {"cut short", head + "<numcols>2</numcols>\n<cell ix=\"1\" iy=\"1\">a",
       "line 4: <cell> is not closed."},
  };
  const std::string other = (dir_ / "other.xml").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is loaded.
    std::ofstream(other) << c.text;
    const std::string before = Rows();
    std::string message;
    TMessageBoxHookScope boxes([&](const TMessageBoxRequest& r) {
      message = r.Text;
      return mrOk;
    });
    TDialogHookScope hook([&](TCommonDialog& d) {
      dynamic_cast<TOpenDialog&>(d).SetFileName(other);
      return true;
    });
    ClickOn(*form_->BButLoadXML);
    // The message names the file and the problem, and the list is left as it was.
    EXPECT_EQ(message, "The list could not be read from \"" + other + "\":\n" + c.problem);
    EXPECT_EQ(RL().NrOfRows(), 25);
    EXPECT_EQ(Rows(), before);
  }
}

// What the user answers to the question before the edited rows are lost, and
// what becomes of the form and the rows.
struct TUnsavedCase {
  const char* name;
  // mrYes saves, mrNo discards and mrCancel cancels.
  TModalResult answer;   // mrYes Save, mrNo Discard, mrCancel Cancel
  bool chooseFile;       // the save dialog, when Save opens it, is confirmed
  bool goesOn;           // the form closes, or the other list is loaded
  bool written;          // the edited rows are in the saved file
};
// Cancel stops everything, Discard goes on unsaved, and Save goes on and writes the rows. Save
// with its dialog cancelled stops like Cancel.
const TUnsavedCase kUnsavedCases[] = {
    {"cancel", mrCancel, true, false, false},
    {"discard", mrNo, true, true, false},
    {"save", mrYes, true, true, true},
    {"save, dialog cancelled", mrYes, false, false, false},
};

TEST_F(TabularDemo, ExitAsksBeforeEditedRowsAreLost)
{
  for (const TUnsavedCase& c : kUnsavedCases) {
    SCOPED_TRACE(c.name);
    form_ = std::make_unique<TForm1>(nullptr);
    form_->Show();
    testsupport::TMessageLog asked;
    {
      // Nothing edited yet: nothing to ask.
      TDialogHookScope never([](TCommonDialog&) { return false; });
      ClickOn(*form_->BButExit);
      EXPECT_TRUE(asked.texts.empty());
      EXPECT_FALSE(form_->Visible());
      form_->Show();
    }
    RL().SetElem(2, 3, "Edited");
    std::vector<TMsgDlgButtons> buttons;
    TMessageBoxHookScope look([&](const TMessageBoxRequest& r) {
      buttons.push_back(r.Buttons);
      return c.answer;
    });
    const fs::path file = dir_ / (std::string("exit ") + c.name + ".xml");
    // The save dialog is answered with this case's file when chooseFile is set, and not otherwise.
    TDialogHookScope hook(testsupport::AnswerFileDialogs(c.chooseFile ? file.string() : ""));
    form_->Close();  // as the window's close box does
    ASSERT_EQ(buttons.size(), 1u);
    // The close asks once, offering Save, Discard and Cancel.
    EXPECT_TRUE(buttons[0] == mbSaveDiscardCancel);
    EXPECT_EQ(form_->Visible(), !c.goesOn);
    EXPECT_EQ(fs::exists(file), c.written);
    if (c.written) {
      std::ifstream in(file);
      // Reads the whole saved file to find the edited cell.
      const std::string xml{std::istreambuf_iterator<char>(in), {}};
      EXPECT_NE(xml.find("Edited"), std::string::npos);
    }
  }
}

TEST_F(TabularDemo, LoadingAsksBeforeEditedRowsAreLost)
{
  const std::string other = (dir_ / "other.xml").string();
  // other.xml is written from the fixture's form, with "Other" in row 1 of column 2, so a load is
  // recognisable.
  RL().SetElem(2, 1, "Other");
  RL().SaveAsXMLFile(other, "TestRepList");
  for (const TUnsavedCase& c : kUnsavedCases) {
    SCOPED_TRACE(c.name);
    form_ = std::make_unique<TForm1>(nullptr);
    form_->Show();  // shown, the form fills its rows
    RL().SetElem(2, 3, "Edited");
    const std::string edited = Rows();
    std::vector<std::string> asked;
    TMessageBoxHookScope look([&](const TMessageBoxRequest& r) {
      asked.push_back(r.Text);
      return c.answer;
    });
    const fs::path saved = dir_ / (std::string("load ") + c.name + ".xml");
    int dialogs = 0;
    TDialogHookScope hook([&](TCommonDialog& d) {
      // The open dialog first, then the save dialog when Save was answered.
      if (++dialogs == 1) {
        dynamic_cast<TOpenDialog&>(d).SetFileName(other);
        return true;
      }
      dynamic_cast<TOpenDialog&>(d).SetFileName(saved.string());
      return c.chooseFile;
    });
    ClickOn(*form_->BButLoadXML);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Save the edited rows before loading another list?");
    // Row 1 reads "Other" exactly when the load went ahead.
    EXPECT_EQ(RL().GetElem(2, 1) == "Other", c.goesOn);
    if (!c.goesOn) {
      EXPECT_EQ(Rows(), edited);
    }
    EXPECT_EQ(fs::exists(saved), c.written);
    // What was loaded or saved is what the file holds: closing asks nothing.
    asked.clear();
    form_->Close();
    // After a load or a save the rows match a file, so closing asks nothing. After a cancel they
    // are still edited, so closing asks once.
    EXPECT_EQ(asked.size(), c.goesOn ? 0u : 1u);
  }
}

TEST_F(TabularDemo, ColoursPatternAndGridLines)
{
  form_->CSText->SetSelColor(clRed);
  // The change handlers are called directly after each colour is set.
  form_->CSTextChange(form_->CSText);
  EXPECT_EQ(RL().ColorText(), clRed);
  form_->CSBkg1->SetSelColor(clYellow);
  form_->CSBkg1Change(form_->CSBkg1);
  EXPECT_EQ(RL().ColorBkgdNormal(), clYellow);
  form_->CSBkg2->SetSelColor(clAqua);
  form_->CSBkg2Change(form_->CSBkg2);
  EXPECT_EQ(RL().ColorBkgdShaded(), clAqua);
  {
    // The colour dialog always answers 0x112233, and each button passes it to its own background.
    TDialogHookScope hook([](TCommonDialog& d) {
      dynamic_cast<TColorDialog&>(d).SetColor(0x112233);
      return true;
    });
    ClickOn(*form_->SpeedButton1);
    EXPECT_EQ(RL().ColorBkgdNormal(), 0x112233);
    ClickOn(*form_->SpeedButton2);
    EXPECT_EQ(RL().ColorBkgdShaded(), 0x112233);
  }
  form_->SBarRowPat->SetPosition(3);
  EXPECT_EQ(RL().RowColPattern(), 3);
  // Each click toggles its grid-line flag.
  ClickOn(*form_->CBVertLines);
  EXPECT_TRUE(RL().Options() & goVertLine);
  ClickOn(*form_->CBHorzLines);
  EXPECT_TRUE(RL().Options() & goHorzLine);
  ClickOn(*form_->CBVertLines);
  EXPECT_FALSE(RL().Options() & goVertLine);
  std::string fmt = "[l]$request$";
  // The request handler fills "$request$" with a country list whose default begins
  // "Austria|France|".
  form_->RL1RequestEditOptions(nullptr, 5, 1, fmt);
  EXPECT_EQ(ParseRLEditFormat(fmt).Default.substr(0, 15), "Austria|France|");
  form_->Show();
  ClickOn(*form_->BButExit);
  EXPECT_FALSE(form_->Visible());
}

}  // namespace

// The selector's picture up to the end of its text.
std::vector<TColor> FaceColumns(TColSel& sel, int columns)
{
  // Repaints and then reads the first columns pixel columns of every row.
  sel.Repaint();
  TCanvas& c = *sel.ControlBitmap()->Canvas();
  std::vector<TColor> out;
  for (int y = 0; y < sel.Height(); ++y)
    for (int x = 0; x < columns; ++x)
      out.push_back(c.Pixels(x, y));
  return out;
}

// Each colour selector shows its name whole: the one it starts with, the
// widest a picked colour can get and the widest of its list, measured in
// its own font against the same selector made far wider.
TEST_F(TabularDemo, ColourSelectorsShowTheirNamesWhole)
{
  TColSel* selectors[] = {form_->CSText, form_->CSBkg1, form_->CSBkg2};
  for (TColSel* sel : selectors) {
    TCanvas& font = *sel->ControlBitmap()->Canvas();
    std::vector<TColor> colours = {sel->GetSelColor(), 0xEAECE3, 0xDDDDDD};
    int widest = 1;
    // The widest list name is measured in the selector's own font. The list starts at index 1.
    for (int i = 2; i <= sel->NumColors(); ++i)
      if (font.TextWidth(sel->GetArrayColorName(i)) > font.TextWidth(sel->GetArrayColorName(widest)))
        widest = i;
    colours.push_back(sel->GetArrayColor(widest));
    const TRect bounds = sel->BoundsRect();
    for (TColor colour : colours) {
      sel->SetSelColor(colour);
      const std::string name = sel->GetSelColorID();
      // At 400 pixels wide the name is surely whole. Its right end is the rightmost black pixel
      // found between the colour bar and the drop button.
      sel->SetBounds(bounds.Left, bounds.Top, 400, bounds.Height());
      sel->Repaint();
      // The text is the rightmost black well left of the drop button.
      TCanvas& wide = *sel->ControlBitmap()->Canvas();
      int textEnd = 0;
      for (int y = 3; y < sel->Height() - 3; ++y)
        for (int x = sel->ColorBarWidth() + 8; x < 360; ++x)
          if (wide.Pixels(x, y) == clBlack)
            textEnd = std::max(textEnd, x);
      ASSERT_GT(textEnd, sel->ColorBarWidth() + 8) << name;
      const std::vector<TColor> whole = FaceColumns(*sel, textEnd + 2);
      sel->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
      // At its real width the selector must show the same pixels up to two columns past the text's
      // end.
      ASSERT_LT(textEnd + 2, sel->Width()) << name << " needs more room";
      EXPECT_EQ(FaceColumns(*sel, textEnd + 2), whole) << name << " is cut";
    }
  }
}


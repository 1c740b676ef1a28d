/*
 * Tests the table editor apart from its popup menus: the default layout, how values become cell
 * text, in-place editing and the parser for typed text, and marks and their counts. Also covered
 * are setters that clamp and fire OnChangeSetup or OnChange, resizing, insertion and sorting,
 * binding to an outside TDataTable, and painting checked pixel by pixel on the control's bitmap.
 * Tests that need mouse or key input use TabEdForm, whose Click maps table cells onto grid cells
 * and whose Type and Key route to the open editor; the others build a bare TNTabEd. Table cells
 * are 1-based (column, row); CellRect takes grid cells, which count the fixed heading columns and
 * rows.
 */
#include "controls/ntabed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ntabed_form.h"

using namespace vrk;
using vrk::test::TabEdForm;

namespace {

TEST(NTabEd, NewEditorHasTheDefaultLayout)
{
  TNTabEd ed(nullptr);
  EXPECT_EQ(ed.NrOfColumns(), 3);
  EXPECT_EQ(ed.NrOfRows(), 4);
  // Three table columns plus two fixed ones (row names and the attribute column) give 5; four rows
  // plus the heading row give 5.
  EXPECT_EQ(ed.ColCount(), 5);
  EXPECT_EQ(ed.RowCount(), 5);
  EXPECT_EQ(ed.FixedCols(), 2);
  EXPECT_EQ(ed.FixedRows(), 1);
  EXPECT_TRUE(ed.AttribRowVisible());
  EXPECT_FALSE(ed.AttribColVisible());
  EXPECT_EQ(ed.ColWidths(0), 80);
  // Index -1 reads the attribute column; index 0 is the name column.
  EXPECT_EQ(ed.ColWidths(-1), 32);
  EXPECT_EQ(ed.DecPlaces(1), 3);
  EXPECT_EQ(ed.DecPlaces(4), 0);
  EXPECT_EQ(ed.NumWidth(), 1);
  EXPECT_EQ(ed.ColorNormal(), 0x002000);
  EXPECT_EQ(ed.ColorMarkedB(), 0xFF0000);
  EXPECT_EQ(ed.ColorMarkedBoth(), 0xCC00BB);
  EXPECT_TRUE(ed.ClipboardUseFullPrec());
  EXPECT_EQ(ed.PopupDMask(), 2147483647);
  EXPECT_EQ(ed.ColName(2), "C-2");
  EXPECT_EQ(ed.RowName(4), "R-4");
  // Reading outside the table gives an empty name and a value of 0.
  EXPECT_EQ(ed.ColName(9), "");
  EXPECT_EQ(ed.Elem(9, 9), 0);
}

TEST(NTabEd, CellTextsFollowStateScaleAndDecimals)
{
  TNTabEd ed(nullptr);
  ed.Redimension(3, 4);
  ed.SetElem(1, 1, 3.14159);
  ed.SetElem(1, 2, 7);
  ed.SetCellState(1, 2, csMissing | csUndefined);
  ed.SetCellState(1, 3, csUndefined);
  // A cell with state 0x08 is expected to show an empty text.
  ed.SetCellState(1, 4, 0x08);
  TDataTable& t = *ed.DataTable();
  // Scale type 1 makes column 2 nominal: a value with a label shows it, any other shows
  // "Nominal-<value>".
  t.SetMScaleType(2, 1);
  t.SetNominalID(2, 2, "low");
  ed.SetElem(2, 1, 2);
  ed.SetElem(2, 2, 0);
  ed.SetElem(2, 3, 5);
  t.SetMScaleType(3, 2);
  ed.SetElem(3, 1, 26);
  ed.SetElem(3, 2, 12345.678);
  // Column 3 ends as scale type 3 with decimals -1, which prints 12345.678 as " 1.2E+04".
  t.SetMScaleType(3, 3);
  ed.SetDecPlaces(3, -1);

  struct Case {
    int c, r;
    const char* text;
  };
  for (const Case& k : {Case{1, 1, "3.142"}, Case{1, 2, "NAN"}, Case{1, 3, "???"}, Case{1, 4, ""},
                        Case{2, 1, "low"}, Case{2, 2, "Nominal-0"}, Case{2, 3, "Nominal-5"},
                        Case{3, 2, " 1.2E+04"}})
    EXPECT_EQ(ed.CellText(k.c, k.r), k.text) << k.c << "," << k.r;
  // Text follows the scale type at the time it is read, so switching back to type 2 shows (3,1) as
  // Ordinal-26.
  t.SetMScaleType(3, 2);
  EXPECT_EQ(ed.CellText(3, 1), "Ordinal-26");
  // Marks colour a value but do not hide it.
  ed.SetElemMarkedA(1, 1, true);
  EXPECT_EQ(ed.CellText(1, 1), "3.142");
}

TEST(NTabEd, VisitingACellKeepsItsValueExactly)
{
  TabEdForm f;
  f.ed->SetOptions(f.ed->Options() | goEditing);
  f.ed->SetElem(1, 1, 1.0 / 3);
  f.ed->SetElem(2, 1, 0.1);
  f.ed->SetCellState(3, 1, csMissing);
  f.ResetCounts();
  // Each visit opens the in-place editor, and leaving without typing must store nothing.
  for (int c = 1; c <= 3; ++c) {
    f.Click(c, 1);
    ASSERT_NE(f.ed->InplaceEditor(), nullptr) << c;
  }
  f.Click(1, 2);
  EXPECT_EQ(f.ed->Elem(1, 1), 1.0 / 3);
  EXPECT_EQ(f.ed->Elem(2, 1), 0.1);
  EXPECT_EQ(f.ed->GetCellState(3, 1), csMissing);
  EXPECT_EQ(f.changes, 0);

  f.Click(1, 1);
  // Reopening shows 1/3 with full digits and the missing cell as NAN.
  EXPECT_EQ(f.ed->EditorText(), "0.3333333333333333");
  f.Click(3, 1);
  EXPECT_EQ(f.ed->EditorText(), "NAN");
}

TEST(NTabEd, TypedTextIsStoredOrMakesTheCellUndefined)
{
  struct Case {
    const char* typed;
    double value;
    std::uint8_t state;
  };
  const Case cases[] = {
      {"1,5", 1.5, 0}, {" 2.5 ", 2.5, 0}, {"-3e2", -300, 0}, {"abc", 9, csUndefined}, {"1.2.3", 9, csUndefined},
  };
  for (const Case& k : cases) {
    TabEdForm f;
    f.ed->SetOptions(f.ed->Options() | goEditing);
    f.ed->SetElem(2, 2, 9);
    f.ed->SetElemMarkedA(2, 2, true);
    f.Click(2, 2);
    f.ResetCounts();
    f.ed->SetEditorText(k.typed);
    f.Type("\r");
    EXPECT_EQ(f.ed->InplaceEditor(), nullptr) << k.typed;
    EXPECT_EQ(f.ed->Elem(2, 2), k.value) << k.typed;
    // Entering text clears the A mark set on the cell before.
    EXPECT_EQ(f.ed->GetCellState(2, 2), k.state) << k.typed;  // marks are cleared
    EXPECT_EQ(f.changes, 1) << k.typed;
  }
}

TEST(NTabEd, TypingOpensTheEditorAndEscapeCancels)
{
  TabEdForm f;
  f.ed->SetOptions(f.ed->Options() | goEditing);
  std::vector<std::string> got;
  std::vector<std::string> set;
  f.ed->OnGetEditText = [&](TObject*, int, int, std::string& v) { got.push_back(v); };
  f.ed->OnSetEditText = [&](TObject*, int c, int r, const std::string& v) {
    set.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + v);
  };
  // Escape closes the editor that the click opened, and Down moves to table row 2.
  f.Click(1, 1);
  f.Key(VK_ESCAPE);
  f.Key(VK_DOWN);
  // Typing a key opens the editor holding that key.
  f.Type("42");
  EXPECT_EQ(f.ed->EditorText(), "42");
  // Escape discards "42", so the cell keeps 0.
  f.Key(VK_ESCAPE);
  EXPECT_EQ(f.ed->InplaceEditor(), nullptr);
  EXPECT_EQ(f.ed->Elem(1, 2), 0);
  f.Type("7\r");
  EXPECT_EQ(f.ed->Elem(1, 2), 7);
  EXPECT_FALSE(got.empty());
  // OnSetEditText gets grid coordinates: table (1,2) is grid column 2, row 2.
  EXPECT_EQ(set, (std::vector<std::string>{"2,2=7"}));
}

TEST(NTabEd, AutoAdvanceMovesDownOnEnter)
{
  TabEdForm f;
  f.ed->SetOptions(f.ed->Options() | goEditing);
  f.ed->SetAutoAdvance(true);
  f.Click(1, 1);
  f.Type("5\r");
  EXPECT_EQ(f.ed->Elem(1, 1), 5);
  // With no attribute column, grid rows equal table rows, so Enter on row 1 moves to row 2.
  EXPECT_EQ(f.ed->Row(), 2);
  f.Type("6\r");
  EXPECT_EQ(f.ed->Elem(1, 2), 6);
  EXPECT_EQ(f.ed->Row(), 3);
}

TEST(NTabEd, NominalColumnsAreEditedThroughTheirList)
{
  TabEdForm f;
  f.ed->SetOptions(f.ed->Options() | goEditing);
  TDataTable& t = *f.ed->DataTable();
  t.SetMScaleType(1, 1);
  t.SetNominalID(1, 1, "red");
  t.SetNominalID(1, 3, "blue");
  f.ed->SetElem(1, 1, 1);
  f.Click(1, 1);
  // A nominal column is edited in a pick list that shows the label and refuses typed keys.
  auto* list = f.ed->PickListEditor();
  ASSERT_EQ(f.ed->InplaceEditor(), list);
  EXPECT_EQ(f.ed->EditorText(), "red");
  f.Type("x");  // typing is refused
  EXPECT_EQ(f.ed->EditorText(), "red");
  list->SetDroppedDown(true);
  ASSERT_EQ(list->Items()->Count(), 2);
  EXPECT_EQ(list->Items()->Strings(1), "blue");
  std::uint16_t down = VK_DOWN;
  list->DropDownList()->HandleKeyDown(down, 0);
  std::uint16_t enter = VK_RETURN;
  list->DropDownList()->HandleKeyDown(enter, 0);
  // Down then Enter picks the second label, "blue", and stores its ID, 3.
  EXPECT_EQ(f.ed->Elem(1, 1), 3);

  // A label in other letter case is found; an unknown one leaves the cell undefined.
  f.Click(1, 2);
  f.ed->SetEditorText("BLUE");
  f.Type("\r");
  EXPECT_EQ(f.ed->Elem(1, 2), 3);
  EXPECT_EQ(f.ed->GetCellState(1, 2), 0);
  f.Click(1, 3);
  f.ed->SetEditorText("green");
  f.Type("\r");
  EXPECT_EQ(f.ed->GetCellState(1, 3), csUndefined);
}

TEST(NTabEd, MarksAndTheirCounts)
{
  TabEdForm f;
  f.ed->Redimension(5, 2);  // more columns than rows
  f.ResetCounts();
  f.ed->SetElemMarkedA(5, 2, true);
  f.ed->SetElemMarkedB(5, 2, true);
  f.ed->SetElemMarkedA(4, 1, true);
  // Each of the four calls fires OnChangeSetup, even the one outside the 5 × 2 table, which marks
  // nothing.
  f.ed->SetElemMarkedA(9, 9, true);  // outside: nothing but OnChangeSetup
  EXPECT_EQ(f.setups, 4);
  // A is set on (5,2) and (4,1), B only on (5,2). Row 3 lies outside the table and reports no
  // mark.
  EXPECT_EQ(f.ed->NrOfMarkedDataA(), 2);
  EXPECT_EQ(f.ed->NrOfMarkedDataB(), 1);
  EXPECT_TRUE(f.ed->IfRowMarked(2));
  EXPECT_TRUE(f.ed->IfColumnMarked(4));
  EXPECT_FALSE(f.ed->IfColumnMarked(1));
  EXPECT_FALSE(f.ed->IfRowMarked(3));
  EXPECT_TRUE(f.ed->IfAnyMarked());
  f.ed->SetElemMarkedA(5, 2, false);
  EXPECT_TRUE(f.ed->ElemMarkedB(5, 2));
  f.ed->MarkAllElemsB();
  // Marking all B covers 5 × 2 = 10 cells.
  EXPECT_EQ(f.ed->NrOfMarkedDataB(), 10);
  f.ed->UnMarkAllElems();
  EXPECT_FALSE(f.ed->IfAnyMarked());
}

TEST(NTabEd, MarkedCellsAreDrawnInTheirColour)
{
  TabEdForm f;
  f.ed->SetElem(2, 2, 888.888);
  f.ed->SetElemMarkedB(2, 2, true);
  // The current cell moves off (2,2) before painting, so the cell is drawn in its mark colour.
  f.Click(1, 4);
  f.ed->Repaint();
  // Grid cell (3,2) is table cell (2,2).
  const TRect r = f.ed->CellRect(3, 2);
  TCanvas& c = *f.ed->ControlBitmap()->Canvas();
  int blue = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      blue += c.Pixels(x, y) == f.ed->ColorMarkedB() ? 1 : 0;
  EXPECT_GT(blue, 5);
}

TEST(NTabEd, PropertyWritersClampAndReport)
{
  TabEdForm f;
  f.ResetCounts();
  f.ed->SetDecPlaces(1, 12);
  f.ed->SetDecPlaces(2, -5);
  f.ed->SetDecPlaces(9, 4);
  EXPECT_EQ(f.ed->DecPlaces(1), 10);
  // Decimals are clamped to -1..10, and a column outside the table is ignored without an event:
  // two setups.
  EXPECT_EQ(f.ed->DecPlaces(2), -1);
  EXPECT_EQ(f.setups, 2);
  f.ed->SetNumWidth(0);
  f.ed->SetNumWidth(21);
  EXPECT_EQ(f.ed->NumWidth(), 1);
  f.ed->SetNumWidth(20);
  EXPECT_EQ(f.ed->NumWidth(), 20);
  // Widths 0 and 21 are refused and 20 is kept; each of the three calls still fires OnChangeSetup,
  // giving 2 + 3 = 5.
  EXPECT_EQ(f.setups, 5);
  f.ed->SetColName(1, std::string(60, 'x'));
  EXPECT_EQ(f.ed->ColName(1).size(), 50u);
  f.ed->SetComment("a\tb\nc");
  // Tabs and line ends are dropped from the comment.
  EXPECT_EQ(f.ed->Comment(), "abc");
  // The name and the comment each fire OnChange.
  EXPECT_EQ(f.changes, 2);
  f.ed->SetColorMarkedA(clLime);
  EXPECT_EQ(f.setups, 6);
  f.ed->SetDefaultColWidth(50);
  // The default width applies to data columns only; the name and attribute columns keep 80 and 32.
  EXPECT_EQ(f.ed->ColWidths(0), 80);
  EXPECT_EQ(f.ed->ColWidths(-1), 32);
  EXPECT_EQ(f.ed->ColWidths(1), 50);
}

TEST(NTabEd, GrowingTakesWidthAndDecimalsOfTheLastColumn)
{
  TabEdForm f;
  f.ed->SetColWidths(3, 77);
  f.ed->SetDecPlaces(3, 5);
  f.ed->SetRowHeight(4, 30);
  f.ResetCounts();
  f.ed->SetNrOfColumns(5);
  f.ed->SetNrOfRows(6);
  // Five columns plus two fixed gives 7; six rows plus the heading gives 7.
  EXPECT_EQ(f.ed->ColCount(), 7);
  EXPECT_EQ(f.ed->RowCount(), 7);
  EXPECT_EQ(f.ed->ColWidths(4), 77);
  EXPECT_EQ(f.ed->ColWidths(5), 77);
  EXPECT_EQ(f.ed->DecPlaces(5), 5);
  // New columns copy the last column's width and decimals, and new rows copy the last row's
  // height.
  EXPECT_EQ(f.ed->RowHeights(6), 30);
  EXPECT_EQ(f.setups, 2);
  EXPECT_EQ(f.changes, 0);

  // The table resized by itself: the grid follows.
  f.ed->DataTable()->Resize(2, 3);
  EXPECT_EQ(f.ed->ColCount(), 4);
  EXPECT_EQ(f.ed->RowCount(), 4);
}

TEST(NTabEd, AttributeColumnAndRowMoveTheWidthsAndHeights)
{
  TabEdForm f;
  f.ed->SetColWidths(1, 41);
  f.ed->SetColWidths(2, 42);
  f.ed->SetColWidths(3, 43);
  // Hiding the attribute column leaves one fixed column, 3 + 1 = 4 grid columns, and a width of 0
  // at index -1.
  f.ed->SetAttribRowVisible(false);
  EXPECT_EQ(f.ed->FixedCols(), 1);
  EXPECT_EQ(f.ed->ColCount(), 4);
  EXPECT_EQ(f.ed->ColWidths(-1), 0);
  // ColWidths takes the table column, so widths stay with their columns whether the attribute
  // column is shown or not.
  EXPECT_EQ(f.ed->ColWidths(1), 41);
  EXPECT_EQ(f.ed->ColWidths(3), 43);
  f.ed->SetAttribRowVisible(true);
  EXPECT_EQ(f.ed->ColWidths(1), 41);
  EXPECT_EQ(f.ed->ColWidths(3), 43);
  EXPECT_EQ(f.ed->ColWidths(-1), 32);

  f.ed->SetRowHeight(0, 33);
  f.ed->SetRowHeight(2, 44);
  f.ed->SetAttribColVisible(true);
  EXPECT_EQ(f.ed->FixedRows(), 2);
  // Showing the attribute row adds a second fixed row: 4 + 2 = 6.
  EXPECT_EQ(f.ed->RowCount(), 6);
  EXPECT_EQ(f.ed->RowHeights(1), 33);
  // Table row 2, set to 44 px, now reads as RowHeights(3); hiding the row brings it back to
  // RowHeights(2).
  EXPECT_EQ(f.ed->RowHeights(3), 44);
  f.ed->SetAttribColVisible(false);
  EXPECT_EQ(f.ed->RowHeights(2), 44);
}

TEST(NTabEd, InsertRemoveAndClear)
{
  TabEdForm f;
  f.ed->SetElem(1, 2, 5);
  f.ed->SetDecPlaces(2, 6);
  // Rows may be inserted at 1..count + 1, so 6 is refused for 4 rows.
  f.ed->InsertRow(6);  // beyond count + 1: nothing
  EXPECT_EQ(f.ed->NrOfRows(), 4);
  f.ed->InsertRow(1);
  EXPECT_EQ(f.ed->NrOfRows(), 5);
  // Inserting at row 1 moves the value from (1,2) down to (1,3).
  EXPECT_EQ(f.ed->Elem(1, 3), 5);
  EXPECT_EQ(f.ed->RowCount(), 6);
  f.ed->InsertColumn(1);
  EXPECT_EQ(f.ed->NrOfColumns(), 4);
  EXPECT_EQ(f.ed->DecPlaces(3), 6);  // decimals travel with their column
  f.ed->RemoveColumn(3);
  // Removing column 3 drops the 6 decimals that had moved there; the old column 3 moves left with
  // the default 3.
  EXPECT_EQ(f.ed->DecPlaces(3), 3);
  EXPECT_EQ(f.ed->ColCount(), 5);

  f.ed->Redimension(2, 1);
  // RemoveRow on the only row is ignored.
  f.ed->RemoveRow(1);  // the last row stays
  EXPECT_EQ(f.ed->NrOfRows(), 1);

  f.ed->SetColName(1, "x");
  f.ed->SetDecPlaces(1, 7);
  // Clear restores default names and decimals but keeps the 2 × 1 size.
  f.ed->Clear();
  EXPECT_EQ(f.ed->ColName(1), "C-1");
  EXPECT_EQ(f.ed->DecPlaces(1), 3);
  EXPECT_EQ(f.ed->NrOfColumns(), 2);
}

TEST(NTabEd, AutoSizesMeasureTheTexts)
{
  TabEdForm f;
  f.ed->SetAttribColVisible(true);
  f.ed->SetElem(2, 4, 123456.5);
  const int narrow = f.ed->AutoColWidth(1, false, 0);
  const int wide = f.ed->AutoColWidth(2, false, 0);
  // With the attribute row shown, table row 4 is the last grid row, and its wide value must count.
  EXPECT_GT(wide, narrow);  // the last row counts, with the attribute row shown
  EXPECT_EQ(f.ed->ColWidths(2), wide);
  f.ed->SetColName(1, "a rather long column name");
  // With the second argument true the long name widens the column.
  EXPECT_GT(f.ed->AutoColWidth(1, true, 0), narrow);
  // A column outside the table gives 8.
  EXPECT_EQ(f.ed->AutoColWidth(7, true, 0), 8);
  const int h = f.ed->AutoRowHeight(2, 3);
  EXPECT_GE(h, 8);
  // AutoRowHeight also stores the height it returns, here in row 3.
  EXPECT_EQ(f.ed->RowHeights(3), h);
}

TEST(NTabEd, SortsCarryStatesNamesAndDecimals)
{
  TNTabEd ed(nullptr);
  ed.Redimension(3, 4);
  const double key[] = {3, 1, 4, 2};
  for (int r = 1; r <= 4; ++r) {
    ed.SetElem(1, r, key[r - 1]);
    ed.SetElem(2, r, 10 * key[r - 1]);
  }
  ed.SetCellState(2, 3, csMissing);  // travels with the 4
  // Sorting rows on column 1 gives 1..4 and moves whole rows: the missing state of the row keyed 4
  // ends in row 4, and R-2 (key 1) ends first.
  ed.SortRows(1, true, 1, 1, 3, 4, true);
  for (int r = 1; r <= 4; ++r)
    EXPECT_EQ(ed.Elem(1, r), r);
  EXPECT_EQ(ed.GetCellState(2, 4), csMissing);
  EXPECT_EQ(ed.RowName(1), "R-2");

  ed.SetDecPlaces(1, 0);
  ed.SetDecPlaces(3, 8);
  ed.SetElem(1, 1, 9);
  ed.SetElem(2, 1, 5);
  ed.SetElem(3, 1, 1);
  // Row 1 holds 9, 5, 1, so sorting the columns brings column 3 first with its name and its 8
  // decimals; column 1's 0 decimals go to position 3.
  ed.SortCols(1, true, 1, 1, 3, 4, true);
  EXPECT_EQ(ed.Elem(1, 1), 1);
  EXPECT_EQ(ed.ColName(1), "C-3");
  EXPECT_EQ(ed.DecPlaces(1), 8);
  EXPECT_EQ(ed.DecPlaces(3), 0);
  EXPECT_EQ(ed.FindColIndex("C-3"), 1);
  // An unknown name gives index 0.
  EXPECT_EQ(ed.FindRowIndex("R-9"), 0);
}

TEST(NTabEd, ABoundTableAndAnotherListenerGoInEitherOrder)
{
  // The table goes first: the editor carries on with a fresh one.
  {
    TabEdForm f;
    auto table = std::make_unique<TDataTable>(nullptr);
    table->Resize(6, 7);
    f.ed->AssignAnotherDataMatrix(table.get());
    // Six table columns plus two fixed gives 8.
    EXPECT_EQ(f.ed->ColCount(), 8);
    table->SetElem(1, 1, 4);
    EXPECT_EQ(f.ed->Elem(1, 1), 4);
    table.reset();
    // With the bound table gone the editor keeps its size on a fresh table and must still accept
    // writes and repaint.
    EXPECT_EQ(f.ed->NrOfColumns(), 6);
    f.ed->SetElem(1, 1, 2);
    f.ed->Repaint();
  }
  // The editor goes first: the table and its other listener go on.
  {
    auto table = std::make_unique<TDataTable>(nullptr);
    int heard = 0;
    TDataTableListener l;
    l.OnChange = [&](TObject*) { ++heard; };
    auto other = table->Subscribe(std::move(l));
    {
      TabEdForm f;
      f.ed->AssignAnotherDataMatrix(table.get());
      f.ResetCounts();
      f.ed->SetElem(1, 1, 3);
      // The editor's own write fires one OnChange.
      EXPECT_EQ(f.changes, 1);
    }
    table->SetElem(1, 1, 5);
    // The other listener hears the write made through the editor and the one made after the editor
    // is gone: two in all.
    EXPECT_EQ(heard, 2);
  }
}

TEST(NTabEd, CopyContentsFromAnotherEditor)
{
  TNTabEd a(nullptr);
  TNTabEd b(nullptr);
  a.Redimension(4, 2);
  a.SetElem(4, 2, 8.5);
  a.SetCellState(3, 1, csUndefined);
  a.SetColName(2, "mass");
  a.SetDecPlaces(4, 1);
  a.SetAttribRowVisible(false);
  a.SetColWidths(2, 99);
  // The copy takes size, values, states, names, decimals, the attribute column setting and column
  // widths.
  b.CopyContentsFrom(&a);
  EXPECT_EQ(b.NrOfColumns(), 4);
  EXPECT_EQ(b.Elem(4, 2), 8.5);
  EXPECT_EQ(b.GetCellState(3, 1), csUndefined);
  EXPECT_EQ(b.ColName(2), "mass");
  EXPECT_EQ(b.DecPlaces(4), 1);
  EXPECT_FALSE(b.AttribRowVisible());
  EXPECT_EQ(b.ColWidths(2), 99);
}

TEST(NTabEd, AMillionRowsJumpAndEditAtTheEnd)
{
  TabEdForm f;
  f.ed->SetOptions(f.ed->Options() | goEditing);
  f.ed->Redimension(3, 1000000);
  // A million rows plus the heading row.
  EXPECT_EQ(f.ed->RowCount(), 1000001);
  f.Click(1, 1);
  f.Key(VK_ESCAPE);
  f.Key(VK_END, ssCtrl);
  EXPECT_EQ(f.ed->Row(), 1000000);
  // Ctrl+End jumps to the last row and the last grid column: 3 + 1 = 4.
  EXPECT_EQ(f.ed->Col(), 4);
  f.Type("2.5\r");
  EXPECT_EQ(f.ed->Elem(3, 1000000), 2.5);
  f.ed->Repaint();
  // The stored 2.5 shows with the default 3 decimals.
  EXPECT_EQ(f.ed->CellText(3, 1000000), "2.500");
}

TEST(NTabEd, OptimizedRowHeightsFollowTheFont)
{
  TabEdForm f;
  f.ed->SetAttribColVisible(true);
  f.ed->SetOptimizeRowHeight(true);
  f.ed->Font()->SetHeight(-20);
  f.ed->Repaint();
  // With a 20 px font, the heading row is expected to be taller than 20 px and every other row to
  // match it.
  const int h = f.ed->RowHeights(0);
  EXPECT_GT(h, 20);
  for (int r = 1; r < f.ed->RowCount(); ++r)
    EXPECT_EQ(f.ed->RowHeights(r), h) << r;
}

TEST(NTabEd, SuppressPaintKeepsThePictureUntilCleared)
{
  TabEdForm f;
  f.ed->Repaint();
  const TRect r = f.ed->CellRect(2, 1);
  const TColor before = f.ed->ControlBitmap()->Canvas()->Pixels(r.Left + 1, r.Top + 1);
  f.ed->SetSuppressPaint(true);
  f.ed->SetColorBackground(clYellow);
  f.ed->Repaint();
  // While painting is suppressed, the new background must not reach the bitmap.
  EXPECT_EQ(f.ed->ControlBitmap()->Canvas()->Pixels(r.Left + 1, r.Top + 1), before);
  f.ed->SetSuppressPaint(false);
  f.ed->Update();
  // After the flag is cleared, Update paints the inner pixel of table cell (1,1) yellow.
  EXPECT_EQ(f.ed->ControlBitmap()->Canvas()->Pixels(r.Left + 1, r.Top + 1), clYellow);
}

TEST(NTabEd, HeadingsOfTheCurrentCellAreHighlighted)
{
  TabEdForm f;
  // Table cell (2,3) is grid cell (3,3).
  f.Click(2, 3);
  f.ed->Repaint();
  // The corner shows the current table cell.
  TCanvas& c = *f.ed->ControlBitmap()->Canvas();
  auto countColour = [&](const TRect& r, TColor colour) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        n += c.Pixels(x, y) == colour ? 1 : 0;
    return n;
  };
  // The column heading (3,0) and the row heading (0,3) of the current cell show the selection
  // colour; the neighbouring heading (2,0) does not.
  EXPECT_GT(countColour(f.ed->CellRect(3, 0), f.ed->ColorSelected()), 3);
  EXPECT_GT(countColour(f.ed->CellRect(0, 3), f.ed->ColorSelected()), 3);
  EXPECT_EQ(countColour(f.ed->CellRect(2, 0), f.ed->ColorSelected()), 0);
  f.Key(VK_RIGHT);
  f.ed->Repaint();
  // After Right, the highlight moves to heading (4,0).
  EXPECT_GT(countColour(f.ed->CellRect(4, 0), f.ed->ColorSelected()), 3);
  EXPECT_EQ(countColour(f.ed->CellRect(3, 0), f.ed->ColorSelected()), 0);
}

TEST(NTabEd, HeadingsAreWholeWhereTheColumnHoldsThem)
{
  TabEdForm f;
  f.ed->SetColName(3, "Attrib");  // not the current column: not bold
  f.ed->Repaint();
  TCanvas& c = *f.ed->ControlBitmap()->Canvas();
  // The ink of a text drawn alone on the heading colour, and that of the cell.
  const auto ink = [](const TCanvas& canvas, const TRect& r, TColor ground) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        n += canvas.Pixels(x, y) != ground ? 1 : 0;
    return n;
  };
  // The headings at grid columns 1 and 4 are expected to show "Attrib": grid column 4 is table
  // column 3, renamed above.
  for (const TGridCoord cell : {TGridCoord{1, 0}, TGridCoord{4, 0}}) {
    const TRect r = f.ed->CellRect(cell.X, cell.Y);
    // The heading colour is sampled just inside the cell's bottom-left corner.
    const TColor ground = c.Pixels(r.Left + 1, r.Bottom - 2);
    TBitmap alone(200, 40);
    TCanvas& a = *alone.Canvas();
    a.Brush()->SetColor(ground);
    a.FillRect(Rect(0, 0, 200, 40));
    a.Font()->Assign(f.ed->Font());
    a.Brush()->SetStyle(bsClear);
    a.TextOut(10, 10, "Attrib");
    const int width = a.TextWidth("Attrib");
    SCOPED_TRACE(cell.X);
    ASSERT_LE(width + 2, r.Right - r.Left) << "the column holds the text";
    // Inside the cell's raised frame.
    EXPECT_EQ(ink(c, Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), ground), ink(a, Rect(0, 0, 200, 40), ground));
  }
}

}  // namespace

/*
 * Exercises the editor's built-in popup menus through TabEdForm. A right press opens the data or
 * heading menu, and the form's hook records each opening and answers it with the next queued
 * choice. The test then checks the table, clipboard, marks, names and the OnChange, OnChangeSetup
 * and OnHeadingChanged counters. A choice must be queued before the press that opens its menu,
 * because the hook pops the front entry at each opening; an empty queue or a nullptr entry closes
 * the menu without picking. Each TabEdForm owns a fresh editor, so state carries over only within
 * one test.
 */
#include "controls/ntabed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ntabed_form.h"
#include "platform/clipbrd.h"

using namespace vrk;
using vrk::test::TabEdForm;

namespace {

TEST(NTabEdMenus, RightPressOnADataCellOpensTheDataMenu)
{
  TabEdForm f;
  // In the default layout there are two fixed columns and the attribute row is visible, so grid
  // column 3 is table column 2.
  const TRect r = f.ed->CellRect(3, 2);
  f.ed->HandleMouseDown(mbRight, 0, r.Left + 5, r.Top + 6);
  ASSERT_EQ(f.opened.size(), 1u);
  EXPECT_EQ(f.opened[0].menu, "PopupDTAction");
  // The menu is expected 10 px right of and 20 px above the press point, in screen coordinates: a
  // press at (Left+5, Top+6) gives (Left+15, Top-14).
  const TPoint expected = f.ed->ClientToScreen(Point(r.Left + 15, r.Top + 6 - 20));
  EXPECT_EQ(f.opened[0].at.X, expected.X);
  EXPECT_EQ(f.opened[0].at.Y, expected.Y);
  // Items(8) is the ninth data item, the edit switch, and it carries a bitmap; items 0 and 3 have
  // submenus.
  TMenuItem* edit = f.ed->DataMenu()->Items()->Items(8);
  EXPECT_EQ(edit->Name(), "DIt9");
  EXPECT_FALSE(edit->Bitmap()->Empty());
  EXPECT_EQ(f.ed->DataMenu()->Items()->Items(0)->Items(3)->Name(), "M1It4");
  EXPECT_EQ(f.ed->DataMenu()->Items()->Items(3)->Items(0)->Name(), "U2It1");
}

TEST(NTabEdMenus, RightClickOnTheOpenEditorOpensTheDataMenuAndKeepsEditing)
{
  TabEdForm f;
  f.ed->SetOptions(f.ed->Options() | goEditing);
  // Two clicks on the same cell must leave an in-place editor open, which the assertion below
  // requires.
  f.Click(2, 2);
  f.Click(2, 2);
  TWinControl* editor = f.ed->InplaceEditor();
  ASSERT_NE(editor, nullptr);
  editor->HandleMouseDown(mbRight, 0, 8, 6);
  editor->HandleMouseUp(mbRight, 0, 8, 6);
  ASSERT_EQ(f.opened.size(), 1u);
  EXPECT_EQ(f.opened[0].menu, "PopupDTAction");
  const TGridCoord cell{f.ed->Col(), f.ed->Row()};
  EXPECT_EQ(f.ed->InplaceEditor(), editor);
  // After the menu closes, arrow keys still go to the editor: it stays open and the grid cursor
  // does not move.
  for (std::uint16_t key : {VK_LEFT, VK_RIGHT}) {
    f.Key(key);
    EXPECT_EQ(f.ed->InplaceEditor(), editor);
    EXPECT_EQ(f.ed->Col(), cell.X);
    EXPECT_EQ(f.ed->Row(), cell.Y);
  }
}

TEST(NTabEdMenus, AssignedPopupMenuOrBlockingKeepTheBuiltInMenusShut)
{
  struct Case {
    const char* name;
    bool assigned;
    bool block;
    bool commentStarts;
  };
  // In both cases no built-in menu (named "Popup…") may open. The corner press at (5,5) starts the
  // comment editor only when an own menu is assigned; blocking suppresses it too.
  for (const Case& k : {Case{"assigned", true, false, true}, Case{"blocked", false, true, false}}) {
    TabEdForm f;
    f.ed->SetOptions(f.ed->Options() | goEditing);
    TPopupMenu own(nullptr);
    if (k.assigned)
      f.ed->SetPopupMenu(&own);
    f.ed->SetBlockInternalPopup(k.block);
    const TRect data = f.ed->CellRect(2, 1);
    f.ed->HandleMouseDown(mbRight, 0, data.Left + 4, data.Top + 4);
    const TRect head = f.ed->CellRect(2, 0);
    f.ed->HandleMouseDown(mbRight, 0, head.Left + 4, head.Top + 4);
    for (const auto& o : f.opened)
      EXPECT_NE(o.menu.substr(0, 5), "Popup") << k.name;
    // The point (5,5) lies in grid cell (0,0), the corner, because column 0 is 80 px wide.
    f.ed->HandleMouseDown(mbRight, 0, 5, 5);
    EXPECT_EQ(f.ed->CommentEditing(), k.commentStarts) << k.name;
    f.ed->SetPopupMenu(nullptr);
    // A left press on the corner ends comment editing before the data cell is tried.
    if (f.ed->CommentEditing())
      f.Press(0, 0);
    f.Click(1, 1);
    // Once the own menu is removed, the in-place editor must still open on the current cell.
    EXPECT_NE(f.ed->InplaceEditor(), nullptr) << k.name;
  }
}

TEST(NTabEdMenus, PasteIsEnabledOnlyAfterACopyAndByItsMaskBit)
{
  TabEdForm f;
  // Items(7) is Paste; ChooseData(7) picks Items(6), Copy.
  TMenuItem* paste = f.ed->DataMenu()->Items()->Items(7);
  f.CloseMenu();
  f.Click(1, 1, mbRight);
  EXPECT_FALSE(paste->Enabled());
  f.ChooseData(7);
  f.Click(1, 1, mbRight);
  EXPECT_TRUE(f.ed->Copied());
  f.CloseMenu();
  f.Click(1, 1, mbRight);
  EXPECT_TRUE(paste->Enabled());
  f.ResetCounts();
  // Bit n of the mask gates Items(n): INT_MAX with bit 7 cleared keeps every item but Paste. The
  // write fires OnChangeSetup once.
  f.ed->SetPopupDMask(2147483647 & ~128);
  EXPECT_EQ(f.setups, 1);
  f.CloseMenu();
  f.Click(1, 1, mbRight);
  EXPECT_FALSE(paste->Enabled());
  f.ed->SetPopupDMask(~(1 << 5));
  // A cleared bit disables its item at once, without the menu being opened.
  EXPECT_FALSE(f.ed->DataMenu()->Items()->Items(5)->Enabled());
}

TEST(NTabEdMenus, CopyWithTheColumnDecimals)
{
  TabEdForm f;
  // With full precision off, copied text uses each column's decimals. Here both columns use 2
  // decimals.
  f.ed->SetClipboardUseFullPrec(false);
  f.ed->SetDecPlaces(1, 2);
  f.ed->SetDecPlaces(2, 2);
  f.ed->SetElem(1, 1, 1);
  f.ed->SetCellState(2, 1, csMissing);
  f.ed->SetElem(1, 2, 3);
  f.ed->SetElem(2, 2, 4);
  // The drag selects the 2 × 2 block of table columns 1..2 and rows 1..2.
  f.Drag(1, 1, 2, 2);
  f.ChooseData(7);
  f.Click(2, 2, mbRight);
  // Each field is preceded by a blank and each row ends with CR LF; the missing cell (2,1) is
  // written as ####.
  EXPECT_EQ(Clipboard().AsText(), " 1.00 ####\r\n 3.00 4.00\r\n");
  // Besides the text, an internal copy keeps the block's shape and cell states for a later Paste.
  EXPECT_EQ(f.ed->ClipboardTable()->NrOfColumns(), 2);
  EXPECT_EQ(f.ed->ClipboardTable()->GetCellState(2, 1), csMissing);
}

TEST(NTabEdMenus, ClipboardRoundTripKeepsFullPrecision)
{
  const double values[] = {0.1, 1.0 / 3, -2.5e-300, 123456789.123456789, 6.02214076e23, -0.0};
  TabEdForm f;
  // Six columns hold one test value each; full precision is on by default.
  f.ed->Redimension(6, 3);
  for (int c = 1; c <= 6; ++c)
    f.ed->SetElem(c, 1, values[c - 1]);
  // Row 1 is copied, then read back into row 2 by Extract (item 10) and into row 3 by Paste (item
  // 8).
  f.Drag(1, 1, 6, 1);
  f.ChooseData(7);
  f.Click(6, 1, mbRight);
  // Read back as text one row below.
  f.Click(1, 2);
  f.ChooseData(10);
  f.Click(1, 2, mbRight);
  // And pasted from the internal copy one row further.
  f.Click(1, 3);
  f.ChooseData(8);
  f.Click(1, 3, mbRight);
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(f.ed->Elem(c, 2), values[c - 1]) << c;
    EXPECT_EQ(f.ed->Elem(c, 3), values[c - 1]) << c;
  }
  // Paste selects the pasted block: grid columns 2..7 of row 3 are table columns 1..6.
  EXPECT_EQ(f.ed->Selection(), (TGridRect{2, 3, 7, 3}));
}

TEST(NTabEdMenus, ExtractSplitsOnBlanksTabsAndEveryLineEnd)
{
  struct Case {
    const char* name;
    const char* text;
  };
  // Lines may end in CR LF, LF or CR, and words may be split by blanks or tabs; a comma is read as
  // the decimal point, so "4,5" gives 4.5.
  for (const Case& k : {Case{"CR LF", "1 2 3\r\n4,5 6"}, Case{"LF", "1 2 3\n4,5 6\n"}, Case{"CR", "1\t2 3\r4,5\t6"},
                        Case{"tabs", "1\t2\t3\r\n4,5\t 6\r\n"}}) {
    TabEdForm f;
    Clipboard().SetAsText(k.text);
    // The second line has only two words, so (3,2) must keep 99: Extract writes only where a word
    // lands.
    f.ed->SetElem(3, 2, 99);
    f.ChooseData(10);
    f.Click(1, 1, mbRight);
    EXPECT_EQ(f.ed->Elem(1, 1), 1) << k.name;
    EXPECT_EQ(f.ed->Elem(2, 1), 2) << k.name;
    EXPECT_EQ(f.ed->Elem(3, 1), 3) << k.name;
    EXPECT_EQ(f.ed->Elem(1, 2), 4.5) << k.name;
    EXPECT_EQ(f.ed->Elem(2, 2), 6) << k.name;
    EXPECT_EQ(f.ed->Elem(3, 2), 99) << k.name;
    // The selection becomes the block that was filled, table columns 1..3 and rows 1..2.
    EXPECT_EQ(f.ed->Selection(), (TGridRect{2, 1, 4, 2})) << k.name;
  }
}

TEST(NTabEdMenus, ExtractedNonNumbersAreMissingAndMarksStay)
{
  TabEdForm f;
  // The clipboard holds "5 #### 8". The cells start with an undefined cell marked A, a cell marked
  // B with extra state bits, and a plain 7.
  f.ed->SetCellState(1, 1, csUndefined | csMarkA);
  f.ed->SetCellState(2, 1, csMarkB | 0x04);
  f.ed->SetElem(3, 1, 7);
  Clipboard().SetAsText("5 #### 8\r\n");
  f.ResetCounts();
  f.ChooseData(10);
  f.Click(1, 1, mbRight);
  // The whole extract fires a single OnChange.
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.ed->Elem(1, 1), 5);
  // A number clears the undefined state and keeps the A mark.
  EXPECT_EQ(f.ed->GetCellState(1, 1), csMarkA);
  // The non-number word makes the cell missing, shown as NAN, while its B mark stays.
  EXPECT_EQ(f.ed->GetCellState(2, 1), csMarkB | csMissing);
  EXPECT_EQ(f.ed->CellText(2, 1), "NAN");
  EXPECT_EQ(f.ed->Elem(3, 1), 8);  // not shifted by the word before

  // Nothing happens without text on the clipboard.
  Clipboard().Clear();
  f.ResetCounts();
  f.ChooseData(10);
  f.Click(1, 1, mbRight);
  EXPECT_EQ(f.changes, 0);
}

TEST(NTabEdMenus, PasteAndExtractBeyondTheTableWriteOnlyInsideIt)
{
  TabEdForm f;
  // Cell (c,r) holds 10c + r, so (1,1) is 11.
  f.ed->Redimension(3, 3);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r)
      f.ed->SetElem(c, r, 10 * c + r);
  // All nine cells are selected and copied.
  f.ed->PopupMenuClickSelAll(nullptr);
  f.ChooseData(7);
  f.Click(1, 1, mbRight);
  f.Click(3, 3);
  f.ChooseData(8);
  f.Click(3, 3, mbRight);
  // Pasting at (3,3) writes only the top-left source value, 11, which fits there; the table does
  // not grow.
  EXPECT_EQ(f.ed->Elem(3, 3), 11);
  EXPECT_EQ(f.ed->NrOfColumns(), 3);
  // Grid cell (4,3) is table cell (3,3), the one cell written.
  EXPECT_EQ(f.ed->Selection(), (TGridRect{4, 3, 4, 3}));

  // Each line has five words, but from (2,3) only columns 2..3 of row 3 exist, so only 1 and 2
  // land.
  Clipboard().SetAsText("1 2 3 4 5\n6 7 8 9 10\n");
  f.Click(2, 3);
  f.ChooseData(10);
  f.Click(2, 3, mbRight);
  EXPECT_EQ(f.ed->Elem(2, 3), 1);
  EXPECT_EQ(f.ed->Elem(3, 3), 2);
  EXPECT_EQ(f.ed->NrOfRows(), 3);
}

TEST(NTabEdMenus, MarkingFiresOnePerCellClearingOnce)
{
  TabEdForm f;
  f.ed->Redimension(5, 4);
  // Five columns times two rows gives ten cells.
  f.Drag(1, 1, 5, 2);  // ten cells
  f.ResetCounts();
  // Data item 1, submenu 1 marks A in the range: one OnChange per cell, ten in all, and one
  // OnChangeSetup.
  f.ChooseData(1, 1);
  f.Click(5, 2, mbRight);
  EXPECT_EQ(f.changes, 10);
  EXPECT_EQ(f.setups, 1);
  EXPECT_EQ(f.ed->NrOfMarkedDataA(), 10);
  f.ResetCounts();
  // Item 6 clears the marks with a single OnChange.
  f.ChooseData(6);
  f.Click(5, 2, mbRight);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.ed->GetCellState(3, 2), 0);
}

// Range, column, row and all (submenus 1..4) of item 1 (mark A) and item 2 (mark B).
TEST(NTabEdMenus, MarkCommandsReachRangeColumnRowOrAll)
{
  struct Case {
    int item, sub;
    int expectA, expectB;
  };
  // Selection: table columns 2..3, row 2 of a 4 x 3 table.
  const Case cases[] = {
      {1, 1, 2, 0}, {1, 2, 6, 0}, {1, 3, 4, 0}, {1, 4, 12, 0}, {2, 1, 0, 2}, {2, 4, 0, 12},
  };
  for (const Case& k : cases) {
    TabEdForm f;
    f.ed->Redimension(4, 3);
    f.Drag(2, 2, 3, 2);
    f.ChooseData(k.item, k.sub);
    f.Click(3, 2, mbRight);
    EXPECT_EQ(f.ed->NrOfMarkedDataA(), k.expectA) << k.item << "." << k.sub;
    EXPECT_EQ(f.ed->NrOfMarkedDataB(), k.expectB) << k.item << "." << k.sub;
  }
  TabEdForm f;
  // The default 3 × 4 table has 12 cells, each now marked A and B.
  f.ed->MarkAllElemsA();
  f.ed->MarkAllElemsB();
  f.Drag(1, 1, 1, 4);
  f.ChooseData(3, 2);  // unmark A in the column
  f.Click(1, 1, mbRight);
  // Unmarking A in column 1 removes its four rows: 12 − 4 = 8.
  EXPECT_EQ(f.ed->NrOfMarkedDataA(), 8);
  f.Click(2, 2);
  f.ChooseData(4, 3);  // unmark B in the row
  f.Click(2, 2, mbRight);
  // Unmarking B in row 2 removes its three columns: 12 − 3 = 9.
  EXPECT_EQ(f.ed->NrOfMarkedDataB(), 9);
  // Item 5 must leave no mark of either kind.
  f.ChooseData(5);
  f.Click(1, 1, mbRight);
  EXPECT_FALSE(f.ed->IfAnyMarked());
}

TEST(NTabEdMenus, ToggleEmptySelectAllAndEditSwitch)
{
  TabEdForm f;
  f.ed->SetCellState(1, 1, csUndefined | csMarkA);
  f.Drag(1, 1, 2, 1);
  // Item 12 toggles emptiness per cell: the undefined cell becomes defined and keeps its A mark,
  // and the defined one becomes undefined.
  f.ChooseData(12);
  f.Click(2, 1, mbRight);
  EXPECT_EQ(f.ed->GetCellState(1, 1), csMarkA);
  EXPECT_EQ(f.ed->GetCellState(2, 1), csUndefined);
  EXPECT_TRUE(f.ed->IsEmpty(2, 1));

  f.ChooseData(11);
  f.Click(1, 1, mbRight);
  // Select all covers grid columns 2..4 and rows 1..4, that is every table cell.
  EXPECT_EQ(f.ed->Selection(), (TGridRect{2, 1, 4, 4}));

  ASSERT_FALSE(f.ed->Options() & goEditing);
  f.ResetCounts();
  // Item 9 switches goEditing on and reports it with one OnChangeSetup.
  f.ChooseData(9);
  f.Click(1, 1, mbRight);
  EXPECT_TRUE(f.ed->Options() & goEditing);
  EXPECT_EQ(f.setups, 1);
}

TEST(NTabEdMenus, EditHeadingStoresNamesAndAttributes)
{
  TabEdForm f;
  // With the attribute column visible there are two fixed rows: grid row 0 holds column names and
  // row 1 their attributes. Grid column 0 holds row names and column 1 their attributes.
  f.ed->SetAttribColVisible(true);
  // Column name: only OnChange.
  f.ChooseHeading(1);
  f.Press(3, 0, mbRight);
  ASSERT_TRUE(f.ed->HeadingEditing());
  // Grid column 3 is table column 2, whose default name is C-2.
  EXPECT_EQ(f.ed->HeadingEditor()->Text(), "C-2");
  const TRect cell = f.ed->CellRect(3, 0);
  // The heading editor sits 30 px right of the cell's left edge and 5 px below it.
  EXPECT_EQ(f.ed->HeadingEditor()->Left(), cell.Left + 30);
  EXPECT_EQ(f.ed->HeadingEditor()->Top(), cell.Bottom + 5);
  f.ResetCounts();
  f.Click(1, 1);  // presses are ignored while a heading is edited
  // The selection stays on grid (2,2), table cell (1,1).
  EXPECT_EQ(f.ed->Selection(), (TGridRect{2, 2, 2, 2}));
  f.ed->HeadingEditor()->SetText("mass");
  f.Type("\r", f.ed->HeadingEditor());
  EXPECT_FALSE(f.ed->HeadingEditing());
  EXPECT_FALSE(f.ed->HeadingEditor()->Visible());
  EXPECT_EQ(f.ed->ColName(2), "mass");
  // A column name fires OnChange only.
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.headings, 0);

  // Row name: OnChange and OnHeadingChanged.
  f.ChooseHeading(1);
  // Grid row 3 is table row 2 here, because two rows are fixed.
  f.Press(0, 3, mbRight);
  f.ed->HeadingEditor()->SetText("sample");
  f.ResetCounts();
  f.Type("\r", f.ed->HeadingEditor());
  EXPECT_EQ(f.ed->RowName(2), "sample");
  EXPECT_EQ(f.changes, 1);
  // A row name also fires OnHeadingChanged.
  EXPECT_EQ(f.headings, 1);

  // Escape changes nothing.
  f.ChooseHeading(1);
  f.Press(0, 3, mbRight);
  f.ed->HeadingEditor()->SetText("other");
  f.Type("\x1b", f.ed->HeadingEditor());
  EXPECT_EQ(f.ed->RowName(2), "sample");

  // Attributes: a number that rounds into 0..255, nothing else.
  struct Case {
    const char* typed;
    int expected;
  };
  // Text is trimmed and a comma is accepted, so " 4,4 " gives 4 and "12.6" rounds to 13. From the
  // second case on 255 is stored, so 300, -1 and x only show that they store no other value.
  for (const Case& k : {Case{"12.6", 13}, Case{"255", 255}, Case{"300", 255}, Case{"-1", 255}, Case{"x", 255},
                        Case{" 4,4 ", 4}}) {
    f.ChooseHeading(1);
    f.Press(3, 1, mbRight);  // column attribute
    f.ed->HeadingEditor()->SetText(k.typed);
    f.Type("\r", f.ed->HeadingEditor());
    EXPECT_EQ(f.ed->ColAttrib(2), k.expected) << k.typed;
    f.ChooseHeading(1);
    // Grid row 4 is table row 3.
    f.Press(1, 4, mbRight);  // row attribute
    f.ed->HeadingEditor()->SetText(k.typed);
    f.Type("\r", f.ed->HeadingEditor());
    EXPECT_EQ(f.ed->RowAttrib(3), k.expected) << k.typed;
  }
}

TEST(NTabEdMenus, ChangePrecisionStepsAndReopensTheMenu)
{
  TabEdForm f;
  struct Case {
    int before, after;
  };
  // Change Precision steps the column's decimals down by one, and from -1 it wraps to 10.
  for (const Case& k : {Case{3, 2}, Case{1, 0}, Case{0, -1}, Case{-1, 10}, Case{10, 9}}) {
    f.ed->SetDecPlaces(2, k.before);
    f.opened.clear();
    // Item 2 is queued for the first opening and a close for the reopened menu.
    f.ChooseHeading(2);
    f.CloseMenu();
    f.ResetCounts();
    f.Press(3, 0, mbRight);
    EXPECT_EQ(f.ed->DecPlaces(2), k.after) << k.before;
    ASSERT_EQ(f.opened.size(), 2u);
    // The menu reopens at the same point; each step gives two OnChangeSetup events.
    EXPECT_EQ(f.opened[1].at.X, f.opened[0].at.X);
    EXPECT_EQ(f.setups, 2);
  }
  // Row headings offer no precision.
  f.CloseMenu();
  f.Press(0, 2, mbRight);
  // Items(1) is Change Precision: disabled on row headings, enabled on column headings.
  EXPECT_FALSE(f.ed->HeadingMenu()->Items()->Items(1)->Enabled());
  f.CloseMenu();
  f.Press(3, 0, mbRight);
  EXPECT_TRUE(f.ed->HeadingMenu()->Items()->Items(1)->Enabled());
}

TEST(NTabEdMenus, CommentIsEditedFromTheCorner)
{
  TabEdForm f;
  f.ed->SetComment("old");
  f.Press(0, 0, mbRight);
  ASSERT_TRUE(f.ed->CommentEditing());
  TMemo* memo = f.ed->CommentEditor();
  EXPECT_TRUE(memo->Visible());
  EXPECT_EQ(memo->Text(), "old");
  // The memo starts right of the name column, is 20 px narrower than the rest of the editor and is
  // 80 px tall.
  EXPECT_EQ(memo->Left(), f.ed->ColWidths(0));
  EXPECT_EQ(memo->Width(), f.ed->Width() - f.ed->ColWidths(0) - 20);
  EXPECT_EQ(memo->Height(), 80);
  memo->SetText("");
  f.ResetCounts();
  // Enter commits the typed text without the line end and fires one OnChange.
  f.Type("new text\r", memo);
  EXPECT_FALSE(f.ed->CommentEditing());
  EXPECT_EQ(f.ed->Comment(), "new text");
  EXPECT_EQ(f.changes, 1);

  // Escape and a press on the corner leave the comment as it was.
  f.Press(0, 0, mbRight);
  f.Type("more", memo);
  f.Type("\x1b", memo);
  EXPECT_EQ(f.ed->Comment(), "new text");
  f.Press(0, 0, mbRight);
  f.Type("more", memo);
  // A left press on the corner also ends editing without storing.
  f.Press(0, 0);
  EXPECT_FALSE(f.ed->CommentEditing());
  EXPECT_EQ(f.ed->Comment(), "new text");

  // With comment editing disallowed, the corner press opens nothing.
  f.ed->SetCommentEditingAllowed(false);
  f.Press(0, 0, mbRight);
  EXPECT_FALSE(f.ed->CommentEditing());
}

TEST(NTabEdMenus, CaptionsAreCutAndSharedBySubmenus)
{
  TNTabEd ed(nullptr);
  EXPECT_EQ(ed.PopupDCaption(10), "Extract from Clipboard");
  EXPECT_EQ(ed.PopupHCaption(2), "Change Precision");
  EXPECT_EQ(ed.PopupMCaption(3), "Row");
  // Data captions exist for items 1..12; index 13 gives an empty string.
  EXPECT_EQ(ed.PopupDCaption(13), "");
  ed.SetPopupDCaption(1, std::string(70, 'a'));
  // Captions are cut to 50 characters.
  EXPECT_EQ(ed.PopupDCaption(1).size(), 50u);
  ed.SetPopupMCaption(1, "Bereich");
  // M caption 1 renames the first entry of the submenu under Items(1) only; the one under Items(2)
  // keeps "Range".
  EXPECT_EQ(ed.DataMenu()->Items()->Items(1)->Items(0)->Caption(), "Bereich");
  EXPECT_EQ(ed.DataMenu()->Items()->Items(2)->Items(0)->Caption(), "Range");
  ed.SetPopupUCaption(4, "Alle");
  EXPECT_EQ(ed.PopupUCaption(4), "Alle");
  EXPECT_EQ(ed.DataMenu()->Items()->Items(3)->Items(3)->Caption(), "Alle");
  ed.SetPopupHCaption(1, "Name");
  EXPECT_EQ(ed.PopupHCaption(1), "Name");
  // A heading mask of 1 keeps only bit 0, so Items(1) is disabled.
  ed.SetPopupHMask(1);
  EXPECT_FALSE(ed.HeadingMenu()->Items()->Items(1)->Enabled());
}

}  // namespace

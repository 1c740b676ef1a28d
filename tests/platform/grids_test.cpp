/*
 * Tests the custom-draw grid through a subclass that answers every edit-text request with "c,r",
 * records each write and each painted cell, and feeds keys, typed characters and clicks into the
 * grid's own handlers. Each test builds a fresh grid, sets its bounds, counts and options, then
 * checks cell geometry, scrolling, the current cell, the selection, in-place editing and painted
 * pixels. The geometry expectations rely on a one-pixel line after every cell: a 50-pixel column
 * that starts at 31 ends at 81, and the next one starts at 82. InplaceEditor is null while no
 * editor is open, so editing tests assert on it before they use it.
 */
#include "platform/grids.h"

#include <gtest/gtest.h>

#include "platform/menus.h"
#include "platform/stdctrls.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace vrk;

namespace {

// A grid whose cells hold "c,r" and that logs what is drawn and written.
class TTestGrid : public TCustomDrawGrid {
public:
  // The handlers capture this, so the grid must outlive any call that fires them.
  explicit TTestGrid(TComponent* owner = nullptr) : TCustomDrawGrid(owner)
  {
    // Serving the text from Text lets tests predict the editor's content, such as "1,1" for the
    // first scrollable cell.
    OnGetEditText = [this](TObject*, int c, int r, std::string& v) { v = Text(c, r); };
    // Writes are appended in order, so a test that compares the whole vector also proves that
    // nothing else was written.
    OnSetEditText = [this](TObject*, int c, int r, const std::string& v) { writes.push_back({c, r, v}); };
    // Every painted cell is recorded, and cells painted with gdSelected are recorded a second
    // time, so tests can count the highlighted cells.
    OnDrawCell = [this](TObject*, int c, int r, const TRect&, TGridDrawState s) {
      drawn.insert({c, r});
      if (s & gdSelected)
        selectedDrawn.insert({c, r});
    };
  }
  struct Write {
    int c, r;
    std::string text;
    // The defaulted equality compares column, row and text, which EXPECT_EQ needs for single
    // writes and for whole vectors.
    friend bool operator==(const Write&, const Write&) = default;
  };
  static std::string Text(int c, int r) { return std::to_string(c) + "," + std::to_string(r); }
  std::vector<Write> writes;
  std::set<std::pair<int, int>> drawn;
  std::set<std::pair<int, int>> selectedDrawn;
  // GetPickListItems hands these items to any pick list, and GetEditStyle returns style for every
  // cell.
  std::vector<std::string> pick;
  TEditStyle style = esSimple;

  void PaintNow()
  {
    // Clearing first makes both sets describe this repaint alone.
    drawn.clear();
    selectedDrawn.clear();
    Repaint();
  }
  void Key(std::uint16_t key, TShiftState shift = 0) { HandleKeyDown(key, shift); }
  void Type(const std::string& text)
  {
    for (char ch : text) {
      // Going through unsigned char keeps bytes above 127 from turning into negative code points.
      char32_t k = static_cast<unsigned char>(ch);
      // The target is chosen again for each character because the first key press can open the
      // editor: in "42" the 4 goes to the grid and the 2 reaches the editor.
      TWinControl* target = InplaceEditor() ? InplaceEditor() : this;
      target->HandleKeyPress(k);
    }
  }
  void EditorKey(std::uint16_t key)
  {
    // ASSERT_NE in a void helper ends only the helper, not the calling test.
    ASSERT_NE(InplaceEditor(), nullptr);
    InplaceEditor()->HandleKeyDown(key, 0);
  }
  void Click(int c, int r, TShiftState shift = 0)
  {
    const TRect rc = CellRect(c, r);
    // Two pixels in from the top-left corner lies inside the cell, clear of the grid line.
    HandleMouseDown(mbLeft, shift, rc.Left + 2, rc.Top + 2);
    HandleMouseUp(mbLeft, shift, rc.Left + 2, rc.Top + 2);
  }

protected:
  TEditStyle GetEditStyle(int, int) override { return style; }
  void GetPickListItems(int, int, TStringList& items) override
  {
    for (const auto& s : pick)
      items.Add(s);
  }
};

TEST(Grid, NewGridHasFiveByFiveCellsWithOneFixedRowAndColumn)
{
  TTestGrid g;
  EXPECT_EQ(g.ColCount(), 5);
  EXPECT_EQ(g.RowCount(), 5);
  EXPECT_EQ(g.FixedCols(), 1);
  EXPECT_EQ(g.FixedRows(), 1);
  EXPECT_EQ(g.Col(), 1);
  EXPECT_EQ(g.Row(), 1);
  // The selection starts as the single current cell.
  EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 1, 1}));
}

TEST(Grid, CellGeometryFollowsWidthsHeightsAndScrolling)
{
  TTestGrid g;
  g.SetBounds(0, 0, 400, 300);
  g.SetScrollBars(ssNone);
  g.SetColCount(6);
  g.SetRowCount(100);
  g.SetDefaultColWidth(50);
  g.SetDefaultRowHeight(20);
  g.SetColWidths(0, 30);
  g.SetRowHeights(3, 40);
  // Each cell is followed by a one-pixel line.
  EXPECT_EQ(g.CellRect(0, 0), Rect(0, 0, 30, 20));
  // Column 1 starts after column 0's 30 pixels plus the line (31) and ends 50 later (81); row 1
  // starts at 20 + 1 = 21.
  EXPECT_EQ(g.CellRect(1, 1), Rect(31, 21, 81, 41));
  // Rows 1 and 2 occupy 21-41 and 42-62, so row 3 starts at 63 and, being 40 tall, ends at 103.
  EXPECT_EQ(g.CellRect(2, 3), Rect(82, 63, 132, 103));
  EXPECT_EQ(g.CellRect(2, 4), Rect(82, 104, 132, 124));

  struct Case {
    int x, y, col, row;
  };
  // The line pixel after a cell maps to that cell: (30, 20) is in cell (0, 0) and y = 103 is in
  // row 3. x = 399 lies past the last of the six columns, so the column is -1.
  for (const Case& c : {Case{0, 0, 0, 0}, Case{30, 20, 0, 0}, Case{31, 21, 1, 1}, Case{100, 102, 2, 3},
                        Case{100, 103, 2, 3}, Case{100, 104, 2, 4}, Case{399, 10, -1, 0}}) {
    int col = 0;
    int row = 0;
    g.MouseToCell(c.x, c.y, col, row);
    EXPECT_EQ(col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }

  // Row 10 becomes the first scrollable row on screen and takes the place row 1 had, while rows 1
  // to 9 are no longer shown.
  g.SetTopRow(10);
  EXPECT_EQ(g.CellRect(1, 5), Rect(0, 0, 0, 0));  // scrolled away
  EXPECT_EQ(g.CellRect(1, 10), Rect(31, 21, 81, 41));
  EXPECT_EQ(g.MouseCoord(40, 25), (TGridCoord{1, 10}));
  EXPECT_EQ(g.CellRect(1, 0), Rect(31, 0, 81, 20));  // fixed rows stay
}

TEST(Grid, TopRowIsClampedSoThatTheLastRowEndsTheView)
{
  TTestGrid g;
  // Each 20-pixel row plus its line takes 21 pixels, so 211 pixels hold 10 rows, and with one of
  // them fixed that leaves 9 scrollable rows.
  g.SetBounds(0, 0, 200, 21 * 10 + 1);
  g.SetScrollBars(ssNone);
  g.SetDefaultRowHeight(20);
  g.SetRowCount(50);
  EXPECT_EQ(g.VisibleRowCount(), 9);
  g.SetTopRow(1000);
  // 1000 is clamped to 41, so rows 41 to 49 fill the view; -3 is clamped to 1, the first row that
  // is not fixed.
  EXPECT_EQ(g.TopRow(), 50 - 9);
  g.SetTopRow(-3);
  EXPECT_EQ(g.TopRow(), 1);
}

TEST(Grid, MillionRowsPaintOnlyTheVisibleCellsAndFindRowsByPixel)
{
  TTestGrid g;
  g.SetBounds(0, 0, 300, 200);
  g.SetRowCount(1000001);
  g.SetRowHeights(500000, 50);  // one row of its own height: prefix sums and search
  // Making the last row current scrolls it into view, which the next checks confirm.
  g.SetRow(1000000);
  EXPECT_EQ(g.Row(), 1000000);
  const TRect last = g.CellRect(1, 1000000);
  EXPECT_FALSE(IsRectEmpty(last));
  EXPECT_LE(last.Bottom, g.GridArea().Bottom);
  EXPECT_EQ(g.MouseCoord(last.Left + 1, last.Top + 1), (TGridCoord{1, 1000000}));
  g.PaintNow();
  // A million rows must not all be painted, only those in view plus the fixed row and column.
  EXPECT_LT(g.drawn.size(), 100u);
  EXPECT_TRUE(g.drawn.count({1, 1000000}));
  EXPECT_TRUE(g.drawn.count({0, 0}));

  // With row 499999 on top, the taller row 500000 is in view, and the row after it must still be
  // found from its pixel.
  g.SetTopRow(499999);
  EXPECT_EQ(g.CellRect(1, 500000).Bottom - g.CellRect(1, 500000).Top, 50);
  EXPECT_EQ(g.MouseCoord(70, g.CellRect(1, 500001).Top + 1).Y, 500001);
}

TEST(Grid, KeysMoveTheCurrentCell)
{
  struct Case {
    const char* name;
    std::uint16_t key;
    TShiftState shift;
    int col, row;
  };
  // Home and End go to column 1 or 9 and, with Ctrl, also to row 1 or 99. Page Down moves 9 rows
  // from row 2 to row 11, and Page Up from row 2 stops at row 1.
  const Case cases[] = {
      {"down", VK_DOWN, 0, 2, 3},         {"up", VK_UP, 0, 2, 1},
      {"left", VK_LEFT, 0, 1, 2},         {"right", VK_RIGHT, 0, 3, 2},
      {"home", VK_HOME, 0, 1, 2},         {"end", VK_END, 0, 9, 2},
      {"ctrl home", VK_HOME, ssCtrl, 1, 1}, {"ctrl end", VK_END, ssCtrl, 9, 99},
      {"page down", VK_NEXT, 0, 2, 2 + 9}, {"page up", VK_PRIOR, 0, 2, 1},
  };
  for (const Case& c : cases) {
    TTestGrid g;
    // Rows of 24 plus the line take 25 pixels, so 251 pixels give 10 rows, 9 of them scrollable.
    g.SetBounds(0, 0, 800, 25 * 10 + 1);
    g.SetScrollBars(ssNone);
    g.SetDefaultRowHeight(24);
    g.SetColCount(10);
    g.SetRowCount(100);
    g.SetCol(2);
    g.SetRow(2);
    ASSERT_EQ(g.VisibleRowCount(), 9);
    g.Key(c.key, c.shift);
    EXPECT_EQ(g.Col(), c.col) << c.name;
    EXPECT_EQ(g.Row(), c.row) << c.name;
  }
}

TEST(Grid, TabWalksTheCellsOnlyWithTabOption)
{
  TTestGrid g;
  g.SetColCount(3);
  g.SetCol(2);
  std::uint16_t key = VK_TAB;
  g.HandleKeyDown(key, 0);
  EXPECT_EQ(g.Col(), 2);  // without goTabs the Tab is the form's
  g.SetOptions(g.Options() | goTabs);
  // In three columns, Tab from the last column (2) wraps to column 1 of the next row, since column
  // 0 is fixed.
  g.Key(VK_TAB);
  EXPECT_EQ(g.Col(), 1);
  EXPECT_EQ(g.Row(), 2);  // wrapped to the next row
  // Shift+Tab from column 1 wraps back to the last column of the row above.
  g.Key(VK_TAB, ssShift);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.Row(), 1);
}

TEST(Grid, ShiftAndDragExtendTheSelection)
{
  TTestGrid g;
  g.SetBounds(0, 0, 400, 300);
  g.Click(1, 1);
  // Shift+arrows extend from the clicked anchor at (1, 1); a plain click afterwards collapses the
  // selection again.
  g.Key(VK_DOWN, ssShift);
  g.Key(VK_RIGHT, ssShift);
  EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 2, 2}));
  g.Click(3, 3, ssShift);
  EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 3, 3}));
  g.Click(2, 2);
  EXPECT_EQ(g.Selection(), (TGridRect{2, 2, 2, 2}));

  const TRect from = g.CellRect(3, 1);
  const TRect to = g.CellRect(1, 3);
  // Dragging up and to the left still gives the range from (1, 1) to (3, 3).
  g.HandleMouseDown(mbLeft, 0, from.Left + 3, from.Top + 3);
  g.HandleMouseMove(ssLeft, to.Left + 3, to.Top + 3);
  g.HandleMouseUp(mbLeft, 0, to.Left + 3, to.Top + 3);
  EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 3, 3}));
  g.PaintNow();
  // The range holds 3 x 3 = 9 cells, so one of them is not painted as selected.
  EXPECT_EQ(g.selectedDrawn.size(), 8u);  // the current cell shows as focused, not selected

  // Without goRangeSelect, a Shift-click only moves the current cell.
  g.SetOptions(g.Options() & ~goRangeSelect);
  g.Click(1, 1);
  g.Click(3, 3, ssShift);
  EXPECT_EQ(g.Selection(), (TGridRect{3, 3, 3, 3}));
}

TEST(Grid, SelectCellCanRefuseACell)
{
  TTestGrid g;
  // Refusing column 2 stops Right at column 1, but SetCol can jump past it to column 3.
  g.OnSelectCell = [](TObject*, int c, int, bool& can) { can = c != 2; };
  g.Key(VK_RIGHT);
  EXPECT_EQ(g.Col(), 1);
  g.SetCol(3);
  EXPECT_EQ(g.Col(), 3);
}

TEST(Grid, DraggingAColumnLineResizesTheColumn)
{
  TTestGrid g;
  g.SetBounds(0, 0, 400, 200);
  g.SetOptions(g.Options() | goColSizing);
  const TRect head = g.CellRect(1, 0);
  // Hovering over a header cell's right edge shows the split cursor before any button is pressed.
  g.HandleMouseMove(0, head.Right, 5);
  EXPECT_EQ(g.Cursor(), crHSplit);
  g.HandleMouseDown(mbLeft, 0, head.Right, 5);
  g.HandleMouseMove(ssLeft, head.Right + 30, 5);
  g.HandleMouseUp(mbLeft, 0, head.Right + 30, 5);
  // The column's default width of 64 grows by the 30 pixels of the drag.
  EXPECT_EQ(g.ColWidths(1), 64 + 30);
  EXPECT_EQ(g.Col(), 1);  // sizing selects nothing

  // Without the option the same drag is a press on a fixed cell.
  g.SetOptions(g.Options() & ~goColSizing);
  g.HandleMouseDown(mbLeft, 0, g.CellRect(1, 0).Right, 5);
  g.HandleMouseMove(ssLeft, 10, 5);
  g.HandleMouseUp(mbLeft, 0, 10, 5);
  // The width stays at 94, the size left by the earlier drag.
  EXPECT_EQ(g.ColWidths(1), 94);
}

TEST(Grid, DraggingARowLineResizesTheRowAndDoubleClickEdits)
{
  TTestGrid g;
  g.SetBounds(0, 0, 400, 300);
  g.SetOptions(g.Options() | goRowSizing | goEditing);
  const TRect head = g.CellRect(0, 2);
  g.HandleMouseDown(mbLeft, 0, 5, head.Bottom);
  g.HandleMouseMove(ssLeft, 5, head.Bottom + 16);
  g.HandleMouseUp(mbLeft, 0, 5, head.Bottom + 16);
  // The default row height of 24 grows by 16, and the next row starts 40 + 1 pixels below this
  // one.
  EXPECT_EQ(g.RowHeights(2), 24 + 16);
  EXPECT_EQ(g.CellRect(1, 3).Top, head.Top + 40 + 1);

  const TRect cell = g.CellRect(2, 2);
  g.HandleMouseDown(mbLeft, 0, cell.Left + 3, cell.Top + 3);
  g.HandleMouseUp(mbLeft, 0, cell.Left + 3, cell.Top + 3);
  // A single click only makes (2, 2) current; the double-click after it opens the editor with that
  // cell's text.
  EXPECT_EQ(g.InplaceEditor(), nullptr);
  g.HandleDblClick(mbLeft, 0, cell.Left + 3, cell.Top + 3);
  ASSERT_NE(g.InplaceEditor(), nullptr);
  EXPECT_EQ(g.EditorText(), "2,2");
}

TEST(Grid, TabInTheEditorKeepsTheTextAndMovesOn)
{
  TTestGrid g;
  g.SetOptions(g.Options() | goEditing | goTabs);
  // Typing opens the editor on (1, 1), and Tab both writes "8" and moves to column 2.
  g.Type("8");
  g.EditorKey(VK_TAB);
  EXPECT_EQ(g.InplaceEditor(), nullptr);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.writes, (std::vector<TTestGrid::Write>{{1, 1, "8"}}));
}

TEST(Grid, ScrollBarsAppearWhenNeededAndScrollTheGrid)
{
  TTestGrid g;
  g.SetBounds(0, 0, 300, 200);
  g.SetDefaultColWidth(50);
  EXPECT_FALSE(g.VertScrollBar()->Visible());
  g.SetRowCount(200);
  ASSERT_TRUE(g.VertScrollBar()->Visible());
  EXPECT_FALSE(g.HorzScrollBar()->Visible());
  // The vertical bar takes 16 pixels from the width of the grid area.
  EXPECT_EQ(g.GridArea().Right, 300 - 16);
  // Setting the bar's position scrolls the grid, and moving the current row keeps the position
  // equal to TopRow.
  g.VertScrollBar()->SetPosition(50);
  EXPECT_EQ(g.TopRow(), 50);
  g.SetRow(150);
  EXPECT_EQ(g.VertScrollBar()->Position(), g.TopRow());
  EXPECT_TRUE(g.HandleMouseWheel(0, -120, 10, 10));
  EXPECT_EQ(g.TopRow(), g.VertScrollBar()->Position());
  // Thirty columns of 50 pixels are wider than 300, so a horizontal bar appears as well.
  g.SetColCount(30);
  EXPECT_TRUE(g.HorzScrollBar()->Visible());
  g.SetScrollBars(ssNone);
  EXPECT_FALSE(g.VertScrollBar()->Visible());
}

TEST(Grid, EditorWritesBackOnlyAChangedText)
{
  TTestGrid g;
  g.SetBounds(0, 0, 400, 300);
  g.SetOptions(g.Options() | goEditing);

  // Opening and leaving a cell writes nothing.
  g.Key(VK_F2);
  ASSERT_NE(g.InplaceEditor(), nullptr);
  EXPECT_EQ(g.EditorText(), "1,1");
  // The text is unchanged, so closing the editor by moving down writes nothing.
  g.EditorKey(VK_DOWN);
  EXPECT_EQ(g.InplaceEditor(), nullptr);
  EXPECT_EQ(g.Row(), 2);
  EXPECT_TRUE(g.writes.empty());

  // Typing opens the editor with the typed text; Enter keeps it.
  g.Type("42");
  EXPECT_EQ(g.EditorText(), "42");
  // A carriage return passed through Type acts as Enter and writes to (1, 2), the current cell
  // after moving down.
  g.Type("\r");
  EXPECT_EQ(g.InplaceEditor(), nullptr);
  EXPECT_EQ(g.writes, (std::vector<TTestGrid::Write>{{1, 2, "42"}}));

  // Escape throws the typing away.
  g.Type("7");
  g.EditorKey(VK_ESCAPE);
  EXPECT_EQ(g.InplaceEditor(), nullptr);
  EXPECT_EQ(g.writes.size(), 1u);

  // A click elsewhere keeps the text of the open editor.
  g.Type("9");
  // The click writes "9" to (1, 2) before (3, 3) becomes current.
  g.Click(3, 3);
  EXPECT_EQ(g.writes.back(), (TTestGrid::Write{1, 2, "9"}));
  EXPECT_EQ(g.Col(), 3);

  // A click on the current cell opens the editor.
  g.Click(3, 3);
  EXPECT_NE(g.InplaceEditor(), nullptr);
  const TRect r = g.CellRect(3, 3);
  EXPECT_EQ(g.InplaceEditor()->BoundsRect(), r);
}

TEST(Grid, RightClickOnTheEditorOffersTheGridsMenuAndKeepsEditing)
{
  for (TEditStyle style : {esSimple, esPickList}) {
    SCOPED_TRACE(style == esSimple ? "simple" : "pick list");
    TTestGrid g;
    g.style = style;
    g.SetBounds(0, 0, 400, 300);
    g.SetOptions(g.Options() | goEditing);
    TPopupMenu menu(nullptr);
    g.SetPopupMenu(&menu);
    std::vector<TPoint> shown;
    // The handler replaces the shown menu with a recorder of which menu appeared and where on
    // screen.
    SetPopupMenuHandler([&](TPopupMenu* m, int x, int y) {
      EXPECT_EQ(m, &menu);
      shown.push_back(Point(x, y));
    });
    g.Key(VK_F2);
    TWinControl* editor = g.InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->HandleMouseDown(mbRight, 0, 6, 5);
    editor->HandleMouseUp(mbRight, 0, 6, 5);
    SetPopupMenuHandler(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    // The menu appears at the click point in screen coordinates, converted from the editor's
    // client coordinates.
    const TPoint expected = editor->ClientToScreen(Point(6, 5));
    EXPECT_EQ(shown[0].X, expected.X);
    EXPECT_EQ(shown[0].Y, expected.Y);
    // Still editing the same cell: the arrow keys belong to the editor.
    EXPECT_EQ(g.InplaceEditor(), editor);
    // The arrow key goes to the editor and does not move the grid's current cell.
    std::uint16_t left = VK_LEFT;
    editor->HandleKeyDown(left, 0);
    EXPECT_EQ(g.InplaceEditor(), editor);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
  }
}

TEST(Grid, EditorShowsTheStartOfALongNumber)
{
  TTestGrid g;
  g.SetBounds(0, 0, 400, 300);
  g.SetOptions(g.Options() | goEditing);
  g.OnGetEditText = [](TObject*, int, int, std::string& v) { v = "5.999989333341867"; };
  g.Key(VK_F2);
  ASSERT_NE(g.SimpleEditor(), nullptr);
  TInplaceEdit& editor = *g.SimpleEditor();
  ASSERT_LT(editor.Width(), editor.Canvas()->TextWidth("5.999989333341867"));
  EXPECT_EQ(editor.SelLength(), 17);  // all of it selected, to be typed over
  // The same text in an edit of the same size scrolled to its start.
  TEdit start(nullptr);
  start.SetBorderStyle(bsNone);
  start.SetBounds(0, 0, editor.Width(), editor.Height());
  start.SetFont(editor.Font());
  start.SetColor(editor.Color());
  start.SetText("5.999989333341867");
  start.SetSelStart(0);
  // The control is repainted first, then every pixel is read row by row.
  const auto picture = [](TControl& c) {
    c.Repaint();
    std::vector<TColor> pixels;
    const TCanvas& canvas = *c.ControlBitmap()->Canvas();
    for (int y = 0; y < c.Height(); ++y)
      for (int x = 0; x < c.Width(); ++x)
        pixels.push_back(canvas.Pixels(x, y));
    return pixels;
  };
  EXPECT_EQ(picture(editor), picture(start));
  // The view follows the caret to the end and back.
  std::uint16_t end = VK_END;
  // End scrolls the view to the end of the text, so the pictures differ until Home brings it back.
  editor.HandleKeyDown(end, 0);
  EXPECT_NE(picture(editor), picture(start));
  std::uint16_t home = VK_HOME;
  editor.HandleKeyDown(home, 0);
  EXPECT_EQ(picture(editor), picture(start));
}

TEST(Grid, EditorOpensOnlyWithEditingAndAcceptedKeys)
{
  TTestGrid g;
  // Without goEditing, typing opens no editor.
  g.Type("5");
  EXPECT_EQ(g.InplaceEditor(), nullptr);
  // goAlwaysShowEditor opens an editor at once, and it moves along with the current cell.
  g.SetOptions(g.Options() | goEditing | goAlwaysShowEditor);
  EXPECT_NE(g.InplaceEditor(), nullptr);
  g.Key(VK_DOWN);
  EXPECT_NE(g.InplaceEditor(), nullptr);  // follows the current cell
  EXPECT_EQ(g.EditorText(), "1,2");
  g.SetOptions(g.Options() & ~goEditing);
  EXPECT_EQ(g.InplaceEditor(), nullptr);
}

TEST(Grid, PickListChoiceSettlesTheCell)
{
  TTestGrid g;
  g.SetOptions(g.Options() | goEditing);
  g.style = esPickList;
  g.pick = {"low", "mid", "high"};
  g.Key(VK_F2);
  auto* list = g.PickListEditor();
  ASSERT_EQ(g.InplaceEditor(), list);
  list->SetDroppedDown(true);
  EXPECT_EQ(list->Items()->Count(), 3);
  std::uint16_t down = VK_DOWN;
  // Down and then Enter in the drop-down list write "low", the first item, and close the editor.
  list->DropDownList()->HandleKeyDown(down, 0);
  std::uint16_t enter = VK_RETURN;
  list->DropDownList()->HandleKeyDown(enter, 0);
  EXPECT_EQ(g.InplaceEditor(), nullptr);
  ASSERT_EQ(g.writes.size(), 1u);
  EXPECT_EQ(g.writes[0].text, "low");
}

TEST(Grid, PaintShowsSelectionAndFixedColours)
{
  TTestGrid g;
  g.SetBounds(0, 0, 300, 150);
  g.SetSelection({1, 1, 2, 2});
  g.PaintNow();
  TCanvas* c = g.ControlBitmap()->Canvas();
  // Samples are taken 5 pixels inside each cell. (2, 2) is selected but not current, so it shows
  // the highlight colour, and plain.Right is the line pixel after the cell.
  const TRect fixed = g.CellRect(0, 1);
  const TRect sel = g.CellRect(2, 2);
  const TRect plain = g.CellRect(3, 3);
  EXPECT_EQ(c->Pixels(fixed.Left + 5, fixed.Top + 5), ColorToRGB(clBtnFace));
  EXPECT_EQ(c->Pixels(sel.Left + 5, sel.Top + 5), ColorToRGB(clHighlight));
  EXPECT_EQ(c->Pixels(plain.Left + 5, plain.Top + 5), ColorToRGB(clWindow));
  EXPECT_EQ(c->Pixels(plain.Right, plain.Top + 5), ColorToRGB(clSilver));  // grid line
}

TEST(Grid, ShrinkingTheGridKeepsTheCurrentCellInside)
{
  TTestGrid g;
  g.SetColCount(10);
  g.SetRowCount(10);
  g.SetSelection({8, 8, 9, 9});
  // The current cell and selection at (8, 8)-(9, 9) are clamped to the new last column 3 and last
  // row 2, and the range collapses to that one cell.
  g.SetColCount(4);
  g.SetRowCount(3);
  EXPECT_EQ(g.Col(), 3);
  EXPECT_EQ(g.Row(), 2);
  EXPECT_EQ(g.Selection(), (TGridRect{3, 2, 3, 2}));
}

}  // namespace

/*
 * Tests for TReportListView, a grid of report rows, driven through a fixture that fills a
 * 3-column, 8-row view and turns data cells into pixel positions with CellRect. Clicks are sent as
 * a press followed by a release. Painting is checked by repainting and reading pixels from the
 * control bitmap, and selection is checked by scanning GetRowSelect row by row. Data rows and
 * columns are 1-based in GetElem, SetElem and MouseCell. CellRect takes a 0-based grid column and
 * a grid row counted from the top header, so the helpers add the header rows. Other tests cover
 * sorting, check boxes, in-place editing with masks, column widths, loading from XML and Assign.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/replist.h"
#include "platform/clipbrd.h"
#include "platform/sysutils.h"

using namespace vrk;

namespace {

// A view of 3 columns and 8 rows on a 400 x 300 area.
struct ViewFixture {
  // Each test builds its own fixture, so every test starts from a freshly filled grid of 3 columns
  // and 8 rows.
  TReportListView v{nullptr};
  ViewFixture()
  {
    v.SetBounds(0, 0, 400, 300);
    v.SetNrCols(3);
    v.SetNrRows(8);
    // The names are out of alphabetical order, so sorting on column 1 moves rows: row 1 is
    // "hotel", row 2 "alpha" and row 3 "golf". Column 2 keeps each record's first row number as
    // text, and column 3 stays empty.
    const char* names[] = {"hotel", "alpha", "golf", "bravo", "echo", "delta", "charlie", "foxtrot"};
    for (int r = 1; r <= 8; ++r) {
      v.SetElem(1, r, names[r - 1]);
      v.SetElem(2, r, IntToStr(r));
    }
  }
  // Centre of the cell of data column c, data row r (-1: column header).
  TPoint At(int c, int r) const
  {
    // Data column c maps to grid column c - 1, and data row r to grid row heads + r - 1. With the
    // one default header row, data row 1 is grid row 1 and r = -1 gives grid row 0. When the
    // common header is also shown, heads is 2 and -1 gives grid row 1, the column header row under
    // it.
    const int heads = v.CountHeadRows();
    const TRect cell = v.CellRect(c - 1, r < 0 ? heads - 1 : heads + r - 1);
    return {(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2};
  }
  void Click(int c, int r, TShiftState shift = 0)
  {
    const TPoint p = At(c, r);
    // The press carries ssLeft because the button is down; the release carries only the extra
    // keys.
    v.HandleMouseDown(mbLeft, ssLeft | shift, p.X, p.Y);
    v.HandleMouseUp(mbLeft, shift, p.X, p.Y);
  }
  TColor Pixel(int x, int y)
  {
    // The repaint comes first, so the pixel shows every setting changed since the last read.
    v.Repaint();
    return v.ControlBitmap()->Canvas()->Pixels(x, y);
  }
  std::vector<int> Selected() const
  {
    // Rows are scanned in ascending order, so the result compares directly with sorted expected
    // lists.
    std::vector<int> rows;
    for (int r = 1; r <= v.NrOfRows(); ++r)
      if (v.GetRowSelect(r))
        rows.push_back(r);
    return rows;
  }
};

// Before any rows are set, a view has 5 columns named "C-n" and 4 data rows under one fixed header
// row. It uses row select mode 1, and its shading alternates from the first data row.
TEST(ReportListView, NewViewHasFiveColumnsFourRowsAndShadedFirstBand)
{
  TReportListView v(nullptr);
  v.SetBounds(0, 0, 400, 200);
  EXPECT_EQ(v.NrOfColumns(), 5);
  EXPECT_EQ(v.NrOfRows(), 4);
  EXPECT_EQ(v.GetColName(5), "C-5");
  EXPECT_EQ(v.FixedCols(), 0);
  EXPECT_EQ(v.FixedRows(), 1);
  EXPECT_FALSE(v.DefaultDrawing());
  EXPECT_EQ(v.RowSelectMode(), 1);
  EXPECT_EQ(v.ColorText(), 0x002000);
  EXPECT_EQ(v.ColorBkgdShaded(), 0xF0E0D0);
  EXPECT_TRUE(v.Options() & goRowSelect);
  EXPECT_FALSE(v.Options() & goVertLine);
  v.Repaint();
  TCanvas& c = *v.ControlBitmap()->Canvas();
  const TRect r1 = v.CellRect(0, 1), r2 = v.CellRect(0, 2), r3 = v.CellRect(0, 3);
  // Samples are taken 3 pixels in from the right and 2 up from the bottom of each cell, away from
  // the text at the left. Grid rows 1 and 3 read shaded and row 2 normal.
  EXPECT_EQ(c.Pixels(r1.Right - 3, r1.Bottom - 2), v.ColorBkgdShaded());
  EXPECT_EQ(c.Pixels(r2.Right - 3, r2.Bottom - 2), v.ColorBkgdNormal());
  EXPECT_EQ(c.Pixels(r3.Right - 3, r3.Bottom - 2), v.ColorBkgdShaded());
}

TEST(ReportListView, BandsFollowTheRowPattern)
{
  ViewFixture f;
  // Pattern 2 shades rows in bands of two, so rows 1 and 2 are shaded and row 3 is normal.
  // CellRect(2, r) is the third column of grid row r, which with one header row is data row r.
  // After pattern 0 the highlighted row reads ColorHigh.
  f.v.SetRowColPattern(2);
  auto bg = [&](int r) {
    const TRect cell = f.v.CellRect(2, r);
    return f.Pixel(cell.Right - 3, cell.Bottom - 2);
  };
  EXPECT_EQ(bg(1), f.v.ColorBkgdShaded());
  EXPECT_EQ(bg(2), f.v.ColorBkgdShaded());
  EXPECT_EQ(bg(3), f.v.ColorBkgdNormal());
  f.v.SetRowColPattern(0);
  EXPECT_EQ(bg(1), f.v.ColorBkgdNormal());
  f.v.SetHighLightRow(3);
  EXPECT_EQ(bg(3), f.v.ColorHigh());
}

TEST(ReportListView, HeaderClicksSortAlternatelyAndKeepTheRecordSelected)
{
  ViewFixture f;
  f.Click(1, 3);  // "golf"
  ASSERT_EQ(f.Selected(), std::vector<int>{3});
  // The first header click sorts column 1 with GetSortOrder false, which puts "hotel" first. The
  // selection follows the "golf" record to its new row.
  f.Click(1, -1);
  EXPECT_EQ(f.v.GetSortColumn(), 1);
  EXPECT_FALSE(f.v.GetSortOrder());
  EXPECT_EQ(f.v.GetElem(1, 1), "hotel");
  EXPECT_EQ(f.v.GetElem(1, f.Selected().at(0)), "golf");
  // Row() is a grid row; subtracting the header rows and adding 1 turns it into a data row, which
  // must hold "golf" too.
  EXPECT_EQ(f.v.GetElem(1, f.v.Row() - f.v.CountHeadRows() + 1), "golf");
  // Every header click flips the order, whichever column it hits. Column 2 now sorts with
  // GetSortOrder true, and its text "1" puts "hotel" first again.
  f.Click(2, -1);  // any column: now ascending
  EXPECT_EQ(f.v.GetSortColumn(), 2);
  EXPECT_TRUE(f.v.GetSortOrder());
  EXPECT_EQ(f.v.GetElem(1, 1), "hotel");
  f.Click(1, -1);
  EXPECT_FALSE(f.v.GetSortOrder());
  // With sorting disabled a header click changes nothing, so the sort column stays 1.
  f.v.SetSortEnabled(false);
  f.Click(2, -1);
  EXPECT_EQ(f.v.GetSortColumn(), 1);
}

TEST(ReportListView, SelectionModes)
{
  ViewFixture f;
  int changes = 0;
  f.v.OnSelectedChange = [&](TObject*) { ++changes; };
  f.Click(1, 2);
  f.Click(1, 5);
  EXPECT_EQ(f.Selected(), std::vector<int>{5});  // mode 1: one row
  // Each click fires at least one event; more are allowed.
  EXPECT_GE(changes, 2);
  f.v.SetRowSelectMode(2);  // switching to multiple rows keeps the selection
  EXPECT_EQ(f.Selected(), std::vector<int>{5});
  f.Click(1, 3);
  // Shift extends from the last plain click (row 3) to row 6. Ctrl then toggles a single row off
  // (4) or on (7) and keeps the rest.
  f.Click(1, 6, ssShift);
  EXPECT_EQ(f.Selected(), (std::vector<int>{3, 4, 5, 6}));
  f.Click(1, 4, ssCtrl);
  EXPECT_EQ(f.Selected(), (std::vector<int>{3, 5, 6}));
  f.Click(1, 7, ssCtrl);
  EXPECT_EQ(f.Selected(), (std::vector<int>{3, 5, 6, 7}));
  // Release below the last row deselects all.
  f.v.HandleMouseUp(mbLeft, 0, 20, 295);
  EXPECT_TRUE(f.Selected().empty());
  f.v.SelectAllRows();
  EXPECT_EQ(f.v.NumSelectedRows(), 8);
  // Mode 0 clears the selection, and clicks then select nothing.
  f.v.SetRowSelectMode(0);
  EXPECT_EQ(f.v.NumSelectedRows(), 0);
  f.Click(1, 2);
  EXPECT_EQ(f.v.NumSelectedRows(), 0);
  // Mode 7 reads back as 2, multiple rows.
  f.v.SetRowSelectMode(7);
  EXPECT_EQ(f.v.RowSelectMode(), 2);
  f.v.SetColSelect(2, true);
  // Column selection is kept apart from rows. FirstSelectedColumn gives the first selected data
  // column, or 0 when none is selected. Row 99, past the end, reads unselected.
  EXPECT_EQ(f.v.FirstSelectedColumn(), 2);
  EXPECT_EQ(f.v.NumSelectedColumns(), 1);
  f.v.SelectAllColumns();
  EXPECT_EQ(f.v.NumSelectedColumns(), 3);
  f.v.DeselectAllColumns();
  EXPECT_EQ(f.v.FirstSelectedColumn(), 0);
  EXPECT_FALSE(f.v.GetRowSelect(99));
}

// Select-all marks no row, so that the click after it is as quick as any;
// every way of changing rows afterwards must still find the selection that
// marking every row gave.
TEST(ReportListView, SelectAllActsAsIfEveryRowWereMarked)
{
  // Each case names an action run after select-all and the data rows it must leave selected, in
  // ascending order.
  struct Case {
    const char* name;
    std::function<void(ViewFixture&)> after;
    std::vector<int> selected;
  };
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8};
  // Worked examples: InsertRow(3) adds an unselected row 3 and shifts the others to 4..9. Rows
  // added by SetNrRows, AddRow or the data itself start unselected. Rows cut by SetNrRows(5) stay
  // unselected when SetNrRows(8) brings 6..8 back. Assigned data brings its own selection, here
  // only row 6.
  const Case cases[] = {
      {"nothing", [](ViewFixture&) {}, all},
      {"a click", [](ViewFixture& f) { f.Click(1, 3); }, {3}},
      {"a row deselected", [](ViewFixture& f) { f.v.SetRowSelect(4, false); }, {1, 2, 3, 5, 6, 7, 8}},
      {"a row selected again", [](ViewFixture& f) { f.v.SetRowSelect(4, true); }, all},
      {"a control click", [](ViewFixture& f) { f.Click(1, 2, ssCtrl); }, {1, 3, 4, 5, 6, 7, 8}},
      {"all deselected", [](ViewFixture& f) { f.v.DeselectAllRows(); }, {}},
      {"rows added", [](ViewFixture& f) { f.v.SetNrRows(10); }, all},
      {"a row added", [](ViewFixture& f) { f.v.AddRow(); }, all},
      {"a row inserted", [](ViewFixture& f) { f.v.InsertRow(3); }, {1, 2, 4, 5, 6, 7, 8, 9}},
      {"a row removed", [](ViewFixture& f) { f.v.RemoveRow(2); }, {1, 2, 3, 4, 5, 6, 7}},
      {"rows cut", [](ViewFixture& f) { f.v.SetNrRows(5); }, {1, 2, 3, 4, 5}},
      {"rows cut and added back", [](ViewFixture& f) { f.v.SetNrRows(5); f.v.SetNrRows(8); }, {1, 2, 3, 4, 5}},
      {"rows added to the data directly", [](ViewFixture& f) { f.v.Data()->SetNrRows(9); }, all},
      {"sorted", [](ViewFixture& f) { f.v.Sort(1, 0, true); }, all},
      {"cleared", [](ViewFixture& f) { f.v.Clear(); }, {}},
      {"other data assigned",
       [](ViewFixture& f) {
         // The second view only carries a selection of row 6 in a table of the same size; its data
         // object is assigned into the fixture's.
         TReportListView other(nullptr);
         other.SetNrCols(3);
         other.SetNrRows(8);
         other.SetRowSelect(6, true);
         f.v.Data()->Assign(other.Data());
       },
       {6}},
  };
  // Each case starts from a fresh fixture in mode 2, with row 1 clicked and then every row
  // selected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewFixture f;
    f.v.SetRowSelectMode(2);
    f.Click(1, 1);
    f.v.SelectAllRows();
    c.after(f);
    EXPECT_EQ(f.Selected(), c.selected);
    // The count must agree with the row-by-row scan.
    EXPECT_EQ(f.v.NumSelectedRows(), static_cast<int>(c.selected.size()));
    // A click leaves its row alone selected, whatever came before.
    f.Click(1, 2);
    EXPECT_EQ(f.Selected(), std::vector<int>{2});
  }
}

TEST(ReportListView, SelectedRowIsDrawnInItsColours)
{
  ViewFixture f;
  // Shading is off, so only selection can change the colour. Grid row heads + 1 is data row 2, the
  // clicked one. A disabled view draws that row in the normal background.
  f.v.SetRowColPattern(0);
  f.Click(1, 2);
  const TRect cell = f.v.CellRect(2, f.v.CountHeadRows() + 1);
  EXPECT_EQ(f.Pixel(cell.Right - 3, cell.Bottom - 2), f.v.ColorSelectedRow());
  f.v.SetEnabled(false);
  EXPECT_EQ(f.Pixel(cell.Right - 3, cell.Bottom - 2), f.v.ColorBkgdNormal());
}

TEST(ReportListView, ArrowKeysMoveTheSelectedRow)
{
  ViewFixture f;
  f.Click(1, 2);
  // Down moves the single selection from row 2 to row 3. With auto-advance on, Enter moves it on
  // to row 4.
  std::uint16_t key = VK_DOWN;
  f.v.HandleKeyDown(key, 0);
  EXPECT_EQ(f.Selected(), std::vector<int>{3});
  f.v.SetAutoAdvance(true);
  char32_t enter = U'\r';
  f.v.HandleKeyPress(enter);
  EXPECT_EQ(f.Selected(), std::vector<int>{4});
}

TEST(ReportListView, CheckBoxClicks)
{
  ViewFixture f;
  // Data column 3 becomes a check column. clickBox presses 8 pixels in from the top left corner of
  // data row r in that column, where the box lies.
  f.v.SetCheckedCol(3, true);
  std::vector<std::tuple<bool, int, int>> events;
  f.v.OnCheckedChange = [&](TObject*, bool s, int c, int r) { events.emplace_back(s, c, r); };
  auto clickBox = [&](int r) {
    const TRect cell = f.v.CellRect(2, f.v.CountHeadRows() + r - 1);
    f.v.HandleMouseDown(mbLeft, ssLeft, cell.Left + 8, cell.Top + 8);
    f.v.HandleMouseUp(mbLeft, 0, cell.Left + 8, cell.Top + 8);
  };
  // Column 3 holds no text. With empty boxes hidden, a click there toggles nothing and fires no
  // event.
  f.v.SetShowEmptyCBx(false);
  clickBox(1);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(f.v.GetElemChecked(3, 1));
  f.v.SetShowEmptyCBx(true);
  clickBox(1);
  // The event gives the new state, then the 1-based data column and row.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_tuple(true, 3, 1));
  EXPECT_TRUE(f.v.GetElemChecked(3, 1));
  clickBox(1);
  EXPECT_FALSE(f.v.GetElemChecked(3, 1));
  // Read-only checkmarks ignore clicks.
  f.v.SetROCheckmarks(true);
  clickBox(1);
  EXPECT_FALSE(f.v.GetElemChecked(3, 1));
  f.v.SetROCheckmarks(false);
  // A click on the text, away from the box, does not toggle.
  const TRect cell = f.v.CellRect(2, f.v.CountHeadRows());
  f.v.HandleMouseDown(mbLeft, ssLeft, cell.Left + 30, cell.Top + 8);
  EXPECT_FALSE(f.v.GetElemChecked(3, 1));
  // The tick is drawn in the text colour.
  f.v.SetElemChecked(3, 2, true);
  // Mode 0 drops the selection, so the selection colour does not cover the tick sampled at (Left +
  // 6, Top + 9) of data row 2.
  f.v.SetRowSelectMode(0);
  const TRect c2 = f.v.CellRect(2, f.v.CountHeadRows() + 1);
  EXPECT_EQ(f.Pixel(c2.Left + 6, c2.Top + 9), f.v.ColorText());
}

TEST(ReportListView, PasswordColumnsAreMaskedOnScreenAndOnTheClipboard)
{
  ViewFixture f;
  f.v.SetColumnIsPwd(1, true);
  std::string drawn;
  // The hook gets data coordinates, so column 1, row 1 is "hotel". It must be drawn as six stars
  // even though the word has five letters.
  f.v.OnBeforeRenderCell = [&](TObject*, int c, int r, TColor&, TColor&, TColor&, TFontStyles&, std::string& t) {
    if (c == 1 && r == 1)
      drawn = t;
  };
  f.v.Repaint();
  EXPECT_EQ(drawn, "******");
  // Copying columns 1 to 2 of row 1 joins the cells with a tab and ends the row with a newline;
  // the masked cell stays masked.
  f.v.CopyToClipBoard(1, 1, 2, 1, false, true);
  EXPECT_EQ(Clipboard().AsText(), "******\t1\n");
  // Files keep the text, so that a reload restores it.
  const std::string xml = f.v.Data()->XMLText(false, "");
  EXPECT_NE(xml.find(">hotel</cell>"), std::string::npos);
}

TEST(ReportListView, RenderHookCanChangeTheCell)
{
  ViewFixture f;
  f.v.SetRowColPattern(0);
  // The hook may replace the brush colour. Cell (2, 2) in data coordinates is grid column 1, grid
  // row heads + 1.
  f.v.OnBeforeRenderCell = [&](TObject*, int c, int r, TColor&, TColor& brush, TColor&, TFontStyles&, std::string&) {
    if (c == 2 && r == 2)
      brush = 0x123456;
  };
  const TRect cell = f.v.CellRect(1, f.v.CountHeadRows() + 1);
  EXPECT_EQ(f.Pixel(cell.Right - 3, cell.Bottom - 2), 0x123456);
}

TEST(ReportListView, RowsAddInsertRemove)
{
  ViewFixture f;
  // AddRow returns the new data row, 9. RowCount also counts the header row, giving 10.
  EXPECT_EQ(f.v.AddRow(), 9);
  EXPECT_EQ(f.v.RowCount(), 10);
  f.v.Sort(1, 0, true);
  // Inserting shifts rows down, leaves the new row empty and resets the sort column to -1. A row
  // far past the end is appended as row 11; for 0 and -3 InsertRow returns its argument.
  EXPECT_EQ(f.v.InsertRow(2), 2);
  EXPECT_EQ(f.v.NrOfRows(), 10);
  EXPECT_EQ(f.v.GetElem(1, 2), "");
  EXPECT_EQ(f.v.GetSortColumn(), -1);
  EXPECT_EQ(f.v.InsertRow(50), 11);
  EXPECT_EQ(f.v.InsertRow(0), 0);
  EXPECT_EQ(f.v.InsertRow(-3), -3);
  // RemoveEmptyRows drops every empty row added above, leaving the 8 filled ones. RemoveRow(99) is
  // ignored.
  f.v.RemoveEmptyRows();
  EXPECT_EQ(f.v.NrOfRows(), 8);
  f.v.RemoveRow(1);
  f.v.RemoveRow(99);
  EXPECT_EQ(f.v.NrOfRows(), 7);
  while (f.v.NrOfRows() > 1)
    f.v.RemoveRow(1);
  // Removing from an empty table is ignored. The grid still keeps 2 rows, the header and one blank
  // row, which reads empty and paints.
  f.v.RemoveRow(1);
  EXPECT_EQ(f.v.NrOfRows(), 0);
  EXPECT_EQ(f.v.RowCount(), 2);
  EXPECT_EQ(f.v.GetElem(1, 1), "");
  f.v.Repaint();  // an empty table paints
}

// The grid keeps row positions as running sums; rows added one at a time
// extend them and must land where rows sized at once do.
TEST(ReportListView, RowsAddedOneByOneLieWhereRowsSizedAtOnceLie)
{
  // Both views get the same width, two columns and the common header, so any difference comes only
  // from how rows were added.
  auto make = [](TReportListView& v) {
    v.SetBounds(0, 0, 400, 300);
    v.SetNrCols(2);
    v.SetCommonHeaderVisible(true);
  };
  TReportListView grown(nullptr), sized(nullptr);
  make(grown);
  make(sized);
  // Starting from no rows, the view adds 300, removes 20 from the front and adds 20 again,
  // reaching 300 rows in single steps; the other view gets them in one call.
  grown.SetNrRows(0);
  for (int r = 1; r <= 300; ++r)
    grown.AddRow();
  for (int r = 1; r <= 20; ++r)
    grown.RemoveRow(1);
  for (int r = 1; r <= 20; ++r)
    grown.AddRow();
  sized.SetNrRows(300);
  ASSERT_EQ(grown.RowCount(), sized.RowCount());
  // Top rows 1, 150 and 299 cover the start, middle and end, and 400 is past the end, so both
  // views must clamp it alike. Rows 0 and 1 are the two header rows.
  for (int top : {1, 150, 299, 400}) {
    grown.SetTopRow(top);
    sized.SetTopRow(top);
    EXPECT_EQ(grown.TopRow(), sized.TopRow()) << top;
    for (int row : {0, 1, 2, grown.TopRow(), grown.TopRow() + 3})
      EXPECT_EQ(grown.CellRect(1, row), sized.CellRect(1, row)) << top << " " << row;
  }
}

TEST(ReportListView, HeaderRowsAndMouseCell)
{
  ViewFixture f;
  int col = 0, row = 0;
  // MouseCell returns data coordinates: a data cell gives its 1-based column and row, and the
  // column header row gives -1.
  f.v.MouseCell(f.At(2, 1).X, f.At(2, 1).Y, col, row);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 1);
  f.v.MouseCell(f.At(2, -1).X, f.At(2, -1).Y, col, row);
  EXPECT_EQ(row, -1);
  // The common header adds a second fixed row above the column headers. RowCount becomes 8 + 2 =
  // 10, and a point in it such as (5, 5) gives row -2.
  f.v.SetCommonHeaderVisible(true);
  EXPECT_EQ(f.v.CountHeadRows(), 2);
  EXPECT_EQ(f.v.FixedRows(), 2);
  EXPECT_EQ(f.v.RowCount(), 10);
  f.v.MouseCell(5, 5, col, row);
  EXPECT_EQ(row, -2);
  f.v.MouseCell(f.At(1, 3).X, f.At(1, 3).Y, col, row);
  EXPECT_EQ(row, 3);
  // The common header band is drawn in its colour across the columns.
  const TRect h = f.v.CellRect(1, 0);
  // The header colour may be a system colour, so it goes through ColorToRGB before it is compared
  // with a bitmap pixel. Grid row 0 is now the common header.
  EXPECT_EQ(f.Pixel(h.Left + 2, h.Bottom - 4), ColorToRGB(f.v.ColorCommonHd()));
  f.Click(1, -1);  // header clicks still sort on the second header row
  EXPECT_EQ(f.v.GetSortColumn(), 1);
  // With both headers hidden no fixed row remains, so At maps data row 1 to grid row heads + 1 - 1
  // = 0.
  f.v.SetColumnHeadersVisible(false);
  f.v.SetCommonHeaderVisible(false);
  EXPECT_EQ(f.v.CountHeadRows(), 0);
  EXPECT_EQ(f.v.FixedRows(), 0);
  f.v.MouseCell(f.At(1, 1).X, f.At(1, 1).Y, col, row);
  EXPECT_EQ(row, 1);
}

TEST(ReportListView, ColumnWidthsAndAttributes)
{
  ViewFixture f;
  f.v.SetElem(1, 1, "a much longer entry than the others");
  // AutoColWidth fits the widest text plus 9 pixels, and its third argument adds more, here 5.
  // Index 0 is no data column and reads width 0.
  f.v.AutoColWidth(1, false, 0);
  const int w = f.v.GetColWidths(1);
  EXPECT_EQ(w, f.v.Canvas()->TextWidth("a much longer entry than the others") + 9);
  f.v.AutoColWidth(1, false, 5);
  EXPECT_EQ(f.v.GetColWidths(1), w + 5);
  EXPECT_EQ(f.v.GetColWidths(0), 0);
  // ExpandColWidth stretches column 3 so the three columns fill 400 pixels less the 10 given,
  // which is 390.
  f.v.ExpandColWidth(3, 10);
  EXPECT_EQ(f.v.GetColWidths(1) + f.v.GetColWidths(2) + f.v.GetColWidths(3), 390);
  f.v.SetColAlignment(2, taRightJustify);
  EXPECT_EQ(f.v.GetColAlignment(2), taRightJustify);
  // An out-of-range column reads left-justified.
  EXPECT_EQ(f.v.GetColAlignment(9), taLeftJustify);
  // Added columns take the width of the last one.
  f.v.SetColWidths(3, 77);
  f.v.SetNrCols(5);
  EXPECT_EQ(f.v.GetColWidths(5), 77);
  EXPECT_EQ(f.v.GetColAlignment(2), taRightJustify);
  // Clear resets column alignments to left.
  f.v.Clear();
  EXPECT_EQ(f.v.GetColAlignment(2), taLeftJustify);
}

TEST(ReportListView, LongColumnNamesAreCutWithDots)
{
  ViewFixture f;
  f.v.SetColName(1, "A very long column name indeed");
  // At 60 pixels the name no longer fits and is cut to fewer than 20 characters ending in three
  // dots. A short name, or the same name at 400 pixels, shows whole.
  f.v.SetColWidths(1, 60);
  const std::string shown = f.v.ColumnHeaderText(1);
  EXPECT_TRUE(shown.ends_with("...")) << shown;
  EXPECT_LT(shown.size(), 20u);
  f.v.SetColName(2, "Id");
  EXPECT_EQ(f.v.ColumnHeaderText(2), "Id");
  f.v.SetColWidths(1, 400);
  EXPECT_EQ(f.v.ColumnHeaderText(1), "A very long column name indeed");
}

TEST(ReportListView, DoubleClickOnAHeaderBorderFitsTheColumn)
{
  ViewFixture f;
  f.v.SetElem(1, 2, "a rather long text for this column");
  int dbl = 0;
  f.v.OnDblClick = [&](TObject*) { ++dbl; };
  // CellRect(0, 0) is the header of data column 1, and Right - 1 lies on its right border. A
  // double click there fits the column to its widest text plus 9 and fires no OnDblClick; on a
  // data cell it fires once.
  const TRect h = f.v.CellRect(0, 0);
  f.v.HandleMouseMove(0, h.Right - 1, h.Top + 5);
  f.v.HandleDblClick(mbLeft, ssLeft, h.Right - 1, h.Top + 5);
  EXPECT_EQ(dbl, 0);
  EXPECT_EQ(f.v.GetColWidths(1), f.v.Canvas()->TextWidth("a rather long text for this column") + 9);
  const TPoint p = f.At(2, 3);
  f.v.HandleMouseMove(0, p.X, p.Y);
  f.v.HandleDblClick(mbLeft, ssLeft, p.X, p.Y);
  EXPECT_EQ(dbl, 1);
}

TEST(ReportListView, InPlaceEditingKeepsTheMark)
{
  ViewFixture f;
  // Column 1 carries both a mark and text, and editing must change the text while keeping the
  // mark.
  f.v.SetCheckedCol(1, true);
  f.v.SetElemChecked(1, 2, true);
  f.v.SetColumnEditable(1, true);
  std::vector<std::string> got;
  f.v.OnSetEditText = [&](TObject*, int c, int r, const std::string& t) {
    got.push_back(IntToStr(c) + "," + IntToStr(r) + "," + t);
  };
  const TPoint p = f.At(1, 2);
  f.Click(1, 2);
  f.v.HandleMouseDown(mbLeft, ssLeft, p.X + 20, p.Y);
  f.v.HandleMouseUp(mbLeft, 0, p.X + 20, p.Y);
  f.v.SetEditorMode(true);
  ASSERT_TRUE(f.v.EditorMode());
  // The editor starts with the text alone. HideEditor(true) stores the edit, keeps the mark and
  // reports it once through OnSetEditText as column 0, row 2.
  EXPECT_EQ(f.v.EditorText(), "alpha");
  f.v.SetEditorText("ALPHA");
  f.v.HideEditor(true);
  EXPECT_EQ(f.v.GetElem(1, 2), "ALPHA");
  EXPECT_TRUE(f.v.GetElemChecked(1, 2));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "0,2,ALPHA");
  // A column that is not editable opens no editor.
  f.Click(2, 2);
  f.v.SetEditorMode(true);
  EXPECT_FALSE(f.v.EditorMode());
}

TEST(ReportListView, TheProgramGivesAnEditMaskPerCellBeforeEditing)
{
  ViewFixture f;
  f.v.SetColumnEditable(1, true);
  f.v.SetColumnEditable(2, true);
  std::vector<std::string> asked;
  // The handler records each request, and only column index 0, data column 1, gets a time mask.
  f.v.OnGetEditMask = [&](TObject*, int c, int r, std::string& mask) {
    asked.push_back(IntToStr(c) + "," + IntToStr(r));
    if (c == 0)
      mask = "00:00;1;_";
  };
  struct Case {
    int col;
    const char* typed;
    const char* kept;
  };
  // Column 1 takes a time: letters, a wrong literal and keys beyond the mask are refused.
  const Case cases[] = {{1, "1a2-:34x5", "12:34"}, {2, "1a2-:34x5", "1a2-:34x5"}};
  // Each case clicks row 3 of its column and opens the editor, which must ask for the mask exactly
  // once, with the 0-based column and row 3. The keys are then typed into the in-place editor one
  // at a time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    asked.clear();
    f.Click(c.col, 3);
    f.v.SetEditorMode(true);
    ASSERT_TRUE(f.v.EditorMode());
    EXPECT_EQ(asked, (std::vector<std::string>{IntToStr(c.col - 1) + ",3"}));
    for (const char* k = c.typed; *k; ++k) {
      // The byte goes through unsigned char so that no byte turns into a negative value before it
      // becomes a char32_t.
      char32_t key = static_cast<unsigned char>(*k);
      f.v.InplaceEditor()->HandleKeyPress(key);
    }
    // Column 1 keeps "12:34" from "1a2-:34x5", while column 2, which has no mask, keeps every key.
    EXPECT_EQ(f.v.EditorText(), c.kept);
    f.v.HideEditor(true);
  }
  // Assign carries the event.
  TReportListView other(nullptr);
  other.Assign(&f.v);
  EXPECT_TRUE(static_cast<bool>(other.OnGetEditMask));
}

TEST(ReportListView, LoadResizesTheGridAndAFailedLoadKeepsIt)
{
  // A directory named after the process id keeps runs of the test in separate processes apart, and
  // it is removed at the end.
  const auto dir = std::filesystem::temp_directory_path() / ("vrk_rlview_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ViewFixture f;
  f.v.SetColName(2, "Number");
  const std::string file = (dir / "v.xml").string();
  // The file stores the data ID given here, and loading must read it back lower-cased.
  f.v.SaveAsXMLFile(file, "TestRepList");
  TReportListView other(nullptr);
  // Loading into a default view of 5 x 4 resizes it to the file's 8 rows and 3 columns. RowCount
  // adds the header row; ColCount adds nothing, as there is no fixed column.
  ASSERT_TRUE(other.LoadFromXMLFile(file, ""));
  EXPECT_EQ(other.NrOfRows(), 8);
  EXPECT_EQ(other.NrOfColumns(), 3);
  EXPECT_EQ(other.ColCount(), 3);
  EXPECT_EQ(other.RowCount(), 9);
  EXPECT_EQ(other.GetColName(2), "Number");
  EXPECT_EQ(other.GetDataID(), "testreplist");
  // A missing file makes the load return false and leaves the table loaded before unchanged.
  EXPECT_FALSE(other.LoadFromXMLFile((dir / "none.xml").string(), ""));
  EXPECT_EQ(other.NrOfRows(), 8);
  EXPECT_EQ(other.GetElem(1, 1), "hotel");
  std::filesystem::remove_all(dir);
}

TEST(ReportListView, AssignCopiesSettingsAndData)
{
  ViewFixture f;
  f.v.SetColorText(0x010203);
  f.v.SetRowSelectMode(2);
  f.v.SetColumnIsPwd(2, true);
  f.v.SetColWidths(1, 99);
  // The source is sorted ascending on column 1 before Assign, so the copy's first row must be
  // "alpha".
  f.v.Sort(1, 0, true);
  TReportListView copy(nullptr);
  copy.Assign(&f.v);
  EXPECT_EQ(copy.ColorText(), 0x010203);
  EXPECT_EQ(copy.RowSelectMode(), 2);
  EXPECT_TRUE(copy.GetColumnIsPwd(2));
  EXPECT_EQ(copy.GetColWidths(1), 99);
  EXPECT_EQ(copy.NrOfRows(), 8);
  EXPECT_EQ(copy.GetElem(1, 1), "alpha");
}

TEST(ReportListView, ChangeEventsAndInterRowIndicator)
{
  ViewFixture f;
  int change = 0, setup = 0;
  f.v.OnChange = [&](TObject*) { ++change; };
  f.v.OnChangeSetup = [&](TObject*) { ++setup; };
  // Content changes fire OnChange, and colour changes fire OnChangeSetup.
  f.v.SetElem(1, 1, "x");
  EXPECT_GE(change, 1);
  f.v.SetColorBkgdNormal(clYellow);
  EXPECT_GE(setup, 1);
  f.v.SetInterRowIndi(3);
  const int heads = f.v.CountHeadRows();
  // The indicator for 3 is expected at the height of header row 0 plus one step of
  // DefaultRowHeight + 1 for each data row above it. With one header row and TopRow 1, that is
  // RowHeights(0) + 2 * (DefaultRowHeight + 1).
  const int y = f.v.RowHeights(0) + (heads + 3 - f.v.TopRow() - 1) * (f.v.DefaultRowHeight() + 1);
  EXPECT_EQ(f.Pixel(200, y), f.v.InterRowIndicatorColor());
  f.v.SetSuppressPaint(true);
  EXPECT_TRUE(f.v.SuppressPaint());
  f.v.SetSuppressPaint(false);
  // SetFixedColOne makes one fixed column, whose cell in data row 2 must read 0xC0C0C0.
  f.v.SetFixedColOne(true);
  EXPECT_EQ(f.v.FixedCols(), 1);
  const TRect c = f.v.CellRect(0, heads + 2);
  EXPECT_EQ(f.Pixel(c.Left + 10, c.Bottom - 3), 0xC0C0C0);
}

// Selecting is no edit: every way of selecting tells OnSelectedChange and
// leaves OnChange silent, and the selected rows are still drawn selected;
// content changed from a selection handler is still told.
TEST(ReportListView, SelectingFiresOnlyTheSelectionEvent)
{
  // The cases share one fixture and run in order, so each starts where the last one left off; the
  // deselection after select-all runs right after SelectAllRows.
  ViewFixture f;
  f.v.SetRowSelectMode(2);
  int change = 0, selected = 0;
  f.v.OnChange = [&](TObject*) { ++change; };
  f.v.OnSelectedChange = [&](TObject*) { ++selected; };
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"a click", [&] { f.Click(1, 2); }},
      {"a Shift click", [&] { f.Click(1, 5, ssShift); }},
      {"a Ctrl click", [&] { f.Click(1, 4, ssCtrl); }},
      {"an arrow key",
       [&] {
         std::uint16_t key = VK_DOWN;
         f.v.HandleKeyDown(key, 0);
       }},
      {"SetRowSelect", [&] { f.v.SetRowSelect(7, true); }},
      {"SelectAllRows", [&] { f.v.SelectAllRows(); }},
      {"a row after select-all", [&] { f.v.SetRowSelect(2, false); }},
      {"DeselectAllRows", [&] { f.v.DeselectAllRows(); }},
      {"SetColSelect", [&] { f.v.SetColSelect(2, true); }},
      {"SelectAllColumns", [&] { f.v.SelectAllColumns(); }},
      {"DeselectAllColumns", [&] { f.v.DeselectAllColumns(); }},
  };
  for (const Case& c : cases) {
    // The counters reset before each case. OnChange must stay at 0, and OnSelectedChange must fire
    // at least once.
    change = selected = 0;
    c.act();
    EXPECT_EQ(change, 0) << c.what;
    EXPECT_GE(selected, 1) << c.what;
  }
  f.v.SetRowSelect(3, true);
  const TRect cell = f.v.CellRect(2, f.v.CountHeadRows() + 2);
  EXPECT_EQ(f.Pixel(cell.Right - 3, cell.Bottom - 2), f.v.ColorSelectedRow());
  // A selection handler that edits a cell must raise OnChange exactly once, for that edit.
  f.v.OnSelectedChange = [&](TObject*) { f.v.SetElem(3, 1, "seen"); };
  change = 0;
  f.Click(1, 6);
  EXPECT_EQ(change, 1);
}

}  // namespace

/*
 * Presents a TRLData table as a grid. Data columns and rows are 1-based, while grid cells are
 * 0-based. The grid's first rows hold up to two heading rows (the common header, then the column
 * headers), so data row r sits at grid row CountHeadRows() + r - 1. Changes to the table's strings
 * come back through StringsHasChanged, which fires OnChange and repaints either the changed rows
 * or the whole control. Row and column selection live in bit 0x80 of the cells' row and column
 * attributes, and select-all is kept as a row count until single rows change. DrawCell paints each
 * cell; Paint then adds the common header band and the inter-row line, and finally records the
 * rows in view for the next change.
 */
#include <algorithm>

#include "controls/replist.h"
#include "controls/shownrows_p.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// The attribute bit that marks a selected row or column; every selection write here sets or clears
// only this bit and keeps the others.
constexpr std::uint8_t kSelBit = 0x80;

// The selection marks live in the cells' attributes, but they are no content:
// writing them repaints the rows without telling OnChange, so that a program
// does not take a click on a row for an edit.
class TSelectionMarks {
public:
  // Sets the flag for the marker's lifetime and restores the earlier value on destruction, not
  // false, so a nested marker leaves an outer marker's flag set.
  explicit TSelectionMarks(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~TSelectionMarks() { flag_ = was_; }
  // Copying is deleted so each marker restores the flag exactly once.
  TSelectionMarks(const TSelectionMarks&) = delete;
  TSelectionMarks& operator=(const TSelectionMarks&) = delete;

private:
  // Held by reference to the view's markingSelection_, so the marker must not outlive the view.
  bool& flag_;
  bool was_;
};
// Shadow colour shared by RaisedFrame and the sort arrow.
constexpr TColor kGrey = 0x808080;

// Draws a 3D edge inside r: white on the left and top, grey one pixel in along the bottom and
// right, and black on the outer right edge. Right and Bottom are exclusive, hence the -1 and -2.
void RaisedFrame(TCanvas& cv, const TRect& r)
{
  cv.Pen()->SetStyle(psSolid);
  cv.Pen()->SetColor(clWhite);
  cv.MoveTo(r.Left, r.Bottom - 1);
  cv.LineTo(r.Left, r.Top);
  cv.LineTo(r.Right - 1, r.Top);
  cv.Pen()->SetColor(kGrey);
  cv.MoveTo(r.Left + 1, r.Bottom - 2);
  cv.LineTo(r.Right - 2, r.Bottom - 2);
  cv.LineTo(r.Right - 2, r.Top);
  cv.Pen()->SetColor(clBlack);
  cv.MoveTo(r.Right - 1, r.Top);
  cv.LineTo(r.Right - 1, r.Bottom);
}

int Utf8Len(const std::string& s) { return Utf8Length(s); }

}  // namespace

TReportListView::TReportListView(TComponent* owner)
    : TCustomDrawGrid(owner), shownRows_(std::make_unique<TShownRows>())
{
  // A failed allocation becomes an EVRKRepListError carrying the component's Name().
  try {
    data_ = new TRLData(nullptr);
  } catch (const std::bad_alloc&) {
    throw EVRKRepListError("Component \"" + Name() + "\": failed to initialize table editor (out of memory)");
  }
  data_->SetOwningView(this);
  SetFixedCols(0);
  // One fixed row to start; ResizeGridRows later sets the real count of heading rows.
  SetFixedRows(1);
  SetDefaultDrawing(false);
  data_->SetNrCols(ColCount());
  // Grid rows below the single fixed row are data rows, so the table starts with RowCount() - 1
  // rows.
  data_->SetNrRows(RowCount() - 1);
  SyncColumnArrays();
  SetOptions(goFixedVertLine | goFixedHorzLine | goColSizing | goRowSelect | goThumbTracking);
  TCustomGrid::SetTopRow(1);
  // Changes to the strings come back through StringsHasChanged; the data's progress, sort and
  // export events are relayed with this view as sender.
  data_->Cells()->OnChange = [this](TObject*) { StringsHasChanged(); };
  data_->Cells()->OnPercentDone = [this](TObject*, int p) { RepListPercDone(p); };
  data_->OnPercentDone = [this](TObject*, int p) { RepListPercDone(p); };
  data_->OnBeforeSortExchange = [this](TObject*, const std::string& in, std::string& out) {
    if (OnBeforeSortExchange)
      OnBeforeSortExchange(this, in, out);
  };
  data_->OnBeforeHTMLExport = [this](TObject*, std::string& text, int c, int r) {
    if (OnBeforeHTMLExport)
      OnBeforeHTMLExport(this, text, c, r);
  };
}

TReportListView::~TReportListView()
{
  // data_ is owned as a raw pointer and freed here; shownRows_ frees itself.
  delete data_;
}

void TReportListView::SyncColumnArrays()
{
  // Keeps the alignment, editable and password arrays as long as the data's column count. Added
  // entries are left-aligned, not editable and not password; a shrink drops the last entries.
  const auto n = static_cast<std::size_t>(NrOfColumns());
  try {
    alignments_.resize(n, taLeftJustify);
    editable_.resize(n, false);
    pwd_.resize(n, false);
  } catch (const std::bad_alloc&) {
    throw EVRKRepListError("Component \"" + Name() + "\": not enough memory on heap");
  }
}

void TReportListView::StringsHasChanged()
{
  // Rows added or removed behind the view's back end select-all's count.
  if (allSelected_ && NrOfRows() != allSelectedRows_)
    SpellOutAllSelected();
  // markingSelection_ is set while selection bits are written, so selection changes never reach
  // OnChange.
  if (OnChange && !markingSelection_)
    OnChange(this);
  // When InvalidateChangedRows returns false, the whole control is invalidated instead.
  if (!InvalidateChangedRows())
    Invalidate();
}

void TReportListView::RepListPercDone(int percent)
{
  if (OnPercentDone)
    OnPercentDone(this, percent);
}

// Each of the three notifiers below invalidates the whole control, then fires one event:
// OnChangeSetup here, OnChange in ChangedContent, OnSelectedChange in SelectedChanged.
void TReportListView::ChangedSetup()
{
  Invalidate();
  if (OnChangeSetup)
    OnChangeSetup(this);
}

void TReportListView::ChangedContent()
{
  Invalidate();
  if (OnChange)
    OnChange(this);
}

void TReportListView::SelectedChanged()
{
  Invalidate();
  if (OnSelectedChange)
    OnSelectedChange(this);
}

void TReportListView::SetColorValue(TColor& member, TColor c)
{
  // Any colour property change counts as a setup change.
  member = c;
  ChangedSetup();
}

// ---- Size --------------------------------------------------------------------------

int TReportListView::CountHeadRows() const
{
  // Between 0 and 2 heading rows sit at the top of the grid; when the common header is shown it is
  // always grid row 0.
  return (commonHdVisible_ ? 1 : 0) + (colHdVisible_ ? 1 : 0);
}

int TReportListView::ColumnHeaderRow() const
{
  // The column header is the last heading row: grid row 1 with both headings shown, 0 with only
  // column headings, -1 when hidden.
  return colHdVisible_ ? CountHeadRows() - 1 : -1;
}

void TReportListView::SizeHeaderRows()
{
  const int heads = CountHeadRows();
  // Measured on the picture's canvas without Canvas(), which would tell the
  // host that the whole picture changed.
  const int h = ControlBitmap()->Canvas()->TextHeight("gM") + 6;
  // Only heading rows get the text-based height; data rows keep the default.
  for (int r = 0; r < heads; ++r)
    SetRowHeights(r, h);
}

void TReportListView::ResizeGridRows()
{
  const int heads = CountHeadRows();
  BeginUpdate();
  // With no data rows the grid still keeps one row below the headings. For example, 2 headings and
  // 0 rows give RowCount 3 and FixedRows 2; Paint covers that blank row for an empty list.
  SetRowCount(std::max(heads + NrOfRows(), heads + 1));
  SetFixedRows(heads);
  EndUpdate();
  // Runs after the fixed-row count changes, so every row that is now fixed gets the heading
  // height.
  SizeHeaderRows();
}

void TReportListView::SetNrCols(int n)
{
  // New columns copy the width of the grid's current last column, or DefaultColWidth() when the
  // grid has no columns.
  const int last = ColCount() - 1;
  const int w = last >= 0 ? ColWidths(last) : DefaultColWidth();
  const int old = ColCount();
  data_->SetNrCols(n);
  SyncColumnArrays();
  SetColCount(NrOfColumns());
  // Only grid columns from the old count upward get that width. For example, widths 40, 60, 80
  // grown to 5 columns give grid columns 3 and 4 a width of 80; a shrink just drops columns.
  for (int c = old; c < NrOfColumns(); ++c)
    TCustomGrid::SetColWidths(c, w);
  ChangedSetup();
}

void TReportListView::SetNrRows(int n)
{
  // The old count tells an append apart. Going from 4 to 6 rows fires only OnChangeSetup; going
  // from 0 to 1, or any shrink, goes through ChangedSetup and repaints everything.
  const int old = NrOfRows();
  data_->SetNrRows(n);
  ResizeGridRows();
  // Rows added after others: the grid repaints only them. (The first row
  // takes the place of the empty list's blank row.)
  if (old >= 1 && NrOfRows() > old) {
    if (OnChangeSetup)
      OnChangeSetup(this);
    return;
  }
  ChangedSetup();
}

void TReportListView::ResizeToData()
{
  // Re-applies the data's own sizes to the grid; the row count is read first and passed on
  // unchanged.
  const int rows = NrOfRows();
  SetNrCols(NrOfColumns());
  SetNrRows(rows);
}

int TReportListView::AddRow()
{
  SetNrRows(NrOfRows() + 1);
  // Returns the new row's 1-based number, which equals the new row count.
  return NrOfRows();
}

int TReportListView::InsertRow(int r)
{
  // A row number below 1 inserts nothing and comes back unchanged.
  if (r <= 0)
    return r;
  // A position past the end becomes an append.
  if (r > NrOfRows()) {
    r = AddRow();
  } else {
    // Select-all counts rows from the top, so before rows shift it is turned into per-row bits.
    SpellOutAllSelected();
    data_->Cells()->InsertRow(r);
    // The row count and progress of data_ are refreshed from Cells, because the insert goes
    // straight to Cells.
    data_->nrRows_ = data_->Cells()->NrOfRows();
    data_->RefreshProgress();
    ResizeGridRows();
    ChangedSetup();
  }
  // Any insert, an append included, sets sortCol_ to -1.
  data_->sortCol_ = -1;
  return r;
}

void TReportListView::RemoveRow(int r)
{
  // Out-of-range rows are ignored.
  if (r < 1 || r > NrOfRows())
    return;
  SpellOutAllSelected();
  // The last remaining row is not removed from Cells. Instead its strings from column 0 up and its
  // attribute are cleared, and the row count then goes to 0.
  if (NrOfRows() > 1) {
    data_->Cells()->RemoveRow(r);
    data_->nrRows_ = data_->Cells()->NrOfRows();
    data_->RefreshProgress();
    ResizeGridRows();
  } else {
    for (int c = 0; c <= NrOfColumns(); ++c)
      data_->Cells()->SetString(c, 1, "");
    data_->Cells()->SetRowAttrib(1, 0);
    SetNrRows(0);
  }
  ChangedSetup();
}

void TReportListView::RemoveEmptyRows()
{
  // Walks from the last row up, so a removal never shifts a row still to be checked. With rows 2
  // and 3 empty, removing 3 then 2 works; counting up would remove 2 and then skip the row that
  // moved into its place.
  for (int r = NrOfRows(); r >= 1; --r)
    if (data_->Cells()->RowEmpty(r))
      RemoveRow(r);
}

void TReportListView::Clear()
{
  // The column arrays keep their length; only their values return to the defaults.
  data_->Clear();
  std::fill(alignments_.begin(), alignments_.end(), taLeftJustify);
  std::fill(editable_.begin(), editable_.end(), false);
  std::fill(pwd_.begin(), pwd_.end(), false);
  Invalidate();
}

// ---- Forwarded setters ----------------------------------------------------------------

void TReportListView::SetElem(int col, int row, std::string_view text) { data_->SetElem(col, row, text); }
// SetElem and SetElemChecked call no notifier of their own, while SetColName, SetCheckedCol and
// SetCommonHeader each end with ChangedContent.
void TReportListView::SetElemChecked(int col, int row, bool state) { data_->SetElemChecked(col, row, state); }
void TReportListView::SetColName(int col, std::string_view name)
{
  data_->SetColName(col, name);
  ChangedContent();
}
void TReportListView::SetColumnFormat(int col, std::string_view format) { data_->SetColumnFormat(col, format); }
void TReportListView::SetCheckedCol(int col, bool state)
{
  data_->SetCheckedCol(col, state);
  ChangedContent();
}
void TReportListView::SetCommonHeader(const std::string& text)
{
  data_->SetCommonHeader(text);
  ChangedContent();
}

void TReportListView::Fill(std::string_view text)
{
  // The previous value is restored rather than false, so a caller that already suppressed painting
  // keeps it; one ChangedContent follows the whole fill.
  const bool was = suppressPaint_;
  suppressPaint_ = true;
  data_->Fill(text);
  suppressPaint_ = was;
  ChangedContent();
}

void TReportListView::Sort(int col, int tieCol, bool ascending)
{
  data_->Sort(col, tieCol, ascending);
  Invalidate();
}

void TReportListView::UnSort()
{
  data_->UnSort();
  Invalidate();
}

bool TReportListView::LoadFromXMLFile(const std::string& fileName, std::string_view dataID)
{
  // Painting stays off across both the load and the grid resize. The grid follows the data even
  // when the load fails, and ok is returned as is.
  const bool was = suppressPaint_;
  suppressPaint_ = true;
  const bool ok = data_->LoadFromXMLFile(fileName, dataID);
  ResizeToData();
  suppressPaint_ = was;
  Invalidate();
  return ok;
}

bool TReportListView::LoadLinesFromFile(int firstLine, int lastLine, const std::string& fileName)
{
  // The other loaders resize the same way but leave painting on.
  const bool ok = data_->LoadLinesFromFile(firstLine, lastLine, fileName);
  ResizeToData();
  return ok;
}

bool TReportListView::ReadFromXMLString(std::string_view xml, std::string_view dataID)
{
  const bool ok = data_->ReadFromXMLString(xml, dataID);
  ResizeToData();
  return ok;
}

bool TReportListView::ReadFromXMLStream(TStream& stream, std::string_view dataID)
{
  const bool ok = data_->ReadFromXMLStream(stream, dataID);
  ResizeToData();
  return ok;
}

bool TReportListView::ReadFromOpenXMLFile(TextFile& f, std::string_view dataID)
{
  const bool ok = data_->ReadFromOpenXMLFile(f, dataID);
  ResizeToData();
  return ok;
}

// ---- Columns ------------------------------------------------------------------------

void TReportListView::AutoColWidth(int col, bool withHeader, int extra)
{
  // An out-of-range column keeps its width.
  if (col < 1 || col > NrOfColumns())
    return;
  // Measures with the view's font on Canvas(). Password cells count as six asterisks; a check
  // column adds 16 for the box, italic text adds 2, and the sorted column's heading adds 13 for
  // the arrow.
  TCanvas& cv = *Canvas();
  cv.Font()->Assign(Font());
  const bool italic = (Font()->Style() & fsItalic) != 0;
  const bool cb = GetCheckedCol(col);
  int m = 0;
  for (int r = 1; r <= NrOfRows(); ++r) {
    int w = cv.TextWidth(pwd_[col - 1] ? std::string("******") : GetElem(col, r));
    if (cb)
      w += 16;
    m = std::max(m, w + (italic ? 2 : 0));
  }
  if (withHeader) {
    int w = cv.TextWidth(GetColName(col)) + (italic ? 2 : 0);
    if (GetSortColumn() == col)
      w += 13;
    m = std::max(m, w);
  }
  // The width is the widest text plus extra plus 9 of padding, and at least 4. For example, a
  // widest cell of 50 in a check column with extra 0 gives 50 + 16 + 9 = 75.
  SetColWidths(col, std::max(4, m + extra + 9));
}

void TReportListView::ExpandColWidth(int col, int margin)
{
  if (col < 1 || col > NrOfColumns())
    return;
  // Sums the other columns' grid widths, so col fills what is left of Width() after margin. For
  // example, Width 500, margin 20 and others 300 give 180; the result is never below 16.
  int others = 0;
  for (int c = 1; c <= NrOfColumns(); ++c)
    if (c != col)
      others += ColWidths(c - 1);
  SetColWidths(col, std::max(16, Width() - margin - others));
}

void TReportListView::SetColWidths(int col, int width)
{
  // Converts the 1-based column to a 0-based grid column; out of range is ignored.
  if (col < 1 || col > NrOfColumns())
    return;
  TCustomGrid::SetColWidths(col - 1, width);
  ChangedSetup();
}

int TReportListView::GetColWidths(int col) const
{
  // Also 1-based; a column of 0 or less gives 0.
  return col <= 0 ? 0 : ColWidths(col - 1);
}

TAlignment TReportListView::GetColAlignment(int col) const
{
  // For out-of-range columns these getters answer the defaults (left, not editable, not password),
  // and the setters do nothing.
  return col >= 1 && col <= NrOfColumns() ? alignments_[col - 1] : taLeftJustify;
}
void TReportListView::SetColAlignment(int col, TAlignment a)
{
  if (col >= 1 && col <= NrOfColumns()) {
    alignments_[col - 1] = a;
    Invalidate();
  }
}
bool TReportListView::GetColumnEditable(int col) const
{
  return col >= 1 && col <= NrOfColumns() && editable_[col - 1];
}
void TReportListView::SetColumnEditable(int col, bool e)
{
  // Takes effect on the next SelectCell or MouseDown, which set goEditing from it, so no repaint
  // is needed here.
  if (col >= 1 && col <= NrOfColumns())
    editable_[col - 1] = e;
}
bool TReportListView::GetColumnIsPwd(int col) const
{
  return col >= 1 && col <= NrOfColumns() && pwd_[col - 1];
}
void TReportListView::SetColumnIsPwd(int col, bool p)
{
  if (col >= 1 && col <= NrOfColumns()) {
    pwd_[col - 1] = p;
    Invalidate();
  }
}

// ---- Selection ----------------------------------------------------------------------

bool TReportListView::GetRowSelect(int row) const
{
  if (row < 1 || row > NrOfRows())
    return false;
  // Select-all counts only for rows up to the count it recorded, and only while Cells is the same
  // string array it was taken on; every other row falls back to its bit.
  if (allSelected_ && row <= allSelectedRows_ && data_->Cells() == allSelectedCells_)
    return true;
  return (data_->Cells()->GetRowAttrib(row) & kSelBit) != 0;
}

// Before single rows change, or rows come and go, the rows that select-all
// counted get their bits, as select-all once gave them.
void TReportListView::SpellOutAllSelected()
{
  if (!allSelected_)
    return;
  // Cleared before any bit is written, so if a write reports back through StringsHasChanged,
  // select-all is already off there and nothing comes back here.
  allSelected_ = false;
  // If Cells was replaced since select-all, the count is dropped and nothing is marked.
  if (data_->Cells() != allSelectedCells_)
    return;
  const TSelectionMarks marks(markingSelection_);
  TStringArray& t = *data_->Cells();
  // Rows removed since select-all are not marked: for example, 10 counted with 7 left marks rows 1
  // to 7.
  const int n = std::min(allSelectedRows_, NrOfRows());
  for (int r = 1; r <= n; ++r)
    t.SetRowAttrib(r, t.GetRowAttrib(r) | kSelBit);
}

void TReportListView::SetRowSelectQuiet(int row, bool state)
{
  if (row < 1 || row > NrOfRows())
    return;
  // Selecting a row already shown as selected changes nothing, so a select-all stays a count
  // instead of being spelled out.
  if (state && GetRowSelect(row))
    return;
  // Deselecting one row of a select-all first marks all counted rows, then clears only this one.
  SpellOutAllSelected();
  const TSelectionMarks marks(markingSelection_);
  TStringArray& t = *data_->Cells();
  const std::uint8_t a = t.GetRowAttrib(row);
  t.SetRowAttrib(row, state ? (a | kSelBit) : (a & ~kSelBit));
}

void TReportListView::SetRowSelect(int row, bool state)
{
  if (row < 1 || row > NrOfRows())
    return;
  // The bounds are checked here too, so out-of-range rows fire no OnSelectedChange.
  SetRowSelectQuiet(row, state);
  SelectedChanged();
}

bool TReportListView::GetColSelect(int col) const
{
  return col >= 1 && col <= NrOfColumns() && (data_->Cells()->GetColAttrib(col) & kSelBit) != 0;
}

void TReportListView::SetColSelect(int col, bool state)
{
  if (col < 1 || col > NrOfColumns())
    return;
  {
    // The marker sits in its own block, so markingSelection_ is restored before SelectedChanged
    // fires OnSelectedChange.
    const TSelectionMarks marks(markingSelection_);
    TStringArray& t = *data_->Cells();
    const std::uint8_t a = t.GetColAttrib(col);
    t.SetColAttrib(col, state ? (a | kSelBit) : (a & ~kSelBit));
  }
  SelectedChanged();
}

int TReportListView::FirstSelectedRow() const
{
  for (int r = 1; r <= NrOfRows(); ++r)
    if (GetRowSelect(r))
      return r;
  // 0 means no row is selected, since rows start at 1.
  return 0;
}

int TReportListView::FirstSelectedColumn() const
{
  for (int c = 1; c <= NrOfColumns(); ++c)
    if (GetColSelect(c))
      return c;
  return 0;
}

int TReportListView::NumSelectedRows() const
{
  int n = 0;
  for (int r = 1; r <= NrOfRows(); ++r)
    n += GetRowSelect(r) ? 1 : 0;
  return n;
}

int TReportListView::NumSelectedColumns() const
{
  int n = 0;
  for (int c = 1; c <= NrOfColumns(); ++c)
    n += GetColSelect(c) ? 1 : 0;
  return n;
}

// A click deselects through this: it costs the rows marked one by one, not
// the rows held nor the rows select-all counted.
void TReportListView::DeselectAllQuiet()
{
  allSelected_ = false;
  const TSelectionMarks marks(markingSelection_);
  // Clears bit 0x80 on every row in one call; select-all was dropped just before without being
  // spelled out.
  data_->Cells()->ClearRowAttribBits(kSelBit);
}

void TReportListView::SelectAllRows()
{
  // An earlier select-all is first turned into bits, so replacing its count and array loses none
  // of it; an empty list leaves select-all off.
  SpellOutAllSelected();
  allSelected_ = NrOfRows() > 0;
  allSelectedRows_ = NrOfRows();
  allSelectedCells_ = data_->Cells();
  SelectedChanged();
}

void TReportListView::DeselectAllRows()
{
  DeselectAllQuiet();
  SelectedChanged();
}

void TReportListView::SelectAllColumns()
{
  {
    const TSelectionMarks marks(markingSelection_);
    TStringArray& t = *data_->Cells();
    for (int c = 1; c <= NrOfColumns(); ++c)
      t.SetColAttrib(c, t.GetColAttrib(c) | kSelBit);
  }
  SelectedChanged();
}

void TReportListView::DeselectAllColumns()
{
  {
    const TSelectionMarks marks(markingSelection_);
    TStringArray& t = *data_->Cells();
    for (int c = 1; c <= NrOfColumns(); ++c)
      t.SetColAttrib(c, t.GetColAttrib(c) & ~kSelBit);
  }
  SelectedChanged();
}

void TReportListView::SetRowSelectMode(int mode)
{
  // The mode is clamped to 0..2. In mode 0, input changes no selection; in mode 1 a click or arrow
  // key selects one row; mode 2 adds Shift ranges and Ctrl toggles. Modes 0 and 1 clear the row
  // selection.
  rowSelectMode_ = std::clamp(mode, 0, 2);
  if (rowSelectMode_ < 2)
    DeselectAllRows();
}

// Turns a point into 1-based data coordinates. Column 0 means outside the columns. Row 0 means
// outside, -1 the column header, -2 the common header, otherwise the data row; for example, grid
// row 5 under 2 headings is row 4.
void TReportListView::MouseCell(int x, int y, int& col, int& row) const
{
  int gc = -1, gr = -1;
  MouseToCell(x, y, gc, gr);
  col = gc < 0 ? 0 : gc + 1;
  const int heads = CountHeadRows();
  if (gr < 0)
    row = 0;
  else if (gr < heads)
    row = gr == ColumnHeaderRow() ? -1 : -2;
  else
    row = gr - heads + 1;
}

void TReportListView::SetTopRow(int r)
{
  const int heads = CountHeadRows();
  // r is a grid row, clamped from the first data row to heads + NrOfRows(): with 2 headings and 10
  // rows, that is 2 to 12.
  TCustomGrid::SetTopRow(std::clamp(r, heads, heads + NrOfRows()));
}

void TReportListView::SetLeftCol(int c)
{
  // Converts the 1-based column to a 0-based grid column, capped at the last column; 0 or less
  // gives grid column 0.
  TCustomGrid::SetLeftCol(std::max(0, std::min(c, NrOfColumns()) - 1));
}

int TReportListView::GetLeftCol() const
{
  return LeftCol() + 1;
}

// ---- Properties ----------------------------------------------------------------------

void TReportListView::SetCommonHeaderAlignment(TAlignment a)
{
  commonHdAlign_ = a;
  Invalidate();
}

void TReportListView::SetCommonHeaderVisible(bool v)
{
  if (v == commonHdVisible_)
    return;
  commonHdVisible_ = v;
  // Rows 0 and 1 go back to the default height first. Otherwise a row that stops being a heading,
  // such as the old column-header row 1 when the common header is hidden, would keep the heading
  // height. ResizeGridRows then sizes the remaining headings.
  for (int r = 0; r < std::min(2, RowCount()); ++r)
    SetRowHeights(r, DefaultRowHeight());
  ResizeGridRows();
  ChangedContent();
}

void TReportListView::SetColumnHeadersVisible(bool v)
{
  if (v == colHdVisible_)
    return;
  colHdVisible_ = v;
  for (int r = 0; r < std::min(2, RowCount()); ++r)
    SetRowHeights(r, DefaultRowHeight());
  ResizeGridRows();
  ChangedContent();
}

void TReportListView::SetShowEmptyCBx(bool v)
{
  showEmptyCBx_ = v;
  Invalidate();
}

void TReportListView::SetROCheckmarks(bool v)
{
  roCheckmarks_ = v;
  Invalidate();
}

void TReportListView::SetSuppressPaint(bool v)
{
  if (v == suppressPaint_)
    return;
  suppressPaint_ = v;
  // Turning painting back on repaints once; turning it off repaints nothing.
  if (!v)
    Invalidate();
}

void TReportListView::SetInterRowIndi(int row)
{
  interRow_ = row;
  Invalidate();
}

void TReportListView::SetFixedColOne(bool v)
{
  fixedFirstCol_ = v;
  // Freezes grid column 0, which DrawCell then paints grey with a raised frame.
  SetFixedCols(v ? 1 : 0);
  Invalidate();
}

void TReportListView::SetHighLightBold(bool v)
{
  hiBold_ = v;
  ChangedSetup();
}
void TReportListView::SetHighLightRow(int r)
{
  hiRow_ = r;
  ChangedSetup();
}
void TReportListView::SetHighLightColumn(int c)
{
  hiCol_ = c;
  ChangedSetup();
}
void TReportListView::SetRowColPattern(int n)
{
  rowColPattern_ = n;
  ChangedSetup();
}
void TReportListView::SetInterRowIndicatorWidth(int w)
{
  interRowWidth_ = w;
  ChangedSetup();
}

void TReportListView::SetEnabled(bool enabled)
{
  // enabled_ is what DrawCell reads to choose between selection colours and inactive text.
  enabled_ = enabled;
  TCustomDrawGrid::SetEnabled(enabled);
  Invalidate();
}

void TReportListView::SetDefaultColWidth(int width)
{
  TCustomDrawGrid::SetDefaultColWidth(width);
  ChangedSetup();
}

void TReportListView::SetDefRowHeight(int height)
{
  SetDefaultRowHeight(height);
  // Heading rows are measured again after the default height changes, so they keep their
  // text-based height.
  SizeHeaderRows();
  ChangedSetup();
}

// ---- Assign ----------------------------------------------------------------------------

void TReportListView::Assign(const TPersistent* source)
{
  // Other sources go to the base class, and copying from itself does nothing.
  const auto* s = dynamic_cast<const TReportListView*>(source);
  if (!s) {
    TCustomDrawGrid::Assign(source);
    return;
  }
  if (s == this)
    return;
  autoAdvance_ = s->autoAdvance_;
  mouseX_ = s->mouseX_;
  mouseY_ = s->mouseY_;
  OnChange = s->OnChange;
  OnChangeSetup = s->OnChangeSetup;
  OnSelectedChange = s->OnSelectedChange;
  OnCheckedChange = s->OnCheckedChange;
  OnRequestEditFormat = s->OnRequestEditFormat;
  OnPercentDone = s->OnPercentDone;
  OnBeforeRenderCell = s->OnBeforeRenderCell;
  OnBeforeSortExchange = s->OnBeforeSortExchange;
  OnBeforeHTMLExport = s->OnBeforeHTMLExport;
  OnGetEditText = s->OnGetEditText;
  OnSetEditText = s->OnSetEditText;
  OnGetEditMask = s->OnGetEditMask;
  OnDrawCell = s->OnDrawCell;
  OnSelectCell = s->OnSelectCell;
  OnTopLeftChanged = s->OnTopLeftChanged;
  OnRowMoved = s->OnRowMoved;
  rangeAnchor_ = s->rangeAnchor_;
  rowSelectMode_ = s->rowSelectMode_;
  sortEnabled_ = s->sortEnabled_;
  // Enabled and the fixed first column go through their setters so the grid itself follows; the
  // other fields are copied raw, with no repaint until the end.
  SetEnabled(s->enabled_);
  colCommonHd_ = s->colCommonHd_;
  colCommonHdText_ = s->colCommonHdText_;
  colColumnHd_ = s->colColumnHd_;
  colColumnHdText_ = s->colColumnHdText_;
  colSelRow_ = s->colSelRow_;
  colSelRowText_ = s->colSelRowText_;
  colSelCol_ = s->colSelCol_;
  colSelColText_ = s->colSelColText_;
  colSelBoth_ = s->colSelBoth_;
  colSelBothText_ = s->colSelBothText_;
  colHigh_ = s->colHigh_;
  colHighText_ = s->colHighText_;
  colText_ = s->colText_;
  colBkgdNormal_ = s->colBkgdNormal_;
  colBkgdShaded_ = s->colBkgdShaded_;
  hiBold_ = s->hiBold_;
  hiRow_ = s->hiRow_;
  hiCol_ = s->hiCol_;
  // suppressPaint_ is copied as well, so a source with painting off leaves this view off too.
  suppressPaint_ = s->suppressPaint_;
  rowColPattern_ = s->rowColPattern_;
  commonHdAlign_ = s->commonHdAlign_;
  // The heading visibility is copied raw; ResizeToData below reaches ResizeGridRows, which sets
  // the row count and fixed rows from it.
  commonHdVisible_ = s->commonHdVisible_;
  colHdVisible_ = s->colHdVisible_;
  showEmptyCBx_ = s->showEmptyCBx_;
  roCheckmarks_ = s->roCheckmarks_;
  interRow_ = s->interRow_;
  colInterRow_ = s->colInterRow_;
  interRowWidth_ = s->interRowWidth_;
  SetFixedColOne(s->fixedFirstCol_);
  data_->Assign(s->data_);
  // The grid is sized to the copied data before the column arrays and widths are copied. That way,
  // SyncColumnArrays inside it cannot alter them, and every column exists to take its width.
  ResizeToData();
  alignments_ = s->alignments_;
  editable_ = s->editable_;
  pwd_ = s->pwd_;
  for (int c = 0; c < NrOfColumns(); ++c)
    TCustomGrid::SetColWidths(c, s->ColWidths(c));
  Invalidate();
}

void TReportListView::AssignTo(TPersistent* dest) const
{
  // A report-list destination copies from this view through its own Assign.
  if (auto* d = dynamic_cast<TReportListView*>(dest)) {
    d->Assign(this);
    return;
  }
  TCustomDrawGrid::AssignTo(dest);
}

// ---- Input --------------------------------------------------------------------------------

bool TReportListView::SelectCell(int col, int row)
{
  const TGridOptions o = Options();
  // goEditing is switched per cell before the grid selects it: on for an editable column outside
  // grid row 0, off otherwise. The grid column plus 1 is the data column.
  const bool edit = row != 0 && GetColumnEditable(col + 1);
  SetOptions(edit ? (o | goEditing) : (o & ~goEditing));
  return TCustomDrawGrid::SelectCell(col, row);
}

bool TReportListView::CanEditShow()
{
  // Rows are selected whole, yet editable columns still edit in place.
  return (Options() & goEditing) && Row() >= FixedRows() && Col() >= FixedCols() && GetColumnEditable(Col() + 1);
}

namespace {

bool MaskAccepts(std::string_view mask, int pos, char32_t key)
{
  // Only the part before the first ';' is the mask, and positions outside it reject the key.
  // Letters include any code point above 127. With "00-00;1", position 2 takes only '-' and
  // position 0 only a digit.
  mask = mask.substr(0, mask.find(';'));
  if (pos < 0 || pos >= static_cast<int>(mask.size()))
    return false;
  const bool digit = key >= U'0' && key <= U'9';
  const bool letter = (key >= U'a' && key <= U'z') || (key >= U'A' && key <= U'Z') || key > 127;
  const bool blank = key == U' ';
  switch (const char m = mask[static_cast<std::size_t>(pos)]) {
  case '0': return digit;
  case '9': return digit || blank;
  case '#': return digit || blank || key == U'+' || key == U'-';
  case 'L': return letter;
  case '?': return letter || blank;
  case 'A': return letter || digit;
  case 'a': return letter || digit || blank;
  case 'C':
  case 'c': return true;
  // Any other mask character is a literal that must be typed as is.
  default: return key == static_cast<unsigned char>(m);
  }
}

}  // namespace

std::string TReportListView::GetEditMask(int col, int row)
{
  std::string mask;
  // The handler gets the 0-based grid column but the 1-based data row.
  if (OnGetEditMask)
    OnGetEditMask(this, col, row - CountHeadRows() + 1, mask);
  return mask;
}

bool TReportListView::CanEditAcceptKey(char32_t key)
{
  // A key typed on the grid opens the editor at the start of the mask.
  const bool open = EditorMode() && InplaceEditor() == SimpleEditor();
  // With the plain in-place editor open, the mask saved by GetEditText is checked at the caret.
  // Otherwise the current cell's mask is fetched and checked at position 0. An empty mask accepts
  // every key.
  const std::string mask = open ? editMask_ : GetEditMask(Col(), Row());
  return mask.empty() || MaskAccepts(mask, open ? SimpleEditor()->SelStart() : 0, key);
}

std::string TReportListView::GetEditText(int col, int row)
{
  // Saved for CanEditAcceptKey while the editor is open.
  editMask_ = GetEditMask(col, row);
  const int dataRow = row - CountHeadRows() + 1;
  std::string text = GetElem(col + 1, dataRow);
  // The handler may replace the text the editor starts with; like GetEditMask, it gets the grid
  // column and the data row.
  if (OnGetEditText)
    OnGetEditText(this, col, dataRow, text);
  return text;
}

void TReportListView::SetEditText(int col, int row, const std::string& value)
{
  const int dataRow = row - CountHeadRows() + 1;
  // The value is stored before OnSetEditText fires, so the handler can already read it from the
  // table.
  data_->SetElem(col + 1, dataRow, value);
  if (OnSetEditText)
    OnSetEditText(this, col, dataRow, value);
}

void TReportListView::TopLeftChanged()
{
  // Scrolling repaints everything, because Paint places the common header band and the inter-row
  // line relative to TopRow.
  Invalidate();
  TCustomDrawGrid::TopLeftChanged();
}

void TReportListView::KeyDown(std::uint16_t& key, TShiftState shift)
{
  // The key is kept because the base handler may change it.
  const std::uint16_t pressed = key;
  TCustomDrawGrid::KeyDown(key, shift);
  switch (pressed) {
  case VK_UP:
  case VK_DOWN:
  case VK_LEFT:
  case VK_RIGHT:
  case VK_HOME:
  case VK_END:
  case VK_PRIOR:
  case VK_NEXT:
    // In modes 1 and 2, navigation moves the selection to the single row under the cursor, after
    // the base class has moved the cursor.
    if (rowSelectMode_ > 0) {
      DeselectAllQuiet();
      SetRowSelectQuiet(Row() - CountHeadRows() + 1, true);
      SelectedChanged();
    }
    break;
  default:
    break;
  }
}

void TReportListView::KeyPress(char32_t& key)
{
  // When autoAdvance_ is on, Enter or an already zeroed key acts as Down; the key is then zeroed
  // so the base class does not handle it.
  if (autoAdvance_ && (key == U'\r' || key == 0)) {
    std::uint16_t down = VK_DOWN;
    KeyDown(down, 0);
    key = 0;
    return;
  }
  TCustomDrawGrid::KeyPress(key);
}

void TReportListView::MouseMove(TShiftState shift, int x, int y)
{
  // Kept for DblClick, which gets no position of its own.
  mouseX_ = x;
  mouseY_ = y;
  TCustomDrawGrid::MouseMove(shift, x, y);
}

void TReportListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  mouseX_ = x;
  mouseY_ = y;
  TCustomDrawGrid::MouseDown(button, shift, x, y);
  // Only a single left click sorts, toggles a check or selects.
  if (button != mbLeft || (shift & ssDouble))
    return;
  int gc = -1, gr = -1;
  MouseToCell(x, y, gc, gr);
  if (gc < 0 || gr < 0)
    return;
  const int heads = CountHeadRows();
  const int col = gc + 1;
  if (gr < heads) {
    const TRect cell = CellRect(gc, gr);
    // Clicks within 4 pixels of a heading's edges do not sort; DblClick uses the right-edge band
    // to auto-size.
    if (gr == ColumnHeaderRow() && sortEnabled_ && x > cell.Left + 4 && x < cell.Right - 4) {
      const TCursor saved = Cursor();
      SetCursor(crHourGlass);
      const int curRow = Row() - heads + 1;
      // The current row's GetSortOrder value identifies its record across the sort. Afterwards the
      // cursor moves to the row holding the same value, provided the cursor was on a data row.
      const int record = curRow >= 1 && curRow <= NrOfRows() ? data_->Cells()->GetSortOrder(curRow) : -1;
      // Each header click flips the direction, whichever column was sorted before.
      data_->SetNextSortAscending(!data_->NextSortAscending());
      Sort(col, 0, data_->NextSortAscending());
      if (record > 0)
        for (int r = 1; r <= NrOfRows(); ++r)
          if (data_->Cells()->GetSortOrder(r) == record) {
            SetRow(heads + r - 1);
            break;
          }
      SetCursor(saved);
    }
    return;
  }
  const int row = gr - heads + 1;
  if (row < 1 || row > NrOfRows())
    return;
  // Painting is off while checks and selection change; SelectedChanged and Invalidate then repaint
  // once.
  suppressPaint_ = true;
  const TGridOptions o = Options();
  SetOptions(GetColumnEditable(col) ? (o | goEditing) : (o & ~goEditing));
  if (GetCheckedCol(col) && !roCheckmarks_) {
    const TRect cell = CellRect(gc, gr);
    const std::string stored = data_->Cells()->GetString(col, row);
    // A check toggles only on the 18 pixels at the cell's left, where DrawCell puts the box, and
    // only for non-empty cells unless empty boxes are shown.
    if (x - cell.Left < 18 && (!stored.empty() || showEmptyCBx_)) {
      const bool state = !GetElemChecked(col, row);
      data_->SetElemChecked(col, row, state);
      if (OnCheckedChange)
        OnCheckedChange(this, state, col, row);
    }
  }
  if (rowSelectMode_ == 1) {
    DeselectAllQuiet();
    SetRowSelectQuiet(row, true);
  } else if (rowSelectMode_ == 2) {
    if (shift & ssShift) {
      DeselectAllQuiet();
      // Shift replaces the selection with the range from the anchor to the clicked row, without
      // moving the anchor: anchor 3 and a click on 7 selects 3 to 7.
      for (int r = std::min(rangeAnchor_, row); r <= std::max(rangeAnchor_, row); ++r)
        SetRowSelectQuiet(r, true);
    } else if (shift & ssCtrl) {
      // Ctrl toggles one row and keeps the others selected; both Ctrl and a plain click move the
      // anchor.
      rangeAnchor_ = row;
      SetRowSelectQuiet(row, !GetRowSelect(row));
    } else {
      rangeAnchor_ = row;
      DeselectAllQuiet();
      SetRowSelectQuiet(row, true);
    }
  }
  suppressPaint_ = false;
  if (rowSelectMode_ > 0)
    SelectedChanged();
  Invalidate();
}

void TReportListView::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  TCustomDrawGrid::MouseUp(button, shift, x, y);
  if (rowSelectMode_ != 2 || NrOfRows() == 0)
    return;
  // The last grid cell bounds the data; when that cell has zero size, nothing is cleared.
  const TRect last = CellRect(ColCount() - 1, RowCount() - 1);
  const bool shown = last.Width() > 0 && last.Height() > 0;
  const bool rightOf = shown && x >= last.Right;
  // In mode 2, a click right of the last column, or a left click below the last row, clears the
  // row selection.
  const bool below = button == mbLeft && shown && y >= last.Bottom;
  if (rightOf || below) {
    DeselectAllQuiet();
    SelectedChanged();
  }
}

void TReportListView::DblClick()
{
  int gc = -1, gr = -1;
  MouseToCell(mouseX_, mouseY_, gc, gr);
  // A double click on the column header within 4 pixels of a column's right border auto-sizes that
  // column, heading included.
  if (gr >= 0 && gr == ColumnHeaderRow()) {
    for (int c = 0; c < ColCount(); ++c) {
      const TRect cell = CellRect(c, gr);
      if (cell.Width() <= 0)
        continue;
      if (std::abs(mouseX_ - cell.Right) <= 4) {
        int target = c;
        // Steps back over zero-width columns to the nearest one with width.
        while (target > 0 && ColWidths(target) == 0)
          --target;
        AutoColWidth(target + 1, true, 0);
        break;
      }
    }
    return;
  }
  TCustomDrawGrid::DblClick();
}

// ---- Drawing ------------------------------------------------------------------------------

std::string TReportListView::ShortenHeader(const std::string& name, int avail, TCanvas& cv) const
{
  const int tw = cv.TextWidth(name);
  // A name that fits, or that has no width, is kept whole.
  if (tw <= avail || tw <= 0)
    return name;
  const double r = static_cast<double>(avail) / tw;
  // Keeps the same share of characters as the share of width that fits, minus 3 for the dots. For
  // example, 20 characters 200 pixels wide with 100 available keep round(20 * 0.5 - 3) = 7, then
  // "..."; at least one character is kept.
  const int keep = std::max<int>(1, static_cast<int>(Round(Utf8Len(name) * r - 3)));
  return Utf8Copy(name, 1, keep) + "...";
}

std::string TReportListView::ColumnHeaderText(int col)
{
  if (col < 1 || col > NrOfColumns())
    return {};
  TCanvas& cv = *Canvas();
  cv.Font()->Assign(Font());
  const int reserve = GetSortColumn() == col ? 13 : 0;
  // The room is the column width less 9 of padding, and less 13 for the arrow on the sorted
  // column.
  return ShortenHeader(GetColName(col), ColWidths(col - 1) - reserve - 9, cv);
}

void TReportListView::DrawCell(int col, int row, const TRect& rect0, TGridDrawState state)
{
  TCanvas& cv = *Canvas();
  TRect rect = rect0;
  const bool fixedCell = col < FixedCols() || row < FixedRows();
  const TGridOptions o = Options();
  // Without the grid line for this kind of cell, the rectangle grows by one pixel to cover where
  // that line would be.
  if (!(o & (fixedCell ? goFixedVertLine : goVertLine)))
    ++rect.Right;
  if (!(o & (fixedCell ? goFixedHorzLine : goHorzLine)))
    ++rect.Bottom;
  TRect clip;
  // Clipped to the grid area, so nothing spills past it.
  IntersectRect(clip, rect, GridArea());
  cv.SetClipRect(clip);
  const int heads = CountHeadRows();
  const int dataCol = col + 1;
  cv.Font()->Assign(Font());
  cv.Brush()->SetStyle(bsSolid);

  if (commonHdVisible_ && row == 0) {
    // Drawn as one band in Paint.
    cv.Brush()->SetColor(colCommonHd_);
    cv.FillRect(rect);
    return;
  }
  if (row == ColumnHeaderRow()) {
    cv.Brush()->SetColor(colColumnHd_);
    cv.FillRect(rect);
    cv.Font()->SetColor(colColumnHdText_);
    const TAlignment al = GetColAlignment(dataCol);
    const bool sorted = GetSortColumn() == dataCol;
    const int w = rect0.Width();
    const int reserve = sorted ? 13 : 0;
    const std::string name = ColumnHeaderText(dataCol);
    cv.Font()->SetColor(colColumnHdText_);
    const int tw = cv.TextWidth(name);
    int tx = rect0.Left + 4;
    if (al == taRightJustify)
      tx = rect0.Right - 5 - tw;
    else if (al == taCenter)
      tx = rect0.Left + (w - tw - reserve) / 2;
    cv.Brush()->SetStyle(bsClear);
    cv.TextOut(tx, rect0.Top + 2, name);
    if (sorted) {
      // The arrow sits 10 pixels right of the text, or 11 left of right-aligned text, and never
      // closer than 7 pixels to the cell's right edge.
      int cx = al == taRightJustify ? tx - 11 : tx + tw + 10;
      cx = std::min(cx, rect0.Left + w - 7);
      const int cy = rect0.Top + rect0.Height() / 2;
      // When GetSortOrder is true the tip points up, otherwise down. A white edge on the right
      // side, plus the base for the up arrow, gives it depth.
      const bool up = GetSortOrder();
      const int tipY = up ? cy - 3 : cy + 3;
      const int baseY = up ? cy + 3 : cy - 3;
      cv.Pen()->SetColor(kGrey);
      cv.Brush()->SetStyle(bsSolid);
      cv.Brush()->SetColor(kGrey);
      cv.Polygon(std::vector<TPoint>{{cx - 4, baseY}, {cx + 4, baseY}, {cx, tipY}});
      cv.Pen()->SetColor(clWhite);
      cv.MoveTo(cx + 4, baseY);
      cv.LineTo(cx, tipY);
      if (up) {
        cv.MoveTo(cx - 4, baseY);
        cv.LineTo(cx + 5, baseY);
      }
    }
    RaisedFrame(cv, rect);
    TCustomDrawGrid::DrawCell(col, row, rect0, state);
    return;
  }

  const int dataRow = row - heads + 1;
  const bool cb = GetCheckedCol(dataCol);
  const std::string stored = data_->Cells()->GetString(dataCol, dataRow);
  // Password columns show six asterisks whatever they hold.
  std::string text = GetColumnIsPwd(dataCol) ? std::string("******") : stored;
  TColor fontColor = colText_;
  TColor brush = colBkgdNormal_;
  // Shading comes in bands of rowColPattern_ rows, starting shaded: with 2, rows 1–2 are shaded,
  // 3–4 normal, 5–6 shaded. 0 turns shading off.
  if (rowColPattern_ > 0 && ((dataRow - 1) / rowColPattern_) % 2 == 0)
    brush = colBkgdShaded_;
  TFontStyles styles = Font()->Style();
  if (enabled_) {
    // Selection colours apply only when enabled: a selected row and column together beat a column,
    // and a column beats a row. A highlighted row or column then overrides all of them.
    const bool rs = GetRowSelect(dataRow), cs = GetColSelect(dataCol);
    if (rs && cs) {
      brush = colSelBoth_;
      fontColor = colSelBothText_;
    } else if (cs) {
      brush = colSelCol_;
      fontColor = colSelColText_;
    } else if (rs) {
      brush = colSelRow_;
      fontColor = colSelRowText_;
    }
    if ((hiRow_ > 0 && dataRow == hiRow_) || (hiCol_ > 0 && dataCol == hiCol_)) {
      brush = colHigh_;
      fontColor = colHighText_;
      if (hiBold_)
        styles |= fsBold;
    }
  }
  const bool firstFixed = fixedFirstCol_ && col == 0;
  // A frozen first column always gets a grey background.
  if (firstFixed)
    brush = 0xC0C0C0;
  if (!enabled_)
    fontColor = clInactiveCaptionText;
  const bool showBox = cb && (!stored.empty() || showEmptyCBx_);
  // In check columns the first stored character is not shown; password columns keep their
  // asterisks.
  if (cb && !GetColumnIsPwd(dataCol))
    text = stored.empty() ? std::string() : stored.substr(1);
  TColor pen = fontColor;
  // The handler gets the data column and row, and may change every colour, the styles and the text
  // before the cell is painted.
  if (OnBeforeRenderCell)
    OnBeforeRenderCell(this, dataCol, dataRow, pen, brush, fontColor, styles, text);
  cv.Pen()->SetColor(pen);
  cv.Brush()->SetColor(brush);
  cv.Font()->SetColor(fontColor);
  cv.Font()->SetStyle(styles);
  cv.FillRect(rect);

  const int boxShift = showBox ? 16 : 0;
  // The room for text is the width less 9 of padding, and less 16 for the box in check columns.
  const int avail = rect0.Width() - 9 - (cb ? 16 : 0);
  const TAlignment al = GetColAlignment(dataCol);
  if (!text.empty() && cv.TextWidth(text) > avail) {
    const int len = Utf8Len(text);
    // Too wide text is cut to a character count proportional to the room, minus 4 for the dots.
    // For example, 30 characters whose tail measures 200 with 100 available keep 11. A
    // right-aligned cell keeps the first character, "..." and the last 11; other cells keep the
    // first 11 and "...".
    const int rest = std::max(1, cv.TextWidth(Utf8Copy(text, 2, len)));
    const double r = static_cast<double>(avail) / rest;
    const int f = std::max<int>(1, static_cast<int>(Round(len * r - 4)));
    if (al == taRightJustify)
      text = Utf8Copy(text, 1, 1) + "..." + Utf8Copy(text, std::max(1, len - f + 1), f);
    else
      text = Utf8Copy(text, 1, f) + "...";
  }
  const int tw = cv.TextWidth(text) + ((styles & fsItalic) ? 2 : 0);
  int tx = rect0.Left + 4 + boxShift;
  if (al == taRightJustify)
    tx = rect0.Right - 5 - tw;
  else if (al == taCenter)
    tx = rect0.Left + boxShift + (rect0.Width() - boxShift - tw) / 2;
  cv.Brush()->SetStyle(bsClear);
  cv.TextOut(tx, rect0.Top + 1, text);
  // Read-only checkmarks leave out the box and the mark, but the text is still indented past them.
  if (showBox && !roCheckmarks_) {
    const int l = rect0.Left, t = rect0.Top;
    cv.Pen()->SetColor(enabled_ ? clBtnShadow : clInactiveCaptionText);
    cv.Rectangle(l + 4, t + 4, l + 15, t + 15);
    if (GetElemChecked(dataCol, dataRow)) {
      cv.Pen()->SetColor(fontColor);
      // Three strokes one pixel apart give the checkmark its thickness.
      for (int i = 0; i < 3; ++i) {
        cv.MoveTo(l + 6, t + 8 + i);
        cv.LineTo(l + 9, t + 11 + i);
        cv.MoveTo(l + 8, t + 10 + i);
        cv.LineTo(l + 13, t + 5 + i);
      }
    }
  }
  if (firstFixed)
    RaisedFrame(cv, rect);
  TCustomDrawGrid::DrawCell(col, row, rect0, state);
}

void TReportListView::Paint()
{
  // Nothing is drawn while painting is suppressed.
  if (suppressPaint_)
    return;
  TCanvas& cv = *Canvas();
  // Only part of the picture may be stale (rows appended): no more is drawn.
  const TRect stale = cv.HasClip() ? cv.ClipRect() : Rect(0, 0, Width(), Height());
  // The base class draws the cells through DrawCell first; the additions below are drawn on top,
  // clipped to the stale area.
  TCustomDrawGrid::Paint();
  const TRect area = GridArea();
  TRect clip;
  IntersectRect(clip, area, stale);
  cv.SetClipRect(clip);
  const int heads = CountHeadRows();
  int headBottom = 0;
  // Sums the heading heights with their grid lines to find where the data rows start.
  for (int r = 0; r < heads; ++r)
    headBottom += RowHeights(r) + GridLineWidth();
  // An empty list paints its one blank grid row in the control's colour.
  if (NrOfRows() == 0) {
    cv.Brush()->SetStyle(bsSolid);
    cv.Brush()->SetColor(Color());
    cv.FillRect(Rect(0, headBottom, area.Right, area.Bottom));
  }
  if (commonHdVisible_) {
    // The band reaches the rightmost right edge of the visible columns and covers what DrawCell
    // only filled cell by cell.
    int right = 0;
    for (int c = 0; c < ColCount(); ++c) {
      const TRect cell = CellRect(c, 0);
      if (cell.Width() > 0)
        right = std::max(right, static_cast<int>(cell.Right));
    }
    const TRect band = Rect(0, 0, right, RowHeights(0));
    cv.Brush()->SetStyle(bsSolid);
    cv.Brush()->SetColor(colCommonHd_);
    cv.FillRect(band);
    cv.Font()->Assign(Font());
    cv.Font()->SetColor(colCommonHdText_);
    const std::string text = GetCommonHeader();
    const int tw = cv.TextWidth(text);
    int tx = 4;
    if (commonHdAlign_ == taRightJustify)
      tx = right - 5 - tw;
    else if (commonHdAlign_ == taCenter)
      tx = (right - tw) / 2;
    cv.Brush()->SetStyle(bsClear);
    cv.TextOut(tx, 2, text);
    RaisedFrame(cv, band);
  }
  // interRow_ marks the line above that data row, and NrOfRows() + 1 puts it under the last row. A
  // row above the view draws nothing.
  if (interRow_ > 0 && interRow_ >= TopRow() - heads + 1 && interRow_ <= NrOfRows() + 1) {
    int hdr = 0;
    for (int r = 0; r < heads; ++r)
      hdr += RowHeights(r);
    // Assumes every data row is DefaultRowHeight() plus a 1-pixel line. For example, 2 headings of
    // 24, TopRow 2 and interRow_ 3 give 48 + 2 * (DefaultRowHeight() + 1).
    const int y = hdr + (heads + interRow_ - TopRow() - 1) * (DefaultRowHeight() + 1);
    cv.Pen()->SetColor(colInterRow_);
    cv.Pen()->SetWidth(interRowWidth_);
    cv.MoveTo(0, y);
    cv.LineTo(Width(), y);
    cv.Pen()->SetWidth(1);
  }
  // Records the rows just painted, so the next string change can repaint only the rows that
  // differ.
  NoteShownRows();
}

}  // namespace vrk

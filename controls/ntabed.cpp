/*
 * Binds a grid editor to a TDataTable. Grid column 0 holds row names and row 0 holds column names,
 * and an optional attribute column and attribute row sit next to them, counted by h_ and v_, so
 * data cell (c, r) is drawn at grid cell (c + h_, r + v_). The table is either owned (ownTable_)
 * or bound from outside (tableNotOwned_), and HookTable subscribes the editor to its change,
 * resize and sort-exchange reports. Batch writes set quiet_ so that they report one OnChange at
 * the end, and busy_ or suppressPaint_ keep painting off while the grid is rebuilt. decPlaces_
 * holds one decimal-places entry per data column and is kept in step on every insert, removal,
 * resize and column sort.
 */
#include "controls/ntabed.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>

#include "base/stringl.h"
#include "controls/shownrows_p.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Fixed width of the heading column (grid column 0), applied at construction and again whenever
// the default column width changes.
constexpr int kHeadingColWidth = 80;
// Decimal places given to new columns and restored for every column by Clear.
constexpr int kDefaultDecPlaces = 3;
// Nominal IDs 1..25 are the only ones looked up; a categorical value outside this range is shown
// as its scale type name plus the number.
constexpr int kLabelCount = 25;
// A typed label is cut to this many characters before it is looked up.
constexpr int kLabelChars = 10;
// Scale types whose columns IsCategorical treats as categorical: they show labels and are edited
// with a pick list.
constexpr TMScaleType kNominal = 1;
constexpr TMScaleType kOrdinal = 2;
// A cell counts as marked when either mark bit is set.
constexpr std::uint8_t kMarks = csMarkA | csMarkB;
constexpr std::uint8_t kNoTextBits = 0x3F;  // bits 0..5: no number to show

// The text whose height fits every glyph a heading may hold ("9GMgÜ$§[{|").
constexpr const char* kTallText = "9GMg\xC3\x9C$\xC2\xA7[{|";

// Decimal text of v, used for default names ("C-3"), attribute numbers and the corner cell.
std::string WholeNumber(long long v)
{
  return std::to_string(v);
}

// A number typed by the user: comma or point as decimal separator, blanks
// around it allowed; only finite values count.
bool ReadTypedNumber(const std::string& text, double& value)
{
  // Commas become points, so "3,5" reads as 3.5; surrounding blanks are stripped before parsing.
  const std::string t = StripLTBlanks(ReplaceCharInString(text, ',', '.'));
  double v = 0;
  // Empty text, unparsable text, infinities and NaN are rejected, and value is left untouched.
  if (t.empty() || !TryStrToFloat(t, v) || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

}  // namespace

// ---- Construction ----------------------------------------------------------------

TNTabEd::TNTabEd(TComponent* owner) : TCustomGrid(owner), shownRows_(std::make_unique<TShownRows>())
{
  // busy_ keeps Paint and HighLightSelCell idle until the grid and table are both built.
  busy_ = true;
  suppressPaint_ = false;
  BeginUpdate();
  // Two fixed columns at the start, the heading column and the attribute column, so h_ starts at
  // 1; the attribute row is hidden, so v_ is 0.
  SetFixedCols(2);
  h_ = 1;
  v_ = 0;
  attribColWidth_ = 32;
  try {
    // The clip table is created with this editor as its owner.
    clipTable_ = new TDataTable(this);
    ownTable_ = std::make_unique<TDataTable>(nullptr);
    table_ = ownTable_.get();
    // The table takes the grid's size minus the fixed parts: two fixed columns and one heading
    // row.
    table_->Resize(ColCount() - 2, RowCount() - 1);
    table_->Matrix()->Fill(0);
    decPlaces_.assign(static_cast<std::size_t>(table_->NrOfColumns()), kDefaultDecPlaces);
  } catch (const std::bad_alloc&) {
    // Both failure kinds release the owned table and are rethrown as one EVRKNTabedError that
    // names the component.
    ownTable_.reset();
    throw EVRKNTabedError("Component \"" + Name() + "\": failed to initialize table editor (out of memory)");
  } catch (const EVRKError&) {
    ownTable_.reset();
    throw EVRKNTabedError("Component \"" + Name() + "\": failed to initialize table editor (out of memory)");
  }
  // Widths are set after the table exists so that the heading and attribute columns keep their
  // fixed widths.
  TCustomGrid::SetColWidths(1, attribColWidth_);
  TCustomGrid::SetColWidths(0, kHeadingColWidth);
  // HookTable needs table_ to be set, so it comes after the try block.
  HookTable();

  // The name editor and the comment memo start hidden, are owned by the grid, and route their key
  // presses to the editor's handlers.
  nameEdit_ = new TEdit(this);
  nameEdit_->SetVisible(false);
  nameEdit_->SetParent(this);
  nameEdit_->SetBounds(0, 0, 120, 22);
  nameEdit_->OnKeyPress = [this](TObject* sender, char32_t& key) { NameEdKeyPress(sender, key); };
  commentMemo_ = new TMemo(this);
  commentMemo_->SetVisible(false);
  commentMemo_->SetParent(this);
  commentMemo_->OnKeyPress = [this](TObject* sender, char32_t& key) { CommentMemoKeyPress(sender, key); };

  BuildMenus();
  SetColor(colorBackground_);
  SetFixedColor(colorFixed_);
  EndUpdate();
  // Painting is allowed again only after EndUpdate has finished.
  busy_ = false;
}

TNTabEd::~TNTabEd()
{
  // The subscription is dropped first, so no table callback can reach an editor that is being
  // destroyed; an external table also forgets this editor.
  subscription_.Reset();
  if (tableNotOwned_ && table_)
    table_->RemoveFreeNotification(this);
}

void TNTabEd::HookTable()
{
  TDataTableListener l;
  // Cell writes made while quiet_ is set do not fire OnChange one by one; the batch fires Changed
  // once at its end.
  l.OnChange = [this](TObject* sender) {
    if (!quiet_)
      DataHasChanged(sender);
  };
  // Resizes are passed on even while quiet_ is set, so the grid and decPlaces_ always follow the
  // table's size.
  l.OnResize = [this](TObject* sender, int oc, int orows, int nc, int nr) {
    DataHasBeenResized(sender, oc, orows, nc, nr);
  };
  l.OnSortExchange = [this](TObject* sender, std::uint8_t what, int i1, int i2, int first, int last) {
    ExchangeDuringSort(sender, what, i1, i2, first, last);
  };
  subscription_ = table_->Subscribe(std::move(l));
}

// The stored highlight starts on the first data cell, in grid coordinates.
void TNTabEd::Loaded()
{
  TCustomGrid::Loaded();
  highlighted_ = {h_ + 1, v_ + 1};
}

// Always throws, and never returns.
void TNTabEd::NoMemory() const
{
  throw EVRKNTabedError("Component \"" + Name() + "\": not enough memory on heap");
}

void TNTabEd::Redraw()
{
  Invalidate();
}

// ---- Events -----------------------------------------------------------------------

void TNTabEd::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TNTabEd::HeadingChanged()
{
  if (OnHeadingChanged)
    OnHeadingChanged(this);
}

// Remembers the selection's top-left grid cell, so that KeyDown can later repaint that cell's
// headings once the selection has moved on.
void TNTabEd::StoreHighlight()
{
  const TGridRect sel = Selection();
  highlighted_ = {sel.Left, sel.Top};
}

// Called after any change of layout or look; the highlight is stored before OnChangeSetup fires.
void TNTabEd::ChangedSetup()
{
  StoreHighlight();
  if (OnChangeSetup)
    OnChangeSetup(this);
}

// Fires OnChange, then repaints only the changed rows when InvalidateChangedRows manages it, and
// the whole grid otherwise.
void TNTabEd::DataHasChanged(TObject*)
{
  Changed();
  if (!InvalidateChangedRows())
    Redraw();
}

void TNTabEd::DataHasBeenResized(TObject*, int oldColumns, int oldRows, int newColumns, int newRows)
{
  // Resizes the grid and decPlaces_ from the old table size to the new one.
  AdjustToTable(oldColumns, oldRows, newColumns, newRows);
  // Rows added at the end: the grid repaints only them.
  if (newColumns != oldColumns || newRows <= oldRows)
    Redraw();
}

// Only column exchanges (what == 1) made during this editor's own column sort move the decimal
// places with the column; indexes are 1-based, and out-of-range pairs are ignored.
void TNTabEd::ExchangeDuringSort(TObject*, std::uint8_t what, int index1, int index2, int, int)
{
  const int n = static_cast<int>(decPlaces_.size());
  if (what != 1 || !colSorting_ || index1 < 1 || index2 < 1 || index1 > n || index2 > n)
    return;
  std::swap(decPlaces_[static_cast<std::size_t>(index1 - 1)], decPlaces_[static_cast<std::size_t>(index2 - 1)]);
}

// ---- Properties -------------------------------------------------------------------

void TNTabEd::SetAttribRowVisible(bool visible)
{
  // h_ == 1 means grid column 1 is the attribute column, so the call returns when nothing would
  // change.
  if (visible == (h_ == 1))
    return;
  const TGridRect sel = Selection();
  BeginUpdate();
  const int n = ColCount();
  // Widths are saved before the column count changes, because they then move by one column.
  std::vector<int> widths(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c)
    widths[static_cast<std::size_t>(c)] = TCustomGrid::ColWidths(c);
  if (visible) {
    SetColCount(NrOfColumns() + 2);
    SetFixedCols(2);
    h_ = 1;
    // Showing the column: each grid column c from n down to 2 takes the old width of c - 1, which
    // moves every data column one place right. For example, with n = 4, columns 4, 3 and 2 take
    // the old widths of 3, 2 and 1.
    for (int c = n; c >= 2; --c)
      TCustomGrid::SetColWidths(c, widths[static_cast<std::size_t>(c - 1)]);
    TCustomGrid::SetColWidths(1, attribColWidth_);
  } else {
    // Hiding the column: widths move one place left before the last grid column is dropped.
    for (int c = 1; c + 1 < n; ++c)
      TCustomGrid::SetColWidths(c, widths[static_cast<std::size_t>(c + 1)]);
    SetFixedCols(1);
    SetColCount(NrOfColumns() + 1);
    h_ = 0;
  }
  const int shift = visible ? 1 : -1;
  // The selection moves one column with the data, so the same data cell stays selected.
  SetSelection({sel.Left + shift, sel.Top, sel.Right + shift, sel.Bottom});
  EndUpdate();
  ChangedSetup();
}

// Same as SetAttribRowVisible, but for grid row 1 (v_); a newly shown attribute row takes the
// heading row's height.
void TNTabEd::SetAttribColVisible(bool visible)
{
  if (visible == (v_ == 1))
    return;
  const TGridRect sel = Selection();
  BeginUpdate();
  const int n = RowCount();
  if (visible) {
    SetRowCount(NrOfRows() + 2);
    SetFixedRows(2);
    v_ = 1;
    for (int r = n; r >= 2; --r)
      SetRowHeights(r, RowHeights(r - 1));
    SetRowHeights(1, RowHeights(0));
  } else {
    for (int r = 1; r + 1 < n; ++r)
      SetRowHeights(r, RowHeights(r + 1));
    SetFixedRows(1);
    SetRowCount(NrOfRows() + 1);
    v_ = 0;
  }
  const int shift = visible ? 1 : -1;
  SetSelection({sel.Left, sel.Top + shift, sel.Right, sel.Bottom + shift});
  EndUpdate();
  ChangedSetup();
}

void TNTabEd::SetComment(const std::string& comment)
{
  // Control characters are removed before the comment is stored in the table.
  table_->SetComment(RemoveControlChars(comment));
}

void TNTabEd::SetColorBackground(TColor color)
{
  colorBackground_ = color;
  SetColor(color);
}

void TNTabEd::SetColorFixed(TColor color)
{
  colorFixed_ = color;
  SetFixedColor(color);
}

namespace {
// Plain assignment; the colour setters below then repaint and fire OnChangeSetup even when the
// colour is unchanged.
void StoreColour(TColor& field, TColor value) { field = value; }
}  // namespace

void TNTabEd::SetColorNormal(TColor color)
{
  StoreColour(colorNormal_, color);
  Redraw();
  ChangedSetup();
}

void TNTabEd::SetColorSelected(TColor color)
{
  StoreColour(colorSelected_, color);
  Redraw();
  ChangedSetup();
}

void TNTabEd::SetColorMarkedA(TColor color)
{
  StoreColour(colorMarkedA_, color);
  Redraw();
  ChangedSetup();
}

void TNTabEd::SetColorMarkedB(TColor color)
{
  StoreColour(colorMarkedB_, color);
  Redraw();
  ChangedSetup();
}

void TNTabEd::SetColorMarkedBoth(TColor color)
{
  StoreColour(colorMarkedBoth_, color);
  Redraw();
  ChangedSetup();
}

void TNTabEd::SetDefaultColWidth(int width)
{
  BeginUpdate();
  TCustomGrid::SetDefaultColWidth(width);
  // After the grid-wide default is applied, the heading column and, when shown, the attribute
  // column get their own widths back.
  TCustomGrid::SetColWidths(0, kHeadingColWidth);
  if (h_ == 1)
    TCustomGrid::SetColWidths(1, attribColWidth_);
  EndUpdate();
  ChangedSetup();
}

void TNTabEd::SetBoldMarks(bool value)
{
  if (value == boldMarks_)
    return;
  boldMarks_ = value;
  Redraw();
  ChangedSetup();
}

void TNTabEd::SetBoldSelHeads(bool value)
{
  if (value == boldSelHeads_)
    return;
  boldSelHeads_ = value;
  Redraw();
  ChangedSetup();
}

void TNTabEd::SetNomEditDropDownCount(int count)
{
  // The count is stored for editors created later (see CreateEditor) and is applied now to the
  // current pick-list editor, if one exists.
  nomEditDropDownCount_ = count;
  if (PickListEditor())
    PickListEditor()->SetDropDownRows(count);
}

void TNTabEd::SetNumWidth(int width)
{
  // Only widths 1..20 are accepted, but OnChangeSetup fires either way.
  if (width >= 1 && width <= 20) {
    numWidth_ = width;
    Redraw();
  }
  ChangedSetup();
}

void TNTabEd::SetOptimizeRowHeight(bool value)
{
  if (value == optimizeRowHeight_)
    return;
  // The new heights take effect in Paint, not here.
  optimizeRowHeight_ = value;
  Redraw();
}

void TNTabEd::SetSuppressPaint(bool value)
{
  if (value == suppressPaint_)
    return;
  suppressPaint_ = value;
  // Clearing the flag repaints, so that changes made while painting was suppressed become visible.
  if (!value)
    Redraw();
}

// ---- Size -------------------------------------------------------------------------

void TNTabEd::AdjustToTable(int oldColumns, int oldRows, int newColumns, int newRows)
{
  BeginUpdate();
  // Grid size = data size + h_ (or v_) + 1 heading. New columns copy the width of the grid's last
  // column. For example, 3 columns growing to 5 with h_ = 1 gives ColCount 5 → 7, and grid columns
  // 5..6 get the old last width.
  if (ColCount() != newColumns + h_ + 1) {
    const int lastWidth = TCustomGrid::ColWidths(ColCount() - 1);
    SetColCount(newColumns + h_ + 1);
    for (int gc = oldColumns + h_ + 1; gc <= newColumns + h_; ++gc)
      TCustomGrid::SetColWidths(gc, lastWidth);
  }
  if (RowCount() != newRows + v_ + 1) {
    const int lastHeight = RowHeights(RowCount() - 1);
    SetRowCount(newRows + v_ + 1);
    // New rows copy the last row's height only when it differs from the default; otherwise they
    // keep the default.
    if (lastHeight != DefaultRowHeight())
      for (int gr = oldRows + v_ + 1; gr <= newRows + v_; ++gr)
        SetRowHeights(gr, lastHeight);
  }
  try {
    const auto n = static_cast<std::size_t>(newColumns);
    // New entries copy the places of the old last data column, or of the vector's last entry, or
    // fall back to 3 when the vector is empty.
    if (decPlaces_.size() != n) {
      std::int8_t fill = kDefaultDecPlaces;
      if (oldColumns >= 1 && static_cast<std::size_t>(oldColumns) <= decPlaces_.size())
        fill = decPlaces_[static_cast<std::size_t>(oldColumns - 1)];
      else if (!decPlaces_.empty())
        fill = decPlaces_.back();
      decPlaces_.resize(n, fill);
    }
  } catch (const std::bad_alloc&) {
    // EndUpdate runs before NoMemory throws, so the update count stays balanced.
    EndUpdate();
    NoMemory();
  }
  EndUpdate();
}

void TNTabEd::SetNrOfColumns(int columns)
{
  // Counts below 1 and the current count are ignored.
  if (columns < 1 || columns == NrOfColumns())
    return;
  // busy_ stops painting while the table resize calls back into DataHasBeenResized; the repaint
  // comes after busy_ is cleared.
  busy_ = true;
  table_->SetNrOfColumns(columns);
  ChangedSetup();
  busy_ = false;
  Redraw();
}

void TNTabEd::SetNrOfRows(int rows)
{
  if (rows < 1 || rows == NrOfRows())
    return;
  busy_ = true;
  table_->SetNrOfRows(rows);
  ChangedSetup();
  busy_ = false;
  Redraw();
}

// Unlike SetNrOfColumns and SetNrOfRows, this applies no range or no-change check.
void TNTabEd::Redimension(int columns, int rows)
{
  busy_ = true;
  table_->Resize(columns, rows);
  ChangedSetup();
  busy_ = false;
  Redraw();
}

void TNTabEd::InsertRow(int position)
{
  // Position NrOfRows() + 1 appends; painting is held back during the insert, and clearing the
  // flag repaints.
  if (position < 1 || position > NrOfRows() + 1)
    return;
  SetSuppressPaint(true);
  table_->InsertRow(position);
  SetSuppressPaint(false);
}

void TNTabEd::InsertColumn(int position)
{
  if (position < 1 || position > NrOfColumns() + 1)
    return;
  SetSuppressPaint(true);
  // The new column takes the places of its left neighbour (or of the first).
  const std::size_t at = static_cast<std::size_t>(position - 1);
  // Example: position 3 gives at = 2 and copies column 2's places; position 1 copies column 1's
  // places.
  const std::int8_t places = decPlaces_.empty() ? kDefaultDecPlaces : decPlaces_[at > 0 ? at - 1 : 0];
  // decPlaces_ grows before the table does, so AdjustToTable finds its size already equal to the
  // new column count and does not append another entry.
  decPlaces_.insert(decPlaces_.begin() + static_cast<std::ptrdiff_t>(std::min(at, decPlaces_.size())), places);
  table_->InsertColumn(position);
  SetSuppressPaint(false);
}

void TNTabEd::RemoveRow(int position)
{
  // The last remaining row is never removed.
  if (position < 1 || position > NrOfRows() || NrOfRows() < 2)
    return;
  SetSuppressPaint(true);
  // The in-place editor is closed before its row can disappear.
  HideEditor(false);
  table_->RemoveRow(position);
  SetSuppressPaint(false);
}

void TNTabEd::RemoveColumn(int position)
{
  if (position < 1 || position > NrOfColumns() || NrOfColumns() < 2)
    return;
  SetSuppressPaint(true);
  HideEditor(false);
  // The entry is erased before the table shrinks, so AdjustToTable sees a matching size, as in
  // InsertColumn.
  if (static_cast<std::size_t>(position) <= decPlaces_.size())
    decPlaces_.erase(decPlaces_.begin() + (position - 1));
  table_->RemoveColumn(position);
  SetSuppressPaint(false);
}

void TNTabEd::Clear()
{
  table_->Clear();
  SetSuppressPaint(true);
  // Names are reset to "C-1", "C-2"… and "R-1"… only where they differ, which avoids a table write
  // for each name that is already right.
  for (int c = 1; c <= NrOfColumns(); ++c)
    if (table_->GetColName(c) != "C-" + WholeNumber(c))
      table_->SetColName(c, "C-" + WholeNumber(c));
  for (int r = 1; r <= NrOfRows(); ++r)
    if (table_->GetRowName(r) != "R-" + WholeNumber(r))
      table_->SetRowName(r, "R-" + WholeNumber(r));
  std::fill(decPlaces_.begin(), decPlaces_.end(), kDefaultDecPlaces);
  SetSuppressPaint(false);
}

// ---- Cells ------------------------------------------------------------------------

void TNTabEd::Fill(double value)
{
  table_->Matrix()->Fill(value);
}

void TNTabEd::SetCellState(int column, int row, std::uint8_t state)
{
  table_->SetCellState(column, row, state);
}

void TNTabEd::SetIsEmpty(int column, int row, bool empty)
{
  // Only the csUndefined bit changes, and every other state bit is kept; cells outside the table
  // are ignored.
  if (column < 1 || column > NrOfColumns() || row < 1 || row > NrOfRows())
    return;
  const std::uint8_t s = GetCellState(column, row);
  table_->SetCellState(column, row, empty ? s | csUndefined : s & ~csUndefined);
}

void TNTabEd::SetElemMarkedA(int column, int row, bool marked)
{
  // Out-of-range cells are ignored, but the repaint and OnChangeSetup happen regardless.
  if (column >= 1 && column <= NrOfColumns() && row >= 1 && row <= NrOfRows()) {
    const std::uint8_t s = GetCellState(column, row);
    table_->SetCellState(column, row, marked ? s | csMarkA : s & ~csMarkA);
  }
  Redraw();
  ChangedSetup();
}

void TNTabEd::SetElemMarkedB(int column, int row, bool marked)
{
  if (column >= 1 && column <= NrOfColumns() && row >= 1 && row <= NrOfRows()) {
    const std::uint8_t s = GetCellState(column, row);
    table_->SetCellState(column, row, marked ? s | csMarkB : s & ~csMarkB);
  }
  Redraw();
  ChangedSetup();
}

void TNTabEd::SetColName(int column, const std::string& name)
{
  table_->SetColName(column, name);
}

void TNTabEd::SetRowName(int row, const std::string& name)
{
  table_->SetRowName(row, name);
}

void TNTabEd::SetColAttrib(int column, std::uint8_t attrib)
{
  table_->SetColAttrib(column, attrib);
}

void TNTabEd::SetRowAttrib(int row, std::uint8_t attrib)
{
  table_->SetRowAttrib(row, attrib);
}

int TNTabEd::DecPlaces(int column) const
{
  // Columns outside decPlaces_ report 0 places.
  if (column < 1 || column > static_cast<int>(decPlaces_.size()))
    return 0;
  return decPlaces_[static_cast<std::size_t>(column - 1)];
}

void TNTabEd::SetDecPlaces(int column, int places)
{
  if (column < 1 || column > static_cast<int>(decPlaces_.size()))
    return;
  // Stored clamped into -1..10 and passed as given to FormatData.
  decPlaces_[static_cast<std::size_t>(column - 1)] = static_cast<std::int8_t>(std::clamp(places, -1, 10));
  Redraw();
  ChangedSetup();
}

// ---- Layout -----------------------------------------------------------------------

int TNTabEd::ColWidths(int column) const
{
  // Data column c maps to grid column c + h_, 0 is the heading column, and -1 is the attribute
  // column (width 0 while hidden). For example, with h_ = 1, data column 2 is grid column 3.
  if (column > 0)
    return column <= NrOfColumns() ? TCustomGrid::ColWidths(column + h_) : 0;
  if (column == 0)
    return TCustomGrid::ColWidths(0);
  if (column == -1)
    return h_ == 1 ? TCustomGrid::ColWidths(1) : 0;
  return 0;
}

void TNTabEd::SetColWidths(int column, int width)
{
  if (column > 0 && column <= NrOfColumns())
    TCustomGrid::SetColWidths(column + h_, width);
  else if (column == 0)
    TCustomGrid::SetColWidths(0, width);
  else if (column == -1 && h_ == 1) {
    // The attribute column's width is also kept in attribColWidth_ so that it survives hiding and
    // showing; OnChangeSetup fires even when the index is ignored.
    attribColWidth_ = width;
    TCustomGrid::SetColWidths(1, width);
  }
  ChangedSetup();
}

void TNTabEd::SetRowHeight(int row, int height)
{
  // Same mapping as SetColWidths, with v_ for rows: data row r is grid row r + v_, 0 is the
  // heading row, and -1 is the attribute row.
  if (row > 0 && row + v_ < RowCount())
    SetRowHeights(row + v_, height);
  else if (row == 0)
    SetRowHeights(0, height);
  else if (row == -1 && v_ == 1)
    SetRowHeights(1, height);
  ChangedSetup();
}

int TNTabEd::AutoColWidth(int column, bool includeHeading, int extra)
{
  TCanvas& canvas = *Canvas();
  canvas.Font()->Assign(Font());
  int measured = 0;
  if (column == -1) {
    // The attribute column fits either its heading or three digits.
    measured = canvas.TextWidth(includeHeading ? "Attrib" : "255");
  } else if (column == 0) {
    // The heading column is at least as wide as a "column:row" corner text, and wider if a row
    // name needs it.
    measured = canvas.TextWidth("999:9999");
    for (int r = 1; r <= NrOfRows(); ++r)
      measured = std::max(measured, canvas.TextWidth(RowName(r)));
  } else if (column >= 1 && column <= NrOfColumns()) {
    if (includeHeading)
      measured = canvas.TextWidth(ColName(column));
    measured = std::max(measured, canvas.TextWidth(WholeNumber(ColAttrib(column))));
    for (int r = 1; r <= NrOfRows(); ++r)
      measured = std::max(measured, canvas.TextWidth(FormatData(Elem(column, r), numWidth_, DecPlaces(column))));
  }
  // Widest text + extra + 8 pixels of margin, never below 4; the width is applied at once through
  // SetColWidths.
  const int width = std::max(measured + extra + 8, 4);
  SetColWidths(column, width);
  StoreHighlight();
  return width;
}

int TNTabEd::AutoRowHeight(int row, int extra)
{
  TCanvas& canvas = *Canvas();
  canvas.Font()->Assign(Font());
  // Height of a text holding tall and descending glyphs, + extra + 2, never below 8.
  const int height = std::max(canvas.TextHeight(kTallText) + extra + 2, 8);
  SetRowHeight(row, height);
  StoreHighlight();
  return height;
}

// ---- Marks ------------------------------------------------------------------------

bool TNTabEd::IfRowMarked(int row) const
{
  // True when any cell of the row carries mark A or B; rows outside the table give false.
  if (row < 1 || row > NrOfRows())
    return false;
  for (int c = 1; c <= NrOfColumns(); ++c)
    if (GetCellState(c, row) & kMarks)
      return true;
  return false;
}

bool TNTabEd::IfColumnMarked(int column) const
{
  if (column < 1 || column > NrOfColumns())
    return false;
  for (int r = 1; r <= NrOfRows(); ++r)
    if (GetCellState(column, r) & kMarks)
      return true;
  return false;
}

bool TNTabEd::IfAnyMarked() const
{
  for (int r = 1; r <= NrOfRows(); ++r)
    if (IfRowMarked(r))
      return true;
  return false;
}

int TNTabEd::NrOfMarkedDataA() const
{
  int n = 0;
  for (int c = 1; c <= NrOfColumns(); ++c)
    for (int r = 1; r <= NrOfRows(); ++r)
      n += (GetCellState(c, r) & csMarkA) ? 1 : 0;
  return n;
}

int TNTabEd::NrOfMarkedDataB() const
{
  int n = 0;
  for (int c = 1; c <= NrOfColumns(); ++c)
    for (int r = 1; r <= NrOfRows(); ++r)
      n += (GetCellState(c, r) & csMarkB) ? 1 : 0;
  return n;
}

void TNTabEd::MarkAllElemsA()
{
  // Marks every cell, and so repaints and fires OnChangeSetup once.
  ChangeMarks(csMarkA, true, 1, 1, NrOfColumns(), NrOfRows());
}

void TNTabEd::MarkAllElemsB()
{
  ChangeMarks(csMarkB, true, 1, 1, NrOfColumns(), NrOfRows());
}

void TNTabEd::UnMarkAllElems()
{
  busy_ = true;
  table_->UnmarkAllCells();
  busy_ = false;
  Redraw();
  ChangedSetup();
}

void TNTabEd::ChangeMarks(std::uint8_t bit, bool set, int loCol, int loRow, int hiCol, int hiRow)
{
  // The block is inclusive and is not checked against the table's size; busy_ stops each cell
  // write from painting, so one repaint follows.
  busy_ = true;
  for (int r = loRow; r <= hiRow; ++r)
    for (int c = loCol; c <= hiCol; ++c) {
      const std::uint8_t s = GetCellState(c, r);
      table_->SetCellState(c, r, set ? s | bit : s & ~bit);
    }
  busy_ = false;
  Redraw();
  ChangedSetup();
}

void TNTabEd::HighLightSelCell(int gridCol, int gridRow)
{
  // Paints the heading and attribute cells of one grid column and one grid row directly on the
  // canvas instead of invalidating them; DrawCell picks their colours from the current selection.
  if (suppressPaint_ || busy_)
    return;
  std::vector<TGridCoord> cells;
  if (gridCol >= 0 && gridCol < ColCount()) {
    cells.push_back({gridCol, 0});
    if (v_ == 1)
      cells.push_back({gridCol, 1});
  }
  if (gridRow >= 0 && gridRow < RowCount()) {
    cells.push_back({0, gridRow});
    if (h_ == 1)
      cells.push_back({1, gridRow});
  }
  TCanvas& canvas = *Canvas();
  for (const TGridCoord& cell : cells) {
    TRect r = CellRect(cell.X, cell.Y);
    if (IsRectEmpty(r))
      continue;
    // The fill and text stay 2 pixels above the cell's bottom edge.
    r.Bottom -= 2;
    canvas.SetClipRect(r);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(colorFixed_);
    canvas.FillRect(r);
    DrawCell(cell.X, cell.Y, r, gdFixed);
    canvas.ResetClip();
  }
}

// ---- Drawing ----------------------------------------------------------------------

bool TNTabEd::IsCategorical(int column) const
{
  const TMScaleType t = table_->GetMScaleType(column);
  return t == kNominal || t == kOrdinal;
}

std::string TNTabEd::CellText(int column, int row) const
{
  const std::uint8_t s = GetCellState(column, row);
  if (s & kNoTextBits) {
    if (s & csMissing)
      return "NAN";
    if (s & csUndefined)
      return "???";
    return {};
  }
  if (IsCategorical(column)) {
    // Rounded half to even, so 2.5 gives 2. With no label for 2, the text is the scale type name
    // followed by "-2".
    const auto k = static_cast<long long>(RoundHalfEven(table_->Matrix()->GetVal(column, row)));
    if (k >= 1 && k <= kLabelCount) {
      std::string label = table_->GetNominalID(column, static_cast<int>(k));
      if (!label.empty())
        return label;
    }
    return std::string(MScaleTypeNames[table_->GetMScaleType(column)]) + "-" + WholeNumber(k);
  }
  return FormatData(Elem(column, row), numWidth_, DecPlaces(column));
}

void TNTabEd::Paint()
{
  // Nothing is painted while painting is suppressed or busy_ is set.
  if (suppressPaint_ || busy_)
    return;
  if (optimizeRowHeight_) {
    // Heights first, so that this very paint uses them.
    TCanvas& canvas = *Canvas();
    canvas.Font()->Assign(Font());
    // All rows get one height: the height of the tall text + 5, never below 8.
    const int height = std::max(canvas.TextHeight(kTallText) + 3 + 2, 8);
    BeginUpdate();
    for (int r = -1; r <= NrOfRows(); ++r) {
      // r = -1 is the attribute row (grid row 1, skipped while hidden), r = 0 is the heading row,
      // and data row r is grid row r + v_.
      const int gr = r == -1 ? (v_ == 1 ? 1 : -1) : r == 0 ? 0 : r + v_;
      if (gr >= 0)
        SetRowHeights(gr, height);
    }
    EndUpdate();
  }
  TCustomGrid::Paint();
  NoteShownRows();
}

void TNTabEd::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
  TCanvas& canvas = *Canvas();
  const TRect textRect = Rect(rect.Left + 3, rect.Top + 2, rect.Right - 3, rect.Bottom);
  const TGridRect sel = Selection();
  std::string text;
  TFontStyles style = Font()->Style();
  // Data cell: a mark colour wins, with both marks, only A and only B each having their own
  // colour, and bold when boldMarks_ is set. An unmarked cell gets colorNormal_ unless it is
  // selected, in which case it keeps the grid's own font colour.
  if (col > h_ && row > v_) {
    const int c = col - h_;
    const int r = row - v_;
    const std::uint8_t s = GetCellState(c, r);
    text = CellText(c, r);
    const std::uint8_t marks = s & kMarks;
    if (marks != 0) {
      canvas.Font()->SetColor(marks == kMarks ? colorMarkedBoth_ : marks == csMarkA ? colorMarkedA_ : colorMarkedB_);
      if (boldMarks_)
        style |= fsBold;
    } else if (!(state & gdSelected)) {
      canvas.Font()->SetColor(colorNormal_);
    }
  } else if (col == 0 && row == 0) {
    canvas.Brush()->SetStyle(bsSolid);
    // The corner cell reads "Comment:" in white on teal while the comment is edited. Otherwise it
    // shows the selection as data column:row; for example, grid cell (3, 2) with h_ = 1 and v_ = 0
    // shows "2:2".
    if (commentEditing_) {
      canvas.Brush()->SetColor(clTeal);
      canvas.Font()->SetColor(clWhite);
      text = "Comment:";
    } else {
      canvas.Brush()->SetColor(clWindow);
      canvas.Font()->SetColor(colorNormal_);
      text = WholeNumber(sel.Left - h_) + ":" + WholeNumber(sel.Top - v_);
    }
    canvas.FillRect(rect);
  } else if (col <= h_ && row <= v_) {
    // Where the heading and attribute parts cross.
    canvas.Font()->SetColor(colorNormal_);
    if (col == 1 && row == 0)
      text = "Attrib";
    else if (col == 0 && row == 1)
      text = "Attribute";
  } else {
    bool current = false;
    // The heading or attribute cell of the selected column (or row) is drawn in colorSelected_,
    // and bold if boldSelHeads_ is set.
    if (row <= v_) {  // heading or attribute row of column col
      const int c = col - h_;
      text = row == 0 ? ColName(c) : WholeNumber(ColAttrib(c));
      current = col == sel.Left;
    } else {  // heading or attribute column of row row
      const int r = row - v_;
      text = col == 0 ? RowName(r) : WholeNumber(RowAttrib(r));
      current = row == sel.Top;
    }
    canvas.Font()->SetColor(current ? colorSelected_ : colorNormal_);
    if (current && boldSelHeads_)
      style |= fsBold;
  }
  canvas.Font()->SetStyle(style);
  canvas.Brush()->SetStyle(bsClear);
  // A text that fits the cell but not its margins gives up margin rather than letters.
  const int room = rect.Right - rect.Left;
  const int tw = canvas.TextWidth(text);
  TRect clip = textRect;
  // Example: a cell 50 wide has a 44-pixel text area; a 46-pixel text fits 50 - 2, so its left
  // margin becomes clamp(2, 1, 3) = 2 and its right margin 0.
  if (tw > textRect.Right - textRect.Left && tw <= room - 2) {
    clip.Left = rect.Left + std::clamp((room - tw) / 2, 1, 3);
    clip.Right = rect.Right;
  }
  canvas.TextRect(clip, clip.Left, clip.Top, text);
  canvas.Brush()->SetStyle(bsSolid);
  // The control's font style is restored, so the next cell starts from it.
  canvas.Font()->SetStyle(Font()->Style());
}

// ---- In-place editing -------------------------------------------------------------

void TNTabEd::CreateEditor()
{
  TCustomGrid::CreateEditor();
  // Each newly created editor gets the stored drop-down count.
  PickListEditor()->SetDropDownRows(nomEditDropDownCount_);
}

std::string TNTabEd::GetEditText(int col, int row)
{
  std::string text;
  const int c = col - h_;
  const int r = row - v_;
  if (c >= 1 && c <= NrOfColumns() && r >= 1 && r <= NrOfRows()) {
    // A categorical cell is edited as its label, or as its rounded number when it has no label.
    if (IsCategorical(c)) {
      const auto k = static_cast<long long>(RoundHalfEven(table_->Matrix()->GetVal(c, r)));
      if (k >= 1 && k <= kLabelCount)
        text = table_->GetNominalID(c, static_cast<int>(k));
      if (text.empty())
        text = WholeNumber(k);
    } else if (GetIsNumber(c, r)) {
      // The whole value, so that a cell visited and left keeps it exactly.
      text = FloatToStr(Elem(c, r));
    } else {
      text = CellText(c, r);
    }
  }
  // The handler may replace the text; it is also called for heading cells, which arrive with empty
  // text.
  if (OnGetEditText)
    OnGetEditText(this, col, row, text);
  return text;
}

void TNTabEd::SetEditText(int col, int row, const std::string& value)
{
  const int c = col - h_;
  const int r = row - v_;
  if (c >= 1 && c <= NrOfColumns() && r >= 1 && r <= NrOfRows()) {
    // One change for the one edit, not one per write.
    quiet_ = true;
    try {
      if (IsCategorical(c)) {
        // Only the first 10 characters are looked up. A positive ordinal is stored with state 0,
        // which also clears the marks; anything else makes the cell undefined.
        const int k = table_->OrdinalOfNominalID(c, Utf8Copy(value, 1, kLabelChars), true);
        if (k > 0) {
          table_->SetElem(c, r, k);
          table_->SetCellState(c, r, 0);
        } else {
          table_->SetCellState(c, r, csUndefined);
        }
      } else {
        double v = 0;
        if (ReadTypedNumber(value, v)) {
          table_->SetElem(c, r, v);
          table_->SetCellState(c, r, 0);
        } else {
          table_->SetCellState(c, r, csUndefined);
        }
      }
    } catch (...) {
      // quiet_ is reset before the exception leaves, so later table changes are reported again.
      quiet_ = false;
      throw;
    }
    quiet_ = false;
    Changed();
    Redraw();
  }
  // Every edit, data or not, is also passed to the base grid.
  TCustomGrid::SetEditText(col, row, value);
}

bool TNTabEd::CanEditAcceptKey(char32_t key)
{
  const int c = Col() - h_;
  // Categorical columns take no typed keys; their values come from the pick list.
  if (c >= 1 && c <= NrOfColumns() && IsCategorical(c))
    return false;
  return TCustomGrid::CanEditAcceptKey(key);
}

TEditStyle TNTabEd::GetEditStyle(int col, int)
{
  const int c = col - h_;
  return c >= 1 && c <= NrOfColumns() && IsCategorical(c) ? esPickList : esSimple;
}

// Lists the non-empty labels 1..25 in ID order.
void TNTabEd::GetPickListItems(int col, int, TStringList& items)
{
  const int c = col - h_;
  for (int id = 1; id <= kLabelCount; ++id) {
    const std::string label = table_->GetNominalID(c, id);
    if (!label.empty())
      items.Add(label);
  }
}

// ---- Keys -------------------------------------------------------------------------

void TNTabEd::KeyPress(char32_t& key)
{
  const char32_t typed = key;
  TCustomGrid::KeyPress(key);
  // Enter, or a key value of 0, moves down one row when autoAdvance_ is set, through a simulated
  // down-arrow in KeyDown.
  if (autoAdvance_ && (typed == U'\r' || typed == 0)) {
    std::uint16_t down = VK_DOWN;
    KeyDown(down, 0);
  }
}

void TNTabEd::KeyDown(std::uint16_t& key, TShiftState shift)
{
  TCustomGrid::KeyDown(key, shift);
  // The old highlight's headings are repainted so they lose the current look; then the new
  // position is stored and the whole grid repainted.
  if (highlighted_.X >= 0 || highlighted_.Y >= 0)
    HighLightSelCell(highlighted_.X, highlighted_.Y);
  StoreHighlight();
  Redraw();
}

// ---- Sorting and lookup -----------------------------------------------------------

namespace {

// Order of the block's indexes lo..hi by key: numbers by value, then the
// cells without a number in their order; stable.
template <typename Less>
std::vector<int> OrderOf(int lo, int hi, Less less)
{
  // A reversed block (hi < lo) gives an empty order, which the Apply methods ignore.
  std::vector<int> order(static_cast<std::size_t>(std::max(hi - lo + 1, 0)));
  std::iota(order.begin(), order.end(), lo);
  std::stable_sort(order.begin(), order.end(), less);
  return order;
}

void ClampBlock(int& lo, int& hi, int count)
{
  // The block is swapped when reversed and then cut to 1..count; a block wholly outside stays with
  // lo > hi. For example, lo = 5, hi = 9, count = 3 gives lo = 5, hi = 3.
  if (lo > hi)
    std::swap(lo, hi);
  lo = std::max(lo, 1);
  hi = std::min(hi, count);
}

}  // namespace

void TNTabEd::ApplyRowOrder(const std::vector<int>& order, int loCol, int hiCol, bool withNames)
{
  if (order.empty())
    return;
  // order[i] is the source row that moves to position lo + i; order is a permutation of a
  // contiguous block, so its least entry is the block's first row.
  const int lo = *std::min_element(order.begin(), order.end());
  const std::size_t n = order.size();
  struct Row {
    std::vector<double> values;
    std::vector<std::uint8_t> states;
    std::string name;
    std::uint8_t attrib = 0;
  };
  std::vector<Row> rows(n);
  // Every moved row is copied out before any write, so no row is overwritten before it has been
  // read.
  for (std::size_t i = 0; i < n; ++i) {
    const int from = order[i];
    for (int c = loCol; c <= hiCol; ++c) {
      rows[i].values.push_back(table_->Matrix()->GetVal(c, from));
      rows[i].states.push_back(GetCellState(c, from));
    }
    rows[i].name = RowName(from);
    rows[i].attrib = RowAttrib(from);
  }
  // The whole write-back fires one OnChange at the end.
  quiet_ = true;
  for (std::size_t i = 0; i < n; ++i) {
    const int to = lo + static_cast<int>(i);
    for (int c = loCol; c <= hiCol; ++c) {
      table_->Matrix()->SetVal(c, to, rows[i].values[static_cast<std::size_t>(c - loCol)]);
      table_->SetCellState(c, to, rows[i].states[static_cast<std::size_t>(c - loCol)]);
    }
    if (withNames) {
      table_->SetRowName(to, rows[i].name);
      table_->SetRowAttrib(to, rows[i].attrib);
    }
  }
  quiet_ = false;
  Changed();
  Redraw();
}

// Swaps values and states in rows loRow..hiRow, and names and attributes when withNames is set;
// decPlaces_ follows only while colSorting_ is set.
void TNTabEd::SwapCols(int a, int b, int loRow, int hiRow, bool withNames)
{
  TMatrix& m = *table_->Matrix();
  for (int r = loRow; r <= hiRow; ++r) {
    const double va = m.GetVal(a, r);
    const std::uint8_t sa = GetCellState(a, r);
    m.SetVal(a, r, m.GetVal(b, r));
    table_->SetCellState(a, r, GetCellState(b, r));
    m.SetVal(b, r, va);
    table_->SetCellState(b, r, sa);
  }
  if (withNames) {
    const std::string name = ColName(a);
    const std::uint8_t attrib = ColAttrib(a);
    table_->SetColName(a, ColName(b));
    table_->SetColAttrib(a, ColAttrib(b));
    table_->SetColName(b, name);
    table_->SetColAttrib(b, attrib);
  }
  ExchangeDuringSort(table_, 1, a, b, loRow, hiRow);
}

void TNTabEd::ApplyColOrder(const std::vector<int>& order, int loRow, int hiRow, bool withNames)
{
  if (order.empty())
    return;
  const int lo = *std::min_element(order.begin(), order.end());
  std::vector<int> at(order.size());  // column now at position lo + i
  std::iota(at.begin(), at.end(), lo);
  quiet_ = true;
  colSorting_ = true;
  // Swap-based placement: at[i] says which original column now stands at lo + i. For example, with
  // lo = 1 and order {3,1,2}, the first pass swaps columns 1 and 3 (at = {3,2,1}), the second
  // swaps 2 and 3 (at = {3,1,2}), and the third finds its column already in place.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto j = static_cast<std::size_t>(std::find(at.begin() + static_cast<std::ptrdiff_t>(i), at.end(), order[i]) -
                                            at.begin());
    if (j == i)
      continue;
    SwapCols(lo + static_cast<int>(i), lo + static_cast<int>(j), loRow, hiRow, withNames);
    std::swap(at[i], at[j]);
  }
  colSorting_ = false;
  quiet_ = false;
  Changed();
  Redraw();
}

void TNTabEd::SortRows(int keyColumn, bool ascending, int loCol, int loRow, int hiCol, int hiRow, bool withNames)
{
  if (keyColumn < 1 || keyColumn > NrOfColumns())
    return;
  ClampBlock(loCol, hiCol, NrOfColumns());
  ClampBlock(loRow, hiRow, NrOfRows());
  // Fewer than two rows leaves nothing to sort.
  if (loRow >= hiRow)
    return;
  // The block is widened to include the key column, so the key values move with their rows.
  loCol = std::min(loCol, keyColumn);
  hiCol = std::max(hiCol, keyColumn);
  const auto order = OrderOf(loRow, hiRow, [&](int a, int b) {
    const bool na = GetIsNumber(keyColumn, a);
    const bool nb = GetIsNumber(keyColumn, b);
    // Cells holding a number come first, ordered by value; cells without one come after them in
    // their old order, in either direction.
    if (na != nb)
      return na;
    if (!na)
      return false;
    const double va = table_->Matrix()->GetVal(keyColumn, a);
    const double vb = table_->Matrix()->GetVal(keyColumn, b);
    return ascending ? va < vb : va > vb;
  });
  ApplyRowOrder(order, loCol, hiCol, withNames);
}

void TNTabEd::SortCols(int keyRow, bool ascending, int loCol, int loRow, int hiCol, int hiRow, bool withNames)
{
  // Mirror of SortRows with rows and columns swapped: the key row must exist, the block is widened
  // to include it, and number-less cells go last.
  if (keyRow < 1 || keyRow > NrOfRows())
    return;
  ClampBlock(loCol, hiCol, NrOfColumns());
  ClampBlock(loRow, hiRow, NrOfRows());
  if (loCol >= hiCol)
    return;
  loRow = std::min(loRow, keyRow);
  hiRow = std::max(hiRow, keyRow);
  const auto order = OrderOf(loCol, hiCol, [&](int a, int b) {
    const bool na = GetIsNumber(a, keyRow);
    const bool nb = GetIsNumber(b, keyRow);
    if (na != nb)
      return na;
    if (!na)
      return false;
    const double va = table_->Matrix()->GetVal(a, keyRow);
    const double vb = table_->Matrix()->GetVal(b, keyRow);
    return ascending ? va < vb : va > vb;
  });
  ApplyColOrder(order, loRow, hiRow, withNames);
}

void TNTabEd::SortRowAttributes(bool ascending, int loCol, int loRow, int hiCol, int hiRow)
{
  ClampBlock(loCol, hiCol, NrOfColumns());
  ClampBlock(loRow, hiRow, NrOfRows());
  // Names and attributes always move with the rows, and a sort by attribute applies no size check:
  // an empty block ends in ApplyRowOrder.
  const auto order = OrderOf(loRow, hiRow, [&](int a, int b) {
    return ascending ? RowAttrib(a) < RowAttrib(b) : RowAttrib(a) > RowAttrib(b);
  });
  ApplyRowOrder(order, loCol, hiCol, true);
}

void TNTabEd::SortColAttributes(bool ascending, int loCol, int loRow, int hiCol, int hiRow)
{
  ClampBlock(loCol, hiCol, NrOfColumns());
  ClampBlock(loRow, hiRow, NrOfRows());
  const auto order = OrderOf(loCol, hiCol, [&](int a, int b) {
    return ascending ? ColAttrib(a) < ColAttrib(b) : ColAttrib(a) > ColAttrib(b);
  });
  ApplyColOrder(order, loRow, hiRow, true);
}

void TNTabEd::SortRowNames(bool ascending, int loCol, int loRow, int hiCol, int hiRow)
{
  ClampBlock(loCol, hiCol, NrOfColumns());
  ClampBlock(loRow, hiRow, NrOfRows());
  // std::string comparison, so names are ordered byte by byte and the order is case-sensitive.
  const auto order = OrderOf(loRow, hiRow, [&](int a, int b) {
    return ascending ? RowName(a) < RowName(b) : RowName(a) > RowName(b);
  });
  ApplyRowOrder(order, loCol, hiCol, true);
}

void TNTabEd::SortColNames(bool ascending, int loCol, int loRow, int hiCol, int hiRow)
{
  ClampBlock(loCol, hiCol, NrOfColumns());
  ClampBlock(loRow, hiRow, NrOfRows());
  const auto order = OrderOf(loCol, hiCol, [&](int a, int b) {
    return ascending ? ColName(a) < ColName(b) : ColName(a) > ColName(b);
  });
  ApplyColOrder(order, loRow, hiRow, true);
}

int TNTabEd::FindColIndex(const std::string& name) const
{
  // The name is cut to its first 50 characters (Utf8Copy counts from 1) and must then match
  // exactly; the first match wins, and 0 means none.
  const std::string wanted = Utf8Copy(name, 1, 50);
  for (int c = 1; c <= NrOfColumns(); ++c)
    if (ColName(c) == wanted)
      return c;
  return 0;
}

int TNTabEd::FindRowIndex(const std::string& name) const
{
  const std::string wanted = Utf8Copy(name, 1, 50);
  for (int r = 1; r <= NrOfRows(); ++r)
    if (RowName(r) == wanted)
      return r;
  return 0;
}

// ---- Other tables -----------------------------------------------------------------

void TNTabEd::AssignAnotherDataMatrix(TDataTable* table)
{
  // Null and the already bound table are ignored.
  if (!table || table == table_)
    return;
  HideEditor(false);
  // The old size is read before table_ changes, so AdjustToTable can move the grid from the old
  // size to the new one.
  const int oldColumns = NrOfColumns();
  const int oldRows = NrOfRows();
  subscription_.Reset();
  // A previous external table forgets this editor, and an owned table is freed.
  if (tableNotOwned_)
    table_->RemoveFreeNotification(this);
  ownTable_.reset();
  table_ = table;
  tableNotOwned_ = true;
  // The editor asks to be told when the new table is destroyed; Notification handles that.
  table_->FreeNotification(this);
  HookTable();
  AdjustToTable(oldColumns, oldRows, table_->NrOfColumns(), table_->NrOfRows());
  Changed();
  Redraw();
}

void TNTabEd::Notification(TComponent* component, TOperation operation)
{
  TCustomGrid::Notification(component, operation);
  // Only the removal of a bound external table matters here.
  if (operation != TOperation::opRemove || component != table_ || !tableNotOwned_)
    return;
  // The bound table is going (no longer readable): carry on with a fresh
  // table of the grid's size.
  const int columns = ColCount() - h_ - 1;
  const int rows = RowCount() - v_ - 1;
  HideEditor(false);
  subscription_.Reset();
  ownTable_ = std::make_unique<TDataTable>(nullptr);
  table_ = ownTable_.get();
  tableNotOwned_ = false;
  // Resized before HookTable, so this resize reports nothing; the grid already has this size.
  table_->Resize(columns, rows);
  HookTable();
  Redraw();
}

void TNTabEd::CopyContentsFrom(const TNTabEd* other)
{
  if (!other || other == this)
    return;
  const TDataTable& from = *other->table_;
  BeginUpdate();
  // Resizing this table also resizes the grid and decPlaces_ through the resize report.
  Redimension(from.NrOfColumns(), from.NrOfRows());
  // The cell-by-cell copy runs quietly, and Changed fires once at the end.
  quiet_ = true;
  table_->SetComment(from.Comment());
  for (int c = 1; c <= from.NrOfColumns(); ++c) {
    table_->SetColName(c, from.GetColName(c));
    table_->SetColAttrib(c, from.GetColAttrib(c));
    table_->SetMScaleType(c, from.GetMScaleType(c));
    for (int id = 1; id <= kLabelCount; ++id)
      table_->SetNominalID(c, id, from.GetNominalID(c, id));
    for (int r = 1; r <= from.NrOfRows(); ++r) {
      table_->Matrix()->SetVal(c, r, from.Matrix()->GetVal(c, r));
      table_->SetCellState(c, r, from.GetCellState(c, r));
    }
  }
  for (int r = 1; r <= from.NrOfRows(); ++r) {
    table_->SetRowName(r, from.GetRowName(r));
    table_->SetRowAttrib(r, from.GetRowAttrib(r));
  }
  quiet_ = false;
  // Overwrites the places AdjustToTable filled in during Redimension.
  decPlaces_ = other->decPlaces_;
  numWidth_ = other->numWidth_;
  SetAttribRowVisible(other->AttribRowVisible());
  SetAttribColVisible(other->AttribColVisible());
  // Widths follow the same mapping as ColWidths: with h_ = 1, -1 gives grid column 1, 0 gives
  // column 0 and data column 2 gives column 3; -1 is skipped while the attribute column is hidden.
  for (int c = -1; c <= NrOfColumns(); ++c)
    if (c != -1 || h_ == 1)
      TCustomGrid::SetColWidths(c == -1 ? 1 : c == 0 ? 0 : c + h_, other->ColWidths(c));
  EndUpdate();
  Changed();
  ChangedSetup();
  Redraw();
}

}  // namespace vrk

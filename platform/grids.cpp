/*
 * A spreadsheet-style grid control. Each axis, columns and rows, keeps its sizes in an Axis, which
 * turns between index and pixel offset. The grid builds on this the scrolled geometry, the scroll
 * bars, painting of only the damaged cells, mouse sizing and selection, key navigation, and an
 * edit box or combo box that is laid over the current cell for editing. The state they share is
 * topLeft_ (the first scrolled column and row), cur_ and anchor_ (the two corners of the
 * selection), and editorMode_/openEditor_. Size and count changes go through LayoutChanged or
 * RowsAppended into Relayout, which waits while updating_ is above zero; EndUpdate then runs it
 * once. The editors send Enter, navigation keys and right clicks back to the grid, and the grid
 * closes them through CloseEditor.
 */
#include "platform/grids.h"

#include "platform/controls_p.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace vrk {

namespace {

// Thickness of a visible scroll bar; GridArea and UpdateScrollBars both take this strip off the
// cell area.
constexpr int kScrollBarSize = 16;
constexpr int kSizingZone = 3;  // pixels either side of a line that grab it
// Line colours for fixed and scrolled cells; Paint fills a line that its option turns off with the
// control colour instead.
constexpr TColor kFixedLineColor = clGray;
constexpr TColor kLineColor = clSilver;

}  // namespace

// ---- Axis ------------------------------------------------------------------------

// Sizes of the columns (or rows) with their prefix sums, so that the start of
// an index and the index at an offset cost O(1) while every size is the
// default and O(log n) once some differ.
struct TCustomGrid::Axis {
  // Number of indexes; SetAxisCount keeps it equal to the grid's colCount_ or rowCount_.
  int count = 0;
  int defaultSize = 0;
  // Width of the grid line after every index, so index i takes Size(i) + line pixels;
  // SetGridLineWidth sets it on both axes.
  int line = 1;
  // Once filled by Set, it holds exactly count entries, and SetCount keeps it that length.
  std::vector<int> sizes;  // empty while every size is the default
  // Prefix sums with count + 1 entries: starts[i] is the total of sizes[j] + line over j < i. It
  // is mutable because Build fills it lazily inside const queries, and it stays empty while sizes
  // is empty.
  mutable std::vector<long long> starts;
  // Set whenever sizes, count or line change, so the next Start or At rebuilds starts before
  // reading it.
  mutable bool dirty = true;

  // No bounds check: callers keep i in 0..count-1.
  int Size(int i) const { return sizes.empty() ? defaultSize : sizes[static_cast<std::size_t>(i)]; }

  void SetCount(int n)
  {
    // New indexes take the default size when custom sizes already exist; with none, the default
    // covers them already.
    if (!sizes.empty())
      sizes.resize(static_cast<std::size_t>(n), defaultSize);
    if (!sizes.empty() && !dirty) {
      // The sums up to the old end stay valid: extending them keeps adding
      // rows one by one linear.
      starts.resize(static_cast<std::size_t>(n) + 1);
      for (int i = count; i < n; ++i)
        starts[static_cast<std::size_t>(i) + 1] = starts[static_cast<std::size_t>(i)] + sizes[static_cast<std::size_t>(i)] + line;
    } else {
      // Shrinking needs no rebuild either: the loop does not run and the truncated sums stay
      // correct, since starts[n] depends only on indexes below n. The rebuild is left to Build
      // only when the sums were stale or are not in use.
      dirty = true;
    }
    count = n;
  }

  // A new default drops every custom size, so every index takes the new size.
  void SetDefault(int size)
  {
    defaultSize = size;
    sizes.clear();
    dirty = true;
  }

  // Returns whether the size changed, so SetAxisSize can skip the relayout when it did not.
  bool Set(int i, int size)
  {
    if (Size(i) == size)
      return false;
    // The first custom size turns the axis into the explicit form, with the default in every other
    // slot.
    if (sizes.empty())
      sizes.assign(static_cast<std::size_t>(count), defaultSize);
    sizes[static_cast<std::size_t>(i)] = size;
    dirty = true;
    return true;
  }

  void Build() const
  {
    if (!dirty)
      return;
    dirty = false;
    // With only default sizes, Start and At compute by arithmetic and need no table.
    if (sizes.empty()) {
      starts.clear();
      return;
    }
    starts.resize(static_cast<std::size_t>(count) + 1);
    long long at = 0;
    for (int i = 0; i < count; ++i) {
      starts[static_cast<std::size_t>(i)] = at;
      at += sizes[static_cast<std::size_t>(i)] + line;
    }
    starts[static_cast<std::size_t>(count)] = at;
  }

  // Offset of index i (0..count) from the start of index 0.
  long long Start(int i) const
  {
    Build();
    if (sizes.empty())
      return static_cast<long long>(i) * (defaultSize + line);
    return starts[static_cast<std::size_t>(i)];
  }

  // The index whose span [Start(i), Start(i + 1)) holds the offset; count
  // beyond the end. Indexes of size 0 (and line 0) are passed over.
  int At(long long offset) const
  {
    // Offsets before index 0 have no index.
    if (offset < 0)
      return -1;
    Build();
    if (sizes.empty()) {
      const int step = defaultSize + line;
      if (step <= 0)
        return count;
      // For example, offset 100 with a step of 25 gives index 4, and the result is capped at
      // count.
      return static_cast<int>(std::min<long long>(offset / step, count));
    }
    // upper_bound finds the first start greater than offset, so the index before it is the last
    // one starting at or before offset. For starts {0, 0, 25} and offset 0 this gives 1, which
    // passes over the empty index 0. An offset at or past starts[count] gives count.
    const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    return static_cast<int>(it - starts.begin()) - 1;
  }

  // The first index from which everything up to the offset end fits in room.
  int FirstFitting(long long end, long long room) const
  {
    // Take the index that holds the point room before end; if it starts before that point it would
    // stick out, so the next one is the first that fits. With a step of 25, end 250 and room 110:
    // At(140) = 5, and Start(5) = 125 < 140, so the result is 6.
    int t = At(end - room);
    if (t < 0 || Start(t) < end - room)
      ++t;
    return t;
  }
};

// ---- In-place editors -------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TCustomGrid* grid) : TCustomEdit(grid), grid_(grid)
{
  // The editor stays hidden until ShowEditorAt, has no border so that it sits flush in its cell,
  // and is left out of the tab order.
  SetVisible(false);
  SetBorderStyle(bsNone);
  SetTabStop(false);
}

void TInplaceEdit::KeyDown(std::uint16_t& key, TShiftState shift)
{
  // The grid sees each key first: EditorKey zeroes the keys it takes over (Escape, vertical
  // navigation, Tab under goTabs), so the edit box never acts on them.
  grid_->EditorKey(key, shift);
  if (key != 0)
    TCustomEdit::KeyDown(key, shift);
}

void TInplaceEdit::KeyPress(char32_t& key)
{
  if (key == U'\r') {
    // The grid decides what Enter does (closing the editor, moving on).
    grid_->KeyPress(key);
    key = 0;
    return;
  }
  // Printable characters the grid refuses are dropped; control characters below 32 always reach
  // the edit box.
  if (key >= 32 && !grid_->CanEditAcceptKey(key))
    key = 0;
  if (key != 0)
    TCustomEdit::KeyPress(key);
}

void TInplaceEdit::DoExit()
{
  TCustomEdit::DoExit();
  // Losing focus closes the editor and keeps its text. HideEditorOnExit does nothing while the
  // grid is already closing it, and it does not pull the focus back.
  grid_->HideEditorOnExit();
}

void TInplaceEdit::SelectAllFromStart()
{
  // The caret goes to the end, then Shift+Home through the base KeyDown selects back to the start,
  // so the whole text is selected. The base KeyDown is called directly so that the grid's
  // EditorKey is not consulted.
  SetSelStart(static_cast<int>(Text().size()));
  std::uint16_t home = VK_HOME;
  TCustomEdit::KeyDown(home, ssShift);
}

namespace {

// A right press or release on an in-place editor, as made on its cell of the grid.
bool HandRightButtonToGrid(TWinControl& editor, TCustomGrid& grid, TMouseButton button, TShiftState shift, int x,
                           int y, bool down)
{
  // Every other button is handled by the editor itself.
  if (button != mbRight)
    return false;
  // Adding the editor's position turns its coordinates into the grid's; PlaceEditor put the editor
  // over its cell.
  if (down)
    grid.HandleMouseDown(button, shift, editor.Left() + x, editor.Top() + y);
  else
    grid.HandleMouseUp(button, shift, editor.Left() + x, editor.Top() + y);
  return true;
}

}  // namespace

void TInplaceEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  if (!HandRightButtonToGrid(*this, *grid_, button, shift, x, y, true))
    TCustomEdit::MouseDown(button, shift, x, y);
}

void TInplaceEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  if (!HandRightButtonToGrid(*this, *grid_, button, shift, x, y, false))
    TCustomEdit::MouseUp(button, shift, x, y);
}

// The grid has offered its menu already.
void TInplaceEdit::DoContextPopup(TPoint, bool& handled) { handled = true; }

TInplaceEditList::TInplaceEditList(TCustomGrid* grid) : TCustomComboBox(grid), grid_(grid)
{
  SetVisible(false);
  // csDropDown allows both typing a value and picking one from the list.
  SetStyle(csDropDown);
  SetTabStop(false);
}

void TInplaceEditList::DropDown()
{
  // The list is refilled from the grid for the edited cell each time it opens, then the entry
  // matching the current text is selected.
  Items()->Clear();
  grid_->GetPickListItems(grid_->editCell_.X, grid_->editCell_.Y, *Items());
  SetItemIndex(Items()->IndexOf(Text()));
  TCustomComboBox::DropDown();
}

void TInplaceEditList::Change()
{
  // typing_ is set only during KeyPress, so a change that comes from typing keeps the editor open,
  // while a pick from the list commits the cell. The InplaceEditor check makes sure this combo is
  // the editor actually open.
  TCustomComboBox::Change();
  // A choice from the list (not typing) settles the cell.
  if (!typing_ && grid_->EditorMode() && grid_->InplaceEditor() == this)
    grid_->HideEditor(true);
}

void TInplaceEditList::KeyDown(std::uint16_t& key, TShiftState shift)
{
  // While the list is dropped down, arrows and Escape belong to the list, not to the grid.
  if (!DroppedDown())
    grid_->EditorKey(key, shift);
  if (key != 0)
    TCustomComboBox::KeyDown(key, shift);
}

void TInplaceEditList::KeyPress(char32_t& key)
{
  // Enter on an open list goes to the combo to accept the entry, not to the grid.
  if (key == U'\r' && !DroppedDown()) {
    grid_->KeyPress(key);
    key = 0;
    return;
  }
  if (key >= 32 && !grid_->CanEditAcceptKey(key))
    key = 0;
  if (key == 0)
    return;
  // Marks the change that follows as typing for the length of the base call.
  TFlagScope typing(typing_);
  TCustomComboBox::KeyPress(key);
}

void TInplaceEditList::DoExit()
{
  TCustomComboBox::DoExit();
  // Focus moving into its own drop-down list does not close the editor.
  if (!DroppedDown())
    grid_->HideEditorOnExit();
}

void TInplaceEditList::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  if (!HandRightButtonToGrid(*this, *grid_, button, shift, x, y, true))
    TCustomComboBox::MouseDown(button, shift, x, y);
}

void TInplaceEditList::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  if (!HandRightButtonToGrid(*this, *grid_, button, shift, x, y, false))
    TCustomComboBox::MouseUp(button, shift, x, y);
}

void TInplaceEditList::DoContextPopup(TPoint, bool& handled) { handled = true; }

// ---- Construction and layout ------------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* owner)
    : TCustomControl(owner), cols_(std::make_unique<Axis>()), rows_(std::make_unique<Axis>())
{
  // Opaque because Paint covers every pixel of the control; child controls dropped on the grid are
  // refused.
  SetControlStyle((ControlStyle() | csOpaque | csDoubleClicks) & ~csAcceptsControls);
  SetColor(clWindow);
  SetTabStop(true);
  // The axes take their default sizes and counts from the members' initial values before any size
  // is measured.
  cols_->defaultSize = defaultColWidth_;
  rows_->defaultSize = defaultRowHeight_;
  cols_->SetCount(colCount_);
  rows_->SetCount(rowCount_);
  // Both bars start hidden, and UpdateScrollBars shows them once the contents exceed the view.
  // Their OnChange goes to ScrollBarChanged, which ignores changes made while syncingBars_ is set.
  hbar_ = new TScrollBar(this);
  hbar_->SetKind(sbHorizontal);
  hbar_->SetVisible(false);
  hbar_->SetTabStop(false);
  hbar_->SetParent(this);
  hbar_->OnChange = [this](TObject*) { ScrollBarChanged(); };
  vbar_ = new TScrollBar(this);
  vbar_->SetKind(sbVertical);
  vbar_->SetVisible(false);
  vbar_->SetTabStop(false);
  vbar_->SetParent(this);
  vbar_->OnChange = [this](TObject*) { ScrollBarChanged(); };
  SetBounds(0, 0, 320, 120);
}

// Defined here, where Axis is a complete type, because the unique_ptr members need that to destroy
// it.
TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::LayoutChanged()
{
  // Forces the next Relayout to repaint everything rather than only appended rows.
  relayoutAll_ = true;
  Relayout();
}

void TCustomGrid::RowsAppended(int from)
{
  // Keeps the lowest start when several appends fall into one update, for example rows appended
  // from 10 and then from 12 give 10.
  appendedFrom_ = appendedFrom_ < 0 ? from : std::min(appendedFrom_, from);
  Relayout();
}

// Where rows were only added at the end and neither the scrolled position
// nor the scroll bars' room changed, the rows above keep their pixels: only
// the new rows' area is painted (the scroll bar repaints itself).
void TCustomGrid::Relayout()
{
  // Inside BeginUpdate/EndUpdate only the flags build up; EndUpdate runs this once at the end.
  if (updating_ > 0)
    return;
  // Having no append on record also means a general change.
  const bool all = relayoutAll_ || appendedFrom_ < 0;
  const int from = appendedFrom_;
  relayoutAll_ = false;
  appendedFrom_ = -1;
  // Snapshot taken before clamping and the bar update, to tell afterwards whether the view
  // shifted.
  const TGridCoord topLeft = topLeft_;
  const bool bars[] = {hbar_ && hbar_->Visible(), vbar_ && vbar_->Visible()};
  ClampTopLeft();
  UpdateScrollBars();
  PlaceEditor();
  // A scroll or a bar appearing or disappearing moves pixels, so the whole control is repainted.
  if (all || !(topLeft_ == topLeft) || bars[0] != (hbar_ && hbar_->Visible()) ||
      bars[1] != (vbar_ && vbar_->Visible())) {
    Invalidate();
    return;
  }
  const TRect area = GridArea();
  // Top pixel of the first appended row. If that row is scrolled above the view, StartOf gives a
  // hugely negative value and the max with 0 repaints from the top. With 25-pixel rows, one fixed
  // row, top row 1 and an append from row 10, top is 250, so an area bottom of 200 repaints
  // nothing.
  const long long top = StartOf(*rows_, fixedRows_, topLeft_.Y, from);
  if (top < area.Bottom)
    InvalidateRect(Rect(0, static_cast<int>(std::max(top, 0LL)), area.Right, area.Bottom));
}

void TCustomGrid::EndUpdate()
{
  // An unbalanced EndUpdate at zero is ignored.
  if (updating_ > 0 && --updating_ == 0)
    Relayout();
}

void TCustomGrid::SetAxisCount(Axis& axis, int& count, int& fixed, int TGridCoord::*at, int value)
{
  // The member pointer at picks X or Y of each coordinate; an axis always keeps at least one
  // index.
  value = std::max(value, 1);
  if (value == count)
    return;
  // An editor sitting in a removed index is closed without keeping its text.
  if (editorMode_ && editCell_.*at >= value)
    HideEditor(false);
  const int old = count;
  count = value;
  axis.SetCount(value);
  // At least one index stays scrollable: with a count of 1, fixed becomes 0.
  fixed = std::min(fixed, value - 1);
  cur_.*at = std::clamp(cur_.*at, fixed, value - 1);
  anchor_.*at = std::clamp(anchor_.*at, fixed, value - 1);
  // Growing the rows counts as an append and repaints only the new rows; any other change lays out
  // everything.
  if (&axis == rows_.get() && value > old)
    RowsAppended(old);
  else
    LayoutChanged();
}

void TCustomGrid::SetAxisFixed(int count, int& fixed, int TGridCoord::*at, int value)
{
  // Current cell, anchor and first scrolled index are all pushed out of the new fixed band.
  value = std::clamp(value, 0, count - 1);
  if (value == fixed)
    return;
  fixed = value;
  cur_.*at = std::max(cur_.*at, value);
  anchor_.*at = std::max(anchor_.*at, value);
  topLeft_.*at = std::max(topLeft_.*at, value);
  LayoutChanged();
}

void TCustomGrid::SetAxisDefault(Axis& axis, int& size, int value, void (TCustomGrid::*sizesChanged)())
{
  // Negative sizes become 0. The hook and the relayout run even when the value did not change,
  // because SetDefault always clears custom sizes.
  size = std::max(value, 0);
  axis.SetDefault(size);
  (this->*sizesChanged)();
  LayoutChanged();
}

void TCustomGrid::SetAxisSize(Axis& axis, int index, int value, void (TCustomGrid::*sizesChanged)())
{
  // Out-of-range indexes and unchanged sizes are ignored without any event.
  if (index < 0 || index >= axis.count || !axis.Set(index, std::max(value, 0)))
    return;
  (this->*sizesChanged)();
  // The height of a row just appended is part of appending it.
  if (&axis == rows_.get() && appendedFrom_ >= 0 && index >= appendedFrom_)
    Relayout();
  else
    LayoutChanged();
}

// Each setter passes its own axis, counters and coordinate member to the shared helper.
void TCustomGrid::SetColCount(int count) { SetAxisCount(*cols_, colCount_, fixedCols_, &TGridCoord::X, count); }

void TCustomGrid::SetRowCount(int count) { SetAxisCount(*rows_, rowCount_, fixedRows_, &TGridCoord::Y, count); }

void TCustomGrid::SetFixedCols(int count) { SetAxisFixed(colCount_, fixedCols_, &TGridCoord::X, count); }

void TCustomGrid::SetFixedRows(int count) { SetAxisFixed(rowCount_, fixedRows_, &TGridCoord::Y, count); }

void TCustomGrid::SetDefaultColWidth(int width)
{
  SetAxisDefault(*cols_, defaultColWidth_, width, &TCustomGrid::ColWidthsChanged);
}

void TCustomGrid::SetDefaultRowHeight(int height)
{
  SetAxisDefault(*rows_, defaultRowHeight_, height, &TCustomGrid::RowHeightsChanged);
}

int TCustomGrid::ColWidths(int col) const
{
  // Out-of-range indexes read as 0 rather than failing.
  return col >= 0 && col < colCount_ ? cols_->Size(col) : 0;
}

void TCustomGrid::SetColWidths(int col, int width) { SetAxisSize(*cols_, col, width, &TCustomGrid::ColWidthsChanged); }

int TCustomGrid::RowHeights(int row) const
{
  return row >= 0 && row < rowCount_ ? rows_->Size(row) : 0;
}

void TCustomGrid::SetRowHeights(int row, int height)
{
  SetAxisSize(*rows_, row, height, &TCustomGrid::RowHeightsChanged);
}

void TCustomGrid::SetGridLineWidth(int width)
{
  width = std::max(width, 0);
  if (width == gridLineWidth_)
    return;
  gridLineWidth_ = width;
  cols_->line = width;
  rows_->line = width;
  // Every prefix sum includes the line width, so both tables must be rebuilt.
  cols_->dirty = rows_->dirty = true;
  LayoutChanged();
}

void TCustomGrid::SetOptions(TGridOptions options)
{
  if (options == options_)
    return;
  options_ = options;
  // Turning editing off closes the editor and keeps its text.
  if (!(options_ & goEditing))
    HideEditor(true);
  // Without range select, or with row select, the block collapses to the current cell.
  if (!(options_ & goRangeSelect) || (options_ & goRowSelect))
    anchor_ = cur_;
  // Always-shown editing opens the editor at once on the current cell.
  if ((options_ & goEditing) && (options_ & goAlwaysShowEditor))
    SetEditorMode(true);
  LayoutChanged();
}

void TCustomGrid::SetScrollBars(TScrollStyle style)
{
  if (style == scrollBars_)
    return;
  scrollBars_ = style;
  LayoutChanged();
}

void TCustomGrid::SetFixedColor(TColor color)
{
  if (color == fixedColor_)
    return;
  fixedColor_ = color;
  // A colour change leaves the layout alone, so a repaint is enough.
  Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool value)
{
  if (value == defaultDrawing_)
    return;
  defaultDrawing_ = value;
  Invalidate();
}

void TCustomGrid::SetBorderStyle(TBorderStyle style)
{
  if (style == borderStyle_)
    return;
  borderStyle_ = style;
  Invalidate();
}

void TCustomGrid::Resize()
{
  // A new size changes how many cells fit, the last valid top row and the scroll bars.
  LayoutChanged();
  TCustomControl::Resize();
}

void TCustomGrid::CMFontChanged()
{
  // The open editors follow the grid's font.
  if (edit_)
    edit_->SetFont(Font());
  if (pick_)
    pick_->SetFont(Font());
  Invalidate();
}

// ---- Geometry ---------------------------------------------------------------------

TRect TCustomGrid::GridArea() const
{
  // The strips taken by visible bars are not part of the cell area.
  const int w = Width() - (vbar_ && vbar_->Visible() ? kScrollBarSize : 0);
  const int h = Height() - (hbar_ && hbar_->Visible() ? kScrollBarSize : 0);
  return Rect(0, 0, std::max(w, 0), std::max(h, 0));
}

long long TCustomGrid::StartOf(const Axis& axis, int fixed, int first, int index) const
{
  if (index < fixed)
    return axis.Start(index);
  if (index < first)
    return LLONG_MIN / 2;  // scrolled away before the view
  return axis.Start(fixed) + axis.Start(index) - axis.Start(first);
}

int TCustomGrid::IndexAt(const Axis& axis, int fixed, int first, int pos, int limit) const
{
  if (pos < 0 || pos >= limit)
    return -1;
  const long long fixedEnd = axis.Start(fixed);
  // A point in the fixed band maps directly; one past it gets the scrolled offset added back. With
  // fixedEnd 25 and first 5, pos 30 maps to At(130) = 5.
  const int i = pos < fixedEnd ? axis.At(pos) : axis.At(pos - fixedEnd + axis.Start(first));
  // A point past the last index gives −1, like a point outside the area.
  return i >= 0 && i < axis.count ? i : -1;
}

TRect TCustomGrid::CellRect(int col, int row) const
{
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
    return Rect(0, 0, 0, 0);
  const TRect area = GridArea();
  const long long x = StartOf(*cols_, fixedCols_, topLeft_.X, col);
  const long long y = StartOf(*rows_, fixedRows_, topLeft_.Y, row);
  // Cells scrolled away, including those before the first scrolled one, come back as an empty
  // rect.
  if (x < 0 || y < 0 || x >= area.Right || y >= area.Bottom)
    return Rect(0, 0, 0, 0);
  const int left = static_cast<int>(x);
  const int top = static_cast<int>(y);
  // The rect stops short of the grid line and is cut at the area edges.
  return Rect(left, top, std::min<long long>(left + cols_->Size(col), area.Right),
              std::min<long long>(top + rows_->Size(row), area.Bottom));
}

void TCustomGrid::MouseToCell(int x, int y, int& col, int& row) const
{
  const TRect area = GridArea();
  col = IndexAt(*cols_, fixedCols_, topLeft_.X, x, area.Right);
  row = IndexAt(*rows_, fixedRows_, topLeft_.Y, y, area.Bottom);
}

TGridCoord TCustomGrid::MouseCoord(int x, int y) const
{
  TGridCoord c;
  MouseToCell(x, y, c.X, c.Y);
  return c;
}

int TCustomGrid::GridWidth() const
{
  // Right end of the last column including its line, capped at the view; Paint clears the area to
  // the right of it.
  const long long end = StartOf(*cols_, fixedCols_, topLeft_.X, colCount_);
  return static_cast<int>(std::min<long long>(end, GridArea().Right));
}

int TCustomGrid::GridHeight() const
{
  const long long end = StartOf(*rows_, fixedRows_, topLeft_.Y, rowCount_);
  return static_cast<int>(std::min<long long>(end, GridArea().Bottom));
}

int TCustomGrid::MaxFirst(const Axis& axis, int fixed, int limit) const
{
  // Room left after the fixed band. For 10 rows of 25 pixels, one fixed row and a limit of 100:
  // room 75, end 250, FirstFitting gives 7, so rows 7 to 9 fill the room exactly.
  const long long room = limit - axis.Start(fixed);
  // The first index from which the rest fits; at least the last one.
  return std::clamp(axis.FirstFitting(axis.Start(axis.count), room), fixed, axis.count - 1);
}

int TCustomGrid::MaxTopRow() const { return MaxFirst(*rows_, fixedRows_, GridArea().Bottom); }

int TCustomGrid::MaxLeftCol() const { return MaxFirst(*cols_, fixedCols_, GridArea().Right); }

int TCustomGrid::WholeCount(const Axis& axis, int fixed, int first, int limit) const
{
  const long long room = limit - axis.Start(fixed);
  // The index holding the point room past the first scrolled start is the first that does not fit
  // whole. With a step of 25, first 5 and room 80, At(205) = 8, so three rows are whole.
  const int end = axis.At(axis.Start(first) + room);
  const int whole = std::min(end, axis.count) - first;
  // At least 1, so a page key and the bars' large change always move.
  return std::max(whole, 1);
}

int TCustomGrid::VisibleColCount() const { return WholeCount(*cols_, fixedCols_, topLeft_.X, GridArea().Right); }

int TCustomGrid::VisibleRowCount() const { return WholeCount(*rows_, fixedRows_, topLeft_.Y, GridArea().Bottom); }

void TCustomGrid::ClampTopLeft()
{
  // The max with fixed keeps the range valid even when MaxFirst comes out below the fixed band.
  topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(MaxLeftCol(), fixedCols_));
  topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(MaxTopRow(), fixedRows_));
}

void TCustomGrid::UpdateScrollBars()
{
  if (!hbar_ || !vbar_)
    return;
  // SetParams below fires OnChange, and this flag makes ScrollBarChanged ignore it.
  TFlagScope syncing(syncingBars_);
  const long long allW = cols_->Start(colCount_);
  const long long allH = rows_->Start(rowCount_);
  bool needH = false;
  bool needV = false;
  // Each bar takes room from the other direction: settle in two rounds.
  for (int round = 0; round < 2; ++round) {
    const int w = Width() - (needV ? kScrollBarSize : 0);
    const int h = Height() - (needH ? kScrollBarSize : 0);
    // The whole contents, fixed band included, are measured against the control's full width or
    // height.
    needH = (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) && allW > w;
    needV = (scrollBars_ == ssVertical || scrollBars_ == ssBoth) && allH > h;
  }
  hbar_->SetVisible(needH);
  vbar_->SetVisible(needV);
  if (needH)
    hbar_->SetBounds(0, Height() - kScrollBarSize, Width() - (needV ? kScrollBarSize : 0), kScrollBarSize);
  if (needV)
    vbar_->SetBounds(Width() - kScrollBarSize, 0, kScrollBarSize, Height() - (needH ? kScrollBarSize : 0));
  // Bars appearing change GridArea and so the largest valid first index, so topLeft_ is clamped
  // again before the bars take it.
  ClampTopLeft();
  // Bar positions count indexes, not pixels: they run from the fixed count up to MaxLeftCol, and a
  // page is the number of whole cells in view.
  hbar_->SetParams(topLeft_.X, fixedCols_, MaxLeftCol());
  hbar_->SetLargeChange(VisibleColCount());
  vbar_->SetParams(topLeft_.Y, fixedRows_, MaxTopRow());
  vbar_->SetLargeChange(VisibleRowCount());
}

void TCustomGrid::ScrollBarChanged()
{
  if (syncingBars_)
    return;
  // Both bars are read together, so a change on one keeps the other's position.
  TGridCoord to{hbar_->Position(), vbar_->Position()};
  if (to == topLeft_)
    return;
  topLeft_ = to;
  ClampTopLeft();
  TopLeftChanged();
  PlaceEditor();
  Invalidate();
}

void TCustomGrid::ScrollTo(int TGridCoord::*at, int first)
{
  // at picks the column or row half of topLeft_.
  const int old = topLeft_.*at;
  topLeft_.*at = first;
  ClampTopLeft();
  // A request that clamps back to the current position changes nothing and fires no event.
  if (topLeft_.*at == old)
    return;
  UpdateScrollBars();
  TopLeftChanged();
  PlaceEditor();
  // During an update the repaint is left for later.
  if (updating_ == 0)
    Invalidate();
}

void TCustomGrid::SetLeftCol(int col) { ScrollTo(&TGridCoord::X, col); }

void TCustomGrid::SetTopRow(int row) { ScrollTo(&TGridCoord::Y, row); }

void TCustomGrid::TopLeftChanged()
{
  if (OnTopLeftChanged)
    OnTopLeftChanged(this);
}

// ---- Current cell and selection ----------------------------------------------------

bool TCustomGrid::Selectable(int col, int row) const
{
  // Fixed cells and cells outside the counts cannot be current or selected.
  return col >= fixedCols_ && col < colCount_ && row >= fixedRows_ && row < rowCount_;
}

TGridRect TCustomGrid::Selection() const
{
  // cur_ and anchor_ may be in either order; the block is their normalised span.
  TGridRect r{std::min(cur_.X, anchor_.X), std::min(cur_.Y, anchor_.Y), std::max(cur_.X, anchor_.X),
              std::max(cur_.Y, anchor_.Y)};
  if (options_ & goRowSelect) {
    // Row select stretches the block over every scrolled column.
    r.Left = fixedCols_;
    r.Right = colCount_ - 1;
  }
  return r;
}

void TCustomGrid::SetSelection(const TGridRect& rect)
{
  // Left and top may lie beyond the cells: the report list hides its
  // selection that way; such a block stays out of sight.
  HideEditor(true);
  // The current cell is put at the top-left corner and the anchor at the bottom-right.
  cur_ = {rect.Left, rect.Top};
  anchor_ = {rect.Right, rect.Bottom};
  // Without range or row select, the block shrinks to the current cell.
  if (!(options_ & goRangeSelect) && !(options_ & goRowSelect))
    anchor_ = cur_;
  // Only a selectable current cell is scrolled into view.
  if (Selectable(cur_.X, cur_.Y))
    MakeCurrentVisible();
  Invalidate();
  AccessibilityChanged(aeSelectionChanged);
}

bool TCustomGrid::SelectCell(int col, int row)
{
  bool can = true;
  // OnSelectCell can veto the move by clearing can.
  if (OnSelectCell)
    OnSelectCell(this, col, row, can);
  return can;
}

void TCustomGrid::FocusCell(int col, int row, bool moveAnchor)
{
  // Out-of-range targets are clamped into the scrollable cells, so Up on the first row stays
  // there.
  col = std::clamp(col, fixedCols_, colCount_ - 1);
  row = std::clamp(row, fixedRows_, rowCount_ - 1);
  const bool moves = col != cur_.X || row != cur_.Y;
  // A veto stops only real moves; staying on the same cell still updates the anchor and the
  // editor.
  if (moves && !SelectCell(col, row))
    return;
  // The editor closes with its text kept before the current cell moves.
  if (moves)
    HideEditor(true);
  cur_ = {col, row};
  // The anchor follows unless the selection is being extended with range select.
  if (moveAnchor || !(options_ & goRangeSelect) || (options_ & goRowSelect))
    anchor_ = cur_;
  MakeCurrentVisible();
  // With always-shown editing, the editor reopens on the new cell.
  if ((options_ & goEditing) && (options_ & goAlwaysShowEditor) && !editorMode_)
    SetEditorMode(true);
  Invalidate();
  if (moves) {
    AccessibilityChanged(aeCurrentCellMoved);
    AccessibilityChanged(aeSelectionChanged);
  }
}

void TCustomGrid::SetCol(int col)
{
  // Fixed or out-of-range columns are ignored rather than clamped.
  if (col >= fixedCols_ && col < colCount_)
    FocusCell(col, cur_.Y, true);
}

void TCustomGrid::SetRow(int row)
{
  if (row >= fixedRows_ && row < rowCount_)
    FocusCell(cur_.X, row, true);
}

int TCustomGrid::FirstShowing(const Axis& axis, int fixed, int first, int index, int limit) const
{
  // A fixed or out-of-range index needs no scrolling.
  if (index < fixed || index >= axis.count)
    return first;
  // An index before the view becomes the first scrolled one.
  if (index < first)
    return index;
  const long long room = limit - axis.Start(fixed);
  const long long end = axis.Start(index + 1);
  // An index that already ends within the room leaves the view where it is.
  if (end - axis.Start(first) <= room)
    return first;
  // The last index shown whole must reach index: find the first that ends there.
  return std::min(axis.FirstFitting(end, room), index);
}

void TCustomGrid::MakeCurrentVisible()
{
  const TRect area = GridArea();
  TGridCoord to = topLeft_;
  to.Y = FirstShowing(*rows_, fixedRows_, to.Y, cur_.Y, area.Bottom);
  // Row select leaves the horizontal scroll alone.
  if (!(options_ & goRowSelect))
    to.X = FirstShowing(*cols_, fixedCols_, to.X, cur_.X, area.Right);
  if (to == topLeft_)
    return;
  // Only moves the view; repainting is left to the caller.
  topLeft_ = to;
  ClampTopLeft();
  UpdateScrollBars();
  TopLeftChanged();
  PlaceEditor();
}

// ---- Painting ---------------------------------------------------------------------

void TCustomGrid::DrawFixedFrame(TCanvas& canvas, const TRect& rect)
{
  TPen* pen = canvas.Pen();
  pen->SetStyle(psSolid);
  pen->SetMode(pmCopy);
  pen->SetWidth(1);
  // Highlight on the left and top and shadow on the right and bottom edges, inside rect, give the
  // fixed cell a raised look.
  pen->SetColor(clBtnHighlight);
  canvas.MoveTo(rect.Left, rect.Bottom - 1);
  canvas.LineTo(rect.Left, rect.Top);
  canvas.LineTo(rect.Right, rect.Top);
  pen->SetColor(clBtnShadow);
  canvas.MoveTo(rect.Right - 1, rect.Top + 1);
  canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
  canvas.LineTo(rect.Left, rect.Bottom - 1);
}

void TCustomGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state)
{
  // Called with the background already filled and the canvas clipped to the cell.
  if (OnDrawCell)
    OnDrawCell(this, col, row, rect, state);
}

void TCustomGrid::Paint()
{
  TCanvas& canvas = *Canvas();
  const TRect area = GridArea();
  // Where only part of the picture is stale, only the cells over it are drawn.
  const bool partial = canvas.HasClip();
  // Without a clip, the whole control counts as damaged.
  const TRect damage = partial ? canvas.ClipRect() : Rect(0, 0, Width(), Height());
  // The cells cover their part; only the rest is cleared.
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(Color());
  const int right = GridWidth();
  const int bottom = GridHeight();
  // Only the area right of the last column and below the last row is cleared; the cells cover the
  // rest.
  canvas.FillRect(Rect(right, 0, area.Right, area.Bottom));
  canvas.FillRect(Rect(0, bottom, right, area.Bottom));
  // The corner where the two bars meet belongs to neither bar, so it is filled here.
  if (vbar_->Visible() && hbar_->Visible()) {
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(Rect(area.Right, area.Bottom, Width(), Height()));
  }
  const TGridRect sel = Selection();
  // The open editor holding the focus counts as the grid having it.
  const bool focused = Focused() || (openEditor_ && openEditor_->Focused());

  // The visible indexes of one axis: the fixed ones, then from the first
  // scrolled one on while they start inside the view.
  auto visible = [](const Axis& axis, int fixed, int first, int limit) {
    // Each entry pairs an index with its start pixel; starts fit in int because each is below
    // limit.
    std::vector<std::pair<int, int>> list;  // index, start
    for (int i = 0; i < fixed; ++i) {
      const long long s = axis.Start(i);
      // The fixed band alone may fill the view.
      if (s >= limit)
        return list;
      list.emplace_back(i, static_cast<int>(s));
    }
    // Shift that places the first scrolled index right after the fixed band.
    const long long base = axis.Start(fixed) - axis.Start(first);
    for (int i = first; i < axis.count; ++i) {
      const long long s = base + axis.Start(i);
      if (s >= limit)
        break;
      list.emplace_back(i, static_cast<int>(s));
    }
    return list;
  };
  const auto cols = visible(*cols_, fixedCols_, topLeft_.X, area.Right);
  const auto rows = visible(*rows_, fixedRows_, topLeft_.Y, area.Bottom);
  const int line = gridLineWidth_;

  for (const auto& [r, y] : rows) {
    const int h = rows_->Size(r);
    // Rows wholly outside the damage, their line below included, are skipped.
    if (y >= damage.Bottom || y + h + line <= damage.Top)
      continue;
    for (const auto& [c, x] : cols) {
      const int w = cols_->Size(c);
      const bool fixed = c < fixedCols_ || r < fixedRows_;
      // Lines right of and below the cell, in the colour of its kind.
      if (line > 0) {
        const bool vert = fixed ? (options_ & goFixedVertLine) : (options_ & goVertLine);
        const bool horz = fixed ? (options_ & goFixedHorzLine) : (options_ & goHorzLine);
        // A line that is off leaves its gap in the background colour.
        const TColor lineColor = fixed ? kFixedLineColor : kLineColor;
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(vert ? lineColor : Color());
        canvas.FillRect(Rect(x + w, y, x + w + line, y + h));
        canvas.Brush()->SetColor(horz ? lineColor : Color());
        canvas.FillRect(Rect(x, y + h, x + w + line, y + h + line));
      }
      if (w <= 0 || h <= 0)
        continue;
      TRect rect = Rect(x, y, x + w, y + h);
      TGridDrawState state = 0;
      if (fixed) {
        state |= gdFixed;
      } else {
        const bool inSel = c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom;
        const bool isCur = c == cur_.X && r == cur_.Y;
        if (isCur)
          state |= gdFocused;
        // The current cell is highlighted only under goDrawFocusSelected or goRowSelect; otherwise
        // it shows unhighlighted inside the block.
        if (inSel && (!isCur || (options_ & (goDrawFocusSelected | goRowSelect))))
          state |= gdSelected;
      }
      TRect clip;
      IntersectRect(clip, rect, area);
      // Cells whose visible part misses the damage are skipped.
      if (!IntersectRect(clip, clip, damage))
        continue;
      // Clipping each cell keeps OnDrawCell from painting over its neighbours or the lines.
      canvas.SetClipRect(clip);
      // Font, pen and brush are reset for each cell because the handler may have changed them.
      canvas.Font()->Assign(Font());
      canvas.Pen()->SetMode(pmCopy);
      canvas.Pen()->SetStyle(psSolid);
      canvas.Brush()->SetStyle(bsSolid);
      if (state & gdFixed) {
        canvas.Brush()->SetColor(fixedColor_);
      } else if (state & gdSelected) {
        canvas.Brush()->SetColor(clHighlight);
        canvas.Font()->SetColor(clHighlightText);
      } else {
        canvas.Brush()->SetColor(Color());
      }
      // With default drawing off, filling the background is left to the handler.
      if (defaultDrawing_)
        canvas.FillRect(rect);
      DrawCell(c, r, rect, state);
      // Restored because the handler may have changed the clip.
      canvas.SetClipRect(clip);
      if (defaultDrawing_ && (state & gdFixed) && (options_ & (goFixedVertLine | goFixedHorzLine)))
        DrawFixedFrame(canvas, rect);
      // The dotted focus box shows only while the grid has focus and no editor covers the cell.
      if (defaultDrawing_ && (state & gdFocused) && focused && !(options_ & goRowSelect) && !editorMode_) {
        canvas.Brush()->SetStyle(bsClear);
        canvas.Pen()->SetColor(clBlack);
        canvas.Pen()->SetStyle(psDot);
        canvas.Rectangle(rect);
        canvas.Pen()->SetStyle(psSolid);
        canvas.Brush()->SetStyle(bsSolid);
      }
      // The clip goes back to the damage for the line fills of the next cell.
      if (partial)
        canvas.SetClipRect(damage);
      else
        canvas.ResetClip();
    }
  }
  canvas.Font()->Assign(Font());
}

// ---- Mouse ------------------------------------------------------------------------

int TCustomGrid::LineNear(const Axis& axis, int fixed, int first, int pos, int limit) const
{
  // The line nearest to pos, searched among the visible indexes only.
  int hit = IndexAt(axis, fixed, first, pos + kSizingZone, limit + kSizingZone);
  // A point past the last index may still be near the last line.
  if (hit < 0)
    hit = axis.count - 1;
  for (int i = std::max(hit - 1, 0); i <= hit; ++i) {
    const long long end = StartOf(axis, fixed, first, i) + axis.Size(i);
    if (end >= 0 && pos >= end - kSizingZone && pos <= end + kSizingZone)
      return i;
  }
  return -1;
}

int TCustomGrid::SizingCol(int x, int y) const
{
  // Columns can be sized only from the fixed rows' band, rows only from the fixed columns' band.
  if (!(options_ & goColSizing) || y < 0 || y >= rows_->Start(fixedRows_))
    return -1;
  return LineNear(*cols_, fixedCols_, topLeft_.X, x, GridArea().Right);
}

int TCustomGrid::SizingRow(int x, int y) const
{
  if (!(options_ & goRowSizing) || x < 0 || x >= cols_->Start(fixedCols_))
    return -1;
  return LineNear(*rows_, fixedRows_, topLeft_.Y, y, GridArea().Bottom);
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // The grid takes the focus, unless its own editor holds it: a press on
  // another cell closes the editor anyway, one on its cell keeps it open.
  if (CanFocus() && !Focused() && !(openEditor_ && openEditor_->Focused()))
    SetFocus();
  // The pressed cell is kept so that DblClick can check it.
  MouseToCell(x, y, pressed_.X, pressed_.Y);
  if (button == mbLeft) {
    // A press near a line starts sizing rather than selecting.
    if (const int c = SizingCol(x, y); c >= 0) {
      drag_ = TDrag::ColSize;
      dragIndex_ = c;
      dragStart_ = x;
      dragSize_ = cols_->Size(c);
    } else if (const int r = SizingRow(x, y); r >= 0) {
      drag_ = TDrag::RowSize;
      dragIndex_ = r;
      dragStart_ = y;
      dragSize_ = rows_->Size(r);
    } else if (Selectable(pressed_.X, pressed_.Y)) {
      // A second plain press on the current cell opens the editor; the second press of a double
      // click is left to DblClick.
      const bool again = pressed_ == cur_ && !(shift & ssShift);
      // Shift with range select keeps the anchor and extends the block.
      FocusCell(pressed_.X, pressed_.Y, !((shift & ssShift) && (options_ & goRangeSelect)));
      drag_ = TDrag::Select;
      if (again && (options_ & goEditing) && !(shift & ssDouble))
        SetEditorMode(true);
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y)
{
  switch (drag_) {
  case TDrag::ColSize:
    // The new size is the size at the press plus the distance dragged; SetAxisSize turns negative
    // sizes into 0.
    SetColWidths(dragIndex_, dragSize_ + x - dragStart_);
    break;
  case TDrag::RowSize:
    SetRowHeights(dragIndex_, dragSize_ + y - dragStart_);
    break;
  case TDrag::Select: {
    if (!(options_ & goRangeSelect) || (options_ & goRowSelect))
      break;
    // Beyond the view the block grows by one cell and scrolls.
    const TRect area = GridArea();
    int c = -1;
    int r = -1;
    // The pointer is clamped into the view to find a cell; beyond an edge the cell then steps one
    // from the current cell, so each move scrolls one cell through FocusCell.
    MouseToCell(std::clamp(x, 0, std::max(area.Right - 1, 0)), std::clamp(y, 0, std::max(area.Bottom - 1, 0)), c, r);
    if (x >= area.Right)
      c = std::min(cur_.X + 1, colCount_ - 1);
    if (y >= area.Bottom)
      r = std::min(cur_.Y + 1, rowCount_ - 1);
    // Over the fixed band the block shrinks back one cell at a time and scrolls back.
    if (x < cols_->Start(fixedCols_))
      c = std::max(cur_.X - 1, fixedCols_);
    if (y < rows_->Start(fixedRows_))
      r = std::max(cur_.Y - 1, fixedRows_);
    if (c >= 0 && r >= 0 && (c != cur_.X || r != cur_.Y))
      FocusCell(c, r, false);
    break;
  }
  case TDrag::None:
    // With no drag in progress, the cursor shows whether a press here would size a line.
    SetCursor(SizingCol(x, y) >= 0 ? crHSplit : SizingRow(x, y) >= 0 ? crVSplit : crDefault);
    break;
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
  // Any button release ends sizing or selecting.
  drag_ = TDrag::None;
  dragIndex_ = -1;
  TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomGrid::DblClick()
{
  TCustomControl::DblClick();
  // Only a double click on the current cell opens the editor.
  if ((options_ & goEditing) && pressed_ == cur_ && Selectable(cur_.X, cur_.Y))
    SetEditorMode(true);
}

bool TCustomGrid::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
    return true;
  // For example, a delta of 120 gives 3 and scrolls three rows toward the top; a negative delta
  // scrolls down.
  const int steps = wheelDelta / 40;  // three rows a notch of 120
  // A partial notch below 40 scrolls nothing but is still taken as handled.
  if (steps == 0)
    return true;
  // The editor closes with its text kept before the view moves away from it.
  HideEditor(true);
  SetTopRow(topLeft_.Y - steps);
  return true;
}

// ---- Keys -------------------------------------------------------------------------

void TCustomGrid::KeyDown(std::uint16_t& key, TShiftState shift)
{
  // The base handler may consume the key by zeroing it.
  TCustomControl::KeyDown(key, shift);
  if (key == 0)
    return;
  const bool extend = (shift & ssShift) && (options_ & goRangeSelect) && !(options_ & goRowSelect);
  const bool ctrl = (shift & ssCtrl) != 0;
  // Page keys move by the number of rows that are wholly visible.
  const int page = VisibleRowCount();
  const int lastCol = colCount_ - 1;
  const int lastRow = rowCount_ - 1;
  TGridCoord to = cur_;
  switch (key) {
  case VK_UP: --to.Y; break;
  case VK_DOWN: ++to.Y; break;
  case VK_LEFT:
    // In row select, Left and Right scroll the columns instead of moving the current cell.
    if (options_ & goRowSelect) {
      SetLeftCol(topLeft_.X - 1);
      key = 0;
      return;
    }
    --to.X;
    break;
  case VK_RIGHT:
    if (options_ & goRowSelect) {
      SetLeftCol(topLeft_.X + 1);
      key = 0;
      return;
    }
    ++to.X;
    break;
  case VK_PRIOR:
    to.Y -= page;
    break;
  case VK_NEXT:
    to.Y += page;
    break;
  case VK_HOME:
    to.X = fixedCols_;
    if (ctrl)
      to.Y = fixedRows_;
    break;
  case VK_END:
    to.X = lastCol;
    if (ctrl)
      to.Y = lastRow;
    break;
  case VK_TAB:
    // Without goTabs, or with Ctrl, Tab is left for moving focus between controls.
    if (!(options_ & goTabs) || ctrl)
      return;
    if (shift & ssShift) {
      if (--to.X < fixedCols_) {
        to.X = lastCol;
        // Shift+Tab from the first column goes to the last column of the row above, wrapping from
        // the first scrollable row to the last.
        to.Y = to.Y > fixedRows_ ? to.Y - 1 : lastRow;
      }
    } else if (++to.X > lastCol) {
      to.X = fixedCols_;
      // Tab from the last column goes to the first column of the next row, wrapping from the last
      // row to the first scrollable one.
      to.Y = to.Y < lastRow ? to.Y + 1 : fixedRows_;
    }
    FocusCell(to.X, to.Y, true);
    key = 0;
    return;
  case VK_F2:
    if (options_ & goEditing) {
      SetEditorMode(true);
      key = 0;
    }
    return;
  // Other keys are left untouched for other handlers.
  default:
    return;
  }
  key = 0;
  // FocusCell clamps the target, so moves past an edge stop there.
  FocusCell(to.X, to.Y, !extend);
}

void TCustomGrid::KeyPress(char32_t& key)
{
  TCustomControl::KeyPress(key);
  if (key == U'\r') {
    // With the editor not always shown, Enter opens or closes it.
    if ((options_ & goEditing) && !(options_ & goAlwaysShowEditor)) {
      SetEditorMode(!editorMode_);
      key = 0;
    } else if (editorMode_) {
      // With the editor always shown, Enter keeps the text.
      HideEditor(true);
      // Reopening resets the original text to the value just stored.
      SetEditorMode(true);
    }
    return;
  }
  // Only printable keys the grid accepts, typed while no editor is open, start editing.
  if (key < 32 || !(options_ & goEditing) || editorMode_ || !CanEditAcceptKey(key))
    return;
  // A typed character opens the editor and replaces the text.
  SetEditorMode(true);
  // CanEditShow may refuse, for example on a row-select grid.
  if (!editorMode_)
    return;
  if (openEditor_ == edit_) {
    // Selecting all first makes the typed character replace the old text.
    edit_->SelectAll();
    edit_->HandleKeyPress(key);
  } else if (openEditor_ == pick_) {
    pick_->HandleKeyPress(key);
  }
  key = 0;
}

void TCustomGrid::EditorKey(std::uint16_t& key, TShiftState shift)
{
  switch (key) {
  case VK_ESCAPE:
    // Escape puts back the original text, then closes without storing it.
    RestoreEditor();
    HideEditor(false);
    key = 0;
    return;
  case VK_UP:
  case VK_DOWN:
  case VK_PRIOR:
  case VK_NEXT:
    break;
  case VK_TAB:
    if (!(options_ & goTabs))
      return;
    break;
  default:
    return;
  }
  // Navigation keys store the edit, then move as if pressed on the grid; zeroing the key keeps the
  // editor from handling it again.
  HideEditor(true);
  KeyDown(key, shift);
  key = 0;
}

void TCustomGrid::DoEnter()
{
  TCustomControl::DoEnter();
  // The focus box depends on focus, so entering and leaving repaint.
  Invalidate();
}

void TCustomGrid::DoExit()
{
  TCustomControl::DoExit();
  Invalidate();
}

// ---- In-place editing -------------------------------------------------------------

bool TCustomGrid::CanEditAcceptKey(char32_t) { return true; }

bool TCustomGrid::CanEditShow()
{
  // Row select grids never edit: no single cell is current.
  return (options_ & goEditing) && !(options_ & goRowSelect) && Selectable(cur_.X, cur_.Y);
}

// The simple edit box unless overridden to return esPickList.
TEditStyle TCustomGrid::GetEditStyle(int, int) { return esSimple; }

std::string TCustomGrid::GetEditText(int col, int row)
{
  // With no handler, the editor starts empty.
  std::string text;
  if (OnGetEditText)
    OnGetEditText(this, col, row, text);
  return text;
}

void TCustomGrid::SetEditText(int col, int row, const std::string& value)
{
  if (OnSetEditText)
    OnSetEditText(this, col, row, value);
}

void TCustomGrid::CreateEditor()
{
  // Each editor is made once, as a child of the grid, and reused for every cell.
  if (!edit_) {
    edit_ = new TInplaceEdit(this);
    edit_->SetParent(this);
    edit_->SetFont(Font());
  }
  if (!pick_) {
    pick_ = new TInplaceEditList(this);
    pick_->SetParent(this);
    pick_->SetFont(Font());
  }
}

TWinControl* TCustomGrid::InplaceEditor() const
{
  // Null whenever no editor is open, even though openEditor_ may point at one.
  return editorMode_ ? openEditor_ : nullptr;
}

std::string TCustomGrid::EditorText() const
{
  if (!editorMode_)
    return {};
  // Reads the open editor, whichever of the two it is.
  return openEditor_ == pick_ ? pick_->Text() : edit_->Text();
}

void TCustomGrid::SetEditorText(const std::string& text)
{
  if (!editorMode_)
    return;
  if (openEditor_ == pick_)
    pick_->SetText(text);
  else
    edit_->SetText(text);
}

void TCustomGrid::SetEditorMode(bool mode)
{
  if (!mode) {
    HideEditor(true);
    return;
  }
  // Already editing, or a cell that cannot be edited, leaves things as they are.
  if (editorMode_ || !CanEditShow())
    return;
  ShowEditorAt();
}

void TCustomGrid::ShowEditorAt()
{
  if (!edit_ || !pick_)
    CreateEditor();
  const TEditStyle style = GetEditStyle(cur_.X, cur_.Y);
  // editCell_ fixes the edited cell, so scrolling or later moves of cur_ do not retarget the text.
  editCell_ = cur_;
  // editOriginal_ is what Escape restores and what CloseEditor compares against to decide whether
  // to store.
  editOriginal_ = GetEditText(cur_.X, cur_.Y);
  openEditor_ = style == esPickList ? static_cast<TWinControl*>(pick_) : static_cast<TWinControl*>(edit_);
  editorMode_ = true;
  if (openEditor_ == pick_) {
    pick_->Items()->Clear();
    GetPickListItems(cur_.X, cur_.Y, *pick_->Items());
    pick_->SetText(editOriginal_);
  } else {
    edit_->SetText(editOriginal_);
    edit_->SelectAllFromStart();
    edit_->SetModified(false);
  }
  PlaceEditor();
  openEditor_->SetVisible(true);
  // The editor takes the focus only from the grid itself.
  if (Focused() && openEditor_->CanFocus())
    openEditor_->SetFocus();
  Invalidate();
}

void TCustomGrid::PlaceEditor()
{
  if (!editorMode_ || !openEditor_)
    return;
  const TRect r = CellRect(editCell_.X, editCell_.Y);
  if (IsRectEmpty(r)) {
    // A cell scrolled out of view parks the editor far off-screen instead of closing it.
    openEditor_->SetBounds(-1000, -1000, 1, 1);  // scrolled away, keeps its text
    return;
  }
  openEditor_->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TCustomGrid::RestoreEditor()
{
  SetEditorText(editOriginal_);
}

void TCustomGrid::HideEditorOnExit()
{
  // Ignored while CloseEditor is running, which hiding the editor can cause through its DoExit.
  if (editorMode_ && !closingEditor_)
    CloseEditor(true, false);
}

void TCustomGrid::HideEditor(bool keep)
{
  // Closing by the grid brings the focus back to it when the editor held it.
  CloseEditor(keep, true);
}

void TCustomGrid::CloseEditor(bool keep, bool refocus)
{
  // Guard against re-entry: hiding the editor or moving focus can trigger its DoExit, which would
  // close it again.
  if (!editorMode_ || closingEditor_)
    return;
  TFlagScope closing(closingEditor_);
  // Text, cell and focus are read before the editor is hidden.
  const std::string text = EditorText();
  const TGridCoord cell = editCell_;
  const bool hadFocus = openEditor_->Focused();
  // openEditor_ and editorMode_ are cleared before any side effect, so handlers running during the
  // close see no editor open.
  TWinControl* editor = std::exchange(openEditor_, nullptr);
  editorMode_ = false;
  if (pick_ && editor == pick_)
    pick_->SetDroppedDown(false);
  editor->SetVisible(false);
  // The focus is taken back only if the editor had it, so focus leaving for another control stays
  // there.
  if (hadFocus && refocus && CanFocus())
    SetFocus();
  // Only a text the user changed goes back: visiting a cell changes nothing.
  if (keep && text != editOriginal_ && cell.X < colCount_ && cell.Y < rowCount_)
    SetEditText(cell.X, cell.Y, text);
  Invalidate();
}

}  // namespace vrk

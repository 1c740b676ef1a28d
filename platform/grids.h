#pragma once

#include "platform/controls.h"
#include "platform/stdctrls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrk {

class TCustomGrid;

// A block of cells by grid indexes, corners included.
struct TGridRect {
  // First column, first row, last column and last row, all inside the block.
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  // Equal in all four.
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// A cell of a grid as column and row.
struct TGridCoord {
  // Column and row.
  int X = 0;
  int Y = 0;
  // Equal in both.
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// Option bits of a grid: lines, sizing, moving, editing, Tab, row selection.
enum TGridOption : unsigned {
  goFixedVertLine = 1u << 0,
  goFixedHorzLine = 1u << 1,
  goVertLine = 1u << 2,
  goHorzLine = 1u << 3,
  goRangeSelect = 1u << 4,
  goDrawFocusSelected = 1u << 5,
  goRowSizing = 1u << 6,
  goColSizing = 1u << 7,
  goRowMoving = 1u << 8,
  goColMoving = 1u << 9,
  goEditing = 1u << 10,
  goTabs = 1u << 11,
  goRowSelect = 1u << 12,
  goAlwaysShowEditor = 1u << 13,
  goThumbTracking = 1u << 14,
};
// A set of TGridOption bits.
using TGridOptions = unsigned;

// State of a cell being drawn: selected, focused, fixed.
enum TGridDrawStateFlag : unsigned { gdSelected = 1u << 0, gdFocused = 1u << 1, gdFixed = 1u << 2 };
// A set of TGridDrawStateFlag bits.
using TGridDrawState = unsigned;

// Which scroll bars a grid shows.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Kind of in-place editor: a plain edit, an edit with a button, or a pick list.
enum TEditStyle { esSimple, esEllipsis, esPickList };

// Asks the program to draw a cell.
using TDrawCellEvent =
    std::function<void(TObject* sender, int col, int row, const TRect& rect, TGridDrawState state)>;
// Asked before a cell becomes current; clear canSelect to refuse.
using TSelectCellEvent = std::function<void(TObject* sender, int col, int row, bool& canSelect)>;
// Asks for the text a cell's editor starts with.
using TGetEditEvent = std::function<void(TObject* sender, int col, int row, std::string& value)>;
// Tells of the text an editor wrote into a cell.
using TSetEditEvent = std::function<void(TObject* sender, int col, int row, const std::string& value)>;
// Tells of a column or row moved from fromIndex to toIndex.
using TMovedEvent = std::function<void(TObject* sender, int fromIndex, int toIndex)>;

// The grid's in-place editor for simple cells. Enter keeps the text and
// closes, Escape restores the text of the cell and closes; Up, Down, Page
// Up, Page Down and (with goTabs) Tab keep the text and move the grid's
// current cell.
class TInplaceEdit : public TCustomEdit {
public:
  // The editor of grid's cells.
  explicit TInplaceEdit(TCustomGrid* grid);
  std::string ClassName() const override { return "TInplaceEdit"; }
  // The grid edited.
  TCustomGrid* Grid() const { return grid_; }
  // Selects the whole text with the caret at its start, so that a text
  // longer than the cell shows its beginning.
  void SelectAllFromStart();

protected:
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void DoExit() override;
  // The right button belongs to the grid: its menu, the editor kept open.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DoContextPopup(TPoint mousePos, bool& handled) override;

private:
  TCustomGrid* grid_;
};

// The in-place editor of pick-list cells: a drop-down list of choices; a
// choice from the list keeps that text and closes the editor.
class TInplaceEditList : public TCustomComboBox {
public:
  // The pick-list editor of grid's cells.
  explicit TInplaceEditList(TCustomGrid* grid);
  std::string ClassName() const override { return "TInplaceEditList"; }
  // The grid edited.
  TCustomGrid* Grid() const { return grid_; }
  // The items offered.
  TStringList* PickList() const { return Items(); }
  // Items the list shows at once.
  int DropDownRows() const { return DropDownCount(); }
  void SetDropDownRows(int rows) { SetDropDownCount(rows); }

protected:
  void DropDown() override;
  void Change() override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void DoExit() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DoContextPopup(TPoint mousePos, bool& handled) override;

private:
  TCustomGrid* grid_;
  bool typing_ = false;
};

// A grid of cells drawn into the control's own bitmap: fixed rows on top
// and fixed columns on the left, column widths and row heights, scroll bars,
// a current cell and a selected block, keyboard and mouse navigation, column
// and row sizing by dragging and an in-place editor. Painting and hit
// testing touch only the visible cells, and finding the row at a pixel is a
// binary search, so a grid of millions of rows costs what a page costs.
//
// Grid lines are GridLineWidth pixels right of and below each cell: cell
// (c, r) covers CellRect(c, r), the line follows.
class TCustomGrid : public TCustomControl {
public:
  // An empty grid owned by owner, which deletes it.
  explicit TCustomGrid(TComponent* owner);
  ~TCustomGrid() override;
  std::string ClassName() const override { return "TCustomGrid"; }
  bool DrawsFocus() const override { return true; }

  // ---- Size and layout ------------------------------------------------------
  // Number of columns, fixed ones included.
  int ColCount() const { return colCount_; }
  void SetColCount(int count);
  // Number of rows, fixed ones included.
  int RowCount() const { return rowCount_; }
  void SetRowCount(int count);
  // Fixed parts stay below the counts; at least one scrolling column and row remain.
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int count);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int count);
  // Width of new columns in pixels.
  int DefaultColWidth() const { return defaultColWidth_; }
  // Every column takes the width.
  virtual void SetDefaultColWidth(int width);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  // Every row takes the height.
  void SetDefaultRowHeight(int height);
  // Out of range: reads give 0, writes do nothing. Negative sizes count as 0.
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  // Height of a row in pixels.
  int RowHeights(int row) const;
  void SetRowHeights(int row, int height);
  // Width of the grid lines in pixels.
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int width);

  // Option bits.
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions options);
  // Scroll bars shown.
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle style);
  // Colour of the fixed cells.
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor color);
  // Cells are cleared in their colour before DrawCell (OnDrawCell) draws them.
  bool DefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool value);
  // Border of the grid.
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);

  // ---- Current cell, selection, scrolling ----------------------------------
  // Column of the current cell.
  int Col() const { return cur_.X; }
  void SetCol(int col);
  // Row of the current cell.
  int Row() const { return cur_.Y; }
  void SetRow(int row);
  // The selected block, the current cell at its anchor corner. Setting it
  // makes its top left cell current.
  TGridRect Selection() const;
  void SetSelection(const TGridRect& rect);
  // First scrolling column and row shown.
  int LeftCol() const { return topLeft_.X; }
  void SetLeftCol(int col);
  // First scrolling row shown.
  int TopRow() const { return topLeft_.Y; }
  void SetTopRow(int row);
  // Scrolling columns and rows that fit whole in the view (at least 1).
  int VisibleColCount() const;
  int VisibleRowCount() const;

  // ---- Geometry ---------------------------------------------------------------
  // Where a cell is drawn now; an empty rectangle when it is scrolled away.
  TRect CellRect(int col, int row) const;
  // The cell under a client point; -1 for a coordinate beyond the cells.
  void MouseToCell(int x, int y, int& col, int& row) const;
  TGridCoord MouseCoord(int x, int y) const;
  // Width and height of the drawn cells, lines included, within the view.
  int GridWidth() const;
  int GridHeight() const;
  // The part of the client area the cells may take (without scroll bars).
  TRect GridArea() const;

  // ---- Editing ------------------------------------------------------------------
  // Whether the in-place editor is open.
  bool EditorMode() const { return editorMode_; }
  // Opens the editor at the current cell (with goEditing and when the cell
  // may be edited) or closes it, keeping a changed text.
  void SetEditorMode(bool mode);
  // The editor open now (nullptr when closed).
  TWinControl* InplaceEditor() const;
  // The text in the open editor.
  std::string EditorText() const;
  void SetEditorText(const std::string& text);
  // Closes the editor: keeps a changed text (SetEditText) or drops it.
  void HideEditor(bool keep = true);

  // ---- Layout and screen readers ---------------------------------------------
  // One fixed and one scrolling row and column, the border and the scroll bars.
  TPoint MinimumSize() const override;
  TAccessibleRole AccessibleRole() const override { return arTable; }
  // A cell's text as a screen reader reads it; grids that draw their own
  // cells give none.
  virtual std::string AccessibleCellText(int /*col*/, int /*row*/) const { return {}; }
  // A check-box cell's state: 1 checked, 0 unchecked, -1 no check box.
  virtual int AccessibleCellChecked(int /*col*/, int /*row*/) const { return -1; }
  // The text as it was when the editor opened, put back into the editor.
  void RestoreEditor();
  // The in-place editors: the plain edit and the pick list.
  TInplaceEdit* SimpleEditor() const { return edit_; }
  // The pick-list editor.
  TInplaceEditList* PickListEditor() const { return pick_; }

  // The grid's scroll bars.
  TScrollBar* HorzScrollBar() const { return hbar_; }
  // The vertical scroll bar.
  TScrollBar* VertScrollBar() const { return vbar_; }

  // While set, layout changes are gathered; EndUpdate applies them once.
  void BeginUpdate() { ++updating_; }
  // Applies the layout changes gathered since BeginUpdate.
  void EndUpdate();

  // Fired to draw a cell, before a cell becomes current, to get and set an editor's text, after scrolling, and after a column or row moved.
  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TNotifyEvent OnTopLeftChanged;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;

protected:
  // Draws one cell; the canvas is clipped to rect, brush and font set for
  // the state. The default fires OnDrawCell.
  virtual void DrawCell(int col, int row, const TRect& rect, TGridDrawState state);
  // Asked before a cell becomes current; the default asks OnSelectCell.
  virtual bool SelectCell(int col, int row);
  // The text the editor opens with; the default asks OnGetEditText.
  virtual std::string GetEditText(int col, int row);
  // A changed text when the editor closes; the default fires OnSetEditText.
  virtual void SetEditText(int col, int row, const std::string& value);
  // Whether the editor takes key.
  virtual bool CanEditAcceptKey(char32_t key);
  // Whether the editor may be shown now.
  virtual bool CanEditShow();
  // The kind of editor of a cell.
  virtual TEditStyle GetEditStyle(int col, int row);
  // Makes the in-place editors; an override may set them up further.
  virtual void CreateEditor();
  // Called after scrolling.
  virtual void TopLeftChanged();
  // Called after column widths and row heights changed.
  virtual void ColWidthsChanged() {}
  // Called after row heights changed.
  virtual void RowHeightsChanged() {}
  // The pick list of the open editor is wanted (before it drops down).
  virtual void GetPickListItems(int /*col*/, int /*row*/, TStringList& /*items*/) {}

  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void DoEnter() override;
  void DoExit() override;
  bool WantTabs() const override { return (options_ & goTabs) != 0; }
  void Resize() override;
  void CMFontChanged() override;

  // Moves the current cell (and the anchor unless extending the selection)
  // after SelectCell agrees; scrolls it into view.
  void FocusCell(int col, int row, bool moveAnchor);
  // The current cell's column and row scrolled into view.
  void MakeCurrentVisible();
  // A frame of the platform's fixed-cell look round rect.
  void DrawFixedFrame(TCanvas& canvas, const TRect& rect);
  // Position of the last press in cells.
  TGridCoord PressedCell() const { return pressed_; }

private:
  friend class TInplaceEdit;
  friend class TInplaceEditList;
  struct Axis;  // widths or heights with their prefix sums
  enum class TDrag { None, Select, ColSize, RowSize };

  void LayoutChanged();
  // Rows from `from` on were added at the end.
  void RowsAppended(int from);
  void Relayout();
  void UpdateScrollBars();
  void ClampTopLeft();
  // Setters shared by columns and rows; at names the cell coordinate along the axis.
  void SetAxisCount(Axis& axis, int& count, int& fixed, int TGridCoord::*at, int value);
  void SetAxisFixed(int count, int& fixed, int TGridCoord::*at, int value);
  void SetAxisDefault(Axis& axis, int& size, int value, void (TCustomGrid::*sizesChanged)());
  void SetAxisSize(Axis& axis, int index, int value, void (TCustomGrid::*sizesChanged)());
  void ScrollTo(int TGridCoord::*at, int first);
  // The largest first scrolling index along an axis whose view is limit pixels long.
  int MaxFirst(const Axis& axis, int fixed, int limit) const;
  int MaxTopRow() const;
  int MaxLeftCol() const;
  // Scrolling indexes from first on that fit whole (at least 1).
  int WholeCount(const Axis& axis, int fixed, int first, int limit) const;
  // The first scrolling index that shows index whole, moving away from first as little as may be.
  int FirstShowing(const Axis& axis, int fixed, int first, int index, int limit) const;
  // The index whose end line lies within the sizing zone of pos, or -1.
  int LineNear(const Axis& axis, int fixed, int first, int pos, int limit) const;
  bool Selectable(int col, int row) const;
  void SizeAxis(Axis& axis, int count, int fixed);
  // Cell index at a coordinate along one axis; -1 beyond the cells.
  int IndexAt(const Axis& axis, int fixed, int first, int pos, int limit) const;
  // Start of index along an axis in client pixels, or a value beyond limit.
  long long StartOf(const Axis& axis, int fixed, int first, int index) const;
  void PlaceEditor();
  void ShowEditorAt();
  void CloseEditor(bool keep, bool refocus);
  // The editor lost the focus to another control: keep its text, leave the focus.
  void HideEditorOnExit();
  void EditorKey(std::uint16_t& key, TShiftState shift);
  void ScrollBarChanged();
  // Resize handle under a point: the column (row) whose right (bottom) line it is, or -1.
  int SizingCol(int x, int y) const;
  int SizingRow(int x, int y) const;

  std::unique_ptr<Axis> cols_;
  std::unique_ptr<Axis> rows_;
  int colCount_ = 5;
  int rowCount_ = 5;
  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  int gridLineWidth_ = 1;
  TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  TScrollStyle scrollBars_ = ssBoth;
  TColor fixedColor_ = clBtnFace;
  bool defaultDrawing_ = true;
  TBorderStyle borderStyle_ = bsSingle;

  TGridCoord cur_{1, 1};
  TGridCoord anchor_{1, 1};
  TGridCoord topLeft_{1, 1};
  TGridCoord pressed_{-1, -1};

  TInplaceEdit* edit_ = nullptr;
  TInplaceEditList* pick_ = nullptr;
  TWinControl* openEditor_ = nullptr;
  TGridCoord editCell_{-1, -1};
  std::string editOriginal_;
  bool editorMode_ = false;
  bool closingEditor_ = false;

  TScrollBar* hbar_ = nullptr;
  TScrollBar* vbar_ = nullptr;
  bool syncingBars_ = false;

  TDrag drag_ = TDrag::None;
  int dragIndex_ = -1;
  int dragStart_ = 0;
  int dragSize_ = 0;
  int updating_ = 0;
  // Since the last layout: rows appended from this one on (-1: none), or any other change.
  int appendedFrom_ = -1;
  bool relayoutAll_ = false;
};

// A grid whose cells the program draws through OnDrawCell.
class TCustomDrawGrid : public TCustomGrid {
public:
  // A grid owned by owner whose cells the program draws.
  explicit TCustomDrawGrid(TComponent* owner) : TCustomGrid(owner) {}
  std::string ClassName() const override { return "TCustomDrawGrid"; }
};

// A grid whose cells the program draws through OnDrawCell.
class TDrawGrid : public TCustomDrawGrid {
public:
  // A grid owned by owner.
  explicit TDrawGrid(TComponent* owner) : TCustomDrawGrid(owner) {}
  std::string ClassName() const override { return "TDrawGrid"; }
};

}  // namespace vrk

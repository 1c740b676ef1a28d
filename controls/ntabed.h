#pragma once

// TNTabEd: a spreadsheet-like grid over a TDataTable it owns. One grid cell
// per table cell, the row names in the heading column, optionally the row
// attributes in a second fixed column, the column names in the heading row
// and optionally the column attributes in a second fixed row. Numbers are
// formatted per column, missing and undefined cells shown by a text, marked
// cells coloured; nominal and ordinal columns show their labels and are
// edited through a drop-down list. Two built-in popup menus mark, clear,
// copy, paste and extract cells and edit headings; a right click on the
// corner edits the table comment.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "numerics/datatable.h"
#include "platform/grids.h"
#include "platform/menus.h"
#include "platform/stdctrls.h"

namespace vrk {

class TShownRows;

class EVRKNTabedError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// A table editor over the data table it owns (DataTable): one cell per number, row and column
// names as headings, formatted numbers, marks. Typing edits a cell only with goEditing among
// the grid options, Tab moves between cells only with goTabs; OnChange reports an edit.
class TNTabEd : public TCustomGrid {
public:
  // An editor of an empty table of its own, owned by owner, which deletes it.
  explicit TNTabEd(TComponent* owner);
  ~TNTabEd() override;
  std::string ClassName() const override { return "TNTabEd"; }
  // Data cells as shown, column and row names as headings.
  std::string AccessibleCellText(int col, int row) const override;

  // The table edited (owned, or bound by AssignAnotherDataMatrix).
  TDataTable* DataTable() const { return table_; }

  // ---- Published properties --------------------------------------------------
  // Whether Enter moves to the next cell after an edit.
  bool AutoAdvance() const { return autoAdvance_; }
  void SetAutoAdvance(bool value) { autoAdvance_ = value; }
  // Shows the row attributes (class numbers), one per row, in a second fixed
  // column beside the row names: the row's attribute, not a row of them.
  bool AttribRowVisible() const { return h_ == 1; }
  void SetAttribRowVisible(bool visible);
  // Shows the column attributes, one per column, in a second fixed row below
  // the column names. Grid column 1 and grid row 1 are then attribute cells,
  // and the data start one column (row) further.
  bool AttribColVisible() const { return v_ == 1; }
  void SetAttribColVisible(bool visible);
  // Whether the built-in popup menus stay closed on a right click.
  bool BlockInternalPopup() const { return blockInternalPopup_; }
  void SetBlockInternalPopup(bool value) { blockInternalPopup_ = value; }
  // Whether a right click on the corner edits the table comment.
  bool CommentEditingAllowed() const { return commentEditingAllowed_; }
  void SetCommentEditingAllowed(bool value) { commentEditingAllowed_ = value; }
  // The table comment; control characters are dropped.
  std::string Comment() const { return table_->Comment(); }
  void SetComment(const std::string& comment);
  // Background around the cells.
  TColor ColorBackground() const { return colorBackground_; }
  void SetColorBackground(TColor color);
  // Background of the heading cells.
  TColor ColorFixed() const { return colorFixed_; }
  void SetColorFixed(TColor color);
  // Background of the data cells.
  TColor ColorNormal() const { return colorNormal_; }
  void SetColorNormal(TColor color);
  // Background of the selected cells.
  TColor ColorSelected() const { return colorSelected_; }
  void SetColorSelected(TColor color);
  // Background of cells with mark A.
  TColor ColorMarkedA() const { return colorMarkedA_; }
  void SetColorMarkedA(TColor color);
  // Background of cells with mark B.
  TColor ColorMarkedB() const { return colorMarkedB_; }
  void SetColorMarkedB(TColor color);
  // Background of cells with both marks.
  TColor ColorMarkedBoth() const { return colorMarkedBoth_; }
  void SetColorMarkedBoth(TColor color);
  // Column 0 goes back to 80 pixels and the attribute column to its width.
  void SetDefaultColWidth(int width) override;
  // Marked cells in bold.
  bool BoldMarks() const { return boldMarks_; }
  void SetBoldMarks(bool value);
  // Headings of the selected cell in bold.
  bool BoldSelHeads() const { return boldSelHeads_; }
  void SetBoldSelHeads(bool value);
  // Whether copied numbers keep full precision rather than the shown decimals.
  bool ClipboardUseFullPrec() const { return clipboardUseFullPrec_; }
  void SetClipboardUseFullPrec(bool value) { clipboardUseFullPrec_ = value; }
  // Lines of the drop-down list of nominal and ordinal cells.
  int NomEditDropDownCount() const { return nomEditDropDownCount_; }
  void SetNomEditDropDownCount(int count);
  // Columns of the table.
  int NrOfColumns() const { return table_->NrOfColumns(); }
  void SetNrOfColumns(int columns);
  // Rows of the table.
  int NrOfRows() const { return table_->NrOfRows(); }
  void SetNrOfRows(int rows);
  // Field width of the numbers, 1..20; other values are ignored.
  int NumWidth() const { return numWidth_; }
  void SetNumWidth(int width);
  // Whether rows grow to the height of their text.
  bool OptimizeRowHeight() const { return optimizeRowHeight_; }
  void SetOptimizeRowHeight(bool value);
  // While on, changes do not repaint.
  bool SuppressPaint() const { return suppressPaint_; }
  void SetSuppressPaint(bool value);

  // ---- Cells (table indexes; outside the table reads give 0, writes nothing) --
  // The number in a cell.
  double Elem(int column, int row) const { return table_->GetElem(column, row); }
  void SetElem(int column, int row, double value) { table_->SetElem(column, row, value); }
  // Puts value into every cell.
  void Fill(double value);
  // The cell's state bits (csMissing, csUndefined, csMarkA, csMarkB).
  std::uint8_t GetCellState(int column, int row) const { return table_->GetCellState(column, row); }
  void SetCellState(int column, int row, std::uint8_t state);
  // Whether the cell is undefined ("???").
  bool IsEmpty(int column, int row) const { return (GetCellState(column, row) & csUndefined) != 0; }
  void SetIsEmpty(int column, int row, bool empty);
  // Whether the cell holds a number.
  bool GetIsNumber(int column, int row) const { return table_->GetIsNumber(column, row); }
  // Mark A of a cell.
  bool ElemMarkedA(int column, int row) const { return (GetCellState(column, row) & csMarkA) != 0; }
  void SetElemMarkedA(int column, int row, bool marked);
  // Mark B of a cell.
  bool ElemMarkedB(int column, int row) const { return (GetCellState(column, row) & csMarkB) != 0; }
  void SetElemMarkedB(int column, int row, bool marked);

  // Column names, shown in the heading row.
  std::string ColName(int column) const { return table_->GetColName(column); }
  void SetColName(int column, const std::string& name);
  // Row names, shown in the heading column.
  std::string RowName(int row) const { return table_->GetRowName(row); }
  void SetRowName(int row, const std::string& name);
  // Attribute of a column, shown in the attribute row.
  std::uint8_t ColAttrib(int column) const { return table_->GetColAttrib(column); }
  void SetColAttrib(int column, std::uint8_t attrib);
  // Attribute (class number) of a row, shown in the attribute column.
  std::uint8_t RowAttrib(int row) const { return table_->GetRowAttrib(row); }
  void SetRowAttrib(int row, std::uint8_t attrib);
  // -1 or 0..10 per column; 0 outside the table.
  int DecPlaces(int column) const;
  void SetDecPlaces(int column, int places);
  // The text a data cell shows ("NAN", "???", a label or the formatted number).
  std::string CellText(int column, int row) const;

  // ---- Layout ---------------------------------------------------------------------
  // Column c > 0 is table column c, 0 the heading column, -1 the attribute column.
  int ColWidths(int column) const;
  void SetColWidths(int column, int width);
  // Row r > 0 is table row r, 0 the heading row, -1 the attribute row.
  void SetRowHeight(int row, int height);
  // Fits a column (-1 the attribute column, 0 the headings) to its widest text plus extra pixels; returns the width.
  int AutoColWidth(int column, bool includeHeading, int extra);
  // Fits a row to its highest text plus extra pixels; returns the height.
  int AutoRowHeight(int row, int extra);
  // Sets the table's size, keeping what fits.
  void Redimension(int columns, int rows);
  // Inserts an empty row or column before position.
  void InsertRow(int position);
  void InsertColumn(int position);
  // Removes a row or column.
  void RemoveRow(int position);
  void RemoveColumn(int position);
  // Empties every cell, name and attribute.
  void Clear();

  // ---- Marks ----------------------------------------------------------------------
  // Whether any cell of the row, of the column, or of the table carries a mark.
  bool IfRowMarked(int row) const;
  // Whether a cell of the column carries a mark.
  bool IfColumnMarked(int column) const;
  // Whether any cell carries a mark.
  bool IfAnyMarked() const;
  // Numbers of cells with mark A and with mark B.
  int NrOfMarkedDataA() const;
  int NrOfMarkedDataB() const;
  // Marks every cell with mark A or B, or clears both marks everywhere.
  void MarkAllElemsA();
  void MarkAllElemsB();
  // Clears both marks everywhere.
  void UnMarkAllElems();
  // Redraws the headings of a grid column and a grid row as fixed cells.
  void HighLightSelCell(int gridCol, int gridRow);

  // ---- Sorting and lookup ----------------------------------------------------------
  // Rows loRow..hiRow ordered by the values of keyColumn, carrying the values
  // and states of columns loCol..hiCol (and the key column); with names also
  // the row names and attributes. Cells holding no number go last.
  void SortRows(int keyColumn, bool ascending, int loCol, int loRow, int hiCol, int hiRow, bool withNames);
  // Columns loCol..hiCol ordered by the values of keyRow, carrying rows
  // loRow..hiRow, decimal places and, with names, names and attributes.
  void SortCols(int keyRow, bool ascending, int loCol, int loRow, int hiCol, int hiRow, bool withNames);
  // Rows (columns) of the block ordered by attribute or name; names and
  // attributes travel with them.
  void SortRowAttributes(bool ascending, int loCol, int loRow, int hiCol, int hiRow);
  void SortColAttributes(bool ascending, int loCol, int loRow, int hiCol, int hiRow);
  void SortRowNames(bool ascending, int loCol, int loRow, int hiCol, int hiRow);
  void SortColNames(bool ascending, int loCol, int loRow, int hiCol, int hiRow);
  // The first column (row) of that name, 0 when none.
  int FindColIndex(const std::string& name) const;
  int FindRowIndex(const std::string& name) const;
  // Edits a table the caller owns and keeps alive; the editor's own table is
  // freed. Should that table be freed first, the editor gets a fresh one.
  void AssignAnotherDataMatrix(TDataTable* table);
  // The data, names, comment, scales, decimal places and layout of another editor.
  void CopyContentsFrom(const TNTabEd* other);

  // ---- Events ---------------------------------------------------------------------
  // Fire OnChange, OnHeadingChanged and OnChangeSetup.
  void Changed();
  void HeadingChanged();
  void ChangedSetup();
  // The table's events, as the editor handles them.
  void DataHasChanged(TObject* sender);
  void DataHasBeenResized(TObject* sender, int oldColumns, int oldRows, int newColumns, int newRows);
  void ExchangeDuringSort(TObject* sender, std::uint8_t what, int index1, int index2, int first, int last);

  // Fired when a cell, a heading or the layout (size, visible parts) changes.
  TNotifyEvent OnChange;
  TNotifyEvent OnHeadingChanged;
  TNotifyEvent OnChangeSetup;

  // ---- Menus, clipboard and heading editing ------------------------------------------
  // Which items of the data and heading menus are offered, one bit per item.
  int PopupDMask() const { return popupDMask_; }
  void SetPopupDMask(int mask);
  int PopupHMask() const { return popupHMask_; }
  void SetPopupHMask(int mask);
  // Captions of the items of the data, heading, mark and unmark menus.
  std::string PopupDCaption(int item) const;
  void SetPopupDCaption(int item, const std::string& caption);
  std::string PopupHCaption(int item) const;
  void SetPopupHCaption(int item, const std::string& caption);
  std::string PopupMCaption(int item) const;
  void SetPopupMCaption(int item, const std::string& caption);
  std::string PopupUCaption(int item) const;
  void SetPopupUCaption(int item, const std::string& caption);

  // Handlers of the built-in menus' items, public so that a program can run an item.
  void PopupMenuDLoadPopup(TObject* sender);
  void PopupMenuClickMarkARange(TObject* sender);
  void PopupMenuClickMarkAColumn(TObject* sender);
  void PopupMenuClickMarkARow(TObject* sender);
  void PopupMenuClickMarkAAll(TObject* sender);
  void PopupMenuClickMarkBRange(TObject* sender);
  void PopupMenuClickMarkBColumn(TObject* sender);
  void PopupMenuClickMarkBRow(TObject* sender);
  void PopupMenuClickMarkBAll(TObject* sender);
  void PopupMenuClickUnMarkARange(TObject* sender);
  void PopupMenuClickUnMarkAColumn(TObject* sender);
  void PopupMenuClickUnMarkARow(TObject* sender);
  void PopupMenuClickUnMarkAAll(TObject* sender);
  void PopupMenuClickUnMarkBRange(TObject* sender);
  void PopupMenuClickUnMarkBColumn(TObject* sender);
  void PopupMenuClickUnMarkBRow(TObject* sender);
  void PopupMenuClickUnMarkBAll(TObject* sender);
  void PopupMenuClickUnMarkAll(TObject* sender);
  void PopupMenuClickClear(TObject* sender);
  void PopupMenuClickEmptyCells(TObject* sender);
  void PopupMenuClickCopy(TObject* sender);
  void PopupMenuClickPaste(TObject* sender);
  void PopupMenuClickExtClip(TObject* sender);
  void PopupMenuClickSelAll(TObject* sender);
  void PopupMenuClickEdit(TObject* sender);
  void PopupMenuClickChangeID(TObject* sender);
  void PopupMenuClickPrecision(TObject* sender);
  // Key handlers of the heading editor and the comment editor.
  void NameEdKeyPress(TObject* sender, char32_t& key);
  void CommentMemoKeyPress(TObject* sender, char32_t& key);

  // The parts a program or a test drives as a user would.
  TPopupMenu* DataMenu() const { return dataMenu_; }
  // The heading menu.
  TPopupMenu* HeadingMenu() const { return headMenu_; }
  // The editor of a heading, and the editor of the comment.
  TEdit* HeadingEditor() const { return nameEdit_; }
  // The comment's editor.
  TMemo* CommentEditor() const { return commentMemo_; }
  // Whether a heading or the comment is being edited.
  bool HeadingEditing() const { return headingEditing_; }
  // Whether the comment is being edited.
  bool CommentEditing() const { return commentEditing_; }
  // The table the menu's Copy filled, and whether it holds a copy.
  TDataTable* ClipboardTable() const { return clipTable_; }
  // Whether the table holds a copy.
  bool Copied() const { return copied_; }

protected:
  void Loaded() override;
  void Paint() override;
  void CreateEditor() override;
  void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
  std::string GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const std::string& value) override;
  void KeyPress(char32_t& key) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  bool CanEditAcceptKey(char32_t key) override;
  TEditStyle GetEditStyle(int col, int row) override;
  void GetPickListItems(int col, int row, TStringList& items) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  bool IsCategorical(int column) const;
  void Redraw();
  void HookTable();
  void AdjustToTable(int oldColumns, int oldRows, int newColumns, int newRows);
  // What the rows in view showed when painted, so that a change of the table
  // repaints only the rows it touched (ntabed_rows.cpp).
  std::uint64_t RowSignature(int gridRow) const;
  std::uint64_t SetupSignature() const;
  void NoteShownRows();
  bool InvalidateChangedRows();
  void StoreHighlight();
  [[noreturn]] void NoMemory() const;
  void BuildMenus();
  void ChangeMarks(std::uint8_t bit, bool set, int loCol, int loRow, int hiCol, int hiRow);
  void MarkCommand(std::uint8_t bit, bool set, int what);
  // The selection in table indexes, clipped to the table.
  bool SelectedBlock(int& loCol, int& loRow, int& hiCol, int& hiRow) const;
  // Changes each cell of the selected block without hearing the table's news, then reports once.
  void ChangeSelectedCells(const std::function<void(int column, int row)>& change);
  void StartCommentEditing();
  void EndCommentEditing(bool keep);
  void InvertCell(int gridCol, int gridRow);
  // Moves rows (columns) of a block into the order given (table indexes).
  void ApplyRowOrder(const std::vector<int>& order, int loCol, int hiCol, bool withNames);
  void ApplyColOrder(const std::vector<int>& order, int loRow, int hiRow, bool withNames);
  void SwapRows(int a, int b, int loCol, int hiCol, bool withNames);
  void SwapCols(int a, int b, int loRow, int hiRow, bool withNames);

  std::unique_ptr<TDataTable> ownTable_;
  TDataTable* table_ = nullptr;
  bool tableNotOwned_ = false;
  TDataTableSubscription subscription_;
  bool quiet_ = false;  // the table's change reaches this editor no more
  std::unique_ptr<TShownRows> shownRows_;
  TDataTable* clipTable_ = nullptr;

  int attribColWidth_ = 32;
  int h_ = 1;
  int v_ = 0;
  std::vector<std::int8_t> decPlaces_;
  bool copied_ = false;
  bool colSorting_ = false;
  bool suppressPaint_ = false;
  bool busy_ = true;

  bool autoAdvance_ = false;
  bool blockInternalPopup_ = false;
  bool commentEditingAllowed_ = true;
  TColor colorBackground_ = clWindow;
  TColor colorFixed_ = clBtnFace;
  TColor colorNormal_ = 0x002000;
  TColor colorSelected_ = 0x0000FF;
  TColor colorMarkedA_ = 0x0000FF;
  TColor colorMarkedB_ = 0xFF0000;
  TColor colorMarkedBoth_ = 0xCC00BB;
  bool boldMarks_ = true;
  bool boldSelHeads_ = true;
  bool clipboardUseFullPrec_ = true;
  int nomEditDropDownCount_ = 8;
  int numWidth_ = 1;
  bool optimizeRowHeight_ = false;

  TPopupMenu* dataMenu_ = nullptr;
  TPopupMenu* headMenu_ = nullptr;
  std::vector<TMenuItem*> dItems_;             // 12 items
  std::vector<std::vector<TMenuItem*>> subs_;  // mark A, mark B, unmark A, unmark B: 4 each
  std::vector<TMenuItem*> hItems_;             // 2 items
  int popupDMask_ = 2147483647;
  int popupHMask_ = 2147483647;
  TEdit* nameEdit_ = nullptr;
  TMemo* commentMemo_ = nullptr;
  bool headingEditing_ = false;
  bool commentEditing_ = false;
  TGridCoord highlighted_{-1, -1};
  TGridCoord pressedCell_{-1, -1};
  TPoint pressedAt_{0, 0};
  TGridCoord editedHeading_{-1, -1};
};

}  // namespace vrk

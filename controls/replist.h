#pragma once

// The report list: TRLData, a table of text cells with named columns,
// per-column formats and check-box columns, kept in a string table and saved
// as the "replist" XML element set; TReportListView, the grid that shows it
// as a report with sortable headers, shaded bands, row selection, check
// boxes, password columns and in-place editing; and the view's modal row
// editor, built from the column formats.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/dstruct.h"
#include "base/vrkbase.h"
#include "platform/classes.h"
#include "platform/datetime.h"
#include "platform/forms.h"
#include "platform/graphics.h"
#include "platform/grids.h"
#include "platform/textfile.h"

namespace vrk {

class EVRKRLDataError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

class EVRKRepListError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

using TNameStrType = std::string;   // at most kRLNameLength characters
using TColFmtString = std::string;  // at most kRLColFmtLength characters
// Longest column name, column format and cell text, in characters.
constexpr int kRLNameLength = 50;
constexpr int kRLColFmtLength = 80;
constexpr int kRLCellLength = 255;

// Fired with each cell's text before ExportHTMLTable writes it; the text may be changed.
using TBeforeHTMLExportEvent = std::function<void(TObject* sender, std::string& text, int col, int row)>;
// Fired when the user checks or unchecks the box of a cell.
using TCheckStateChangeEvent = std::function<void(TObject* sender, bool state, int col, int row)>;
// Asked for the column format the row editor uses for a cell.
using TRequestEditFormatEvent = std::function<void(TObject* sender, int col, int row, std::string& format)>;
// Fired before a cell is drawn; colours, font style and text may be changed.
using TRenderCellEvent =
    std::function<void(TObject* sender, int aCol, int aRow, TColor& penColor, TColor& brushColor,
                       TColor& fontColor, TFontStyles& fontStyles, std::string& text)>;

// The elements of the report list's XML files.
enum TRepListXmlTag {
  xmlNumCols,
  xmlNumRows,
  xmlColName,
  xmlCheckedColumn,
  xmlCommonHd,
  xmlColumnFormat,
  xmlCell,
  xmlComment,
  xmlEndReplist,
  xmlInvalid
};

class TReportListView;
class TShownRows;

// The report list's data: text cells under named columns with per-column formats and check-box
// columns, read from and written to its XML files.
class TRLData : public TComponent {
public:
  // One column, no rows; owned by owner, which deletes it.
  explicit TRLData(TComponent* owner);
  ~TRLData() override;
  std::string ClassName() const override { return "TRLData"; }
  void Assign(const TPersistent* source) override;
  void AssignTo(TPersistent* dest) const override;

  // Column count; new columns are named "C-n".
  int NrOfColumns() const { return nrCols_; }
  // Sets the column count.
  void SetNrCols(int n);
  // Row count; new rows are empty.
  int NrOfRows() const { return nrRows_; }
  // Sets the row count.
  void SetNrRows(int n);
  // Text above the column headers.
  const std::string& CommonHeader() const { return commonHeader_; }
  void SetCommonHeader(const std::string& text);
  // Free text kept with the list and written to its files.
  const std::string& Comment() const { return comment_; }
  void SetComment(const std::string& text) { comment_ = text; }
  // Identifier of the list in its XML files.
  const std::string& DataID() const { return dataID_; }
  void SetDataID(const std::string& id) { dataID_ = id; }
  // Column of the last sort, -1 when unsorted.
  int SortColumn() const { return sortCol_; }
  // Order of the last sort.
  bool SortAscending() const { return sortAscending_; }
  // Order of the next sort by a header click.
  bool NextSortAscending() const { return nextSortAscending_; }
  void SetNextSortAscending(bool value) { nextSortAscending_ = value; }
  // The view showing this data, if any.
  TReportListView* OwningView() const { return view_; }
  void SetOwningView(TReportListView* view) { view_ = view; }
  // The string table behind the cells (column c, row r).
  TStringArray* Cells() const { return cells_.get(); }
  // Progress reports: the total and the step between reports.
  int ProgressTotal() const { return progressTotal_; }
  int ProgressStep() const { return progressStep_; }

  // Text of a cell; out of range reads "" and writes nothing.
  std::string GetElem(int col, int row) const;
  void SetElem(int col, int row, std::string_view text);
  // Check mark of a cell in a check-box column.
  bool GetElemChecked(int col, int row) const;
  void SetElemChecked(int col, int row, bool state);
  // Check marks set in a column and in a row.
  int CountCheckedElemsInCol(int col) const;
  int CountCheckedElemsInRow(int row) const;
  // Whether a column shows check boxes.
  bool GetCheckedCol(int col) const;
  void SetCheckedCol(int col, bool state);
  // Column names.
  std::string GetColName(int col) const;
  void SetColName(int col, std::string_view name);
  // Column format: the kind of editor the row editor offers and its default (see ParseRLEditFormat).
  std::string GetColumnFormat(int col) const;
  void SetColumnFormat(int col, std::string_view format);
  // Index of the column of that name (or name beginning, with partial), 0 when none.
  int ColumnIndex(std::string_view name, bool partial) const;
  // The number of the visible text (a check mark is not part of it).
  double GetAsNumber(int col, int row) const;
  // Default the column format proposes for a cell.
  std::string GetCellDefaultValue(int col, int row) const;
  // Puts text into every cell.
  void Fill(std::string_view text);
  // Empties every cell and resets the names, formats and check-box columns.
  void Clear();
  // Sorts the rows by column col, ties by tieCol; keeps the order to undo.
  void Sort(int col, int tieCol, bool ascending);
  // Restores the order before sorting.
  void UnSort();

  // The text put on the clipboard; password columns are masked when the
  // owning view marks them so.
  std::string ClipboardText(int col1, int row1, int col2, int row2, bool withHeader,
                            bool tabSeparated, const std::string* separator) const;
  void CopyToClipBoard(int col1, int row1, int col2, int row2, bool withHeader, bool tabSeparated) const;
  void CopyToClipBoard(int col1, int row1, int col2, int row2, bool withHeader,
                       const std::string& separator) const;

  // Fire OnBeforeSortExchange and OnBeforeHTMLExport.
  void BeforeSortExchange(TObject* sender, const std::string& in, std::string& out);
  void BeforeHTMLExport(std::string& text, int col, int row);

  // Reading replaces the whole content only when the element set was read
  // to its end; otherwise the list stays as it was.
  bool ReadFromOpenXMLFile(TextFile& f, std::string_view dataID);
  // The file, string and stream forms of the same element set.
  bool LoadFromXMLFile(const std::string& fileName, std::string_view dataID);
  // The string and stream forms of LoadFromXMLFile.
  bool ReadFromXMLString(std::string_view xml, std::string_view dataID);
  bool ReadFromXMLStream(TStream& stream, std::string_view dataID);
  // Where the last read that failed stopped: its line (1-based; 0 when the
  // file could not be opened or holds no such list) and what was wrong
  // there, naming the element; empty after a read that succeeded.
  int LoadErrorLine() const { return loadErrorLine_; }
  const std::string& LoadErrorReason() const { return loadErrorReason_; }
  // Write the element set to an open file or a stream.
  void WriteToOpenXMLFile(TextFile& f, bool withHeader, std::string_view dataID);
  void WriteToXMLStream(TStream& stream, bool withHeader, std::string_view dataID);
  // Written safely: a failed save leaves the previous file (EInOutError).
  void SaveAsXMLFile(const std::string& fileName, std::string_view dataID);
  // The element set as text, lines ending CR LF.
  std::string XMLText(bool withHeader, std::string_view dataID);
  // Lines firstLine..lastLine (1-based; lastLine < 1: to the end) of a text
  // file become the rows; the text of each line is split at tabs into the
  // columns. False when the file cannot be read.
  bool LoadLinesFromFile(int firstLine, int lastLine, const std::string& fileName);
  // An HTML table of columns col1..col2 and rows row1..row2 (0 for the
  // ends); colWidths gives pixel widths per column (missing: none).
  void ExportHTMLTable(const std::string& fileName, int col1, int row1, int col2, int row2,
                       const std::vector<int>& colWidths, int border, int cellPadding, int cellSpacing,
                       int tableWidth, bool withHeader, const std::string& title,
                       const std::string& headerColor, const std::string& bodyColor);

  // Fired with a sort key before it is compared, with each cell before HTML export, and with the percentage done of long operations.
  TBeforeSortExchgEvent OnBeforeSortExchange;
  TBeforeHTMLExportEvent OnBeforeHTMLExport;
  TOnPercentDoneEvent OnPercentDone;

private:
  friend class TReportListView;
  struct Reader;
  // The reading shared by the file and stream forms: readLine(line) gives
  // the lines up to the root tag (false at the end), nextByte the bytes after
  // it (-1 at the end).
  template <class ReadLine, class NextByte>
  bool ReadElementSet(std::string_view dataID, ReadLine&& readLine, NextByte&& nextByte);
  void RefreshProgress();
  void Percent(int p) const;
  void TakeContent(TRLData& other);
  [[noreturn]] void Raise(const std::string& what) const;

  std::string comment_;
  std::vector<TNameStrType> names_;
  std::vector<TColFmtString> formats_;
  std::vector<bool> checked_;
  std::string commonHeader_ = "VRK Report Listview";
  int nrCols_ = 1;
  int nrRows_ = 0;
  int sortCol_ = -1;
  bool sortAscending_ = true;
  std::string dataID_;
  bool nextSortAscending_ = true;
  int progressTotal_ = 1;
  int progressStep_ = 1;
  TReportListView* view_ = nullptr;
  std::unique_ptr<TStringArray> cells_;
  int loadErrorLine_ = 0;
  std::string loadErrorReason_;
};

// Whether a file or stream holds a report list with that identifier.
bool CheckIfValidReplist(const std::string& fileName, std::string_view dataID);
bool CheckIfValidReplist(TStream& stream, std::string_view dataID);
// value in digits decimal digits: zeros in front, only the last digits kept when longer.
std::string DecStr(int value, int digits);
// Reads a date or time text by a display format; error 0 when it fits, -1 a
// literal does not match, -2 an unknown field, -3 a field cannot be read.
// An impossible date raises EConvertError.
TDateTime StrToDateByFormat(std::string_view text, std::string_view format, TLanguage language, int& error);

// The parts of a column format as the row editor reads it.
struct TRLEditFormat {
  // Editor kind, the letter in the format's brackets (s a plain edit, d a date, c and l lists).
  char Kind = 's';
  // The cell is shown but not edited.
  bool ReadOnly = false;
  // Lines of a list editor.
  int DropDownCount = 8;
  // Display format of a date editor.
  std::string DateFormat;
  // Width of the editor in pixels.
  int Width = 200;
  // Text the editor proposes.
  std::string Default;
};
// Reads a column format into its parts.
TRLEditFormat ParseRLEditFormat(std::string_view format);

// The report list: a grid showing a TRLData (Data) with sortable headings, shaded bands, check
// boxes and in-place editing; OnChange, OnSelectedChange and OnCheckedChange report the user's
// changes.
class TReportListView : public TCustomDrawGrid {
public:
  // A view of 5 columns and 4 empty rows, owned by owner, which deletes it.
  explicit TReportListView(TComponent* owner);
  ~TReportListView() override;
  std::string ClassName() const override { return "TReportListView"; }
  // Cells as shown (passwords masked), the column names as headings.
  std::string AccessibleCellText(int col, int row) const override;
  int AccessibleCellChecked(int col, int row) const override;
  // The selected rows' colours do not show where the keys go: the host
  // widget frames the list.
  bool DrawsFocus() const override { return false; }
  void Assign(const TPersistent* source) override;
  void AssignTo(TPersistent* dest) const override;

  // The data shown (owned).
  TRLData* Data() const { return data_; }

  // ---- Size -------------------------------------------------------------------
  // Column and row counts of the data.
  int NrOfColumns() const { return data_->NrOfColumns(); }
  int NrOfRows() const { return data_->NrOfRows(); }
  // The same counts under their second names.
  int GetNrCols() const { return NrOfColumns(); }
  // Row count under its second name.
  int GetNrRows() const { return NrOfRows(); }
  // Set the counts; the grid follows.
  void SetNrCols(int n);
  void SetNrRows(int n);
  // Adds an empty row at the end and returns its number.
  int AddRow();
  // Inserts an empty row before row r and returns its number (r itself when outside).
  int InsertRow(int r);
  // Removes row r; the last row left is emptied instead.
  void RemoveRow(int r);
  // Removes every empty row.
  void RemoveEmptyRows();
  // Empties the data and resets the column settings.
  void Clear();

  // ---- Cells (forwarded) --------------------------------------------------------
  // Forwarded to the data (TRLData).
  std::string GetElem(int col, int row) const { return data_->GetElem(col, row); }
  void SetElem(int col, int row, std::string_view text);
  bool GetElemChecked(int col, int row) const { return data_->GetElemChecked(col, row); }
  void SetElemChecked(int col, int row, bool state);
  // Check marks set in a column and in a row.
  int CountCheckedElemsInCol(int col) const { return data_->CountCheckedElemsInCol(col); }
  int CountCheckedElemsInRow(int row) const { return data_->CountCheckedElemsInRow(row); }
  // The number of a cell's text, 0 when it holds none.
  double GetAsNumber(int col, int row) const { return data_->GetAsNumber(col, row); }
  // Column names.
  std::string GetColName(int col) const { return data_->GetColName(col); }
  void SetColName(int col, std::string_view name);
  // Column formats (see ParseRLEditFormat).
  std::string GetColumnFormat(int col) const { return data_->GetColumnFormat(col); }
  void SetColumnFormat(int col, std::string_view format);
  // Whether a column shows check boxes.
  bool GetCheckedCol(int col) const { return data_->GetCheckedCol(col); }
  void SetCheckedCol(int col, bool state);
  // Index of the column of that name (or name beginning, with partial), 0 when none.
  int ColumnIndex(std::string_view name, bool partial) const { return data_->ColumnIndex(name, partial); }
  // Text above the column headers.
  std::string GetCommonHeader() const { return data_->CommonHeader(); }
  std::string CommonHeader() const { return data_->CommonHeader(); }
  void SetCommonHeader(const std::string& text);
  // Free text kept with the list.
  std::string GetComment() const { return data_->Comment(); }
  void SetComment(const std::string& text) { data_->SetComment(text); }
  // Identifier of the list in its XML files.
  std::string GetDataID() const { return data_->DataID(); }
  void SetDataID(const std::string& id) { data_->SetDataID(id); }
  // Column and order of the last sort.
  int GetSortColumn() const { return data_->SortColumn(); }
  bool GetSortOrder() const { return data_->SortAscending(); }
  // Puts text into every cell.
  void Fill(std::string_view text);
  // The range as text on the clipboard, with tabs or a separator between columns.
  void CopyToClipBoard(int col1, int row1, int col2, int row2, bool withHeader, bool tabSeparated) const
  {
    data_->CopyToClipBoard(col1, row1, col2, row2, withHeader, tabSeparated);
  }
  void CopyToClipBoard(int col1, int row1, int col2, int row2, bool withHeader, const std::string& separator) const
  {
    data_->CopyToClipBoard(col1, row1, col2, row2, withHeader, separator);
  }
  // Default the column format proposes for a cell.
  std::string GetCellDefaultValue(int col, int row) const { return data_->GetCellDefaultValue(col, row); }
  // Sorts by a column (ties by tieCol), and undoes the sort.
  void Sort(int col, int tieCol, bool ascending);
  void UnSort();

  // ---- XML ------------------------------------------------------------------------
  // Reading and writing the XML element set, and text lines; the grid follows what was read.
  bool LoadFromXMLFile(const std::string& fileName, std::string_view dataID);
  // Writes the element set safely (see TRLData::SaveAsXMLFile).
  void SaveAsXMLFile(const std::string& fileName, std::string_view dataID) { data_->SaveAsXMLFile(fileName, dataID); }
  // Text lines as rows (see TRLData::LoadLinesFromFile).
  bool LoadLinesFromFile(int firstLine, int lastLine, const std::string& fileName);
  // The string, stream and open-file forms of reading and writing.
  bool ReadFromXMLString(std::string_view xml, std::string_view dataID);
  bool ReadFromXMLStream(TStream& stream, std::string_view dataID);
  bool ReadFromOpenXMLFile(TextFile& f, std::string_view dataID);
  // Write the element set to an open file or a stream.
  void WriteToOpenXMLFile(TextFile& f, bool withHeader, std::string_view dataID)
  {
    data_->WriteToOpenXMLFile(f, withHeader, dataID);
  }
  void WriteToXMLStream(TStream& stream, bool withHeader, std::string_view dataID)
  {
    data_->WriteToXMLStream(stream, withHeader, dataID);
  }
  // An HTML table of a range (see TRLData::ExportHTMLTable).
  void ExportHTMLTable(const std::string& fileName, int col1, int row1, int col2, int row2,
                       const std::vector<int>& colWidths, int border, int cellPadding, int cellSpacing,
                       int tableWidth, bool withHeader, const std::string& title,
                       const std::string& headerColor, const std::string& bodyColor)
  {
    data_->ExportHTMLTable(fileName, col1, row1, col2, row2, colWidths, border, cellPadding, cellSpacing,
                           tableWidth, withHeader, title, headerColor, bodyColor);
  }

  // ---- Columns ---------------------------------------------------------------------
  // Fits a column to its widest text (and header) plus extra pixels.
  void AutoColWidth(int col, bool withHeader, int extra);
  // Widens a column to its widest text plus margin, never narrowing it.
  void ExpandColWidth(int col, int margin);
  // Width of a column in pixels.
  void SetColWidths(int col, int width);
  int GetColWidths(int col) const;
  // Alignment of a column's cells.
  TAlignment GetColAlignment(int col) const;
  void SetColAlignment(int col, TAlignment alignment);
  // Whether a column's cells are edited in place.
  bool GetColumnEditable(int col) const;
  void SetColumnEditable(int col, bool editable);
  // Whether a column's cells are shown masked, as passwords.
  bool GetColumnIsPwd(int col) const;
  void SetColumnIsPwd(int col, bool isPwd);

  // ---- Selection ---------------------------------------------------------------------
  // Selection of a row; select-all marks every row at once.
  bool GetRowSelect(int row) const;
  void SetRowSelect(int row, bool state);
  // Selection of a column.
  bool GetColSelect(int col) const;
  void SetColSelect(int col, bool state);
  // First selected row and column, 0 when none.
  int FirstSelectedRow() const;
  int FirstSelectedColumn() const;
  // Numbers of selected rows and columns.
  int NumSelectedRows() const;
  int NumSelectedColumns() const;
  // Select or deselect every row or column; OnSelectedChange fires.
  void SelectAllRows();
  // Deselects every row.
  void DeselectAllRows();
  // Selects, or deselects, every column.
  void SelectAllColumns();
  // Deselects every column.
  void DeselectAllColumns();
  // 0 no row selection, 1 one row, 2 several (Shift and Ctrl clicks); a mode below 2 deselects all.
  int RowSelectMode() const { return rowSelectMode_; }
  void SetRowSelectMode(int mode);

  // Data column and row under a client point: row 0 outside the rows, -1 on
  // the column headers, -2 on the common header.
  void MouseCell(int x, int y, int& col, int& row) const;
  // Number of header rows shown (common header and column headers).
  int CountHeadRows() const;
  // The column name as the header shows it: cut with "..." when too wide.
  std::string ColumnHeaderText(int col);
  // Scrolls so that data row r is the first shown.
  void SetTopRow(int r);
  // Scrolls so that column c is the first shown; GetLeftCol reads it.
  void SetLeftCol(int c);
  int GetLeftCol() const;

  // ---- Properties ---------------------------------------------------------------------
  // Whether Enter moves to the next row after an edit.
  bool AutoAdvance() const { return autoAdvance_; }
  void SetAutoAdvance(bool value) { autoAdvance_ = value; }
  // Alignment and visibility of the common header.
  TAlignment CommonHeaderAlignment() const { return commonHdAlign_; }
  void SetCommonHeaderAlignment(TAlignment a);
  bool CommonHeaderVisible() const { return commonHdVisible_; }
  void SetCommonHeaderVisible(bool v);
  // Whether the column headers are shown.
  bool ColumnHeadersVisible() const { return colHdVisible_; }
  void SetColumnHeadersVisible(bool v);
  // Whether a header click sorts.
  bool SortEnabled() const { return sortEnabled_; }
  void SetSortEnabled(bool v) { sortEnabled_ = v; }
  // Whether check-box columns show boxes in empty cells.
  bool ShowEmptyCheckBoxes() const { return showEmptyCBx_; }
  void SetShowEmptyCBx(bool v);
  void SetShowEmptyCheckBoxes(bool v) { SetShowEmptyCBx(v); }
  // Whether the check marks are read-only.
  bool ROCheckmarks() const { return roCheckmarks_; }
  void SetROCheckmarks(bool v);
  // While on, changes do not repaint.
  bool SuppressPaint() const { return suppressPaint_; }
  void SetSuppressPaint(bool v);
  // Row above which a line marks an insertion point, 0 for none.
  int InterRowIndicator() const { return interRow_; }
  void SetInterRowIndi(int row);
  // Whether the first column stays in place while scrolling sideways.
  bool FixedFirstColumn() const { return fixedFirstCol_; }
  void SetFixedColOne(bool v);
  void SetFixedFirstColumn(bool v) { SetFixedColOne(v); }
  // Highlighted row and column in bold rather than coloured.
  bool HighLightBold() const { return hiBold_; }
  void SetHighLightBold(bool v);
  // The highlighted row and column, 0 for none.
  int HighLightRow() const { return hiRow_; }
  void SetHighLightRow(int r);
  int HighLightColumn() const { return hiCol_; }
  void SetHighLightColumn(int c);
  // Rows per band of the shading.
  int RowColPattern() const { return rowColPattern_; }
  void SetRowColPattern(int n);
  // Thickness of the insertion line.
  int InterRowIndicatorWidth() const { return interRowWidth_; }
  void SetInterRowIndicatorWidth(int w);
  // Whether the view takes input.
  bool ViewEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) override;
  void SetDefaultColWidth(int width) override;
  // Height of the rows in pixels.
  void SetDefRowHeight(int height);

  // Colours.
#define VRK_RL_COLOR(Name, member)                  \
  TColor Name() const { return member; }           \
  void Set##Name(TColor c) { SetColorValue(member, c); }
  // Colours of the headers, the selection, the highlight, the text, the normal and shaded bands and the insertion line.
  VRK_RL_COLOR(ColorCommonHd, colCommonHd_)
  VRK_RL_COLOR(ColorCommonHdText, colCommonHdText_)
  VRK_RL_COLOR(ColorColumnHd, colColumnHd_)
  VRK_RL_COLOR(ColorColumnHdText, colColumnHdText_)
  VRK_RL_COLOR(ColorSelectedRow, colSelRow_)
  VRK_RL_COLOR(ColorSelectedRowText, colSelRowText_)
  VRK_RL_COLOR(ColorSelectedCol, colSelCol_)
  VRK_RL_COLOR(ColorSelectedColText, colSelColText_)
  VRK_RL_COLOR(ColorSelectedBoth, colSelBoth_)
  VRK_RL_COLOR(ColorSelectedBothText, colSelBothText_)
  VRK_RL_COLOR(ColorHigh, colHigh_)
  VRK_RL_COLOR(ColorHighText, colHighText_)
  VRK_RL_COLOR(ColorText, colText_)
  VRK_RL_COLOR(ColorBkgdNormal, colBkgdNormal_)
  VRK_RL_COLOR(ColorBkgdShaded, colBkgdShaded_)
  VRK_RL_COLOR(InterRowIndicatorColor, colInterRow_)
#undef VRK_RL_COLOR
  // Colour of the fixed cells, the column headers' colour.
  TColor FixedColor() const { return colColumnHd_; }
  void SetFixedColor(TColor c) { SetColorColumnHd(c); }

  // ---- Row editor ----------------------------------------------------------------------
  // Opens the row editor for a row at (x, y) with the given captions or in a form of the program's; returns how it was closed.
  TModalResult EditRowEntries(int row, int x, int y);
  TModalResult EditRowEntries(int row, int x, int y, const std::string& caption, const std::string& okCaption,
                              const std::string& cancelCaption);
  TModalResult EditRowEntries(int row, TForm* form, int x, int y);
  TModalResult EditRowEntriesIntern(int row, TForm* form, int x, int y, const std::string& caption,
                                    const std::string& okCaption, const std::string& cancelCaption);
  // Handlers of the row editor's buttons and keys.
  void EdRowOKClick(TObject* sender);
  void EdRowCancelClick(TObject* sender);
  void EdRowKeyPress(TObject* sender, char32_t& key);
  // The open row editor, nullptr when none.
  TForm* RowEditorForm() const { return rowEditorForm_; }

  // Fired on a change of the cells, of the layout, of a check mark, and for the other hooks as in TRLData;
  // a change of the selection fires OnSelectedChange only.
  TNotifyEvent OnChange;
  TNotifyEvent OnChangeSetup;
  TNotifyEvent OnSelectedChange;
  TCheckStateChangeEvent OnCheckedChange;
  TRequestEditFormatEvent OnRequestEditFormat;
  TOnPercentDoneEvent OnPercentDone;
  TRenderCellEvent OnBeforeRenderCell;
  TBeforeSortExchgEvent OnBeforeSortExchange;
  TBeforeHTMLExportEvent OnBeforeHTMLExport;
  // Asked for the edit mask of a cell (grid column, data row) before it is
  // edited in place; an empty mask lets every key through. Each position of
  // the mask takes: 0 a digit; 9 a digit or blank; # a digit, sign or blank;
  // L a letter; ? a letter or blank; A a letter or digit; a a letter, digit
  // or blank; C and c any character; any other character itself. What
  // follows a ";" is not part of the mask, and nothing is typed beyond it.
  TGetEditEvent OnGetEditMask;

protected:
  void Paint() override;
  void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
  bool SelectCell(int col, int row) override;
  std::string GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const std::string& value) override;
  void TopLeftChanged() override;
  bool CanEditShow() override;
  bool CanEditAcceptKey(char32_t key) override;
  void KeyDown(std::uint16_t& key, TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void DblClick() override;

private:
  std::string GetEditMask(int col, int row);
  void SetColorValue(TColor& member, TColor c);
  void StringsHasChanged();
  // What the rows in view showed when painted, so that a change of the
  // strings repaints only the rows it touched (replist_rows.cpp).
  std::uint64_t RowSignature(int gridRow) const;
  std::uint64_t SetupSignature() const;
  void NoteShownRows();
  bool InvalidateChangedRows();
  void RepListPercDone(int percent);
  void ResizeGridRows();
  void SizeHeaderRows();
  void ChangedSetup();
  void ChangedContent();
  void SelectedChanged();
  void SetRowSelectQuiet(int row, bool state);
  void DeselectAllQuiet();
  friend class TRLData;
  void SpellOutAllSelected();
  void SyncColumnArrays();
  void ResizeToData();
  int ColumnHeaderRow() const;  // grid row of the column headers, -1 when hidden
  std::string ShortenHeader(const std::string& name, int avail, TCanvas& canvas) const;

  TRLData* data_;
  std::unique_ptr<TShownRows> shownRows_;
  bool autoAdvance_ = false;
  int mouseX_ = 0;
  int mouseY_ = 0;
  std::vector<TAlignment> alignments_;
  std::vector<bool> editable_;
  std::vector<bool> pwd_;
  TAlignment commonHdAlign_ = taCenter;
  bool commonHdVisible_ = false;
  TColor colCommonHd_ = clBtnFace;
  TColor colCommonHdText_ = clBlack;
  bool colHdVisible_ = true;
  TColor colColumnHd_ = clBtnFace;
  TColor colColumnHdText_ = clBlack;
  bool enabled_ = true;
  int rangeAnchor_ = 1;
  int rowSelectMode_ = 1;
  bool sortEnabled_ = true;
  TColor colSelRow_ = 0x94BAED;
  TColor colSelRowText_ = 0x800000;
  TColor colSelCol_ = 0;
  TColor colSelColText_ = 0;
  TColor colSelBoth_ = 0;
  TColor colSelBothText_ = 0;
  bool showEmptyCBx_ = true;
  bool roCheckmarks_ = false;
  TColor colHigh_ = 0xCC9966;
  TColor colHighText_ = 0xFFFFFF;
  bool hiBold_ = false;
  int hiRow_ = 0;
  int hiCol_ = 0;
  bool suppressPaint_ = false;
  std::string editMask_;  // of the cell being edited
  TColor colText_ = 0x002000;
  TColor colBkgdNormal_ = 0xFFFFFF;
  TColor colBkgdShaded_ = 0xF0E0D0;
  int rowColPattern_ = 1;
  int interRow_ = 0;
  TColor colInterRow_ = clRed;
  int interRowWidth_ = 3;
  bool fixedFirstCol_ = false;
  TForm* rowEditorForm_ = nullptr;
  TControl* rowEditorCancel_ = nullptr;
  bool inDblClickOnHeader_ = false;
  // Select-all marks no row: rows 1..allSelectedRows_ of these cells count as
  // selected until a change of single rows spells the selection out, so that
  // the click after it clears the selection at once.
  bool allSelected_ = false;
  int allSelectedRows_ = 0;
  const TStringArray* allSelectedCells_ = nullptr;
  // Set while selection marks are written into the cells' attributes.
  bool markingSelection_ = false;
};

}  // namespace vrk

// The table editor's two popup menus, its clipboard commands and the small
// editors for headings and the table comment.

#include "controls/ntabed.h"

#include <algorithm>
#include <cmath>

#include "base/stringl.h"
#include "platform/clipbrd.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Captions set through the Set...Caption methods are cut by Cut to this many characters, counted
// by Utf8Copy rather than as bytes.
constexpr int kCaptionChars = 50;
// Extracting from the clipboard keeps only these two bits of a cell's state and replaces all other
// state bits.
constexpr std::uint8_t kMarks = csMarkA | csMarkB;

// Index i here is also dItems_[i] and bit i of the data mask, so "Paste" is index 7 and mask bit
// 128, which PopupMenuDLoadPopup tests; the first four items only open submenus.
const char* const kDataCaptions[12] = {"Mark as type A", "Mark as type B", "Unmark type A", "Unmark type B",
                                       "Unmark All",     "Clear",          "Copy",          "Paste",
                                       "Edit on/off",    "Extract from Clipboard", "Select All",
                                       "Toggle Empty State"};
// A submenu item is named with its parent's prefix plus 1..4, so "M2It3" is the Row item under
// "Mark as type B".
const char* const kSubNames[4] = {"M1It", "M2It", "U1It", "U2It"};
// This order is the 'what' argument of MarkCommand: 0 range, 1 column, 2 row, 3 all.
const char* const kSubCaptions[4] = {"Range", "Column", "Row", "All"};
const char* const kHeadCaptions[2] = {"Edit Heading", "Change Precision"};

// The item is created with a null owner and appended to parent; it is returned so that callers can
// attach handlers or child items.
TMenuItem* NewItem(TMenuItem* parent, const std::string& name, const std::string& caption)
{
  auto* item = new TMenuItem(nullptr);
  item->SetName(name);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

std::string Cut(const std::string& text)
{
  return Utf8Copy(text, 1, kCaptionChars);
}

// The lines of a text, whatever their ends (CR LF, LF or CR); a line end at
// the very end opens no further line.
std::vector<std::string> SplitLines(const std::string& text)
{
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      // A CR directly followed by LF is one line end, so "a\r\nb" gives two lines, not three.
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      continue;
    }
    line += ch;
  }
  // "a\nb\n" gives {"a", "b"}, while "a\n\nb" gives three lines, the middle one empty.
  if (!line.empty())
    lines.push_back(std::move(line));
  return lines;
}

// Runs of spaces and tabs separate words and never produce empty ones, so "  1\t\t2 " gives {"1",
// "2"} and an all-blank line gives nothing.
std::vector<std::string> SplitBlanks(const std::string& line)
{
  std::vector<std::string> words;
  std::string word;
  for (const char ch : line) {
    if (ch == ' ' || ch == '\t') {
      if (!word.empty())
        words.push_back(std::move(word));
      word.clear();
      continue;
    }
    word += ch;
  }
  if (!word.empty())
    words.push_back(std::move(word));
  return words;
}

// A number of the clipboard: point or comma as decimal separator, exponent
// allowed; the whole word must be the number.
bool ReadWord(const std::string& word, double& value)
{
  double v = 0;
  // Every comma becomes a point first, so "1,5" reads as 1.5; infinities and NaN are refused, and
  // value is untouched on any failure.
  if (!TryStrToFloat(ReplaceCharInString(word, ',', '.'), v) || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

// Sets a flag for a scope, clearing it on every way out.
class TSetScope {
public:
  // The destructor sets the flag to false rather than restoring its earlier value, so the flag
  // must outlive the scope.
  explicit TSetScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TSetScope() { flag_ = false; }
  TSetScope(const TSetScope&) = delete;
  TSetScope& operator=(const TSetScope&) = delete;

private:
  bool& flag_;
};

}  // namespace

// ---- Menus ------------------------------------------------------------------------

void TNTabEd::BuildMenus()
{
  dataMenu_ = new TPopupMenu(this);
  dataMenu_->SetName("PopupDTAction");
  dataMenu_->SetAlignment(paLeft);
  // The handler runs each time the data menu opens and recomputes whether Paste is enabled.
  dataMenu_->OnPopup = [this](TObject* sender) { PopupMenuDLoadPopup(sender); };
  TMenuItem* root = dataMenu_->Items();
  using Handler = void (TNTabEd::*)(TObject*);
  // Row i belongs to data item i (mark A, mark B, unmark A, unmark B); column k follows the
  // kSubCaptions order.
  const Handler subHandlers[4][4] = {
      {&TNTabEd::PopupMenuClickMarkARange, &TNTabEd::PopupMenuClickMarkAColumn, &TNTabEd::PopupMenuClickMarkARow,
       &TNTabEd::PopupMenuClickMarkAAll},
      {&TNTabEd::PopupMenuClickMarkBRange, &TNTabEd::PopupMenuClickMarkBColumn, &TNTabEd::PopupMenuClickMarkBRow,
       &TNTabEd::PopupMenuClickMarkBAll},
      {&TNTabEd::PopupMenuClickUnMarkARange, &TNTabEd::PopupMenuClickUnMarkAColumn,
       &TNTabEd::PopupMenuClickUnMarkARow, &TNTabEd::PopupMenuClickUnMarkAAll},
      {&TNTabEd::PopupMenuClickUnMarkBRange, &TNTabEd::PopupMenuClickUnMarkBColumn,
       &TNTabEd::PopupMenuClickUnMarkBRow, &TNTabEd::PopupMenuClickUnMarkBAll}};
  // The first four entries stay null because those items only open submenus and get no OnClick.
  const Handler itemHandlers[12] = {nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    &TNTabEd::PopupMenuClickUnMarkAll,
                                    &TNTabEd::PopupMenuClickClear,
                                    &TNTabEd::PopupMenuClickCopy,
                                    &TNTabEd::PopupMenuClickPaste,
                                    &TNTabEd::PopupMenuClickEdit,
                                    &TNTabEd::PopupMenuClickExtClip,
                                    &TNTabEd::PopupMenuClickSelAll,
                                    &TNTabEd::PopupMenuClickEmptyCells};
  // One list per submenu parent, filled in order 1..4; the caption getters and setters index into
  // these lists.
  subs_.assign(4, {});
  for (int i = 0; i < 12; ++i) {
    // Items are named DIt1..DIt12, and their position in dItems_ is the bit they take in
    // SetPopupDMask.
    TMenuItem* item = NewItem(root, "DIt" + std::to_string(i + 1), kDataCaptions[i]);
    dItems_.push_back(item);
    if (i < 4) {
      for (int k = 0; k < 4; ++k) {
        TMenuItem* sub = NewItem(item, kSubNames[i] + std::to_string(k + 1), kSubCaptions[k]);
        const Handler h = subHandlers[i][k];
        // The member pointer is captured by value, so each item calls its own handler after the
        // loop has moved on.
        sub->OnClick = [this, h](TObject* sender) { (this->*h)(sender); };
        subs_[static_cast<std::size_t>(i)].push_back(sub);
      }
    } else {
      const Handler h = itemHandlers[i];
      item->OnClick = [this, h](TObject* sender) { (this->*h)(sender); };
    }
  }
  dItems_[7]->SetEnabled(false);  // nothing copied yet

  headMenu_ = new TPopupMenu(this);
  headMenu_->SetName("PopupHTAction");
  // Head item 1 edits a heading or attribute, item 2 steps a column's precision; their order
  // matches the head mask bits.
  const Handler headHandlers[2] = {&TNTabEd::PopupMenuClickChangeID, &TNTabEd::PopupMenuClickPrecision};
  for (int i = 0; i < 2; ++i) {
    TMenuItem* item = NewItem(headMenu_->Items(), "HIt" + std::to_string(i + 1), kHeadCaptions[i]);
    const Handler h = headHandlers[i];
    item->OnClick = [this, h](TObject* sender) { (this->*h)(sender); };
    hItems_.push_back(item);
  }
}

void TNTabEd::SetPopupDMask(int mask)
{
  popupDMask_ = mask;
  // Bit i enables dItems_[i]: mask 64 enables only Copy, mask 4095 enables all twelve.
  for (std::size_t i = 0; i < dItems_.size(); ++i)
    dItems_[i]->SetEnabled((mask & (1 << i)) != 0);
  // Even with bit 7 set, Paste stays disabled until something has been copied.
  if (!copied_)
    dItems_[7]->SetEnabled(false);
  ChangedSetup();
}

void TNTabEd::SetPopupHMask(int mask)
{
  popupHMask_ = mask;
  // Bit 0 is "Edit Heading" and bit 1 "Change Precision"; MouseDown narrows item 2 further to
  // column headings.
  for (std::size_t i = 0; i < hItems_.size(); ++i)
    hItems_[i]->SetEnabled((mask & (1 << i)) != 0);
  ChangedSetup();
}

std::string TNTabEd::PopupDCaption(int item) const
{
  // Items are numbered 1..12 from outside; any other number gives an empty string.
  return item >= 1 && item <= 12 ? dItems_[static_cast<std::size_t>(item - 1)]->Caption() : std::string();
}

void TNTabEd::SetPopupDCaption(int item, const std::string& caption)
{
  // Numbers outside 1..12 are ignored without error.
  if (item >= 1 && item <= 12)
    dItems_[static_cast<std::size_t>(item - 1)]->SetCaption(Cut(caption));
}

std::string TNTabEd::PopupHCaption(int item) const
{
  return item >= 1 && item <= 2 ? hItems_[static_cast<std::size_t>(item - 1)]->Caption() : std::string();
}

void TNTabEd::SetPopupHCaption(int item, const std::string& caption)
{
  if (item >= 1 && item <= 2)
    hItems_[static_cast<std::size_t>(item - 1)]->SetCaption(Cut(caption));
}

std::string TNTabEd::PopupMCaption(int item) const
{
  // Reads from the mark A submenu; the setter keeps both mark submenus equal, so either could be
  // read.
  return item >= 1 && item <= 4 ? subs_[0][static_cast<std::size_t>(item - 1)]->Caption() : std::string();
}

void TNTabEd::SetPopupMCaption(int item, const std::string& caption)
{
  if (item < 1 || item > 4)
    return;
  // The same caption goes to the mark A and mark B submenus, subs_[0] and subs_[1].
  for (int menu : {0, 1})
    subs_[static_cast<std::size_t>(menu)][static_cast<std::size_t>(item - 1)]->SetCaption(Cut(caption));
}

std::string TNTabEd::PopupUCaption(int item) const
{
  return item >= 1 && item <= 4 ? subs_[2][static_cast<std::size_t>(item - 1)]->Caption() : std::string();
}

void TNTabEd::SetPopupUCaption(int item, const std::string& caption)
{
  if (item < 1 || item > 4)
    return;
  // The unmark submenus are subs_[2] and subs_[3]; both get the same caption.
  for (int menu : {2, 3})
    subs_[static_cast<std::size_t>(menu)][static_cast<std::size_t>(item - 1)]->SetCaption(Cut(caption));
}

void TNTabEd::PopupMenuDLoadPopup(TObject*)
{
  // Paste is enabled only when a block has been copied and bit 128 of the data mask allows it.
  dItems_[7]->SetEnabled(copied_ && (popupDMask_ & 128) != 0);
}

// ---- Mouse ------------------------------------------------------------------------

void TNTabEd::InvertCell(int gridCol, int gridRow)
{
  const TRect r = CellRect(gridCol, gridRow);
  if (IsRectEmpty(r))
    return;
  TCanvas& canvas = *Canvas();
  const TPenMode mode = canvas.Pen()->Mode();
  // In pmNot mode a second identical call restores the pixels, which is why callers invert a cell
  // once before and once after a popup or edit.
  canvas.Pen()->SetMode(pmNot);
  canvas.Brush()->SetStyle(bsClear);
  // The clear brush leaves the interior unfilled; Right + 1 and Bottom + 1 widen the outline by
  // one pixel to the right and bottom.
  canvas.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Pen()->SetMode(mode);
}

void TNTabEd::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // While a heading is edited every click is dropped, not even reaching the base grid.
  if (headingEditing_)
    return;
  if (commentEditing_) {
    TCustomGrid::MouseDown(button, shift, x, y);
    pressedCell_ = MouseCoord(x, y);
    pressedAt_ = Point(x, y);
    // During comment editing a click on the corner cell (0,0) closes the editor and discards the
    // typed text.
    if (pressedCell_ == TGridCoord{0, 0})
      EndCommentEditing(false);
    return;
  }
  TCustomGrid::MouseDown(button, shift, x, y);
  // Clicks on the outermost pixel or beyond the grid area are handled by the base grid only.
  if (x < 1 || x > GridWidth() - 1 || y < 1 || y > GridHeight() - 1)
    return;
  pressedCell_ = MouseCoord(x, y);
  pressedAt_ = Point(x, y);
  const int gc = pressedCell_.X;
  const int gr = pressedCell_.Y;
  // Negative coordinates mean the point hit no cell.
  if (gc < 0 || gr < 0)
    return;

  // Data area: grid columns beyond the h_ heading columns and rows beyond the v_ heading rows.
  if (gc > h_ && gr > v_) {
    if (button == mbRight) {
      // An assigned PopupMenu or blockInternalPopup_ suppresses the built-in data menu.
      if (PopupMenu() || blockInternalPopup_)
        return;
      TBitmap picture;
      // The "Edit on/off" item shows "CROSS" while goEditing is set and "CHECKMRK" while it is
      // not.
      LoadBitmapResource(picture, (Options() & goEditing) ? "CROSS" : "CHECKMRK");
      dItems_[8]->SetBitmap(&picture);
      // The menu opens 10 px right of and 20 px above the click point.
      const TPoint at = ClientToScreen(Point(x + 10, y - 20));
      dataMenu_->Popup(at.X, at.Y);
    } else if (button == mbLeft) {
      if (highlighted_.X >= 0 || highlighted_.Y >= 0)
        HighLightSelCell(highlighted_.X, highlighted_.Y);
      StoreHighlight();
      HighLightSelCell(highlighted_.X, highlighted_.Y);
      Redraw();
      SetEditorMode(true);
    }
    return;
  }

  // In the headings only a right click does anything.
  if (button != mbRight || blockInternalPopup_)
    return;
  if (gc == 0 && gr == 0) {
    if (commentEditingAllowed_)
      StartCommentEditing();
    return;
  }
  // The heading block where both coordinates lie within the headings has no menu.
  if ((gc <= h_ && gr <= v_) || PopupMenu())
    return;
  // When the mask allows precision, it is enabled only for column headings, where gc > h_.
  if (popupHMask_ & 2)
    hItems_[1]->SetEnabled(gc > h_);
  // The cell stays inverted while the menu shows and is inverted back after Popup returns.
  InvertCell(gc, gr);
  const TRect r = CellRect(gc, gr);
  const TPoint at = ClientToScreen(Point(r.Left + 20, r.Top + 20));
  headMenu_->Popup(at.X, at.Y);
  InvertCell(gc, gr);
}

// ---- Marking ----------------------------------------------------------------------

bool TNTabEd::SelectedBlock(int& loCol, int& loRow, int& hiCol, int& hiRow) const
{
  // Converts the grid selection to table coordinates clipped to the data; with h_ = 1 and grid
  // columns 0..3 this gives loCol = max(-1, 1) = 1 and hiCol = min(2, NrOfColumns()), and a
  // selection lying wholly in headings gives hiCol < loCol and false.
  const TGridRect sel = Selection();
  loCol = std::max(sel.Left - h_, 1);
  loRow = std::max(sel.Top - v_, 1);
  hiCol = std::min(sel.Right - h_, NrOfColumns());
  hiRow = std::min(sel.Bottom - v_, NrOfRows());
  return loCol <= hiCol && loRow <= hiRow;
}

void TNTabEd::MarkCommand(std::uint8_t bit, bool set, int what)
{
  int loCol = 1;
  int loRow = 1;
  int hiCol = NrOfColumns();
  int hiRow = NrOfRows();
  // what 3 ignores the selection and covers the whole table; otherwise an empty data selection
  // does nothing.
  if (what != 3) {
    int c0, r0, c1, r1;
    if (!SelectedBlock(c0, r0, c1, r1))
      return;
    // For what 1 the selected columns are taken over all rows: selected columns 2..3 with what 1
    // mark columns 2..3, rows 1..NrOfRows().
    if (what == 0 || what == 1) {  // range, columns
      loCol = c0;
      hiCol = c1;
    }
    if (what == 0 || what == 2) {  // range, rows
      loRow = r0;
      hiRow = r1;
    }
  }
  ChangeMarks(bit, set, loCol, loRow, hiCol, hiRow);
}

// The bit chooses mark A or B, the bool chooses mark or unmark, and the last argument follows
// kSubCaptions.
void TNTabEd::PopupMenuClickMarkARange(TObject*) { MarkCommand(csMarkA, true, 0); }
void TNTabEd::PopupMenuClickMarkAColumn(TObject*) { MarkCommand(csMarkA, true, 1); }
void TNTabEd::PopupMenuClickMarkARow(TObject*) { MarkCommand(csMarkA, true, 2); }
void TNTabEd::PopupMenuClickMarkAAll(TObject*) { MarkCommand(csMarkA, true, 3); }
void TNTabEd::PopupMenuClickMarkBRange(TObject*) { MarkCommand(csMarkB, true, 0); }
void TNTabEd::PopupMenuClickMarkBColumn(TObject*) { MarkCommand(csMarkB, true, 1); }
void TNTabEd::PopupMenuClickMarkBRow(TObject*) { MarkCommand(csMarkB, true, 2); }
void TNTabEd::PopupMenuClickMarkBAll(TObject*) { MarkCommand(csMarkB, true, 3); }
void TNTabEd::PopupMenuClickUnMarkARange(TObject*) { MarkCommand(csMarkA, false, 0); }
void TNTabEd::PopupMenuClickUnMarkAColumn(TObject*) { MarkCommand(csMarkA, false, 1); }
void TNTabEd::PopupMenuClickUnMarkARow(TObject*) { MarkCommand(csMarkA, false, 2); }
void TNTabEd::PopupMenuClickUnMarkAAll(TObject*) { MarkCommand(csMarkA, false, 3); }
void TNTabEd::PopupMenuClickUnMarkBRange(TObject*) { MarkCommand(csMarkB, false, 0); }
void TNTabEd::PopupMenuClickUnMarkBColumn(TObject*) { MarkCommand(csMarkB, false, 1); }
void TNTabEd::PopupMenuClickUnMarkBRow(TObject*) { MarkCommand(csMarkB, false, 2); }
void TNTabEd::PopupMenuClickUnMarkBAll(TObject*) { MarkCommand(csMarkB, false, 3); }

void TNTabEd::PopupMenuClickUnMarkAll(TObject*)
{
  // Acts on the whole table, whatever is selected.
  table_->UnmarkAllCells();
  Redraw();
  ChangedSetup();
}

// ---- Clear, toggle, copy, paste, extract --------------------------------------------

void TNTabEd::ChangeSelectedCells(const std::function<void(int column, int row)>& change)
{
  int loCol, loRow, hiCol, hiRow;
  // An empty data selection returns here, so neither Redraw nor Changed runs.
  if (!SelectedBlock(loCol, loRow, hiCol, hiRow))
    return;
  {
    // quiet_ and busy_ are true during the loop and false afterwards even if change throws; Redraw
    // and Changed then run once, not per cell.
    TSetScope quiet(quiet_);
    TSetScope busy(busy_);
    for (int c = loCol; c <= hiCol; ++c)
      for (int r = loRow; r <= hiRow; ++r)
        change(c, r);
  }
  Redraw();
  Changed();
}

void TNTabEd::PopupMenuClickClear(TObject*)
{
  ChangeSelectedCells([this](int c, int r) {
    // State 0 drops both marks along with every other state bit.
    table_->SetElem(c, r, 0);
    table_->SetCellState(c, r, 0);
  });
}

void TNTabEd::PopupMenuClickEmptyCells(TObject*)
{
  // XOR flips csUndefined in each cell on its own, so a mixed selection stays mixed with every
  // cell reversed.
  ChangeSelectedCells([this](int c, int r) { table_->SetCellState(c, r, GetCellState(c, r) ^ csUndefined); });
}

void TNTabEd::PopupMenuClickCopy(TObject*)
{
  int loCol, loRow, hiCol, hiRow;
  if (!SelectedBlock(loCol, loRow, hiCol, hiRow))
    return;
  // Table cell (c, r) goes to clip cell (c - loCol + 1, r - loRow + 1): a block of columns 3..5 in
  // row 2 gives a 3 x 1 clip with (4, 2) stored at (2, 1).
  clipTable_->Resize(hiCol - loCol + 1, hiRow - loRow + 1);
  std::string text;
  for (int r = loRow; r <= hiRow; ++r) {
    for (int c = loCol; c <= hiCol; ++c) {
      const double v = table_->Matrix()->GetVal(c, r);
      const std::uint8_t s = GetCellState(c, r);
      clipTable_->Matrix()->SetVal(c - loCol + 1, r - loRow + 1, v);
      clipTable_->SetCellState(c - loCol + 1, r - loRow + 1, s);
      // Each cell is written with a leading space and each row ends with CR LF; cells that are no
      // number are written as " ####".
      if (!GetIsNumber(c, r))
        text += " ####";
      else
        // Full precision is the shortest text that reads back the same double.
        text += " " + (clipboardUseFullPrec_ ? FloatToStr(Elem(c, r)) : strff(Elem(c, r), 1, DecPlaces(c)));
    }
    text += "\r\n";
  }
  // copied_ enables Paste, which reads clipTable_, not this clipboard text.
  Clipboard().SetAsText(text);
  copied_ = true;
}

void TNTabEd::PopupMenuClickPaste(TObject*)
{
  if (!copied_)
    return;
  const TGridRect sel = Selection();
  // The block's top-left goes to the selection's top-left; col0 and row0 can fall below 1 when the
  // selection starts in headings, and those cells are skipped.
  const int col0 = sel.Left - h_;
  const int row0 = sel.Top - v_;
  const int cols = clipTable_->NrOfColumns();
  const int rows = clipTable_->NrOfRows();
  {
    TSetScope quiet(quiet_);
    TSetScope busy(busy_);
    // Cells beyond the table are left out; nothing is written outside it.
    for (int i = 1; i <= rows; ++i)
      for (int b = 1; b <= cols; ++b) {
        const int c = col0 + b - 1;
        const int r = row0 + i - 1;
        if (c < 1 || c > NrOfColumns() || r < 1 || r > NrOfRows())
          continue;
        table_->SetElem(c, r, clipTable_->Matrix()->GetVal(b, i));
        table_->SetCellState(c, r, clipTable_->GetCellState(b, i));
      }
  }
  // The selection becomes the pasted block clipped to the grid: a 3 x 2 clip at grid (4, 5)
  // selects (4, 5) to (6, 6) when the grid is large enough.
  SetSelection({sel.Left, sel.Top, std::min(sel.Left + cols - 1, ColCount() - 1),
                std::min(sel.Top + rows - 1, RowCount() - 1)});
  Redraw();
  Changed();
}

void TNTabEd::PopupMenuClickExtClip(TObject*)
{
  if (!Clipboard().HasFormat(CF_TEXT))
    return;
  const std::string text = Clipboard().AsText();
  // Empty clipboard text changes nothing and calls no Changed.
  if (text.empty())
    return;
  const TGridRect sel = Selection();
  const int col0 = sel.Left - h_;
  const int row0 = sel.Top - v_;
  const std::vector<std::string> lines = SplitLines(text);
  // Tracks the longest line in words, which sets the width of the new selection.
  int widest = 0;
  {
    TSetScope quiet(quiet_);
    TSetScope busy(busy_);
    for (std::size_t li = 0; li < lines.size(); ++li) {
      const std::vector<std::string> words = SplitBlanks(lines[li]);
      widest = std::max(widest, static_cast<int>(words.size()));
      for (std::size_t wi = 0; wi < words.size(); ++wi) {
        // Word wi of line li goes to table cell (col0 + wi, row0 + li).
        const int c = col0 + static_cast<int>(wi);
        const int r = row0 + static_cast<int>(li);
        if (c < 1 || c > NrOfColumns() || r < 1 || r > NrOfRows())
          continue;
        const std::uint8_t marks = GetCellState(c, r) & kMarks;
        double v = 0;
        // A number leaves only the marks in the state, clearing every other bit such as csMissing.
        if (ReadWord(words[wi], v)) {
          table_->SetElem(c, r, v);
          table_->SetCellState(c, r, marks);
        } else {
          // A word that is no number still takes its place, as a missing value.
          table_->SetElem(c, r, 0);
          table_->SetCellState(c, r, marks | csMissing);
        }
      }
    }
  }
  // Two lines of three words placed at grid (2, 2) select (2, 2) to (4, 3); if every line is
  // blank, the selection stays as it was.
  if (widest > 0 && !lines.empty())
    SetSelection({sel.Left, sel.Top, std::min(sel.Left + widest - 1, ColCount() - 1),
                  std::min(sel.Top + static_cast<int>(lines.size()) - 1, RowCount() - 1)});
  Redraw();
  Changed();
}

void TNTabEd::PopupMenuClickSelAll(TObject*)
{
  // Selects the data cells only, grid columns h_ + 1..h_ + NrOfColumns() and rows v_ + 1..v_ +
  // NrOfRows().
  SetSelection({h_ + 1, v_ + 1, NrOfColumns() + h_, NrOfRows() + v_});
  Redraw();
}

void TNTabEd::PopupMenuClickEdit(TObject*)
{
  // Flipping goEditing also flips the bitmap that MouseDown shows on this item.
  SetOptions(Options() ^ goEditing);
  ChangedSetup();
}

// ---- Headings ---------------------------------------------------------------------

void TNTabEd::PopupMenuClickChangeID(TObject*)
{
  // Works on the heading cell stored by the right click in MouseDown.
  const int gc = pressedCell_.X;
  const int gr = pressedCell_.Y;
  if (gc < 0 || gr < 0 || (gc <= h_ && gr <= v_))
    return;
  std::string text;
  // Grid row 0 holds column names, grid row 1 (when v_ is 1) column attributes, grid column 1
  // (when h_ is 1) row attributes, and grid column 0 row names; any other heading cell opens
  // nothing.
  if (gc > h_ && gr == 0)
    text = ColName(gc - h_);
  else if (gc > h_ && gr == 1 && v_ == 1)
    text = std::to_string(ColAttrib(gc - h_));
  else if (gc == 1 && h_ == 1 && gr > v_)
    text = std::to_string(RowAttrib(gr - v_));
  else if (gc == 0 && gr > v_)
    text = RowName(gr - v_);
  else
    return;
  // The cell stays inverted until NameEdKeyPress inverts it back.
  InvertCell(gc, gr);
  const TRect r = CellRect(gc, gr);
  // The editor keeps its size and appears 30 px right of the cell's left edge and 5 px below its
  // bottom.
  nameEdit_->SetBounds(r.Left + 30, r.Bottom + 5, nameEdit_->Width(), nameEdit_->Height());
  nameEdit_->SetText(text);
  nameEdit_->SelectAll();
  nameEdit_->SetVisible(true);
  if (nameEdit_->CanFocus())
    nameEdit_->SetFocus();
  // The target cell is kept apart from pressedCell_, and headingEditing_ makes MouseDown drop
  // clicks until a key ends the edit.
  editedHeading_ = {gc, gr};
  headingEditing_ = true;
}

void TNTabEd::NameEdKeyPress(TObject*, char32_t& key)
{
  // Enter (13) keeps the text and Escape (27) drops it; both close the editor, and key = 0
  // consumes the key.
  if (key != 13 && key != 27)
    return;
  const bool keep = key == 13;
  key = 0;
  nameEdit_->SetVisible(false);
  headingEditing_ = false;
  const int gc = editedHeading_.X;
  const int gr = editedHeading_.Y;
  InvertCell(gc, gr);
  if (CanFocus())
    SetFocus();
  if (!keep)
    return;
  const std::string text = nameEdit_->Text();
  if (gc > h_ && gr == 0) {
    SetColName(gc - h_, text);
    return;
  }
  // Only row names also call HeadingChanged; column names go through SetColName alone.
  if (gc == 0 && gr > v_) {
    SetRowName(gr - v_, text);
    HeadingChanged();
    return;
  }
  // An attribute: a number that rounds into 0..255, or nothing changes.
  double v = 0;
  const std::string t = StripLTBlanks(ReplaceCharInString(text, ',', '.'));
  if (t.empty() || !TryStrToFloat(t, v) || !std::isfinite(v))
    return;
  // Half-way values round to even: 2.5 gives 2 and 3.5 gives 4; -0.4 gives 0 and is accepted,
  // while 255.5 gives 256 and is refused.
  const double k = RoundHalfEven(v);
  if (k < 0 || k > 255)
    return;
  if (gc > h_ && gr == 1 && v_ == 1)
    SetColAttrib(gc - h_, static_cast<std::uint8_t>(k));
  else if (gc == 1 && h_ == 1 && gr > v_)
    SetRowAttrib(gr - v_, static_cast<std::uint8_t>(k));
}

void TNTabEd::PopupMenuClickPrecision(TObject*)
{
  const int gc = pressedCell_.X;
  // A click on a row heading gives a column of at most 0 and returns.
  const int column = gc - h_;
  if (column < 1 || column > NrOfColumns())
    return;
  const int d = DecPlaces(column);
  // Steps the decimal places down: 3 to 2, 1 to 0, 0 to -1, and any negative value to 10, so
  // repeated clicks cycle 10, 9, ..., 0, -1, 10.
  SetDecPlaces(column, d >= 1 ? d - 1 : d == 0 ? -1 : 10);
  // The menu opens again, so that the user can step on.
  InvertCell(gc, pressedCell_.Y);
  // The menu reopens at its last point with the cell inverted around it; ChangedSetup runs only
  // after Popup returns.
  const TPoint at = headMenu_->PopupPoint();
  headMenu_->Popup(at.X, at.Y);
  InvertCell(gc, pressedCell_.Y);
  ChangedSetup();
}

// ---- Comment ----------------------------------------------------------------------

void TNTabEd::StartCommentEditing()
{
  commentEditing_ = true;
  // The memo starts right of grid column 0 and spans the remaining width less 20 px, at least 20
  // px: width 400 with a 64 px column gives 316 px.
  const int left = TCustomGrid::ColWidths(0);
  commentMemo_->SetBounds(left, 0, std::max(Width() - left - 20, 20), 80);
  commentMemo_->SetText(Comment());
  commentMemo_->SetSelStart(Utf8Length(Comment()));  // typing goes on after the text
  commentMemo_->SetColor(clTeal);
  commentMemo_->Font()->SetColor(clWhite);
  commentMemo_->SetVisible(true);
  if (commentMemo_->CanFocus())
    commentMemo_->SetFocus();
  Redraw();
}

void TNTabEd::EndCommentEditing(bool keep)
{
  commentMemo_->SetVisible(false);
  commentEditing_ = false;
  if (CanFocus())
    SetFocus();
  // With keep false the typed text is dropped and the table comment stays unchanged.
  if (keep)
    table_->SetComment(commentMemo_->Text());  // fires OnChange through the table
  Redraw();
}

void TNTabEd::CommentMemoKeyPress(TObject*, char32_t& key)
{
  // Same keys as the heading editor: Enter keeps the comment, Escape discards it.
  if (key != 13 && key != 27)
    return;
  const bool keep = key == 13;
  key = 0;
  EndCommentEditing(keep);
}

}  // namespace vrk

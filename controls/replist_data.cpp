/*
 * Holds a report list's table: one-based columns whose names, formats and check-box flags live in
 * vectors indexed col - 1, and a TStringArray of cells whose column 0 holds row names. A check-box
 * column stores a one-character mark ahead of each non-empty cell text, 'X' or blank, which
 * GetElem hides and GetElemChecked reads. Saving builds the whole XML text in two passes over the
 * cells, counting and then writing. Loading scans lines for the root start tag, then reads
 * elements byte by byte into a Reader's temporary object, bounded by column and cell limits, and
 * swaps its content in through TakeContent only when the end tag is reached. Sorting, clipboard
 * text, tab-separated line import and HTML table export work on the same table.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/filesys.h"
#include "base/streams.h"
#include "base/stringl.h"
#include "controls/replist.h"
#include "platform/clipbrd.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Tag names handed to ReadNextTag; Run takes the index xmlEndReplist as the end of the list and
// any index at or past it, or below zero, as a failure.
constexpr std::array<std::string_view, 10> kRepListTags = {
    "numcols", "numrows", "colname", "checkedcolumn", "commonheader",
    "columnformat", "cell", "comment", "/replist", "invalidtag"};

// Bounds that a file's size fields may ask for before any cell backs them.
constexpr int kMaxColumns = 4096;
// 65536 rows: the writer's longest run of rows with no written cell, and the room the reader
// allows between the last row a cell reaches and the declared row count.
constexpr int kMaxTrailingEmptyRows = 1 << 16;
// Cells (row names included) a file may make the reader allocate: 512 MB of
// handles, far above lists of millions of rows, far below what a few hundred
// bytes naming a distant row could otherwise ask for.
constexpr long long kMaxLoadedCells = 1LL << 27;

// Owned copy of CutToChars, used to cap cell, name and format texts at their length limits.
std::string CutChars(std::string_view s, int count)
{
  return std::string(CutToChars(s, count));
}

// The id attribute of a lower-cased root line; false when it has none.
bool RootID(const std::string& line, std::string& id)
{
  // The id starts five characters after the match, past ` id="`, and ends at the next quote;
  // entities are resolved, then the text goes through StripLTBlanks.
  std::size_t at = line.find(" id=\"");
  if (at == std::string::npos)
    return false;
  const std::size_t from = at + 5;
  const std::size_t to = line.find('"', from);
  if (to == std::string::npos)
    return false;
  id = StripLTBlanks(ResolveXMLEntities(line.substr(from, to - from)));
  return true;
}

// Whether a lower-cased line is the root start tag wanted; sets the id.
bool IsRootLine(const std::string& line, const std::string& wanted, std::string& id)
{
  // The caller lower-cases the line, so the signature written as "DARAVoriz" by XMLText matches
  // here.
  if (line.find("<replist") == std::string::npos || line.find("daravoriz") == std::string::npos)
    return false;
  id.clear();
  const bool hasID = RootID(line, id);
  // An empty wanted id accepts the first root line whatever its id; otherwise the line must carry
  // an id equal to wanted, and both sides are lower-cased by the callers.
  return wanted.empty() || (hasID && id == wanted);
}

int AttribNumber(const std::string& attributes, std::string_view name)
{
  // The number right behind the opening quote of name="...".
  const std::string lower = LowerCase(attributes);
  std::size_t at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    // The name must start the string or follow a blank or tab, so "ix" inside "suffix" is skipped
    // and the search moves on.
    const bool startOk = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == '\t';
    const std::size_t eq = at + name.size();
    if (startOk && eq + 1 < lower.size() && lower[eq] == '=' && lower[eq + 1] == '"') {
      // eq + 3, read as a one-based position, is the first character after the opening quote.
      int pos = static_cast<int>(eq) + 3;
      return ScanDecimal(lower, pos);
    }
    at = eq;
  }
  // A missing attribute gives 0, which element readers treat as no index and a cell treats as
  // column 0.
  return 0;
}

[[noreturn]] void Raise(const std::string& name, const std::string& what)
{
  // Every message carries the component name; ReadElementSet strips this prefix again for load
  // errors.
  throw EVRKRLDataError("Component \"" + name + "\": " + what);
}

}  // namespace

// Keeps the low digits when there are too many and pads with zeros otherwise, with the sign
// outside: DecStr(-42, 4) is "-0042", DecStr(12345, 3) is "345".
std::string DecStr(int value, int digits)
{
  if (digits < 1)
    digits = 1;
  // Widening to long long before llabs keeps INT_MIN from overflowing.
  const long long magnitude = std::llabs(static_cast<long long>(value));
  std::string text = std::to_string(magnitude);
  if (static_cast<int>(text.size()) > digits)
    text = text.substr(text.size() - digits);
  else
    text.insert(0, digits - text.size(), '0');
  return value < 0 ? "-" + text : text;
}

// ---- Construction ---------------------------------------------------------------

TRLData::TRLData(TComponent* owner) : TComponent(owner)
{
  try {
    // The per-column vectors hold one entry per column; a new list has one column named "C-1".
    names_.assign(1, "C-1");
    formats_.assign(1, "");
    checked_.assign(1, false);
    cells_ = std::make_unique<TStringArray>(nullptr);
  } catch (const std::bad_alloc&) {
    vrk::Raise(Name(), "failed to initialize (out of memory)");
  }
  cells_->SetAllocRowsBy(10);
  cells_->Resize(1, 1);
  // Routes the table's sort-key hook through BeforeSortExchange, so this object's own
  // OnBeforeSortExchange may rewrite each key.
  cells_->OnBeforeSortExchange = [this](TObject* s, const std::string& in, std::string& out) {
    BeforeSortExchange(s, in, out);
  };
  RefreshProgress();
}

TRLData::~TRLData() = default;

void TRLData::Raise(const std::string& what) const
{
  vrk::Raise(Name(), what);
}

void TRLData::RefreshProgress()
{
  // Counts column 0 as well, clamped to 1..INT_MAX so the step never divides by zero: 1000 rows of
  // 4 columns give 5000 cells and a step of 51.
  const long long total = static_cast<long long>(nrRows_) * (nrCols_ + 1);
  progressTotal_ = static_cast<int>(std::min<long long>(std::max<long long>(total, 1), INT_MAX));
  progressStep_ = progressTotal_ / 100 + 1;
}

void TRLData::Percent(int p) const
{
  if (OnPercentDone)
    OnPercentDone(const_cast<TRLData*>(this), p);
}

void TRLData::SetNrCols(int n)
{
  // At least one column is kept, and the table always keeps at least one row even when the list
  // has none.
  n = std::max(n, 1);
  // A failed resize raises before nrCols_ or the vectors change.
  if (!cells_->Resize(n, std::max(nrRows_, 1)))
    Raise("not enough memory on heap");
  try {
    // Growing adds default names, 3 to 5 columns adds "C-4" and "C-5"; shrinking cuts all three
    // vectors to n entries.
    for (int c = static_cast<int>(names_.size()) + 1; c <= n; ++c)
      names_.push_back("C-" + IntToStr(c));
    names_.resize(n);
    formats_.resize(n);
    checked_.resize(n, false);
  } catch (const std::bad_alloc&) {
    Raise("not enough memory on heap");
  }
  nrCols_ = n;
  RefreshProgress();
}

void TRLData::SetNrRows(int n)
{
  if (view_)
    view_->SpellOutAllSelected();
  n = std::max(n, 0);
  // A list of zero rows still backs one table row, cleared so no old text shows when rows come
  // back.
  if (!cells_->Resize(nrCols_, std::max(n, 1)))
    Raise("not enough memory on heap");
  if (n == 0)
    cells_->Clear();
  nrRows_ = n;
  RefreshProgress();
}

void TRLData::SetCommonHeader(const std::string& text)
{
  if (text != commonHeader_)
    commonHeader_ = text;
}

// ---- Cells ----------------------------------------------------------------------

std::string TRLData::GetElem(int col, int row) const
{
  std::string s = cells_->GetString(col, row);
  // Check-box cells store their mark first; dropping it gives the visible text.
  if (GetCheckedCol(col) && !s.empty())
    s.erase(0, 1);
  return s;
}

void TRLData::SetElem(int col, int row, std::string_view text)
{
  const std::string cut = CutChars(text, kRLCellLength);
  if (GetCheckedCol(col)) {
    const std::string old = cells_->GetString(col, row);
    // Keeps the old mark, or a blank (unchecked) for a cell that was empty: "Xabc" set to "zz"
    // becomes "Xzz".
    cells_->SetString(col, row, (old.empty() ? std::string(" ") : old.substr(0, 1)) + cut);
  } else {
    cells_->SetString(col, row, cut);
  }
}

bool TRLData::GetElemChecked(int col, int row) const
{
  if (!GetCheckedCol(col))
    return false;
  const std::string s = cells_->GetString(col, row);
  // Any non-blank first character counts as checked; an empty cell is unchecked.
  return !s.empty() && s[0] != ' ';
}

void TRLData::SetElemChecked(int col, int row, bool state)
{
  if (!GetCheckedCol(col))
    return;
  std::string s = cells_->GetString(col, row);
  // An empty cell becomes the mark alone, with no text.
  if (s.empty())
    s = state ? "X" : " ";
  else
    s[0] = state ? 'X' : ' ';
  cells_->SetString(col, row, s);
}

int TRLData::CountCheckedElemsInCol(int col) const
{
  if (!GetCheckedCol(col))
    return 0;
  int n = 0;
  for (int r = 1; r <= nrRows_; ++r)
    n += GetElemChecked(col, r) ? 1 : 0;
  return n;
}

int TRLData::CountCheckedElemsInRow(int row) const
{
  int n = 0;
  for (int c = 1; c <= nrCols_; ++c)
    n += GetElemChecked(c, row) ? 1 : 0;
  return n;
}

bool TRLData::GetCheckedCol(int col) const
{
  // Column 0 and columns out of range never have check boxes.
  return col >= 1 && col <= nrCols_ && checked_[col - 1];
}

void TRLData::SetCheckedCol(int col, bool state)
{
  if (col < 1 || col > nrCols_ || checked_[col - 1] == state)
    return;
  checked_[col - 1] = state;
  // The loop's SetString calls run with no OnChange handler; the saved one is put back after the
  // whole column is rewritten.
  TNotifyEvent saved = std::move(cells_->OnChange);
  cells_->OnChange = nullptr;
  for (int r = 1; r <= nrRows_; ++r) {
    const std::string s = cells_->GetString(col, r);
    if (s.empty())
      continue;
    // Turning boxes on puts a blank (unchecked) mark before each non-empty text; turning them off
    // drops the first character, whatever mark it is. Empty cells stay empty either way.
    cells_->SetString(col, r, state ? " " + s : s.substr(1));
  }
  cells_->OnChange = std::move(saved);
}

std::string TRLData::GetColName(int col) const
{
  return col >= 1 && col <= nrCols_ ? names_[col - 1] : std::string();
}

void TRLData::SetColName(int col, std::string_view name)
{
  if (col >= 1 && col <= nrCols_)
    names_[col - 1] = CutChars(name, kRLNameLength);
}

std::string TRLData::GetColumnFormat(int col) const
{
  return col >= 1 && col <= nrCols_ ? formats_[col - 1] : std::string();
}

void TRLData::SetColumnFormat(int col, std::string_view format)
{
  if (col >= 1 && col <= nrCols_)
    formats_[col - 1] = CutChars(format, kRLColFmtLength);
}

int TRLData::ColumnIndex(std::string_view name, bool partial) const
{
  const std::string wanted = LowerCase(name);
  // Searching from the last column down makes the highest index win among equal names; matching
  // ignores case, and partial matching finds the name anywhere inside a column name.
  for (int c = nrCols_; c >= 1; --c) {
    const std::string have = LowerCase(names_[c - 1]);
    if (partial ? have.find(wanted) != std::string::npos : have == wanted)
      return c;
  }
  return -1;
}

double TRLData::GetAsNumber(int col, int row) const
{
  if (!GetCheckedCol(col))
    return cells_->GetAsNumber(col, row);
  // The mark is no digit: read the visible text alone.
  TStringArray probe(nullptr);
  probe.Resize(1, 1);
  probe.SetString(1, 1, GetElem(col, row));
  return probe.GetAsNumber(1, 1);
}

// A format reads "[kind]" then a value: after the first ']', and after a second ']' when there is
// one. For "[i]rix4" and row 7 the kind is 'i', the value "rix4", four digits are asked for, and
// the result is "0007".
std::string TRLData::GetCellDefaultValue(int col, int row) const
{
  const std::string format = GetColumnFormat(col);
  const std::size_t close = format.find(']');
  if (close == std::string::npos)
    return {};
  const std::string head = format.substr(0, close);
  std::string rest = format.substr(close + 1);
  // A format with nothing after its first ']' gives no default, before any second bracket is
  // looked for.
  if (rest.empty())
    return {};
  if (const std::size_t second = rest.find(']'); second != std::string::npos)
    rest = rest.substr(second + 1);
  const std::size_t open = head.find('[');
  // With no '[' before the first ']' the kind is '\0' and the default case returns nothing.
  const char kind = open != std::string::npos && open + 1 < head.size() ? head[open + 1] : '\0';
  const std::string lower = LowerCase(rest);
  switch (kind) {
  case 'c':
  case 'l':
    // For 'c' and 'l' the default is the value up to its first '|'.
    return rest.substr(0, rest.find('|'));
  case 'd':
    return rest;
  case 'e':
  case 'f':
  case 'h':
  case 'i': {
    if (lower.find("rix") == std::string::npos)
      return rest;
    // The digit count is read from one-based position 4, right after a leading "rix", and clamped
    // to 0..64; the row number is then written in hex, as a zero-padded decimal, or via strff.
    int pos = 4;
    const int n = std::clamp(ScanDecimal(rest, pos), 0, 64);
    if (kind == 'h')
      return Hex(row, n);
    if (kind == 'i')
      return DecStr(row, n);
    return strff(row, 1, n);
  }
  case 's': {
    if (lower.find("$pwd$") == std::string::npos)
      return rest;
    // "$pwd$" is five characters, so the length starts at position 6; it is clamped to 0..255
    // before InventPassword.
    int pos = 6;
    return InventPassword(std::clamp(ScanDecimal(rest, pos), 0, 255));
  }
  default:
    return {};
  }
}

void TRLData::Fill(std::string_view text)
{
  const std::string cut = CutChars(text, kRLCellLength);
  for (int c = 1; c <= nrCols_; ++c)
    for (int r = 1; r <= nrRows_; ++r) {
      // Check-box cells keep their state, but the mark is rewritten as 'X' or blank ahead of the
      // new text.
      if (GetCheckedCol(c)) {
        const bool on = GetElemChecked(c, r);
        cells_->SetString(c, r, (on ? "X" : " ") + cut);
      } else {
        cells_->SetString(c, r, cut);
      }
    }
}

void TRLData::Clear()
{
  if (view_)
    view_->SpellOutAllSelected();
  cells_->Clear();
  // Column names go back to "C-n", and formats and check-box flags are cleared for every column.
  for (int c = 1; c <= nrCols_; ++c) {
    names_[c - 1] = "C-" + IntToStr(c);
    formats_[c - 1].clear();
    checked_[c - 1] = false;
  }
}

void TRLData::Sort(int col, int tieCol, bool ascending)
{
  sortCol_ = col;
  sortAscending_ = ascending;
  TStringArray& t = *cells_;
  // Progress goes to the table's OnPercentDone, not to this object's.
  auto percent = [&](int p) {
    if (t.OnPercentDone)
      t.OnPercentDone(&t, p);
  };
  percent(0);
  const int n = nrRows_;
  if (n > 1) {
    // The table's comb sort, with each key computed once rather than per comparison.
    auto keysOf = [&](int c) {
      std::vector<std::string> keys(static_cast<std::size_t>(n) + 1);
      // Column 0 sorts by row names; a column past the last leaves every key empty, so all its
      // comparisons report equality.
      if (c >= 0 && c <= nrCols_)
        for (int r = 1; r <= n; ++r)
          keys[r] = LowerCase(t.BeforeSortExchange(t.GetString(c, r)));
      return keys;
    };
    // Keys move with their rows, so that each pass reads memory in order.
    std::vector<std::string> keys = keysOf(col);
    std::vector<std::string> ties = tieCol >= 1 ? keysOf(tieCol) : std::vector<std::string>();
    // perm[r] is the displayed row whose key now sits at position r; keys are swapped alongside
    // it.
    std::vector<int> perm(static_cast<std::size_t>(n) + 1);
    for (int r = 0; r <= n; ++r)
      perm[r] = r;
    // The tie column only decides rows whose main keys are equal.
    auto compare = [&](int a, int b) {
      const int order = keys[a].compare(keys[b]);
      if (order != 0 || tieCol < 1)
        return order;
      return ties[a].compare(ties[b]);
    };
    auto exchange = [&](int a, int b) {
      std::swap(perm[a], perm[b]);
      keys[a].swap(keys[b]);
      if (tieCol >= 1)
        ties[a].swap(ties[b]);
    };
    CombSort(n, ascending, compare, exchange, percent);
    std::vector<int> physical(static_cast<std::size_t>(n) + 1);
    // Maps each new position to the physical row shown at the old one: keys "b", "c", "a" sorted
    // ascending give perm 3, 1, 2. All of physical is read before any SetSortOrder, since writing
    // overwrites entries still to be read.
    for (int r = 1; r <= n; ++r)
      physical[r] = t.GetSortOrder(perm[r]);
    for (int r = 1; r <= n; ++r)
      t.SetSortOrder(r, physical[r]);
    // One change notice for the whole new order.
    t.Changed();
  }
  percent(100);
}

void TRLData::UnSort()
{
  // -1 marks the list as unsorted.
  sortCol_ = -1;
  cells_->UnSort();
}

// ---- Clipboard --------------------------------------------------------------------

std::string TRLData::ClipboardText(int col1, int row1, int col2, int row2, bool withHeader,
                                   bool tabSeparated, const std::string* separator) const
{
  // The range is clamped to the list; a start past the end yields no rows.
  col1 = std::max(col1, 1);
  row1 = std::max(row1, 1);
  col2 = std::min(col2, nrCols_);
  row2 = std::min(row2, nrRows_);
  // Fixed-width layout is used when neither a separator nor tabs are asked for; widths are counted
  // in UTF-8 characters.
  const bool fixed = separator == nullptr && !tabSeparated;
  const std::string sep = separator ? *separator : std::string(tabSeparated ? "\t" : "");
  std::vector<int> widths;
  if (fixed) {
    for (int c = col1; c <= col2; ++c) {
      int w = withHeader ? Utf8Length(GetColName(c)) : 0;
      for (int r = row1; r <= row2; ++r)
        w = std::max(w, Utf8Length(cells_->GetString(c, r)));
      widths.push_back(w);
    }
  }
  auto masked = [&](int c, std::string text) {
    // Columns the view marks as passwords are masked; without a view nothing is masked.
    if (view_ && view_->GetColumnIsPwd(c))
      return std::string("******");
    return text;
  };
  auto line = [&](auto&& textOf) {
    std::string out;
    for (int c = col1; c <= col2; ++c) {
      std::string text = textOf(c);
      if (fixed)
        text.append(static_cast<std::size_t>(std::max(0, widths[c - col1] + 1 - Utf8Length(text))), ' ');
      else if (c > col1)
        out += sep;
      out += text;
    }
    return out + "\n";
  };
  std::string out;
  if (withHeader)
    out += line([&](int c) { return GetColName(c); }) + "\n";
  for (int r = row1; r <= row2; ++r)
    out += line([&](int c) { return masked(c, GetElem(c, r)); });
  return out;
}

void TRLData::CopyToClipBoard(int col1, int row1, int col2, int row2, bool withHeader, bool tabSeparated) const
{
  // This overload picks tab-separated or fixed-width text.
  Clipboard().SetAsText(ClipboardText(col1, row1, col2, row2, withHeader, tabSeparated, nullptr));
}

void TRLData::CopyToClipBoard(int col1, int row1, int col2, int row2, bool withHeader,
                              const std::string& separator) const
{
  // The given separator goes between columns; no padding is added.
  Clipboard().SetAsText(ClipboardText(col1, row1, col2, row2, withHeader, false, &separator));
}

void TRLData::BeforeSortExchange(TObject*, const std::string& in, std::string& out)
{
  // With no handler, out stays as the table passed it.
  if (OnBeforeSortExchange)
    OnBeforeSortExchange(this, in, out);
}

void TRLData::BeforeHTMLExport(std::string& text, int col, int row)
{
  // The handler may rewrite a body cell's text before it is escaped; header cells skip it.
  if (OnBeforeHTMLExport)
    OnBeforeHTMLExport(this, text, col, row);
}

// ---- Assign -------------------------------------------------------------------------

void TRLData::Assign(const TPersistent* source)
{
  const auto* src = dynamic_cast<const TRLData*>(source);
  // Other sources go to the base class; assigning to itself changes nothing.
  if (!src) {
    TComponent::Assign(source);
    return;
  }
  if (src == this)
    return;
  if (view_)
    view_->SpellOutAllSelected();
  // The copy is built in a fresh table, so a failed resize raises before this list changes.
  auto fresh = std::make_unique<TStringArray>(nullptr);
  fresh->SetAllocRowsBy(src->cells_->AllocRowsBy());
  if (!fresh->Resize(src->nrCols_, std::max(src->nrRows_, 1)))
    Raise("not enough memory on heap");
  const TStringArray& from = *src->cells_;
  // Column attributes start at column 0, the row names.
  for (int c = 0; c <= src->nrCols_; ++c)
    fresh->SetColAttrib(c, from.GetColAttrib(c));
  // Cells go by physical row, then the permutation shows them in the same order.
  for (int r = 1; r <= src->nrRows_; ++r) {
    // Each row lands at its physical position in the source, so copying the permutation afterwards
    // shows the rows in the same order.
    const int p = from.GetSortOrder(r);
    fresh->SetRowAttrib(p, from.GetRowAttrib(r));
    for (int c = 1; c <= src->nrCols_; ++c)
      fresh->SetString(c, p, from.GetString(c, r));
  }
  for (int r = 1; r <= src->nrRows_; ++r)
    fresh->SetSortOrder(r, from.GetSortOrder(r));
  // This list's table handlers move to the new table so they stay attached; only
  // OnBeforeSortExchange is taken from the source.
  fresh->OnChange = std::move(cells_->OnChange);
  fresh->OnPercentDone = std::move(cells_->OnPercentDone);
  fresh->OnBeforeSortExchange = std::move(cells_->OnBeforeSortExchange);
  cells_ = std::move(fresh);
  nrCols_ = src->nrCols_;
  nrRows_ = src->nrRows_;
  sortCol_ = src->sortCol_;
  sortAscending_ = src->sortAscending_;
  nextSortAscending_ = src->nextSortAscending_;
  comment_ = src->comment_;
  commonHeader_ = src->commonHeader_;
  OnBeforeSortExchange = src->OnBeforeSortExchange;
  dataID_ = src->dataID_;
  names_ = src->names_;
  formats_ = src->formats_;
  checked_ = src->checked_;
  RefreshProgress();
  // One change notice after every field is in place.
  cells_->Changed();
}

void TRLData::AssignTo(TPersistent* dest) const
{
  if (auto* d = dynamic_cast<TRLData*>(dest)) {
    d->Assign(this);
    return;
  }
  TComponent::AssignTo(dest);
}

// ---- XML ----------------------------------------------------------------------------

namespace {

// The save's cells go through a sink twice: counted first, so that the text
// is allocated once at its final size, then written. A guess that falls short
// copies all that was written, and touching fresh memory is what a large save
// costs most: at 10^6 rows a guess of 24 bytes a cell took twice the final
// size in fresh pages.
struct TXMLSizeCounter {
  std::size_t size = 0;
  void Add(std::string_view s) { size += s.size(); }
  void AddEscaped(std::string_view s) { size += EscapedXMLTextLength(s); }
};

// XMLText reserves the size the counter reports, so for each call both sinks must add the same
// bytes.
struct TXMLWriter {
  std::string& out;
  void Add(std::string_view s) { out += s; }
  void AddEscaped(std::string_view s) { AppendEscapedXMLText(out, s); }
};

// checked[c]: column c has check boxes; progress(percent) is told the share of cells done.
template <typename Sink, typename Progress>
void WriteXMLCells(const TStringArray& cells, int nrCols, int nrRows, const std::vector<char>& checked,
                   Progress&& progress, Sink& out)
{
  // Column 0 counts, so 1000 rows of 4 columns give 5000 cells and a progress report about every
  // 51 cells.
  const long long total = static_cast<long long>(nrCols + 1) * nrRows;
  const long long step = total / 100 + 1;
  int lastRowWritten = 0;
  for (int r = 1; r <= nrRows; ++r) {
    // An empty row name marks a row after a long run of empty rows, so the
    // reader finds every stretch of the table backed by the file.
    if (r - lastRowWritten >= kMaxTrailingEmptyRows && cells.GetString(0, r).empty()) {
      out.Add("<cell ix=\"0\" iy=\"");
      out.Add(IntToStr(r));
      out.Add("\"></cell>\r\n");
      lastRowWritten = r;
    }
    // Column 0, the row names, is written too; checked[0] is 0 because column 0 never has check
    // boxes.
    for (int c = 0; c <= nrCols; ++c) {
      if (total > 0 && (static_cast<long long>(c) * nrRows + r) % step == 0)
        progress(static_cast<int>(Round((static_cast<double>(c) + static_cast<double>(r) * nrCols) * 100.0 /
                                        static_cast<double>(total))));
      const std::string stored = cells.GetString(c, r);
      // Empty cells are left out; the reader leaves them empty.
      if (stored.empty())
        continue;
      // A lone blank in a check-box column is written too, as an empty cell:
      // it is an unchecked box that the view shows even where empty cells
      // show none, and the reader's SetElem gives it back.
      const bool cb = checked[static_cast<std::size_t>(c)] != 0;
      out.Add("<cell ix=\"");
      out.Add(IntToStr(c));
      out.Add("\" iy=\"");
      out.Add(IntToStr(r));
      // The mark becomes a checked attribute and stays out of the cell text.
      out.Add(cb && stored[0] != ' ' ? "\" checked=\"\">" : "\">");
      out.AddEscaped(cb ? std::string_view(stored).substr(1) : std::string_view(stored));
      out.Add("</cell>\r\n");
      lastRowWritten = r;
    }
  }
}

constexpr std::string_view kRepListEnd = "</replist>\r\n";

}  // namespace

std::string TRLData::XMLText(bool withHeader, std::string_view dataID)
{
  // An empty argument falls back to the list's stored id.
  const std::string id = dataID.empty() ? dataID_ : std::string(dataID);
  std::string head;
  auto ln = [&head](std::string_view s) {
    head += s;
    head += "\r\n";
  };
  Percent(0);
  if (withHeader)
    ln("<?xml version=\"1.0\"?>");
  ln("");
  ln("<!-- TRLData / VRK Component Suite -->");
  ln("<replist sig=\"DARAVoriz\" vers=\"950\" id=\"" + EscapeXMLText(id) + "\">");
  ln("<comment>" + EscapeXMLText(comment_) + "</comment>");
  ln("<numcols>" + IntToStr(nrCols_) + "</numcols>");
  ln("<numrows>" + IntToStr(nrRows_) + "</numrows>");
  ln("<commonheader>" + EscapeXMLText(commonHeader_) + "</commonheader>");
  for (int c = 1; c <= nrCols_; ++c)
    ln("<colname ix=\"" + IntToStr(c) + "\">" + EscapeXMLText(names_[c - 1]) + "</colname>");
  // Only non-empty formats are written, and each check-box column becomes a self-closing tag;
  // these come before any cell.
  for (int c = 1; c <= nrCols_; ++c)
    if (!formats_[c - 1].empty())
      ln("<columnformat ix=\"" + IntToStr(c) + "\">" + EscapeXMLText(formats_[c - 1]) + "</columnformat>");
  for (int c = 1; c <= nrCols_; ++c)
    if (checked_[c - 1])
      ln("<checkedcolumn ix=\"" + IntToStr(c) + "\" />");

  // One slot per column plus slot 0 for row names.
  std::vector<char> checked(static_cast<std::size_t>(nrCols_) + 1);
  for (int c = 0; c <= nrCols_; ++c)
    checked[static_cast<std::size_t>(c)] = GetCheckedCol(c) ? 1 : 0;
  TXMLSizeCounter counter;
  // The first pass only counts bytes and reports no progress.
  WriteXMLCells(*cells_, nrCols_, nrRows_, checked, [](int) {}, counter);

  std::string out;
  out.reserve(head.size() + counter.size + kRepListEnd.size());
  AdviseLargeBlock(out.data(), out.capacity());
  out += head;
  TXMLWriter writer{out};
  // Checked once, so a list with no handler skips the per-cell calls.
  const bool report = static_cast<bool>(OnPercentDone);
  WriteXMLCells(*cells_, nrCols_, nrRows_, checked, [&](int p) {
    if (report)
      Percent(p);
  }, writer);
  out += kRepListEnd;
  Percent(100);
  return out;
}

void TRLData::WriteToOpenXMLFile(TextFile& f, bool withHeader, std::string_view dataID)
{
  // The whole text is built in memory before anything is written.
  f.Write(XMLText(withHeader, dataID));
}

void TRLData::WriteToXMLStream(TStream& stream, bool withHeader, std::string_view dataID)
{
  WriteStringStream(stream, XMLText(withHeader, dataID));
}

void TRLData::SaveAsXMLFile(const std::string& fileName, std::string_view dataID)
{
  TextFile f(fileName);
  // Rewrite starts the file anew; a saved file always carries the XML header.
  f.Rewrite();
  WriteToOpenXMLFile(f, true, dataID);
  f.Close();
}

// Reads the element set into a fresh object; the caller takes it when whole.
struct TRLData::Reader {
  TRLData& target;
  // Filled instead of the target, so a damaged file leaves the target as it was.
  TRLData temp{nullptr};
  // Starts as the target's row count and changes only with a positive <numrows>.
  int declaredRows;
  // The highest row a cell has reached, capped at declaredRows.
  int rowsReached = 0;
  // Elements read so far, for progress.
  int count = 0;
  // Set only by a positive <numrows>; Finish tests the gap between declared and reached rows only
  // then.
  bool rowsFromFile = false;
  // Line of the <numrows> element, named when Finish fails.
  int numRowsLine = 0;
  // Where reading is, for the message of a damaged file: the line of the
  // next byte, and the line and name of the element read last.
  int line = 1;
  int previous = -1;
  int elementLine = 0;
  std::string elementName;
  // True while the bytes of an element's name are being collected.
  bool naming = false;
  // Set when the input ran out.
  bool atEnd = false;
  std::string reason;

  explicit Reader(TRLData& t) : target(t), declaredRows(t.nrRows_)
  {
    temp.SetName(t.Name());
    // Fields the file lacks keep the target's values.
    temp.comment_ = t.comment_;
    temp.commonHeader_ = t.commonHeader_;
    temp.nextSortAscending_ = t.nextSortAscending_;
    temp.OnBeforeSortExchange = t.OnBeforeSortExchange;
    temp.SetNrCols(t.nrCols_);
    // Rows come as the cells need them; the declared count is applied at the end.
    temp.SetNrRows(std::min(t.nrRows_, kMaxTrailingEmptyRows));
  }

  bool CellsFit(int rows) const
  {
    // Example: with 4 columns each row takes 5 cells, so at most 26,843,545 rows fit.
    return static_cast<long long>(rows) * (temp.nrCols_ + 1) <= kMaxLoadedCells;
  }

  void NeedRow(int iy)
  {
    if (iy <= temp.nrRows_ || iy > declaredRows)
      return;
    // Grows to at least iy by doubling, capped at the declared count: 65536 rows and a cell in row
    // 70000 of a declared million give 131072 rows.
    int rows = std::min(declaredRows, std::max(iy, temp.nrRows_ * 2));
    if (!CellsFit(rows))
      rows = std::max(iy, static_cast<int>(kMaxLoadedCells / (temp.nrCols_ + 1)));
    temp.SetNrRows(rows);
  }

  // Counts the lines and notes the name of each element as its bytes pass.
  int Counted(int c)
  {
    if (c < 0) {
      atEnd = true;
      return c;
    }
    // A CR, or a LF not right after a CR, ends a line, so CR LF counts once.
    if (c == '\r' || (c == '\n' && previous != '\r'))
      ++line;
    previous = c;
    if (naming) {
      // The name runs from the first '<' of the element to a '>', blank or line end, or to a '/'
      // after at least one character, so "</foo>" gives "/foo".
      if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || (c == '/' && !elementName.empty()))
        naming = false;
      else
        elementName += static_cast<char>(c);
    } else if (c == '<' && elementLine == 0) {
      elementLine = line;
      naming = true;
    }
    return c;
  }

  bool Fail(std::string why)
  {
    reason = std::move(why);
    return false;
  }

  // False for a malformed element set, with the reason.
  bool Element(int tag, const std::string& attributes, const std::string& raw)
  {
    // Content is taken with entities resolved.
    const std::string content = ResolveXMLEntities(raw);
    switch (tag) {
    case xmlNumCols: {
      const int n = StrToIntDef(Trim(content), -1);
      // 0 to 4096 columns are accepted; 0 changes nothing.
      if (n < 0 || n > kMaxColumns)
        return Fail("<numcols> \"" + Trim(content) + "\" is not a number of columns from 0 to " +
                    IntToStr(kMaxColumns));
      if (n > 0) {
        const auto cells = [n](int rows) { return static_cast<long long>(rows) * (n + 1); };
        // Fails when rows already holding cells would need too many cells at the new width.
        if (cells(rowsReached) > kMaxLoadedCells)
          return Fail("<numcols> asks for more cells than a list can hold");
        // Rows not yet reached by a cell are only room for the cells to come.
        if (cells(temp.nrRows_) > kMaxLoadedCells)
          temp.SetNrRows(rowsReached);
        temp.SetNrCols(n);
      }
      return true;
    }
    case xmlNumRows: {
      const int n = StrToIntDef(Trim(content), -1);
      if (n < 0)
        return Fail("<numrows> \"" + Trim(content) + "\" is not a number of rows");
      numRowsLine = elementLine;
      // 0 leaves the declared count as it was; a smaller count cuts rows already made.
      if (n > 0) {
        declaredRows = n;
        rowsFromFile = true;
        if (temp.nrRows_ > n)
          temp.SetNrRows(n);
      }
      return true;
    }
    case xmlColName:
    case xmlColumnFormat:
    case xmlCheckedColumn: {
      const int ix = AttribNumber(attributes, "ix");
      // An absent or zero index is ignored; the setters ignore indexes past the last column.
      if (ix > 0) {
        if (tag == xmlColName)
          temp.SetColName(ix, content);
        else if (tag == xmlColumnFormat)
          temp.SetColumnFormat(ix, content);
        else
          temp.SetCheckedCol(ix, true);
      }
      return true;
    }
    case xmlCommonHd:
      temp.commonHeader_ = content;
      return true;
    case xmlComment:
      temp.comment_ = content;
      return true;
    case xmlCell: {
      const int ix = AttribNumber(attributes, "ix");
      const int iy = AttribNumber(attributes, "iy");
      // Only rows up to the declared count are checked against the cell limit.
      if (!CellsFit(std::min(iy, declaredRows)))
        return Fail("<cell> of row " + IntToStr(iy) + " lies past the cells a list can hold");
      NeedRow(iy);
      rowsReached = std::max(rowsReached, std::min(iy, declaredRows));
      // The text goes in first, with a blank mark in a check-box column; a checked attribute then
      // turns the mark to 'X'.
      temp.SetElem(ix, iy, content);
      if (LowerCase(attributes).find("checked=\"\"") != std::string::npos)
        temp.SetElemChecked(ix, iy, true);
      return true;
    }
    default:
      return false;
    }
  }

  void Progress()
  {
    ++count;
    // The share counts cells the declared size could hold, so a sparse file reports less than 100
    // before the end.
    const long long total = static_cast<long long>(declaredRows) * (temp.nrCols_ + 1);
    if (!target.OnPercentDone || total <= 0)
      return;
    const long long step = total / 100 + 1;
    if (count % step == 0)
      target.Percent(static_cast<int>(std::min<long long>(Round(count * 100.0 / static_cast<double>(total)), 100)));
  }

  // At the end tag: sizes as declared, when the rows are backed by the data.
  bool Finish()
  {
    // Errors here are reported at the line of <numrows>.
    elementLine = numRowsLine;
    // Fails when the file declares more than 65536 rows past the last row a cell reached and the
    // table was never grown that far: a million rows declared with cells only up to row 100 fail.
    if (rowsFromFile && declaredRows - rowsReached > kMaxTrailingEmptyRows && declaredRows > temp.nrRows_)
      return Fail("<numrows> declares " + IntToStr(declaredRows) + " rows, far more than hold cells");
    if (!CellsFit(declaredRows))
      return Fail("<numrows> asks for more cells than a list can hold");
    temp.SetNrRows(declaredRows);
    return true;
  }

  template <class NextTag>
  bool Run(const std::string& id, NextTag&& nextTag)
  {
    temp.dataID_ = id;
    std::string attributes, contents;
    while (true) {
      // Reset before each tag so Counted notes the line and name of that element's first '<'.
      elementLine = 0;
      elementName.clear();
      const int tag = nextTag(attributes, contents);
      if (tag == xmlEndReplist)
        return Finish();
      if (tag < 0 || tag >= xmlEndReplist) {
        if (elementName.empty()) {
          // The line of the last byte, not the empty one after it.
          elementLine = (previous == '\n' || previous == '\r') && line > 1 ? line - 1 : line;
          return Fail("the list ends before its end tag </replist>");
        }
        // An element whose input ran out is not closed; any other element with an unknown tag is
        // not part of a report list.
        return Fail("<" + elementName + (atEnd ? "> is not closed" : "> is not an element of a report list"));
      }
      if (!Element(tag, attributes, contents))
        return false;
      Progress();
    }
  }
};

void TRLData::TakeContent(TRLData& other)
{
  if (view_)
    view_->SpellOutAllSelected();
  // This list's table handlers move to the incoming table before the swap, so they stay with this
  // list.
  other.cells_->OnChange = std::move(cells_->OnChange);
  other.cells_->OnPercentDone = std::move(cells_->OnPercentDone);
  other.cells_->OnBeforeSortExchange = std::move(cells_->OnBeforeSortExchange);
  std::swap(cells_, other.cells_);
  comment_ = std::move(other.comment_);
  names_ = std::move(other.names_);
  formats_ = std::move(other.formats_);
  checked_ = std::move(other.checked_);
  commonHeader_ = std::move(other.commonHeader_);
  nrCols_ = other.nrCols_;
  nrRows_ = other.nrRows_;
  dataID_ = std::move(other.dataID_);
  // Loaded content is treated as unsorted.
  sortCol_ = -1;
  RefreshProgress();
  cells_->Changed();
}

template <class ReadLine, class NextByte>
bool TRLData::ReadElementSet(std::string_view dataID, ReadLine&& readLine, NextByte&& nextByte)
{
  Percent(0);
  // Error line and reason are cleared, so a successful read leaves both empty.
  loadErrorLine_ = 0;
  loadErrorReason_.clear();
  bool ok = false;
  std::optional<Reader> reader;
  int rootLine = 0;
  // The list's own errors name it; the user knows the file, not the list.
  const auto failed = [&](const Exception& e) {
    // Inside the elements the line is the reader's; before the root it is the count of lines
    // scanned.
    loadErrorLine_ = reader ? reader->line : rootLine;
    loadErrorReason_ = e.Message();
    const std::size_t end = loadErrorReason_.find("\": ");
    // "Component \"List\": not enough memory on heap" becomes "not enough memory on heap".
    if (loadErrorReason_.rfind("Component \"", 0) == 0 && end != std::string::npos)
      loadErrorReason_.erase(0, end + 3);
  };
  try {
    const std::string wanted = LowerCase(dataID);
    std::string id, text;
    bool found = false;
    int ending = -1;
    // Each line is lower-cased before the root test; rootLine counts the lines read.
    while (!found && readLine(text, ending)) {
      ++rootLine;
      found = IsRootLine(LowerCase(text), wanted, id);
    }
    if (!found) {
      loadErrorReason_ = "it holds no report list (<replist>)";
      if (!wanted.empty())
        loadErrorReason_ += " with the id \"" + std::string(dataID) + "\"";
    } else {
      reader.emplace(*this);
      reader->line = rootLine + 1;
      // The ending of the root line lets Counted skip a LF that finishes a CR LF.
      reader->previous = ending;
      Reader& r = *reader;
      if (r.Run(id, [&](std::string& a, std::string& c) {
            return detail::ReadNextTag([&] { return r.Counted(nextByte()); }, kRepListTags, a, c);
          })) {
        // Only a list read to its end tag replaces this one's content.
        TakeContent(r.temp);
        ok = true;
      } else {
        // The element's own line is preferred; otherwise the line reading had reached.
        loadErrorLine_ = r.elementLine > 0 ? r.elementLine : r.line;
        loadErrorReason_ = r.reason;
      }
    }
  } catch (const EInOutError& e) {
    failed(e);
  } catch (const EStreamError& e) {
    failed(e);
  } catch (const EVRKRLDataError& e) {
    failed(e);
  }
  // Percent(0) and Percent(100) bracket every read, failed ones included.
  Percent(100);
  return ok;
}

bool TRLData::ReadFromOpenXMLFile(TextFile& f, std::string_view dataID)
{
  return ReadElementSet(
      dataID,
      [&](std::string& text, int& ending) {
        if (f.Eof())
          return false;
        text = f.ReadLn();
        // ReadLn takes the whole line ending, so nothing is left for Counted to count twice.
        ending = '\n';  // a CR LF goes whole
        return true;
      },
      [&]() -> int { return f.Eof() ? -1 : static_cast<unsigned char>(f.ReadChar()); });
}

bool TRLData::ReadFromXMLStream(TStream& stream, std::string_view dataID)
{
  const auto next = [&]() -> int {
    std::uint8_t b = 0;
    return stream.Read(&b, 1) == 1 ? b : -1;
  };
  // Lines end at CR, LF or CR LF; the LF of a CR LF is no line of its own.
  return ReadElementSet(
      dataID,
      [&](std::string& text, int& ending) {
        text.clear();
        for (int c; (c = next()) >= 0;) {
          // The LF of a CR LF ends no line of its own; ending carries over between calls to tell
          // this.
          const bool secondHalf = c == '\n' && ending == '\r';
          ending = c;
          if (c == '\r' || c == '\n') {
            if (!secondHalf)
              return true;
          } else if (c >= 32 || c == '\t') {
            text += static_cast<char>(c);
          }
        }
        // At the end of input the last line counts only if it holds text: bytes "a\r\nb" give "a",
        // then "b".
        ending = -1;
        return !text.empty();
      },
      next);
}

bool TRLData::ReadFromXMLString(std::string_view xml, std::string_view dataID)
{
  // The text is copied into a stream and read like one.
  TStringStream stream{std::string(xml)};
  return ReadFromXMLStream(stream, dataID);
}

bool TRLData::LoadFromXMLFile(const std::string& fileName, std::string_view dataID)
{
  TextFile f(fileName);
  try {
    f.Reset();
  } catch (const EInOutError& e) {
    loadErrorLine_ = 0;
    loadErrorReason_ = e.Message();
    return false;
  }
  return ReadFromOpenXMLFile(f, dataID);
}

bool CheckIfValidReplist(const std::string& fileName, std::string_view dataID)
{
  try {
    TextFile f(fileName);
    f.Reset();
    const std::string wanted = LowerCase(dataID);
    std::string id;
    // True at the first root line matching the id; errors while opening or reading give false.
    while (!f.Eof())
      if (IsRootLine(LowerCase(f.ReadLn()), wanted, id))
        return true;
  } catch (const EInOutError&) {
  }
  return false;
}

bool CheckIfValidReplist(TStream& stream, std::string_view dataID)
{
  const std::string wanted = LowerCase(dataID);
  std::string id;
  bool end = false;
  while (!end)
    if (IsRootLine(LowerCase(ReadLnStream(stream, end, 2)), wanted, id))
      return true;
  return false;
}

// ---- Text and HTML ---------------------------------------------------------------------

bool TRLData::LoadLinesFromFile(int firstLine, int lastLine, const std::string& fileName)
{
  std::vector<std::string> lines;
  try {
    TextFile f(fileName);
    f.Reset();
    int n = 0;
    while (!f.Eof()) {
      std::string line = f.ReadLn();
      ++n;
      // Lines are numbered from 1; a firstLine below 1 starts at the first line, and a lastLine
      // below 1 reads to the end.
      if (n < std::max(firstLine, 1))
        continue;
      if (lastLine >= 1 && n > lastLine)
        break;
      lines.push_back(std::move(line));
    }
  } catch (const EInOutError&) {
    return false;
  }
  int cols = 1;
  for (const std::string& l : lines)
    cols = std::max<int>(cols, static_cast<int>(std::count(l.begin(), l.end(), '\t')) + 1);
  // More than 4096 columns, or a read error, return false before the list changes.
  if (cols > kMaxColumns)
    return false;
  if (view_)
    view_->SpellOutAllSelected();
  // Names, formats and check-box flags stay; the column count grows to fit but never shrinks.
  cells_->Clear();
  sortCol_ = -1;
  cells_->UnSort();
  SetNrCols(std::max(nrCols_, cols));
  SetNrRows(static_cast<int>(lines.size()));
  for (int r = 1; r <= static_cast<int>(lines.size()); ++r) {
    std::string_view rest = lines[r - 1];
    // A line "a\tb\t" gives three cells "a", "b" and "". Check-box columns get a blank mark on
    // each text.
    for (int c = 1;; ++c) {
      const std::size_t tab = rest.find('\t');
      SetElem(c, r, rest.substr(0, tab));
      if (tab == std::string_view::npos)
        break;
      rest.remove_prefix(tab + 1);
    }
  }
  return true;
}

void TRLData::ExportHTMLTable(const std::string& fileName, int col1, int row1, int col2, int row2,
                              const std::vector<int>& colWidths, int border, int cellPadding, int cellSpacing,
                              int tableWidth, bool withHeader, const std::string& title,
                              const std::string& headerColor, const std::string& bodyColor)
{
  col1 = col1 < 1 ? 1 : col1;
  row1 = row1 < 1 ? 1 : row1;
  // An end below 1 or past the list means the last column or row.
  col2 = col2 < 1 || col2 > nrCols_ ? nrCols_ : col2;
  row2 = row2 < 1 || row2 > nrRows_ ? nrRows_ : row2;
  std::string out = "<html>\r\n<head><title>" + EscapeXMLText(title) + "</title></head>\r\n<body>\r\n";
  out += "<table border=\"" + IntToStr(border) + "\" cellpadding=\"" + IntToStr(cellPadding) +
         "\" cellspacing=\"" + IntToStr(cellSpacing) + "\"";
  if (tableWidth > 0)
    out += " width=\"" + IntToStr(tableWidth) + "\"";
  out += ">\r\n";
  auto cell = [&](const char* tag, int c, std::string text, const std::string& color) {
    std::string s = std::string("<") + tag;
    // colWidths[0] belongs to col1; a width of 0 or a missing entry adds no width attribute.
    if (c - col1 < static_cast<int>(colWidths.size()) && colWidths[c - col1] > 0)
      s += " width=\"" + IntToStr(colWidths[c - col1]) + "\"";
    if (!color.empty())
      s += " bgcolor=\"" + EscapeXMLText(color) + "\"";
    // Empty cells get a non-breaking space so the cell still shows.
    return s + ">" + (text.empty() ? std::string("&nbsp;") : EscapeXMLText(text)) + "</" + tag + ">";
  };
  if (withHeader) {
    out += "<tr>";
    for (int c = col1; c <= col2; ++c)
      out += cell("th", c, GetColName(c), headerColor);
    out += "</tr>\r\n";
  }
  for (int r = row1; r <= row2; ++r) {
    out += "<tr>";
    for (int c = col1; c <= col2; ++c) {
      std::string text = GetElem(c, r);
      // Only body cells go through the export hook, before escaping.
      BeforeHTMLExport(text, c, r);
      out += cell("td", c, text, bodyColor);
    }
    out += "</tr>\r\n";
  }
  out += "</table>\r\n</body>\r\n</html>\r\n";
  SaveFileAtomically(fileName, out);
}

}  // namespace vrk

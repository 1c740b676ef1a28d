/*
 * Keeps a grid of short texts, addressed by column 0..cols and row 1..rows, where each cell holds
 * a 32-bit handle into shared byte pools rather than a string of its own. A handle packs a 1-based
 * pool number into its high 16 bits and a 1-based offset into its low 16 bits, and the bytes there
 * are a two-byte little-endian length followed by the text. Rows are reached through sortOrder_,
 * which maps each shown row to a physical row, so Sort only permutes that map and CommitSorting
 * rewrites the physical rows to match it. Storage left behind when a longer text replaces a
 * shorter one is only reclaimed by GarbageCollection, and Resize, Reallocate and GrowRows keep the
 * handle grid, row attributes and order in step.
 */
#include "base/dstruct.h"

#include "base/streams.h"
#include "base/univconst.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace vrk {

// ---- TStringArray ------------------------------------------------------------

namespace {

// Bytes per pool; with 1-based offsets every position fits the 16-bit offset half of a handle.
constexpr int kPoolSize = 32768;
// The pool number must fit the high 16 bits of a handle.
constexpr int kMaxPools = 0xFFFF;
constexpr int kMaxCellChars = 255;
// A UTF-8 character takes at most four bytes, so a cut cell never exceeds 1020 bytes; firstFit_
// has one entry per possible length up to this.
constexpr int kMaxCellBytes = 4 * kMaxCellChars;
constexpr int kLengthBytes = 2;  // enough for kMaxCellBytes

constexpr char kStringArrayPrefix[] = "Class TStringArray: ";

[[noreturn]] void RaiseStringArray(const std::string& text)
{
  throw EVRKDStructError(kStringArrayPrefix + text);
}

// Pool 2 at offset 5 gives 0x00020005; because pools and offsets both start at 1, no stored text
// ever gets handle 0, which marks an empty cell.
std::uint32_t MakeHandle(int pool, int offset)
{
  return (static_cast<std::uint32_t>(pool) << 16) | static_cast<std::uint32_t>(offset);
}
int PoolOf(std::uint32_t handle) { return static_cast<int>(handle >> 16); }
int OffsetOf(std::uint32_t handle) { return static_cast<int>(handle & 0xFFFF); }

// An empty text also counts as blank; only the space character is skipped, not tabs.
bool OnlyBlanks(std::string_view s)
{
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// 2^24 = 16,777,216 cells, counted as (columns + 1) * rows by ReadFromOpenXMLFile.
constexpr std::int64_t kMaxXMLCells = 1 << 24;

// The enum values are positions in kStrArrayTags, so the switch in ReadFromOpenXMLFile depends on
// both lists keeping the same order.
enum StrArrayTag { saNumCols, saNumRows, saCell, saEnd, saOther };
constexpr std::string_view kStrArrayTags[] = {"numcols", "numrows", "cell", "/strarray", ""};

}  // namespace

// Counts characters by their UTF-8 lead byte and never splits a well-formed sequence: "aé" (61 C3
// A9) cut to 1 gives "a", and cut to 2 keeps all three bytes. A lead byte without its continuation
// bytes counts as a one-byte character.
std::string_view CutToChars(std::string_view s, int count)
{
  std::size_t at = 0;
  for (int chars = 0; chars < count && at < s.size(); ++chars) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC0 && lead < 0xE0 ? 2 : 1;
    std::size_t k = 1;
    while (k < length && at + k < s.size() && (static_cast<unsigned char>(s[at + k]) & 0xC0) == 0x80)
      ++k;
    at += k == length ? length : 1;
  }
  return s.substr(0, at);
}

// Sets up one pool, a zeroed first-fit table and a 1x1 grid; a failed Reallocate is treated like
// an allocation failure so that every setup error is reported the same way.
TStringArray::TStringArray(TComponent* owner) : TComponent(owner)
{
  try {
    pools_.resize(1);
    pools_[0].bytes.assign(kPoolSize, 0);
    firstFit_.assign(kMaxCellBytes + 1, 0);
    if (!Reallocate(1, 1))
      throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    RaiseStringArray("failed to initialize (out of memory)");
  }
}

// Row-major, with cols_ + 1 slots per physical row because column 0 holds text too: with cols_ =
// 3, column 1 of physical row 2 is slot 1 * 4 + 1 = 5.
std::size_t TStringArray::Slot(int c, int physRow) const
{
  return static_cast<std::size_t>(physRow - 1) * static_cast<std::size_t>(cols_ + 1) +
         static_cast<std::size_t>(c);
}

// Rounds up to a multiple of the step: with a step of 10, 11 rows allocate 10 * (10 / 10 + 1) =
// 20, and 10 rows allocate 10.
std::int64_t TStringArray::AllocationFor(int rows) const
{
  // A step below 1 would divide by zero; the property itself is stored as given.
  const std::int64_t by = std::max(allocRowsBy_, 1);
  return by * ((rows - 1) / by + 1);
}

// The view points into the pool's bytes, so it is only valid until GarbageCollection replaces
// them.
std::string_view TStringArray::TextAt(std::uint32_t handle) const
{
  if (handle == 0)
    return {};
  const char* at = pools_[PoolOf(handle) - 1].bytes.data() + OffsetOf(handle) - 1;
  const int length = StoredLength(handle);
  return {at + kLengthBytes, static_cast<std::size_t>(length)};
}

// The length last written, not the room first reserved: a slot that held 10 bytes and was
// rewritten with 3 afterwards accepts only 3. Returning -1 for an empty handle makes StoreCell
// allocate for any text.
int TStringArray::StoredLength(std::uint32_t handle) const
{
  if (handle == 0)
    return -1;
  const auto* at = reinterpret_cast<const unsigned char*>(pools_[PoolOf(handle) - 1].bytes.data()) +
                   OffsetOf(handle) - 1;
  return at[0] | (at[1] << 8);
}

// The caller must already have reserved length + 2 bytes at this position; the low byte of the
// length comes first.
void TStringArray::WriteAt(std::uint32_t handle, std::string_view s)
{
  char* at = pools_[PoolOf(handle) - 1].bytes.data() + OffsetOf(handle) - 1;
  at[0] = static_cast<char>(s.size() & 0xFF);
  at[1] = static_cast<char>(s.size() >> 8);
  std::copy(s.begin(), s.end(), at + kLengthBytes);
}

void TStringArray::ForgetFirstFits()
{
  std::fill(firstFit_.begin(), firstFit_.end(), 0);
}

std::uint32_t TStringArray::Store(std::string_view s)
{
  const int length = static_cast<int>(s.size());
  // The first pool with room, as a search from the first pool finds it. Pools
  // only fill up between compactions, so a pool without room for a length
  // keeps having none: the search for a length resumes where it last ended,
  // and storing many texts stays linear in their number.
  std::size_t scratch = 0;
  std::size_t& from = length < static_cast<int>(firstFit_.size()) ? firstFit_[length] : scratch;
  for (std::size_t i = from; i < pools_.size(); ++i) {
    Pool& pool = pools_[i];
    // The text and its two length bytes need kPoolSize - nextFree > length: with nextFree 32766
    // and a one-byte text, 2 > 1, and the bytes land at indices 32765 to 32767.
    if (kPoolSize - pool.nextFree <= length)
      continue;
    from = i;
    const std::uint32_t handle = MakeHandle(static_cast<int>(i) + 1, pool.nextFree);
    pool.nextFree += length + kLengthBytes;
    WriteAt(handle, s);
    return handle;
  }
  // No existing pool has room for this length any more, so later searches for it skip straight to
  // the new pool.
  from = pools_.size();
  if (static_cast<int>(pools_.size()) >= kMaxPools)
    RaiseStringArray("not enough memory (string pools exhausted)");
  try {
    pools_.emplace_back();
    pools_.back().bytes.assign(kPoolSize, 0);
  } catch (const std::bad_alloc&) {
    // emplace_back can succeed while assign fails; the empty pool is dropped so every pool in the
    // list has its full size.
    if (!pools_.empty() && pools_.back().bytes.empty())
      pools_.pop_back();
    RaiseStringArray("not enough memory");
  }
  Pool& pool = pools_.back();
  // The new pool's 1-based number is the new count of pools.
  const std::uint32_t handle = MakeHandle(static_cast<int>(pools_.size()), pool.nextFree);
  pool.nextFree += length + kLengthBytes;
  WriteAt(handle, s);
  return handle;
}

// Rewrites in place when the new text fits the stored length; an empty text on an occupied cell
// therefore keeps its handle and stores length 0.
void TStringArray::StoreCell(int c, int physRow, std::string_view s)
{
  std::uint32_t& handle = Handle(c, physRow);
  if (StoredLength(handle) >= static_cast<int>(s.size())) {
    WriteAt(handle, s);
    return;
  }
  // The old storage, if any, is garbage from here on.
  handle = s.empty() ? 0 : Store(s);
}

std::string TStringArray::GetString(int c, int r) const
{
  // Column 0 is a text column here, although column attributes start at 1; r is a shown row and is
  // mapped through sortOrder_.
  if (c < 0 || c > cols_ || r < 1 || r > rows_)
    return {};
  return std::string(TextAt(Handle(c, sortOrder_[r])));
}

void TStringArray::SetString(int c, int r, std::string_view s)
{
  if (c < 0 || c > cols_ || r < 1 || r > rows_)
    return;
  // Cutting to 255 characters keeps every stored length within kMaxCellBytes and within the two
  // length bytes.
  StoreCell(c, sortOrder_[r], CutToChars(s, kMaxCellChars));
  Changed();
}

// A blank cell reads as 0 and a comma is taken as a decimal point, so " 3,5 " gives 3.5; any other
// unreadable text raises an error naming the cell.
double TStringArray::GetAsNumber(int c, int r) const
{
  const std::string text = GetString(c, r);
  std::string number = Trim(text);
  if (number.empty())
    return 0;
  std::replace(number.begin(), number.end(), ',', '.');
  double value = 0;
  if (!TryStrToFloat(number, value))
    RaiseStringArray("invalid numeric string: [" + IntToStr(c) + "," + IntToStr(r) + "]: " + text);
  return value;
}

std::uint8_t TStringArray::GetRowAttrib(int r) const
{
  if (r < 1 || r > rows_)
    return 0;
  return rowAttribs_[sortOrder_[r]];
}

void TStringArray::SetRowAttrib(int r, std::uint8_t b)
{
  if (r < 1 || r > rows_)
    return;
  std::uint8_t& a = rowAttribs_[sortOrder_[r]];
  // A row going from zero to nonzero is listed, so that while attribRowsKnown_ holds, attribRows_
  // names every row with attributes, possibly more than once.
  if (a == 0 && b != 0)
    NoteAttribRow(sortOrder_[r]);
  a = b;
  Changed();
}

void TStringArray::NoteAttribRow(int physRow)
{
  if (!attribRowsKnown_)
    return;
  // A row set and cleared again and again is listed each time; past the size
  // of the table, a full pass is the cheaper way.
  if (attribRows_.size() >= rowAttribs_.size()) {
    attribRowsKnown_ = false;
    attribRows_.clear();
    return;
  }
  attribRows_.push_back(physRow);
}

// Visits only the listed rows when the list is known, otherwise every physical row, and rebuilds
// the list as the sorted, duplicate-free set of rows whose attributes are still nonzero. With mask
// 0x01, a row holding 0x03 keeps 0x02 and stays listed, while a row holding 0x01 drops out.
// OnChange fires only if some bit was actually cleared.
void TStringArray::ClearRowAttribBits(std::uint8_t mask)
{
  const std::uint8_t keep = static_cast<std::uint8_t>(~mask);
  bool changed = false;
  std::vector<int> still;
  const auto clear = [&](int p) {
    // Rows dropped by a resize may still be listed.
    if (p < 1 || p > allocRows_ || static_cast<std::size_t>(p) >= rowAttribs_.size() || rowAttribs_[p] == 0)
      return;
    changed = changed || (rowAttribs_[p] & mask) != 0;
    rowAttribs_[p] &= keep;
    if (rowAttribs_[p] != 0)
      still.push_back(p);
  };
  if (attribRowsKnown_) {
    for (int p : attribRows_)
      clear(p);
  } else {
    for (int p = 1; p < static_cast<int>(rowAttribs_.size()); ++p)
      clear(p);
  }
  std::sort(still.begin(), still.end());
  still.erase(std::unique(still.begin(), still.end()), still.end());
  attribRows_.swap(still);
  attribRowsKnown_ = true;
  if (changed)
    Changed();
}

// Only columns 1..cols carry attributes; anything else reads as 0.
std::uint8_t TStringArray::GetColAttrib(int c) const
{
  if (c < 1 || c > cols_)
    return 0;
  return colAttribs_[c];
}

void TStringArray::SetColAttrib(int c, std::uint8_t b)
{
  if (c < 1 || c > cols_)
    return;
  colAttribs_[c] = b;
  Changed();
}

int TStringArray::GetSortOrder(int r) const
{
  if (r < 1 || r > rows_)
    return -1;
  return sortOrder_[r];
}

// Does not notify OnChange; once any shown row maps elsewhere, orderIsIdentity_ stays false until
// ResetSortOrder.
void TStringArray::SetSortOrder(int r, int p)
{
  if (r < 1 || r > rows_ || p < 1 || p > rows_)
    return;
  sortOrder_[r] = p;
  orderIsIdentity_ = orderIsIdentity_ && r == p;
}

void TStringArray::SetNrCols(int n) { Resize(n, rows_); }
void TStringArray::SetNrRows(int n) { Resize(cols_, n); }

// An empty fill clears the whole table, attributes and order included; any other fill notifies
// once per cell through SetString.
void TStringArray::Fill(std::string_view s)
{
  if (s.empty()) {
    Clear();
    return;
  }
  for (int c = 0; c <= cols_; ++c)
    for (int r = 1; r <= rows_; ++r)
      SetString(c, r, s);
}

// Keeps the size but abandons all text storage at once: only the first pool remains, written again
// from offset 1. It does not notify OnChange.
void TStringArray::Clear()
{
  std::fill(handles_.begin(), handles_.end(), 0);
  std::fill(rowAttribs_.begin(), rowAttribs_.end(), 0);
  attribRows_.clear();
  attribRowsKnown_ = true;
  std::fill(colAttribs_.begin(), colAttribs_.end(), 0);
  ResetSortOrder();
  pools_.resize(1);
  pools_[0].nextFree = 1;
  ForgetFirstFits();
}

// Column 0 is not examined, and cells of spaces count as empty.
bool TStringArray::RowEmpty(int r) const
{
  for (int c = 1; c <= cols_; ++c)
    if (!OnlyBlanks(GetString(c, r)))
      return false;
  return true;
}

bool TStringArray::ColumnEmpty(int c) const
{
  for (int r = 1; r <= rows_; ++r)
    if (!OnlyBlanks(GetString(c, r)))
      return false;
  return true;
}

// -1 in either column bound selects all columns, but rows need both bounds at -1. Bounds are
// clamped and put in order, then cells are scanned row by row in shown order, left to right, and
// the first hit is returned. Without exact, an empty search text matches the first cell scanned.
bool TStringArray::FindCellWith(std::string_view s, bool caseSensitive, bool exact, int colLow,
                                int colHigh, int rowLow, int rowHigh, int& col, int& row) const
{
  if (colLow == -1 || colHigh == -1) {
    colLow = 0;
    colHigh = cols_;
  }
  if (rowLow == -1 && rowHigh == -1) {
    rowLow = 1;
    rowHigh = rows_;
  }
  colLow = std::clamp(colLow, 0, cols_);
  colHigh = std::clamp(colHigh, 0, cols_);
  rowLow = std::clamp(rowLow, 1, rows_);
  rowHigh = std::clamp(rowHigh, 1, rows_);
  if (colLow > colHigh)
    std::swap(colLow, colHigh);
  if (rowLow > rowHigh)
    std::swap(rowLow, rowHigh);
  const std::string wanted = caseSensitive ? std::string(s) : AnsiLowerCase(s);
  for (int r = rowLow; r <= rowHigh; ++r)
    for (int c = colLow; c <= colHigh; ++c) {
      const std::string text = caseSensitive ? GetString(c, r) : AnsiLowerCase(GetString(c, r));
      if (exact ? text == wanted : text.find(wanted) != std::string::npos) {
        col = c;
        row = r;
        return true;
      }
    }
  return false;
}

bool TStringArray::FindCell(std::string_view s, bool caseSensitive, int colLow, int colHigh,
                            int rowLow, int rowHigh, int& col, int& row) const
{
  return FindCellWith(s, caseSensitive, false, colLow, colHigh, rowLow, rowHigh, col, row);
}

bool TStringArray::FindCellExact(std::string_view s, bool caseSensitive, int colLow, int colHigh,
                                 int rowLow, int rowHigh, int& col, int& row) const
{
  return FindCellWith(s, caseSensitive, true, colLow, colHigh, rowLow, rowHigh, col, row);
}

// A binary search over shown rows that relies on the column being sorted in the given direction by
// the same key. A hit is moved back to the first of an equal run within the range; without a hit,
// row is left at the last row probed.
bool TStringArray::FindCellInSortedColumn(std::string_view s, bool caseSensitive, int rowLow,
                                          int rowHigh, int col, bool ascending, int& row) const
{
  // Lower-cased the way Sort compares, so that the order searched is the order sorted.
  auto key = [&](std::string_view text) {
    return caseSensitive ? std::string(text) : LowerCase(text);
  };
  if (rowLow == -1 && rowHigh == -1) {
    rowLow = 1;
    rowHigh = rows_;
  }
  col = std::clamp(col, 0, cols_);
  int lo = std::clamp(rowLow, 1, rows_);
  int hi = std::clamp(rowHigh, 1, rows_);
  if (lo > hi)
    std::swap(lo, hi);
  const int first = lo;
  const std::string wanted = key(s);
  bool found = false;
  while (!found) {
    const int mid = (lo + hi) / 2;
    row = mid;
    const std::string text = key(GetString(col, mid));
    if (text == wanted) {
      found = true;
      break;
    }
    if (lo >= hi)
      break;
    // Shown rows "a", "b", "c", "d" ascending, searching "bb": mid 2 gives "b", so lo = 3; mid 3
    // gives "c", so hi = 3; lo >= hi ends the search without a hit.
    const bool below = ascending ? wanted < text : wanted > text;
    if (below)
      hi = mid;
    else
      lo = mid + 1;
  }
  if (!found)
    return false;
  while (row > first && key(GetString(col, row - 1)) == wanted)
    --row;
  return true;
}

void TStringArray::ResetSortOrder()
{
  // An order that is the identity already only changes at its end, so that
  // resizing row by row stays linear.
  const std::size_t from = orderIsIdentity_ ? std::min(sortOrder_.size(), static_cast<std::size_t>(rows_) + 1) : 0;
  // Shrinking drops the entries past rows_.
  sortOrder_.resize(static_cast<std::size_t>(rows_) + 1);
  for (std::size_t r = from; r < sortOrder_.size(); ++r)
    sortOrder_[r] = static_cast<int>(r);
  orderIsIdentity_ = true;
}

// Builds new vectors when the width changes or nothing is allocated yet, copies the kept cells and
// attributes physical row by physical row, then swaps everything in. Same width and an existing
// grid grow in place through GrowRows. Either way the shown order becomes the identity again.
bool TStringArray::Reallocate(int columns, int rows)
{
  const std::int64_t allocation = AllocationFor(rows);
  // Every cell must be countable by an int; larger requests would only fail
  // later, or bring the process down where allocation failures are fatal.
  if (allocation > INT_MAX || columns == INT_MAX || allocation * (std::int64_t{columns} + 1) > INT_MAX)
    return false;
  const int allocRows = static_cast<int>(allocation);
  if (columns == cols_ && !handles_.empty())
    return GrowRows(rows, allocRows);
  std::vector<std::uint32_t> handles;
  std::vector<std::uint8_t> rowAttribs, colAttribs;
  std::vector<int> sortOrder;
  try {
    handles.assign(static_cast<std::size_t>(allocRows) * static_cast<std::size_t>(columns + 1), 0);
    rowAttribs.assign(static_cast<std::size_t>(allocRows) + 1, 0);
    colAttribs.assign(static_cast<std::size_t>(columns) + 1, 0);
    // The new order is empty with capacity reserved; after the swap its size is 0, so
    // ResetSortOrder rebuilds it from the start regardless of orderIsIdentity_.
    sortOrder.reserve(static_cast<std::size_t>(rows) + 1);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  // Column 0 is always copied; rows past the old allocation hold nothing to copy.
  const int keepRows = std::min(std::min(rows, rows_), allocRows_);
  const int keepCols = std::min(columns, cols_);
  for (int r = 1; r <= keepRows; ++r) {
    for (int c = 0; c <= keepCols; ++c)
      handles[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(columns + 1) + c] =
          Handle(c, r);
    rowAttribs[r] = rowAttribs_[r];
  }
  for (int c = 1; c <= keepCols && c < static_cast<int>(colAttribs_.size()); ++c)
    colAttribs[c] = colAttribs_[c];
  handles_.swap(handles);
  rowAttribs_.swap(rowAttribs);
  colAttribs_.swap(colAttribs);
  sortOrder_.swap(sortOrder);
  cols_ = columns;
  rows_ = rows;
  allocRows_ = allocRows;
  ResetSortOrder();
  return true;
}

bool TStringArray::GrowRows(int rows, int allocRows)
{
  // In place: the vectors grow by a share of their size, so that adding rows
  // one by one copies every cell only a few times in all.
  const std::size_t width = static_cast<std::size_t>(cols_) + 1;
  try {
    if (sortOrder_.capacity() < static_cast<std::size_t>(rows) + 1)
      sortOrder_.reserve(std::max(static_cast<std::size_t>(rows) + 1, 2 * sortOrder_.capacity()));
    handles_.resize(static_cast<std::size_t>(allocRows) * width, 0);
    try {
      rowAttribs_.resize(static_cast<std::size_t>(allocRows) + 1, 0);
    } catch (...) {
      // Puts handles_ back to the old allocation so it and rowAttribs_ agree again before the
      // failure is reported.
      handles_.resize(static_cast<std::size_t>(allocRows_) * width);
      throw;
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  // Rows allocated before but not in use come back empty, as from a new allocation.
  for (int r = rows_ + 1; r <= std::min(allocRows_, rows); ++r)
    EmptyPhysicalRow(r);
  rows_ = rows;
  allocRows_ = allocRows;
  ResetSortOrder();
  return true;
}

void TStringArray::EmptyPhysicalRow(int physRow)
{
  for (int c = 0; c <= cols_; ++c)
    Handle(c, physRow) = 0;
  rowAttribs_[physRow] = 0;
}

// Sizes below 1 are refused. Within the allocation and at the same width, every row between the
// old and new counts is emptied, so rows that are dropped and later added again come back blank.
// Any change resets a sorted order to the identity.
bool TStringArray::Resize(int columns, int rows)
{
  if (columns == cols_ && rows == rows_)
    return true;
  if (columns < 1 || rows < 1)
    return false;
  if (columns != cols_ || rows > allocRows_) {
    if (!Reallocate(columns, rows))
      return false;
    Changed();
    return true;
  }
  for (int r = std::min(rows, rows_) + 1; r <= std::max(rows, rows_); ++r)
    EmptyPhysicalRow(r);
  rows_ = rows;
  ResetSortOrder();
  Changed();
  return true;
}

// Returns the new last row, or the unchanged count when growing failed.
int TStringArray::AddRow()
{
  Resize(cols_, rows_ + 1);
  return rows_;
}

// The source keeps the same handles, so callers empty or drop it afterwards; otherwise an in-place
// write by StoreCell would show in both rows.
void TStringArray::MovePhysicalRow(int from, int to)
{
  for (int c = 0; c <= cols_; ++c)
    Handle(c, to) = Handle(c, from);
  if (rowAttribs_[to] == 0 && rowAttribs_[from] != 0)
    NoteAttribRow(to);
  rowAttribs_[to] = rowAttribs_[from];
}

// With 3 rows in identity order, inserting at r = 2 gives p = 2: physical rows 3 and 2 move to 4
// and 3, row 2 is emptied, entries >= 2 become [0,1,3,4], and inserting 2 at position 2 gives
// [0,1,2,3,4].
void TStringArray::InsertRow(int r)
{
  if (r < 1 || r > rows_)
    return;
  const int p = sortOrder_[r];
  // The order shown is kept: the resize below resets it.
  std::vector<int> order = sortOrder_;
  if (!Resize(cols_, rows_ + 1))
    return;
  for (int q = rows_; q > p; --q)
    MovePhysicalRow(q - 1, q);
  EmptyPhysicalRow(p);
  for (int i = 1; i < static_cast<int>(order.size()); ++i)
    if (order[i] >= p)
      ++order[i];
  order.insert(order.begin() + r, p);
  sortOrder_ = std::move(order);
  orderIsIdentity_ = false;
}

void TStringArray::RemoveRow(int r)
{
  if (r < 1 || r > rows_)
    return;
  // The table never has fewer than one row, so the last one is only emptied.
  if (rows_ == 1) {
    EmptyPhysicalRow(1);
    Changed();
    return;
  }
  const int p = sortOrder_[r];
  for (int q = p; q < rows_; ++q)
    MovePhysicalRow(q + 1, q);
  std::vector<int> order = sortOrder_;
  order.erase(order.begin() + r);
  for (int& entry : order)
    if (entry > p)
      --entry;
  // The resize resets the order, so the adjusted order is assigned after it.
  Resize(cols_, rows_ - 1);  // shrinking within the allocation cannot fail
  sortOrder_ = std::move(order);
  orderIsIdentity_ = false;
}

// The handler may rewrite the text used as a sort key; the cell itself is untouched.
std::string TStringArray::BeforeSortExchange(const std::string& inString)
{
  if (!OnBeforeSortExchange)
    return inString;
  std::string out = inString;
  OnBeforeSortExchange(this, inString, out);
  return out;
}

std::string TStringArray::SortKey(int c, int r)
{
  return LowerCase(BeforeSortExchange(GetString(c, r)));
}

// Only sortOrder_ is permuted; rows compare by the lower-cased key of col, and by col2 when it is
// at least 1 and the first keys tie. Keys are computed again for each comparison. Progress 0 and
// 100 are reported even for fewer than two rows.
void TStringArray::Sort(int col, int col2, bool ascending)
{
  if (OnPercentDone)
    OnPercentDone(this, 0);
  if (rows_ > 1) {
    auto compare = [&](int r1, int r2) {
      const int order = SortKey(col, r1).compare(SortKey(col, r2));
      if (order != 0 || col2 < 1)
        return order;
      return SortKey(col2, r1).compare(SortKey(col2, r2));
    };
    auto exchange = [&](int a, int b) {
      std::swap(sortOrder_[a], sortOrder_[b]);
      orderIsIdentity_ = false;
    };
    CombSort(rows_, ascending, compare, exchange, [&](int p) {
      if (OnPercentDone)
        OnPercentDone(this, p);
    });
    Changed();
  }
  if (OnPercentDone)
    OnPercentDone(this, 100);
}

void TStringArray::UnSort()
{
  ResetSortOrder();
  Changed();
}

// Rewrites the grid so that physical row r holds what shown row r showed, then resets the order to
// the identity. OnChange is not notified, since nothing shown changes.
void TStringArray::CommitSorting()
{
  std::vector<std::uint32_t> handles(handles_.size(), 0);
  std::vector<std::uint8_t> rowAttribs(rowAttribs_.size(), 0);
  std::vector<bool> taken(static_cast<std::size_t>(rows_) + 1, false);
  auto target = [&](int c, int r) -> std::uint32_t& { return handles[Slot(c, r)]; };
  for (int r = 1; r <= rows_; ++r) {
    const int p = sortOrder_[r];
    // SetSortOrder does not check for a permutation; a row shown twice gets
    // a copy of its texts, so that the two cells never share storage.
    for (int c = 0; c <= cols_; ++c) {
      const std::uint32_t handle = Handle(c, p);
      target(c, r) = taken[p] && handle != 0 ? Store(TextAt(handle)) : handle;
    }
    rowAttribs[r] = rowAttribs_[p];
    taken[p] = true;
  }
  handles_.swap(handles);
  rowAttribs_.swap(rowAttribs);
  // The rows moved: where the attributes are is no longer known.
  attribRows_.clear();
  attribRowsKnown_ = false;
  ResetSortOrder();
}

// Each pool is rebuilt from the cells in rows 1..rows_ whose handles point into it, copied column
// by column. Since only stored lengths are copied, room lost to shortened and replaced texts is
// regained, and the first-fit hints are dropped because pools have room again. The swapped-out
// buffer is reused for the next pool.
void TStringArray::GarbageCollection()
{
  std::vector<char> fresh(kPoolSize, 0);
  for (std::size_t i = 0; i < pools_.size(); ++i) {
    const int poolNumber = static_cast<int>(i) + 1;
    int next = 1;
    for (int c = 0; c <= cols_; ++c)
      for (int r = 1; r <= rows_; ++r) {
        std::uint32_t& handle = Handle(c, r);
        if (handle == 0 || PoolOf(handle) != poolNumber)
          continue;
        const std::string_view text = TextAt(handle);
        // The length prefix sits two bytes before the text and moves with it.
        const char* from = text.data() - kLengthBytes;
        std::copy(from, from + kLengthBytes + text.size(), fresh.data() + next - 1);
        handle = MakeHandle(poolNumber, next);
        next += static_cast<int>(text.size()) + kLengthBytes;
      }
    pools_[i].bytes.swap(fresh);
    pools_[i].nextFree = next;
  }
  ForgetFirstFits();
}

void TStringArray::Changed()
{
  if (OnChange)
    OnChange(this);
}

// Cells are written in shown order under their shown row numbers, so a sorted order is saved as
// physical order; empty cells and attributes are not written.
void TStringArray::WriteToOpenXMLFile(TextFile& f, bool createHeader, std::string_view dataID) const
{
  WriteXMLStateHeader(f, createHeader, "", "TStringArray", "strarray", "1.0", dataID);
  f.WriteLn("  <numcols>" + IntToStr(cols_) + "</numcols>");
  f.WriteLn("  <numrows>" + IntToStr(rows_) + "</numrows>");
  for (int r = 1; r <= rows_; ++r)
    for (int c = 0; c <= cols_; ++c) {
      const std::string text = GetString(c, r);
      if (!text.empty())
        f.WriteLn("  <cell col=" + IntToStr(c) + " row=" + IntToStr(r) + ">" + EscapeXMLText(text) +
                  "</cell>");
    }
  f.WriteLn("</strarray>");
}

// A failed root search, an unknown tag or a refused size returns false and leaves this table as it
// was. Cells outside the current size are ignored by SetString. Event handlers stay with this
// table, since only the data members are swapped.
bool TStringArray::ReadFromOpenXMLFile(TextFile& f, std::string_view dataID)
{
  if (!FindXMLStateRoot(f, "strarray", dataID))
    return false;
  // Read into a table of its own that replaces this one only when whole.
  TStringArray loaded(nullptr);
  // The copy allocates rows in the same steps as this table.
  loaded.allocRowsBy_ = allocRowsBy_;
  int columns = cols_, rows = rows_;
  // The size is only a number in the file, and empty cells are not written:
  // no more cells than a report list can use are taken on its word.
  auto resize = [&]() {
    // 4095 columns and 4096 rows make 4096 * 4096 = 2^24 cells, just at the limit.
    if ((static_cast<std::int64_t>(columns) + 1) * rows > kMaxXMLCells)
      return false;
    loaded.Resize(columns, rows);
    // Resize refuses sizes below 1, so reading the size back replaces a refused value with the
    // size in effect.
    columns = loaded.cols_;
    rows = loaded.rows_;
    return true;
  };
  if (!resize())
    return false;
  std::string attributes, contents;
  while (true) {
    const int tag = ReadNextTagInTextFile(f, kStrArrayTags, attributes, contents);
    switch (tag) {
    case saNumCols:
      // An unreadable number keeps the previous value.
      columns = StrToIntDef(Trim(contents), columns);
      if (!resize())
        return false;
      break;
    case saNumRows:
      rows = StrToIntDef(Trim(contents), rows);
      if (!resize())
        return false;
      break;
    case saCell:
      loaded.SetString(StrToIntDef(ScanForXMLAttrib(attributes, "col"), -1),
                       StrToIntDef(ScanForXMLAttrib(attributes, "row"), -1), ResolveXMLEntities(contents));
      break;
    case saEnd:
      std::swap(cols_, loaded.cols_);
      std::swap(rows_, loaded.rows_);
      std::swap(allocRows_, loaded.allocRows_);
      handles_.swap(loaded.handles_);
      rowAttribs_.swap(loaded.rowAttribs_);
      attribRows_.swap(loaded.attribRows_);
      std::swap(attribRowsKnown_, loaded.attribRowsKnown_);
      colAttribs_.swap(loaded.colAttribs_);
      sortOrder_.swap(loaded.sortOrder_);
      std::swap(orderIsIdentity_, loaded.orderIsIdentity_);
      pools_.swap(loaded.pools_);
      firstFit_.swap(loaded.firstFit_);
      Changed();
      return true;
    default:
      return false;
    }
  }
}

void TStringArray::SaveAsXMLFile(const std::string& fileName, std::string_view dataID) const
{
  TextFile f(fileName);
  f.Rewrite();
  WriteToOpenXMLFile(f, true, dataID);
  f.Close();
}

// Only an open failure reported as EInOutError gives false; errors while reading propagate.
bool TStringArray::LoadFromXMLFile(const std::string& fileName, std::string_view dataID)
{
  TextFile f(fileName);
  try {
    f.Reset();
  } catch (const EInOutError&) {
    return false;
  }
  return ReadFromOpenXMLFile(f, dataID);
}

}  // namespace vrk

/*
 * Tests TStringArray, a table of texts with columns 0 to NrOfColumns and rows 1 to NrOfRows. Its
 * cells hold handles into numbered text pools, rows are shown through a sort-order permutation,
 * and each row and column carries an attribute byte. A friend probe reads the pool count, pool
 * fill, cell handles and allocated rows, so tests can check storage directly. The tests cover cell
 * bounds, storage reuse, cutting of long and malformed UTF-8, resizing, sorting, searching, row
 * insertion and XML save and load, and many count how often OnChange fires.
 */
#include "base/dstruct.h"

#include "platform/fileutils.h"
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <climits>
#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

namespace vrk {

// Reads the pool bookkeeping that the public interface hides.
struct TStringArrayProbe {
  static int PoolCount(const TStringArray& a) { return static_cast<int>(a.pools_.size()); }
  // Pools are numbered from 1, so pool n lives at index n - 1.
  static int NextFree(const TStringArray& a, int pool) { return a.pools_[pool - 1].nextFree; }
  static std::uint32_t CellHandle(const TStringArray& a, int c, int r)
  {
    // Maps the shown row r through sortOrder_ to the stored row, so the handle is that of the text
    // GetString(c, r) returns.
    return a.Handle(c, a.sortOrder_[r]);
  }
  static int AllocatedRows(const TStringArray& a) { return a.allocRows_; }
};

namespace {

using Probe = TStringArrayProbe;

std::vector<std::string> Column(const TStringArray& a, int c)
{
  // Collects a column in the shown row order.
  std::vector<std::string> out;
  for (int r = 1; r <= a.NrOfRows(); ++r)
    out.push_back(a.GetString(c, r));
  return out;
}

void SetColumn(TStringArray& a, int c, const std::vector<std::string>& texts)
{
  // Grows the column count only when needed, but sets the row count to exactly the number of
  // texts.
  a.Resize(std::max(a.NrOfColumns(), c), static_cast<int>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i)
    a.SetString(c, static_cast<int>(i) + 1, texts[i]);
}

std::string TempName(const char* stem)
{
  return std::string(testing::TempDir()) + stem + std::to_string(::getpid());
}

TEST(StringArray, NewTableIsOneByOneAndIgnoresCellsOutside)
{
  // A new table is 1 by 1 with 10 rows allocated, the default allocation step.
  TStringArray a(nullptr);
  int changes = 0;
  a.OnChange = [&](TObject*) { ++changes; };
  EXPECT_EQ(a.NrOfColumns(), 1);
  EXPECT_EQ(a.NrOfRows(), 1);
  EXPECT_EQ(a.AllocRowsBy(), 10);
  EXPECT_EQ(Probe::AllocatedRows(a), 10);
  EXPECT_EQ(a.GetString(0, 1), "");
  EXPECT_EQ(a.GetString(1, 1), "");
  // Column 2, row 0 and column -1 are all outside the table, so these writes are ignored and raise
  // no OnChange.
  a.SetString(2, 1, "x");
  a.SetString(1, 0, "x");
  a.SetString(-1, 1, "x");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(a.GetString(2, 1), "");
  // Out-of-range getters give -1 for the sort order and 0 for attributes.
  EXPECT_EQ(a.GetSortOrder(1), 1);
  EXPECT_EQ(a.GetSortOrder(2), -1);
  EXPECT_EQ(a.GetRowAttrib(5), 0);
  EXPECT_EQ(a.GetColAttrib(0), 0);
  // Column 0 is a real column next to column 1 and stores texts like any other.
  a.SetString(0, 1, "zero");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(a.GetString(0, 1), "zero");
}

TEST(StringArray, StorageIsReusedWhenLongEnoughAndCompactedByGarbageCollection)
{
  TStringArray a(nullptr);
  a.SetString(1, 1, "abc");
  const std::uint32_t first = Probe::CellHandle(a, 1, 1);
  // The handle keeps the pool in its high 16 bits and the offset in its low bits; the first text
  // goes to pool 1 at offset 1.
  EXPECT_EQ(first, (1u << 16) | 1u);
  // A shorter text reuses the slot of the longer one, while the longer "abcd" needs a new slot.
  a.SetString(1, 1, "ab");
  EXPECT_EQ(Probe::CellHandle(a, 1, 1), first);
  EXPECT_EQ(a.GetString(1, 1), "ab");
  a.SetString(1, 1, "abcd");
  EXPECT_NE(Probe::CellHandle(a, 1, 1), first);
  EXPECT_EQ(a.GetString(1, 1), "abcd");
  a.SetString(0, 1, "xyz");
  // The fill mark still counts the dead slot of "abc".
  const int garbage = Probe::NextFree(a, 1);
  a.GarbageCollection();
  // Each live text takes its length prefix and its bytes.
  EXPECT_LT(Probe::NextFree(a, 1), garbage);
  // Offsets start at 1, so after "abcd" and "xyz" the next free byte is 1 + 6 + 5 = 12.
  EXPECT_EQ(Probe::NextFree(a, 1), 1 + (2 + 4) + (2 + 3));
  EXPECT_EQ(a.GetString(1, 1), "abcd");
  EXPECT_EQ(a.GetString(0, 1), "xyz");
}

TEST(StringArray, TextsSpillIntoNewPoolsAndClearKeepsOne)
{
  TStringArray a(nullptr);
  // 800 cells (columns 0 to 3 by 200 rows) of about 253 bytes each need more than three pools.
  a.Resize(3, 200);
  const std::string text(250, 'q');
  for (int r = 1; r <= 200; ++r)
    for (int c = 0; c <= 3; ++c)
      a.SetString(c, r, text + std::to_string(r));
  EXPECT_GT(Probe::PoolCount(a), 3);
  for (int r : {1, 77, 200})
    EXPECT_EQ(a.GetString(2, r), text + std::to_string(r));
  // Clear empties all texts and returns to one empty pool but keeps the table's size.
  a.Clear();
  EXPECT_EQ(Probe::PoolCount(a), 1);
  EXPECT_EQ(Probe::NextFree(a, 1), 1);
  EXPECT_EQ(a.GetString(2, 77), "");
  EXPECT_EQ(a.NrOfRows(), 200);
}

TEST(StringArray, LongTextsAreCutAtTwoHundredFiftyFiveCharacters)
{
  TStringArray a(nullptr);
  // The limit counts characters, not bytes: 255 one-byte characters stay.
  a.SetString(1, 1, std::string(300, 'a'));
  EXPECT_EQ(a.GetString(1, 1), std::string(255, 'a'));
  std::string umlauts;
  for (int i = 0; i < 300; ++i)
    umlauts += "\xC3\xA4";  // a-umlaut, two bytes
  a.SetString(1, 1, umlauts);
  // 255 two-byte characters are 510 bytes.
  EXPECT_EQ(a.GetString(1, 1), umlauts.substr(0, 510));

  // Malformed UTF-8: a byte that begins no whole sequence is one character,
  // so that no text outgrows the pool it is stored in.
  const std::string strays = "a" + std::string(40000, '\x80');
  const std::string cutLeads = std::string(100, 'x') + std::string(300, '\xE2') + "\x82";
  // Each stray or cut byte counts as one character, so the first three inputs keep 255 bytes. The
  // last keeps one whole three-byte sequence plus 254 strays, 258 bytes in all.
  const std::vector<std::pair<std::string, std::string>> malformed = {
      {strays, strays.substr(0, 255)},
      {std::string(300, '\xFF'), std::string(255, '\xFF')},
      {cutLeads, cutLeads.substr(0, 255)},
      {std::string("\xE2\x82\xAC") + std::string(600, '\xBF'), std::string("\xE2\x82\xAC") + std::string(254, '\xBF')},
  };
  for (std::size_t i = 0; i < malformed.size(); ++i) {
    a.SetString(1, 1, malformed[i].first);
    EXPECT_EQ(a.GetString(1, 1), malformed[i].second) << i;
  }
  a.Resize(1, 300);
  // 300 cells, each given 40001 bytes of input, must all be cut to 255 bytes to fit into the
  // pools.
  for (int r = 1; r <= 300; ++r)
    a.SetString(1, r, strays);
  EXPECT_EQ(a.GetString(1, 300), strays.substr(0, 255));
  // CutToChars counts a trailing lone lead byte as a character of its own: a count of 2 keeps it,
  // a count of 1 keeps only the first two-byte character, and 0 gives an empty text.
  EXPECT_EQ(CutToChars("\xC3\xA4\xC3", 2), "\xC3\xA4\xC3");
  EXPECT_EQ(CutToChars("\xC3\xA4\xC3", 1), "\xC3\xA4");
  EXPECT_EQ(CutToChars("abc", 0), "");
}

TEST(StringArray, GetAsNumber)
{
  TStringArray a(nullptr);
  a.Resize(2, 3);
  a.SetString(1, 1, " 1,5 ");
  a.SetString(1, 2, "abc");
  a.SetString(2, 1, "-2.5E3");
  // Blanks around the text and a comma as the decimal mark are accepted, and an empty cell reads
  // as 0.
  EXPECT_DOUBLE_EQ(a.GetAsNumber(1, 1), 1.5);
  EXPECT_DOUBLE_EQ(a.GetAsNumber(2, 1), -2500);
  EXPECT_DOUBLE_EQ(a.GetAsNumber(1, 3), 0);
  try {
    a.GetAsNumber(1, 2);
    FAIL() << "no exception";
  } catch (const EVRKDStructError& e) {
    // A text that is not a number throws, and the message names the column, the row and the text.
    EXPECT_EQ(e.Message(), "Class TStringArray: invalid numeric string: [1,2]: abc");
  }
}

TEST(StringArray, AttributesAndTheirBounds)
{
  TStringArray a(nullptr);
  a.Resize(3, 4);
  int changes = 0;
  a.OnChange = [&](TObject*) { ++changes; };
  // In this 3 by 4 table, row 5 and columns 0 and 4 are out of range, so only two of the five
  // calls change anything and fire OnChange.
  a.SetRowAttrib(2, 7);
  a.SetRowAttrib(5, 9);
  a.SetColAttrib(3, 4);
  a.SetColAttrib(0, 9);
  a.SetColAttrib(4, 9);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(a.GetRowAttrib(2), 7);
  EXPECT_EQ(a.GetColAttrib(3), 4);
  EXPECT_EQ(a.GetColAttrib(0), 0);
  // Clear resets row and column attributes as well.
  a.Clear();
  EXPECT_EQ(a.GetRowAttrib(2), 0);
  EXPECT_EQ(a.GetColAttrib(3), 0);
}

// Whatever moved the attributes since they were set, clearing a bit reaches
// every row that has it and leaves the other bits as they were.
TEST(StringArray, ClearingAnAttributeBitReachesEveryRowAfterRowsMove)
{
  struct Case {
    const char* name;
    std::function<void(TStringArray&)> move;
    int kept;  // rows left with the other bit
  };
  // Every row gets its own text so sorting moves rows. Rows 1, 3, 7 and 12 carry both bits and row
  // 9 only the high bit. Removing row 1 leaves 3 rows with the low bit, and shrinking to 5 rows
  // drops rows 7 and 12, leaving 2.
  const Case cases[] = {
      {"nothing moved", [](TStringArray&) {}, 4},
      {"sorted", [](TStringArray& a) { a.Sort(1, 0, false); }, 4},
      {"sorted and committed",
       [](TStringArray& a) {
         a.Sort(1, 0, false);
         a.CommitSorting();
       },
       4},
      {"row inserted", [](TStringArray& a) { a.InsertRow(2); }, 4},
      {"row removed", [](TStringArray& a) { a.RemoveRow(1); }, 3},
      {"shrunk and grown", [](TStringArray& a) {
         a.SetNrRows(5);
         a.SetNrRows(40);
       },
       2},
      {"columns added", [](TStringArray& a) { a.SetNrCols(3); }, 4},
      {"set and cleared often", [](TStringArray& a) {
         for (int i = 0; i < 50; ++i) {
           a.SetRowAttrib(3, 0);
           a.SetRowAttrib(3, 0x81);
         }
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringArray a(nullptr);
    a.Resize(1, 12);
    for (int r = 1; r <= 12; ++r)
      a.SetString(1, r, std::string(1, static_cast<char>('a' + r)));
    for (int r : {1, 3, 7, 12})
      a.SetRowAttrib(r, 0x81);
    a.SetRowAttrib(9, 0x80);
    c.move(a);
    int changes = 0;
    a.OnChange = [&](TObject*) { ++changes; };
    a.ClearRowAttribBits(0x80);
    // One call that clears bits raises exactly one OnChange.
    EXPECT_EQ(changes, 1);
    int low = 0;
    for (int r = 1; r <= a.NrOfRows(); ++r) {
      EXPECT_EQ(a.GetRowAttrib(r) & 0x80, 0) << r;
      low += a.GetRowAttrib(r) & 0x01;
    }
    EXPECT_EQ(low, c.kept);
    // Marked again after the pass, a row is found again.
    a.SetRowAttrib(2, 0x80);
    a.ClearRowAttribBits(0x80);
    EXPECT_EQ(a.GetRowAttrib(2), 0);
    a.ClearRowAttribBits(0x80);
    EXPECT_EQ(changes, 3);  // the mark, its clearing; nothing left to clear, nothing announced
  }
}

TEST(StringArray, Resize)
{
  struct Case {
    const char* name;
    int columns, rows;
    bool result;
    int allocated;
  };
  // The allocation rounds rows up to a multiple of 10, so 25 rows allocate 30 and 20 allocate 20.
  // Zero columns or rows, or sizes beyond the integer range, are refused and leave the 1 by 1
  // table with 10 rows allocated.
  const Case cases[] = {
      {"more rows than allocated", 3, 25, true, 30},
      {"exact multiple", 1, 20, true, 20},
      {"no columns", 0, 5, false, 10},
      {"no rows", 2, 0, false, 10},
      {"same size", 1, 1, true, 10},
      {"allocation beyond the integer range", 1, INT_MAX, false, 10},
      {"columns beyond the integer range", INT_MAX, 1, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringArray a(nullptr);
    EXPECT_EQ(a.Resize(c.columns, c.rows), c.result);
    EXPECT_EQ(Probe::AllocatedRows(a), c.allocated);
    if (c.result) {
      EXPECT_EQ(a.NrOfColumns(), c.columns);
      EXPECT_EQ(a.NrOfRows(), c.rows);
    } else {
      EXPECT_EQ(a.NrOfColumns(), 1);
      EXPECT_EQ(a.NrOfRows(), 1);
    }
  }
}

TEST(StringArray, ResizeKeepsCellsAndEmptiesRowsThatComeBack)
{
  TStringArray a(nullptr);
  a.Resize(2, 5);
  for (int r = 1; r <= 5; ++r)
    a.SetString(2, r, "r" + std::to_string(r));
  a.SetRowAttrib(5, 3);
  a.SetColAttrib(2, 8);
  // Rows cut off and brought back within the allocation come back empty, with attribute 0.
  a.SetNrRows(3);
  a.SetNrRows(5);  // within the allocation
  EXPECT_EQ(Column(a, 2), (std::vector<std::string>{"r1", "r2", "r3", "", ""}));
  EXPECT_EQ(a.GetRowAttrib(5), 0);
  a.SetNrCols(4);  // reallocated
  EXPECT_EQ(Column(a, 2), (std::vector<std::string>{"r1", "r2", "r3", "", ""}));
  EXPECT_EQ(a.GetColAttrib(2), 8);
  // Dropping to one column removes column 2's texts.
  a.SetNrCols(1);
  EXPECT_EQ(a.GetString(2, 1), "");
  // AddRow returns the number of the new row: 6 after 5.
  EXPECT_EQ(a.AddRow(), 6);
}

TEST(StringArray, RowsBeyondTheAllocationKeepCellsAndResetTheOrder)
{
  TStringArray a(nullptr);
  a.Resize(2, 8);
  for (int r = 1; r <= 8; ++r) {
    a.SetString(2, r, "r" + std::to_string(r));
    a.SetRowAttrib(r, static_cast<std::uint8_t>(r));
  }
  a.SetNrRows(4);
  // Over 4 rows, a descending sort shows r4 first.
  a.Sort(2, 0, false);
  ASSERT_EQ(a.GetString(2, 1), "r4");
  // Growing past the allocation keeps the four cells in stored order, not sorted order, resets the
  // order to identity, and clears the attributes of rows 5 to 8.
  a.Resize(2, 25);  // beyond the allocation of 10
  EXPECT_EQ(Probe::AllocatedRows(a), 30);
  std::vector<std::string> wanted = {"r1", "r2", "r3", "r4"};
  wanted.resize(25);
  EXPECT_EQ(Column(a, 2), wanted);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(a.GetSortOrder(r), r) << r;
    EXPECT_EQ(a.GetRowAttrib(r), r <= 4 ? r : 0) << r;
  }
  // Any order set by hand, by a sort or by a row inserted, is the identity after a resize.
  a.SetSortOrder(2, 3);
  a.SetSortOrder(3, 2);
  a.SetNrRows(26);
  a.Sort(2, 0, false);
  a.AddRow();
  a.InsertRow(1);
  // 40 is more than the 30 allocated rows, so this resize is the one that resets the order.
  a.SetNrRows(40);
  for (int r = 1; r <= 40; ++r)
    EXPECT_EQ(a.GetSortOrder(r), r) << r;
}

TEST(StringArray, TextsGoToTheFirstPoolWithRoom)
{
  // The pool number is the high 16 bits of a cell's handle.
  auto pool = [](const TStringArray& a, int c, int r) { return static_cast<int>(Probe::CellHandle(a, c, r) >> 16); };
  // Texts of 4-byte characters: 250 of them take 1000 bytes.
  auto wide = [](int chars, const char* c) {
    std::string s;
    for (int i = 0; i < chars; ++i)
      s += std::string("\xF0\x9F\x98") + c;
    return s;
  };
  TStringArray a(nullptr);
  a.Resize(1, 100);
  for (int r = 1; r <= 64; ++r)
    a.SetString(1, r, wide(250, "\x80"));  // 32 texts fill a pool to 703 free bytes
  ASSERT_EQ(pool(a, 1, 64), 2);
  // A 1000-byte text does not fit into the 703 bytes left in pools 1 and 2, so it starts pool 3.
  a.SetString(1, 65, wide(250, "\x80"));
  EXPECT_EQ(pool(a, 1, 65), 3);
  // 600 bytes fit into pool 1's 703 free bytes.
  a.SetString(0, 1, wide(150, "\x81"));
  EXPECT_EQ(pool(a, 0, 1), 1);
  // Pool 1 is now nearly full, so the next 600 bytes go to pool 2.
  a.SetString(0, 2, wide(150, "\x81"));
  EXPECT_EQ(pool(a, 0, 2), 2);
  // A one-byte text still fits into pool 1.
  a.SetString(0, 3, "z");
  EXPECT_EQ(pool(a, 0, 3), 1);
  // Compacting makes room in the first pools again.
  for (int r = 1; r <= 10; ++r)
    a.SetString(1, r, "");
  // Emptying ten large texts and compacting frees enough room in pool 1 for another 1000-byte
  // text.
  a.GarbageCollection();
  a.SetString(0, 4, wide(250, "\x82"));
  EXPECT_EQ(pool(a, 0, 4), 1);
  a.Clear();
  a.SetString(1, 1, wide(250, "\x83"));
  EXPECT_EQ(pool(a, 1, 1), 1);
  EXPECT_EQ(a.GetString(1, 1), wide(250, "\x83"));
}

TEST(StringArray, AllocationStepBelowOneStillAllocates)
{
  TStringArray a(nullptr);
  // A step of 0 is kept as given, yet Resize still allocates exactly the 17 rows asked for.
  a.SetAllocRowsBy(0);
  EXPECT_EQ(a.AllocRowsBy(), 0);
  EXPECT_TRUE(a.Resize(2, 17));
  EXPECT_EQ(Probe::AllocatedRows(a), 17);
  a.SetString(2, 17, "last");
  EXPECT_EQ(a.GetString(2, 17), "last");
}

TEST(StringArray, FillAndEmptiness)
{
  TStringArray a(nullptr);
  a.Resize(2, 3);
  // Fill writes to column 0 as well.
  a.Fill("x");
  EXPECT_EQ(a.GetString(0, 3), "x");
  EXPECT_FALSE(a.RowEmpty(2));
  a.Fill("");
  EXPECT_EQ(a.GetString(2, 2), "");
  a.SetString(0, 2, "only column zero");
  // A text of blanks counts as empty.
  a.SetString(1, 3, "   ");
  EXPECT_TRUE(a.RowEmpty(2));  // column 0 does not count for rows
  EXPECT_TRUE(a.RowEmpty(3));
  EXPECT_TRUE(a.ColumnEmpty(1));
  EXPECT_FALSE(a.ColumnEmpty(0));
}

TEST(StringArray, Sort)
{
  struct Case {
    const char* name;
    std::vector<std::string> primary, tie;
    int col2;
    bool ascending;
    std::vector<std::string> expected;  // primary + tie texts in the order shown
  };
  // Comparison ignores case. col2 names the column that breaks ties, and 0 means none; in that
  // last case the two x rows keep their stored order.
  const Case cases[] = {
      {"ascending ignores case", {"b", "A", "c"}, {"", "", ""}, 0, true, {"A", "b", "c"}},
      {"descending", {"b", "A", "c"}, {"", "", ""}, 0, false, {"c", "b", "A"}},
      {"tie column decides", {"x", "a", "x", "a"}, {"2", "9", "1", "3"}, 2, true,
       {"a3", "a9", "x1", "x2"}},
      {"no tie column with col2 = 0", {"x", "a", "x"}, {"2", "9", "1"}, 0, true,
       {"a9", "x2", "x1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringArray a(nullptr);
    a.Resize(2, static_cast<int>(c.primary.size()));
    for (std::size_t i = 0; i < c.primary.size(); ++i) {
      a.SetString(1, static_cast<int>(i) + 1, c.primary[i]);
      a.SetString(2, static_cast<int>(i) + 1, c.tie[i]);
      a.SetString(0, static_cast<int>(i) + 1, c.tie[i]);  // column 0 holds texts like any other
    }
    a.Sort(1, c.col2, c.ascending);
    std::vector<std::string> shown;
    for (int r = 1; r <= a.NrOfRows(); ++r)
      shown.push_back(a.GetString(1, r) + a.GetString(2, r));
    EXPECT_EQ(shown, c.expected);
  }
}

TEST(StringArray, SortReportsProgressAndMovesOnlyThePermutation)
{
  TStringArray a(nullptr);
  const int n = 50;
  a.Resize(1, n);
  // The texts run from 999 down to 950, so an ascending sort reverses the rows.
  for (int r = 1; r <= n; ++r)
    a.SetString(1, r, std::to_string(1000 - r));
  a.SetRowAttrib(1, 5);
  std::vector<int> percents;
  int changes = 0;
  a.OnPercentDone = [&](TObject*, int p) { percents.push_back(p); };
  a.OnChange = [&](TObject*) { ++changes; };
  const std::uint32_t handleOfFirst = Probe::CellHandle(a, 1, 1);
  a.Sort(1, 0, true);
  ASSERT_GE(percents.size(), 3u);
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  for (std::size_t i = 1; i < percents.size(); ++i) {
    EXPECT_GE(percents[i], percents[i - 1]);
    EXPECT_LE(percents[i], 100);
  }
  // The sort raises one OnChange, moves only the permutation, and leaves cell handles and
  // attributes with their stored rows.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(a.GetString(1, 1), "950");
  EXPECT_EQ(a.GetSortOrder(1), n);
  EXPECT_EQ(a.GetRowAttrib(n), 5);  // the attribute follows its row
  EXPECT_EQ(Probe::CellHandle(a, 1, n), handleOfFirst);

  // CommitSorting rewrites storage into the shown order, so the order becomes the identity and
  // UnSort has nothing to undo.
  a.CommitSorting();
  EXPECT_EQ(a.GetSortOrder(1), 1);
  EXPECT_EQ(a.GetString(1, 1), "950");
  EXPECT_EQ(a.GetRowAttrib(n), 5);
  a.UnSort();
  EXPECT_EQ(a.GetString(1, 1), "950");  // committed
}

TEST(StringArray, SortOfOneRowOnlyReportsProgress)
{
  TStringArray a(nullptr);
  std::vector<int> percents;
  int changes = 0;
  a.OnPercentDone = [&](TObject*, int p) { percents.push_back(p); };
  a.OnChange = [&](TObject*) { ++changes; };
  // A single row still reports 0 and 100 percent, but nothing changes and no OnChange is raised.
  a.Sort(1, 0, true);
  EXPECT_EQ(percents, (std::vector<int>{0, 100}));
  EXPECT_EQ(changes, 0);
}

TEST(StringArray, SortSeesTextsThroughTheExchangeHook)
{
  TStringArray a(nullptr);
  SetColumn(a, 1, {"10", "9", "100"});
  // The hook changes each text before comparison; padding to five digits makes text order match
  // number order.
  a.OnBeforeSortExchange = [](TObject*, const std::string& in, std::string& out) {
    out = std::string(5 - in.size(), '0') + in;  // compare as numbers
  };
  a.Sort(1, 0, true);
  EXPECT_EQ(Column(a, 1), (std::vector<std::string>{"9", "10", "100"}));
  EXPECT_EQ(a.BeforeSortExchange("7"), "00007");
}

TEST(StringArray, CommitSortingCopiesARowShownTwice)
{
  TStringArray a(nullptr);
  SetColumn(a, 1, {"one", "two"});
  // Shown row 2 now shows stored row 1. Row 3 is out of range, so that call is ignored.
  a.SetSortOrder(2, 1);
  a.SetSortOrder(3, 1);  // out of range, ignored
  EXPECT_EQ(a.GetSortOrder(2), 1);
  // Commit gives each of the two rows its own copy of the text, rather than two cells with one
  // handle.
  a.CommitSorting();
  EXPECT_EQ(Column(a, 1), (std::vector<std::string>{"one", "one"}));
  a.SetString(1, 2, "new");  // fits in place; must not change row 1
  EXPECT_EQ(Column(a, 1), (std::vector<std::string>{"one", "new"}));
}

TEST(StringArray, FindCell)
{
  TStringArray a(nullptr);
  a.Resize(3, 3);
  a.SetString(0, 1, "Alpha");
  a.SetString(2, 2, "beta gamma");
  a.SetString(3, 2, "Gamma");
  a.SetString(1, 3, "gamma");
  struct Case {
    const char* name;
    const char* text;
    bool exact, caseSensitive;
    int colLow, colHigh, rowLow, rowHigh;
    bool found;
    int col, row;
  };
  // A row is searched across its columns before the next row, so row 2's match wins over row 3's.
  // Column 0 is searched, bounds may come in either order and are clamped, and a failed search
  // leaves col and row at -7.
  const Case cases[] = {
      {"contained, any case, all cells", "GAMMA", false, false, -1, 0, -1, -1, true, 2, 2},
      {"exact, any case", "GAMMA", true, false, -1, -1, -1, -1, true, 3, 2},
      {"exact, case sensitive", "gamma", true, true, -1, -1, -1, -1, true, 1, 3},
      {"column zero searched", "alp", false, false, -1, -1, -1, -1, true, 0, 1},
      {"bounds in either order", "gamma", true, false, 3, 1, 3, 2, true, 3, 2},
      {"bounds clamped", "gamma", true, true, -5, 99, 0, 99, true, 1, 3},
      {"not in range", "alpha", false, false, 1, 3, -1, -1, false, -7, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int col = -7, row = -7;
    const bool found = c.exact ? a.FindCellExact(c.text, c.caseSensitive, c.colLow, c.colHigh,
                                                 c.rowLow, c.rowHigh, col, row)
                               : a.FindCell(c.text, c.caseSensitive, c.colLow, c.colHigh,
                                            c.rowLow, c.rowHigh, col, row);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(col, c.col);
    EXPECT_EQ(row, c.row);
  }
}

TEST(StringArray, FindCellInSortedColumn)
{
  TStringArray a(nullptr);
  SetColumn(a, 1, {"b", "A", "c", "d", "b", "e"});
  a.Sort(1, 0, true);  // A b b c d e
  struct Case {
    const char* name;
    const char* text;
    int rowLow, rowHigh;
    bool ascending, found;
    int row;
  };
  // The search runs over the shown order and returns the first of equal rows. For absent text only
  // the false result is checked.
  const Case cases[] = {
      {"first of equal rows", "B", -1, -1, true, true, 2},
      {"last row", "e", -1, -1, true, true, 6},
      {"first row", "a", -1, -1, true, true, 1},
      {"range of one row", "d", 5, 5, true, true, 5},
      {"bounds reversed", "c", 6, 3, true, true, 4},
      {"absent", "bb", -1, -1, true, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int row = -1;
    EXPECT_EQ(a.FindCellInSortedColumn(c.text, false, c.rowLow, c.rowHigh, 1, c.ascending, row),
              c.found);
    if (c.found) {
      EXPECT_EQ(row, c.row);
    }
  }
  a.Sort(1, 0, false);  // e d c b b A
  int row = 0;
  // A descending column needs ascending = false. A case-sensitive search finds "A" but not "a".
  EXPECT_TRUE(a.FindCellInSortedColumn("b", false, -1, -1, 1, false, row));
  EXPECT_EQ(row, 4);
  EXPECT_TRUE(a.FindCellInSortedColumn("A", true, -1, -1, 1, false, row));
  EXPECT_EQ(row, 6);
  EXPECT_FALSE(a.FindCellInSortedColumn("a", true, -1, -1, 1, false, row));
}

TEST(StringArray, InsertAndRemoveRowsOfAnUnsortedTable)
{
  TStringArray a(nullptr);
  SetColumn(a, 1, {"a", "b", "c"});
  a.SetRowAttrib(2, 9);
  // Rows from 2 onward move down, and the attribute moves with its row; the inserted row is empty
  // with attribute 0.
  a.InsertRow(2);
  EXPECT_EQ(Column(a, 1), (std::vector<std::string>{"a", "", "b", "c"}));
  EXPECT_EQ(a.GetRowAttrib(2), 0);
  EXPECT_EQ(a.GetRowAttrib(3), 9);
  a.RemoveRow(1);
  EXPECT_EQ(Column(a, 1), (std::vector<std::string>{"", "b", "c"}));
  a.InsertRow(0);
  a.InsertRow(4);
  a.RemoveRow(4);
  // Across InsertRow(0), InsertRow(4) and RemoveRow(4), the row count ends at 3.
  EXPECT_EQ(a.NrOfRows(), 3);
  a.RemoveRow(3);
  a.RemoveRow(2);
  a.RemoveRow(1);
  EXPECT_EQ(a.NrOfRows(), 1);
  EXPECT_EQ(a.GetString(1, 1), "");
  a.SetString(1, 1, "last");
  a.SetRowAttrib(1, 4);
  // Removing the only row empties it instead, so the table keeps one empty row with attribute 0.
  a.RemoveRow(1);
  EXPECT_EQ(a.NrOfRows(), 1);
  EXPECT_EQ(a.GetString(1, 1), "");
  EXPECT_EQ(a.GetRowAttrib(1), 0);
}

TEST(StringArray, InsertAndRemoveKeepTheSortedOrderShown)
{
  TStringArray a(nullptr);
  SetColumn(a, 1, {"c", "a", "d", "b"});
  a.Sort(1, 0, true);
  // In a sorted table the new empty row appears at shown position 3.
  a.InsertRow(3);
  EXPECT_EQ(Column(a, 1), (std::vector<std::string>{"a", "b", "", "c", "d"}));
  a.SetString(1, 3, "new");
  a.RemoveRow(1);
  EXPECT_EQ(Column(a, 1), (std::vector<std::string>{"b", "new", "c", "d"}));
  // After the commit the shown order is the stored order, so UnSort changes nothing.
  a.CommitSorting();
  a.UnSort();
  EXPECT_EQ(Column(a, 1), (std::vector<std::string>{"b", "new", "c", "d"}));
}

TEST(StringArray, XMLReaderTakesNoSizeOnTheFilesWordAndKeepsTheTableOnFailure)
{
  // 70 bytes once resized the table to 600 million columns (2.4 GB).
  struct Case {
    const char* name;
    const char* body;
  };
  // Each body must make loading fail, without resizing the table, changing its cells or raising
  // OnChange.
  const Case cases[] = {
      {"huge column count", "<numcols>600000000</numcols>\r\n<numrows>1</numrows>\r\n</strarray>\r\n"},
      {"huge row count", "<numcols>1</numcols>\r\n<numrows>2000000000</numrows>\r\n</strarray>\r\n"},
      {"huge product", "<numcols>5000</numcols>\r\n<numrows>5000</numrows>\r\n</strarray>\r\n"},
      {"cut short", "<numcols>3</numcols>\r\n<cell col=1 row=1>new</cell>\r\n"},
      {"unknown element", "<numcols>3</numcols>\r\n<bogus>1</bogus>\r\n</strarray>\r\n"},
  };
  const std::string file = TempName("bad-strarray.xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      // The id "t" in the header matches the id the test loads.
      out << "<strarray sig=\"DARAVoriz\" vers=\"1.0\" id=\"t\">\r\n" << c.body;
    }
    TStringArray a(nullptr);
    a.Resize(2, 2);
    a.SetString(1, 1, "kept");
    int changes = 0;
    a.OnChange = [&](TObject*) { ++changes; };
    EXPECT_FALSE(a.LoadFromXMLFile(file, "t"));
    EXPECT_EQ(a.NrOfColumns(), 2);
    EXPECT_EQ(a.NrOfRows(), 2);
    EXPECT_EQ(a.GetString(1, 1), "kept");
    EXPECT_EQ(changes, 0);
  }
  DeleteFile(file);
}

TEST(StringArray, XMLRoundTrip)
{
  TStringArray a(nullptr);
  a.Resize(2, 12);
  a.SetString(0, 1, "zero");
  // Markup characters and quotes must survive the file unchanged.
  a.SetString(1, 3, "a <b> & \"c\"");
  a.SetString(2, 12, "\xC3\xA4rger");
  const std::string file = TempName("strarray.xml");
  a.SaveAsXMLFile(file, "one");
  {
    // A second table with id "two" is appended to the same file, so one file holds both.
    TextFile f(file);
    f.Append();
    a.SetString(2, 12, "second");
    a.WriteToOpenXMLFile(f, false, "two");
    f.Close();
  }
  TStringArray b(nullptr);
  b.SetString(1, 1, "old");
  // Loading replaces the old content entirely, so "old" in cell 1,1 is gone.
  ASSERT_TRUE(b.LoadFromXMLFile(file, "one"));
  EXPECT_EQ(b.NrOfColumns(), 2);
  EXPECT_EQ(b.NrOfRows(), 12);
  EXPECT_EQ(b.GetString(1, 1), "");
  EXPECT_EQ(b.GetString(0, 1), "zero");
  EXPECT_EQ(b.GetString(1, 3), "a <b> & \"c\"");
  EXPECT_EQ(b.GetString(2, 12), "\xC3\xA4rger");
  ASSERT_TRUE(b.LoadFromXMLFile(file, "two"));
  EXPECT_EQ(b.GetString(2, 12), "second");
  // An id not found in the file, or a missing file, makes loading return false.
  EXPECT_FALSE(b.LoadFromXMLFile(file, "three"));
  EXPECT_FALSE(b.LoadFromXMLFile(file + ".missing", ""));
  DeleteFile(file);
}

}  // namespace
}  // namespace vrk

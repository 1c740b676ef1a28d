/*
 * Exercises the data table through its public members: cell values and states, names, scale types
 * and labels, resizing and shifting, sorting, the statistics over numeric cells, and loading ASC
 * text files. Events records what the table reports through its three single callbacks, so tests
 * can count changes, resize quadruples and sort exchanges next to the data checks. AscFile writes
 * a temporary file that its fixture removes on destruction, and LoadTable snapshots a whole table,
 * values by bit pattern, so two loads can be compared exactly. AscChunks shrinks the reader's
 * piece size for its lifetime, so the same file can be loaded in many piece sizes and compared
 * with the whole-file load.
 */
#include "numerics/datatable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "numerics/datatable_asc.h"
#include "platform/sysutils.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

// Counts the table's events.
struct Events {
  // Incremented once per OnChange call; the tests compare it with exact counts, so a writer that
  // reports twice fails as surely as one that reports nothing.
  int changes = 0;
  // Each entry is old columns, old rows, new columns, new rows, in the order OnResize passes them.
  std::vector<std::vector<int>> resizes;
  // Each entry is what, i1, i2, first, last, with what widened to int when stored.
  std::vector<std::vector<int>> exchanges;

  // The lambdas capture this, so every event after Attach lands in this object for as long as the
  // table keeps these callbacks; a later Attach or assignment replaces them.
  void Attach(TDataTable& t)
  {
    t.OnChange = [this](TObject*) { ++changes; };
    t.OnResize = [this](TObject*, int oc, int orows, int nc, int nr) {
      resizes.push_back({oc, orows, nc, nr});
    };
    t.OnSortExchange = [this](TObject*, std::uint8_t what, int i1, int i2, int first, int last) {
      exchanges.push_back({what, i1, i2, first, last});
    };
  }
};

// A 3 x 4 table: column c, row r holds 10 c + r.
void FillTable(TDataTable& t)
{
  // The resize must come first: SetElem outside the table is ignored, as
  // OutsideTheTableNothingHappens checks, so writing into a 1 x 1 table would lose the other
  // eleven values.
  t.Resize(3, 4);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 4; ++r)
      t.SetElem(c, r, 10 * c + r);
}

// A file written from text with the given line ends, removed again with the fixture.
struct AscFixture {
  // Full path of the temporary file; the destructor removes it, so the fixture has to stay alive
  // until the load has read the file.
  std::string name;
  ~AscFixture() { fs::remove(name); }
};

// Callers often use the returned fixture only for its name inside LoadFromASCFile's argument list;
// the temporary lives until the end of that full expression, so the file is removed only after the
// load returns.
AscFixture AscFile(const std::string& text, const std::string& lineEnd = "\r\n")
{
  // Makes each name unique within the process, so fixtures alive at the same time never share a
  // file.
  static int counter = 0;
  // Named after the process too: other test programs may write theirs beside it at the same time.
  AscFixture file{(fs::temp_directory_path() / ("vrk_datatable_" + std::to_string(::getpid()) + "_" +
                                                std::to_string(counter++) + ".asc"))
                      .string()};
  // Every newline in the text becomes lineEnd, so one source string covers both CR LF and LF
  // files; every other character, NUL included, is copied as it is.
  std::string out;
  for (char c : text)
    out += c == '\n' ? lineEnd : std::string(1, c);
  // Binary mode writes the chosen line ends with no translation, and the temporary stream is
  // closed at the end of this statement, so the file is complete before the fixture is returned.
  std::ofstream(file.name, std::ios::binary) << out;
  return file;
}

// ---- Cells, names and scales --------------------------------------------------------------

TEST(DataTable, StartsAsOneCellWithDefaults)
{
  // A fresh table has one column and one row; default names are C- or R- plus the index, and the
  // default scale type is 3.
  TDataTable t(nullptr);
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.GetElem(1, 1), 0);
  EXPECT_EQ(t.GetCellState(1, 1), 0);
  EXPECT_EQ(t.GetColName(1), "C-1");
  EXPECT_EQ(t.GetRowName(1), "R-1");
  EXPECT_EQ(t.GetMScaleType(1), 3);
  EXPECT_EQ(t.GetRowAttrib(1), 0);
  EXPECT_EQ(t.Comment(), "");
  EXPECT_EQ(MScaleTypeNames[3], "Interval");
}

// Column and row 0, one past the end and negative indices are all rejected: setters change nothing
// and report nothing, and getters give zero or empty.
TEST(DataTable, OutsideTheTableNothingHappens)
{
  TDataTable t(nullptr);
  FillTable(t);
  Events e;
  e.Attach(t);
  for (int c : {0, 4, -1}) {
    t.SetColName(c, "x");
    t.SetColAttrib(c, 1);
    t.SetMScaleType(c, 1);
  }
  for (int r : {0, 5, -1}) {
    t.SetRowName(r, "x");
    t.SetRowAttrib(r, 1);
  }
  const std::pair<int, int> outside[] = {{0, 1}, {4, 1}, {1, 0}, {1, 5}, {-1, -1}};
  for (auto [c, r] : outside) {
    t.SetElem(c, r, 5);
    EXPECT_EQ(t.GetElem(c, r), 0);
    EXPECT_EQ(t.GetCellState(c, r), 0);
  }
  EXPECT_EQ(e.changes, 0);
  EXPECT_EQ(t.GetColName(0), "");
  EXPECT_EQ(t.GetRowName(5), "");
  // Out-of-range getters give an empty name and scale type 0, not the defaults a real column has.
  EXPECT_EQ(t.GetMScaleType(4), 0);
  // Writing a state outside still reports a change.
  t.SetCellState(0, 1, 1);
  EXPECT_EQ(e.changes, 1);
  // Despite the reported change, the out-of-range state write reaches no real cell.
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 4; ++r)
      EXPECT_EQ(t.GetCellState(c, r), 0);
}

// Scale types 1 and 2 round written values half to even, while types 3, 4 and 0 keep them; the
// matrix holds the rounded value, not the written one.
TEST(DataTable, NominalAndOrdinalColumnsRoundHalvesToEven)
{
  struct Case {
    TMScaleType type;
    double stored;
    double setElem;
    double expected;
  };
  // Half-to-even is what these cases pin down: 2.5 goes to 2 and 3.5 to 4 under type 1, -2.5 goes
  // to -2 under type 2, so rounding halves away from zero would fail three of them.
  const Case cases[] = {
      {1, 0, 2.5, 2}, {1, 0, 3.5, 4}, {2, 0, -2.5, -2}, {2, 0, 0.6, 1}, {3, 0, 2.5, 2.5},
      {4, 0, 3.5, 3.5}, {0, 0, 2.5, 2.5},
  };
  for (const auto& c : cases) {
    TDataTable t(nullptr);
    t.SetMScaleType(1, c.type);
    t.SetElem(1, 1, c.setElem);
    EXPECT_EQ(t.GetElem(1, 1), c.expected) << int(c.type) << " " << c.setElem;
    EXPECT_EQ(t.Matrix()->GetVal(1, 1), c.expected) << "stored rounded";
  }
  // A value stored before the column became nominal reads rounded.
  TDataTable t(nullptr);
  t.SetElem(1, 1, 1.4);
  t.SetMScaleType(1, 1);
  EXPECT_EQ(t.GetElem(1, 1), 1);
  // Changing the type does not rewrite the matrix: GetElem rounds on read, so 1.4 reads as 1 while
  // the stored value stays 1.4.
  EXPECT_EQ(t.Matrix()->GetVal(1, 1), 1.4);
}

// Each of the nine writers before SetNominalID reports exactly one change, including Fill called
// on the underlying matrix; SetNominalID reports none and UnmarkAllCells one.
TEST(DataTable, EventsOfTheWriters)
{
  TDataTable t(nullptr);
  Events e;
  e.Attach(t);
  t.SetElem(1, 1, 2);
  t.SetCellState(1, 1, csMarkA | csMissing);
  t.SetColName(1, "a");
  t.SetRowName(1, "b");
  t.SetColAttrib(1, 3);
  t.SetRowAttrib(1, 4);
  t.SetMScaleType(1, 1);
  t.SetComment("x");
  t.Matrix()->Fill(1);
  EXPECT_EQ(e.changes, 9);
  t.SetNominalID(1, 1, "label");
  EXPECT_EQ(e.changes, 9) << "labels change silently";
  t.UnmarkAllCells();
  EXPECT_EQ(e.changes, 10);
  // UnmarkAllCells clears only the mark bits: csMissing survives, so the cell still does not count
  // as a number.
  EXPECT_EQ(t.GetCellState(1, 1), csMissing);
  EXPECT_FALSE(t.GetIsNumber(1, 1));
  EXPECT_EQ(t.GetColAttrib(1), 3);
  EXPECT_EQ(t.GetRowAttrib(1), 4);
}

TEST(DataTable, NamesLabelsAndComment)
{
  TDataTable t(nullptr);
  const std::string long60(60, 'n');
  t.SetColName(1, long60);
  // Names are cut to fifty characters.
  EXPECT_EQ(t.GetColName(1), std::string(50, 'n'));
  std::string umlauts;
  for (int i = 0; i < 55; ++i)
    umlauts += "\xC3\xA4";
  t.SetRowName(1, umlauts);
  EXPECT_EQ(t.GetRowName(1), umlauts.substr(0, 100)) << "fifty characters, not bytes";

  t.SetComment("line one\r\nline\ttwo");
  // CR, LF and tab are dropped from the comment rather than replaced, so the words run together.
  EXPECT_EQ(t.Comment(), "line onelinetwo");

  // Labels belong to nominal and ordinal columns only.
  t.SetNominalID(1, 1, "ignored");
  // The column still has scale type 3 here, so the label is neither stored nor returned.
  EXPECT_EQ(t.GetNominalID(1, 1), "");
  t.SetMScaleType(1, 1);
  t.SetNominalID(1, 1, "red");
  t.SetNominalID(1, 2, "a very long label");
  // Ids 0 and 26 are not stored; reading id 26 gives an empty string, in line with LoadTable
  // reading labels 1 to 25 only.
  t.SetNominalID(1, 26, "none");
  t.SetNominalID(1, 0, "none");
  // Labels are cut to ten characters.
  EXPECT_EQ(t.GetNominalID(1, 2), "a very lon");
  EXPECT_EQ(t.GetNominalID(1, 26), "");
  struct Case {
    const char* label;
    bool ignoreCase;
    int id;
  };
  // OrdinalOfNominalID returns the label's id or 0: the uncut text still finds id 2, case matters
  // unless ignoreCase is set, and an empty or unknown label finds nothing.
  const Case cases[] = {
      {"red", false, 1}, {"RED", false, 0}, {"RED", true, 1}, {"a very long label", false, 2},
      {"", true, 0},     {"blue", true, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t.OrdinalOfNominalID(1, c.label, c.ignoreCase), c.id) << c.label;
  // Switching the column back to scale type 3 hides its labels: lookups give 0 and reads give
  // empty.
  t.SetMScaleType(1, 3);
  EXPECT_EQ(t.OrdinalOfNominalID(1, "red", false), 0);
  EXPECT_EQ(t.GetNominalID(1, 1), "");
}

// ---- Size --------------------------------------------------------------------------------

TEST(DataTable, ResizeKeepsTheOverlap)
{
  TDataTable t(nullptr);
  t.Resize(2, 2);
  t.SetElem(1, 1, 11);
  t.SetElem(2, 1, 21);
  t.SetElem(2, 2, 22);
  t.SetCellState(2, 1, csUndefined);
  t.SetColName(2, "second");
  t.SetMScaleType(2, 1);
  Events e;
  e.Attach(t);
  // Dropping a row and adding a column reports one resize with old and new sizes and no change
  // event, and cells in the overlap keep values and states.
  t.Resize(3, 1);
  EXPECT_EQ(e.changes, 0);
  EXPECT_EQ(e.resizes, (std::vector<std::vector<int>>{{2, 2, 3, 1}}));
  EXPECT_EQ(t.GetElem(1, 1), 11);
  EXPECT_EQ(t.GetElem(2, 1), 21);
  EXPECT_EQ(t.GetCellState(2, 1), csUndefined);
  // Column 1 reads C-1 because it was never renamed; new column 3 gets the default name and scale
  // type 3.
  EXPECT_EQ(t.GetColName(1), "C-1");
  EXPECT_EQ(t.GetColName(2), "second");
  EXPECT_EQ(t.GetColName(3), "C-3");
  EXPECT_EQ(t.GetMScaleType(2), 1);
  EXPECT_EQ(t.GetMScaleType(3), 3);
  t.Resize(3, 2);
  EXPECT_EQ(t.GetElem(2, 2), 0) << "a row that comes back is new";
  EXPECT_EQ(t.GetRowName(2), "R-2");

  // Resizing to the current size, a column count below 1 and SetNrOfColumns with the current count
  // each report nothing.
  t.Resize(3, 2);
  t.Resize(0, 5);
  t.SetNrOfColumns(3);
  EXPECT_EQ(e.resizes.size(), 2u) << "nothing for an unchanged size or a count below 1";
  // SetNrOfRows keeps the column count, so the event is old 3 x 2, new 3 x 4.
  t.SetNrOfRows(4);
  EXPECT_EQ(e.resizes.back(), (std::vector<int>{3, 2, 3, 4}));
}

TEST(DataTable, InsertAndRemoveShiftEverything)
{
  TDataTable t(nullptr);
  FillTable(t);
  t.SetCellState(2, 3, csMissing);
  t.SetRowName(3, "third");
  t.SetColName(2, "second");
  t.SetRowAttrib(3, 7);
  Events e;
  e.Attach(t);

  // InsertRow(2) puts an empty row at 2 and moves old rows 2 to 4 down one, carrying values,
  // states, names and attributes: cell (2, 3) holding 23 becomes cell (2, 4).
  t.InsertRow(2);
  EXPECT_EQ(t.NrOfRows(), 5);
  EXPECT_EQ(t.GetElem(1, 2), 0);
  EXPECT_EQ(t.GetElem(2, 4), 23);
  EXPECT_EQ(t.GetCellState(2, 4), csMissing);
  EXPECT_EQ(t.GetRowName(4), "third");
  EXPECT_EQ(t.GetRowAttrib(4), 7);
  EXPECT_EQ(e.resizes.back(), (std::vector<int>{3, 4, 3, 5}));

  // Inserting at one past the last column appends a column with the default name.
  t.InsertColumn(4);
  EXPECT_EQ(t.NrOfColumns(), 4);
  EXPECT_EQ(t.GetColName(4), "C-4");
  t.InsertColumn(1);
  EXPECT_EQ(t.GetColName(3), "second");
  EXPECT_EQ(t.GetElem(3, 4), 23);
  EXPECT_EQ(t.GetCellState(3, 4), csMissing);

  // Removing the two inserted columns and the inserted row restores the original 3 x 4 values 10 c
  // + r along with their states and names.
  t.RemoveColumn(1);
  t.RemoveColumn(4);
  t.RemoveRow(2);
  EXPECT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.NrOfRows(), 4);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 4; ++r)
      EXPECT_EQ(t.GetElem(c, r), 10 * c + r);
  EXPECT_EQ(t.GetCellState(2, 3), csMissing);
  EXPECT_EQ(t.GetRowName(3), "third");
  // Six structural edits give six resizes, and each edit also reports one change.
  EXPECT_EQ(e.resizes.size(), 6u);
  EXPECT_EQ(e.changes, 6);

  // Default names travel with their rows like any other.
  TDataTable plain(nullptr);
  // Default names are stored with the row, not derived from its position: after InsertRow(1) the
  // new row 1 and the old row, now row 2, are both named R-1, and removing row 3 (old R-2) leaves
  // R-3 last.
  plain.Resize(1, 3);
  plain.InsertRow(1);
  plain.RemoveRow(3);
  const std::vector<std::string> names = {plain.GetRowName(1), plain.GetRowName(2),
                                          plain.GetRowName(3)};
  EXPECT_EQ(names, (std::vector<std::string>{"R-1", "R-1", "R-3"}));

  // Positions outside the accepted ranges change nothing.
  t.InsertRow(6);
  t.InsertColumn(0);
  t.RemoveRow(5);
  t.RemoveColumn(0);
  TDataTable single(nullptr);
  // A table never drops below one row or one column; removing its only row or column is ignored.
  single.RemoveRow(1);
  single.RemoveColumn(1);
  EXPECT_EQ(single.NrOfRows(), 1);
  EXPECT_EQ(single.NrOfColumns(), 1);
  EXPECT_EQ(e.resizes.size(), 6u);
}

TEST(DataTable, ClearKeepsSizeAndComment)
{
  TDataTable t(nullptr);
  FillTable(t);
  t.SetCellState(1, 1, csMissing);
  t.SetColName(1, "x");
  t.SetMScaleType(1, 1);
  t.SetComment("keep");
  Events e;
  e.Attach(t);
  // Clear resets values, states, names and scale types in place, reports one change and no resize,
  // and leaves the size and the comment.
  t.Clear();
  EXPECT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.NrOfRows(), 4);
  EXPECT_EQ(t.GetElem(3, 4), 0);
  EXPECT_EQ(t.GetCellState(1, 1), 0);
  EXPECT_EQ(t.GetColName(1), "C-1");
  EXPECT_EQ(t.GetMScaleType(1), 3);
  EXPECT_EQ(t.Comment(), "keep");
  EXPECT_EQ(e.changes, 1);
  EXPECT_TRUE(e.resizes.empty());
}

// ---- Sorting -------------------------------------------------------------------------------

TEST(DataTable, SortingCarriesCellStates)
{
  TDataTable t(nullptr);
  t.Resize(3, 5);
  const double keys[] = {5, 1, 4, 2, 3};
  for (int r = 1; r <= 5; ++r) {
    t.SetElem(1, r, keys[r - 1]);
    t.SetElem(2, r, 100 + keys[r - 1]);
    t.SetElem(3, r, 200 + keys[r - 1]);
    // The state says which key the row had.
    t.SetCellState(2, r, static_cast<std::uint8_t>(keys[r - 1]));
    // The states carry the key, so the checks below can tell whether each state moved with its
    // row.
    t.SetCellState(3, r, static_cast<std::uint8_t>(keys[r - 1]) << 2);
  }
  // The mark sits on the row whose key is 5, so after the ascending sort it must be found in row
  // 5.
  t.SetCellState(1, 1, csMarkB);
  Events e;
  e.Attach(t);
  // Key column 1 lies outside the moved block 2..3 and moves in events of its own.
  t.Matrix()->SortRows(1, true, 2, 1, 3, 5);
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(t.GetElem(1, r), r);
    EXPECT_EQ(t.GetElem(2, r), 100 + r);
    EXPECT_EQ(t.GetCellState(2, r), r) << r;
    EXPECT_EQ(t.GetCellState(3, r), r << 2) << r;
  }
  EXPECT_EQ(t.GetCellState(1, 5), csMarkB);
  EXPECT_FALSE(e.exchanges.empty());
  EXPECT_EQ(e.exchanges.front()[0], 2);
  // The whole sort reports a single change, however many exchanges it made.
  EXPECT_EQ(e.changes, 1);
}

// ---- Statistics ----------------------------------------------------------------------------

// Column 1: 1..8 with row 3 missing and row 5 undefined; column 2: all
// missing; column 3: 10 with a mark (still a number).
void FillStatistics(TDataTable& t)
{
  t.Resize(3, 8);
  for (int r = 1; r <= 8; ++r) {
    t.SetElem(1, r, r);
    t.SetElem(2, r, 1000);
    t.SetCellState(2, r, csMissing);
  }
  // Values far outside 1 to 8 on the missing and undefined cells would shift every statistic if
  // they were counted.
  t.SetElem(1, 3, 1e6);
  t.SetCellState(1, 3, csMissing | csMarkA);
  t.SetElem(1, 5, -1e6);
  t.SetCellState(1, 5, csUndefined);
  t.SetElem(3, 1, 10);
  t.SetCellState(3, 1, csMarkA | csMarkB);
}

// Only cells that are numbers count, so a block's results depend on states, not just values;
// blocks given with corners reversed or reaching past the table give the same results as column 1.
TEST(DataTable, StatisticsCountOnlyNumbers)
{
  TDataTable t(nullptr);
  FillStatistics(t);
  struct Case {
    const char* name;
    int block[4];
    int n;
    double mean, variance, q1, q2, q3, min, max;
  };
  // Column 1 holds 1 2 4 6 7 8 as numbers.
  const Case cases[] = {
      {"column 1", {1, 1, 1, 8}, 6, 28.0 / 6, 7.866666666666667, 1.75, 5, 7.25, 1, 8},
      {"corners reversed", {1, 8, 1, 1}, 6, 28.0 / 6, 7.866666666666667, 1.75, 5, 7.25, 1, 8},
      {"beyond the table", {-5, 0, 1, 99}, 6, 28.0 / 6, 7.866666666666667, 1.75, 5, 7.25, 1, 8},
      {"all missing", {2, 1, 2, 8}, 0, 0, 1.0, 0, 0, 0, 1.7e38, -1.7e38},
      {"marked cell counts", {3, 1, 3, 1}, 1, 10, 1.0, 10, 10, 10, 10, 10},
      {"two values", {1, 1, 1, 2}, 2, 1.5, 1.0, 1, 1.5, 2, 1, 2},
      {"rows 3..5", {1, 3, 2, 5}, 1, 4, 1.0, 4, 4, 4, 4, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [c1, r1, c2, r2] = c.block;
    // Outputs start at values the cases never expect, so a call that leaves an output untouched
    // fails its check.
    double mean = -1, variance = -1, q1 = -1, q2 = -1, q3 = -1, min = 0, max = 0;
    EXPECT_EQ(t.CountNumericCells(c1, r1, c2, r2), c.n);
    EXPECT_EQ(t.MeanVar(c1, r1, c2, r2, mean, variance), c.n);
    EXPECT_DOUBLE_EQ(mean, c.mean);
    EXPECT_NEAR(variance, c.variance, 1e-12);
    EXPECT_TRUE(t.Quartiles(c1, r1, c2, r2, q1, q2, q3));
    EXPECT_DOUBLE_EQ(q1, c.q1);
    EXPECT_DOUBLE_EQ(q2, c.q2);
    EXPECT_DOUBLE_EQ(q3, c.q3);
    EXPECT_EQ(t.MinMax(c1, r1, c2, r2, min, max), c.n);
    EXPECT_DOUBLE_EQ(min, c.min);
    EXPECT_DOUBLE_EQ(max, c.max);
  }
}

TEST(DataTable, RowsWithAMissingOrUndefinedCellAreIncomplete)
{
  TDataTable t(nullptr);
  t.Resize(2, 5);
  t.SetCellState(1, 2, csMissing);
  t.SetCellState(2, 3, csUndefined);
  t.SetCellState(2, 4, csMarkA | csMarkB);  // marks leave the number
  t.SetCellState(1, 5, csMissing | csUndefined);
  // Rows 2, 3 and 5 each hold a missing or undefined cell; row 4 carries only marks and stays
  // complete.
  EXPECT_EQ(t.CompleteRows(), (std::vector<int>{1, 4}));
  EXPECT_FALSE(t.RowIsComplete(0));
  EXPECT_FALSE(t.RowIsComplete(6));
  // After Clear every state is 0, so all five rows are complete.
  t.Clear();
  EXPECT_EQ(t.CompleteRows().size(), 5u);
}

// Percentile positions below the first or above the last number clamp to that number, and an
// all-missing block gives 0.
TEST(DataTable, Percentiles)
{
  TDataTable t(nullptr);
  FillStatistics(t);
  struct Case {
    int block[4];
    double p;
    double expected;
  };
  // Sorted numbers of column 1: 1 2 4 6 7 8; position (n + 1) p / 100.
  const Case cases[] = {
      {{1, 1, 1, 8}, 50, 5},     {{1, 1, 1, 8}, 10, 1},    {{1, 1, 1, 8}, 0, 1},
      {{1, 1, 1, 8}, -20, 1},    {{1, 1, 1, 8}, 25, 1.75}, {{1, 1, 1, 8}, 90, 8},
      {{1, 1, 1, 8}, 100, 8},    {{1, 1, 1, 8}, 250, 8},   {{1, 1, 1, 8}, 80, 7.6},
      {{2, 1, 2, 8}, 50, 0},     {{3, 1, 3, 1}, 30, 10},   {{1, 1, 1, 8}, NAN, 1},
  };
  for (const auto& c : cases) {
    const auto [c1, r1, c2, r2] = c.block;
    EXPECT_NEAR(t.Percentile(c1, r1, c2, r2, c.p), c.expected, 1e-12) << c.p;
  }
}

TEST(DataTable, StatisticsOfANominalColumnUseItsRoundedValues)
{
  TDataTable t(nullptr);
  t.Resize(1, 3);
  t.SetElem(1, 1, 1.4);
  t.SetElem(1, 2, 2.6);
  t.SetElem(1, 3, 3.5);
  t.SetMScaleType(1, 1);
  double mean = 0, variance = 0, min = 0, max = 0;
  t.MeanVar(1, 1, 1, 3, mean, variance);
  t.MinMax(1, 1, 1, 3, min, max);
  // The column reads as 1, 3 and 4 once rounded half to even, so the mean is 8/3 and the maximum
  // 4, not the stored 3.5.
  EXPECT_DOUBLE_EQ(mean, 8.0 / 3);
  EXPECT_DOUBLE_EQ(min, 1);
  EXPECT_DOUBLE_EQ(max, 4);
}

// ---- ASC files -----------------------------------------------------------------------------

TEST(DataTableAsc, LoadsClassNumbersNamesAndCellStates)
{
  // Header is a comment line, column count, row count and three flags; each body row then holds
  // class number, row name and values, NAN loading as missing with value 0 and ### as undefined.
  const std::string text =
      "Two rows\n"
      "3\t;nr. of columns\n"
      "2\t;nr. of rows\n"
      "TRUE TRUE TRUE\t;row attributes, column names, row names\n"
      "alpha \"second col\"\n(.;#;.)\n"
      "2 \"first row\" 1.5 NAN ###\n"
      "257.4\tplain -2e3\t+7\t0.25\n";
  // The same content must load identically with CR LF and with LF line ends.
  for (const char* lineEnd : {"\r\n", "\n"}) {
    SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
    TDataTable t(nullptr);
    Events e;
    e.Attach(t);
    EXPECT_EQ(t.LoadFromASCFile(AscFile(text, lineEnd).name), 0);
    EXPECT_EQ(t.Comment(), "Two rows");
    EXPECT_EQ(t.NrOfColumns(), 3);
    EXPECT_EQ(t.NrOfRows(), 2);
    EXPECT_EQ(t.GetColName(1), "alpha");
    EXPECT_EQ(t.GetColName(2), "second col");
    EXPECT_EQ(t.GetColName(3), "");
    EXPECT_EQ(t.GetRowName(1), "first row");
    EXPECT_EQ(t.GetRowName(2), "plain");
    EXPECT_EQ(t.GetRowAttrib(1), 2);
    EXPECT_EQ(t.GetRowAttrib(2), 1) << "low eight bits of 257";
    EXPECT_EQ(t.GetElem(1, 1), 1.5);
    EXPECT_EQ(t.GetCellState(1, 1), 0);
    EXPECT_EQ(t.GetElem(2, 1), 0);
    EXPECT_EQ(t.GetCellState(2, 1), csMissing);
    EXPECT_EQ(t.GetCellState(3, 1), csUndefined);
    EXPECT_EQ(t.GetElem(1, 2), -2000);
    EXPECT_EQ(t.GetElem(2, 2), 7);
    EXPECT_EQ(t.GetElem(3, 2), 0.25);
    // The load reports one resize from the 1 x 1 table to 3 x 2 and a single change.
    EXPECT_EQ(e.resizes, (std::vector<std::vector<int>>{{1, 1, 3, 2}}));
    EXPECT_EQ(e.changes, 1) << "one change for the whole load";
    // The new matrix is hooked.
    t.SetElem(1, 1, 3);
    EXPECT_EQ(e.changes, 2);
  }
}

// The body is read as a stream of words: line breaks need not end rows, quoted names may hold
// spaces, names cut to fifty characters, and text beyond the last expected value is ignored.
TEST(DataTableAsc, PlainBodiesAndNames)
{
  struct Case {
    const char* name;
    std::string text;
    int columns, rows;
    std::vector<double> values;  // row after row
    std::vector<std::string> colNames;
  };
  const std::string long55(55, 'k');
  const Case cases[] = {
      {"values only", "c\n2\n2\nFALSE FALSE FALSE\n1 2\n3 4\n", 2, 2, {1, 2, 3, 4},
       {"C-1", "C-2"}},
      {"rows need not follow lines", "c\n2\n3\nFALSE FALSE FALSE\n1 2 3\n\n4\n5 6", 2, 3,
       {1, 2, 3, 4, 5, 6}, {"C-1", "C-2"}},
      {"names over two lines", "c\n3\n1\nFALSE TRUE FALSE\n\"a b\"\n  c\n\"d\"\t7 8 9\n", 3, 1,
       {7, 8, 9}, {"a b", "c", "d"}},
      {"long name cut", "c\n1\n1\nFALSE TRUE FALSE\n" + long55 + "\n1\n", 1, 1, {1},
       {std::string(50, 'k')}},
      {"trailing text ignored", "c\n1\n1\nFALSE FALSE FALSE\n5 6 7\n", 1, 1, {5}, {"C-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDataTable t(nullptr);
    ASSERT_EQ(t.LoadFromASCFile(AscFile(c.text).name), 0);
    ASSERT_EQ(t.NrOfColumns(), c.columns);
    ASSERT_EQ(t.NrOfRows(), c.rows);
    for (int r = 1; r <= c.rows; ++r)
      for (int col = 1; col <= c.columns; ++col)
        EXPECT_EQ(t.GetElem(col, r), c.values[static_cast<std::size_t>((r - 1) * c.columns + col - 1)]);
    for (int col = 1; col <= c.columns; ++col)
      EXPECT_EQ(t.GetColName(col), c.colNames[static_cast<std::size_t>(col - 1)]);
  }
}

TEST(DataTableAsc, NumbersReadAsTheGeneralConversionReadsThem)
{
  // Every spelling must give the double that the full conversion gives,
  // whichever path of the reader takes it.
  const char* spellings[] = {
      "0.1", "-0", "-545.327955", "123456789012345", "1234567890123456", "9007199254740993",
      "0.000000000000001", "0.1234567890123456789", ".5", "5.", "1e3", "-2.5E-3", "+7",
      "1.7976931348623157e308", "4.9e-324", "1e-400", "nan", "inf", "007",
  };
  for (const char* spelling : spellings) {
    TDataTable t(nullptr);
    ASSERT_EQ(t.LoadFromASCFile(AscFile(std::string("c\n1\n1\nFALSE FALSE FALSE\n") + spelling +
                                        "\n").name),
              0)
        << spelling;
    double expected = 0;
    // TryStrToFloat is the reference: each spelling must parse there, and the loaded value must
    // equal it, sign of zero included.
    ASSERT_TRUE(TryStrToFloat(spelling, expected)) << spelling;
    const double got = t.GetElem(1, 1);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got)) << spelling;
      continue;
    }
    EXPECT_EQ(got, expected) << spelling;
    EXPECT_EQ(std::signbit(got), std::signbit(expected)) << spelling;
  }
  // Each of these is rejected with result 250; 1e400 exceeds the double range, whereas 1e-400
  // above is accepted.
  for (const char* bad : {"1e400", "-", ".", "1.2.3", "0x10", "1,5", "NANA", "##"}) {
    TDataTable t(nullptr);
    EXPECT_EQ(t.LoadFromASCFile(AscFile(std::string("c\n1\n1\nFALSE FALSE FALSE\n") + bad).name),
              250)
        << bad;
  }
}

// The fourth header flag is set where a VarTypes block follows; its tags and type words match in
// any case, blank lines are skipped, a column beyond the table is ignored, and lines after the
// closing tag do not apply.
TEST(DataTableAsc, VariableTypes)
{
  const std::string text =
      "typed\n4\n1\nFALSE FALSE FALSE TRUE\n1 2 3 4\n"
      "<VarTypes>\n"
      "2 nominal <1=low><2=high>\n"
      "\n"
      "3 Interval <1=x>\n"
      "1 ORDINAL <3=a very long label><26=none>\n"
      "4 Ratio <1=r>\n"
      "9 Nominal <1=nowhere>\n"
      "</VARTYPES>\n"
      "1 Nominal <1=after the block>\n";
  for (const char* lineEnd : {"\r\n", "\n"}) {
    TDataTable t(nullptr);
    ASSERT_EQ(t.LoadFromASCFile(AscFile(text, lineEnd).name), 0);
    EXPECT_EQ(t.GetMScaleType(1), 2);
    EXPECT_EQ(t.GetMScaleType(2), 1);
    EXPECT_EQ(t.GetMScaleType(3), 3);
    EXPECT_EQ(t.GetMScaleType(4), 4);
    EXPECT_EQ(t.GetNominalID(2, 1), "low");
    EXPECT_EQ(t.GetNominalID(2, 2), "high");
    // Id 3's label is cut to ten characters, and the ignored line after the block leaves id 1 of
    // column 1 empty.
    EXPECT_EQ(t.GetNominalID(1, 3), "a very lon");
    EXPECT_EQ(t.GetNominalID(1, 1), "");
  }
}

// The table held before a failed load, to check that it is still there.
void ExpectUntouched(const TDataTable& t)
{
  EXPECT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.NrOfRows(), 4);
  EXPECT_EQ(t.GetElem(2, 3), 23);
  EXPECT_EQ(t.GetCellState(1, 1), csMissing);
  EXPECT_EQ(t.GetColName(1), "kept");
  EXPECT_EQ(t.Comment(), "before");
}

// Each bad file leaves the old table: no change event, a resize event reporting the unchanged 3 x
// 4, and for most cases the row and column where reading stopped, the column being 0 for
// class-number errors.
TEST(DataTableAsc, AFailedLoadKeepsTheTable)
{
  struct Case {
    const char* name;
    std::string text;
    int result;
    int row = 0, column = 0;  // where the reading stopped, told to the user
  };
  const Case cases[] = {
      {"word in row 3", "c\n2\n4\nFALSE FALSE FALSE\n1 2\n3 4\nabc 6\n7 8\n", 250, 3, 1},
      {"two decimal points", "c\n1\n1\nFALSE FALSE FALSE\n1.2.3\n", 250, 1, 1},
      {"body too short", "c\n2\n2\nFALSE FALSE FALSE\n1 2\n3", 250, 2, 2},
      {"empty body", "c\n2\n2\nFALSE FALSE FALSE\n", 250, 1, 1},
      {"class number", "c\n1\n2\nTRUE FALSE FALSE\n1 5\nx 6\n", 251, 2, 0},
      {"class number missing", "c\n1\n2\nTRUE FALSE FALSE\n1 5\n", 251, 2, 0},
      {"unclosed quote", "c\n2\n1\nFALSE TRUE FALSE\n\"a b\n1 2\n", 250},
      {"bad flags", "c\n1\n1\nTRUE FALSE MAYBE\n1\n", 253},
      {"bad rows", "c\n1\n-3\nFALSE FALSE FALSE\n1\n", 254},
      {"zero rows", "c\n1\n0\nFALSE FALSE FALSE\n", 254},
      {"zero columns", "c\n0\n1\nFALSE FALSE FALSE\n", 255},
      {"huge counts", "c\n2000000000\n2000000000\nTRUE TRUE TRUE\n\"x\" 1 2\n", 251},
      {"huge column names", "c\n2000000000\n3\nFALSE TRUE FALSE\na b c\n", 250},
      {"binary", std::string("\x01\x02\0\xFF", 4), 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDataTable t(nullptr);
    FillTable(t);
    t.SetCellState(1, 1, csMissing);
    t.SetColName(1, "kept");
    t.SetComment("before");
    Events e;
    e.Attach(t);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(t.LoadFromASCFile(AscFile(c.text).name), c.result);
    if (c.row != 0) {
      EXPECT_EQ(t.LoadErrorRow(), c.row);
      EXPECT_EQ(t.LoadErrorColumn(), c.column);
    }
    // Huge declared counts must still fail within five seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ExpectUntouched(t);
    EXPECT_EQ(e.changes, 0);
    EXPECT_EQ(e.resizes, (std::vector<std::vector<int>>{{3, 4, 3, 4}}));
  }
}

TEST(DataTableAsc, MalformedTypesRaiseAndKeepTheTableHooked)
{
  const std::string lines[] = {
      "2 nominal <1=low> <2=high>",
      "x nominal <1=low>",
      "2 ordinal <one=low>",
      " 2 nominal <1=low>",
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    TDataTable t(nullptr);
    FillTable(t);
    t.SetCellState(1, 1, csMissing);
    t.SetColName(1, "kept");
    t.SetComment("before");
    // Even with a valid header and body, one bad types line makes the whole load throw and keeps
    // the old table.
    EXPECT_THROW(t.LoadFromASCFile(AscFile("c\n2\n1\nFALSE FALSE FALSE TRUE\n1 2\n<VARTYPES>\n" +
                                           line + "\n</VARTYPES>\n").name),
                 EConvertError);
    ExpectUntouched(t);
    Events e;
    e.Attach(t);
    t.SetElem(2, 2, 5);
    EXPECT_EQ(e.changes, 1);
    // The sort must still carry states with their rows, which shows the table is still hooked to
    // its matrix after the failed load.
    t.Matrix()->SortRows(1, false, 1, 1, 3, 4);
    EXPECT_EQ(t.GetCellState(1, 4), csMissing) << "states still follow their rows";
  }
}

// Everything a load leaves in a table, values by their bits.
struct Loaded {
  std::string outcome;  // the result, or the exception raised
  int columns = 0, rows = 0;
  std::string comment;
  // Stored by bit pattern so that the defaulted comparison treats NaN as equal to NaN and tells -0
  // from +0.
  std::vector<std::uint64_t> bits;
  std::vector<int> states, rowAttrib, scales;
  std::vector<std::string> names;  // columns, rows, then category labels

  bool operator==(const Loaded&) const = default;
};

// Starts from a filled 3 x 4 table so a failed load's leftovers are compared too; EConvertError is
// recorded as the outcome instead of propagating, so results for different piece sizes compare as
// one value.
Loaded LoadTable(const std::string& fileName)
{
  TDataTable t(nullptr);
  FillTable(t);
  t.SetComment("before");
  Loaded l;
  try {
    l.outcome = std::to_string(t.LoadFromASCFile(fileName));
  } catch (const EConvertError&) {
    l.outcome = "EConvertError";
  }
  l.columns = t.NrOfColumns();
  l.rows = t.NrOfRows();
  l.comment = t.Comment();
  for (int c = 1; c <= l.columns; ++c) {
    l.names.push_back(t.GetColName(c));
    l.scales.push_back(t.GetMScaleType(c));
    // Labels 1 to 25 are read for every column, empty where none is set.
    for (int id = 1; id <= 25; ++id)
      l.names.push_back(t.GetNominalID(c, id));
    for (int r = 1; r <= l.rows; ++r) {
      const double v = t.GetElem(c, r);
      std::uint64_t b = 0;
      std::memcpy(&b, &v, sizeof b);
      l.bits.push_back(b);
      l.states.push_back(t.GetCellState(c, r));
    }
  }
  for (int r = 1; r <= l.rows; ++r) {
    l.names.push_back(t.GetRowName(r));
    l.rowAttrib.push_back(t.GetRowAttrib(r));
  }
  return l;
}

// The reader takes files in pieces of this many bytes while it lives.
struct AscChunks {
  // Setting 0 again on destruction keeps a small piece size from carrying over into later loads.
  explicit AscChunks(std::size_t bytes) { asc_reading::SetChunkBytes(bytes); }
  ~AscChunks() { asc_reading::SetChunkBytes(0); }
};

// Each file must load the same whatever the pieces it is read in: tiny ones
// put every boundary inside a word, a number, a quoted name and a CR LF.
void ExpectSameInChunks(const std::string& fileName, const Loaded& whole)
{
  // Sizes 1 to 13 split every token somewhere; 64 gives pieces longer than most lines.
  for (std::size_t bytes : {1, 2, 3, 5, 8, 13, 64}) {
    SCOPED_TRACE(bytes);
    AscChunks chunks(bytes);
    EXPECT_EQ(LoadTable(fileName), whole);
  }
}

// Each of 400 variants of a valid file gets one to three characters replaced and every fifth is
// also cut short; the fixed seed makes the variants the same on every run.
TEST(DataTableAsc, DamagedFilesNeverCrashOrHalfLoad)
{
  const std::string good =
      "damaged\r\n3\r\n4\r\nTRUE TRUE TRUE TRUE\r\n\"c one\" c2 (.;#;.)\r\n"
      "1 \"row one\" 1.5 NAN ###\r\n2 r2 -2e3 +7 0.25\r\n3 r3 1 2 3\r\n4 \"r 4\" 4 5 6\r\n"
      "<VARTYPES>\r\n2 Nominal <1=low><2=high>\r\n3 Ordinal <1=a>\r\n</VARTYPES>\r\n";
  // Replacement characters are taken from the format's own punctuation and tokens, plus NUL and a
  // high byte.
  const std::string bytes = std::string("\" \n\r<>=N#9-.") + '\0' + '\xFF';
  std::mt19937 random(2024);
  for (int i = 0; i < 400; ++i) {
    std::string text = good;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < edits; ++k)
      text[random() % text.size()] = bytes[random() % bytes.size()];
    if (i % 5 == 0)
      text.resize(random() % text.size());
    SCOPED_TRACE(i);
    TDataTable t(nullptr);
    FillTable(t);
    t.SetCellState(1, 1, csMissing);
    t.SetColName(1, "kept");
    t.SetComment("before");
    int result = -1;
    try {
      result = t.LoadFromASCFile(AscFile(text, "\n").name);
    } catch (const EConvertError&) {
    }
    // Every tenth variant must also load identically in every piece size, failures and exceptions
    // included.
    if (i % 10 == 0) {
      const auto file = AscFile(text, "\n");
      ExpectSameInChunks(file.name, LoadTable(file.name));
    }
    // A failed or throwing load must leave the old table; result stays -1 when an exception was
    // raised.
    if (result != 0) {
      ExpectUntouched(t);
      continue;
    }
    // A load that succeeds gives a whole table.
    ASSERT_GE(t.NrOfColumns(), 1);
    ASSERT_GE(t.NrOfRows(), 1);
    double min = 0, max = 0;
    // On success MinMax can count at most every cell of the table.
    EXPECT_LE(t.MinMax(1, 1, t.NrOfColumns(), t.NrOfRows(), min, max),
              t.NrOfColumns() * t.NrOfRows());
  }
}

TEST(DataTableAsc, ReadInPiecesLoadsTheSame)
{
  std::string wide = "wide\n5000\n2\nFALSE FALSE FALSE\n";
  std::string tall = "tall\n3\n3000\nTRUE FALSE TRUE\n";
  for (int i = 0; i < 10000; ++i)
    wide += std::to_string(i * 0.37 - 5) + (i % 5000 == 4999 ? "\n" : "\t");
  for (int r = 1; r <= 3000; ++r)
    tall += std::to_string(r % 7) + " r" + std::to_string(r) + " " + std::to_string(r * 1.25) +
            (r % 11 == 0 ? " NAN " : " -1e-3 ") + std::to_string(-r) + "\n";
  // A 300-digit integer, longer than every piece size used, must still read as one number.
  const std::string longWord(300, '7');
  struct Case {
    const char* name;
    std::string text;
    const char* outcome;
  };
  const Case cases[] = {
      {"every part", "every part\n3\n2\nTRUE TRUE TRUE TRUE\nalpha \"second col\"\n(.;#;.)\n"
                     "2 \"first row\" 1.5 NAN ###\n257.4\tplain -2e3\t+7\t0.25\n"
                     "<VarTypes>\n2 nominal <1=low><2=high>\n\n1 ORDINAL <3=a very long label>\n"
                     "</VARTYPES>\n", "0"},
      {"no final line end", "c\n2\n2\nFALSE FALSE FALSE\n1.25 -3\n0.1234567890123456789 5e-3",
       "0"},
      {"no final line end after types", "c\n1\n1\nFALSE FALSE FALSE TRUE\n1\n<VARTYPES>\n"
                                        "1 Nominal <1=x>", "0"},
      {"numbers in every spelling", "c\n4\n3\nFALSE FALSE FALSE\n.5 5. 1e3 -2.5E-3\n"
                                    "1.7976931348623157e308 4.9e-324 1e-400 inf\n007 -0 nan " +
                                        longWord + "\n", "0"},
      {"a word longer than the pieces", "c\n2\n1\nFALSE TRUE FALSE\n\"" + std::string(120, 'n') +
                                            "\" x\n1 2\n", "0"},
      {"blank runs", "c\n2\n2\nFALSE FALSE FALSE\n\n\n   1\t\t\t2\n\n\n3 \n 4\n\n\n", "0"},
      {"many columns", wide, "0"},
      {"many rows", tall, "0"},
      {"word in row 3", "c\n2\n4\nFALSE FALSE FALSE\n1 2\n3 4\nabc 6\n7 8\n", "250"},
      {"body too short", "c\n2\n2\nFALSE FALSE FALSE\n1 2\n3", "250"},
      {"unclosed quote", "c\n2\n1\nFALSE TRUE FALSE\n\"a b\n1 2\n", "250"},
      {"class number", "c\n1\n2\nTRUE FALSE FALSE\n1 5\nx 6\n", "251"},
      {"bad types", "c\n2\n1\nFALSE FALSE FALSE TRUE\n1 2\n<VARTYPES>\nx nominal <1=a>\n",
       "EConvertError"},
      {"empty file", "", "255"},
  };
  // Each case is written with both line ends; the whole-file result must match the expected
  // outcome and then every piece size.
  for (const auto& c : cases)
    for (const char* lineEnd : {"\r\n", "\n"}) {
      SCOPED_TRACE(std::string(c.name) + (lineEnd[0] == '\r' ? ", CR LF" : ", LF"));
      const auto file = AscFile(c.text, lineEnd);
      const Loaded whole = LoadTable(file.name);
      ASSERT_EQ(whole.outcome, c.outcome);
      ExpectSameInChunks(file.name, whole);
    }
}

TEST(DataTableAsc, ManyRowsAndColumnsKeepTheirPlaces)
{
  // Each cell's text is its column, a point and its row, as 12.3 for column 12, row 3, so a cell
  // landing in the wrong place usually reads a different value.
  const auto Spelling = [](int column, int row) {
    return std::to_string(column) + "." + std::to_string(row);
  };
  // Rows are gathered in blocks before they reach the columns: every cell
  // must land where its row and column say, whatever the shape.
  for (const auto& [columns, rows] : {std::pair{3, 3001}, std::pair{4099, 3}, std::pair{1, 5000}}) {
    SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
    std::string text = "c\n" + std::to_string(columns) + "\n" + std::to_string(rows) +
                       "\nFALSE FALSE FALSE\n";
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c)
        text += (c > 1 ? " " : "") + ((r * 7 + c) % 97 == 0 ? std::string("###") : Spelling(c, r));
      text += "\n";
    }
    TDataTable t(nullptr);
    ASSERT_EQ(t.LoadFromASCFile(AscFile(text).name), 0);
    ASSERT_EQ(t.NrOfColumns(), columns);
    ASSERT_EQ(t.NrOfRows(), rows);
    int wrong = 0;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c) {
        const bool undefined = (r * 7 + c) % 97 == 0;
        const double expected = undefined ? 0 : StrToFloat(Spelling(c, r));
        // Mismatches are counted rather than reported each time, so a wrong layout yields one
        // failure instead of thousands.
        wrong += t.GetElem(c, r) != expected ||
                 t.GetCellState(c, r) != (undefined ? csUndefined : 0);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(DataTableAsc, MissingFileRaises)
{
  TDataTable t(nullptr);
  // A file that cannot be opened raises EInOutError instead of returning a result code.
  EXPECT_THROW(t.LoadFromASCFile("/nonexistent/dir/x.asc"), EInOutError);
}

}  // namespace
}  // namespace vrk

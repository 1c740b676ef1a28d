#pragma once

// The typed table of the suite: a matrix of reals with a state byte per cell,
// names and attribute bytes per column and row, a measurement scale type per
// column with category labels, and a comment. It reads ASC data files.
//
// Indexes are one-based. An index outside the table never raises: getters
// give 0 or an empty string, setters do nothing and fire nothing (except
// SetCellState, which always fires OnChange).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/vrkbase.h"
#include "numerics/matrix.h"
#include "platform/classes.h"

namespace vrk {

class EVRKDataTableError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Cell state bits.
inline constexpr std::uint8_t csMissing = 0x01;    // "NAN" in ASC files
inline constexpr std::uint8_t csUndefined = 0x02;  // "###" in ASC files
inline constexpr std::uint8_t csMarkA = 0x40;
inline constexpr std::uint8_t csMarkB = 0x80;

// Measurement scale type of a column: 0 Unknown, 1 Nominal, 2 Ordinal,
// 3 Interval, 4 Ratio; any byte may be stored.
using TMScaleType = std::uint8_t;
// Names of the measurement scale types.
inline constexpr std::string_view MScaleTypeNames[5] = {"Unknown", "Nominal", "Ordinal",
                                                        "Interval", "Ratio"};

// The value at position (n + 1) p of n ascending values, interpolated
// linearly (positions below 1 give the smallest, beyond n the largest): the
// rule of the table's Quartiles and Percentile. sorted must not be empty.
double QuantileOfSorted(const std::vector<double>& sorted, double p);

// Fired after a resize with the old and the new column and row counts.
using TDataTableResizeEvent = std::function<void(TObject* sender, int oldColumns, int oldRows,
                                                 int newColumns, int newRows)>;

class TDataTable;

// What one listener of a table wants to hear; any member may stay empty.
struct TDataTableListener {
  // Fired on a change of the values, a resize, and each exchange while sorting.
  TNotifyEvent OnChange;
  TDataTableResizeEvent OnResize;
  TSortExchgEvent OnSortExchange;
};

// Keeps a listener hooked to a table for as long as it lives. Destroying or
// resetting it unhooks the listener; a table that goes first leaves it
// disconnected and harmless, so the two may be destroyed in either order.
// A listener may reset its own or another subscription from inside a call.
class TDataTableSubscription {
public:
  // Unhooked until moved from a subscription or made by TDataTable::Subscribe; move-only.
  TDataTableSubscription() = default;
  ~TDataTableSubscription() { Reset(); }
  // Takes over other's listener, leaving other unhooked; the target unhooks its own first.
  TDataTableSubscription(TDataTableSubscription&& other) noexcept;
  // Takes over other's listener, leaving other unhooked.
  TDataTableSubscription& operator=(TDataTableSubscription&& other) noexcept;
  TDataTableSubscription(const TDataTableSubscription&) = delete;
  TDataTableSubscription& operator=(const TDataTableSubscription&) = delete;

  // Unhooks the listener; a second call does nothing.
  void Reset();
  // The table listened to; nullptr after Reset or once the table is gone.
  TDataTable* Table() const;
  // Whether the table is still there.
  bool Connected() const { return Table() != nullptr; }

private:
  friend class TDataTable;
  struct Slot;
  struct Hub;
  TDataTableSubscription(std::weak_ptr<Hub> hub, std::shared_ptr<Slot> slot)
      : hub_(std::move(hub)), slot_(std::move(slot))
  {
  }
  std::weak_ptr<Hub> hub_;
  std::shared_ptr<Slot> slot_;
};

// A one-based table of reals with a state per cell, names and attributes per column and row,
// measurement scales and category labels; it reads ASC data files. OnChange reports every
// change.
class TDataTable : public TComponent {
public:
  // An empty table of one cell owned by owner, which deletes it; ClassName gives "TDataTable".
  explicit TDataTable(TComponent* owner);
  ~TDataTable() override;
  std::string ClassName() const override { return "TDataTable"; }

  // Column and row counts; setting one keeps the other (as Resize), counts below 1 are ignored.
  int NrOfColumns() const { return cols_; }
  void SetNrOfColumns(int columns);
  int NrOfRows() const { return rows_; }
  void SetNrOfRows(int rows);
  // Keeps the overlapping part; new cells, names, attributes and columns get
  // their defaults. Fires OnResize, not OnChange. Counts below 1 are ignored.
  void Resize(int columns, int rows);

  // Free text kept with the table and written to its files.
  const std::string& Comment() const { return comment_; }
  void SetComment(const std::string& comment);  // drops control characters

  // The values. Changing them through the matrix fires the table's OnChange,
  // and sorting its rows carries the cell states along. Its size is the
  // table's business: resize the table, not the matrix.
  TMatrix* Matrix() const { return matrix_.get(); }

  // Nominal and ordinal columns hold whole numbers: both round halves to even.
  double GetElem(int column, int row) const;
  void SetElem(int column, int row, double value);
  // The cell's state bits (csMissing, csUndefined, csMarkA, csMarkB).
  std::uint8_t GetCellState(int column, int row) const;
  void SetCellState(int column, int row, std::uint8_t state);
  // Whether the cell holds a number: neither missing nor undefined.
  bool GetIsNumber(int column, int row) const;
  // Whether every cell of the row holds a number: a row with a missing or
  // undefined cell has no value there to train on or interpolate from.
  bool RowIsComplete(int row) const;
  // The complete rows in order; their count below NrOfRows says how many
  // were left out.
  std::vector<int> CompleteRows() const;
  // Clears the mark bits (csMarkA, csMarkB) of every cell and fires OnChange.
  void UnmarkAllCells();

  // Names hold at most 50 characters, longer ones are cut.
  std::string GetColName(int column) const;
  void SetColName(int column, const std::string& name);
  // Row names, cut like column names.
  std::string GetRowName(int row) const;
  void SetRowName(int row, const std::string& name);
  // Attributes (class numbers) of rows and of columns, 0..255.
  std::uint8_t GetRowAttrib(int row) const;
  void SetRowAttrib(int row, std::uint8_t attrib);
  // Attribute of a column, 0..255.
  std::uint8_t GetColAttrib(int column) const;
  void SetColAttrib(int column, std::uint8_t attrib);

  // Measurement scale of a column (see MScaleTypeNames); nominal and ordinal columns hold labels.
  TMScaleType GetMScaleType(int column) const;
  void SetMScaleType(int column, TMScaleType scaleType);
  // Category labels 1..25 of nominal and ordinal columns, at most 10
  // characters each. SetNominalID fires no event.
  std::string GetNominalID(int column, int id) const;
  void SetNominalID(int column, int id, const std::string& label);
  // The first id whose label equals label; 0 for none.
  int OrdinalOfNominalID(int column, const std::string& label, bool ignoreCase) const;

  // Replaces the whole table by the file's contents. Returns 0, a header
  // error of ReadHeaderOfASC (also 254/255 for a count of 0), 250 for a value
  // that is not a number, 251 for a class number that cannot be read. On any
  // error the table keeps what it held. A malformed VARTYPES entry raises
  // EConvertError, the table again unchanged; a missing file raises EInOutError.
  int LoadFromASCFile(const std::string& fileName);
  // Where the last load failed with 250 or 251: the data row (1 = first) and
  // the column (0 = the class number before the values); 0, 0 otherwise.
  int LoadErrorRow() const { return loadErrorRow_; }
  int LoadErrorColumn() const { return loadErrorColumn_; }

  // Statistics over the cells of a block that hold numbers (state bits 0 and
  // 1 clear). Blocks are clamped to the table and their corners ordered.
  int MeanVar(int loCol, int loRow, int hiCol, int hiRow, double& mean, double& variance) const;
  // Quartiles by the (n + 1) p rule of QuartilesOfData: 1, 2, 3, 4 give 1.25, 2.5, 3.75.
  bool Quartiles(int loCol, int loRow, int hiCol, int hiRow, double& q1, double& q2,
                 double& q3) const;
  // The p-th percentile (p in 0..100) by the same rule: interpolated at the
  // sorted position (n + 1) p / 100, the smallest value below position 1, the
  // largest beyond n. The 10th percentile of 1, 2, 3, 4 is 1 (NumPy: 1.3).
  double Percentile(int loCol, int loRow, int hiCol, int hiRow, double p) const;
  int CountNumericCells(int loCol, int loRow, int hiCol, int hiRow) const;
  int MinMax(int loCol, int loRow, int hiCol, int hiRow, double& min, double& max) const;

  // Values, states, names, attributes and scales back to their defaults; size
  // and comment stay.
  void Clear();
  void InsertRow(int index);     // 1..NrOfRows + 1
  void InsertColumn(int index);  // 1..NrOfColumns + 1
  void RemoveRow(int index);     // while at least 2 rows remain
  void RemoveColumn(int index);  // while at least 2 columns remain

  // The events of a single user, as the table always had them; they fire
  // before the listeners.
  TNotifyEvent OnChange;
  TDataTableResizeEvent OnResize;
  TSortExchgEvent OnSortExchange;

  // Hooks one more listener beside the events above; listeners hear in the
  // order they subscribed. Keep the subscription as long as the listener
  // lives (a member of the listening object).
  [[nodiscard]] TDataTableSubscription Subscribe(TDataTableListener listener);

private:
  struct Contents;  // states, names, attributes and scales of one size

  bool Contains(int column, int row) const;
  std::size_t Cell(int column, int row) const;
  bool IsCategorical(int column) const;
  void Changed();
  void HookMatrix();
  void MatrixExchanged(std::uint8_t exchgWhat, int index1, int index2, int first, int last);
  [[noreturn]] void NoMemory() const;
  // Builds the contents of the new size in fresh storage, then swaps them in.
  void Rebuild(int columns, int rows, int columnAt, int columnCount, int rowAt, int rowCount);
  void Adopt(Contents& contents);
  void FireResize(int oldColumns, int oldRows);
  std::vector<double> NumericValues(int loCol, int loRow, int hiCol, int hiRow) const;

  std::unique_ptr<TMatrix> matrix_;
  int cols_ = 1;
  int rows_ = 1;
  std::unique_ptr<Contents> data_;  // states, names, attributes, scales
  std::string comment_;
  std::shared_ptr<TDataTableSubscription::Hub> hub_;
  int loadErrorRow_ = 0;
  int loadErrorColumn_ = 0;
};

}  // namespace vrk

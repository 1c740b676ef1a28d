#pragma once

// Matrices of reals and integers, indexed column first, then row, and a
// three-dimensional matrix indexed column, row, layer; all one-based.

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/vrkbase.h"
#include "platform/classes.h"
#include "platform/sysutils.h"

namespace vrk {

class TVector;
class TDataTable;

// Default-initializes what a resize adds: storage a loader fills cell by cell
// is not zeroed first, which for fresh memory costs as much as the load.
template <typename T>
struct TUnfilledAllocator : std::allocator<T> {
  // The allocator for another element type.
  template <typename U>
  struct rebind {
    // The allocator for elements of type U.
    using other = TUnfilledAllocator<U>;
  };
  // Allocators of any element type are interchangeable.
  TUnfilledAllocator() = default;
  template <typename U>
  // Allocators of any element type are interchangeable.
  TUnfilledAllocator(const TUnfilledAllocator<U>&) noexcept
  {
  }
  // Memory for n elements, advised as a large block, not filled.
  T* allocate(std::size_t n)
  {
    T* block = std::allocator<T>::allocate(n);
    AdviseLargeBlock(block, n * sizeof(T));
    return block;
  }
  // Default-initializes, leaving a double unfilled.
  template <typename U>
  void construct(U* p) noexcept
  {
    ::new (static_cast<void*>(p)) U;
  }
  // Constructs with the arguments given.
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args)
  {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class EVRKMatrixError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Names of the distance modes 0..5; mode 5 asks OnCalcDistance.
inline constexpr std::string_view DistanceModeNames[6] = {
    "Jaccard coefficient", "Manhattan",        "Euclidean",
    "squared Euclidean",   "Dice coefficient", "user defined"};

// Fired by the user-defined distance mode for rows row1 and row2.
using TOnCalcDistanceEvent =
    std::function<void(TObject* sender, int row1, int row2, double& distance)>;

// Block operations take a lower corner (loCol, loRow) and an upper corner
// (hiCol, hiRow); each is clamped to the matrix and the pairs are ordered.
class TMatrix : public TComponent {
public:
  // A 1 x 1 matrix owned by owner, which deletes it; ClassName gives "TMatrix".
  explicit TMatrix(TComponent* owner);
  ~TMatrix() override;
  std::string ClassName() const override { return "TMatrix"; }
  // Destroys the matrix; a null matrix is fine.
  static void Free(TMatrix* matrix);

  // Column and row counts; the setters keep the overlapping block.
  int NrOfColumns() const { return cols_; }
  void SetNrOfColumns(int columns);
  int NrOfRows() const { return rows_; }
  void SetNrOfRows(int rows);
  // Identifier written to and checked in the matrix's files.
  const std::string& DataID() const { return dataID_; }
  void SetDataID(const std::string& id) { dataID_ = id; }

  // Keeps the overlapping block, new elements 0, and fires OnChange even when
  // the size stays. False (nothing done) for a count below 1.
  bool Resize(int columns, int rows);

  // Outside the matrix reads give 0 and writes are dropped without an event.
  // Inline: element access is what the loops of callers do most.
  double GetVal(int column, int row) const { return Contains(column, row) ? data_[Offset(column, row)] : 0; }
  void SetVal(int column, int row, double value)
  {
    if (!Contains(column, row))
      return;
    data_[Offset(column, row)] = value;
    Changed();
  }
  // The elements column after column, NrOfRows each, for bulk access (NumPy
  // views); valid until the size changes; writes through it fire no OnChange.
  double* Data() { return data_.data(); }
  const double* Data() const { return data_.data(); }
  // Puts value into every element.
  void Fill(double value);
  // Fires OnChange.
  void Changed()
  {
    if (OnChange)
      OnChange(this);
  }

  // 1.7e38 and -1.7e38 when the block holds no comparable value.
  void MinMax(int loCol, int loRow, int hiCol, int hiRow, double& min, double& max) const;
  // Sample variance; exactly 1.0 for blocks of one or two elements.
  void MeanVar(int loCol, int loRow, int hiCol, int hiRow, double& mean, double& variance) const;
  // Quartiles of the block's elements, by the rule of QuartilesOfData.
  bool Quartiles(int loCol, int loRow, int hiCol, int hiRow, double& q1, double& q2,
                 double& q3) const;
  // Each column with a variance above 0 becomes (x - mean) / stddev; means and
  // stdDevs, when given, receive each column's mean and standard deviation.
  void StandardizeColumns(TVector* means, TVector* stdDevs);

  // The vector is zeroed, then receives the segment from element 1 on, as far
  // as it has room.
  void CopyColToVec(TVector* vector, int column, int firstRow, int lastRow) const;
  void CopyRowToVec(TVector* vector, int row, int firstCol, int lastCol) const;
  // Copies the source block to (destCol, destRow) on through SetVal.
  void CopyFrom(const TMatrix* source, int srcLoCol, int srcLoRow, int srcHiCol, int srcHiRow,
                int destCol, int destRow);
  void Clone(const TMatrix* source);
  // Comb sort of rows loRow..hiRow by keyColumn, moving columns loCol..hiCol
  // and the key column. Raises EVRKMatrixError when a column lies outside
  // the matrix.
  void SortRows(int keyColumn, bool ascending, int loCol, int loRow, int hiCol, int hiRow);

  // Fired after the values change.
  TNotifyEvent OnChange;
  // Per exchange of two rows: ExchgWhat 2, the rows, and the columns loCol..hiCol
  // moved; a key column outside them is reported in an event of its own.
  TSortExchgEvent OnSortExchange;
  TOnCalcDistanceEvent OnCalcDistance;

private:
  friend class TDataTable;
  // For the file reader, which writes every cell: the new size with contents
  // left undefined, no event; the storage, column after column.
  double* ResizeUnfilled(int columns, int rows);

  std::size_t Offset(int column, int row) const
  {
    return static_cast<std::size_t>(column - 1) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(row - 1);
  }
  bool Contains(int column, int row) const { return column >= 1 && column <= cols_ && row >= 1 && row <= rows_; }
  void ClampBlock(int& loCol, int& loRow, int& hiCol, int& hiRow) const;

  int cols_ = 1;
  int rows_ = 1;
  std::vector<double, TUnfilledAllocator<double>> data_;  // column after column
  std::string dataID_;
};

// Integers, kept densely or as a sorted list of (column, row, value) triples.
// A sparse matrix grows to hold any cell stored in it.
class TIntMatrix : public TComponent {
public:
  // A 1 x 1 matrix, sparse or dense, owned by owner; ClassName gives "TIntMatrix".
  explicit TIntMatrix(TComponent* owner, bool sparse = false);
  ~TIntMatrix() override;
  std::string ClassName() const override { return "TIntMatrix"; }

  // Column and row counts; the setters keep the overlapping block.
  int NrOfColumns() const { return cols_; }
  void SetNrOfColumns(int columns);
  int NrOfRows() const { return rows_; }
  void SetNrOfRows(int rows);
  // Identifier written to and checked in the matrix's files.
  const std::string& DataID() const { return dataID_; }
  void SetDataID(const std::string& id) { dataID_ = id; }

  // False (nothing done) when the size stays or a count is below 1; keeps the
  // overlapping block and fires OnChange.
  bool Resize(int columns, int rows);

  // Cells with an index below 1, and in dense mode beyond the counts, read 0;
  // writes there are dropped without an event.
  std::int32_t GetVal(int column, int row) const;
  void SetVal(int column, int row, std::int32_t value);

  // OnChange after a change, OnSortExchange per exchange of two rows while sorting.
  TNotifyEvent OnChange;
  TSortExchgEvent OnSortExchange;

private:
  struct Triple {
    std::int32_t column;
    std::int32_t row;
    std::int32_t value;
  };

  void Changed();
  // Position of the first triple not before (column, row).
  std::size_t SparseSearch(int column, int row) const;
  bool SparseHolds(std::size_t at, int column, int row) const;
  void StoreSparse(int column, int row, std::int32_t value);
  void ResizeSparse(int columns, int rows);
  void WidenBox(int column, int row);

  bool sparse_;
  int cols_ = 1;
  int rows_ = 1;
  std::vector<std::int32_t> dense_;  // column after column
  std::vector<Triple> triples_;      // ascending by column, then row
  int boxLoCol_ = 0, boxHiCol_ = -1, boxLoRow_ = 0, boxHiRow_ = -1;  // of the stored cells
  std::string dataID_;
};

// A one-based three-dimensional array of reals.
class TMat3D : public TComponent {
public:
  // A 1 x 1 x 1 array owned by owner, which deletes it; ClassName gives "TMat3D".
  explicit TMat3D(TComponent* owner);
  ~TMat3D() override;
  std::string ClassName() const override { return "TMat3D"; }

  // Column, row and layer counts; the setters keep the overlapping part.
  int NrOfColumns() const { return cols_; }
  void SetNrOfColumns(int columns);
  // Row count; the setter keeps the overlapping part.
  int NrOfRows() const { return rows_; }
  void SetNrOfRows(int rows);
  // Layer count; the setter keeps the overlapping part.
  int NrOfLayers() const { return layers_; }
  void SetNrOfLayers(int layers);
  // Identifier written to and checked in the array's files.
  const std::string& DataID() const { return dataID_; }
  void SetDataID(const std::string& id) { dataID_ = id; }

  // Keeps the overlapping part, new elements 0, fires OnChange; true also when
  // the size stays (no event then), false (nothing done) for a count below 1.
  bool Resize(int columns, int rows, int layers);

  // 0 outside the array.
  double GetVal(int column, int row, int layer) const;
  // Fires no event.
  void SetVal(int column, int row, int layer, double value);

  // Fired after Resize.
  TNotifyEvent OnChange;

private:
  std::size_t Offset(int column, int row, int layer) const;

  int cols_ = 1;
  int rows_ = 1;
  int layers_ = 1;
  std::vector<double> data_;  // layers contiguous, then rows, then columns
  std::string dataID_;
};

}  // namespace vrk

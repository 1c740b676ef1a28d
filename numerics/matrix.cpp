/*
 * Implements a real matrix, an integer matrix kept either densely or as sorted sparse triples, and
 * a three-dimensional real array, each held in a flat vector and addressed with one-based indices.
 * The anonymous-namespace helpers do the shared work. CatchingNoMemory turns allocation failures
 * into EVRKMatrixError, ResizeColumns keeps the overlapping block of column-major storage, and
 * ForEachInBlock walks a block column by column. TMatrix block statistics clamp and order their
 * corners through ClampBlock before reading. The sparse integer matrix also keeps a bounding box
 * of its stored cells, so reads outside it skip the search.
 */
#include "numerics/matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/univconst.h"
#include "numerics/vector.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// The text shared by every out-of-memory error that CatchingNoMemory raises.
std::string NoMemoryMessage(const TComponent* component)
{
  return "Component \"" + component->Name() + "\": not enough memory on heap";
}

// Clamps each end into 1..count and only then orders them, so lo = 7, hi = 0 with count 5 becomes
// 5 and 1, then swaps to 1 and 5; count must be at least 1, as std::clamp needs.
void OrderAndClamp(int& lo, int& hi, int count)
{
  lo = std::clamp(lo, 1, count);
  hi = std::clamp(hi, 1, count);
  if (lo > hi)
    std::swap(lo, hi);
}

// Allocates count zeros; a size the address space cannot hold is reported as
// the lack of memory it is.
template <typename T, typename A = std::allocator<T>>
std::vector<T, A> Zeros(std::size_t count)
{
  std::vector<T, A> v;
  // Cells are copy-constructed from T{}, so even with TUnfilledAllocator they start at zero,
  // unlike a size-only resize.
  v.assign(count, T{});
  return v;
}

// Returns what allocate returns, so the lambdas that only resize still return a dummy 0;
// length_error comes from a vector asked for more than it can hold.
template <typename F>
auto CatchingNoMemory(const TComponent* component, F&& allocate)
{
  try {
    return allocate();
  } catch (const std::bad_alloc&) {
    throw EVRKMatrixError(NoMemoryMessage(component));
  } catch (const std::length_error&) {
    throw EVRKMatrixError(NoMemoryMessage(component));
  }
}

// Multiplies in size_t, so a product past the int range still gives the right offset; callers pass
// a zero-based column count to get the start of a column.
std::size_t CellCount(int columns, int rows)
{
  return static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
}

// Column-major storage from oldColumns x oldRows to columns x rows, keeping
// the overlapping block; on failure the old storage stays.
template <typename T, typename A>
void ResizeColumns(const TComponent* owner, std::vector<T, A>& data, int oldColumns, int oldRows,
                   int columns, int rows)
{
  // With the same row count the existing columns keep their offsets, so 3 x 4 to 5 x 4 just
  // appends 8 zeros after the 12 cells.
  if (rows == oldRows) {
    // Whole columns come or go at the end of the storage.
    CatchingNoMemory(owner, [&] {
      data.resize(CellCount(columns, rows), T{});
      return 0;
    });
    return;
  }
  // Otherwise each kept column moves to a new stride: 2 x 3 to 2 x 2 copies old cells 0..1 and
  // 3..4 to new cells 0..1 and 2..3.
  auto fresh = CatchingNoMemory(owner, [&] { return Zeros<T, A>(CellCount(columns, rows)); });
  const auto keep = static_cast<std::size_t>(std::min(rows, oldRows));
  for (int c = 0; c < std::min(columns, oldColumns); ++c)
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(CellCount(c, oldRows)), keep,
                fresh.begin() + static_cast<std::ptrdiff_t>(CellCount(c, rows)));
  // The swap comes only after every copy, so a throwing allocation leaves data as it was.
  data.swap(fresh);
}

// The block (loCol..hiCol) x (loRow..hiRow) of column-major storage with
// rows elements per column, visited column by column.
template <typename T, typename F>
void ForEachInBlock(T* data, int rows, int loCol, int loRow, int hiCol, int hiRow, F&& visit)
{
  const int count = hiRow - loRow + 1;
  for (int c = loCol; c <= hiCol; ++c) {
    // Corners must already be clamped and ordered; with rows 4, column 2 and loRow 3, the run
    // starts at index 4 + 2 = 6.
    T* column = data + CellCount(c - 1, rows) + (loRow - 1);
    for (int k = 0; k < count; ++k)
      visit(column[k]);
  }
}

}  // namespace

// ---- TMatrix ----------------------------------------------------------------

TMatrix::TMatrix(TComponent* owner) : TComponent(owner)
{
  // One zero cell to match the initial 1 x 1 counts.
  data_ = CatchingNoMemory(this, [] { return Zeros<double, TUnfilledAllocator<double>>(1); });
}

TMatrix::~TMatrix() = default;

void TMatrix::Free(TMatrix* matrix)
{
  delete matrix;
}

void TMatrix::ClampBlock(int& loCol, int& loRow, int& hiCol, int& hiRow) const
{
  // Both counts are always at least 1, which OrderAndClamp relies on.
  OrderAndClamp(loCol, hiCol, cols_);
  OrderAndClamp(loRow, hiRow, rows_);
}

void TMatrix::SetNrOfColumns(int columns)
{
  // Counts below 1 are raised to 1, so the setters never reach the false branch of Resize.
  Resize(std::max(columns, 1), rows_);
}

void TMatrix::SetNrOfRows(int rows)
{
  Resize(cols_, std::max(rows, 1));
}

bool TMatrix::Resize(int columns, int rows)
{
  if (columns < 1 || rows < 1)
    return false;
  // The counts change only after the storage, so a throw leaves cols_ and rows_ describing the old
  // data.
  ResizeColumns(this, data_, cols_, rows_, columns, rows);
  cols_ = columns;
  rows_ = rows;
  Changed();
  return true;
}

double* TMatrix::ResizeUnfilled(int columns, int rows)
{
  // A size-only resize uses the allocator's one-argument construct, so the new doubles stay
  // uninitialized; a failure leaves the old matrix intact.
  auto fresh = CatchingNoMemory(this, [&] {
    decltype(data_) v;
    v.resize(CellCount(columns, rows));
    return v;
  });
  data_.swap(fresh);
  cols_ = columns;
  rows_ = rows;
  return data_.data();
}

void TMatrix::Fill(double value)
{
  std::fill(data_.begin(), data_.end(), value);
  Changed();
}

void TMatrix::MinMax(int loCol, int loRow, int hiCol, int hiRow, double& min, double& max) const
{
  ClampBlock(loCol, loRow, hiCol, hiRow);
  // Starting from the infinities lets values beyond 1.7e38 count too; a
  // block without any comparable value still reports the customary limits.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  ForEachInBlock(data_.data(), rows_, loCol, loRow, hiCol, hiRow, [&](double x) {
    // A NaN fails both comparisons and is skipped.
    if (x < lo)
      lo = x;
    if (x > hi)
      hi = x;
  });
  // Only a block holding nothing but NaN leaves lo above hi, since the clamped block is never
  // empty.
  if (lo > hi) {
    lo = static_cast<double>(uc_MaxReal);
    hi = -lo;
  }
  min = lo;
  max = hi;
}

void TMatrix::MeanVar(int loCol, int loRow, int hiCol, int hiRow, double& mean,
                      double& variance) const
{
  ClampBlock(loCol, loRow, hiCol, hiRow);
  const double* data = data_.data();
  const int runLength = hiRow - loRow + 1;
  // The element count of the block, at least 1 after clamping, so the divisions below never divide
  // by zero.
  const auto n = static_cast<long double>(CellCount(hiCol - loCol + 1, runLength));
  // Each column's run is summed in interleaved parts, so that the additions
  // of the extended type overlap instead of waiting on each other.
  auto eachRun = [&](auto&& visit) {
    for (int c = loCol; c <= hiCol; ++c)
      visit(data + Offset(c, loRow));
  };

  long double sum = 0;
  // Seeded from the block's first element, which clamping guarantees exists.
  double lo = data[Offset(loCol, loRow)];
  double hi = lo;
  eachRun([&](const double* x) {
    long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int k = 0;
    // With runLength 10 the main loop takes elements 0..7, and elements 8 and 9 go to s0.
    for (; k + 4 <= runLength; k += 4) {
      s0 += x[k];
      s1 += x[k + 1];
      s2 += x[k + 2];
      s3 += x[k + 3];
    }
    for (; k < runLength; ++k)
      s0 += x[k];
    sum += (s0 + s1) + (s2 + s3);
    // A separate pass that finds whether the block is constant.
    for (k = 0; k < runLength; ++k) {
      lo = std::min(lo, x[k]);
      hi = std::max(hi, x[k]);
    }
  });
  const long double m = sum / n;
  mean = static_cast<double>(m);
  // The mean is still reported for one or two elements; only the variance is fixed at 1.0.
  if (n <= 2) {
    variance = 1.0;
    return;
  }
  // The NaN check keeps a block whose mean is NaN out of this shortcut.
  if (lo == hi && !std::isnan(m)) {
    // A constant block has no spread; rounding must not invent one, or
    // StandardizeColumns would blow a constant column up.
    variance = 0;
    return;
  }
  // Sums of deviations from the mean rather than of raw squares: the raw sum
  // of squares cancels catastrophically for data far from zero. The sum of
  // the deviations corrects for the rounding of the mean.
  long double dev = 0;
  long double devSq = 0;
  eachRun([&](const double* x) {
    long double d0 = 0, d1 = 0, q0 = 0, q1 = 0;
    int k = 0;
    // Two accumulators for each sum, paired as in the summing pass above.
    for (; k + 2 <= runLength; k += 2) {
      const long double a = x[k] - m;
      const long double b = x[k + 1] - m;
      d0 += a;
      d1 += b;
      q0 += a * a;
      q1 += b * b;
    }
    for (; k < runLength; ++k) {
      const long double a = x[k] - m;
      d0 += a;
      q0 += a * a;
    }
    dev += d0 + d1;
    devSq += q0 + q1;
  });
  // For 1, 2, 3, 4: m = 2.5, dev = 0, devSq = 2.25 + 0.25 + 0.25 + 2.25 = 5, giving 5 / 3.
  variance = static_cast<double>((devSq - dev * dev / n) / (n - 1));
}

bool TMatrix::Quartiles(int loCol, int loRow, int hiCol, int hiRow, double& q1, double& q2,
                        double& q3) const
{
  ClampBlock(loCol, loRow, hiCol, hiRow);
  // Reserving the exact count means push_back never reallocates, so only this allocation can fail.
  auto values = CatchingNoMemory(this, [&] {
    std::vector<double> v;
    v.reserve(CellCount(hiCol - loCol + 1, hiRow - loRow + 1));
    return v;
  });
  ForEachInBlock(data_.data(), rows_, loCol, loRow, hiCol, hiRow,
                 [&](double x) { values.push_back(x); });
  // QuartilesOfData sorts this copy, never the matrix itself.
  QuartilesOfData(values, q1, q2, q3);
  // Always true.
  return true;
}

void TMatrix::StandardizeColumns(TVector* means, TVector* stdDevs)
{
  for (int c = 1; c <= cols_; ++c) {
    double mean = 0;
    double variance = 0;
    MeanVar(c, 1, c, rows_, mean, variance);
    // The max keeps sqrt away from a negative variance.
    const double stdDev = std::sqrt(std::max(variance, 0.0));
    // A constant column (variance 0) is left unchanged. A one- or two-row column gets variance 1.0
    // and is only centred: 3, 5 becomes -1, 1.
    if (variance > 0)
      ForEachInBlock(data_.data(), rows_, c, 1, c, rows_,
                     [&](double& x) { x = (x - mean) / stdDev; });
    if (means)
      means->SetVal(c, mean);
    if (stdDevs)
      stdDevs->SetVal(c, stdDev);
  }
  Changed();
}

void TMatrix::CopyColToVec(TVector* vector, int column, int firstRow, int lastRow) const
{
  if (!vector)
    return;
  OrderAndClamp(firstRow, lastRow, rows_);
  // An out-of-range column is clamped rather than rejected.
  column = std::clamp(column, 1, cols_);
  // Computed in 64 bits so firstRow plus the vector length cannot overflow. With rows 2..9 and a
  // 5-element vector, lastRow becomes 6 and rows 2..6 land in elements 1..5.
  lastRow = ClampToInt(std::min<std::int64_t>(lastRow, std::int64_t{firstRow} + vector->NrOfElem() - 1));
  // Zeroed first, so elements past the copied segment read 0.
  vector->Fill(0);
  for (int r = firstRow; r <= lastRow; ++r)
    vector->SetVal(r - firstRow + 1, data_[Offset(column, r)]);
}

void TMatrix::CopyRowToVec(TVector* vector, int row, int firstCol, int lastCol) const
{
  if (!vector)
    return;
  OrderAndClamp(firstCol, lastCol, cols_);
  row = std::clamp(row, 1, rows_);
  // Same limiting as in CopyColToVec, applied to columns.
  lastCol = ClampToInt(std::min<std::int64_t>(lastCol, std::int64_t{firstCol} + vector->NrOfElem() - 1));
  vector->Fill(0);
  for (int c = firstCol; c <= lastCol; ++c)
    vector->SetVal(c - firstCol + 1, data_[Offset(c, row)]);
}

void TMatrix::CopyFrom(const TMatrix* source, int srcLoCol, int srcLoRow, int srcHiCol,
                       int srcHiRow, int destCol, int destRow)
{
  if (!source)
    return;
  // The block is clamped against the source's size, not this matrix's.
  source->ClampBlock(srcLoCol, srcLoRow, srcHiCol, srcHiRow);
  // Taking the block first lets a matrix copy onto an overlapping part of
  // itself without reading what it has just written.
  const int blockRows = srcHiRow - srcLoRow + 1;
  auto block = CatchingNoMemory(this, [&] {
    std::vector<double> v;
    v.reserve(CellCount(srcHiCol - srcLoCol + 1, blockRows));
    return v;
  });
  ForEachInBlock(source->data_.data(), source->rows_, srcLoCol, srcLoRow, srcHiCol, srcHiRow,
                 [&](double x) { block.push_back(x); });
  // Targets are worked out wide: a destination near the integer limit lies
  // outside the matrix, it must not wrap round into it.
  std::size_t k = 0;
  // Walks in the order ForEachInBlock filled block. Targets outside this matrix are dropped by
  // SetVal, and each stored cell fires OnChange before the final Changed.
  for (int c = srcLoCol; c <= srcHiCol; ++c)
    for (int r = srcLoRow; r <= srcHiRow; ++r)
      SetVal(ClampToInt(std::int64_t{destCol} + c - srcLoCol),
             ClampToInt(std::int64_t{destRow} + r - srcLoRow), block[k++]);
  Changed();
}

void TMatrix::Clone(const TMatrix* source)
{
  if (!source)
    return;
  // Resize succeeds because the source counts are at least 1; every cell is then overwritten.
  Resize(source->cols_, source->rows_);
  for (int c = 1; c <= cols_; ++c)
    for (int r = 1; r <= rows_; ++r)
      SetVal(c, r, source->data_[source->Offset(c, r)]);
  Changed();
}

void TMatrix::SortRows(int keyColumn, bool ascending, int loCol, int loRow, int hiCol, int hiRow)
{
  if (loCol > hiCol)
    std::swap(loCol, hiCol);
  // Columns are only ordered, never clamped, so any column outside the matrix throws; rows, by
  // contrast, are clamped.
  if (keyColumn < 1 || keyColumn > cols_ || loCol < 1 || hiCol > cols_)
    throw EVRKMatrixError("Component \"" + Name() + "\": column index out of range");
  OrderAndClamp(loRow, hiRow, rows_);
  // Fewer than two rows need no sorting.
  if (hiRow - loRow <= 0)
    return;

  // A key column outside loCol..hiCol is not moved by the column loop and must be swapped
  // separately.
  const bool keyApart = keyColumn < loCol || keyColumn > hiCol;
  // The key column's storage; the pointer stays valid because sorting never resizes.
  double* keys = data_.data() + CellCount(keyColumn - 1, rows_);
  auto key = [keys](int row) -> double& { return keys[row - 1]; };
  auto exchangeRows = [&](int i, int j) {
    for (int c = loCol; c <= hiCol; ++c)
      std::swap(data_[Offset(c, i)], data_[Offset(c, j)]);
    if (keyApart)
      std::swap(key(i), key(j));
    if (!OnSortExchange)
      return;
    OnSortExchange(this, 2, i, j, loCol, hiCol);
    if (keyApart)
      OnSortExchange(this, 2, i, j, keyColumn, keyColumn);
  };

  // The gap shrinks by 1.3 each pass: rows 1..10 give gaps 6, 4, 3, 2, 1. Passes at gap 1 repeat
  // until one makes no exchange.
  int gap = hiRow - loRow;
  bool swapped = false;
  do {
    gap = std::max(1, static_cast<int>(gap / 1.3));
    swapped = false;
    for (int i = loRow; i + gap <= hiRow; ++i) {
      if (ascending ? key(i) > key(i + gap) : key(i) < key(i + gap)) {
        exchangeRows(i, i + gap);
        swapped = true;
      }
    }
  } while (gap > 1 || swapped);
  Changed();
}

// ---- TIntMatrix -------------------------------------------------------------

TIntMatrix::TIntMatrix(TComponent* owner, bool sparse) : TComponent(owner), sparse_(sparse)
{
  // A sparse matrix keeps its cells only in triples_, with no dense storage.
  if (!sparse_)
    dense_ = CatchingNoMemory(this, [] { return Zeros<std::int32_t>(1); });
}

TIntMatrix::~TIntMatrix() = default;

void TIntMatrix::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TIntMatrix::SetNrOfColumns(int columns)
{
  Resize(std::max(columns, 1), rows_);
}

void TIntMatrix::SetNrOfRows(int rows)
{
  Resize(cols_, std::max(rows, 1));
}

bool TIntMatrix::Resize(int columns, int rows)
{
  // Unlike TMatrix, an unchanged size does nothing and fires no event.
  if (columns < 1 || rows < 1 || (columns == cols_ && rows == rows_))
    return false;
  if (sparse_) {
    ResizeSparse(columns, rows);
  } else {
    ResizeColumns(this, dense_, cols_, rows_, columns, rows);
  }
  // The counts are updated after the storage, since ResizeColumns reads the old ones.
  cols_ = columns;
  rows_ = rows;
  Changed();
  return true;
}

void TIntMatrix::ResizeSparse(int columns, int rows)
{
  // Erasing keeps the remaining triples in their sorted order.
  std::erase_if(triples_,
                [&](const Triple& t) { return t.column > columns || t.row > rows; });
  // Resets to the empty box (hi = -1) and rebuilds it, so triples at (2,3) and (5,1) give columns
  // 2..5 and rows 1..3.
  boxLoCol_ = boxLoRow_ = 0;
  boxHiCol_ = boxHiRow_ = -1;
  for (const Triple& t : triples_)
    WidenBox(t.column, t.row);
}

void TIntMatrix::WidenBox(int column, int row)
{
  // A negative boxHiCol_ marks an empty box; the first cell sets both corners.
  if (boxHiCol_ < 0) {
    boxLoCol_ = boxHiCol_ = column;
    boxLoRow_ = boxHiRow_ = row;
    return;
  }
  boxLoCol_ = std::min(boxLoCol_, column);
  boxHiCol_ = std::max(boxHiCol_, column);
  boxLoRow_ = std::min(boxLoRow_, row);
  boxHiRow_ = std::max(boxHiRow_, row);
}

std::size_t TIntMatrix::SparseSearch(int column, int row) const
{
  // Binary search over the sorted triples: in (1,2), (1,5), (3,1), searching for (1,4) returns 1.
  const auto at = std::partition_point(triples_.begin(), triples_.end(), [&](const Triple& t) {
    return t.column < column || (t.column == column && t.row < row);
  });
  return static_cast<std::size_t>(at - triples_.begin());
}

bool TIntMatrix::SparseHolds(std::size_t at, int column, int row) const
{
  // at equals the size when every triple comes before the cell.
  return at < triples_.size() && triples_[at].column == column && triples_[at].row == row;
}

std::int32_t TIntMatrix::GetVal(int column, int row) const
{
  if (!sparse_) {
    if (column < 1 || column > cols_ || row < 1 || row > rows_)
      return 0;
    return dense_[CellCount(column - 1, rows_) + static_cast<std::size_t>(row - 1)];
  }
  // An empty box spans 0..-1, so every read of an empty sparse matrix returns 0 without a search.
  if (column < boxLoCol_ || column > boxHiCol_ || row < boxLoRow_ || row > boxHiRow_)
    return 0;
  const std::size_t at = SparseSearch(column, row);
  return SparseHolds(at, column, row) ? triples_[at].value : 0;
}

void TIntMatrix::SetVal(int column, int row, std::int32_t value)
{
  // In sparse mode the counts are not checked, because a write there grows the matrix.
  if (column < 1 || row < 1)
    return;
  if (!sparse_) {
    if (column > cols_ || row > rows_)
      return;
    dense_[CellCount(column - 1, rows_) + static_cast<std::size_t>(row - 1)] = value;
  } else {
    StoreSparse(column, row, value);
  }
  Changed();
}

void TIntMatrix::StoreSparse(int column, int row, std::int32_t value)
{
  const std::size_t at = SparseSearch(column, row);
  // An existing triple is overwritten in place, and a 0 is stored like any other value.
  if (SparseHolds(at, column, row)) {
    triples_[at].value = value;
    return;
  }
  // Inserting at the search position keeps triples_ sorted.
  CatchingNoMemory(this, [&] {
    return triples_.insert(triples_.begin() + static_cast<std::ptrdiff_t>(at),
                           Triple{column, row, value});
  });
  WidenBox(column, row);
  // Grows to hold the cell; a write never shrinks the matrix.
  cols_ = std::max(cols_, boxHiCol_);
  rows_ = std::max(rows_, boxHiRow_);
}

// ---- TMat3D -----------------------------------------------------------------

TMat3D::TMat3D(TComponent* owner) : TComponent(owner)
{
  data_ = CatchingNoMemory(this, [] { return Zeros<double>(1); });
}

TMat3D::~TMat3D() = default;

std::size_t TMat3D::Offset(int column, int row, int layer) const
{
  // The layer index varies fastest: with 2 rows and 3 layers, cell (2,1,2) is at (2 + 0) * 3 + 1 =
  // 7.
  return (CellCount(column - 1, rows_) + static_cast<std::size_t>(row - 1)) *
             static_cast<std::size_t>(layers_) +
         static_cast<std::size_t>(layer - 1);
}

void TMat3D::SetNrOfColumns(int columns)
{
  Resize(std::max(columns, 1), rows_, layers_);
}

void TMat3D::SetNrOfRows(int rows)
{
  Resize(cols_, std::max(rows, 1), layers_);
}

void TMat3D::SetNrOfLayers(int layers)
{
  Resize(cols_, rows_, std::max(layers, 1));
}

bool TMat3D::Resize(int columns, int rows, int layers)
{
  if (columns < 1 || rows < 1 || layers < 1)
    return false;
  // An unchanged size counts as success but fires no event.
  if (columns == cols_ && rows == rows_ && layers == layers_)
    return true;
  auto fresh = CatchingNoMemory(this, [&] {
    return Zeros<double>(CellCount(columns, rows) * static_cast<std::size_t>(layers));
  });
  // For each kept column and row pair the layers are contiguous, so each pair is copied as one
  // run.
  const auto keep = static_cast<std::size_t>(std::min(layers, layers_));
  const auto newLayers = static_cast<std::size_t>(layers);
  for (int c = 1; c <= std::min(columns, cols_); ++c)
    for (int r = 1; r <= std::min(rows, rows_); ++r) {
      // The target uses the new rows and layers, while Offset still reads the old counts, which
      // are updated only after the swap.
      const std::size_t to = (CellCount(c - 1, rows) + static_cast<std::size_t>(r - 1)) * newLayers;
      std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(Offset(c, r, 1)), keep,
                  fresh.begin() + static_cast<std::ptrdiff_t>(to));
    }
  data_.swap(fresh);
  cols_ = columns;
  rows_ = rows;
  layers_ = layers;
  if (OnChange)
    OnChange(this);
  return true;
}

double TMat3D::GetVal(int column, int row, int layer) const
{
  // Any index outside the array reads 0.
  if (column < 1 || column > cols_ || row < 1 || row > rows_ || layer < 1 || layer > layers_)
    return 0;
  return data_[Offset(column, row, layer)];
}

void TMat3D::SetVal(int column, int row, int layer, double value)
{
  // Out-of-range writes are dropped.
  if (column < 1 || column > cols_ || row < 1 || row > rows_ || layer < 1 || layer > layers_)
    return;
  data_[Offset(column, row, layer)] = value;
}

}  // namespace vrk

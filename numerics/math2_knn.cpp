#include "numerics/math2.h"
#include "numerics/math2_p.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <mutex>
#include <numeric>

#include "base/dstruct.h"
#include "base/filesys.h"
#include "base/stringl.h"
#include "base/univconst.h"
#include "numerics/math1.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace vrk {

using math2_detail::kMaxReal;

// ---- Nearest neighbours ------------------------------------------------------------

double EuclidDistance(const TMatrix& data, const TVector& query, int row)
{
  double s = 0;
  for (int j = 1; j <= query.NrOfElem(); ++j) {
    const double d = data.GetVal(j, row) - query.GetVal(j);
    s += d * d;
  }
  return std::sqrt(s);
}

void FindNearestNeighbors(int k, const TMatrix& data, int firstRow, int lastRow,
                          const TVector& query, TMatrix& result,
                          const TNeighborDistance& distance)
{
  k = std::min({k, 100, data.NrOfRows()});
  if (k < 1)
    return;
  if (firstRow > lastRow)
    std::swap(firstRow, lastRow);
  firstRow = std::max(firstRow, 1);
  lastRow = std::min(lastRow, data.NrOfRows());
  // Only the first k places of the best list are ever reported, and an
  // insertion behind them never moves them, so k places suffice.
  std::vector<double> best(k, kMaxReal);
  std::vector<std::int32_t> bestRows(k, 0);
  std::vector<double> q(query.NrOfElem());
  for (std::size_t j = 0; j < q.size(); ++j)
    q[j] = query.GetVal(static_cast<int>(j) + 1);
  for (int r = firstRow; r <= lastRow; ++r) {
    double d = 0;
    if (distance) {
      d = distance(r);
    } else {
      // The sum of EuclidDistance, in its order. A sum clearly above the
      // square of the last kept distance cannot round to a root that ranks,
      // so most rows are passed over without a square root.
      double s = 0;
      for (std::size_t j = 0; j < q.size(); ++j) {
        const double e = data.GetVal(static_cast<int>(j) + 1, r) - q[j];
        s += e * e;
      }
      const double last = best[k - 1];
      if (s > last * last * (1 + 1e-14))
        continue;
      d = std::sqrt(s);
    }
    if (!(d <= best[k - 1]))
      continue;
    const int p = SortIntoArray(best, d, true, true);
    if (p != -1)
      InsertIntoArray(bestRows, r, p);
  }
  for (int r = 1; r <= k; ++r) {
    result.SetVal(1, r, bestRows[r - 1]);
    result.SetVal(2, r, best[r - 1]);
  }
}

namespace {

// The estimate from the k nearest targets' values and distances, nearest first.
void EstimateFromNeighbours(std::uint8_t mode, double smoothing, int k, const double* values, const double* dists,
                            double& estimate, double& meanDistance)
{
  double sum = 0;
  for (int r = 0; r < k; ++r)
    sum += dists[r];
  double m = sum / k;
  meanDistance = m;
  if (m == 0)
    m = 0.001;

  switch (mode) {
    case 0: {
      double sv = 0, sw = 0;
      for (int r = 0; r < k; ++r) {
        const double q = smoothing * dists[r] / m;
        const double wr = std::exp(-q * q);
        sv += values[r] * wr;
        sw += wr;
      }
      // Every weight underflowed: the sharpest Gaussian is the nearest sample.
      estimate = sw > 0 ? sv / sw : values[0];
      break;
    }
    case 1:
      estimate = std::accumulate(values, values + k, 0.0) / k;
      break;
    case 2: {
      std::vector<double> v(values, values + k);
      double q1 = 0, q3 = 0;
      QuartilesOfData(v, q1, estimate, q3);
      break;
    }
    case 3: {
      double sv = 0, sw = 0;
      for (int r = 0; r < k; ++r) {
        // Without a positive smoothing only samples at the query itself count,
        // which is where the weights tend as the smoothing shrinks.
        const double wr = smoothing > 0 ? 1 - dists[r] / m / smoothing : (dists[r] == 0 ? 1 : 0);
        if (wr > 0) {
          sv += values[r] * wr;
          sw += wr;
        }
      }
      estimate = sw > 0 ? sv / sw : 0;
      break;
    }
    default:
      break;
  }
}

}  // namespace

void EstimateByKNN(const TMatrix& data, const TVector& targets, int k, std::uint8_t mode,
                   double smoothing, const TVector& query, double& estimate,
                   double& meanDistance)
{
  k = std::min(std::clamp(k, 1, 100), data.NrOfRows());
  TMatrix neighbours(nullptr);
  neighbours.Resize(2, k);
  FindNearestNeighbors(k, data, 1, data.NrOfRows(), query, neighbours);

  std::vector<double> values(k);
  std::vector<double> dists(k);
  for (int r = 1; r <= k; ++r) {
    values[r - 1] = targets.GetVal(static_cast<int>(neighbours.GetVal(1, r)));
    dists[r - 1] = neighbours.GetVal(2, r);
  }
  EstimateFromNeighbours(mode, smoothing, k, values.data(), dists.data(), estimate, meanDistance);
}

// ---- Neighbour index ------------------------------------------------------------------

namespace {

constexpr int kLeafSize = 8;
// Depth from which nodes are split at the median rather than the middle.
constexpr int kMaxMiddleDepth = 48;
constexpr int kMaxNeighbours = 100;
// The search ranks rows by squared distance and takes roots only of the k it
// keeps. A cell or row is passed over only when its squared distance is
// beyond this factor of the last kept one: far more than the rounding of
// either sum, so nothing whose root could tie the last kept is ever skipped.
constexpr double kMargin = 1 + 1e-12;
// Dimensions whose per-query arrays fit on the stack.
constexpr int kInlineDims = 8;
// Consecutive queries answered from one search for candidates, and how much
// wider than the last run's reach the next run first looks.
constexpr int kRunLength = 6;
constexpr double kGuessWidth = 1.1;
// The work of a search for neighbours beyond the rows it weighs, in rows.
constexpr double kSearchOverhead = 16;
// Targets that fit in the first caches: their estimates need not wait for
// them to be fetched.
constexpr int kCachedTargets = 4096;
// Rows near a run's centre that are sorted by distance rather than only split.
constexpr std::size_t kSortedNear = 256;

// The k best rows by squared distance, nearest first and, among equal
// squares, the higher row first. Distinct squares can share a root; a row
// left out whose root equals that of the last kept is noted, for the ranking
// by root ranks such a row by its number. With Positions, kept are positions
// in order rather than row numbers, for a later query to weigh them again:
// their row numbers are looked up only where squares are equal, and once
// for all at the end.
template <bool Positions>
class TBestRowsOf {
public:
  // Rows beyond reach (a square known to hold k rows) are passed over from the start.
  TBestRowsOf(int k, const std::int32_t* order, double* squares, int* kept, double reach = INFINITY)
      : k_(k), order_(order), squares_(squares), kept_(kept), reach_(reach)
  {
  }

  double Reach() const { return reach_; }
  int Found() const { return found_; }
  bool TieLeftOut() const { return tieLeftOut_; }
  bool Full() const { return found_ == k_; }

  // While places are free: nothing is dropped, so no tie can be left out.
  void Fill(int at, double s)
  {
    if (!(s <= kMaxReal && s <= reach_))
      return;  // the scan passes over a distance that overflows
    Insert(found_++, s, Kept(at));
    if (found_ == k_)
      reach_ = squares_[k_ - 1] * kMargin;
  }

  // Once full; called only for squares within Reach. Inlined into the
  // sweep of every leaf: a call per row within reach cost a tenth of a
  // search for many neighbours. Squares at or past the last kept, only
  // within the reach's margin, go out of line.
  [[gnu::always_inline]] void Offer(int at, double s)
  {
    const double dropped = squares_[k_ - 1];
    if (s >= dropped) [[unlikely]] {
      OfferAtLast(at, s, dropped);
      return;
    }
    Replace(at, s, dropped);
  }

private:
  [[gnu::noinline]] void OfferAtLast(int at, double s, double dropped)
  {
    if (s > dropped) {
      tieLeftOut_ = tieLeftOut_ || std::sqrt(s) == std::sqrt(dropped);
      return;
    }
    if (RowOf(Kept(at)) < RowOf(kept_[k_ - 1])) {
      tieLeftOut_ = tieLeftOut_ || LastRootHasOtherSquares();
      return;
    }
    Replace(at, s, dropped);
  }

  // The row in place of the last kept, whose square was dropped.
  [[gnu::always_inline]] void Replace(int at, double s, double dropped)
  {
    Insert(k_ - 1, s, Kept(at));
    const double last = squares_[k_ - 1];
    reach_ = last * kMargin;
    if (dropped == last)
      tieLeftOut_ = tieLeftOut_ || LastRootHasOtherSquares();
    else if (dropped <= reach_ && std::sqrt(dropped) == std::sqrt(last))
      tieLeftOut_ = true;
  }

public:
  // What was kept into row numbers.
  void ToRows(int* rows) const
  {
    if (Positions)
      for (int p = 0; p < found_; ++p)
        rows[p] = order_[kept_[p]];
  }

private:
  int Kept(int at) const { return Positions ? at : order_[at]; }
  int RowOf(int kept) const { return Positions ? order_[kept] : kept; }

  // Puts (s, kept) in its place among places 0..p, moving down those it
  // precedes. Inlined: a query of a plane's grid makes about k of these, and
  // a call each cost a tenth of its time.
  [[gnu::always_inline]] void Insert(int p, double s, int kept)
  {
    for (; p > 0 && squares_[p - 1] > s; --p) {
      squares_[p] = squares_[p - 1];
      kept_[p] = kept_[p - 1];
    }
    for (; p > 0 && squares_[p - 1] == s && RowOf(kept_[p - 1]) < RowOf(kept); --p) {
      squares_[p] = squares_[p - 1];
      kept_[p] = kept_[p - 1];
    }
    squares_[p] = s;
    kept_[p] = kept;
  }

  // A row left out for its number at the square of the last kept may outrank
  // a kept row with a smaller square of the same root.
  bool LastRootHasOtherSquares() const
  {
    const double last = squares_[k_ - 1];
    const double root = std::sqrt(last);
    for (int p = k_ - 2; p >= 0 && std::sqrt(squares_[p]) == root; --p)
      if (squares_[p] != last)
        return true;
    return false;
  }

  int k_;
  const std::int32_t* order_;
  double* squares_;
  int* kept_;
  double reach_;
  int found_ = 0;
  bool tieLeftOut_ = false;
};

using TBestRows = TBestRowsOf<false>;

// Every row whose distance has the given root, within a fixed reach.
class TRowsAtDistance {
public:
  TRowsAtDistance(double distance, const std::int32_t* order)
      : distance_(distance), reach_(distance * distance * kMargin), order_(order)
  {
  }
  double Reach() const { return reach_; }
  bool Full() const { return true; }
  void Fill(int, double) {}
  void Offer(int at, double s)
  {
    if (std::sqrt(s) == distance_)
      rows.push_back(order_[at]);
  }
  std::vector<int> rows;

private:
  double distance_;
  double reach_;
  const std::int32_t* order_;
};

// Every row within a fixed reach: its squared distance and position.
class TRowsWithin {
public:
  TRowsWithin(double reach, std::vector<std::pair<double, int>>& rows) : reach_(reach), rows_(rows) {}
  double Reach() const { return reach_; }
  bool Full() const { return true; }
  void Fill(int, double) {}
  void Offer(int at, double s) { rows_.emplace_back(s, at); }

private:
  double reach_;
  std::vector<std::pair<double, int>>& rows_;
};

// The squared distance of a row from a query: the sum of EuclidDistance, in
// its order, so that its root is the same.
inline double SquareBetween(const double* p, const double* query, int dims)
{
  double s = (p[0] - query[0]) * (p[0] - query[0]);
  for (int j = 1; j < dims; ++j) {
    const double e = p[j] - query[j];
    s += e * e;
  }
  return s;
}

// Per dimension the squared distance from the query to the box (low and high
// of every dimension) into offsets; their sum is the result.
inline double BoxOffsets(const double* box, const double* query, int dims, double* offsets)
{
  double sum = 0;
  for (int j = 0; j < dims; ++j) {
    const double lo = box[2 * j], hi = box[2 * j + 1];
    const double e = query[j] < lo ? lo - query[j] : (query[j] > hi ? query[j] - hi : 0);
    offsets[j] = e * e;
    sum += offsets[j];
  }
  return sum;
}

// The estimate from the k rows found and their distances.
void EstimateFromRows(const TVector& targets, std::uint8_t mode, double smoothing, int k, const int* rows,
                      const double* dists, double& estimate, double& meanDistance)
{
  double values[kMaxNeighbours];
  for (int r = 0; r < k; ++r)
    values[r] = targets.GetVal(rows[r]);
  EstimateFromNeighbours(mode, smoothing, k, values, dists, estimate, meanDistance);
}

}  // namespace

// A leaf holds positions Begin()..End()-1 of order_. An inner node splits on
// dim: its lower child follows it, its upper child is at `upper`; every value
// on dim in the lower child is at most lowMax and in the upper at least
// highMin. A leaf keeps its range in the fields an inner node splits by: 24
// bytes a node, fewer pages to fault in while the tree is built.
struct TNeighborIndex::Node {
  double lowMax = 0, highMin = 0;
  int dim = 0;    // a leaf: -1 - end
  int upper = 0;  // a leaf: begin
  bool Leaf() const { return dim < 0; }
  int Begin() const { return upper; }
  int End() const { return -1 - dim; }
};

// The rows of a plane by cells of a uniform grid, about two cells a row,
// each cell's rows side by side. A query whose k nearest lie within a known
// reach reads the few cells that square meets and no node of the tree.
struct TNeighborIndex::Grid {
  // Queries asked of batches in the plane while the cells are not made.
  std::int64_t asked = 0;
  double low[2] = {0, 0};
  double scale[2] = {0, 0};  // cells per unit
  int cells[2] = {1, 1};
  std::vector<std::int32_t> start;  // per cell, x fastest, its first position; the end last
  std::vector<double> values;       // by position, x and y side by side
  std::vector<std::int32_t> rows;   // row number by position

  bool Made() const { return !start.empty(); }

  // Monotone in v, so a row within [a, b] on a dimension lies in a cell
  // between those of a and b; values beyond the rows' range, and NaN, clamp.
  int CellOf(int j, double v) const
  {
    const double c = std::floor((v - low[j]) * scale[j]);
    if (!(c >= 0))
      return 0;
    return c >= cells[j] - 1 ? cells[j] - 1 : static_cast<int>(c);
  }
};

TNeighborIndex::TNeighborIndex(const TMatrix& data) : rows_(data.NrOfRows()), dims_(data.NrOfColumns())
{
  if (dims_ <= 0)
    return;
  // The finite rows side by side; the build moves each row's values with its
  // number, so that a leaf is one sweep. A row with a value that is not
  // finite is never among the neighbours of a finite query (its distance is
  // not a number or beyond every bound). Room for all at once: every
  // regrowth would copy and fault in fresh pages.
  TakeSpare();
  values_.reserve(static_cast<std::size_t>(rows_) * dims_);
  order_.reserve(static_cast<std::size_t>(rows_));
  for (int r = 1; r <= rows_; ++r) {
    bool finite = true;
    for (int j = 1; j <= dims_; ++j) {
      values_.push_back(data.GetVal(j, r));
      finite = finite && std::isfinite(values_.back());
    }
    if (finite)
      order_.push_back(r);
    else
      values_.resize(values_.size() - dims_);
  }
  if (order_.empty())
    return;
  nodes_.reserve(order_.size() / 2 + 1);  // leaves hold about 6 rows
  box_.resize(2 * static_cast<std::size_t>(dims_));
  const int n = static_cast<int>(order_.size());
  switch (dims_) {
    case 1:
      Bounds<1>(0, n, box_.data());
      Build<1>(0, n, 0, box_.data());
      break;
    case 2:
      Bounds<2>(0, n, box_.data());
      Build<2>(0, n, 0, box_.data());
      break;
    case 3:
      Bounds<3>(0, n, box_.data());
      Build<3>(0, n, 0, box_.data());
      break;
    default:
      Bounds<0>(0, n, box_.data());
      Build<0>(0, n, 0, box_.data());
  }
}

TNeighborIndex::~TNeighborIndex() { KeepAsSpare(); }

// The storage of the last index destroyed, kept for the next one made: a
// program that makes an index for every fill of a grid would otherwise have
// each fill fault in fresh pages from the system, which costs more than
// building the tree. Up to kSpareBytes stay; never destroyed, so that an
// index outliving the statics can still give its storage back.
struct TNeighborIndex::Spare {
  // The tree's.
  std::vector<double> values;
  std::vector<std::int32_t> order;
  std::vector<Node> nodes;
  // The plane's cells'.
  std::vector<std::int32_t> cellStart;
  std::vector<double> cellValues;
  std::vector<std::int32_t> cellRows;
  std::size_t TreeBytes() const
  {
    return values.capacity() * sizeof(double) + order.capacity() * sizeof(std::int32_t) +
           nodes.capacity() * sizeof(Node);
  }
  std::size_t CellBytes() const
  {
    return cellStart.capacity() * sizeof(std::int32_t) + cellValues.capacity() * sizeof(double) +
           cellRows.capacity() * sizeof(std::int32_t);
  }
};

namespace {
constexpr std::size_t kSpareBytes = std::size_t{32} << 20;
std::mutex spareLock;
}  // namespace

TNeighborIndex::Spare& TNeighborIndex::TheSpare()
{
  static Spare& spare = *new Spare;
  return spare;
}

void TNeighborIndex::TakeSpare()
{
  {
    std::lock_guard<std::mutex> lock(spareLock);
    Spare& spare = TheSpare();
    values_.swap(spare.values);
    order_.swap(spare.order);
    nodes_.swap(spare.nodes);
  }
  values_.clear();
  order_.clear();
  nodes_.clear();
}

void TNeighborIndex::KeepAsSpare()
{
  // Freed, if not kept, after the lock is given up.
  Spare mine{std::move(values_), std::move(order_), std::move(nodes_), {}, {}, {}};
  if (grid_) {
    mine.cellStart = std::move(grid_->start);
    mine.cellValues = std::move(grid_->values);
    mine.cellRows = std::move(grid_->rows);
  }
  std::lock_guard<std::mutex> lock(spareLock);
  Spare& spare = TheSpare();
  // The tree's and the cells' are kept apart: an index that made no cells
  // leaves the last cells' room to the next index that makes some. Each
  // the larger of the two, the whole within kSpareBytes.
  if (mine.TreeBytes() > spare.TreeBytes() && mine.TreeBytes() + spare.CellBytes() <= kSpareBytes) {
    spare.values.swap(mine.values);
    spare.order.swap(mine.order);
    spare.nodes.swap(mine.nodes);
  }
  if (mine.CellBytes() > spare.CellBytes() && spare.TreeBytes() + mine.CellBytes() <= kSpareBytes) {
    spare.cellStart.swap(mine.cellStart);
    spare.cellValues.swap(mine.cellValues);
    spare.cellRows.swap(mine.cellRows);
  }
}

template <int Dims>
void TNeighborIndex::Bounds(int begin, int end, double* box) const
{
  const int dims = Dims > 0 ? Dims : dims_;
  for (int j = 0; j < dims; ++j) {
    box[2 * j] = kMaxReal;
    box[2 * j + 1] = -kMaxReal;
  }
  for (int i = begin; i < end; ++i) {
    const double* p = &values_[static_cast<std::size_t>(i) * dims];
    for (int j = 0; j < dims; ++j) {
      box[2 * j] = std::min(box[2 * j], p[j]);
      box[2 * j + 1] = std::max(box[2 * j + 1], p[j]);
    }
  }
}

template <int Dims>
int TNeighborIndex::Partition(int begin, int end, int dim, double split, bool orEqual)
{
  const int dims = Dims > 0 ? Dims : dims_;
  double* const values = values_.data();
  const auto at = [&](int i) { return values[static_cast<std::size_t>(i) * dims + dim]; };
  int left = begin, right = end - 1;
  for (;;) {
    while (left <= right && (at(left) < split || (orEqual && at(left) == split)))
      ++left;
    while (left <= right && !(at(right) < split || (orEqual && at(right) == split)))
      --right;
    if (left > right)
      return left;
    double* const a = values + static_cast<std::size_t>(left) * dims;
    double* const b = values + static_cast<std::size_t>(right) * dims;
    for (int j = 0; j < dims; ++j)
      std::swap(a[j], b[j]);
    std::swap(order_[left], order_[right]);
    ++left;
    --right;
  }
}

template <int Dims>
int TNeighborIndex::Build(int begin, int end, int depth, const double* box)
{
  const int dims = Dims > 0 ? Dims : dims_;
  const int id = static_cast<int>(nodes_.size());
  Node leaf;
  leaf.dim = -1 - end;
  leaf.upper = begin;
  nodes_.push_back(leaf);
  if (end - begin <= kLeafSize)
    return id;
  int dim = 0;
  for (int j = 1; j < dims; ++j)
    if (box[2 * j + 1] - box[2 * j] > box[2 * dim + 1] - box[2 * dim])
      dim = j;
  if (box[2 * dim + 1] == box[2 * dim])
    return id;  // all rows at one point
  // The middle of the widest side keeps cells square where the rows cluster.
  // Rows spread so unevenly that the tree grows deep are split at the median
  // instead, which bounds the depth.
  double split = box[2 * dim] + (box[2 * dim + 1] - box[2 * dim]) / 2;
  if (depth > kMaxMiddleDepth) {
    std::vector<double> keys(static_cast<std::size_t>(end - begin));
    for (int i = begin; i < end; ++i)
      keys[i - begin] = values_[static_cast<std::size_t>(i) * dims + dim];
    std::nth_element(keys.begin(), keys.begin() + keys.size() / 2, keys.end());
    split = keys[keys.size() / 2];
  }
  double inlineBoxes[4 * kInlineDims];
  std::vector<double> heapBoxes(dims > kInlineDims ? 4 * static_cast<std::size_t>(dims) : 0);
  double* const lowerBox = dims > kInlineDims ? heapBoxes.data() : inlineBoxes;
  double* const upperBox = lowerBox + 2 * dims;
  // Rows below the split go to the lower child. Rows at it, if any, may go
  // to either side, so that the halves stay as even as the split allows;
  // the upper side's low bound tells whether there are any.
  int cut = Partition<Dims>(begin, end, dim, split, false);
  Bounds<Dims>(cut, end, upperBox);
  const int half = begin + (end - begin) / 2;
  if (cut < half && upperBox[2 * dim] == split) {
    cut = std::min(Partition<Dims>(cut, end, dim, split, true), half);
    Bounds<Dims>(cut, end, upperBox);
  }
  Bounds<Dims>(begin, cut, lowerBox);
  Build<Dims>(begin, cut, depth + 1, lowerBox);
  const int upper = Build<Dims>(cut, end, depth + 1, upperBox);
  Node& node = nodes_[id];
  node.dim = dim;
  node.upper = upper;
  node.lowMax = lowerBox[2 * dim + 1];
  node.highMin = upperBox[2 * dim];
  return id;
}

// Depth first, the nearer child first, the farther only if the reach left
// after the nearer allows. offsets[j] is the squared distance on dimension j
// from the query to the node's cell and cellDistance their sum, updated per
// split instead of recomputed from a box. Recursion, not a stack of its own:
// the processor predicts returns, and the far child is weighed once, against
// the reach as it stands after the near one. No path is longer than
// kMaxMiddleDepth plus the halvings of a median split.
template <int Dims, class Collector>
void TNeighborIndex::Descend(int id, double cellDistance, double* offsets, const double* query,
                             Collector& collector) const
{
  const Node& node = nodes_[id];
  if (node.Leaf()) {
    Sweep<Dims>(node, query, collector);
    return;
  }
  const int j = node.dim;
  const double v = query[j];
  const double belowLow = v - node.lowMax, belowHigh = v - node.highMin;
  const bool lowFirst = belowLow + belowHigh < 0;
  Descend<Dims>(lowFirst ? id + 1 : node.upper, cellDistance, offsets, query, collector);
  const double cut = lowFirst ? belowHigh * belowHigh : belowLow * belowLow;
  const double farDistance = cellDistance + cut - offsets[j];
  if (farDistance <= collector.Reach()) {
    const double nearOffset = offsets[j];
    offsets[j] = cut;
    Descend<Dims>(lowFirst ? node.upper : id + 1, farDistance, offsets, query, collector);
    offsets[j] = nearOffset;
  }
}

// Offers the rows of a leaf.
template <int Dims, class Collector>
inline void TNeighborIndex::Sweep(const Node& leaf, const double* query, Collector& collector) const
{
  const int dims = Dims > 0 ? Dims : dims_;
  const auto square = [&](int i) { return SquareBetween(&values_[static_cast<std::size_t>(i) * dims], query, dims); };
  // The first rows met fill the places; asked once per row of the first
  // leaf, not in every offer of the search.
  const int end = leaf.End();
  int i = leaf.Begin();
  for (; i < end && !collector.Full(); ++i)
    collector.Fill(i, square(i));
  for (; i < end; ++i) {
    const double s = square(i);
    if (s <= collector.Reach())
      collector.Offer(i, s);
  }
}

template <int Dims>
void TNeighborIndex::Nearest(int k, const double* query, int* rows, double* dists, double reach) const
{
  // No allocation per query for the usual few dimensions.
  constexpr int kOnStack = Dims > 0 ? Dims : kInlineDims;
  double onStack[kOnStack];
  std::vector<double> onHeap(Dims == 0 && dims_ > kOnStack ? static_cast<std::size_t>(dims_) : 0);
  double* const offsets = onHeap.empty() ? onStack : onHeap.data();
  const double cellDistance = BoxOffsets(box_.data(), query, Dims > 0 ? Dims : dims_, offsets);
  TBestRows best(k, order_.data(), dists, rows, reach);
  Descend<Dims>(0, cellDistance, offsets, query, best);
  Rank<Dims>(k, best, query, offsets, rows, dists);
}

// From the squares the search kept to the distances and rows the scan gives.
template <int Dims, class Best>
void TNeighborIndex::Rank(int k, const Best& best, const double* query, double* offsets, int* rows,
                          double* dists) const
{
  const int found = best.Found();
  best.ToRows(rows);
  for (int r = 0; r < found; ++r)
    dists[r] = std::sqrt(dists[r]);
  bool sharedRoots = false;
  for (int r = 1; r < found; ++r)
    sharedRoots |= dists[r] == dists[r - 1];
  for (int r = found; r < k; ++r) {
    rows[r] = 0;
    dists[r] = kMaxReal;
  }
  if (best.TieLeftOut()) {
    // Rows outside the k share the root of the last kept: every row at that
    // distance competes for its places by row number.
    TRowsAtDistance tied(dists[k - 1], order_.data());
    for (int j = 0; j < dims_; ++j)
      offsets[j] = 0;
    Descend<Dims>(0, 0, offsets, query, tied);
    std::sort(tied.rows.begin(), tied.rows.end(), std::greater<>());
    int r = k;
    while (r > 0 && dists[r - 1] == dists[k - 1])
      --r;
    for (std::size_t t = 0; r < k; ++r, ++t)
      rows[r] = tied.rows[t];
  }
  // Distinct squares with one root: among equal distances the higher row first.
  if (!sharedRoots)
    return;
  for (int r = 1; r < found; ++r)
    for (int p = r; p > 0 && dists[p - 1] == dists[p] && rows[p - 1] < rows[p]; --p)
      std::swap(rows[p - 1], rows[p]);
}

void TNeighborIndex::Search(int k, const double* query, int* rows, double* dists, double reach) const
{
  bool finite = !nodes_.empty();
  for (int j = 0; j < dims_ && finite; ++j)
    finite = std::isfinite(query[j]);
  // A query that is not finite, or an index of no finite row, finds nothing:
  // every distance it could be given is not a number or beyond every bound,
  // and the scan passes over those.
  if (!finite) {
    std::fill_n(rows, k, 0);
    std::fill_n(dists, k, kMaxReal);
    return;
  }
  switch (dims_) {
    case 1:
      Nearest<1>(k, query, rows, dists, reach);
      break;
    case 2:
      Nearest<2>(k, query, rows, dists, reach);
      break;
    case 3:
      Nearest<3>(k, query, rows, dists, reach);
      break;
    default:
      Nearest<0>(k, query, rows, dists, reach);
  }
}

void TNeighborIndex::Search(int k, const TVector& query, int* rows, double* dists) const
{
  double onStack[kInlineDims];
  std::vector<double> onHeap(dims_ > kInlineDims ? static_cast<std::size_t>(dims_) : 0);
  double* const values = onHeap.empty() ? onStack : onHeap.data();
  for (int j = 0; j < dims_; ++j)
    values[j] = query.GetVal(j + 1);
  Search(k, values, rows, dists, INFINITY);
}

void TNeighborIndex::Find(int k, const TVector& query, TMatrix& result) const
{
  k = std::min({k, kMaxNeighbours, rows_});
  if (k < 1)
    return;
  int rows[kMaxNeighbours];
  double dists[kMaxNeighbours];
  Search(k, query, rows, dists);
  for (int r = 1; r <= k; ++r) {
    result.SetVal(1, r, rows[r - 1]);
    result.SetVal(2, r, dists[r - 1]);
  }
}

void TNeighborIndex::Estimate(const TVector& targets, int k, std::uint8_t mode, double smoothing,
                              const TVector& query, double& estimate, double& meanDistance) const
{
  // A matrix has a row at least, so k is at least 1.
  k = std::min(std::clamp(k, 1, kMaxNeighbours), rows_);
  int rows[kMaxNeighbours];
  double dists[kMaxNeighbours];
  Search(k, query, rows, dists);
  EstimateFromRows(targets, mode, smoothing, k, rows, dists, estimate, meanDistance);
}

// What the runs of one call share: room for their queries and candidates,
// and a guess at the next run's reach from the last one's.
struct TNeighborIndex::Run {
  std::vector<double> points;
  std::vector<std::pair<double, int>> near;
  double guess = 0;
  // The distance of the k-th nearest row of the last query or centre, for
  // the scale of the next run; negative while none is known.
  double kth = -1;
  // That query or centre.
  std::vector<double> last;
  // Positions of k rows a search met lately, or -1 first: the farthest of
  // them from the next query bounds its k-th nearest, mostly far tighter
  // than the last query's reach does.
  int kept[kMaxNeighbours] = {-1};
  // Whether the last query set kept.
  bool keptFresh = false;
  // The nodes from the root to where the last search started, and per node
  // the space (low and high of every dimension) whose rows all lie under it.
  // Only the first depth of each are in use.
  std::vector<int> path;
  std::vector<double> spaces;
  std::size_t depth = 0;
  // A query's estimate waits for the next query's search: its rows' targets,
  // far apart when their numbers are, are fetched meanwhile.
  int waitingRows[kMaxNeighbours];
  double waitingDists[kMaxNeighbours];
  double* waitingEstimate = nullptr;
  double* waitingMean = nullptr;
  void Settle(const TVector& targets, std::uint8_t mode, double smoothing, int k)
  {
    if (waitingEstimate)
      EstimateFromRows(targets, mode, smoothing, k, waitingRows, waitingDists, *waitingEstimate, *waitingMean);
    waitingEstimate = nullptr;
  }
};

// A query's rows and distances wait for the next query's search, their
// targets fetched meanwhile; the query before it is settled. Targets few
// enough to stay in the cache are weighed at once.
void TNeighborIndex::Wait(Run& run, const TVector& targets, std::uint8_t mode, double smoothing, int k,
                          const int* rows, const double* dists, double* estimate, double* meanDistance)
{
  if (targets.NrOfElem() <= kCachedTargets) {
    run.Settle(targets, mode, smoothing, k);
    EstimateFromRows(targets, mode, smoothing, k, rows, dists, *estimate, *meanDistance);
    return;
  }
  const double* const values = targets.Data();
  for (int r = 0; r < k; ++r)
    if (rows[r] >= 1 && rows[r] <= targets.NrOfElem())
      __builtin_prefetch(values + rows[r] - 1);
  run.Settle(targets, mode, smoothing, k);
  std::copy_n(rows, k, run.waitingRows);
  std::copy_n(dists, k, run.waitingDists);
  run.waitingEstimate = estimate;
  run.waitingMean = meanDistance;
}

// The search from the root walks down the same dozen or more nodes for
// every query of a line before it meets rows. Rows within reach of a query
// all lie under the deepest node whose space holds the whole ball of that
// reach; the last query's path leads there in a few steps up and down, and
// the search starts from that node, as if every node above it had sent it
// to its nearer side. Which rows are met is the same: the rows left out are
// beyond reach, and those the search passes over.
template <int Dims>
void TNeighborIndex::NearestInRun(Run& run, int k, const double* query, int* rows, double* dists,
                                  double reach) const
{
  const int dims = Dims > 0 ? Dims : dims_;
  constexpr int kOnStack = Dims > 0 ? Dims : kInlineDims;
  double onStack[kOnStack];
  std::vector<double> onHeap(Dims == 0 && dims_ > kOnStack ? static_cast<std::size_t>(dims_) : 0);
  double* const offsets = onHeap.empty() ? onStack : onHeap.data();
  if (run.depth == 0) {
    run.path.assign(1, 0);
    run.spaces.assign(2 * static_cast<std::size_t>(dims), 0);
    for (int j = 0; j < dims; ++j) {
      run.spaces[2 * j] = -INFINITY;
      run.spaces[2 * j + 1] = INFINITY;
    }
    run.depth = 1;
  }
  // The ball a little wider than the reach, for the rounding of the root
  // and of the sums beside it.
  const double radius = std::sqrt(reach) * (1 + 1e-9);
  const auto holds = [&](const double* space) {
    for (int j = 0; j < dims; ++j)
      if (!(query[j] - radius > space[2 * j] && query[j] + radius < space[2 * j + 1]))
        return false;
    return true;
  };
  std::size_t level = run.depth - 1;
  while (level > 0 && !holds(&run.spaces[level * 2 * dims]))
    --level;
  int id = run.path[level];
  for (;;) {
    const Node& node = nodes_[id];
    if (node.Leaf())
      break;
    const int j = node.dim;
    int child;
    double low, high;
    const double* const space = &run.spaces[level * 2 * dims];
    if (query[j] + radius < node.highMin) {
      child = id + 1;
      low = space[2 * j];
      high = std::min(space[2 * j + 1], node.highMin);
    } else if (query[j] - radius > node.lowMax) {
      child = node.upper;
      low = std::max(space[2 * j], node.lowMax);
      high = space[2 * j + 1];
    } else {
      break;
    }
    ++level;
    if (run.path.size() <= level) {
      run.path.resize(level + 1);
      run.spaces.resize((level + 1) * 2 * dims);
    }
    double* const inner = &run.spaces[level * 2 * dims];
    std::copy_n(inner - 2 * dims, 2 * dims, inner);
    inner[2 * j] = low;
    inner[2 * j + 1] = high;
    run.path[level] = child;
    id = child;
  }
  run.depth = level + 1;
  // Below the root the query lies inside the node's space: no offset on
  // any dimension is known.
  double cellDistance = 0;
  if (id == 0)
    cellDistance = BoxOffsets(box_.data(), query, dims, offsets);
  else
    std::fill_n(offsets, dims, 0.0);
  TBestRowsOf<true> best(k, order_.data(), dists, rows, reach);
  Descend<Dims>(id, cellDistance, offsets, query, best);
  if (best.Full()) {
    std::copy_n(rows, k, run.kept);
    run.keptFresh = true;
  }
  Rank<Dims>(k, best, query, offsets, rows, dists);
}

// Estimates for queries first..last (rows of queries) from the rows near
// them all. The k nearest rows to any query lie within d + 2h of c, where c
// is the centre of the run's queries, h the farthest query from c and d the
// distance of c's k-th nearest row: the k-th nearest of a query q is no
// farther than d + |q - c|. Those rows are found once by the tree; each query
// then weighs only them, as its own search would.
template <int Dims>
void TNeighborIndex::EstimateRun(Run& run, const TVector& targets, int k, std::uint8_t mode, double smoothing,
                                 const TMatrix& queries, int first, int last, double* estimates,
                                 double* meanDistances) const
{
  const int dims = Dims > 0 ? Dims : dims_;
  const int count = last - first + 1;
  run.points.resize(static_cast<std::size_t>(count + 2) * dims);
  double* const points = run.points.data();
  double* const centre = points + static_cast<std::size_t>(count) * dims;
  double* const offsets = centre + dims;
  bool finite = !nodes_.empty();
  for (int q = 0; q < count; ++q)
    for (int j = 0; j < dims; ++j) {
      points[static_cast<std::size_t>(q) * dims + j] = queries.GetVal(j + 1, first + q);
      finite = finite && std::isfinite(points[static_cast<std::size_t>(q) * dims + j]);
    }
  int rows[kMaxNeighbours];
  double dists[kMaxNeighbours];
  const auto estimate = [&](int q) {
    EstimateFromRows(targets, mode, smoothing, k, rows, dists, estimates[q], meanDistances[q]);
  };
  // The margin covers the rounding of every distance involved.
  constexpr double kRounding = 1 + 1e-9;
  const auto remember = [&](const double* point, double kth) {
    run.kth = kth < kMaxReal ? kth : -1;
    run.last.assign(point, point + dims);
  };
  // Each query searches by itself, but from a reach the last one gives:
  // its k-th neighbour is no farther than the last one's plus the step
  // between them, so the search passes over far rows from its start.
  const auto eachByItself = [&] {
    for (int q = 0; q < count; ++q) {
      const double* query = points + static_cast<std::size_t>(q) * dims;
      // The last query's neighbours bound this one's at least as tightly
      // as its reach does.
      const bool fresh = run.keptFresh;
      run.keptFresh = false;
      double reach = INFINITY;
      if (run.kth >= 0 && !fresh) {
        const double bound = (run.kth + std::sqrt(SquareBetween(run.last.data(), query, dims))) * kRounding;
        if (bound >= 1e-140 && bound <= 1e140)
          reach = bound * bound;
      }
      bool inside = !nodes_.empty();
      for (int j = 0; j < dims && inside; ++j)
        inside = std::isfinite(query[j]);
      if (inside && run.kept[0] >= 0) {
        double farthest = 0;
        for (int r = 0; r < k; ++r)
          farthest = std::max(farthest, SquareBetween(&values_[static_cast<std::size_t>(run.kept[r]) * dims], query, dims));
        // As the search's own reach once k places are full; squares far
        // from 1 would lose their relative precision.
        if (farthest >= 1e-280 && farthest <= 1e280)
          reach = std::min(reach, farthest * kMargin);
      }
      if (inside)
        NearestInRun<Dims>(run, k, query, rows, dists, reach);
      else
        Search(k, query, rows, dists, reach);
      Wait(run, targets, mode, smoothing, k, rows, dists, estimates + q, meanDistances + q);
      if (q == count - 1 || !run.keptFresh)
        remember(query, dists[k - 1]);
    }
    run.guess = 0;
  };
  if (!finite || count < 2) {
    eachByItself();
    return;
  }
  for (int j = 0; j < dims; ++j) {
    double lo = points[j], hi = points[j];
    for (int q = 1; q < count; ++q) {
      lo = std::min(lo, points[static_cast<std::size_t>(q) * dims + j]);
      hi = std::max(hi, points[static_cast<std::size_t>(q) * dims + j]);
    }
    centre[j] = lo + (hi - lo) / 2;
  }
  double farthest = 0;
  for (int q = 0; q < count; ++q) {
    double s = 0;
    for (int j = 0; j < dims; ++j) {
      const double e = points[static_cast<std::size_t>(q) * dims + j] - centre[j];
      s += e * e;
    }
    farthest = std::max(farthest, s);
  }
  const double h = std::sqrt(farthest);
  // Sharing pays only where the run is short beside the distance d of the
  // k-th neighbour: each query then weighs every row within d + 2h of the
  // centre, about k ((d + 2h) / d)^dims, where its own search meets about
  // 1.5 k rows and a descent's worth more. The last run's d tells before any
  // search whether this one may pay. Squares far from 1 would lose their
  // relative precision.
  const auto worthIt = [&](double d) {
    const double reach = d + 2 * h;
    if (!(d > 0 && reach >= 1e-140 && reach <= 1e140))
      return false;
    double rise = 1;
    for (int j = 0; j < dims; ++j)
      rise *= reach / d;
    return rise <= 1.5 + kSearchOverhead / k;
  };
  if (run.kth >= 0 && !worthIt(run.kth)) {
    eachByItself();
    return;
  }
  // The rows within reach of the centre, the k nearest of them first; d
  // from them, if the reach holds k. A few are sorted, nearest first, so
  // that each query's places fill with near rows and few later ones enter;
  // many (a cluster) cost more to sort than they would save.
  const auto gather = [&](double reach) {
    run.near.clear();
    TRowsWithin within(reach * reach, run.near);
    Descend<Dims>(0, BoxOffsets(box_.data(), centre, dims, offsets), offsets, centre, within);
    if (run.near.size() < static_cast<std::size_t>(k))
      return false;
    if (run.near.size() <= kSortedNear)
      std::sort(run.near.begin(), run.near.end());
    else
      std::nth_element(run.near.begin(), run.near.begin() + (k - 1), run.near.end());
    remember(centre, std::sqrt(run.near[k - 1].first));
    return true;
  };
  // Mostly the reach the last run needed, and a little more, holds all this
  // run needs; otherwise the tree finds d first.
  if (!(run.guess > 0 && gather(run.guess) && (run.kth + 2 * h) * kRounding <= run.guess)) {
    Nearest<Dims>(k, centre, rows, dists, INFINITY);
    remember(centre, dists[k - 1]);
    if (worthIt(run.kth))
      gather((run.kth + 2 * h) * kRounding);
  }
  if (!worthIt(run.kth)) {
    eachByItself();
    return;
  }
  const double need = (run.kth + 2 * h) * kRounding;
  run.guess = need * kGuessWidth;
  // Rows the reach the run needs leaves out are never among its neighbours.
  // The k nearest the centre stay first: the places fill with rows near
  // every query of the run, and most rows after them fall outside the reach.
  run.keptFresh = false;
  const double needSquare = need * need;
  const auto within = [&](const auto& p) { return p.first <= needSquare; };
  const bool sorted = run.near.size() <= kSortedNear;
  const std::size_t n = static_cast<std::size_t>(
      (sorted ? std::partition_point(run.near.begin(), run.near.end(), within)
              : std::partition(run.near.begin() + k, run.near.end(), within)) -
      run.near.begin());
  for (int q = 0; q < count; ++q) {
    const double* query = points + static_cast<std::size_t>(q) * dims;
    TBestRows best(k, order_.data(), dists, rows);
    // Sorted by their distance from the centre, the rows beyond the query's
    // reach plus its own distance from the centre are all beyond its reach.
    const double fromCentre = sorted ? std::sqrt(SquareBetween(query, centre, dims)) : INFINITY;
    double limitOf = -1, limit = INFINITY;
    for (std::size_t t = 0; t < n; ++t) {
      if (best.Full() && sorted) {
        if (best.Reach() != limitOf) {
          limitOf = best.Reach();
          const double bound = (std::sqrt(limitOf) + fromCentre) * kRounding;
          limit = bound * bound;
        }
        if (run.near[t].first > limit)
          break;
      }
      const int at = run.near[t].second;
      const double s = SquareBetween(&values_[static_cast<std::size_t>(at) * dims], query, dims);
      if (!best.Full())
        best.Fill(at, s);
      else if (s <= best.Reach())
        best.Offer(at, s);
    }
    Rank<Dims>(k, best, query, offsets, rows, dists);
    estimate(q);
  }
}

namespace {
std::mutex gridLock;
}  // namespace

const TNeighborIndex::Grid& TNeighborIndex::PlaneGrid() const
{
  std::lock_guard<std::mutex> lock(gridLock);
  if (!grid_)
    grid_ = std::make_unique<Grid>();
  Grid* const grid = grid_.get();
  if (grid->Made())
    return *grid;
  // Room a grid of an index gone left behind: fresh pages for every fill
  // of a program's grid would cost about as much as the cells save.
  {
    std::lock_guard<std::mutex> spareGuard(spareLock);
    Spare& spare = TheSpare();
    grid->start.swap(spare.cellStart);
    grid->values.swap(spare.cellValues);
    grid->rows.swap(spare.cellRows);
  }
  const int n = static_cast<int>(order_.size());
  // Cells as square as the rows' box allows; a side of no width, or one
  // that overflows, gets one.
  double wide[2] = {box_[1] - box_[0], box_[3] - box_[2]};
  for (double& w : wide)
    w = std::isfinite(w) ? w : 0;
  const double wanted = 2.0 * n;
  if (wide[0] > 0 && wide[1] > 0) {
    const double across = std::clamp(std::round(std::sqrt(wanted * wide[0] / wide[1])), 1.0, wanted);
    grid->cells[0] = static_cast<int>(across);
    grid->cells[1] = static_cast<int>(std::clamp(std::round(wanted / across), 1.0, wanted));
  } else {
    for (int j = 0; j < 2; ++j)
      grid->cells[j] = wide[j] > 0 ? n : 1;
  }
  for (int j = 0; j < 2; ++j) {
    grid->low[j] = box_[2 * j];
    grid->scale[j] = wide[j] > 0 ? grid->cells[j] / wide[j] : 0;
  }
  const auto cellAt = [&](int i) {
    return grid->CellOf(1, values_[2 * static_cast<std::size_t>(i) + 1]) * grid->cells[0] +
           grid->CellOf(0, values_[2 * static_cast<std::size_t>(i)]);
  };
  // Each cell's count, then the end of its rows; placed from the last row
  // back, each cell's rows keep the tree's order and its end becomes its start.
  const std::size_t cells = static_cast<std::size_t>(grid->cells[0]) * grid->cells[1];
  std::vector<std::int32_t>& start = grid->start;
  start.assign(cells + 1, 0);
  for (int i = 0; i < n; ++i)
    ++start[cellAt(i)];
  std::partial_sum(start.begin(), start.end() - 1, start.begin());
  start[cells] = n;
  grid->values.resize(2 * static_cast<std::size_t>(n));
  grid->rows.resize(static_cast<std::size_t>(n));
  for (int i = n - 1; i >= 0; --i) {
    const int at = --start[cellAt(i)];
    grid->values[2 * static_cast<std::size_t>(at)] = values_[2 * static_cast<std::size_t>(i)];
    grid->values[2 * static_cast<std::size_t>(at) + 1] = values_[2 * static_cast<std::size_t>(i) + 1];
    grid->rows[at] = order_[i];
  }
  return *grid;
}

// Each query's k nearest lie within the farthest of the last query's k
// nearest from it. Where queries follow each other closely beside their
// neighbours' distances, as along a grid, the square of that reach meets a
// few cells of the grid and not many more rows than it holds. Squares that
// meet too many rows (a cluster, or queries far apart), or nothing to bound
// the reach, leave the search to the tree, from where the last search
// started and within the same reach. Every row within the reach is offered
// either way, so the ranking is the tree's.
void TNeighborIndex::EstimateInPlane(const TVector& targets, int k, std::uint8_t mode, double smoothing,
                                     const TMatrix& queries, double* estimates, double* meanDistances) const
{
  Run run;
  const Grid* grid = nullptr;
  bool makeGrid = false;
  {
    // Making the cells costs a few steps a row, and a query read from them
    // rather than the tree saves a part of the k rows and the descent it
    // weighs: they are made once the batches in the plane have asked as
    // much work as there are rows, and then serve every later batch.
    std::lock_guard<std::mutex> lock(gridLock);
    if (!grid_)
      grid_ = std::make_unique<Grid>();
    if (grid_->Made()) {
      grid = grid_.get();
    } else {
      grid_->asked += queries.NrOfRows();
      makeGrid = static_cast<double>(grid_->asked) * (k + kSearchOverhead) >= static_cast<double>(order_.size());
    }
  }
  if (makeGrid)
    grid = &PlaneGrid();
  // Where the last query's k nearest lie, while it found k.
  double near[2 * kMaxNeighbours];
  bool bounded = false;
  // Rows beyond what the tree would weigh for a query are left to the tree.
  const std::int64_t budget = 4 * static_cast<std::int64_t>(k) + 32;
  constexpr int kMaxWithin = 4 * kMaxNeighbours + 32 + 1;
  int rows[kMaxNeighbours];
  double dists[kMaxNeighbours];
  double offsets[2];
  for (int q = 0; q < queries.NrOfRows(); ++q) {
    const double query[2] = {queries.GetVal(1, q + 1), queries.GetVal(2, q + 1)};
    if (!(std::isfinite(query[0]) && std::isfinite(query[1]))) {
      Search(k, query, rows, dists, INFINITY);
      bounded = false;
      Wait(run, targets, mode, smoothing, k, rows, dists, estimates + q, meanDistances + q);
      continue;
    }
    double reach = INFINITY;
    if (bounded) {
      double farthest = 0;
      for (int r = 0; r < k; ++r)
        farthest = std::max(farthest, SquareBetween(near + 2 * r, query, 2));
      // As the search's own reach once k places are full; squares far from 1
      // would lose their relative precision.
      if (farthest >= 1e-280 && farthest <= 1e280)
        reach = farthest * kMargin;
    }
    bool searched = false;
    if (grid && reach < INFINITY) {
      // A little wider than the reach, for the rounding of the root and of
      // the sums beside it.
      const double radius = std::sqrt(reach) * (1 + 1e-9);
      const int x0 = grid->CellOf(0, query[0] - radius), x1 = grid->CellOf(0, query[0] + radius);
      const int y0 = grid->CellOf(1, query[1] - radius), y1 = grid->CellOf(1, query[1] + radius);
      const std::int32_t* const start = grid->start.data();
      const int across = grid->cells[0];
      // A band read costs about a row weighed.
      std::int64_t count = y1 - y0;
      for (int y = y0; y <= y1 && count <= budget; ++y)
        count += start[y * across + x1 + 1] - start[y * across + x0];
      if (count <= budget) {
        // The rows of the square within the reach, gathered without a
        // branch (about half the square lies beyond it, at random), then
        // offered; Fill and Offer would pass the others over.
        int within[kMaxWithin];
        double squares[kMaxWithin];
        int found = 0;
        const double* const values = grid->values.data();
        for (int y = y0; y <= y1; ++y) {
          const int end = start[y * across + x1 + 1];
          for (int i = start[y * across + x0]; i < end; ++i) {
            const double s = SquareBetween(values + 2 * static_cast<std::size_t>(i), query, 2);
            within[found] = i;
            squares[found] = s;
            found += s <= reach;
          }
        }
        TBestRowsOf<true> best(k, grid->rows.data(), dists, rows, reach);
        for (int t = 0; t < found; ++t) {
          if (!best.Full())
            best.Fill(within[t], squares[t]);
          else if (squares[t] <= best.Reach())
            best.Offer(within[t], squares[t]);
        }
        // The last query's k nearest lie within the reach: the places fill.
        bounded = best.Full();
        for (int r = 0; r < k && bounded; ++r) {
          near[2 * r] = grid->values[2 * static_cast<std::size_t>(rows[r])];
          near[2 * r + 1] = grid->values[2 * static_cast<std::size_t>(rows[r]) + 1];
        }
        Rank<2>(k, best, query, offsets, rows, dists);
        searched = true;
      }
    }
    if (!searched) {
      run.keptFresh = false;
      NearestInRun<2>(run, k, query, rows, dists, reach);
      bounded = run.keptFresh;
      for (int r = 0; r < k && bounded; ++r) {
        near[2 * r] = values_[2 * static_cast<std::size_t>(run.kept[r])];
        near[2 * r + 1] = values_[2 * static_cast<std::size_t>(run.kept[r]) + 1];
      }
    }
    Wait(run, targets, mode, smoothing, k, rows, dists, estimates + q, meanDistances + q);
  }
  run.Settle(targets, mode, smoothing, k);
}

void TNeighborIndex::Estimate(const TVector& targets, int k, std::uint8_t mode, double smoothing,
                              const TMatrix& queries, std::vector<double>& estimates,
                              std::vector<double>& meanDistances) const
{
  const int n = queries.NrOfRows();
  estimates.assign(static_cast<std::size_t>(n), 0);
  meanDistances.assign(static_cast<std::size_t>(n), 0);
  k = std::min(std::clamp(k, 1, kMaxNeighbours), rows_);
  if (dims_ == 2 && !nodes_.empty() && n > 0) {
    EstimateInPlane(targets, k, mode, smoothing, queries, estimates.data(), meanDistances.data());
    return;
  }
  Run run;
  for (int first = 1; first <= n; first += kRunLength) {
    const int last = std::min(first + kRunLength - 1, n);
    double* const e = &estimates[static_cast<std::size_t>(first) - 1];
    double* const m = &meanDistances[static_cast<std::size_t>(first) - 1];
    switch (dims_) {
      case 1:
        EstimateRun<1>(run, targets, k, mode, smoothing, queries, first, last, e, m);
        break;
      case 2:
        EstimateRun<2>(run, targets, k, mode, smoothing, queries, first, last, e, m);
        break;
      case 3:
        EstimateRun<3>(run, targets, k, mode, smoothing, queries, first, last, e, m);
        break;
      default:
        EstimateRun<0>(run, targets, k, mode, smoothing, queries, first, last, e, m);
    }
  }
  run.Settle(targets, mode, smoothing, k);
}

}  // namespace vrk

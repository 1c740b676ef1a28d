#include "numerics/math2.h"
#include "numerics/math2_p.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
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

// The k best rows by squared distance, nearest first and, among equal
// squares, the higher row first. Distinct squares can share a root; a row
// left out whose root equals that of the last kept is noted, for the ranking
// by root ranks such a row by its number.
class TBestRows {
public:
  TBestRows(int k, const std::int32_t* order, double* squares, int* rows)
      : k_(k), order_(order), squares_(squares), rows_(rows)
  {
  }

  double Reach() const { return reach_; }
  int Found() const { return found_; }
  bool TieLeftOut() const { return tieLeftOut_; }

  // Called only for squares within Reach.
  void Offer(int at, double s)
  {
    const int row = order_[at];
    double dropped = 0;
    if (found_ == k_) {
      dropped = squares_[k_ - 1];
      if (s >= dropped) {
        if (s > dropped)
          tieLeftOut_ = tieLeftOut_ || std::sqrt(s) == std::sqrt(dropped);
        else if (row < rows_[k_ - 1])
          tieLeftOut_ = tieLeftOut_ || LastRootHasOtherSquares();
        if (s > dropped || row < rows_[k_ - 1])
          return;
      }
    } else if (!(s <= kMaxReal)) {
      return;  // the scan passes over a distance that overflows
    }
    int p = found_ < k_ ? found_++ : k_ - 1;
    for (; p > 0 && squares_[p - 1] > s; --p) {
      squares_[p] = squares_[p - 1];
      rows_[p] = rows_[p - 1];
    }
    for (; p > 0 && squares_[p - 1] == s && rows_[p - 1] < row; --p) {
      squares_[p] = squares_[p - 1];
      rows_[p] = rows_[p - 1];
    }
    squares_[p] = s;
    rows_[p] = row;
    if (found_ < k_)
      return;
    const double last = squares_[k_ - 1];
    reach_ = last * kMargin;
    if (dropped == last)
      tieLeftOut_ = tieLeftOut_ || LastRootHasOtherSquares();
    else if (dropped <= reach_ && std::sqrt(dropped) == std::sqrt(last))
      tieLeftOut_ = true;
  }

private:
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
  int* rows_;
  int found_ = 0;
  double reach_ = INFINITY;
  bool tieLeftOut_ = false;
};

// Every row whose distance has the given root, within a fixed reach.
class TRowsAtDistance {
public:
  TRowsAtDistance(double distance, const std::int32_t* order)
      : distance_(distance), reach_(distance * distance * kMargin), order_(order)
  {
  }
  double Reach() const { return reach_; }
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

}  // namespace

// A leaf holds positions begin..end-1 of order_. An inner node splits on dim:
// its lower child follows it, its upper child is at `upper`; every value on dim
// in the lower child is at most lowMax and in the upper at least highMin.
struct TNeighborIndex::Node {
  int begin = 0, end = 0;
  int dim = -1;  // -1 for a leaf
  int upper = 0;
  double lowMax = 0, highMin = 0;
};

TNeighborIndex::TNeighborIndex(const TMatrix& data) : rows_(data.NrOfRows()), dims_(data.NrOfColumns())
{
  copy_ = std::make_unique<TMatrix>(nullptr);
  copy_->Clone(&data);
  source_ = copy_.get();
  if (dims_ <= 0)
    return;
  // The finite rows side by side; the build moves each row's values with its
  // number, so that a leaf is one sweep. A row with a value that is not
  // finite is never among the neighbours of a finite query (its distance is
  // not a number or beyond every bound).
  values_.resize(static_cast<std::size_t>(rows_) * dims_);
  std::size_t kept = 0;
  for (int r = 1; r <= rows_; ++r) {
    bool finite = true;
    for (int j = 0; j < dims_; ++j) {
      values_[kept + j] = data.GetVal(j + 1, r);
      finite = finite && std::isfinite(values_[kept + j]);
    }
    if (!finite)
      continue;
    order_.push_back(r);
    kept += dims_;
  }
  values_.resize(kept);
  if (order_.empty())
    return;
  box_.resize(2 * static_cast<std::size_t>(dims_));
  Bounds(0, static_cast<int>(order_.size()), box_.data());
  Build(0, static_cast<int>(order_.size()), 0, box_.data());
}

TNeighborIndex::~TNeighborIndex() = default;

void TNeighborIndex::Bounds(int begin, int end, double* box) const
{
  for (int j = 0; j < dims_; ++j) {
    box[2 * j] = kMaxReal;
    box[2 * j + 1] = -kMaxReal;
  }
  for (int i = begin; i < end; ++i) {
    const double* p = &values_[static_cast<std::size_t>(i) * dims_];
    for (int j = 0; j < dims_; ++j) {
      box[2 * j] = std::min(box[2 * j], p[j]);
      box[2 * j + 1] = std::max(box[2 * j + 1], p[j]);
    }
  }
}

int TNeighborIndex::Partition(int begin, int end, int dim, double split, bool orEqual)
{
  const auto at = [&](int i) { return values_[static_cast<std::size_t>(i) * dims_ + dim]; };
  int left = begin, right = end - 1;
  for (;;) {
    while (left <= right && (at(left) < split || (orEqual && at(left) == split)))
      ++left;
    while (left <= right && !(at(right) < split || (orEqual && at(right) == split)))
      --right;
    if (left > right)
      return left;
    std::swap_ranges(&values_[static_cast<std::size_t>(left) * dims_],
                     &values_[static_cast<std::size_t>(left + 1) * dims_],
                     &values_[static_cast<std::size_t>(right) * dims_]);
    std::swap(order_[left], order_[right]);
    ++left;
    --right;
  }
}

int TNeighborIndex::Build(int begin, int end, int depth, const double* box)
{
  const int id = static_cast<int>(nodes_.size());
  nodes_.push_back(Node{begin, end});
  if (end - begin <= kLeafSize)
    return id;
  int dim = 0;
  for (int j = 1; j < dims_; ++j)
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
      keys[i - begin] = values_[static_cast<std::size_t>(i) * dims_ + dim];
    std::nth_element(keys.begin(), keys.begin() + keys.size() / 2, keys.end());
    split = keys[keys.size() / 2];
  }
  // Rows below the split, then rows at it, which may go to either side so
  // that the halves stay as even as the split allows.
  const int below = Partition(begin, end, dim, split, false);
  const int atOrBelow = Partition(below, end, dim, split, true);
  const int half = begin + (end - begin) / 2;
  const int cut = below > half ? below : (atOrBelow < half ? atOrBelow : half);
  double inlineBoxes[4 * kInlineDims];
  std::vector<double> heapBoxes(dims_ > kInlineDims ? 4 * static_cast<std::size_t>(dims_) : 0);
  double* const lowerBox = dims_ > kInlineDims ? heapBoxes.data() : inlineBoxes;
  double* const upperBox = lowerBox + 2 * dims_;
  Bounds(begin, cut, lowerBox);
  Bounds(cut, end, upperBox);
  Build(begin, cut, depth + 1, lowerBox);
  const int upper = Build(cut, end, depth + 1, upperBox);
  Node& node = nodes_[id];
  node.dim = dim;
  node.upper = upper;
  node.lowMax = lowerBox[2 * dim + 1];
  node.highMin = upperBox[2 * dim];
  return id;
}

// Depth first, the nearer child first. offsets[j] is the squared distance on
// dimension j from the query to the node's cell and cellDistance their sum,
// updated per split instead of recomputed from a box. The farther child waits
// with its own distance and offsets: one per level of the path, and no path is
// longer than kMaxMiddleDepth plus the halvings of a median split.
template <int Dims, class Collector>
void TNeighborIndex::Descend(int id, double cellDistance, double* offsets, const double* query,
                             Collector& collector) const
{
  constexpr int kMaxWaiting = 128;
  constexpr int kOnStack = Dims > 0 ? Dims : kInlineDims;
  const int dims = Dims > 0 ? Dims : dims_;
  int waitingNode[kMaxWaiting];
  double waitingDistance[kMaxWaiting];
  double waitingOnStack[kMaxWaiting * kOnStack];
  std::vector<double> waitingOnHeap(Dims == 0 && dims > kOnStack ? static_cast<std::size_t>(kMaxWaiting) * dims : 0);
  double* const waitingOffsets = waitingOnHeap.empty() ? waitingOnStack : waitingOnHeap.data();
  int waiting = 0;
  for (;;) {
    const Node& node = nodes_[id];
    if (node.dim >= 0) {
      const int j = node.dim;
      const double v = query[j];
      const double belowLow = v - node.lowMax, belowHigh = v - node.highMin;
      const bool lowFirst = belowLow + belowHigh < 0;
      const double cut = lowFirst ? belowHigh * belowHigh : belowLow * belowLow;
      const double farDistance = cellDistance + cut - offsets[j];
      if (farDistance <= collector.Reach()) {
        waitingNode[waiting] = lowFirst ? node.upper : id + 1;
        waitingDistance[waiting] = farDistance;
        double* const o = waitingOffsets + static_cast<std::size_t>(waiting) * dims;
        std::copy_n(offsets, dims, o);
        o[j] = cut;
        ++waiting;
      }
      id = lowFirst ? id + 1 : node.upper;
      continue;
    }
    // Offer checks against the kept rows; the reach at the leaf's start suffices here.
    const double reach = collector.Reach();
    for (int i = node.begin; i < node.end; ++i) {
      const double* p = &values_[static_cast<std::size_t>(i) * dims];
      // The sum of EuclidDistance, in its order, so that its root is the same.
      double s = (p[0] - query[0]) * (p[0] - query[0]);
      for (int j = 1; j < dims; ++j) {
        const double e = p[j] - query[j];
        s += e * e;
      }
      if (s <= reach)
        collector.Offer(i, s);
    }
    do {
      if (waiting == 0)
        return;
      --waiting;
    } while (waitingDistance[waiting] > collector.Reach());
    id = waitingNode[waiting];
    cellDistance = waitingDistance[waiting];
    std::copy_n(waitingOffsets + static_cast<std::size_t>(waiting) * dims, dims, offsets);
  }
}

template <int Dims>
bool TNeighborIndex::Nearest(int k, const TVector& vector, int* rows, double* dists) const
{
  // No allocation per query for the usual few dimensions.
  constexpr int kOnStack = Dims > 0 ? Dims : kInlineDims;
  double onStack[2 * kOnStack];
  std::vector<double> onHeap(Dims == 0 && dims_ > kOnStack ? 2 * static_cast<std::size_t>(dims_) : 0);
  double* const query = onHeap.empty() ? onStack : onHeap.data();
  double* const offsets = query + (onHeap.empty() ? kOnStack : dims_);
  double cellDistance = 0;
  for (int j = 0; j < (Dims > 0 ? Dims : dims_); ++j) {
    query[j] = vector.GetVal(j + 1);
    if (!std::isfinite(query[j]))
      return false;
    const double lo = box_[2 * j], hi = box_[2 * j + 1];
    const double e = query[j] < lo ? lo - query[j] : (query[j] > hi ? query[j] - hi : 0);
    offsets[j] = e * e;
    cellDistance += offsets[j];
  }
  TBestRows best(k, order_.data(), dists, rows);
  Descend<Dims>(0, cellDistance, offsets, query, best);
  const int found = best.Found();
  bool sharedRoots = false;
  for (int r = 0; r < found; ++r) {
    dists[r] = std::sqrt(dists[r]);
    sharedRoots = sharedRoots || (r > 0 && dists[r] == dists[r - 1]);
  }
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
    return true;
  for (int r = 1; r < found; ++r)
    for (int p = r; p > 0 && dists[p - 1] == dists[p] && rows[p - 1] < rows[p]; --p)
      std::swap(rows[p - 1], rows[p]);
  return true;
}

bool TNeighborIndex::Search(int k, const TVector& query, int* rows, double* dists) const
{
  switch (dims_) {
    case 1:
      return Nearest<1>(k, query, rows, dists);
    case 2:
      return Nearest<2>(k, query, rows, dists);
    case 3:
      return Nearest<3>(k, query, rows, dists);
    default:
      return Nearest<0>(k, query, rows, dists);
  }
}

void TNeighborIndex::Find(int k, const TVector& query, TMatrix& result) const
{
  k = std::min({k, kMaxNeighbours, rows_});
  if (k < 1)
    return;
  int rows[kMaxNeighbours];
  double dists[kMaxNeighbours];
  if (nodes_.empty() || !Search(k, query, rows, dists)) {
    FindNearestNeighbors(k, *source_, 1, rows_, query, result);
    return;
  }
  for (int r = 1; r <= k; ++r) {
    result.SetVal(1, r, rows[r - 1]);
    result.SetVal(2, r, dists[r - 1]);
  }
}

void TNeighborIndex::Estimate(const TVector& targets, int k, std::uint8_t mode, double smoothing,
                              const TVector& query, double& estimate, double& meanDistance) const
{
  k = std::min(std::clamp(k, 1, kMaxNeighbours), rows_);
  if (k < 1) {
    EstimateByKNN(*source_, targets, k, mode, smoothing, query, estimate, meanDistance);
    return;
  }
  int rows[kMaxNeighbours];
  double dists[kMaxNeighbours];
  if (nodes_.empty() || !Search(k, query, rows, dists)) {
    EstimateByKNN(*source_, targets, k, mode, smoothing, query, estimate, meanDistance);
    return;
  }
  double values[kMaxNeighbours];
  for (int r = 0; r < k; ++r)
    values[r] = targets.GetVal(rows[r]);
  EstimateFromNeighbours(mode, smoothing, k, values, dists, estimate, meanDistance);
}

}  // namespace vrk

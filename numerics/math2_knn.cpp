#include "numerics/math2.h"
#include "numerics/math2_p.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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
constexpr int kLeafSize = 12;
constexpr int kMaxNeighbours = 100;
}  // namespace

struct TNeighborIndex::Node {
  int begin = 0, end = 0;   // the node's rows in order_
  int left = -1, right = -1;
  int splitDim = 0;
  double split = 0;
};

TNeighborIndex::TNeighborIndex(const TMatrix& data) : rows_(data.NrOfRows()), dims_(data.NrOfColumns())
{
  // A row with a value that is not finite is never among the neighbours of
  // a finite query (its distance is not a number or beyond every bound).
  for (int r = 1; r <= rows_; ++r) {
    bool finite = true;
    for (int j = 1; j <= dims_ && finite; ++j)
      finite = std::isfinite(data.GetVal(j, r));
    if (finite)
      order_.push_back(r);
  }
  copy_ = std::make_unique<TMatrix>(nullptr);
  copy_->Clone(&data);
  source_ = copy_.get();
  std::vector<double> raw(static_cast<std::size_t>(rows_ + 1) * dims_);
  for (int r = 1; r <= rows_; ++r)
    for (int j = 0; j < dims_; ++j)
      raw[static_cast<std::size_t>(r) * dims_ + j] = data.GetVal(j + 1, r);
  values_ = std::move(raw);  // indexed by row number until the tree is built
  if (order_.empty() || dims_ <= 0)
    return;
  Build(0, static_cast<int>(order_.size()));
  // A leaf's rows side by side: a search reads them in one sweep.
  std::vector<double> packed(order_.size() * static_cast<std::size_t>(dims_));
  for (std::size_t i = 0; i < order_.size(); ++i)
    std::copy_n(&values_[static_cast<std::size_t>(order_[i]) * dims_], dims_, &packed[i * dims_]);
  values_ = std::move(packed);
}

TNeighborIndex::~TNeighborIndex() = default;

int TNeighborIndex::Build(int begin, int end)
{
  const int id = static_cast<int>(nodes_.size());
  nodes_.push_back(Node{begin, end});
  boxes_.resize(boxes_.size() + 2 * static_cast<std::size_t>(dims_));
  double* box = &boxes_[static_cast<std::size_t>(id) * 2 * dims_];
  for (int j = 0; j < dims_; ++j) {
    box[2 * j] = kMaxReal;
    box[2 * j + 1] = -kMaxReal;
  }
  for (int i = begin; i < end; ++i) {
    const double* p = &values_[static_cast<std::size_t>(order_[i]) * dims_];
    for (int j = 0; j < dims_; ++j) {
      box[2 * j] = std::min(box[2 * j], p[j]);
      box[2 * j + 1] = std::max(box[2 * j + 1], p[j]);
    }
  }
  if (end - begin <= kLeafSize)
    return id;
  int dim = 0;
  for (int j = 1; j < dims_; ++j)
    if (box[2 * j + 1] - box[2 * j] > box[2 * dim + 1] - box[2 * dim])
      dim = j;
  if (box[2 * dim + 1] == box[2 * dim])
    return id;  // all rows at one point
  const int mid = (begin + end) / 2;
  std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                   [&](std::int32_t a, std::int32_t b) {
                     return values_[static_cast<std::size_t>(a) * dims_ + dim] <
                            values_[static_cast<std::size_t>(b) * dims_ + dim];
                   });
  const double split = values_[static_cast<std::size_t>(order_[mid]) * dims_ + dim];
  const int left = Build(begin, mid);
  const int right = Build(mid, end);
  nodes_[id].left = left;
  nodes_[id].right = right;
  nodes_[id].splitDim = dim;
  nodes_[id].split = split;
  return id;
}

bool TNeighborIndex::Search(int k, const TVector& query, int* rows, double* dists) const
{
  // No allocation per query for the usual few dimensions.
  constexpr int kInlineDims = 8;
  double inlineQ[kInlineDims];
  std::vector<double> heapQ(dims_ > kInlineDims ? static_cast<std::size_t>(dims_) : 0);
  double* const q = dims_ > kInlineDims ? heapQ.data() : inlineQ;
  for (int j = 0; j < dims_; ++j) {
    q[j] = query.GetVal(j + 1);
    if (!std::isfinite(q[j]))
      return false;
  }
  for (int r = 0; r < k; ++r) {
    rows[r] = 0;
    dists[r] = kMaxReal;
  }
  int found = 0;
  double lastSquared = kMaxReal;  // square of the distance ranked last once k are found
  // The list runs nearest first; among equal distances the higher row number
  // first, as the scan of FindNearestNeighbors ranks the row examined last.
  auto offer = [&](int row, double d) {
    if (found == k && (d > dists[k - 1] || (d == dists[k - 1] && row < rows[k - 1])))
      return;
    int p = found < k ? found++ : k - 1;
    while (p > 0 && (dists[p - 1] > d || (dists[p - 1] == d && rows[p - 1] < row))) {
      dists[p] = dists[p - 1];
      rows[p] = rows[p - 1];
      --p;
    }
    dists[p] = d;
    rows[p] = row;
    if (found == k)
      lastSquared = dists[k - 1] * dists[k - 1];
  };
  int stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    const double* box = &boxes_[static_cast<std::size_t>(&node - nodes_.data()) * 2 * dims_];
    if (found == k) {
      double bound = 0;
      for (int j = 0; j < dims_; ++j) {
        const double e = q[j] < box[2 * j] ? box[2 * j] - q[j] : (q[j] > box[2 * j + 1] ? q[j] - box[2 * j + 1] : 0);
        bound += e * e;
      }
      // Kept whenever a row inside could round to a distance that ranks.
      if (bound > lastSquared * (1 + 1e-12))
        continue;
    }
    if (node.left < 0) {
      for (int i = node.begin; i < node.end; ++i) {
        const double* p = &values_[static_cast<std::size_t>(i) * dims_];
        double s = 0;
        for (int j = 0; j < dims_; ++j) {
          const double e = p[j] - q[j];
          s += e * e;
        }
        // Far beyond the last ranked: no root to take (the margin keeps every
        // row whose rounded distance could tie).
        if (found == k && s > lastSquared * (1 + 1e-12))
          continue;
        const int row = order_[i];
        const double d = std::sqrt(s);
        if (d <= kMaxReal)
          offer(row, d);
      }
      continue;
    }
    // The nearer child is searched first, so it goes on the stack last.
    const bool lowFirst = q[node.splitDim] < node.split;
    if (top + 2 > 128)
      return false;
    stack[top++] = lowFirst ? node.right : node.left;
    stack[top++] = lowFirst ? node.left : node.right;
  }
  return true;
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

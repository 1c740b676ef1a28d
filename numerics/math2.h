#pragma once

// Least squares through the singular value decomposition, principal axes,
// nearest-neighbour estimation, plane and sphere geometry, and univariate
// curve fitting (TRegressor).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/vrkbase.h"
#include "platform/classes.h"

namespace vrk {

class TMatrix;
class TVector;

class EVRKMath2Error : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// ---- Singular value decomposition and least squares ----------------------------
// A system of m equations in n unknowns is a matrix of n columns (one per
// unknown) and m rows (one per equation).

// a = U diag(w) V^T: a is replaced by U (m x n), v becomes n x n (column k the
// right singular vector k) and w gets the n singular values, non-negative and
// unsorted. Fewer equations than unknowns are decomposed as if padded with
// zero rows. False when a singular value did not converge in 30 QR steps, and
// (with nothing changed) when an element is not finite.
bool SingValDecomp(TMatrix& a, TMatrix& v, TVector& w);

// x = V diag(1/w) U^T y, a zero singular value contributing 0. stdErrors, when
// given, receives sqrt(sum over the non-zero w_k of V(l, k)^2 / w_k^2) for
// each unknown l. Outputs are written through SetVal. Returns true.
bool SVDBackSubst(const TMatrix& u, const TMatrix& v, const TVector& w, TVector* stdErrors,
                  TVector& x, const TVector& y);

// Solves a x = y in the least-squares sense; a is replaced by U. Singular
// values below 1e-14 times the largest are dropped, which sets singular and
// gives the minimum-norm solution. False (x unchanged) when the decomposition
// did not converge.
bool SVDLeastSquares(TMatrix& a, const TVector& y, TVector& x, TVector* stdErrors,
                     bool& singular);

// |b| when a >= 0, else -|b|.
double SignTransfer(double a, double b);
// The larger of the two, a when equal.
double LargerOf(double a, double b);

// Principal axes of the columns firstCol..lastCol over the rows
// firstRow..lastRow (clamped to the matrix). With option 1 the block is
// rewritten so that projecting a row onto the axes, sum over k of
// GetEigenResult(i, k) times value k, turns the points about their centroid,
// which stays in place; any other option leaves the matrix as it is. False
// for fewer than two rows or when the decomposition fails.
bool CalcPrincComp(TMatrix& data, int firstCol, int lastCol, int firstRow, int lastRow,
                   int option);
// Component k of the i-th principal axis of the last CalcPrincComp; axes by
// descending variance, of unit length, each with its largest component
// positive unless turned round to make the axes a rotation rather than a
// mirroring. 0 outside the analysed block.
double GetEigenResult(int i, int k);

// ---- Nearest neighbours and geometry ------------------------------------------

// Names of the cluster methods, indexed by method number.
inline constexpr std::string_view ClusterMethodNames[6] = {
    "single linkage",    "complete linkage",   "Ward's method",
    "average linkage",   "flexible strategy",  "unweighted pair group"};

// Distance of the query from data row `row` over the query's elements.
double EuclidDistance(const TMatrix& data, const TVector& query, int row);

// Distance of data row `row` from the query, for FindNearestNeighbors.
using TNeighborDistance = std::function<double(int row)>;

// The k (at most 100 and at most the number of data rows) rows of
// firstRow..lastRow nearest to the query: result(1, r) is the row number of the
// r-th nearest, result(2, r) its distance. Among equal distances the row
// examined last ranks first. Without a distance function the Euclidean
// distance is used.
void FindNearestNeighbors(int k, const TMatrix& data, int firstRow, int lastRow,
                          const TVector& query, TMatrix& result,
                          const TNeighborDistance& distance = nullptr);

// Estimates the target value at the query from its k nearest samples (k is
// clamped to 1..100 and to the number of rows). Modes: 0 Gaussian weights
// exp(-(s d / mean d)^2), 1 mean, 2 median, 3 linear weights 1 - d / mean d / s;
// any other mode leaves estimate as it was.
void EstimateByKNN(const TMatrix& data, const TVector& targets, int k, std::uint8_t mode,
                   double smoothing, const TVector& query, double& estimate,
                   double& meanDistance);

// The rows of a data matrix prepared for many nearest-neighbour queries: a
// k-d tree over a copy of the values, so that a query visits a few rows
// instead of all. Find and Estimate give exactly what FindNearestNeighbors
// over all rows and EstimateByKNN give for the matrix as it was when the
// index was made; later changes of the matrix are not seen.
class TNeighborIndex {
public:
  // Builds the tree over a copy of data's rows.
  explicit TNeighborIndex(const TMatrix& data);
  ~TNeighborIndex();
  TNeighborIndex(const TNeighborIndex&) = delete;
  TNeighborIndex& operator=(const TNeighborIndex&) = delete;

  // Rows of the matrix the index was made from.
  int NrOfRows() const { return rows_; }
  // The k nearest rows to query, as FindNearestNeighbors gives them.
  void Find(int k, const TVector& query, TMatrix& result) const;
  // The k-nearest-neighbour estimate of targets at query, as EstimateByKNN gives it.
  void Estimate(const TVector& targets, int k, std::uint8_t mode, double smoothing, const TVector& query,
                double& estimate, double& meanDistance) const;
  // Estimate for each row of queries (one query per row, as in the data),
  // into estimates and meanDistances, which take as many elements as queries
  // has rows, the first for row 1. Each is what Estimate gives for that row;
  // queries that follow each other closely, as along a line of a grid, share
  // the search for their neighbours.
  void Estimate(const TVector& targets, int k, std::uint8_t mode, double smoothing, const TMatrix& queries,
                std::vector<double>& estimates, std::vector<double>& meanDistances) const;

private:
  struct Node;
  // Storage an index left behind for the next one.
  struct Spare;
  static Spare& TheSpare();
  void TakeSpare();
  void KeepAsSpare();
  // The k (clamped as FindNearestNeighbors does) nearest rows into rows and
  // dists, nearest first; places not found hold row 0 at the largest distance.
  void Search(int k, const TVector& query, int* rows, double* dists) const;
  // reach, when given, is a square within which k rows are known to lie.
  void Search(int k, const double* query, int* rows, double* dists, double reach) const;
  // The same for a finite query, with an index of a finite row at least.
  template <int Dims>
  void Nearest(int k, const double* query, int* rows, double* dists, double reach) const;
  // Estimates for the queries of rows first..last, which may share one
  // search for candidates; run carries what one run tells the next.
  struct Run;
  static void Wait(Run& run, const TVector& targets, std::uint8_t mode, double smoothing, int k, const int* rows,
                   const double* dists, double* estimate, double* meanDistance);
  // Nearest for one of a run's queries, from the node the last query of the
  // run started at or one near it rather than from the root.
  template <int Dims>
  void NearestInRun(Run& run, int k, const double* query, int* rows, double* dists, double reach) const;
  template <int Dims>
  void EstimateRun(Run& run, const TVector& targets, int k, std::uint8_t mode, double smoothing,
                   const TMatrix& queries, int first, int last, double* estimates, double* meanDistances) const;
  // A plane's finite rows bucketed by a uniform grid of cells, made once the
  // batches of estimates in the plane have asked enough of the index; and
  // the batch of estimates in a plane.
  struct Grid;
  const Grid& PlaneGrid() const;
  void EstimateInPlane(const TVector& targets, int k, std::uint8_t mode, double smoothing, const TMatrix& queries,
                       double* estimates, double* meanDistances) const;
  // From the squared distances a search kept in dists to the distances and
  // rows the scan gives, ties of equal roots settled as it settles them.
  template <int Dims, class Best>
  void Rank(int k, const Best& best, const double* query, double* offsets, int* rows, double* dists) const;
  template <int Dims, class Collector>
  void Descend(int node, double cellDistance, double* offsets, const double* query, Collector& collector) const;
  template <int Dims, class Collector>
  void Sweep(const Node& leaf, const double* query, Collector& collector) const;
  // The node over positions begin..end-1, whose rows span box (low and high
  // of every dimension).
  template <int Dims>
  int Build(int begin, int end, int depth, const double* box);
  // Low and high of every dimension over positions begin..end-1.
  template <int Dims>
  void Bounds(int begin, int end, double* box) const;
  // Moves the rows of begin..end-1 below split (or at it) to the front; the
  // position after them.
  template <int Dims>
  int Partition(int begin, int end, int dim, double split, bool orEqual);

  int rows_ = 0;
  int dims_ = 0;
  std::vector<double> values_;    // row by row, in the order of order_
  std::vector<std::int32_t> order_;  // row numbers of the finite rows
  std::vector<Node> nodes_;
  std::vector<double> box_;       // low and high of every dimension over all rows
  mutable std::unique_ptr<Grid> grid_;
};

// Signed area, positive for counter-clockwise order.
double PolygonArea(const TPDblArray& points);

// Convex hull in counter-clockwise order, starting with the point first met
// counter-clockwise from straight below the centroid; repeated points and
// points on an edge are left out, points on one line give the outer two. Up to
// three points are returned as they are.
void ConvexEnvelope(const TPDblArray& points, TPDblArray& hull);

// Great-circle distance between two positions given in degrees.
double SphereGreatCircleDist(double radius, double lat1, double long1, double lat2,
                             double long2);

// ---- Curve fitting ------------------------------------------------------------

// Collects (x, y) points and fits univariate models to them. Fits that are
// refused raise EVRKMath2Error with a message beginning with the fit's name;
// their outputs are then 0.
//
// Every fit is linear least squares, in the transformed variables where the
// model is not linear in its parameters: the reciprocal fits minimise the
// squared error of 1/y, the power fit that of ln y against ln x, and the
// exponential, Hoerl and Gaussian fits that of ln y. r2 is the coefficient of
// determination in those variables. A fit on ln y weighs relative errors, so
// on noisy data it differs from a non-linear fit of y itself (as
// scipy.optimize.curve_fit does): with one point of a Gaussian peak 10 % low,
// the height found here and there differ. Exact data give the same model.
class TRegressor : public TComponent {
public:
  // No points until EnterStatValue; owned by owner, which deletes it; ClassName gives "TRegressor".
  explicit TRegressor(TComponent* owner);
  ~TRegressor() override;
  std::string ClassName() const override { return "TRegressor"; }

  // Forgets every point; the point store keeps its size.
  void Init();
  // Adds the point (x, y).
  void EnterStatValue(double x, double y);
  // Number of points.
  int NumData() const { return numData_; }
  // Point i (1..NumData), 0 outside.
  double DataX(int i) const;
  double DataY(int i) const;

  // y = k x + d; all x equal gives 0, 0, 0.
  void CalcLinFit(double& k, double& d, double& r2);
  // y = k0 + k1 x + k2 x^2.
  void CalcParabolFit(double& k0, double& k1, double& k2, double& r2);
  // y = c0 + c1 x + ... + c_degree x^degree; coefficients gets degree + 1
  // elements. Returns the solver's result; singular reports a rank-deficient
  // fit (for example a degree not below the number of points).
  bool CalcPolyFit(std::uint8_t degree, std::vector<double>& coefficients, double& r2,
                   bool& singular);
  void CalcCircleFit(double& radius, double& centreX, double& centreY);
  // y = A exp(-(x - x0)^2 / w), as the parabola ln y = c0 + c1 x + c2 x^2 of
  // least squares (w = -1/c2); y must be positive, and a parabola that opens
  // upwards is refused. Example: 3 exp(-(x - 5)^2 / 2) at x = 2, 2.5, .., 8
  // gives A = 3, x0 = 5, w = 2.
  void CalcGaussFit(double& a, double& x0, double& w, double& r2);
  // 1/y = k0 + k1 x.
  void CalcReciLinFit(double& k0, double& k1, double& r2);
  // y = k0 + k1 / x.
  void CalcHyperbolFit(double& k0, double& k1, double& r2);
  // 1/y = k0 + k1 / x.
  void CalcReciHyperbolFit(double& k0, double& k1, double& r2);
  // y = k0 + k1 ln x.
  void CalcLogFit(double& k0, double& k1, double& r2);
  // 1/y = k0 + k1 ln x.
  void CalcReciLogFit(double& k0, double& k1, double& r2);
  // y = a x^b, as the line ln y = ln a + b ln x of least squares; x, y > 0.
  void CalcPowerFit(double& a, double& b, double& r2);
  // y = a e^(b x), as the line ln y = ln a + b x of least squares; y > 0.
  void CalcExponentialFit(double& a, double& b, double& r2);
  // y = a b^x x^c, as ln y = ln a + x ln b + c ln x of least squares; x, y > 0.
  void CalcHoerlFit(double& a, double& b, double& c, double& r2);

  // Number of points; means and sample standard deviations of x and of y; the
  // mean and the root mean square of x - y; the correlation of x and y.
  void CalcStatistics(int& numData, double& meanX, double& stdDevX, double& meanY,
                      double& stdDevY, double& meanDiff, double& rmsDiff, double& correlation);

  // Smoothing of SmoothedSpline, 0 and above.
  double SmoothingFactor() const { return smoothingFactor_; }
  void SetSmoothingFactor(double factor);
  // The smoothing spline at x, valid for x1 <= x < xn of the sorted points.
  // Smoothing 0 interpolates; the larger the factor, the nearer the spline
  // comes to the least-squares line.
  double SmoothedSpline(double x, double& r2, bool& valid);

  // Writes the points as a two-column ASC file. Values are written with the
  // given decimals where that text reads back to the same number, otherwise
  // in full.
  void ExportAsASC(const std::string& fileName, const std::string& comment, int decimals);
  // 0 on success, the header's error number, -7 for a file with variable
  // types, 250 for an unreadable value, 251 for an unreadable row attribute.
  int ImportASC(const std::string& fileName);

private:
  struct Sums;
  struct Spline;

  void AddToSums(double x, double y);
  void StorePoint(int i, double x, double y);
  void PrepareSpline();

  TMatrix* points_;  // owned through the component tree
  int numData_ = 0;
  std::unique_ptr<Sums> sums_;
  double smoothingFactor_ = 0.5;
  std::unique_ptr<Spline> spline_;
};

}  // namespace vrk

// Rotating point display with 10^5 points in 800 x 600: one frame (turn the
// view, redraw the cloud into the off-screen picture), adding the records,
// and the nearest point to a click. The projection behind the nearest-point search is also written
// with Eigen (the same integer matrix, points, division and clamping, the
// same answer) to compare the plain loop with it.

#include "bench_util.h"
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

#include "charting/rot3d.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPoints = 100000;
constexpr int kCoordLimit = 30000;

using Points = Eigen::Matrix<std::int64_t, 3, Eigen::Dynamic>;

// Whole-numbered coordinates within +-500 about a zero origin, unscaled, so
// the display list holds exactly these integers.
const Points& Cloud()
{
  static const Points cloud = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coordinate(-500, 500);
    Points p(3, kPoints);
    for (int i = 0; i < kPoints; ++i)
      for (int a = 0; a < 3; ++a)
        p(a, i) = coordinate(rng);
    return p;
  }();
  return cloud;
}

std::unique_ptr<vrk::TRot3D> MakeDisplay(std::uint8_t mark)
{
  auto rot = std::make_unique<vrk::TRot3D>(nullptr);
  rot->SetBounds(0, 0, kWidth, kHeight);
  rot->SetCentX(kWidth / 2);
  rot->SetCentY(kHeight / 2);
  rot->SetAutoOrigin(false);
  rot->SetAutoScale(false);
  rot->SetMagnification(2.5);
  const Points& cloud = Cloud();
  for (int i = 0; i < kPoints; ++i) {
    rot->SetDrawColor(i % 2 ? 0xFF0000 : 0x008000);
    rot->AddMark(static_cast<double>(cloud(0, i)), static_cast<double>(cloud(1, i)),
                 static_cast<double>(cloud(2, i)), mark);
  }
  rot->MakeDisplayList();
  return rot;
}

void BM_Frame(benchmark::State& state)
{
  auto rot = MakeDisplay(static_cast<std::uint8_t>(state.range(0)));
  double angle = 0;
  for (auto _ : state) {
    angle += 1;
    rot->SetViewAngles(110 + angle, 150, 210 + angle);  // turns and repaints
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// Records appended one at a time, as an application adds its cloud.
void BM_AddMarks(benchmark::State& state)
{
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    vrk::TRot3D rot(nullptr);
    for (int i = 0; i < n; ++i)
      rot.AddMark(i, -i, 0.5 * i, 16);
    benchmark::DoNotOptimize(rot.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_NearestPoint(benchmark::State& state)
{
  auto rot = MakeDisplay(16);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
  double dist = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(rot->FindNearestPoint(x(rng), y(rng), dist, vrk::kRot3DAnyKind));
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The display's projection and search, written with Eigen.
struct EigenProjection {
  Eigen::Matrix<std::int64_t, 2, 3> m;
  std::int64_t distance;
  Eigen::Matrix<std::int64_t, 2, 1> centre;

  explicit EigenProjection(const vrk::TRot3D& rot) : distance(rot.Distance())
  {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j)
        m(i, j) = rot.RotMatrix(i, j);
    centre << rot.CentX(), rot.CentY();
  }

  int Nearest(const Points& cloud, int x, int y, double& dist) const
  {
    Eigen::Matrix<std::int64_t, 2, Eigen::Dynamic> screen = m * cloud;
    screen = (screen.array() / distance).matrix();
    screen.colwise() += centre;
    screen = screen.cwiseMax(-kCoordLimit).cwiseMin(kCoordLimit);
    screen.row(0).array() -= x;
    screen.row(1).array() -= y;
    Eigen::Index best = 0;
    const std::int64_t square = screen.colwise().squaredNorm().minCoeff(&best);
    dist = std::sqrt(static_cast<double>(square));
    return static_cast<int>(best);
  }
};

void BM_EigenNearestPoint(benchmark::State& state)
{
  auto rot = MakeDisplay(16);
  const EigenProjection eigen(*rot);
  const Points& cloud = Cloud();
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
  double dist = 0;
  // Only the same answers make the times comparable.
  for (int i = 0; i < 20; ++i) {
    const int cx = x(rng), cy = y(rng);
    double oursDist = 0;
    if (rot->FindNearestPoint(cx, cy, oursDist, vrk::kRot3DAnyKind) != eigen.Nearest(cloud, cx, cy, dist) ||
        oursDist != dist) {
      state.SkipWithError("the display's search and the Eigen one disagree");
      return;
    }
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(eigen.Nearest(cloud, x(rng), y(rng), dist));
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// The frame time alone; the search beside Eigen is a figure of rot3d.targets.
void PrintFrame()
{
  auto rot = MakeDisplay(16);
  double angle = 0;
  const double frameMs = BestMs<15>([&] {
    angle += 1;
    rot->SetViewAngles(110 + angle, 150, 210 + angle);
  });
  std::printf("frame of %d points (mark 16) in %d x %d: %.2f ms\n", kPoints, kWidth, kHeight, frameMs);
}

}  // namespace

BENCHMARK(BM_Frame)->Arg(0)->Arg(16)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddMarks)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestPoint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EigenNearestPoint)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
  return RunBenchmarksOffscreen(argc, argv, PrintFrame);
}

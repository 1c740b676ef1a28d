// Smooth chart drawing beside a peer plot library, both antialiased, at
// device pixel ratio 2 (a high-density screen): consecutive draw-to points
// (x rising, y a random walk from a fixed seed) in one layer of an 800 x 600
// chart, the peer drawing the same points as one graph into an image of the
// same size with its default hairline pen.
// - SmoothRender: the whole picture again (frame, scales and curve), as the
//   peer always draws, 10^3 to 10^6 points.
// - SmoothShowItems: only the curve over the kept frame and scales.
#include "bench_util.h"
#include "chart_walk.h"
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QImage>

#include <cstdlib>
#include <map>
#include <memory>

#include "charting/dadive.h"
#include "platform/platforminit.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kRatio = 2;

const Walk& RandomWalk(int points) { return CachedWalk(points, 4242); }

void Render(benchmark::State& state, bool whole)
{
  const int points = static_cast<int>(state.range(0));
  auto chart = WalkChart(RandomWalk(points), kWidth, kHeight, kRatio);
  chart->SetSmooth(true);
  chart->Repaint();
  for (auto _ : state) {
    if (whole)
      chart->Repaint();
    else
      chart->ShowItems();
  }
  state.SetItemsProcessed(state.iterations() * points);
}

void BM_SmoothRender(benchmark::State& state) { Render(state, true); }
void BM_SmoothShowItems(benchmark::State& state) { Render(state, false); }

void BM_PeerSmoothRender(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  auto plot = WalkPeer(RandomWalk(points), kWidth, kHeight);
  plot->setAntialiasedElements(QCP::aeAll);
  plot->graph(0)->setAntialiased(true);
  QImage image(static_cast<int>(kWidth * kRatio), static_cast<int>(kHeight * kRatio),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(kRatio);
  const auto draw = [&] {
    QCPPainter painter(&image);
    plot->toPainter(&painter, kWidth, kHeight);
  };
  draw();
  for (auto _ : state)
    draw();
  state.SetItemsProcessed(state.iterations() * points);
}

}  // namespace

BENCHMARK(BM_SmoothRender)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothShowItems)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSmoothRender)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  vrk::InitPlatform(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vrk::ShutdownPlatform();
  return 0;
}

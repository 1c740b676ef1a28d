// Chart item list and drawing: appending items (time, and bytes per item by
// the peak resident memory at 10^6 and 10^7), and showing one layer of 10^6
// consecutive draw-to points (x rising, y a random walk) in an 800 x 600
// chart, beside a peer plot library drawing the same points as one graph
// into an image of the same size without antialiasing; both again at device
// pixel ratio 2 (four times the pixels).
#include "bench_util.h"
#include "chart_walk.h"
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QImage>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "charting/dadive.h"
#include "platform/platforminit.h"
#include "platform/sysutils.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPoints = 1000000;

const Walk& RandomWalk()
{
  static const Walk walk = MakeWalk(kPoints, 12345);
  return walk;
}

std::unique_ptr<vrk::TDAdive> MakeChart(double ratio = 1.0)
{
  return WalkChart(RandomWalk(), kWidth, kHeight, ratio);
}

// Drawn without antialiasing, as our chart draws.
std::unique_ptr<QCustomPlot> MakePeer()
{
  auto plot = WalkPeer(RandomWalk(), kWidth, kHeight);
  plot->setNotAntialiasedElements(QCP::aeAll);
  plot->graph(0)->setAntialiased(false);
  return plot;
}

// The peer's image at a device pixel ratio: it draws in the same logical size.
QImage PeerImage(double ratio)
{
  QImage image(static_cast<int>(kWidth * ratio), static_cast<int>(kHeight * ratio),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  return image;
}

void DrawPeer(QCustomPlot& plot, QImage& image)
{
  QCPPainter painter(&image);
  plot.toPainter(&painter, kWidth, kHeight);
}

void BM_AppendItems(benchmark::State& state)
{
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    vrk::TDAdive chart(nullptr);
    for (int i = 0; i < n; ++i)
      chart.DrawTo(i, i);
    benchmark::DoNotOptimize(chart.NumItems());
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// Argument: the device pixel ratio.
void BM_ShowItems(benchmark::State& state)
{
  auto chart = MakeChart(static_cast<double>(state.range(0)));
  for (auto _ : state)
    chart->ShowItems();
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_PeerGraph(benchmark::State& state)
{
  auto plot = MakePeer();
  QImage image = PeerImage(static_cast<double>(state.range(0)));
  for (auto _ : state)
    DrawPeer(*plot, image);
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// Adding items one at a time, as a program that receives its points one by
// one does: ours through DrawTo, the peer's graph through addData.
void BM_PeerAppendPoints(benchmark::State& state)
{
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QCustomPlot plot;
    QCPGraph* graph = plot.addGraph();
    for (int i = 0; i < n; ++i)
      graph->addData(i, i);
    benchmark::DoNotOptimize(graph->dataCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// A kibibyte figure from /proc/self/status ("VmRSS", "VmHWM").
double StatusKiB(const std::string& key)
{
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0)
      return std::strtod(line.c_str() + key.size() + 1, nullptr);
  return 0;
}

// Bytes per item by the peak resident memory: a child process gives the
// free memory it inherited back to the system (else the fill would reuse it
// without growing), resets its peak, fills n items or points one at a time
// and reports the growth of the peak over what it held before, so neither
// side pays for the other. Run before the other benchmarks.
template <typename Fill>
double BytesPerItem(int n, Fill&& fill)
{
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const double before = StatusKiB("VmRSS");
    fill(n);
    const double bytes = (StatusKiB("VmHWM") - before) * 1024.0 / n;
    const ssize_t written = write(pipeFds[1], &bytes, sizeof bytes);
    _exit(written == sizeof bytes ? 0 : 1);
  }
  close(pipeFds[1]);
  double bytes = -1;
  if (read(pipeFds[0], &bytes, sizeof bytes) != sizeof bytes)
    bytes = -1;
  close(pipeFds[0]);
  waitpid(pid, nullptr, 0);
  return bytes;
}

void PrintMemory()
{
  for (int n : {1000000, 10000000}) {
    const double ours = BytesPerItem(n, [](int count) {
      vrk::TDAdive chart(nullptr);
      chart.MoveTo(0, 0);
      for (int i = 1; i < count; ++i)
        chart.DrawTo(i, i % 1000);
    });
    const double peer = BytesPerItem(n, [](int count) {
      QCustomPlot plot;
      QCPGraph* graph = plot.addGraph();
      for (int i = 0; i < count; ++i)
        graph->addData(i, i % 1000);
    });
    std::printf("%d items: %.1f bytes per item; peer graph: %.1f bytes per point; ours / peer = %.2f\n", n, ours,
                peer, ours / peer);
  }
}

// Best of several runs, in milliseconds.
void PrintRatio()
{
  auto chart = MakeChart();
  auto plot = MakePeer();
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const double ours = BestMs<7>([&] { chart->ShowItems(); });
  const double peer = BestMs<7>([&] { DrawPeer(*plot, image); });
  std::printf("ShowItems of %d draw-to points: %.2f ms; peer graph: %.2f ms; ours / peer = %.2f\n", kPoints, ours,
              peer, ours / peer);
  auto chart2 = MakeChart(2.0);
  QImage image2 = PeerImage(2.0);
  const double ours2 = BestMs<7>([&] { chart2->ShowItems(); });
  const double peer2 = BestMs<7>([&] { DrawPeer(*plot, image2); });
  std::printf("At device pixel ratio 2: %.2f ms; peer graph: %.2f ms; ours / peer = %.2f; ours at 2 / ours at 1 = %.2f\n",
              ours2, peer2, ours2 / peer2, ours2 / ours);
  const double oursFill = BestMs<7>([] {
    vrk::TDAdive chart(nullptr);
    for (int i = 0; i < kPoints; ++i)
      chart.DrawTo(i, i);
  });
  const double peerFill = BestMs<7>([] {
    QCustomPlot plot;
    QCPGraph* graph = plot.addGraph();
    for (int i = 0; i < kPoints; ++i)
      graph->addData(i, i);
  });
  std::printf("Adding %d items one at a time: %.1f ns each; peer graph: %.1f ns each; ours / peer = %.2f\n",
              kPoints, oursFill * 1e6 / kPoints, peerFill * 1e6 / kPoints, oursFill / peerFill);
}

}  // namespace

BENCHMARK(BM_AppendItems)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerAppendPoints)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowItems)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerGraph)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  vrk::InitPlatform(argc, argv);
  PrintMemory();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatio();
  vrk::ShutdownPlatform();
  return 0;
}

// A live stream beside a peer plot library: 10^6 points per second from a
// worker thread into an 800 x 600 chart at device pixel ratio 2, antialiased,
// that keeps the last 10^5 points and follows the newest, at 60 frames per
// second.
// - StreamFrame: the GUI thread's CPU time for one frame: ours takes the
//   points the worker posted (DrainPosted: append, drop the oldest, move the
//   range, repaint); the peer adds the same points (addData), drops the old
//   ones (removeBefore), moves its range and draws (the worker's hand-over
//   to the GUI thread is the program's own there, and not timed).
// - StreamMemory: the peak resident memory of a fresh process after 10^7
//   and 10^8 points streamed through the window (no drawing), which stays
//   flat when the window's storage is reused.
#include "bench_util.h"
#include "chart_walk.h"
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QImage>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "charting/dadive.h"
#include "platform/platforminit.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kWindow = 100000;
constexpr int kPerFrame = 1000000 / 60;
constexpr double kStep = 1e-6;  // seconds between points

double Sample(long n) { return std::sin(n * 1e-4) + ((n * 2654435761u) % 1000) * 1e-4; }

// The worker: posts one frame's points each time it is asked.
class Producer {
public:
  explicit Producer(vrk::TDAdive& chart) : chart_(chart), thread_([this] { Run(); }) {}
  ~Producer()
  {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Posts the next frame's points and returns when they are all posted.
  void Frame()
  {
    std::unique_lock<std::mutex> guard(lock_);
    ++wanted_;
    wake_.notify_all();
    wake_.wait(guard, [this] { return done_ == wanted_; });
  }
  long Next() const { return next_; }

private:
  void Run()
  {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [this] { return stop_ || done_ < wanted_; });
      if (stop_)
        return;
      guard.unlock();
      for (int i = 0; i < kPerFrame; ++i, ++next_)
        chart_.PostPoint(next_ * kStep, Sample(next_));
      guard.lock();
      ++done_;
      wake_.notify_all();
    }
  }

  vrk::TDAdive& chart_;
  std::mutex lock_;
  std::condition_variable wake_;
  long wanted_ = 0, done_ = 0;
  bool stop_ = false;
  std::atomic<long> next_{0};
  std::thread thread_;
};

std::unique_ptr<vrk::TDAdive> StreamChart(double ratio, bool smooth)
{
  auto chart = std::make_unique<vrk::TDAdive>(nullptr);
  chart->SetBounds(0, 0, kWidth, kHeight);
  chart->ControlBitmap()->SetDevicePixelRatio(ratio);
  chart->SetSmooth(smooth);
  chart->SetRange(1, 0, -1.2, kWindow * kStep, 1.2);
  chart->KeepLastItems(kWindow);
  chart->SetFollowNewest(true);
  chart->Repaint();
  return chart;
}

// Argument: 1 antialiased at ratio 2 (the figure), 0 neither (what the
// drawing itself costs beside the rest of a frame).
void BM_StreamFrame(benchmark::State& state)
{
  const bool smooth = state.range(0) == 1;
  auto chart = StreamChart(smooth ? 2 : 1, smooth);
  Producer producer(*chart);
  for (int i = 0; i < kWindow / kPerFrame + 1; ++i) {  // the window full first
    producer.Frame();
    chart->DrainPosted();
  }
  for (auto _ : state) {
    producer.Frame();
    const double t0 = ThreadCpuSeconds();
    chart->DrainPosted();
    state.SetIterationTime(ThreadCpuSeconds() - t0);
  }
  state.SetItemsProcessed(state.iterations() * kPerFrame);
}

void BM_PeerStreamFrame(benchmark::State& state)
{
  const bool smooth = state.range(0) == 1;
  const int ratio = smooth ? 2 : 1;
  QCustomPlot plot;
  plot.resize(kWidth, kHeight);
  QCPGraph* graph = plot.addGraph();
  if (smooth) {
    plot.setAntialiasedElements(QCP::aeAll);
    graph->setAntialiased(true);
  } else {
    plot.setNotAntialiasedElements(QCP::aeAll);
    graph->setAntialiased(false);
  }
  plot.yAxis->setRange(-1.2, 1.2);
  QImage image(kWidth * ratio, kHeight * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  long next = 0;
  QVector<double> keys(kPerFrame), values(kPerFrame);
  const auto frame = [&] {
    graph->addData(keys, values, true);
    const double newest = keys.back();
    graph->data()->removeBefore(newest - (kWindow - 1) * kStep);
    plot.xAxis->setRange(newest - kWindow * kStep, newest);
    QCPPainter painter(&image);
    plot.toPainter(&painter, kWidth, kHeight);
  };
  const auto produce = [&] {  // the hand-over from the worker: not timed
    for (int i = 0; i < kPerFrame; ++i, ++next) {
      keys[i] = next * kStep;
      values[i] = Sample(next);
    }
  };
  for (int i = 0; i < kWindow / kPerFrame + 1; ++i) {
    produce();
    frame();
  }
  for (auto _ : state) {
    produce();
    const double t0 = ThreadCpuSeconds();
    frame();
    state.SetIterationTime(ThreadCpuSeconds() - t0);
  }
  state.SetItemsProcessed(state.iterations() * kPerFrame);
}

// Argument: points streamed. Returns the peak resident memory in MB.
double StreamPeak(long points)
{
  auto chart = StreamChart(1, false);
  chart->SetVisible(false);
  long next = 0;
  while (next < points) {
    for (int i = 0; i < kPerFrame; ++i, ++next)
      chart->PostPoint(next * kStep, Sample(next));
    chart->DrainPosted();
  }
  return PeakRssBytes() / 1e6;
}

const bool kRegistered = [] {
  FreshTasks()["stream_peak"] = StreamPeak;
  return true;
}();

void BM_StreamMemory(benchmark::State& state)
{
  double mb = 0;
  for (auto _ : state)
    mb = RunFresh("stream_peak", static_cast<long>(state.range(0)));
  state.counters["peak_MB"] = mb;
}

}  // namespace

BENCHMARK(BM_StreamFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerStreamFrame)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamMemory)->Arg(10000000)->Arg(100000000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv, {}, FreshMain); }

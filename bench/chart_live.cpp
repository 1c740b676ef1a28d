// The live chart example (examples/live_chart.cpp) beside the same program
// written with the peer plot library: an acquisition thread samples a noisy
// sine at 1 kHz, the window keeps the last 10 s and follows the newest
// sample, shown at each frame at device pixel ratio 2 and antialiased, with a
// label of the newest value twice a second. Each program runs in a fresh
// process for VRK_LIVE_SECONDS (default 12: 10 s fill the window, then it
// scrolls as it does for the rest of a minute); the figure is the process's
// CPU time, the acquisition thread included.
#include "bench_util.h"
#include "chart_walk.h"
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "charting/dadive.h"
#include "controls/numlab.h"
#include "platform/controlhost.h"
#include "platform/extctrls.h"

namespace {

constexpr double kSpan = 10;  // seconds of data in view

double ProcessCpuSeconds()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double RunSeconds()
{
  const char* text = std::getenv("VRK_LIVE_SECONDS");
  const double s = text ? std::strtod(text, nullptr) : 12;
  return s > 0 ? s : 12;
}

// The acquisition thread of both programs: sample n at n ms, handed to post.
template <typename Post>
std::thread Acquire(std::atomic<bool>& stop, std::chrono::steady_clock::time_point start, Post post)
{
  return std::thread([&stop, start, post] {
    std::mt19937 noise(1);
    std::normal_distribution<double> gauss(0, 0.08);
    auto next = start;
    for (long n = 0; !stop; ++n) {
      const double t = n * 1e-3;
      post(t, std::sin(2 * M_PI * 0.5 * t) + gauss(noise));
      next += std::chrono::microseconds(1000);
      std::this_thread::sleep_until(next);
    }
  });
}

// The event loop for the run's length; the CPU time it and the thread took.
double RunFor(const std::function<void()>& stopThread)
{
  const double cpu0 = ProcessCpuSeconds();
  QTimer::singleShot(static_cast<int>(RunSeconds() * 1000), qApp, &QCoreApplication::quit);
  QApplication::exec();
  stopThread();
  return ProcessCpuSeconds() - cpu0;
}

double OursLive(long)
{
  vrk::TDAdive chart(nullptr);
  chart.SetBounds(0, 0, 720, 380);
  chart.Scale1X()->SetCaption("time [s]");
  chart.Scale1Y()->SetCaption("signal");
  chart.SetRange(1, 0, -1.5, kSpan, 1.5);
  chart.SetDataColor(vrk::clNavy);
  chart.SetSmooth(true);
  chart.KeepLastSpan(kSpan);
  chart.SetFollowNewest(true);
  chart.SetStreaming(true);
  vrk::TNumLab value(nullptr);
  value.SetBounds(0, 0, 720, 28);
  value.SetLeftText("newest sample");
  value.SetLeftSpace(140);
  value.SetPrecision(4);
  value.SetDisplayType(vrk::dtFixP);

  std::atomic<bool> stop{false};
  std::atomic<double> newest{0};
  std::thread acquisition = Acquire(stop, std::chrono::steady_clock::now(), [&](double t, double v) {
    chart.PostPoint(t, v);
    newest = v;
  });
  QMainWindow window;
  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(vrk::CreateHostWidget(&value, central));
  layout->addWidget(vrk::CreateHostWidget(&chart, central), 1);
  window.setCentralWidget(central);
  window.resize(740, 440);
  window.show();
  vrk::TTimer status(nullptr);
  status.SetInterval(500);
  status.OnTimer = [&](vrk::TObject*) { value.SetLabValue(newest); };
  const double cpu = RunFor([&] {
    stop = true;
    acquisition.join();
  });
  chart.SetStreaming(false);
  return cpu;
}

// The peer's usual real-time form: the thread queues samples, a frame timer
// adds them, drops what left the span, moves the axis and replots.
double PeerLive(long)
{
  QMainWindow window;
  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  auto* value = new QLabel(central);
  auto* plot = new QCustomPlot(central);
  layout->addWidget(value);
  layout->addWidget(plot, 1);
  window.setCentralWidget(central);
  window.resize(740, 440);
  QCPGraph* graph = plot->addGraph();
  graph->setPen(QPen(Qt::darkBlue));
  graph->setAntialiased(true);
  plot->xAxis->setLabel("time [s]");
  plot->yAxis->setLabel("signal");
  plot->xAxis->setRange(0, kSpan);
  plot->yAxis->setRange(-1.5, 1.5);

  std::mutex lock;
  std::vector<double> keys, values;
  std::atomic<bool> stop{false};
  std::atomic<double> newest{0};
  std::thread acquisition = Acquire(stop, std::chrono::steady_clock::now(), [&](double t, double v) {
    const std::lock_guard<std::mutex> hold(lock);
    keys.push_back(t);
    values.push_back(v);
    newest = v;
  });
  window.show();
  QVector<double> k, v;
  QTimer frame;
  QObject::connect(&frame, &QTimer::timeout, [&] {
    {
      const std::lock_guard<std::mutex> hold(lock);
      k = QVector<double>(keys.begin(), keys.end());
      v = QVector<double>(values.begin(), values.end());
      keys.clear();
      values.clear();
    }
    if (k.isEmpty())
      return;
    graph->addData(k, v, true);
    const double last = k.back();
    graph->data()->removeBefore(last - kSpan);
    plot->xAxis->setRange(std::max(0.0, last - kSpan), std::max(kSpan, last));
    plot->replot();
  });
  frame.start(16);
  QTimer status;
  QObject::connect(&status, &QTimer::timeout, [&] { value->setText(QString::number(newest.load(), 'f', 4)); });
  status.start(500);
  return RunFor([&] {
    stop = true;
    acquisition.join();
  });
}

const bool kTasksRegistered = [] {
  FreshTasks()["ours_live"] = OursLive;
  FreshTasks()["peer_live"] = PeerLive;
  return true;
}();

void Live(benchmark::State& state, const char* task)
{
  TimeFresh(state, task);
}

void BM_Live(benchmark::State& state) { Live(state, "ours_live"); }
void BM_PeerLive(benchmark::State& state) { Live(state, "peer_live"); }

BENCHMARK(BM_Live)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerLive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  // Both programs draw at twice the pixels, as on a high-density screen.
  setenv("QT_SCALE_FACTOR", "2", 1);
  return RunBenchmarksOffscreen(argc, argv, {}, FreshMain);
}

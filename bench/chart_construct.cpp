// An empty chart made and dropped, beside the peer plot library's empty plot:
// what a program pays for each chart it puts on a form before drawing in it.
// - Construct: construction and destruction in a warm process.
// - ConstructFresh: the first construction of a fresh process (what a user
//   waits for when the program opens), by the thread's CPU time.
// - ConstructBytes: the heap one more empty chart holds, shown as a counter
//   (bytes) and in the closing report beside the peer's.
// - FirstBytes: the resident memory the first chart of a fresh process adds,
//   what a program that opens sees (a counter, bytes).
#include "bench_util.h"
#include "chart_walk.h"
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "charting/dadive.h"
#include "platform/platforminit.h"

namespace {

void BM_Construct(benchmark::State& state)
{
  for (auto _ : state) {
    auto chart = std::make_unique<vrk::TDAdive>(nullptr);
    benchmark::DoNotOptimize(chart.get());
  }
}

void BM_PeerConstruct(benchmark::State& state)
{
  for (auto _ : state) {
    auto plot = std::make_unique<QCustomPlot>();
    benchmark::DoNotOptimize(plot.get());
  }
}

double OursFirst(long)
{
  const double t0 = ThreadCpuSeconds();
  { auto chart = std::make_unique<vrk::TDAdive>(nullptr); benchmark::DoNotOptimize(chart.get()); }
  return ThreadCpuSeconds() - t0;
}

double PeerFirst(long)
{
  const double t0 = ThreadCpuSeconds();
  { auto plot = std::make_unique<QCustomPlot>(); benchmark::DoNotOptimize(plot.get()); }
  return ThreadCpuSeconds() - t0;
}

// Heap in use, small blocks and mapped large ones alike.
double HeapBytes()
{
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// The heap each of several more charts holds once one has been made, so that
// what a process sets up once stays out.
template <typename T>
double OneMoreBytes()
{
  constexpr int kCharts = 8;
  std::make_unique<T>(nullptr);
  std::vector<std::unique_ptr<T>> kept;
  const double before = HeapBytes();
  for (int i = 0; i < kCharts; ++i)
    kept.push_back(std::make_unique<T>(nullptr));
  return (HeapBytes() - before) / kCharts;
}

double OursBytes(long) { return OneMoreBytes<vrk::TDAdive>(); }
double PeerBytes(long) { return OneMoreBytes<QCustomPlot>(); }

// Code and font pages it first touches included, as the program's size grows by them.
template <typename T>
double FirstBytes()
{
  const double before = StatusBytes("VmRSS:");
  auto chart = std::make_unique<T>(nullptr);
  benchmark::DoNotOptimize(chart.get());
  return StatusBytes("VmRSS:") - before;
}

const bool kTasksRegistered = [] {
  FreshTasks()["ours_first_bytes"] = [](long) { return FirstBytes<vrk::TDAdive>(); };
  FreshTasks()["peer_first_bytes"] = [](long) { return FirstBytes<QCustomPlot>(); };
  FreshTasks()["ours_first"] = OursFirst;
  FreshTasks()["peer_first"] = PeerFirst;
  FreshTasks()["ours_bytes"] = OursBytes;
  FreshTasks()["peer_bytes"] = PeerBytes;
  return true;
}();

void Fresh(benchmark::State& state, const char* task)
{
  TimeFresh(state, task);
}

void BM_ConstructFresh(benchmark::State& state) { Fresh(state, "ours_first"); }
void BM_PeerConstructFresh(benchmark::State& state) { Fresh(state, "peer_first"); }

void Bytes(benchmark::State& state, const char* task)
{
  double bytes = 0;
  for (auto _ : state)
    bytes = RunFresh(task, 0);
  state.counters["bytes"] = bytes;
}

void BM_ConstructBytes(benchmark::State& state) { Bytes(state, "ours_bytes"); }
void BM_PeerConstructBytes(benchmark::State& state) { Bytes(state, "peer_bytes"); }
void BM_FirstBytes(benchmark::State& state) { Bytes(state, "ours_first_bytes"); }
void BM_PeerFirstBytes(benchmark::State& state) { Bytes(state, "peer_first_bytes"); }

BENCHMARK(BM_Construct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerConstruct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConstructFresh)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerConstructFresh)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstructBytes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerConstructBytes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstBytes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFirstBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
  const auto report = [] {
    std::printf("Heap per empty chart: ours %.2f MB, peer %.2f MB\n", RunFresh("ours_bytes", 0) / 1e6,
                RunFresh("peer_bytes", 0) / 1e6);
  };
  return RunBenchmarksOffscreen(argc, argv, report, FreshMain);
}

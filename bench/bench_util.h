#pragma once

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/platforminit.h"

// The best of several runs of f, in milliseconds: the least disturbed by the
// rest of the machine.
template <typename F>
double BestMs(F&& f, int runs = 5)
{
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

template <int Runs, typename F>
double BestMs(F&& f)
{
  return BestMs(f, Runs);
}

// The CPU time of the calling thread in seconds.
inline double ThreadSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each iteration's manual time: the fastest of pass's runs by the thread's
// CPU time over a stretch of stretchSeconds (minPasses runs at least). On
// shared cores a burst of load slows whole passes, which an average over
// them carries into the figure; a short stretch keeps a round's processes,
// ours and the peer's by turns, close in time, so that both sides meet the
// same spells of a core's speed. Register the run with UseManualTime.
template <typename Pass>
void TimeFastestPass(benchmark::State& state, double stretchSeconds, int minPasses, Pass&& pass)
{
  for (auto _ : state) {
    double fastest = 1e30;
    const double until = ThreadSeconds() + stretchSeconds;
    for (int n = 0; n < minPasses || ThreadSeconds() < until; ++n) {
      const double t0 = ThreadSeconds();
      pass();
      fastest = std::min(fastest, ThreadSeconds() - t0);
    }
    state.SetIterationTime(fastest);
  }
}

// False when bench/rounds.py runs this process for one half of a comparison
// (ours or the peer alone, or only listing the benchmarks): a report that
// times both halves in-process would then only repeat, and slow, the rounds.
inline bool InProcessReportWanted() { return std::getenv("VRK_BENCH_ROUNDS") == nullptr; }

// The folder bench/rounds.py shares among all processes of a program's run
// (VRK_BENCH_DATA), or empty when the process runs on its own.
inline std::string SharedInputFolder()
{
  const char* folder = std::getenv("VRK_BENCH_DATA");
  return folder != nullptr ? folder : "";
}

// A generated input file named name, made by write(path): in the shared
// folder once for all processes of the run (the listing makes it, the rounds
// read it, bench/rounds.py removes it), else once per process, to be removed
// by RemoveInput. The same input either way, not made again by every process.
inline std::string InputFile(const std::string& name, const std::function<void(const std::string&)>& write)
{
  namespace fs = std::filesystem;
  const std::string shared = SharedInputFolder();
  if (shared.empty()) {
    const fs::path own(name);
    const std::string file = (fs::temp_directory_path() / (own.stem().string() + "_" + std::to_string(getpid()) +
                                                           own.extension().string()))
                                 .string();
    write(file);
    return file;
  }
  const std::string file = (fs::path(shared) / name).string();
  if (!fs::exists(file)) {
    // Whole or not at all: a process stopped halfway leaves no half file behind.
    const std::string part = (fs::path(shared) / ("part_" + name)).string();
    write(part);
    fs::rename(part, file);
  }
  return file;
}

inline void RemoveInput(const std::string& file)
{
  if (SharedInputFolder().empty())
    std::filesystem::remove(file);
}

// The main of a benchmark program over the components: the platform
// offscreen, the registered benchmarks, then report (what the benchmarks
// alone do not show) while the platform still stands. child, when given,
// may serve the process instead (a child the program started): it returns
// true when it did.
inline int RunBenchmarksOffscreen(int argc, char** argv, const std::function<void()>& report = {},
                                  const std::function<bool(int, char**)>& child = {})
{
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  vrk::InitPlatform(argc, argv);
  if (!child || !child(argc, argv)) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (InProcessReportWanted() && report)
      report();
  }
  vrk::ShutdownPlatform();
  return 0;
}

// A field of /proc/self/status in bytes (VmRSS now, VmHWM the peak).
inline double StatusBytes(const std::string& field)
{
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field) {
      double kb = 0;
      status >> kb;
      return kb * 1024;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

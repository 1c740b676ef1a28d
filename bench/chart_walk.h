#pragma once

// The chart benchmarks' data: consecutive draw-to points, x rising and y a
// random walk from a fixed seed, in our chart and as one graph of the peer's.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charting/dadive.h"
#include "platform/sysutils.h"

struct Walk {
  std::vector<double> x, y;
  double yMin = 0, yMax = 0;
};

inline Walk MakeWalk(int points, int seed)
{
  Walk w;
  w.x.resize(static_cast<std::size_t>(points));
  w.y.resize(static_cast<std::size_t>(points));
  vrk::SetRandSeed(seed);
  double y = 0;
  for (std::size_t i = 0; i < w.x.size(); ++i) {
    y += vrk::Random() - 0.5;
    w.x[i] = static_cast<double>(i);
    w.y[i] = y;
  }
  const auto [lo, hi] = std::minmax_element(w.y.begin(), w.y.end());
  w.yMin = *lo;
  w.yMax = *hi;
  return w;
}

// One walk per size, each from its own seed (seedBase + points), made once.
inline const Walk& CachedWalk(int points, int seedBase)
{
  static std::map<std::pair<int, int>, Walk> walks;
  auto it = walks.find({points, seedBase});
  if (it == walks.end())
    it = walks.emplace(std::pair{points, seedBase}, MakeWalk(points, seedBase + points % 1000003)).first;
  return it->second;
}

inline std::unique_ptr<vrk::TDAdive> WalkChart(const Walk& w, int width, int height, double ratio = 1.0)
{
  auto chart = std::make_unique<vrk::TDAdive>(nullptr);
  chart->SetBounds(0, 0, width, height);
  chart->ControlBitmap()->SetDevicePixelRatio(ratio);
  chart->SetRange(1, 0, w.yMin, static_cast<double>(w.x.size() - 1), w.yMax);
  chart->MoveTo(w.x[0], w.y[0]);
  for (std::size_t i = 1; i < w.x.size(); ++i)
    chart->DrawTo(w.x[i], w.y[i]);
  return chart;
}

inline std::unique_ptr<QCustomPlot> WalkPeer(const Walk& w, int width, int height)
{
  auto plot = std::make_unique<QCustomPlot>();
  plot->resize(width, height);
  QCPGraph* graph = plot->addGraph();
  graph->setData(QVector<double>(w.x.begin(), w.x.end()), QVector<double>(w.y.begin(), w.y.end()), true);
  plot->xAxis->setRange(0, static_cast<double>(w.x.size() - 1));
  plot->yAxis->setRange(w.yMin, w.yMax);
  return plot;
}

// Seconds of CPU time the calling thread has used.
inline double ThreadCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Peak resident memory of this process in bytes.
inline double PeakRssBytes()
{
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) * 1024.0;
}

// Work that must see a fresh process (its first page faults, its own peak
// memory): the program runs itself again with "--fresh=<name>:<arg>", the
// child runs the task registered under that name and prints one number,
// which comes back here. FreshMain in main() serves the child's side.
using FreshTask = std::function<double(long)>;

inline std::map<std::string, FreshTask>& FreshTasks()
{
  static std::map<std::string, FreshTask> tasks;
  return tasks;
}

inline double RunFresh(const std::string& name, long arg)
{
  const std::string flag = "--fresh=" + name + ":" + std::to_string(arg);
  int fds[2];
  if (pipe(fds) != 0)
    return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    execl("/proc/self/exe", "fresh", flag.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return std::strtod(out.c_str(), nullptr);
}

// Each iteration's time is what one fresh process reports for the task.
inline void TimeFresh(benchmark::State& state, const std::string& task, long arg = 0)
{
  for (auto _ : state) {
    const double seconds = RunFresh(task, arg);
    if (seconds < 0) {
      state.SkipWithError("the fresh process failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

// In main() before anything else: true (and the task done) in a child.
inline bool FreshMain(int argc, char** argv)
{
  if (argc != 2 || std::strncmp(argv[1], "--fresh=", 8) != 0)
    return false;
  const std::string spec = argv[1] + 8;
  const std::size_t colon = spec.rfind(':');
  const auto it = FreshTasks().find(spec.substr(0, colon));
  if (it == FreshTasks().end())
    std::exit(2);
  std::printf("%.17g\n", it->second(std::strtol(spec.c_str() + colon + 1, nullptr, 10)));
  return true;
}

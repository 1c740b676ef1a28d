#pragma once

#include <algorithm>
#include <chrono>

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

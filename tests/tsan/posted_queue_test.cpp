// Producers and the taker at once, under ThreadSanitizer: every point
// arrives in its thread's order, and a cap drops only what it counts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "charting/dadive_stream_queue_p.h"

namespace vrk {
namespace {

struct Case {
  std::size_t capacity;
  int points;  // per thread
};

// Four threads post single points and pairs, as PostPoint and PostPoints
// do; y names the thread, x counts its points. Returns what was taken.
std::vector<TPostedPoint> PostFromFourThreads(TPostedQueue& queue, int points)
{
  constexpr int kThreads = 4;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < points; ++i) {
        const double y[] = {double(t), double(t)};
        if (i % 7 == 0 && i + 1 < points) {
          const double x[] = {double(i), double(i + 1)};
          queue.Post(x, y, 2);
          ++i;
        } else {
          const double x = i;
          queue.Post(&x, y, 1);
        }
      }
      --running;
    });
  std::vector<TPostedPoint> all;
  std::vector<TPostedPoint> batch;
  const auto take = [&] {
    const std::size_t from = queue.Take(batch);
    all.insert(all.end(), batch.begin() + static_cast<std::ptrdiff_t>(from), batch.end());
    queue.GiveBack(batch);
  };
  while (running > 0)
    take();
  for (std::thread& p : producers)
    p.join();
  take();
  return all;
}

TEST(PostedQueue, FourProducersKeepTheirOrder)
{
  for (const Case run : {Case{std::size_t{1} << 20, 20000}, Case{64, 20000}}) {
    TPostedQueue queue;
    queue.SetCapacity(run.capacity);
    const std::vector<TPostedPoint> all = PostFromFourThreads(queue, run.points);
    EXPECT_EQ(all.size() + queue.Dropped(), std::size_t{4} * static_cast<std::size_t>(run.points))
        << "capacity " << run.capacity;
    if (run.capacity > std::size_t(4 * run.points))
      EXPECT_EQ(queue.Dropped(), 0u);
    // Dropping takes the oldest, so what is left of a thread still rises.
    std::vector<double> last(4, -1);
    for (const TPostedPoint& p : all) {
      const auto t = static_cast<std::size_t>(p.Y);
      ASSERT_LT(t, 4u);
      if (run.capacity > std::size_t(4 * run.points))
        ASSERT_EQ(p.X, last[t] + 1) << "thread " << t;
      else
        ASSERT_GT(p.X, last[t]) << "thread " << t;
      last[t] = p.X;
    }
  }
}

}  // namespace
}  // namespace vrk

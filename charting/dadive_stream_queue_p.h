// The points other threads hand to a chart, waiting for the GUI thread.
// Standard C++ only, so that a ThreadSanitizer build can take this unit alone.
#ifndef VRK_CHARTING_DADIVE_STREAM_QUEUE_P_H
#define VRK_CHARTING_DADIVE_STREAM_QUEUE_P_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vrk {

struct TPostedPoint {
  double X = 0;
  double Y = 0;
};

// Any thread posts; one thread (the GUI's) takes. At most Capacity points
// wait: a producer faster than the taker drops the oldest, counted.
class TPostedQueue {
 public:
  // False when older waiting points had to go to make room.
  bool Post(const double* x, const double* y, std::size_t n);
  // Hands every waiting point over in `into` (its former content is lost)
  // and returns the index of the first one to use.
  std::size_t Take(std::vector<TPostedPoint>& into);
  // Gives the room of a taken batch back for the next one.
  void GiveBack(std::vector<TPostedPoint>& room);

  std::size_t Capacity() const;
  void SetCapacity(std::size_t value);
  std::uint64_t Dropped() const;

 private:
  mutable std::mutex lock_;
  std::vector<TPostedPoint> waiting_;  // from waiting_[start_] on: not yet taken
  std::size_t start_ = 0;
  std::size_t capacity_ = std::size_t{1} << 20;
  std::uint64_t dropped_ = 0;
};

}  // namespace vrk

#endif

/*
 * Queues posted points under one mutex: waiting_ grows at the back and start_ marks the oldest
 * point still wanted, so an overflow only advances start_. Take swaps the whole vector out to the
 * taking thread, and GiveBack returns an emptied buffer so that steady streaming reuses its
 * storage.
 */
#include "charting/dadive_stream_queue_p.h"

namespace vrk {

bool TPostedQueue::Post(const double* x, const double* y, std::size_t n)
{
  const std::lock_guard<std::mutex> guard(lock_);
  bool room = true;
  for (std::size_t i = 0; i < n; ++i) {
    // With a capacity of 3 and three points waiting, start_ moves to 1 and one drop is counted.
    while (waiting_.size() - start_ >= capacity_) {
      ++start_;
      ++dropped_;
      room = false;
    }
    // The dropped front goes once it is as long as the room: a constant per point.
    if (start_ >= capacity_) {
      waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(start_));
      start_ = 0;
    }
    waiting_.push_back({x[i], y[i]});
  }
  return room;
}

std::size_t TPostedQueue::Take(std::vector<TPostedPoint>& into)
{
  into.clear();
  const std::lock_guard<std::mutex> guard(lock_);
  into.swap(waiting_);
  const std::size_t from = start_;
  start_ = 0;
  return from;
}

void TPostedQueue::GiveBack(std::vector<TPostedPoint>& room)
{
  if (room.capacity() == 0)
    return;
  room.clear();
  const std::lock_guard<std::mutex> guard(lock_);
  // The returned buffer is kept only if nothing has arrived since Take and it is the larger one.
  if (waiting_.empty() && waiting_.capacity() < room.capacity())
    waiting_.swap(room);
}

std::size_t TPostedQueue::Capacity() const
{
  const std::lock_guard<std::mutex> guard(lock_);
  return capacity_;
}

void TPostedQueue::SetCapacity(std::size_t value)
{
  const std::lock_guard<std::mutex> guard(lock_);
  capacity_ = value;
}

std::uint64_t TPostedQueue::Dropped() const
{
  const std::lock_guard<std::mutex> guard(lock_);
  return dropped_;
}

}  // namespace vrk

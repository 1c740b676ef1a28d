// Live data: kept limits, the range that follows the newest point, and the
// points other threads post, taken once per frame.
#include "charting/dadive.h"

#include <cmath>
#include <cstdint>

#include "platform/extctrls.h"
#include "platform/sysutils.h"

#include "charting/dadive_p.h"

namespace vrk {

void TCustomDAdive::KeepLastItems(int n)
{
  // Fewer than one item is refused. HUGE_VAL switches the span limit off, and the list is trimmed
  // at once.
  if (n < 1)
    throw EVRKDAdiveError("Component \"" + Name() + "\": cannot keep " + IntToStr(n) +
                          " items; at least 1 must be kept");
  keptItems_ = n;
  keptSpan_ = HUGE_VAL;
  kept_ = true;
  ApplyKept();
}

void TCustomDAdive::KeepLastSpan(double span)
{
  // Written as a negation so that a NaN span is refused too. A span of 0 keeps only the items from
  // the newest x on.
  if (!(span >= 0))
    throw EVRKDAdiveError("Component \"" + Name() + "\": cannot keep a span of " + FloatToStr(span) +
                          "; the span must be 0 or more");
  keptItems_ = 0;
  keptSpan_ = span;
  kept_ = true;
  ApplyKept();
}

void TCustomDAdive::KeepAllItems()
{
  keptItems_ = 0;
  keptSpan_ = HUGE_VAL;
  // Only lifts the limits; items dropped earlier stay dropped.
  kept_ = false;
}

void TCustomDAdive::ApplyKept()
{
  if (!kept_)
    return;
  TDAdiveItems& list = *items_;
  const std::size_t n = list.size();
  std::size_t drop = 0;
  // Both limits may drop items: with 10 items and keptItems_ 4, drop starts at 6.
  if (keptItems_ > 0 && n > static_cast<std::size_t>(keptItems_))
    drop = n - static_cast<std::size_t>(keptItems_);
  // lastX == lastX rules out a NaN newest x. With lastX 100 and a span of 30, items before x 70
  // go, and the scan stops at the first item at or past 70.
  if (keptSpan_ < HUGE_VAL && n > 0 && list.lastX == list.lastX) {
    const double oldest = list.lastX - keptSpan_;
    // The newest item stays whatever its neighbours' x.
    while (drop + 1 < n && list.xy[drop].X1 < oldest)
      ++drop;
  }
  if (drop == 0)
    return;
  list.drop_front(drop);
  PropagateItems();
}

void TCustomDAdive::SetFollowNewest(bool value)
{
  followNewest_ = value;
  // Setting either value resumes following that was paused.
  followPaused_ = false;
}

// Moves the newest item's layer to it; true when a range changed.
bool TCustomDAdive::FollowRange()
{
  const TDAdiveItems& list = *items_;
  if (!Following() || list.size() == 0 || !std::isfinite(list.lastX))
    return false;
  const int layer = ClampLayer(list.runAttr.back().Layer);
  const TScaleProps& xs = *LayerXProps(layer);
  const TScaleProps& ys = *LayerYProps(layer);
  // With no positive kept span, the current width is kept: a range of 100..300 and a newest x of
  // 500 give 300..500.
  const double width = keptSpan_ < HUGE_VAL && keptSpan_ > 0 ? keptSpan_ : std::fabs(xs.RangeHigh() - xs.RangeLow());
  double lo = list.lastX - width;
  double hi = list.lastX;
  if (xs.RangeHigh() < xs.RangeLow())
    std::swap(lo, hi);
  if (lo == xs.RangeLow() && hi == xs.RangeHigh())
    return false;
  // The earlier suspension state is restored rather than cleared, so an outer suspension holds.
  // The y range passes through unchanged.
  const bool suspended = suspended_;
  suspended_ = true;
  JointStep(layer, lo, ys.RangeLow(), hi, ys.RangeHigh(), false, false);
  suspended_ = suspended;
  return true;
}

bool TCustomDAdive::PostPoint(double x, double y) { return PostPoints(&x, &y, 1); }

bool TCustomDAdive::PostPoints(const double* x, const double* y, std::size_t n)
{
  // Any thread may call this. It returns false when waiting points had to be dropped to make room.
  return stream_->posted.Post(x, y, n);
}

std::size_t TCustomDAdive::PostedCapacity() const { return stream_->posted.Capacity(); }

void TCustomDAdive::SetPostedCapacity(std::size_t value)
{
  // 1 << 26 is the 67108864 of the message. A smaller capacity drops the excess waiting points at
  // the next post.
  if (value < 1 || value > (std::size_t{1} << 26))
    throw EVRKDAdiveError("Component \"" + Name() + "\": a posted capacity of " +
                          IntToStr(static_cast<std::int64_t>(value)) + " is outside 1..67108864");
  stream_->posted.SetCapacity(value);
}

std::uint64_t TCustomDAdive::DroppedPosted() const { return stream_->posted.Dropped(); }

int TCustomDAdive::DrainPosted()
{
  TDAdiveStream& s = *stream_;
  const std::size_t from = s.posted.Take(s.taken);
  // The kept limits apply once for the whole batch, not per point.
  const bool kept = kept_;
  kept_ = false;
  int count = 0;
  // Draw-tos into the current run go in block by block, as DrawTo would put
  // them one by one; the rest (a new run or block, tags, shared lists) the long way.
  const TDAdiveAttr drawTo{dataColor_, fillColor_, lineWidth_, 3, classDefault_,
                           static_cast<std::uint8_t>(currentLayer_), static_cast<std::uint8_t>(penStyle_)};
  // The fast path runs only for untagged items of a chart outside any share group.
  const bool direct = itemTag_ == 0 && owner_ == nullptr && sharers_.empty();
  try {
    for (std::size_t i = from; i < s.taken.size();) {
      TDAdiveItems& list = *items_;
      if (direct && list.size() > 0 && TDAdiveAttr::Same(list.runAttr.back(), drawTo)) {
        const std::uint64_t before = list.appended;
        const std::size_t used = list.push_finite_in_place(s.taken.data() + i, s.taken.size() - i);
        if (used > 0) {
          i += used;
          // Counted by appended, since the in-place push skips non-finite points.
          count += static_cast<int>(list.appended - before);
          const auto size = static_cast<std::int64_t>(list.size());
          if (size > list.capacity)
            list.capacity += static_cast<int>((size - list.capacity + allocSize_ - 1) / allocSize_ * allocSize_);
          continue;
        }
      }
      // One point goes the slow way, also when the fast push took none.
      const TPostedPoint p = s.taken[i++];
      if (!std::isfinite(p.X) || !std::isfinite(p.Y))
        continue;
      const std::uint8_t kind = list.size() == 0 ? 0 : list.runAttr.back().Kind;
      // Kinds 3 and 8 continue a line; an empty list or any other kind starts a new one with
      // MoveTo.
      if (kind == 3 || kind == 8)
        DrawTo(p.X, p.Y);
      else
        MoveTo(p.X, p.Y);
      ++count;
    }
  } catch (...) {
    kept_ = kept;
    throw;
  }
  kept_ = kept;
  ApplyKept();
  // The batch's buffer goes back to the queue for the next Take.
  s.posted.GiveBack(s.taken);
  const std::uint64_t appended = items_->appended;
  // Nothing appended since the last frame means no repaint.
  if (appended == s.shown)
    return count;
  s.shown = appended;
  // A moved range needs a full Repaint; otherwise only the items are shown.
  if (FollowRange())
    Repaint();
  else
    ShowItems();
  return count;
}

bool TCustomDAdive::Streaming() const { return stream_->timer != nullptr && stream_->timer->Enabled(); }

void TCustomDAdive::SetStreaming(bool value)
{
  TDAdiveStream& s = *stream_;
  if (!value) {
    // Stopping keeps the timer and leaves posted points waiting.
    if (s.timer)
      s.timer->SetEnabled(false);
    return;
  }
  if (!s.timer) {
    s.timer = std::make_unique<TTimer>(nullptr);
    s.timer->SetInterval(16);
    s.timer->OnTimer = [this](TObject*) { DrainPosted(); };
  }
  // Only items appended after this start a redraw.
  s.shown = items_->appended;
  s.timer->SetEnabled(true);
}

}  // namespace vrk

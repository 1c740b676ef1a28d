#include "charting/dadive_p.h"

#include <cmath>
#include <limits>

namespace vrk {

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

void Merge(TDAdiveSummary::Bounds& into, const TDAdiveSummary::Bounds& b)
{
  if (b.lo != b.lo || into.lo != into.lo) {
    into = {kUndefined, kUndefined};
    return;
  }
  into.lo = std::min(into.lo, b.lo);
  into.hi = std::max(into.hi, b.hi);
}

// The lowest and highest of n defined y values into lo and hi, in four
// independent lanes: one running minimum waits on each step before it.
void MinMaxY(const TDAdiveXY* v, std::size_t n, double& lo, double& hi)
{
  double l[4] = {lo, lo, lo, lo};
  double h[4] = {hi, hi, hi, hi};
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4)
    for (std::size_t j = 0; j < 4; ++j) {
      l[j] = std::min(l[j], v[k + j].Y1);
      h[j] = std::max(h[j], v[k + j].Y1);
    }
  for (; k < n; ++k) {
    l[0] = std::min(l[0], v[k].Y1);
    h[0] = std::max(h[0], v[k].Y1);
  }
  lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
  hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
}

}  // namespace

std::size_t NextColumn(const TDAdiveItems& list, std::size_t a, std::size_t end, const AxisMap& mx,
                       std::size_t hint)
{
  const int c = ClipCoord(mx.Pixel(list.xy[a].X1));
  const auto same = [&](std::size_t i) { return ClipCoord(mx.Pixel(list.xy[i].X1)) == c; };
  // Galloping from the guess: columns are often as long as the one before,
  // and each probe far off is a cache miss.
  const std::size_t guess = std::min(end, a + std::max<std::size_t>(hint, 1));
  std::size_t lo = a;  // same
  std::size_t hi = end;  // past the column (or the end)
  if (same(guess - 1)) {
    lo = guess - 1;
    for (std::size_t step = 1; lo + step < end; step *= 2) {
      if (!same(lo + step)) {
        hi = lo + step;
        break;
      }
      lo += step;
    }
  } else {
    hi = guess - 1;
    for (std::size_t step = 1; hi - lo > step; step *= 2) {
      if (same(hi - step)) {
        lo = hi - step;
        break;
      }
      hi -= step;
    }
  }
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (same(mid))
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

void TDAdiveSummary::addSlow(std::size_t i, double y)
{
  if (levels.empty())
    levels.emplace_back();
  const Bounds b = y == y ? Bounds{y, y} : Bounds{kUndefined, kUndefined};
  if ((i & (kFan - 1)) == 0) {
    levels[0].push_back(b);
    open_ = &levels[0].back();
  } else {
    Merge(*open_, b);
  }
  if ((i & (kFan - 1)) == kFan - 1)
    carry(0, i >> kBits);
}

void TDAdiveSummary::shiftDown(std::size_t by, std::size_t count)
{
  if (levels.empty())
    return;
  levels[0].drop_front(by >> kBits);
  levels[0].compact();
  levels.resize(1);
  for (std::size_t j = 0; j < count >> kBits; ++j)
    carry(0, j);
  open_ = (count & (kFan - 1)) != 0 ? &levels[0].back() : nullptr;
}

void TDAdiveSummary::carry(std::size_t level, std::size_t j)
{
  for (;;) {
    if (levels.size() <= level + 1)
      levels.emplace_back();
    const Bounds b = levels[level][j];
    TDAdiveBlocks<Bounds>& up = levels[level + 1];
    if ((j & (kFan - 1)) == 0)
      up.push_back(b);
    else
      Merge(up.back(), b);
    if ((j & (kFan - 1)) != kFan - 1)
      return;
    ++level;
    j >>= kBits;
  }
}

void TDAdiveItems::summarize()
{
  if (summary.valid)
    return;
  summary.clear();
  const std::size_t head = xy.dropped();
  // The dropped items keep their places, undefined: no bucket that a frame
  // reads holds them.
  for (std::size_t i = 0; i < head; ++i)
    summary.add(i, kUndefined);
  xy.forSpans(0, size(), [&](const TDAdiveXY* p, std::size_t n, std::size_t at) {
    for (std::size_t k = 0; k < n; ++k)
      summary.add(head + at + k, p[k].Y1);
  });
}

bool TDAdiveItems::extremes(std::size_t a, std::size_t b, double& lo, double& hi) const
{
  lo = HUGE_VAL;
  hi = -HUGE_VAL;
  if (a >= b)
    return true;
  const std::size_t head = xy.dropped();
  std::size_t p = a + head;
  std::size_t q = b + head;
  constexpr std::size_t kMask = TDAdiveSummary::kFan - 1;
  const TDAdiveBlocks<TDAdiveSummary::Bounds>& buckets0 = summary.levels[0];
  // The ragged ends' items are read themselves; their buckets say whether
  // an undefined y may lie among them.
  const auto ragged = [&](std::size_t from, std::size_t end) {
    const TDAdiveSummary::Bounds& first = buckets0[from >> TDAdiveSummary::kBits];
    const TDAdiveSummary::Bounds& last = buckets0[(end - 1) >> TDAdiveSummary::kBits];
    if (first.lo != first.lo || last.lo != last.lo)
      return false;
    xy.forSpans(from - head, end - head,
                [&](const TDAdiveXY* v, std::size_t n, std::size_t) { MinMaxY(v, n, lo, hi); });
    return true;
  };
  const std::size_t pFull = (p + kMask) & ~kMask;
  const std::size_t qFull = q & ~kMask;
  if (pFull >= qFull)
    return ragged(p, q);
  if ((pFull > p && !ragged(p, pFull)) || (q > qFull && !ragged(qFull, q)))
    return false;
  p = pFull >> TDAdiveSummary::kBits;
  q = qFull >> TDAdiveSummary::kBits;
  // [p, q) now counts buckets of `level`; each level takes its ragged ends.
  for (std::size_t level = 0; p < q; ++level) {
    const TDAdiveBlocks<TDAdiveSummary::Bounds>& buckets = summary.levels[level];
    const auto take = [&](std::size_t j) {
      const TDAdiveSummary::Bounds& bb = buckets[j];
      lo = std::min(lo, bb.lo);
      hi = std::max(hi, bb.hi);
      return bb.lo == bb.lo;
    };
    const bool top = level + 1 >= summary.levels.size();
    for (; p < q && (top || (p & kMask) != 0); ++p)
      if (!take(p))
        return false;
    for (; q > p && (q & kMask) != 0; --q)
      if (!take(q - 1))
        return false;
    p >>= TDAdiveSummary::kBits;
    q >>= TDAdiveSummary::kBits;
  }
  return true;
}

TDAdiveSpan VisibleSpan(const TDAdiveItems& list, std::size_t first, std::size_t end, const AxisMap& mx, int lo,
                        int hi)
{
  const auto column = [&](std::size_t i) { return ClipCoord(mx.Pixel(list.xy[i].X1)); };
  // The first index in [a, b) for which past(column) holds, past monotone along the run.
  const auto bisect = [&](std::size_t a, std::size_t b, auto past) {
    while (a < b) {
      const std::size_t mid = a + (b - a) / 2;
      if (past(column(mid)))
        b = mid;
      else
        a = mid + 1;
    }
    return a;
  };
  TDAdiveSpan span;
  if (mx.k > 0) {
    span.from = bisect(first, end, [lo](int c) { return c >= lo; });
    span.to = bisect(span.from, end, [hi](int c) { return c > hi; });
  } else {
    span.from = bisect(first, end, [hi](int c) { return c <= hi; });
    span.to = bisect(span.from, end, [lo](int c) { return c < lo; });
  }
  return span;
}

}  // namespace vrk

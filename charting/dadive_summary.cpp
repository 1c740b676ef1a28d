#include "charting/dadive_p.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vrk {

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
// Bounds of no bucket: any merge with them keeps the other.
constexpr TDAdiveSummary::Bounds kEmpty{HUGE_VAL, -HUGE_VAL};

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

// Widens lo and hi by n buckets in four lanes, as MinMaxY; false when one
// of them holds an undefined y.
bool TakeBounds(const TDAdiveSummary::Bounds* v, std::size_t n, double& lo, double& hi)
{
  double l[4] = {lo, lo, lo, lo};
  double h[4] = {hi, hi, hi, hi};
  bool undefined = false;
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4)
    for (std::size_t j = 0; j < 4; ++j) {
      l[j] = std::min(l[j], v[k + j].lo);
      h[j] = std::max(h[j], v[k + j].hi);
      undefined |= v[k + j].lo != v[k + j].lo;
    }
  for (; k < n; ++k) {
    l[0] = std::min(l[0], v[k].lo);
    h[0] = std::max(h[0], v[k].hi);
    undefined |= v[k].lo != v[k].lo;
  }
  lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
  hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
  return !undefined;
}

// v rounded to a float no above it, and no below it: a float's bounds
// must hold every value they stand for. Undefined stays undefined.
float StepFloat(double v, bool down)
{
  float f = static_cast<float>(v);
  if (down ? f > v : f < v) {
    auto bits = std::bit_cast<std::uint32_t>(f);
    if (f == 0)
      bits = down ? 0x80000001u : 0x00000001u;  // the least float either side of 0
    else
      bits = (f > 0) == down ? bits - 1 : bits + 1;
    f = std::bit_cast<float>(bits);
  }
  return f;
}

// As StepFloat, without its branch on which way the rounding went: v is
// moved off by more than half a float's step first (a bound a step or two
// wider still holds its values).
float FloatBelow(double v)
{
  const auto f = static_cast<float>(v - (std::abs(v) * 0x1p-22 + 0x1p-148));
  return f <= v ? f : StepFloat(v, true);
}

float FloatAbove(double v)
{
  const auto f = static_cast<float>(v + (std::abs(v) * 0x1p-22 + 0x1p-148));
  return f >= v ? f : StepFloat(v, false);
}

}  // namespace

std::size_t NextColumn(const TDAdiveItems& list, std::size_t a, std::size_t end, const QuickAxis& mx,
                       std::size_t hint)
{
  const TDAdiveBlocks<TDAdiveXY>& xy = list.xy;
  const int c = ClipCoord(mx.Pixel(xy[a].X1));
  const auto same = [&](std::size_t i) { return ClipCoord(mx.Pixel(xy[i].X1)) == c; };
  // The items short of where x rounds into the next column, less a margin
  // beyond any rounding of the mapping, surely stay in c: a plain
  // comparison of x finds them, and only the few within the margin are
  // mapped.
  const double safe = mx.Safe(c);
  const auto settle = [&](std::size_t j) {
    while (j < end && same(j))
      ++j;
    return j;
  };
  std::size_t j = a + 1;
  if (!(xy[a].X1 < safe))
    return settle(j);
  if (hint < 4 * TDAdiveSummary::kFan) {
    // A short column is walked: its items are read for its extremes anyway.
    while (j < end) {
      std::size_t n = 0;
      const TDAdiveXY* p = xy.run(j, n);
      n = std::min(n, end - j);
      std::size_t k = 0;
      while (k < n && p[k].X1 < safe)
        ++k;
      j += k;
      if (k < n)
        break;
    }
    return settle(j);
  }
  const auto inside = [&](std::size_t i) { return xy[i].X1 < safe; };
  // Galloping from the guess: columns are often as long as the one before,
  // and each probe far off is a cache miss.
  const std::size_t guess = std::min(end, a + hint);
  std::size_t lo = a;  // inside
  std::size_t hi = end;  // past the inside ones (or the end)
  if (inside(guess - 1)) {
    lo = guess - 1;
    for (std::size_t step = 1; lo + step < end; step *= 2) {
      if (!inside(lo + step)) {
        hi = lo + step;
        break;
      }
      lo += step;
    }
  } else {
    hi = guess - 1;
    for (std::size_t step = 1; hi - lo > step; step *= 2) {
      if (inside(hi - step)) {
        lo = hi - step;
        break;
      }
      hi -= step;
    }
  }
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (inside(mid))
      lo = mid;
    else
      hi = mid;
  }
  return settle(hi);
}

void TDAdiveSummary::addSlow(std::size_t i, double y, const TDAdiveBlocks<TDAdiveXY>& xy)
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
    finish(i, y, xy);
}

void TDAdiveSummary::finish(std::size_t i, double y, const TDAdiveBlocks<TDAdiveXY>& xy)
{
  const std::size_t first = i + 1 - kFan;
  const std::size_t head = xy.dropped();
  if (open_->lo != open_->lo || first < head) {
    // Undefined, or items dropped before it was built: walked.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::fill(std::begin(pendingFine_), std::end(pendingFine_), Fine{kNaN, kNaN});
  } else {
    // The items before i, mostly in one block; item i may not be in xy yet.
    const TDAdiveXY* p = &xy[first - head];
    const auto at = [](const TDAdiveXY* q) { return reinterpret_cast<std::uintptr_t>(q); };
    if (at(&xy[i - 1 - head]) - at(p) != (kFan - 2) * sizeof(TDAdiveXY)) {
      // Across two blocks: seldom.
      for (std::size_t f = 0; f < kFines; ++f) {
        const std::size_t from = first + f * kFine;
        const std::size_t to = std::min(from + kFine, i);
        double lo = HUGE_VAL;
        double hi = -HUGE_VAL;
        xy.forSpans(from - head, to - head, [&](const TDAdiveXY* v, std::size_t m, std::size_t) { MinMaxY(v, m, lo, hi); });
        if (to == i) {
          lo = std::min(lo, y);
          hi = std::max(hi, y);
        }
        pendingFine_[f] = {FloatBelow(lo), FloatAbove(hi)};
      }
      carry(0, i >> kBits);
      return;
    }
    for (std::size_t f = 0; f < kFines; ++f) {
      const TDAdiveXY* v = p + f * kFine;
      const bool last = f + 1 == kFines;
      double lo[2] = {v[0].Y1, v[1].Y1};
      double hi[2] = {lo[0], lo[1]};
      for (std::size_t k = 2; k + 2 <= kFine; k += 2)
        for (std::size_t j = 0; j < 2; ++j) {
          // The last sixteenth's last item is y.
          const double w = last && k + j == kFine - 1 ? y : v[k + j].Y1;
          lo[j] = std::min(lo[j], w);
          hi[j] = std::max(hi[j], w);
        }
      pendingFine_[f] = {FloatBelow(std::min(lo[0], lo[1])), FloatAbove(std::max(hi[0], hi[1]))};
    }
  }
  carry(0, i >> kBits);
}

void TDAdiveSummary::shiftDown(std::size_t by, std::size_t count)
{
  if (levels.empty())
    return;
  levels[0].drop_front(by >> kBits);
  levels[0].compact();
  // The sixteenths cannot be built again from the buckets: they move along.
  TDAdiveBlocks<Ends> low;
  if (!ends.empty()) {
    low = std::move(ends[0]);
    low.drop_front(std::min(by >> kBits, low.size()));
    low.compact();
  }
  levels.resize(1);
  ends.clear();
  constexpr Fine kUnknown{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  for (std::size_t j = 0; j < count >> kBits; ++j) {
    for (std::size_t f = 0; f < kFines; ++f)
      pendingFine_[f] = j < low.size() ? low[j].fine[f] : kUnknown;  // unknown: walked
    carry(0, j);
  }
  open_ = (count & (kFan - 1)) != 0 ? &levels[0].back() : nullptr;
}

void TDAdiveSummary::carry(std::size_t level, std::size_t j)
{
  for (;;) {
    if (levels.size() <= level + 1)
      levels.emplace_back();
    if (ends.size() <= level)
      ends.emplace_back();
    const TDAdiveBlocks<Bounds>& here = levels[level];
    TDAdiveBlocks<Bounds>& up = levels[level + 1];
    TDAdiveBlocks<Ends>& at = ends[level];
    const Bounds own = here[j];
    Bounds before = kEmpty;
    if ((j & (kFan - 1)) == 0) {
      up.push_back(own);
    } else {
      before = up.back();
      Merge(up.back(), own);
    }
    Ends e{before, {kUndefined, kUndefined}, {}};
    if (level == 0)
      std::copy(std::begin(pendingFine_), std::end(pendingFine_), e.fine);
    at.push_back(e);
    if ((j & (kFan - 1)) != kFan - 1)
      return;
    // The parent is finished: each of its buckets learns what follows it.
    Bounds after = kEmpty;
    for (std::size_t i = j + 1; i-- > j + 1 - kFan;) {
      at[i].after = after;
      Merge(after, here[i]);
    }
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
    summary.add(i, kUndefined, xy);
  xy.forSpans(0, size(), [&](const TDAdiveXY* p, std::size_t n, std::size_t at) {
    for (std::size_t k = 0; k < n; ++k)
      summary.add(head + at + k, p[k].Y1, xy);
  });
}

bool TDAdiveItems::extremes(std::size_t a, std::size_t b, double& lo, double& hi) const
{
  lo = HUGE_VAL;
  hi = -HUGE_VAL;
  if (a >= b)
    return true;
  using Bounds = TDAdiveSummary::Bounds;
  constexpr unsigned kBits = TDAdiveSummary::kBits;
  constexpr std::size_t kMask = TDAdiveSummary::kFan - 1;
  const std::size_t head = xy.dropped();
  const std::size_t p = a + head;
  const std::size_t q = b + head;
  const std::vector<TDAdiveBlocks<Bounds>>& levels = summary.levels;
  const auto take = [&](const Bounds& v) {
    lo = std::min(lo, v.lo);
    hi = std::max(hi, v.hi);
    return v.lo == v.lo;
  };
  // The first and last y start lo..hi off wide.
  for (const double y : {xy[a].Y1, xy[b - 1].Y1})
    if (y == y)
      take({y, y});
  // Units of level u hold 64^u items: items (u = 0), or the buckets of
  // levels[u - 1]. The lowest level with one unit holding both ends:
  unsigned m = 1;
  while ((p >> (m * kBits)) != ((q - 1) >> (m * kBits)))
    ++m;
  // A column shorter than a unit of level m - 1 reads its whole units of
  // level m - 2 even where it crosses one: they follow those of the column
  // before, a stream, where the ends of level m - 2 would be two lines far
  // apart (10^8 items all in view: 5 to 10 % faster). Fewer than 64 still.
  while (m >= 3 && q - p < std::size_t{1} << ((m - 1) * kBits))
    --m;
  // Items [i, j) of one bucket of levels[0], read only by the sixteenths
  // that may widen lo..hi; false when the bucket holds an undefined y.
  const auto items = [&](std::size_t i, std::size_t j) {
    if (i >= j)
      return true;
    const std::size_t n = i >> kBits;
    const auto read = [&](std::size_t from, std::size_t to) {
      xy.forSpans(from - head, to - head, [&](const TDAdiveXY* v, std::size_t n, std::size_t) { MinMaxY(v, n, lo, hi); });
    };
    if (summary.ends.empty() || n >= summary.ends[0].size()) {
      // Still open: its own bounds, then every item.
      const Bounds& bucket = levels[0][n];
      if (bucket.lo != bucket.lo)
        return false;
      if (bucket.lo < lo || bucket.hi > hi)
        read(i, j);
      return true;
    }
    const TDAdiveSummary::Fine* fine = summary.ends[0][n].fine;
    for (std::size_t f = 0; f < TDAdiveSummary::kFines; ++f)
      if (fine[f].lo != fine[f].lo)
        return false;
    constexpr unsigned kFineBits = TDAdiveSummary::kFineBits;
    for (std::size_t s = i >> kFineBits; (s << kFineBits) < j; ++s) {
      const TDAdiveSummary::Fine& f = fine[s & (TDAdiveSummary::kFines - 1)];
      if (!(f.lo >= lo && f.hi <= hi))
        read(std::max(i, s << kFineBits), std::min(j, (s + 1) << kFineBits));
    }
    return true;
  };
  if (m == 1)
    return items(p, q);
  if (m - 2 >= levels.size())
    return false;
  // Between the ends' units of level m - 1, the whole ones; before and
  // after, at each level below, one end of a run of siblings; then the
  // items of the two ragged buckets.
  const unsigned top = (m - 1) * kBits;
  const std::size_t left = (p + (std::size_t{1} << top) - 1) >> top;
  const std::size_t right = q >> top;
  bool defined = true;
  if (left < right)
    levels[m - 2].forSpans(left, right, [&](const Bounds* v, std::size_t n, std::size_t) {
      defined &= TakeBounds(v, n, lo, hi);
    });
  for (unsigned u = m - 2; u >= 1 && defined; --u) {
    const unsigned shift = u * kBits;
    const std::size_t k = (p + (std::size_t{1} << shift) - 1) >> shift;
    const TDAdiveBlocks<TDAdiveSummary::Ends>& at = summary.ends[u - 1];
    if ((k & kMask) != 0)
      defined = take(at[k - 1].after);
    const std::size_t r = q >> shift;
    if ((r & kMask) != 0) {
      if (r < at.size()) {
        defined = take(at[r].before) && defined;
      } else {
        // Bucket r is still open: its siblings before it end at r - 1.
        defined = take(at[r - 1].before) && defined;
        defined = take(levels[u - 1][r - 1]) && defined;
      }
    }
  }
  return defined && items(p, std::min(q, (p + kMask) & ~kMask)) && items(std::max(p, q & ~kMask), q);
}

std::size_t TDAdiveItems::firstWith(std::size_t a, std::size_t b, double v) const
{
  constexpr unsigned kBits = TDAdiveSummary::kBits;
  const std::size_t head = xy.dropped();
  const std::vector<TDAdiveBlocks<TDAdiveSummary::Bounds>>& levels = summary.levels;
  // As trailingRun, forwards: up while whole units fit, then down into the
  // first that may hold v.
  unsigned u = 0;
  bool climbing = true;
  std::size_t t = a;
  while (t < b) {
    const std::size_t pos = t + head;
    const unsigned shift = u * kBits;
    if (climbing && u < levels.size() && (pos & ((std::size_t{1} << (shift + kBits)) - 1)) == 0 &&
        b - t >= std::size_t{1} << (shift + kBits) && (pos >> (shift + kBits)) < levels[u].size()) {
      ++u;
      continue;
    }
    if (u == 0) {
      if (xy[t].Y1 == v)
        return t;
      ++t;
      continue;
    }
    if (b - t >= std::size_t{1} << shift) {
      const TDAdiveSummary::Bounds& w = levels[u - 1][pos >> shift];
      if (!(w.lo <= v && v <= w.hi)) {
        t += std::size_t{1} << shift;
        continue;
      }
    }
    climbing = false;
    --u;
  }
  return b;
}

void TDAdiveItems::prefetchColumn(std::size_t i, std::size_t length) const
{
  if (i == 0 || i >= size())
    return;
  // Each line once: a prefetch waits for a free fill buffer as a load does,
  // and a column asks for several.
  const auto both = [](const void* p, const void* q) {
    __builtin_prefetch(p);
    if (reinterpret_cast<std::uintptr_t>(p) >> 6 != reinterpret_cast<std::uintptr_t>(q) >> 6)
      __builtin_prefetch(q);
  };
  const std::size_t head = xy.dropped();
  std::size_t j = i + head;
  // A column shorter than a second-level bucket mostly reads whole
  // buckets of the lowest level, and the sixteenths of the one the edge
  // cuts; a longer one whole buckets of a level above, the lowest level's
  // ends and, from 64^3 items on, the ends of the levels between.
  const bool shortColumn = length < TDAdiveSummary::kFan * TDAdiveSummary::kFan;
  // Such a column's extremes lie near its edges often enough that the
  // sixteenth holding the edge is read at one side or the other: its
  // lines are asked for whole (frames of 10^6 items in view: 5 to 8 %
  // faster). A longer column's batch of prefetches is full already.
  const std::size_t fine = j & ~(TDAdiveSummary::kFine - 1);
  if (shortColumn && fine >= head && fine - head + TDAdiveSummary::kFine <= size()) {
    if (fine == j)
      __builtin_prefetch(&xy[i - 1]);
    for (std::size_t k = 0; k < TDAdiveSummary::kFine; k += 64 / sizeof(TDAdiveXY))
      __builtin_prefetch(&xy[fine - head + k]);
  } else {
    both(&xy[i - 1], &xy[i]);
  }
  if (shortColumn && !summary.levels.empty() && (j >> TDAdiveSummary::kBits) < summary.levels[0].size())
    __builtin_prefetch(&summary.levels[0][j >> TDAdiveSummary::kBits]);
  // The ends read are those of the levels below the whole units it
  // reads (see extremes), and always the lowest level's sixteenths.
  std::size_t levelsRead = 1;
  for (std::size_t n = length >> (3 * TDAdiveSummary::kBits); n > 0; n >>= TDAdiveSummary::kBits)
    ++levelsRead;
  for (std::size_t level = 0; level < std::min(levelsRead, summary.ends.size()); ++level) {
    j >>= TDAdiveSummary::kBits;
    if (j >= summary.ends[level].size())
      return;
    __builtin_prefetch(&summary.ends[level][j]);
  }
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

#pragma once

// The chart's own storage and the helpers that more than one of its sources
// use. Not installed: it names the layouts behind TCustomDAdive's pointers.

#include "charting/dadive.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/vrkcolors.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/graphics_brushorigin.h"
#include "platform/sysutils.h"

#include "charting/dadive_stream_queue_p.h"

namespace vrk {

// ---- Item list -------------------------------------------------------------------------

// The items, shared with the charts that show the same data. What every item
// has is kept per item: its first point and its mark (17 bytes). The
// attributes drawing reads are kept once per run of items that share them,
// with where each run starts. The rest (second point, frame, tag, text...),
// which the one-point kinds leave at their defaults, sits in a side table of
// only the items that set any of it, ordered by index. Drawing a long
// draw-to run then streams through 16 bytes per item, and a million points
// take about 17 MB. The arrays grow geometrically; `capacity` is the size
// counted in AllocSize steps that callers see.
struct TDAdiveXY {
  double X1 = 0;
  double Y1 = 0;
};

struct TDAdiveAttr {
  TColor Color = 0;
  TColor FillColor = 0;
  std::int32_t LineWidth = 0;
  std::uint8_t Kind = 0;
  std::uint8_t ClassNo = 0;
  std::uint8_t Layer = 0;
  std::uint8_t PenStyle = 0;
  friend bool operator==(const TDAdiveAttr&, const TDAdiveAttr&) = default;
  // operator== as two word compares, for the append of every point: the
  // fields fill the 16 bytes without padding.
  static bool Same(const TDAdiveAttr& a, const TDAdiveAttr& b)
  {
    using Words = std::array<std::uint64_t, 2>;
    const auto wa = std::bit_cast<Words>(a);
    const auto wb = std::bit_cast<Words>(b);
    return ((wa[0] ^ wb[0]) | (wa[1] ^ wb[1])) == 0;
  }
};
static_assert(sizeof(TDAdiveAttr) == 16 && std::has_unique_object_representations_v<TDAdiveAttr>);

struct TDAdiveCold {
  double X2 = 0;
  double Y2 = 0;
  TColor FrameColorDark = 0;
  TColor FrameColorLight = 0;
  std::int32_t Tag = 0;
  std::int32_t KindValue = 0;
  std::int32_t KindValue2 = 0;
  bool Transparent = false;
  TFrameStyle FrameStyle = fsNone;
  std::string Text;
  friend bool operator==(const TDAdiveCold&, const TDAdiveCold&) = default;
};

// Storage for item blocks. Large blocks freed by a cleared or destroyed chart
// wait in a process-wide pool (at most kItemPoolBytes) for the next fill, so
// that it writes into pages already faulted in; large fresh blocks ask the
// system for huge pages. Any thread.
inline constexpr std::size_t kItemPoolBytes = std::size_t{512} << 20;
void* TakeItemBlock(std::size_t bytes);
void GiveItemBlock(void* block, std::size_t bytes);
// The bytes the pool holds now.
std::size_t PooledItemBytes();

// An array of plain values in blocks that never move: block 0 holds 16
// values and each further block twice as many as the one before. Growing
// one block by realloc moves (remaps) it once it is large, and on some
// systems the first read of remapped pages then costs more than drawing
// them; copying into a fresh block costs its pages and the copy instead.
// Blocks stay allocated when the array shrinks, as a capacity does. The
// oldest values can be dropped from the front in constant time; they are
// written over once compact() moves the rest down.
template <typename T>
class TDAdiveBlocks {
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr unsigned kFirstBits = 4;
  static constexpr std::size_t kFirst = std::size_t{1} << kFirstBits;
  static constexpr unsigned kMaxBlocks = 64 - kFirstBits;

public:
  TDAdiveBlocks() = default;
  TDAdiveBlocks(const TDAdiveBlocks& other) { *this = other; }
  TDAdiveBlocks& operator=(const TDAdiveBlocks& other)
  {
    if (this == &other)
      return *this;
    TDAdiveBlocks copy;
    // The copy's blocks start at the first value kept: where values were
    // dropped from the front, the pieces of the original cross them elsewhere.
    other.forSpans(0, other.size(), [&](const T* p, std::size_t n, std::size_t) {
      while (n > 0) {
        if (copy.tailLeft_ == 0)
          copy.Grow();
        const std::size_t m = std::min(n, copy.tailLeft_);
        std::memcpy(copy.tail_, p, m * sizeof(T));
        copy.commit(m);
        p += m;
        n -= m;
      }
    });
    swap(copy);
    return *this;
  }
  TDAdiveBlocks(TDAdiveBlocks&& other) noexcept { swap(other); }
  TDAdiveBlocks& operator=(TDAdiveBlocks&& other) noexcept
  {
    TDAdiveBlocks(std::move(other)).swap(*this);
    return *this;
  }
  ~TDAdiveBlocks()
  {
    for (unsigned k = 0; k < kMaxBlocks; ++k)
      if (blocks_[k] != nullptr)
        GiveItemBlock(blocks_[k], sizeof(T) * (kFirst << k));
  }

  std::size_t size() const { return size_ - head_; }
  T& operator[](std::size_t i) { return At(i + head_); }
  const T& operator[](std::size_t i) const { return At(i + head_); }

  void push_back(const T& value)
  {
    if (tailLeft_ == 0)
      Grow();
    *tail_++ = value;
    --tailLeft_;
    ++size_;
  }
  // push_back while the current block has room; false (and nothing done) once it is full.
  bool push_back_in_place(const T& value)
  {
    if (tailLeft_ == 0)
      return false;
    *tail_++ = value;
    --tailLeft_;
    ++size_;
    return true;
  }
  bool has_room() const { return tailLeft_ != 0; }
  // The rest of the current block, written straight into: up to `left`
  // values, then commit(count).
  T* room(std::size_t& left) const
  {
    left = tailLeft_;
    return tail_;
  }
  void commit(std::size_t n)
  {
    tail_ += n;
    tailLeft_ -= n;
    size_ += n;
  }
  T& back() { return At(size_ - 1); }
  void pop_back()
  {
    --size_;
    Seek();
  }
  // Shrinks only.
  void resize(std::size_t n)
  {
    size_ = head_ + std::min(size(), n);
    Seek();
  }
  // Drops the first n values (n <= size()).
  void drop_front(std::size_t n) { head_ += n; }
  // Values dropped from the front whose room is not yet reused.
  std::size_t dropped() const { return head_; }
  // Moves the values down over the dropped ones.
  void compact() { compact(head_); }
  // Moves the values down over the first `by` dropped ones (by <= dropped()).
  void compact(std::size_t by)
  {
    if (by == 0)
      return;
    const std::size_t n = size_ - by;
    // Piece by piece where neither side crosses a block's end.
    for (std::size_t to = 0; to < n;) {
      const std::size_t from = to + by;
      const std::size_t run = std::min({n - to, (kFirst << BlockOf(to)) - OffsetOf(to),
                                        (kFirst << BlockOf(from)) - OffsetOf(from)});
      std::memmove(&At(to), &At(from), run * sizeof(T));
      to += run;
    }
    head_ -= by;
    size_ = n;
    Seek();
  }

  // The values from i on that lie in i's block: a pointer to value i, and
  // in n how many (i < size()).
  const T* run(std::size_t i, std::size_t& n) const
  {
    i += head_;
    const unsigned k = BlockOf(i);
    const std::size_t offset = OffsetOf(i);
    n = std::min(size_ - i, (kFirst << k) - offset);
    return blocks_[k] + offset;
  }

  // f(values, count, index of the first) for each piece of [first, end)
  // that lies in one block, in order.
  template <typename F>
  void forSpans(std::size_t first, std::size_t end, F&& f) const
  {
    first += head_;
    end += head_;
    while (first < end) {
      const unsigned k = BlockOf(first);
      const std::size_t offset = OffsetOf(first);
      const std::size_t n = std::min(end - first, (kFirst << k) - offset);
      f(blocks_[k] + offset, n, first - head_);
      first += n;
    }
  }

  void swap(TDAdiveBlocks& other) noexcept
  {
    std::swap(blocks_, other.blocks_);
    std::swap(size_, other.size_);
    std::swap(tail_, other.tail_);
    std::swap(tailLeft_, other.tailLeft_);
    std::swap(head_, other.head_);
  }

private:
  T& At(std::size_t i) { return blocks_[BlockOf(i)][OffsetOf(i)]; }
  const T& At(std::size_t i) const { return blocks_[BlockOf(i)][OffsetOf(i)]; }

  // Block k holds the indices from kFirst * (2^k - 1) on.
  static unsigned BlockOf(std::size_t i) { return static_cast<unsigned>(std::bit_width(i + kFirst)) - 1 - kFirstBits; }
  static std::size_t OffsetOf(std::size_t i) { return i + kFirst - (kFirst << BlockOf(i)); }

  // Allocates the blocks up to the one holding index i.
  void reserveFor(std::size_t i)
  {
    const unsigned last = BlockOf(i);
    if (last >= kMaxBlocks)
      throw std::bad_alloc();
    for (unsigned k = 0; k <= last; ++k) {
      if (blocks_[k] != nullptr)
        continue;
      blocks_[k] = static_cast<T*>(TakeItemBlock(sizeof(T) * (kFirst << k)));
    }
  }

  void Grow()
  {
    reserveFor(size_);
    Seek();
  }

  // The write position follows the size.
  void Seek()
  {
    const unsigned k = BlockOf(size_);
    if (k >= kMaxBlocks || blocks_[k] == nullptr) {
      tail_ = nullptr;
      tailLeft_ = 0;
      return;
    }
    const std::size_t offset = OffsetOf(size_);
    tail_ = blocks_[k] + offset;
    tailLeft_ = (kFirst << k) - offset;
  }

  std::array<T*, kMaxBlocks> blocks_{};
  std::size_t size_ = 0;  // counted from the start of block 0, dropped values too
  std::size_t head_ = 0;  // values dropped from the front
  T* tail_ = nullptr;
  std::size_t tailLeft_ = 0;
};

// The lowest and highest y over aligned buckets of items, level by level:
// a bucket of level L holds 64^(L+1) items, by their place in the blocks
// (dropped items count until the blocks are compacted and it is rebuilt).
// Each finished bucket also knows the extremes of its siblings before it
// and after it in their parent: any stretch of items is a few whole
// buckets between two such ends at each level, so a pixel column's
// extremes take a handful of values at any zoom. Built as items are
// appended (about 1.3 bytes per item). A bucket holding an
// undefined y has both bounds undefined, as has every end that takes it in:
// its columns are walked point by point, drawn as such points always are.
// The levels live in blocks as the items do: they never move as they grow,
// and a later fill writes into pooled pages instead of faulting fresh ones in.
struct TDAdiveSummary {
  static constexpr unsigned kBits = 6;
  static constexpr std::size_t kFan = std::size_t{1} << kBits;
  struct Bounds {
    double lo;
    double hi;
  };
  // Bounds of sixteen items, rounded outwards to floats: a column's edge
  // cuts a bucket of levels[0], and only the sixteenths of its part that
  // may widen the column's extremes are read.
  struct Fine {
    float lo;
    float hi;
  };
  static constexpr unsigned kFineBits = 4;
  static constexpr std::size_t kFine = std::size_t{1} << kFineBits;
  static constexpr std::size_t kFines = kFan / kFine;
  // Both sides of a column's edge in one cache line: the column before it
  // reads `before` and the sixteenths up to the edge, the one after it the
  // rest and `after`.
  struct alignas(64) Ends {
    Bounds before;  // the parent's first bucket up to the one before this (none: empty)
    Bounds after;   // the one after this up to the parent's last (once the parent is finished)
    Fine fine[kFines];  // of a bucket of levels[0]; all undefined where it holds an undefined y
  };
  static_assert(sizeof(Ends) == 64);
  std::vector<TDAdiveBlocks<Bounds>> levels;
  std::vector<TDAdiveBlocks<Ends>> ends;  // ends[L][j]: of levels[L][j], once it is finished
  bool valid = true;  // false: rebuilt before it is read next

  TDAdiveSummary() = default;
  // A copy of the items starts its blocks afresh: the copy is rebuilt.
  TDAdiveSummary(const TDAdiveSummary&) : valid(false) {}
  TDAdiveSummary& operator=(const TDAdiveSummary& other)
  {
    if (this != &other) {
      clear();
      valid = false;
    }
    return *this;
  }
  TDAdiveSummary(TDAdiveSummary&& other) noexcept { swap(other); }
  TDAdiveSummary& operator=(TDAdiveSummary&& other) noexcept
  {
    TDAdiveSummary(std::move(other)).swap(*this);
    return *this;
  }

  // Item i (counted from the start of the blocks, each once in order) with
  // y; xy holds the items before it.
  void add(std::size_t i, double y, const TDAdiveBlocks<TDAdiveXY>& xy)
  {
    if ((i & (kFan - 1)) != 0 && y == y) {
      open_->lo = std::min(open_->lo, y);  // an undefined bound stays undefined
      open_->hi = std::max(open_->hi, y);
      if ((i & (kFan - 1)) == kFan - 1)
        finish(i, y, xy);
      return;
    }
    addSlow(i, y, xy);
  }
  void addSlow(std::size_t i, double y, const TDAdiveBlocks<TDAdiveXY>& xy);
  // Item i, with y, completes its bucket of levels[0]: its sixteenths are
  // taken from the items once, still in cache, rather than as each comes.
  void finish(std::size_t i, double y, const TDAdiveBlocks<TDAdiveXY>& xy);
  // The items moved down by `by`, a multiple of kFan, `count` of them left
  // (dropped ones too): the lowest level's buckets move with them and the
  // rest is built again from it, not from every item.
  void shiftDown(std::size_t by, std::size_t count);
  // Level `level` bucket j finished: it joins the level above.
  void carry(std::size_t level, std::size_t j);
  void clear()
  {
    levels.clear();
    ends.clear();
    open_ = nullptr;
    valid = true;
  }
  void swap(TDAdiveSummary& other) noexcept
  {
    std::swap(levels, other.levels);
    std::swap(ends, other.ends);
    std::swap(valid, other.valid);
    std::swap(open_, other.open_);
    std::swap(pendingFine_, other.pendingFine_);
  }

private:
  // The newest bucket of level 0, which every item after the first of its
  // bucket widens: one load instead of three per appended point.
  Bounds* open_ = nullptr;
  // The sixteenths of the bucket of levels[0] that carry() files next.
  Fine pendingFine_[kFines]{};
};

struct TDAdiveItems {
  TDAdiveBlocks<TDAdiveXY> xy;
  TDAdiveBlocks<std::uint8_t> mark;
  std::vector<std::size_t> runs;     // first index of each run of equal attributes
  std::vector<TDAdiveAttr> runAttr;  // the attributes of each run
  // Per run: its x never falls and is never undefined, so that drawing finds
  // the points in view by bisection. Kept as points come; a run that lost it
  // gets it back only when dropping from the front compacts the list.
  std::vector<std::uint8_t> runSorted;
  double lastX = 0;  // x of the newest item
  std::uint64_t appended = 0;  // items ever appended: a frame shows the items when it moved
  TDAdiveSummary summary;
  std::vector<std::pair<std::size_t, TDAdiveCold>> cold;  // by item index, ascending
  int capacity = 0;

  std::size_t size() const { return xy.size(); }

  // Index of the run that holds item i.
  std::size_t runOf(std::size_t i) const
  {
    return static_cast<std::size_t>(std::upper_bound(runs.begin(), runs.end(), i) - runs.begin()) - 1;
  }
  // End of run r.
  std::size_t runEnd(std::size_t r) const { return r + 1 < runs.size() ? runs[r + 1] : size(); }

  const TDAdiveAttr& attrAt(std::size_t i) const { return runAttr[runOf(i)]; }

  const TDAdiveCold& coldAt(std::size_t i) const
  {
    static const TDAdiveCold none;
    const auto it = std::lower_bound(cold.begin(), cold.end(), i,
                                     [](const auto& entry, std::size_t index) { return entry.first < index; });
    return it != cold.end() && it->first == i ? it->second : none;
  }

  void push_back(const TDAdiveItem& it)
  {
    const TDAdiveAttr a{it.Color, it.FillColor, it.LineWidth, it.Kind, it.ClassNo,
                        static_cast<std::uint8_t>(it.Layer), static_cast<std::uint8_t>(it.PenStyle)};
    // By the bits, so that -0 and NaN come back as they went in.
    const auto zero = [](double v) { return std::bit_cast<std::uint64_t>(v) == 0; };
    const bool hasCold = !zero(it.X2) || !zero(it.Y2) || it.FrameColorDark != 0 || it.FrameColorLight != 0 ||
                         it.Tag != 0 || it.KindValue != 0 || it.KindValue2 != 0 || it.Transparent ||
                         it.FrameStyle != fsNone || !it.Text.empty();
    if (!hasCold) {
      push_back(a, {it.X1, it.Y1}, it.Mark);
      return;
    }
    const std::size_t n = size();
    cold.emplace_back(n, TDAdiveCold{it.X2, it.Y2, it.FrameColorDark, it.FrameColorLight, it.Tag, it.KindValue,
                                     it.KindValue2, it.Transparent, it.FrameStyle, it.Text});
    try {
      push_back(a, {it.X1, it.Y1}, it.Mark);
    } catch (...) {
      cold.pop_back();
      throw;
    }
  }

  // push_back(a, p, 0) where it needs no new run and no new block: false
  // (and nothing done) otherwise. Kept small enough to inline.
  bool push_point_in_place(const TDAdiveAttr& a, TDAdiveXY p)
  {
    if (size() == 0 || !TDAdiveAttr::Same(runAttr.back(), a) || !xy.has_room() || !mark.has_room())
      return false;
    if (summary.valid)
      summary.add(xy.dropped() + size(), p.Y1, xy);
    xy.push_back_in_place(p);
    mark.push_back_in_place(0);
    ++appended;
    if (!(p.X1 >= lastX))
      runSorted.back() = 0;
    lastX = p.X1;
    return true;
  }

  // The finite points of p[0, n) (members X and Y) appended to the last run
  // as push_point_in_place would, while the current blocks have room: a
  // batch from another thread pays no call and no checks per point. Returns
  // how many of p were used, skipped ones too (0: the list is empty or the
  // next point needs a new block).
  template <typename P>
  std::size_t push_finite_in_place(const P* p, std::size_t n)
  {
    if (size() == 0)
      return 0;
    std::size_t xyLeft = 0;
    std::size_t markLeft = 0;
    TDAdiveXY* to = xy.room(xyLeft);
    std::uint8_t* marks = mark.room(markLeft);
    const std::size_t room = std::min(xyLeft, markLeft);
    const std::size_t first = xy.dropped() + size();
    const bool summed = summary.valid;
    double last = lastX;
    bool sorted = true;
    std::size_t used = 0;
    std::size_t i = 0;
    for (; i < n && used < room; ++i) {
      const double x = p[i].X;
      const double y = p[i].Y;
      if (!std::isfinite(x) || !std::isfinite(y))
        continue;
      if (summed)
        summary.add(first + used, y, xy);
      to[used++] = {x, y};
      sorted &= x >= last;
      last = x;
    }
    std::memset(marks, 0, used);
    xy.commit(used);
    mark.commit(used);
    appended += used;
    lastX = last;
    if (!sorted)
      runSorted.back() = 0;
    return i;
  }

  // An item with nothing in the side table: what adding points comes to.
  void push_back(const TDAdiveAttr& a, TDAdiveXY p, std::uint8_t m)
  {
    const std::size_t n = size();
    const bool newRun = n == 0 || !(runAttr.back() == a);
    try {
      if (newRun) {
        runs.push_back(n);
        runAttr.push_back(a);
        runSorted.push_back(p.X1 == p.X1);
      } else if (!(p.X1 >= lastX)) {
        runSorted.back() = 0;
      }
      xy.push_back(p);
      mark.push_back(m);
      if (summary.valid)
        summary.add(xy.dropped() + n, p.Y1, xy);
    } catch (...) {
      xy.resize(n);
      mark.resize(n);
      if (newRun && !runs.empty() && runs.back() == n) {
        runs.pop_back();
        runAttr.resize(runs.size());
        runSorted.resize(runs.size());
      }
      throw;
    }
    lastX = p.X1;
    ++appended;
  }

  TDAdiveItem operator[](std::size_t i) const
  {
    const TDAdiveAttr& a = attrAt(i);
    const TDAdiveCold& c = coldAt(i);
    TDAdiveItem it;
    it.X1 = xy[i].X1;
    it.Y1 = xy[i].Y1;
    it.X2 = c.X2;
    it.Y2 = c.Y2;
    it.Color = a.Color;
    it.FillColor = a.FillColor;
    it.FrameColorDark = c.FrameColorDark;
    it.FrameColorLight = c.FrameColorLight;
    it.PenStyle = static_cast<TPenStyle>(a.PenStyle);
    it.Tag = c.Tag;
    it.LineWidth = a.LineWidth;
    it.ClassNo = a.ClassNo;
    it.Kind = a.Kind;
    it.Layer = a.Layer;
    it.Transparent = c.Transparent;
    it.FrameStyle = c.FrameStyle;
    it.Text = c.Text;
    it.KindValue = c.KindValue;
    it.KindValue2 = c.KindValue2;
    it.Mark = mark[i];
    return it;
  }

  void pop_back()
  {
    summary.valid = false;
    xy.pop_back();
    mark.pop_back();
    const std::size_t n = size();
    if (!cold.empty() && cold.back().first == n)
      cold.pop_back();
    if (!runs.empty() && runs.back() == n) {
      runs.pop_back();
      runAttr.pop_back();
      runSorted.pop_back();
    }
    if (n > 0)
      lastX = xy[n - 1].X1;
  }

  // Keeps the items for which keep(index) holds, in their order.
  template <typename Keep>
  void filter(Keep keep)
  {
    summary.valid = false;
    const std::size_t n = size();
    std::vector<bool> kept(n);
    for (std::size_t i = 0; i < n; ++i)
      kept[i] = keep(i);
    std::vector<std::size_t> newRuns;
    std::vector<TDAdiveAttr> newAttr;
    std::vector<std::uint8_t> newSorted;
    std::size_t count = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      for (std::size_t i = runs[r]; i < runEnd(r); ++i) {
        if (!kept[i])
          continue;
        const double x = xy[i].X1;
        if (newAttr.empty() || !(newAttr.back() == runAttr[r])) {
          newRuns.push_back(count);
          newAttr.push_back(runAttr[r]);
          newSorted.push_back(x == x);
        } else if (!(x >= xy[count - 1].X1)) {
          newSorted.back() = 0;
        }
        xy[count] = xy[i];
        mark[count] = mark[i];
        ++count;
      }
    }
    // The side table follows the items it belongs to.
    std::size_t keptCold = 0;
    std::size_t rank = 0;  // kept items before cold[c]'s item
    std::size_t scanned = 0;
    for (std::size_t c = 0; c < cold.size(); ++c) {
      const std::size_t index = cold[c].first;
      for (; scanned < index; ++scanned)
        rank += kept[scanned] ? 1 : 0;
      if (!kept[index])
        continue;
      cold[keptCold] = {rank, std::move(cold[c].second)};
      ++keptCold;
    }
    cold.resize(keptCold);
    xy.resize(count);
    mark.resize(count);
    runs = std::move(newRuns);
    runAttr = std::move(newAttr);
    runSorted = std::move(newSorted);
    lastX = count > 0 ? xy[count - 1].X1 : 0;
  }

  // Drops the n oldest items (n <= size()) in time that does not grow with
  // the items kept, but for the runs and side-table entries. A draw-to item
  // left first becomes a move-to, so that the curve starts at it.
  void drop_front(std::size_t n);
  // Brings the summary up to date with the items.
  void summarize();
  // The lowest and highest y of items [a, b); false when an undefined y
  // lies among them or in a bucket of the summary they share (then lo and
  // hi mean nothing).
  bool extremes(std::size_t a, std::size_t b, double& lo, double& hi) const;
  // Asks early for what the extremes of a column of about `length` items
  // ending near item i read first: a column's items lie far apart from the
  // last one's.
  void prefetchColumn(std::size_t i, std::size_t length) const;
  // The first of items [a, b) whose y is v, v one of their extremes (b
  // when none is): whole buckets of the summary that cannot hold it are
  // passed over.
  std::size_t firstWith(std::size_t a, std::size_t b, double v) const;
  // Where the points of [a, b) that close it start: the first t from which
  // on every y before b is defined and inside(y) holds, inside being true
  // between two bounds. Whole buckets of the summary are taken at once, so
  // that a long run costs a few reads per level.
  template <typename Inside>
  std::size_t trailingRun(std::size_t a, std::size_t b, Inside inside) const
  {
    constexpr unsigned kBits = TDAdiveSummary::kBits;
    const std::size_t head = xy.dropped();
    const auto& levels = summary.levels;
    // Units of level u hold 64^u items: items (u = 0) or buckets of
    // levels[u - 1]. Up while whole units fit, then down into the one that
    // fails: the run starts inside it.
    unsigned u = 0;
    bool climbing = true;
    std::size_t t = b;
    for (;;) {
      const std::size_t pos = t + head;
      const unsigned shift = u * kBits;
      if (climbing && u < levels.size() && (pos & ((std::size_t{1} << (shift + kBits)) - 1)) == 0 &&
          t - a >= std::size_t{1} << (shift + kBits) && (pos >> (shift + kBits)) <= levels[u].size()) {
        ++u;
        continue;
      }
      bool whole = false;
      if (t - a >= std::size_t{1} << shift) {
        if (u == 0) {
          const double y = xy[t - 1].Y1;
          whole = y == y && inside(y);
        } else {
          const TDAdiveSummary::Bounds& v = levels[u - 1][(pos >> shift) - 1];
          whole = v.lo == v.lo && inside(v.lo) && inside(v.hi);
        }
      }
      if (whole) {
        t -= std::size_t{1} << shift;
        continue;
      }
      if (u == 0)
        return t;
      climbing = false;
      --u;
    }
  }
  // Whether every draw-to run can be bisected by x.
  bool sortedX() const
  {
    for (std::size_t r = 0; r < runs.size(); ++r)
      if (runAttr[r].Kind == 3 && !runSorted[r])
        return false;
    return true;
  }

  void release()
  {
    TDAdiveBlocks<TDAdiveXY>().swap(xy);
    TDAdiveBlocks<std::uint8_t>().swap(mark);
    std::vector<std::size_t>().swap(runs);
    std::vector<TDAdiveAttr>().swap(runAttr);
    std::vector<std::uint8_t>().swap(runSorted);
    summary.clear();
    lastX = 0;
    std::vector<std::pair<std::size_t, TDAdiveCold>>().swap(cold);
    capacity = 0;
  }
};

// What the data bitmap was last drawn from: the items then, and everything
// else their pixels depend on.
struct TDAdivePicture {
  bool valid = false;
  const TDAdiveItems* items = nullptr;
  std::size_t size = 0;
  std::uint64_t appended = 0;
  std::vector<double> key;
};

// Points posted from other threads, and the frame timer that takes them.
struct TDAdiveStream {
  TDAdivePicture picture;
  TPostedQueue posted;
  // GUI thread only.
  std::vector<TPostedPoint> taken;
  std::unique_ptr<TTimer> timer;
  std::uint64_t shown = 0;  // TDAdiveItems::appended at the last frame
};

// Mouse drags, rubber bands and the zoom history.
struct TDAdiveMouse {
  int dragState = 0;  // 0 until the first move with the left button held
  TPoint captured;
  std::array<TRectDouble, kDAdiveLayers + 1> capturedRanges{};  // Left/Right x, Bottom/Top y
  int crossHair = 1;
  int label = 1;
  bool zooming = false;
  TPoint zoomStart;
  TPoint zoomLast;
  int selState = 0;  // 0 idle, 1 armed, 2 dragging, 3 done
  TPoint selStart;
  TPoint selEnd;
  TPoint selLast;
  double posX = 0;
  double posY = 0;
  // Slots 1..16 of the zoom history from index 0, grown as slots are first
  // written: a chart that is never zoomed holds one (a full history is 9 KB).
  std::vector<std::array<TRectDouble, kDAdiveLayers + 1>> history;
  int historyIndex = 1;
  // The cursor the application gave the chart, shown again where no mouse action's cursor applies.
  bool actionCursor = false;
  TCursor ownCursor = crDefault;
};

// The decoded background picture, kept until its name or file changes.
struct TDAdiveBackground {
  TBitmap bitmap{10, 10};
  std::string name;
  std::filesystem::file_time_type stamp{};
  std::uintmax_t size = 0;
  bool loaded = false;
};

inline constexpr double kLogFloor = 1e-100;
inline constexpr int kClipLimit = 30000;

inline int ClampLayer(int layer) { return std::clamp(layer, 1, kDAdiveLayers); }

// A world value to a pixel: rounded to a double, saturated and taken to the
// nearest integer (halves to even). NaN maps to 0.
inline int PixelOf(long double v)
{
  double d = static_cast<double>(v);
  if (d != d)
    return 0;
  d = std::clamp(d, -2147483647.0, 2147483647.0);
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(d));  // the default rounding mode: halves to even
#else
  return static_cast<int>(std::nearbyint(d));
#endif
}

// One axis of one layer: pixel = k * v + d, v the value or its logarithm;
// values at or below 1e-100 on a logarithmic axis go to `low`.
struct AxisMap {
  long double k = 0;
  long double d = 0;
  bool log = false;
  int low = 0;

  int Pixel(double v) const
  {
    if (!log)
      return PixelOf(k * v + d);
    if (v > kLogFloor)
      return PixelOf(k * std::log(static_cast<long double>(v)) + d);
    return low;
  }
};

inline int ClipCoord(int v) { return std::clamp(v, -kClipLimit, kClipLimit); }

// A linear axis's mapping in doubles, for scans of many points. A pixel
// comes out as AxisMap::Pixel gives it wherever the sum in doubles lies
// clear of a half: it is then within 1e-7 of the long double sum, which
// rounds the same way. Far values and near halves take the exact mapping.
struct QuickAxis {
  const AxisMap& exact;
  bool quick;
  double k, d, invK, half, slack;
  explicit QuickAxis(const AxisMap& m)
      : exact(m), quick(!m.log && m.k != 0 && std::fabs(m.d) < 1e8L), k(static_cast<double>(m.k)),
        d(static_cast<double>(m.d)), invK(m.k != 0 ? static_cast<double>(1 / m.k) : 0), half(m.k > 0 ? 0.5 : -0.5),
        slack((std::abs(d) + kClipLimit + 1) * std::abs(invK) * 1e-12 + 1e-300)
  {
  }
  int Pixel(double v) const
  {
    constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: a sum with it rounds to a whole number
    const double t = k * v + d;
    const double r = (t + kRound) - kRound;
    if (quick && std::abs(t) < 1e8 && std::abs(t - r) < 0.5 - 1e-6)
      return static_cast<int>(r);
    return exact.Pixel(v);
  }
  // Where x rounds into the column after pixel column c, less a margin far
  // beyond the rounding of the mapping and of this sum: items of a sorted
  // run short of it surely stay in c. None for a column the mapping
  // saturates in.
  double Safe(int c) const
  {
    if (!quick || std::abs(c) >= kClipLimit)
      return SafeExact(c);
    const double edge = (c + half - d) * invK;
    return edge - (std::abs(edge) * 1e-12 + slack);
  }
  // The same from the exact mapping, linear far from zero or logarithmic
  // (where items above the floor map in order).
  double SafeExact(int c) const
  {
    if (exact.k == 0 || std::abs(c) >= kClipLimit)
      return -HUGE_VAL;
    long double edge = (c + (exact.k > 0 ? 0.5L : -0.5L) - exact.d) / exact.k;
    if (exact.log)
      edge = std::exp(edge);
    return static_cast<double>(edge - (std::fabs(edge) * 1e-12L + 1e-300L));
  }
};

// The items of a draw-to run [first, end) whose x never falls, on a linear x
// axis or above a logarithmic one's floor, that can light pixel columns
// lo..hi (before the canvas shift): from the first item mapped into or past
// that band to the first mapped beyond it. The pixel of x is monotone in x,
// so bisection finds both; the items before and after lie wholly outside
// the band, as do the segments between them.
struct TDAdiveSpan {
  std::size_t from = 0;
  std::size_t to = 0;
};
TDAdiveSpan VisibleSpan(const TDAdiveItems& list, std::size_t first, std::size_t end, const AxisMap& mx, int lo,
                        int hi);
// In such a run: the first item after a in [a, end) mapped to another pixel
// column than item a (end when none is), searched first near a + hint.
std::size_t NextColumn(const TDAdiveItems& list, std::size_t a, std::size_t end, const QuickAxis& mx,
                       std::size_t hint);

inline int Nint(double v) { return RoundInt(v); }

// Gathers zoom history requests so that one user operation records once.
class THistoryBatch {
public:
  explicit THistoryBatch(int& depth, bool& pending, TCustomDAdive& chart)
      : depth_(depth), pending_(pending), chart_(chart)
  {
    ++depth_;
  }
  ~THistoryBatch()
  {
    if (--depth_ == 0 && pending_) {
      pending_ = false;
      chart_.RecordZoomHistory();
    }
  }
  THistoryBatch(const THistoryBatch&) = delete;
  THistoryBatch& operator=(const THistoryBatch&) = delete;

private:
  int& depth_;
  bool& pending_;
  TCustomDAdive& chart_;
};

// The rectangle with corners (x1, y1) and (x2, y2), in either order.
inline TRect Ordered(int x1, int y1, int x2, int y2)
{
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// FillRect of a whole bitmap with its canvas's brush, by rows where the
// bitmap allows it.
void FillBitmap(TBitmap& bitmap);

// The data area drawn on a canvas at an offset: its clip, and the brush
// origin that keeps hatching where the data area's own bitmap has it; both
// lifted when the drawing ends, by a throw too.
class TDataAreaScope {
public:
  TDataAreaScope(TCanvas& canvas, const TRect& clip, const TPoint& origin) : canvas_(canvas)
  {
    canvas.SetClipRect(clip);
    SetBrushOrigin(canvas, origin);
  }
  ~TDataAreaScope()
  {
    SetBrushOrigin(canvas_, {0, 0});
    canvas_.ResetClip();
  }
  TDataAreaScope(const TDataAreaScope&) = delete;
  TDataAreaScope& operator=(const TDataAreaScope&) = delete;

private:
  TCanvas& canvas_;
};

}  // namespace vrk

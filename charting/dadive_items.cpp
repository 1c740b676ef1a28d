/*
 * Stores the chart's drawing items and provides the calls that add, remove and search them. Large
 * item blocks come from TakeItemBlock and go back through GiveItemBlock, which keep freed blocks
 * of 64 KiB or more, up to kItemPoolBytes in total, in a process-wide pool keyed by exact size.
 * TDAdiveItems::drop_front removes items from the front while keeping runs, cold entries and the
 * summary consistent. The add and draw calls build an item from the chart's current colour, layer,
 * class, pen and tag, and pass it to Append or to the point fast path. PropagateItems then points
 * the owner, its sharers and this chart's sharers at this list.
 */
#include "charting/dadive.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/univconst.h"
#include "base/vrkcolors.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include "charting/dadive_p.h"

namespace vrk {

namespace {

std::string FirstCharacters(const std::string& text, int count)
{
  // Counts UTF-8 code points, not bytes. Each step takes one lead byte plus any continuation bytes
  // (10xxxxxx), so "héllo" with a count of 2 gives "hé", which is 3 bytes.
  std::size_t pos = 0;
  for (int n = 0; n < count && pos < text.size(); ++n) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
      ++pos;
  }
  return text.substr(0, pos);
}

// Blocks from this size on are pooled; from kHugePage on they are aligned
// to it, so that the system can back them with huge pages.
constexpr std::size_t kPooledFrom = std::size_t{64} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct TItemPool {
  std::mutex lock;
  std::multimap<std::size_t, void*> blocks;
  std::size_t bytes = 0;
};

// Never destroyed: charts of static lifetime give their blocks back late.
TItemPool& ItemPool()
{
  static TItemPool* pool = new TItemPool;
  return *pool;
}

}  // namespace

void* TakeItemBlock(std::size_t bytes)
{
  // The pool is searched for an exact size only, so a 128 KiB request never takes a 256 KiB block.
  if (bytes >= kPooledFrom) {
    TItemPool& pool = ItemPool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    const auto it = pool.blocks.find(bytes);
    if (it != pool.blocks.end()) {
      void* block = it->second;
      pool.blocks.erase(it);
      pool.bytes -= bytes;
      return block;
    }
  }
  void* block = nullptr;
  // aligned_alloc needs the size to be a multiple of the alignment, hence the checks with %. Only
  // whole multiples of 2 MiB get huge-page alignment.
  if (bytes >= kHugePage && bytes % kHugePage == 0) {
    block = std::aligned_alloc(kHugePage, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // madvise is only a hint, and its result is ignored.
    if (block != nullptr)
      madvise(block, bytes, MADV_HUGEPAGE);
#endif
  } else if (bytes % 64 == 0) {
    block = std::aligned_alloc(64, bytes);  // a value of a cache line's size stays within one
  } else {
    block = std::malloc(bytes);
  }
  // Each allocator reports failure as null. This turns it into bad_alloc, which Append and
  // AppendPointSlow report as EOutOfMemory.
  if (block == nullptr)
    throw std::bad_alloc();
  return block;
}

void GiveItemBlock(void* block, std::size_t bytes)
{
  if (bytes >= kPooledFrom) {
    TItemPool& pool = ItemPool();
    const std::lock_guard<std::mutex> guard(pool.lock);
    // Blocks under 64 KiB, and any block that would push the pool past kItemPoolBytes, are freed
    // at once.
    if (pool.bytes + bytes <= kItemPoolBytes) {
      pool.blocks.emplace(bytes, block);
      pool.bytes += bytes;
      return;
    }
  }
  std::free(block);
}

std::size_t PooledItemBytes()
{
  TItemPool& pool = ItemPool();
  const std::lock_guard<std::mutex> guard(pool.lock);
  return pool.bytes;
}

void TDAdiveItems::drop_front(std::size_t n)
{
  // n is clamped to the size, so asking to drop more items than exist empties the list.
  n = std::min(n, size());
  if (n == 0)
    return;
  // r counts the runs removed whole: every run before the one that holds the first kept item, or
  // all runs when nothing is kept.
  const std::size_t r = n < size() ? runOf(n) : runs.size();
  xy.drop_front(n);
  mark.drop_front(n);
  const auto gone = static_cast<std::ptrdiff_t>(r);
  runs.erase(runs.begin(), runs.begin() + gone);
  runAttr.erase(runAttr.begin(), runAttr.begin() + gone);
  runSorted.erase(runSorted.begin(), runSorted.begin() + gone);
  for (std::size_t& start : runs)
    start = start > n ? start - n : 0;
  // Cold entries are sorted by index. Those below n go, and the rest are renumbered, so with n =
  // 10 an entry at 12 becomes 2.
  const auto firstKept = std::lower_bound(cold.begin(), cold.end(), n,
                                          [](const auto& entry, std::size_t index) { return entry.first < index; });
  cold.erase(cold.begin(), firstKept);
  for (auto& entry : cold)
    entry.first -= n;
  // A draw-to at the front would draw from a point that was dropped, so it becomes a move-to with
  // no fill. If its run holds only that item, the run's attribute is replaced. Otherwise a
  // one-item run is split off in front, and the old run now starts at 1.
  if (size() > 0 && runAttr.front().Kind == 3) {
    TDAdiveAttr move = runAttr.front();
    move.Kind = 8;
    move.FillColor = 0;
    if (runEnd(0) == 1) {
      runAttr.front() = move;
    } else {
      runs.insert(runs.begin() + 1, 1);
      runAttr.insert(runAttr.begin(), move);
      runSorted.insert(runSorted.begin(), 1);
    }
  }
  // Moving the rest down once as many were dropped as are kept costs a
  // constant per dropped item, and keeps the blocks in use bounded.
  if (xy.dropped() >= std::max<std::size_t>(size(), 4096)) {
    // By whole buckets of the summary, which then moves along instead of
    // being built again from every item; the few dropped ones left over go
    // at the next compaction.
    const std::size_t by = xy.dropped() / TDAdiveSummary::kFan * TDAdiveSummary::kFan;
    xy.compact(by);
    mark.compact(by);
    if (summary.valid)
      summary.shiftDown(by, xy.dropped() + size());
    // A run that was sorted still is; one that was not may be now.
    for (std::size_t k = 0; k < runs.size(); ++k) {
      if (runSorted[k])
        continue;
      // X1 == X1 fails only for NaN, so a run that starts with NaN stays unsorted.
      bool sorted = xy[runs[k]].X1 == xy[runs[k]].X1;
      for (std::size_t i = runs[k] + 1; sorted && i < runEnd(k); ++i)
        sorted = xy[i].X1 >= xy[i - 1].X1;
      runSorted[k] = sorted;
    }
  }
}

// ---- Item list -------------------------------------------------------------------------

void TCustomDAdive::SetAllocSize(int value)
{
  // Values outside 1 to 1,000,000 are ignored without an error.
  if (value >= 1 && value <= 1000000)
    allocSize_ = value;
}

int TCustomDAdive::NumItems() const
{
  ItemsNeeded();
  return static_cast<int>(items_->size());
}
int TCustomDAdive::ItemCapacity() const { return items_->capacity; }

bool TCustomDAdive::SortedX() const
{
  ItemsNeeded();
  return items_->sortedX();
}

void TCustomDAdive::SetClassDefault(std::uint8_t value)
{
  // 255 cannot become the default class; FindNearestItem treats 255 as any class.
  if (value != 255)
    classDefault_ = value;
}

TDAdiveItem TCustomDAdive::NewItem(std::uint8_t kind) const
{
  TDAdiveItem item;
  item.Kind = kind;
  item.Layer = currentLayer_;
  item.ClassNo = classDefault_;
  item.Color = dataColor_;
  item.PenStyle = penStyle_;
  item.Tag = itemTag_;
  item.LineWidth = lineWidth_;
  return item;
}

void TCustomDAdive::Append(const TDAdiveItem& item)
{
  TDAdiveItems& list = *items_;
  try {
    // capacity grows in steps of allocSize_. With allocSize_ at 1000, adding the 1001st item
    // raises it from 1000 to 2000.
    if (static_cast<int>(list.size()) >= list.capacity)
      list.capacity += allocSize_;
    list.push_back(item);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Component \"" + Name() + "\": not enough memory");
  }
  // The kept limit is applied after every append, before the other charts see the list.
  if (kept_)
    ApplyKept();
  PropagateItems();
}

// A one-point item as NewPointItem makes it, with the given fill colour,
// without building the whole item: programs add their points one by one.
// The common case, a point of the current run into room the blocks have,
// no limit to apply and nobody sharing the list, stays a small leaf; the
// rest goes the long way.
void TCustomDAdive::AppendPoint(std::uint8_t kind, double x, double y, TColor fill)
{
  TDAdiveItems& list = *items_;
  // The fast path needs no tag (TDAdiveAttr holds none), no kept limit, no shared list and room
  // within capacity. push_point_in_place may still refuse, in which case the slow path takes over.
  if (itemTag_ == 0 && !kept_ && owner_ == nullptr && sharers_.empty() &&
      static_cast<int>(list.size()) < list.capacity) {
    const TDAdiveAttr a{dataColor_, fill, lineWidth_, kind, classDefault_, static_cast<std::uint8_t>(currentLayer_),
                        static_cast<std::uint8_t>(penStyle_)};
    if (list.push_point_in_place(a, {x, y}))
      return;
  }
  AppendPointSlow(kind, x, y, fill);
}

void TCustomDAdive::AppendPointSlow(std::uint8_t kind, double x, double y, TColor fill)
{
  // A tagged point needs a full item, which goes through Append.
  if (itemTag_ != 0) {
    TDAdiveItem item = NewPointItem(kind, x, y);
    item.FillColor = fill;
    Append(item);
    return;
  }
  TDAdiveItems& list = *items_;
  const TDAdiveAttr a{dataColor_, fill, lineWidth_, kind, classDefault_, static_cast<std::uint8_t>(currentLayer_),
                      static_cast<std::uint8_t>(penStyle_)};
  if (static_cast<int>(list.size()) >= list.capacity)
    list.capacity += allocSize_;
  try {
    // When the point does not fit in place, it is pushed as a new entry with tag 0.
    if (!list.push_point_in_place(a, {x, y}))
      list.push_back(a, {x, y}, 0);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Component \"" + Name() + "\": not enough memory");
  }
  if (kept_)
    ApplyKept();
  // Unlike Append, this path propagates only when the list is actually shared.
  if (owner_ != nullptr || !sharers_.empty())
    PropagateItems();
}

// The whole group refers to the list of the chart that changed it.
void TCustomDAdive::PropagateItems()
{
  if (owner_ != nullptr) {
    owner_->items_ = items_;
    for (TCustomDAdive* sharer : owner_->sharers_)
      sharer->items_ = items_;
  }
  for (TCustomDAdive* sharer : sharers_)
    sharer->items_ = items_;
}

TDAdiveItem TCustomDAdive::NewPointItem(std::uint8_t kind, double x, double y) const
{
  TDAdiveItem item = NewItem(kind);
  item.X1 = x;
  item.Y1 = y;
  return item;
}

// Lines, boxes, ellipses, bars and arrows: two points and the current fill colour.
TDAdiveItem TCustomDAdive::NewTwoPointItem(std::uint8_t kind, double x1, double y1, double x2,
                                           double y2) const
{
  TDAdiveItem item = NewPointItem(kind, x1, y1);
  item.X2 = x2;
  item.Y2 = y2;
  item.FillColor = fillColor_;
  return item;
}

// A move-to carries fill colour 0, like the move-tos that drop_front makes.
void TCustomDAdive::MoveTo(double x, double y) { AppendPoint(8, x, y, 0); }

void TCustomDAdive::DrawTo(double x, double y) { AppendPoint(3, x, y, fillColor_); }

void TCustomDAdive::AddLine(double x1, double y1, double x2, double y2)
{
  Append(NewTwoPointItem(2, x1, y1, x2, y2));
}

void TCustomDAdive::AddRectangle(double x1, double y1, double x2, double y2)
{
  TDAdiveItem item = NewTwoPointItem(4, x1, y1, x2, y2);
  item.Transparent = transparentItems_;
  Append(item);
}

void TCustomDAdive::AddEllipse(double xc, double yc, double rx, double ry)
{
  TDAdiveItem item = NewTwoPointItem(9, xc, yc, rx, ry);
  item.Transparent = transparentItems_;
  Append(item);
}

void TCustomDAdive::AddMark(double x, double y, std::uint8_t mark)
{
  TDAdiveItem item = NewPointItem(1, x, y);
  item.Mark = mark;
  Append(item);
}

void TCustomDAdive::AddText(double x, double y, int size, const std::string& text)
{
  TDAdiveItem item = NewPointItem(7, x, y);
  item.KindValue = size;
  // Keeps at most 15 characters, counted as code points, not bytes.
  item.Text = FirstCharacters(text, 15);
  Append(item);
}

void TCustomDAdive::AddFramedRect(double x1, double y1, double x2, double y2, TFrameStyle style,
                                  TColor colorDark, TColor colorLight)
{
  TDAdiveItem item = NewTwoPointItem(5, x1, y1, x2, y2);
  item.FrameStyle = style;
  item.FrameColorDark = colorDark;
  item.FrameColorLight = colorLight;
  Append(item);
}

void TCustomDAdive::AddBar3D(double x1, double y1, double x2, double y2, int angle, int depth)
{
  TDAdiveItem item = NewTwoPointItem(6, x1, y1, x2, y2);
  item.KindValue = angle;
  item.KindValue2 = depth;
  Append(item);
}

void TCustomDAdive::MoveRel(int dx, int dy)
{
  // Relative moves and draws store pixel offsets in X1 and Y1 instead of world coordinates.
  Append(NewPointItem(12, dx, dy));
}

void TCustomDAdive::DrawRel(int dx, int dy)
{
  TDAdiveItem item = NewPointItem(13, dx, dy);
  item.FillColor = fillColor_;
  Append(item);
}

void TCustomDAdive::AddArrow(double x1, double y1, double x2, double y2, int headLength, bool openHead)
{
  TDAdiveItem item = NewTwoPointItem(14, x1, y1, x2, y2);
  item.KindValue = headLength;
  item.Transparent = openHead;
  Append(item);
}

void TCustomDAdive::ClearItems()
{
  // The data bitmap's background is repainted before the items are released.
  DrawBackground(*dataBmp_->Canvas(), 0, 0);
  items_->release();
  PropagateItems();
}

void TCustomDAdive::RemoveLastItem()
{
  TDAdiveItems& list = *items_;
  if (list.size() == 0)
    return;
  list.pop_back();
  // A list emptied this way is released, as ClearItems does.
  if (list.size() == 0)
    list.release();
  PropagateItems();
}

int TCustomDAdive::RemoveItemsOfClass(std::uint8_t classNo)
{
  TDAdiveItems& list = *items_;
  const std::size_t before = list.size();
  // filter keeps the items whose class differs; the returned count is the difference in size.
  list.filter([&](std::size_t i) { return list.attrAt(i).ClassNo != classNo; });
  const int removed = static_cast<int>(before - list.size());
  PropagateItems();
  return removed;
}

void TCustomDAdive::GetItem(int index, TDAdiveItem& item) const
{
  ItemsNeeded();
  // Any index outside 0 to NumItems() - 1 throws instead of reading.
  if (index < 0 || index >= NumItems())
    throw EVRKDAdiveError("Component \"" + Name() + "\": invalid index into item list");
  item = (*items_)[static_cast<std::size_t>(index)];
}

std::uint8_t TCustomDAdive::LastItemKind() const
{
  ItemsNeeded();
  // The last run's attribute belongs to the last item; an empty list gives 0.
  return items_->size() == 0 ? 0 : items_->runAttr.back().Kind;
}

int TCustomDAdive::FindNearestItem(double x, double y, std::uint8_t kind, std::uint8_t classNo, double& dist)
{
  ItemsNeeded();
  double best = static_cast<double>(uc_MaxDouble);
  // Starts from the largest distance, so when no item matches, the result is -1 with a huge dist.
  // A kind of 0 always gives that result.
  dist = std::sqrt(best);
  if (kind == 0)
    return -1;
  int px = 0;
  int py = 0;
  WorldToScreen(currentLayer_, x, y, px, py);
  int found = -1;
  const TDAdiveItems& list = *items_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TDAdiveAttr& it = list.attrAt(i);
    // Kind 10 matches every item, kind 11 every item but move-tos (8), and any other kind only
    // itself. Only the first point counts, measured in screen pixels on the current layer.
    const bool kindMatches = kind == 10 || (kind == 11 ? it.Kind != 8 : it.Kind == kind);
    if (!kindMatches || (classNo != 255 && it.ClassNo != classNo))
      continue;
    int ix = 0;
    int iy = 0;
    WorldToScreen(currentLayer_, list.xy[i].X1, list.xy[i].Y1, ix, iy);
    const double ddx = static_cast<double>(ix) - px;
    const double ddy = static_cast<double>(iy) - py;
    const double d2 = ddx * ddx + ddy * ddy;
    if (d2 < best) {
      best = d2;
      found = static_cast<int>(i);
    }
  }
  // Squared distances are compared, and the square root is taken once at the end. An offset of 3
  // by 4 pixels gives 5.
  dist = std::sqrt(best);
  return found;
}


}  // namespace vrk

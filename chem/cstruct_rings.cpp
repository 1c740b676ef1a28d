// Ring perception: the ring count, the shortest rings through an atom, a set
// of smallest rings built from them, and the attribute bits of every atom.

#include <algorithm>
#include <vector>

#include "chem/cstruct.h"

namespace vrk {

int TCTab::CountFragments() const
{
  std::vector<bool> seen(static_cast<std::size_t>(nAtoms_) + 1);
  std::vector<int> stack;
  int fragments = 0;
  for (int start = 1; start <= nAtoms_; ++start) {
    if (seen[start])
      continue;
    ++fragments;
    seen[start] = true;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int a = stack.back();
      stack.pop_back();
      for (int k = 1; k <= kMaxConn; ++k) {
        const int b = atoms_[a].ConnTo[k];
        if (b >= 1 && b <= nAtoms_ && !seen[b]) {
          seen[b] = true;
          stack.push_back(b);
        }
      }
    }
  }
  return fragments;
}

int TCTab::RingsInMolecule() const
{
  int ends = 0;
  for (int a = 1; a <= nAtoms_; ++a)
    ends += GetNBonds(a);
  return ends / 2 - nAtoms_ + CountFragments();
}

bool TCTab::RingInRingList(const RingType& ring, const RingListType& list)
{
  const int n = std::min<int>(ring.Count, kMaxRingSize);
  for (int r = 1; r <= list.Count && r <= kMaxRings; ++r) {
    const RingType& candidate = list.Rings[r];
    const auto first = candidate.Atoms.begin() + 1;
    const auto last = first + std::min<int>(candidate.Count, kMaxRingSize);
    bool all = true;
    for (int i = 1; all && i <= n; ++i)
      all = std::find(first, last, ring.Atoms[i]) != last;
    if (all)
      return true;
  }
  return false;
}

void TCTab::ShortestRingsFrom(int previous, int current, int start, std::array<std::uint16_t, kMaxRingSize + 1>& path,
                              int& pathLength, int& best, RingListType& list)
{
  path[++pathLength] = static_cast<std::uint16_t>(current);
  bool closes = false;
  for (int k = 1; k <= kMaxConn; ++k) {
    const int b = atoms_[current].ConnTo[k];
    if (b == 0)
      break;
    if (b == start && start != previous) {
      closes = true;
      break;
    }
    if (b != previous && b <= nAtoms_ && atoms_[b].AtFlag == 0 && pathLength <= best &&
        pathLength < kMaxRingSize) {
      atoms_[current].AtFlag = 1;
      ShortestRingsFrom(current, b, start, path, pathLength, best, list);
    }
  }
  if (closes) {
    RingType ring;
    ring.Count = static_cast<std::uint8_t>(pathLength);
    for (int i = 1; i <= pathLength; ++i)
      ring.Atoms[i] = path[i];
    if (pathLength < best) {
      list.Count = 1;
      list.Rings[1] = ring;
      best = pathLength;
    } else if (pathLength == best && list.Count < kMaxRings && !RingInRingList(ring, list)) {
      list.Rings[++list.Count] = ring;
    }
  }
  atoms_[current].AtFlag = 0;
  --pathLength;
}

// The length of the shortest ring through start, 0 for none: a search in
// breadth that labels every atom with the neighbour of start it was reached
// through; two atoms of different labels bonded close a ring.
int TCTab::ShortestRingLength(int start) const
{
  thread_local std::vector<int> dist, branch, queue;
  dist.assign(static_cast<std::size_t>(nAtoms_) + 1, -1);
  branch.assign(static_cast<std::size_t>(nAtoms_) + 1, 0);
  queue.clear();
  dist[start] = 0;
  for (int k = 1; k <= kMaxConn; ++k)
    if (const int b = atoms_[start].ConnTo[k]; b >= 1 && b <= nAtoms_ && dist[b] < 0) {
      dist[b] = 1;
      branch[b] = b;
      queue.push_back(b);
    }
  int best = 0;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int u = queue[head];
    if (best != 0 && 2 * dist[u] + 1 >= best)
      break;  // no later atom closes a shorter ring
    for (int k = 1; k <= kMaxConn; ++k) {
      const int v = atoms_[u].ConnTo[k];
      if (v < 1 || v > nAtoms_ || v == start)
        continue;
      if (dist[v] < 0) {
        dist[v] = dist[u] + 1;
        branch[v] = branch[u];
        queue.push_back(v);
      } else if (branch[v] != branch[u]) {
        const int length = dist[u] + dist[v] + 1;
        if (best == 0 || length < best)
          best = length;
      }
    }
  }
  return best;
}

int TCTab::FindShortestRings(int atom, RingListType& list)
{
  list.Count = 0;
  if (atom < 1 || atom > nAtoms_)
    return 0;
  for (int a = 1; a <= nAtoms_; ++a)
    atoms_[a].AtFlag = 0;
  // The search in depth only keeps rings of the shortest length: knowing it
  // first keeps it from walking every longer path of a large ring system.
  const int shortest = GetNBonds(atom) < 2 ? 0 : ShortestRingLength(atom);
  if (shortest == 0 || shortest > kMaxRingSize)
    return 0;
  std::array<std::uint16_t, kMaxRingSize + 1> path{};
  int pathLength = 0;
  int best = shortest;
  ShortestRingsFrom(0, atom, atom, path, pathLength, best, list);
  return list.Count;
}

namespace {

// Atoms with a bond that is no bridge, that is atoms on a ring: a search in
// depth with low-link numbers, kept on a stack of its own so that a long
// chain cannot exhaust the call stack.
template <class TNeighbour>
std::vector<bool> AtomsOnRings(int n, TNeighbour neighbour)
{
  std::vector<int> order(static_cast<std::size_t>(n) + 1), low(static_cast<std::size_t>(n) + 1);
  std::vector<bool> onRing(static_cast<std::size_t>(n) + 1);
  struct TFrame {
    int atom, parent, k;
  };
  std::vector<TFrame> stack;
  int counter = 0;
  for (int start = 1; start <= n; ++start) {
    if (order[start] != 0)
      continue;
    order[start] = low[start] = ++counter;
    stack.push_back({start, 0, 1});
    while (!stack.empty()) {
      TFrame& f = stack.back();
      if (f.k <= kMaxConn) {
        const int a = f.atom, b = neighbour(a, f.k++);
        if (b < 1 || b > n || b == f.parent)
          continue;
        if (order[b] == 0) {
          order[b] = low[b] = ++counter;
          stack.push_back({b, a, 1});
        } else {
          low[a] = std::min(low[a], order[b]);
        }
        continue;
      }
      const int a = f.atom, parent = f.parent;
      stack.pop_back();
      if (parent == 0)
        continue;
      low[parent] = std::min(low[parent], low[a]);
      if (low[a] <= order[parent])
        onRing[a] = onRing[parent] = true;  // the bond parent-a lies on a ring
    }
  }
  return onRing;
}

}  // namespace

int TCTab::FindSSSR(RingListType& list)
{
  list.Count = 0;
  // An atom on no ring has no shortest ring to look for.
  std::vector<bool> done = AtomsOnRings(nAtoms_, [this](int a, int k) { return static_cast<int>(atoms_[a].ConnTo[k]); });
  done.flip();
  RingListType through;
  for (int a = 1; a <= nAtoms_; ++a) {
    if (done[a])
      continue;
    FindShortestRings(a, through);
    for (int r = 1; r <= through.Count; ++r) {
      const RingType& ring = through.Rings[r];
      if (list.Count >= kMaxRings || RingInRingList(ring, list))
        continue;
      list.Rings[++list.Count] = ring;
      // Atoms of two bonds belong to no further ring.
      for (int i = 1; i <= ring.Count; ++i)
        if (GetNBonds(ring.Atoms[i]) <= 2)
          done[ring.Atoms[i]] = true;
    }
  }
  return list.Count;
}

int TCTab::CalcAttributes()
{
  for (CTElem& e : atoms_)
    e.Attrib = 0;
  RingListType rings;
  const int count = FindSSSR(rings);
  for (int r = 1; r <= count; ++r) {
    const RingType& ring = rings.Rings[r];
    const std::uint8_t code = ring.Count == 5   ? kAttrRing | kAttrRing5
                              : ring.Count == 6 ? kAttrRing | kAttrRing6
                                                : kAttrRing | kAttrOtherRing;
    for (int i = 1; i <= ring.Count; ++i) {
      std::uint8_t& attrib = atoms_[ring.Atoms[i]].Attrib;
      if (attrib & (kAttrRing | kAttrOtherRing | kAttrRing5 | kAttrRing6))
        attrib |= code | kAttrMultiRing;
      else
        attrib |= code;
    }
  }
  for (int a = 1; a <= nAtoms_; ++a) {
    CTElem& e = atoms_[a];
    if (e.Attrib == 0)
      e.Attrib = GetNBonds(a) == 1 ? kAttrChain | kAttrEnd : kAttrChain;
    if (GetNBonds(a) > 2)
      e.Attrib |= kAttrBranch;
  }
  return count;
}

}  // namespace vrk

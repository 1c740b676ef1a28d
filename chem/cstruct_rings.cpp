// Ring perception: the ring count, the shortest rings through an atom, a
// minimum cycle basis as the smallest set of smallest rings, and the attribute
// bits of every atom.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "chem/cstruct.h"
#include "platform/sysutils.h"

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
  const int n = std::min<int>(ring.Count, static_cast<int>(ring.Atoms.size()) - 1);
  for (int r = 1; r <= list.Count && r < static_cast<int>(list.Rings.size()); ++r) {
    const RingType& candidate = list.Rings[r];
    const auto first = candidate.Atoms.begin() + 1;
    const auto last = first + std::min<int>(candidate.Count, static_cast<int>(candidate.Atoms.size()) - 1);
    bool all = true;
    for (int i = 1; all && i <= n; ++i)
      all = std::find(first, last, ring.Atoms[i]) != last;
    if (all)
      return true;
  }
  return false;
}

namespace {

// Every atom's distinct neighbours in ascending order, whichever side lists
// the bond (a damaged table may list it on one side only); atoms 1..n.
struct TGraph {
  int n = 0;
  std::vector<int> first;  // neighbours of a: next[first[a]..first[a + 1])
  std::vector<int> next;
  int Degree(int a) const { return first[a + 1] - first[a]; }
};

TGraph GraphOf(int n, const std::vector<CTElem>& atoms)
{
  thread_local std::vector<std::pair<int, int>> pairs;
  pairs.clear();
  for (int a = 1; a <= n; ++a)
    for (int k = 1; k <= kMaxConn; ++k)
      if (const int b = atoms[a].ConnTo[k]; b >= 1 && b <= n && b != a) {
        pairs.emplace_back(a, b);
        pairs.emplace_back(b, a);
      }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  TGraph g;
  g.n = n;
  g.first.assign(static_cast<std::size_t>(n) + 2, 0);
  g.next.reserve(pairs.size());
  std::size_t i = 0;
  for (int a = 1; a <= n + 1; ++a) {
    g.first[a] = static_cast<int>(g.next.size());
    for (; i < pairs.size() && pairs[i].first == a; ++i)
      g.next.push_back(pairs[i].second);
  }
  return g;
}

// For each atom, the component of the bonds that are no bridge it belongs to
// (0: on no ring), by low-link numbers in a search in depth kept on a stack
// of its own so that a long chain cannot exhaust the call stack.
int RingSystems(const TGraph& g, std::vector<int>& system)
{
  const std::size_t size = static_cast<std::size_t>(g.n) + 1;
  std::vector<int> order(size), low(size), parent(size);
  std::vector<bool> bridgeToParent(size);
  struct TFrame {
    int atom, i;
  };
  std::vector<TFrame> stack;
  int counter = 0;
  for (int start = 1; start <= g.n; ++start) {
    if (order[start] != 0)
      continue;
    order[start] = low[start] = ++counter;
    stack.push_back({start, g.first[start]});
    while (!stack.empty()) {
      TFrame& f = stack.back();
      const int a = f.atom;
      if (f.i < g.first[a + 1]) {
        const int b = g.next[f.i++];
        if (b == parent[a])
          continue;
        if (order[b] == 0) {
          order[b] = low[b] = ++counter;
          parent[b] = a;
          stack.push_back({b, g.first[b]});
        } else {
          low[a] = std::min(low[a], order[b]);
        }
        continue;
      }
      stack.pop_back();
      if (const int p = parent[a]; p != 0) {
        low[p] = std::min(low[p], low[a]);
        bridgeToParent[a] = low[a] > order[p];
      }
    }
  }
  auto bridge = [&](int a, int b) {
    return (parent[b] == a && bridgeToParent[b]) || (parent[a] == b && bridgeToParent[a]);
  };
  system.assign(size, 0);
  int systems = 0;
  std::vector<int> todo;
  for (int start = 1; start <= g.n; ++start) {
    if (system[start] != 0)
      continue;
    bool onRing = false;
    for (int i = g.first[start]; i < g.first[start + 1] && !onRing; ++i)
      onRing = !bridge(start, g.next[i]);
    if (!onRing)
      continue;
    system[start] = ++systems;
    todo.assign(1, start);
    while (!todo.empty()) {
      const int a = todo.back();
      todo.pop_back();
      for (int i = g.first[a]; i < g.first[a + 1]; ++i)
        if (const int b = g.next[i]; system[b] == 0 && !bridge(a, b)) {
          system[b] = systems;
          todo.push_back(b);
        }
    }
  }
  return systems;
}

[[noreturn]] void RingSearchTooLarge(int atoms, int bonds)
{
  throw EOutOfMemory("Ring search: a ring system of " + std::to_string(atoms) + " atoms and " +
                     std::to_string(bonds) + " bonds needs more than " +
                     std::to_string(kMaxRingSearchBytes >> 20) + " MiB; its rings are not searched");
}

// A minimum cycle basis of one ring system. The candidates are the ring
// prototypes of each atom r (rings of shortest paths whose atoms rank below
// r, closed at an atom or a bond), a set known to hold a minimum basis; taken
// shortest first, a candidate is kept when elimination over GF(2) on its bond
// set finds it independent of those kept, until there are bonds - atoms + 1.
// A candidate is noted by its ends only and its path laid out from the
// search of its atom r again when its turn comes: most never get one.
class TBasisSearch {
public:
  explicit TBasisSearch(const TGraph& g) : g_(g), local_(static_cast<std::size_t>(g.n) + 1, -1) {}
  // The rings of one system, its atoms in ascending order, appended to rings.
  void Run(const std::vector<int>& atoms, std::vector<RingType>& rings);

private:
  // r .. p, then y (-1 for a ring closed at the bond p-q), then q .. the atom after r.
  struct TCandidate {
    int length, r, p, y, q;
  };
  void Index();
  // The search in breadth from r, its paths through atoms that rank below
  // r; with note, each ring closing in it becomes a candidate.
  void SearchFrom(int r, bool note);
  void Note(int length, int r, int p, int y, int q);
  void LayOut(const TCandidate& c);

  const TGraph& g_;
  std::vector<int> local_;  // atom number -> 0-based index in atoms_, -1 outside
  std::vector<int> atoms_;  // the system's atoms, ascending
  std::vector<int> adjFirst_, adjNext_, adjBond_;
  std::vector<int> rank_;
  int bonds_ = 0;
  std::vector<int> dist_, parent_, branch_, seen_, queue_, before_;
  int stamp_ = 0, searched_ = -1;
  int depth_ = 0;    // the searches follow atoms up to this distance from r
  int shorter_ = 0;  // rings up to this length were candidates of an earlier round
  std::vector<int> path_, pathBonds_;
  std::vector<TCandidate> candidates_;
};

void TBasisSearch::Index()
{
  const int n = static_cast<int>(atoms_.size());
  for (int i = 0; i < n; ++i)
    local_[atoms_[i]] = i;
  adjFirst_.assign(static_cast<std::size_t>(n) + 1, 0);
  adjNext_.clear();
  adjBond_.clear();
  for (int i = 0; i < n; ++i) {
    adjFirst_[i] = static_cast<int>(adjNext_.size());
    const int a = atoms_[i];
    for (int k = g_.first[a]; k < g_.first[a + 1]; ++k) {
      const int j = local_[g_.next[k]];
      if (j < 0)
        continue;
      adjNext_.push_back(j);
      adjBond_.push_back(-1);
    }
  }
  adjFirst_[n] = static_cast<int>(adjNext_.size());
  // Bond numbers: given from the lower end, looked up from the upper.
  bonds_ = 0;
  for (int i = 0; i < n; ++i)
    for (int k = adjFirst_[i]; k < adjFirst_[i + 1]; ++k) {
      const int j = adjNext_[k];
      if (j > i) {
        adjBond_[k] = bonds_++;
        continue;
      }
      for (int m = adjFirst_[j]; m < adjFirst_[j + 1]; ++m)
        if (adjNext_[m] == i)
          adjBond_[k] = adjBond_[m];
    }
  // Atoms of few bonds rank low, so that most rings are found from an atom of many.
  std::vector<int> byRank(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    byRank[i] = i;
  std::stable_sort(byRank.begin(), byRank.end(), [&](int p, int q) {
    return adjFirst_[p + 1] - adjFirst_[p] < adjFirst_[q + 1] - adjFirst_[q];
  });
  rank_.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i)
    rank_[byRank[i]] = i;
}

void TBasisSearch::Note(int length, int r, int p, int y, int q)
{
  candidates_.push_back({length, r, p, y, q});
  if (candidates_.size() * sizeof(TCandidate) > kMaxRingSearchBytes)
    RingSearchTooLarge(static_cast<int>(atoms_.size()), bonds_);
}

void TBasisSearch::SearchFrom(int r, bool note)
{
  searched_ = r;
  ++stamp_;
  queue_.clear();
  seen_[r] = stamp_;
  dist_[r] = 0;
  parent_[r] = -1;
  branch_[r] = -1;
  queue_.push_back(r);
  // Distances over the whole system; an atom below r takes part when a
  // shortest path reaches it through atoms below r only (its parent the
  // first such neighbour, -2 for none), so that every path of a candidate
  // is a shortest path of the system.
  for (std::size_t head = 0; head < queue_.size(); ++head) {
    const int y = queue_[head];
    if (y != r) {
      parent_[y] = -2;
      if (rank_[y] < rank_[r])
        for (int m = adjFirst_[y]; m < adjFirst_[y + 1] && parent_[y] == -2; ++m)
          if (const int z = adjNext_[m]; seen_[z] == stamp_ && dist_[z] + 1 == dist_[y] && parent_[z] != -2) {
            parent_[y] = z;
            branch_[y] = z == r ? y : branch_[z];
          }
    }
    if (dist_[y] == depth_)
      continue;  // found, not followed: rings through it are longer than this round's
    for (int m = adjFirst_[y]; m < adjFirst_[y + 1]; ++m)
      if (const int z = adjNext_[m]; seen_[z] != stamp_) {
        seen_[z] = stamp_;
        dist_[z] = dist_[y] + 1;
        queue_.push_back(z);
      }
  }
  if (!note)
    return;
  std::vector<int>& before = before_;
  for (std::size_t head = 1; head < queue_.size(); ++head) {
    const int y = queue_[head];
    if (parent_[y] == -2 || dist_[y] > depth_ || 2 * dist_[y] + 1 <= shorter_)
      continue;
    before.clear();
    for (int m = adjFirst_[y]; m < adjFirst_[y + 1]; ++m) {
      const int z = adjNext_[m];
      if (seen_[z] != stamp_ || parent_[z] == -2)
        continue;
      if (dist_[z] + 1 == dist_[y])
        before.push_back(z);
      else if (dist_[z] == dist_[y] && rank_[z] < rank_[y] && branch_[z] != branch_[y])
        Note(2 * dist_[y] + 1, r, y, -1, z);  // closed at the bond y-z
    }
    // Closed at y: two of its predecessors on different branches.
    if (2 * dist_[y] <= shorter_)
      continue;
    for (std::size_t i = 0; i < before.size(); ++i)
      for (std::size_t j = i + 1; j < before.size(); ++j)
        if (branch_[before[i]] != branch_[before[j]])
          Note(2 * dist_[y], r, before[i], y, before[j]);
  }
}

void TBasisSearch::LayOut(const TCandidate& c)
{
  if (searched_ != c.r)
    SearchFrom(c.r, false);
  path_.clear();
  for (int v = c.p; v >= 0; v = parent_[v])
    path_.push_back(v);
  std::reverse(path_.begin(), path_.end());
  if (c.y >= 0)
    path_.push_back(c.y);
  for (int v = c.q; v != c.r; v = parent_[v])
    path_.push_back(v);
  const std::size_t n = path_.size();
  pathBonds_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int u = path_[i], v = i + 1 < n ? path_[i + 1] : c.r;
    for (int m = adjFirst_[u]; m < adjFirst_[u + 1]; ++m)
      if (adjNext_[m] == v)
        pathBonds_[i] = adjBond_[m];
  }
}

void TBasisSearch::Run(const std::vector<int>& atoms, std::vector<RingType>& rings)
{
  for (const int a : atoms_)
    local_[a] = -1;
  atoms_ = atoms;
  candidates_.clear();
  Index();
  const int n = static_cast<int>(atoms_.size());
  const int wanted = bonds_ - n + 1;
  const std::size_t words = (static_cast<std::size_t>(bonds_) + 63) / 64;
  if (wanted <= 0)
    return;
  if (2 * static_cast<std::size_t>(wanted) * words * sizeof(std::uint64_t) > kMaxRingSearchBytes)
    RingSearchTooLarge(n, bonds_);
  for (auto* v : {&dist_, &parent_, &branch_, &seen_})
    v->assign(static_cast<std::size_t>(n), 0);
  stamp_ = 0;
  std::vector<std::uint64_t> basis, row(words);
  std::vector<int> pivotRow(static_cast<std::size_t>(bonds_), -1);
  std::vector<TCandidate> sorted;
  int kept = 0;
  // Rounds of growing depth: a round's searches find every candidate of
  // up to 2 depth + 1 atoms, so that a ring system of small rings never
  // searches far (a fused flake stops after its hexagons).
  shorter_ = 0;
  for (depth_ = 1; kept < wanted; depth_ = std::max(depth_ + 1, depth_ * 3 / 2)) {
    candidates_.clear();
    for (int r = 0; r < n; ++r)
      SearchFrom(r, true);
    // Shortest first, in the order found among rings of one length: by buckets.
    std::vector<int> start(static_cast<std::size_t>(n) + 2, 0);
    for (const TCandidate& c : candidates_)
      ++start[c.length + 1];
    for (int length = 1; length <= n + 1; ++length)
      start[length] += start[length - 1];
    sorted.resize(candidates_.size());
    for (const TCandidate& c : candidates_)
      sorted[start[c.length]++] = c;
    searched_ = -1;
    for (const TCandidate& c : sorted) {
      LayOut(c);
      std::fill(row.begin(), row.end(), 0);
      for (const int b : pathBonds_)
        row[b / 64] ^= std::uint64_t{1} << (b % 64);
      int pivot = -1;
      for (std::size_t w = 0; w < words && pivot < 0; ++w)
        while (row[w] != 0) {
          const int col = static_cast<int>(w * 64) + std::countr_zero(row[w]);
          const int p = pivotRow[col];
          if (p < 0) {
            pivot = col;
            break;
          }
          const std::uint64_t* other = basis.data() + static_cast<std::size_t>(p) * words;
          for (std::size_t v = w; v < words; ++v)
            row[v] ^= other[v];
        }
      if (pivot < 0)
        continue;
      pivotRow[pivot] = kept++;
      basis.insert(basis.end(), row.begin(), row.end());
      RingType ring;
      ring.Atoms.reserve(path_.size() + 1);
      for (const int v : path_)
        ring.Add(atoms_[v]);
      rings.push_back(std::move(ring));
      if (kept == wanted)
        break;
    }
    shorter_ = 2 * depth_ + 1;
    if (depth_ >= n)
      break;  // every ring was a candidate
  }
}

}  // namespace

int TCTab::FindSSSR(RingListType& list)
{
  list.Clear();
  const TGraph g = GraphOf(nAtoms_, atoms_);
  std::vector<int> system;
  const int systems = RingSystems(g, system);
  std::vector<std::vector<int>> members(static_cast<std::size_t>(systems) + 1);
  for (int a = 1; a <= nAtoms_; ++a)
    if (system[a] != 0)
      members[system[a]].push_back(a);
  std::vector<RingType> rings;
  TBasisSearch search(g);
  for (int s = 1; s <= systems; ++s)
    search.Run(members[s], rings);
  std::stable_sort(rings.begin(), rings.end(), [](const RingType& p, const RingType& q) { return p.Count < q.Count; });
  list.Rings.reserve(rings.size() + 1);
  for (RingType& ring : rings)
    list.Add(std::move(ring));
  return list.Count;
}

int TCTab::FindShortestRings(int atom, RingListType& list)
{
  list.Clear();
  if (atom < 1 || atom > nAtoms_)
    return 0;
  for (int a = 1; a <= nAtoms_; ++a)
    atoms_[a].AtFlag = 0;
  const TGraph g = GraphOf(nAtoms_, atoms_);
  if (g.Degree(atom) < 2)
    return 0;
  // Distances from the atom, each labelled with the neighbour of the atom it
  // was reached through: a bond between two labels closes a ring.
  const std::size_t size = static_cast<std::size_t>(nAtoms_) + 1;
  std::vector<int> dist(size, -1), branch(size, 0), queue(1, atom);
  dist[atom] = 0;
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const int u = queue[head];
    for (int i = g.first[u]; i < g.first[u + 1]; ++i)
      if (const int v = g.next[i]; dist[v] < 0) {
        dist[v] = dist[u] + 1;
        branch[v] = u == atom ? v : branch[u];
        queue.push_back(v);
      }
  }
  int shortest = 0;
  for (const int u : queue)
    for (int i = g.first[u]; i < g.first[u + 1]; ++i)
      if (const int v = g.next[i]; u != atom && v != atom && branch[u] != branch[v])
        if (const int length = dist[u] + dist[v] + 1; shortest == 0 || length < shortest)
          shortest = length;
  if (shortest == 0)
    return 0;
  // Every simple path from the atom that can still close within the shortest
  // length: the distances bound the search to rings of that length.
  struct TFrame {
    int atom, i;
  };
  std::vector<TFrame> path{{atom, g.first[atom]}};
  std::vector<bool> onPath(size);
  onPath[atom] = true;
  while (!path.empty()) {
    TFrame& f = path.back();
    if (f.i == g.first[f.atom + 1]) {
      onPath[f.atom] = false;
      path.pop_back();
      continue;
    }
    const int b = g.next[f.i++];
    const int length = static_cast<int>(path.size());
    if (b == atom) {
      if (length == shortest && length >= 3) {
        RingType ring;
        for (const TFrame& p : path)
          ring.Add(p.atom);
        if (!RingInRingList(ring, list))
          list.Add(std::move(ring));
      }
      continue;
    }
    if (onPath[b] || length + dist[b] > shortest)
      continue;
    onPath[b] = true;
    path.push_back({b, g.first[b]});
  }
  return list.Count;
}

int TCTab::CalcAttributes()
{
  RingListType rings;
  const int count = FindSSSR(rings);
  for (CTElem& e : atoms_)
    e.Attrib = 0;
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

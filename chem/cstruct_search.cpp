// Substructure search and atom templates. The search pairs every
// substructure atom with a structure atom of its own (no structure atom
// serves twice) by backtracking over candidates in the order of the
// substructure's bonds, with the atom and bond comparisons of the table.
// It reads the atom arrays directly and allocates nothing per atom: a
// search runs once for each molecule of a file, and an index built per call
// cost more than the matching.

#include <array>
#include <utility>
#include <vector>

#include "chem/cstruct.h"

namespace vrk {

bool TCTab::SumForContained(const TCTab& sub) const
{
  if (nAtoms_ < sub.nAtoms_)
    return false;
  // What sub needs of each element, spent by the structure's atoms until none is left.
  std::array<int, 256> need{};
  for (int a = 1; a <= sub.nAtoms_; ++a)
    ++need[sub.atoms_[a].AtNum];
  int missing = sub.nAtoms_;
  for (int a = 1; a <= nAtoms_ && missing > 0; ++a)
    if (int& n = need[atoms_[a].AtNum]; n > 0) {
      --n;
      --missing;
    }
  return missing == 0;
}

namespace {

int Degree(const CTElem& e)
{
  int n = 0;
  for (int k = 1; k <= kMaxConn; ++k)
    n += e.ConnTo[k] != 0;
  return n;
}

int BondType(const CTElem& e, int b)
{
  for (int k = 1; k <= kMaxConn; ++k)
    if (e.ConnTo[k] == b)
      return e.TypConn[k];
  return 0;
}

struct TMatcher {
  const CTElem* target;  // 1..nTarget
  int nTarget;
  const CTElem* sub;  // 1..nSub
  int nSub;
  bool checkBondTypes;
  std::vector<int> order;   // substructure atoms in matching order
  std::vector<int> pairOf;  // substructure atom -> structure atom
  std::vector<bool> used;   // structure atoms taken
  // A damaged table may list a bond on one side only, and BondsFit reads it
  // from the candidate's side: (x, s) for each s that lists x without x
  // listing s, in the order of s, so that s is a candidate beside x too.
  // Found on the first step that needs neighbours; empty for a sound table.
  std::vector<std::pair<int, int>> oneSided;
  bool oneSidedFound = false;

  void FindOneSided()
  {
    oneSidedFound = true;
    for (int a = 1; a <= nTarget; ++a)
      for (int k = 1; k <= kMaxConn; ++k)
        if (const int b = target[a].ConnTo[k]; b >= 1 && b <= nTarget && BondType(target[b], a) == 0)
          oneSided.emplace_back(b, a);
  }

  bool AtomsFit(int s, int q) const
  {
    if (target[s].AtNum != sub[q].AtNum)
      return false;
    const int attrib = sub[q].Attrib;
    if (attrib != 0 && (target[s].Attrib & attrib) != attrib)
      return false;
    return Degree(target[s]) >= Degree(sub[q]);
  }

  // Every bond of q to an already paired atom has its bond in the structure.
  bool BondsFit(int s, int q) const
  {
    for (int k = 1; k <= kMaxConn; ++k) {
      const int r = sub[q].ConnTo[k];
      if (r == 0 || r > nSub || pairOf[r] == 0)
        continue;
      const int type = BondType(target[s], pairOf[r]);
      if (type == 0 || (checkBondTypes && type != sub[q].TypConn[k]))
        return false;
    }
    return true;
  }

  bool TryPair(int s, int q, std::size_t depth)
  {
    if (used[s] || !AtomsFit(s, q) || !BondsFit(s, q))
      return false;
    pairOf[q] = s;
    used[s] = true;
    if (Extend(depth + 1))
      return true;
    pairOf[q] = 0;
    used[s] = false;
    return false;
  }

  bool Extend(std::size_t depth)
  {
    if (depth == order.size())
      return true;
    const int q = order[depth];
    // A paired neighbour narrows the candidates to the atoms that list its partner.
    for (int k = 1; k <= kMaxConn; ++k) {
      const int r = sub[q].ConnTo[k];
      if (r == 0 || r > nSub || pairOf[r] == 0)
        continue;
      const int x = pairOf[r];
      for (int j = 1; j <= kMaxConn; ++j)
        if (const int s = target[x].ConnTo[j]; s >= 1 && s <= nTarget && TryPair(s, q, depth))
          return true;
      if (!oneSidedFound)
        FindOneSided();
      for (const auto& [listed, s] : oneSided)
        if (listed == x && TryPair(s, q, depth))
          return true;
      return false;
    }
    for (int s = 1; s <= nTarget; ++s)
      if (TryPair(s, q, depth))
        return true;
    return false;
  }

  // The first atom that is not carbon leads (scarcer elements prune sooner);
  // then every atom after one of its neighbours, fragment by fragment.
  void MakeOrder()
  {
    const int n = nSub;
    int start = n;
    for (int a = 1; a < n; ++a)
      if (sub[a].AtNum != 6) {
        start = a;
        break;
      }
    order.reserve(static_cast<std::size_t>(n));
    std::vector<bool> queued(static_cast<std::size_t>(n) + 1);
    auto spread = [&](int from) {
      std::size_t head = order.size();
      order.push_back(from);
      queued[from] = true;
      for (; head < order.size(); ++head)
        for (int k = 1; k <= kMaxConn; ++k)
          if (const int b = sub[order[head]].ConnTo[k]; b >= 1 && b <= n && !queued[b]) {
            queued[b] = true;
            order.push_back(b);
          }
    };
    spread(start);
    for (int a = 1; a <= n; ++a)
      if (!queued[a])
        spread(a);
  }
};

}  // namespace

bool TCTab::SearchSubStruc(const TCTab& sub, std::vector<std::uint8_t>& map, bool checkBondTypes) const
{
  map.assign(static_cast<std::size_t>(nAtoms_), 0);
  if (sub.nAtoms_ == 0 || !SumForContained(sub))
    return false;
  // Fewer rings than sub has cannot hold it; the structure's are counted only when sub has any.
  if (const int rings = sub.RingsInMolecule(); rings > 0 && RingsInMolecule() < rings)
    return false;
  TMatcher m{atoms_.data(), nAtoms_, sub.atoms_.data(), sub.nAtoms_, checkBondTypes, {},
             std::vector<int>(static_cast<std::size_t>(sub.nAtoms_) + 1),
             std::vector<bool>(static_cast<std::size_t>(nAtoms_) + 1), {}};
  m.MakeOrder();
  if (!m.Extend(0))
    return false;
  for (int q = 1; q <= sub.nAtoms_; ++q)
    map[m.pairOf[q] - 1] = 1;
  return true;
}

void TCTab::MatchAtomTemplate(int atNum, int nBonds, const std::array<std::uint8_t, kMaxConn>& bondTypes,
                              AtListType& list) const
{
  list.Clear();
  for (int a = 1; a <= nAtoms_; ++a) {
    const int z = atoms_[a].AtNum, n = GetNBonds(a);
    if ((atNum > 0 && z != atNum) || (atNum < 0 && z == -atNum))
      continue;
    if ((nBonds > 0 && n != nBonds) || (nBonds < 0 && n == -nBonds))
      continue;
    // Each listed type takes a bond of its own.
    std::array<bool, kMaxConn + 1> spent{};
    bool supplied = true;
    for (std::uint8_t wanted : bondTypes) {
      if (wanted == 0)
        continue;
      int k = 1;
      while (k <= kMaxConn && (spent[k] || atoms_[a].ConnTo[k] == 0 || atoms_[a].TypConn[k] != wanted))
        ++k;
      if (k > kMaxConn) {
        supplied = false;
        break;
      }
      spent[k] = true;
    }
    if (supplied)
      list.Add(a);
  }
}

}  // namespace vrk

// Substructure search and atom templates. The search pairs every
// substructure atom with a structure atom of its own (no structure atom
// serves twice) by backtracking over candidates in the order of the
// substructure's bonds, with the atom and bond comparisons of the table.

#include <vector>

#include "chem/cstruct.h"

namespace vrk {

bool TCTab::SumForContained(const TCTab& sub) const
{
  if (nAtoms_ < sub.nAtoms_)
    return false;
  std::array<int, 256> have{}, need{};
  for (int a = 1; a <= nAtoms_; ++a)
    ++have[atoms_[a].AtNum];
  for (int a = 1; a <= sub.nAtoms_; ++a)
    ++need[sub.atoms_[a].AtNum];
  for (std::size_t z = 0; z < have.size(); ++z)
    if (need[z] > have[z])
      return false;
  return true;
}

namespace {

struct TMatcher {
  const TCTab& target;
  const TCTab& sub;
  bool checkBondTypes;
  std::vector<int> order;                  // substructure atoms in matching order
  std::vector<int> pairOf;  // substructure atom -> structure atom
  std::vector<bool> used;   // structure atoms taken
  // The structure's neighbours by either side's list: a damaged table may
  // list a bond on one side only, and BondsFit reads it from the side the
  // substructure lists it on.
  std::vector<std::vector<int>> around;

  void Index()
  {
    around.assign(static_cast<std::size_t>(target.NAtoms()) + 1, {});
    for (int a = 1; a <= target.NAtoms(); ++a)
      for (int k = 1; k <= kMaxConn; ++k)
        if (const int b = target.GetConnTo(a, k); b >= 1 && b <= target.NAtoms()) {
          around[a].push_back(b);
          if (target.CheckConnect(b, a) == 0)
            around[b].push_back(a);
        }
  }

  bool AtomsFit(int s, int q) const
  {
    if (target.GetAtNum(s) != sub.GetAtNum(q))
      return false;
    const int attrib = sub.GetAttrib(q);
    if (attrib != 0 && (target.GetAttrib(s) & attrib) != attrib)
      return false;
    return target.GetNBonds(s) >= sub.GetNBonds(q);
  }

  // Every bond of q to an already paired atom has its bond in the structure.
  bool BondsFit(int s, int q) const
  {
    for (int k = 1; k <= kMaxConn; ++k) {
      const int r = sub.GetConnTo(q, k);
      if (r == 0 || pairOf[r] == 0)
        continue;
      const int type = target.CheckConnect(s, pairOf[r]);
      if (type == 0 || (checkBondTypes && type != sub.GetTypConn(q, k)))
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
    // A paired neighbour narrows the candidates to its partner's neighbours.
    for (int k = 1; k <= kMaxConn; ++k) {
      const int r = sub.GetConnTo(q, k);
      if (r == 0 || pairOf[r] == 0)
        continue;
      for (const int s : around[pairOf[r]])
        if (TryPair(s, q, depth))
          return true;
      return false;
    }
    for (int s = 1; s <= target.NAtoms(); ++s)
      if (TryPair(s, q, depth))
        return true;
    return false;
  }

  // The first atom that is not carbon leads (scarcer elements prune sooner);
  // then every atom after one of its neighbours, fragment by fragment.
  void MakeOrder()
  {
    const int n = sub.NAtoms();
    int start = n;
    for (int a = 1; a < n; ++a)
      if (sub.GetAtNum(a) != 6) {
        start = a;
        break;
      }
    std::vector<bool> queued(static_cast<std::size_t>(n) + 1);
    auto spread = [&](int from) {
      std::size_t head = order.size();
      order.push_back(from);
      queued[from] = true;
      for (; head < order.size(); ++head)
        for (int k = 1; k <= kMaxConn; ++k)
          if (const int b = sub.GetConnTo(order[head], k); b >= 1 && b <= n && !queued[b]) {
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
  if (sub.nAtoms_ == 0 || !SumForContained(sub) || RingsInMolecule() < sub.RingsInMolecule())
    return false;
  TMatcher m{*this, sub, checkBondTypes, {}, std::vector<int>(static_cast<std::size_t>(sub.nAtoms_) + 1),
             std::vector<bool>(static_cast<std::size_t>(nAtoms_) + 1), {}};
  m.Index();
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

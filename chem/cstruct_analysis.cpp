// Hydrogens from valences, the molecular formula, counts of bonds and
// functional groups, and atom-centred fragment codes.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

#include "chem/cstruct.h"

namespace vrk {

namespace {

// Usual valences of the elements NrHAtoms fills with hydrogens. Any other element, a query atom
// (0) included, gets 0 and so keeps only its stored hydrogen neighbours.
int Valence(int z)
{
  switch (z) {
    case 1: case 9: case 17: case 35: case 53: return 1;
    case 8: case 16: return 2;
    case 5: case 7: case 15: return 3;
    case 6: case 14: case 32: return 4;
    default: return 0;
  }
}

// Index in the fragment element table; 0 when the element is not in it.
int FragmentElement(int z)
{
  // The position of an element here plus one is its code, which indexes kFragmentText: carbon is
  // 3, oxygen 5, iodine 14. A query atom (0) gets 15, written "RR".
  constexpr int kTable[] = {1, 5, 6, 7, 8, 9, 14, 15, 16, 17, 33, 35, 50, 53};
  if (z == 0)
    return 15;
  for (int i = 0; i < 14; ++i)
    if (kTable[i] == z)
      return i + 1;
  return 0;
}

// Indexed by the codes of FragmentElement; entry 0 stands for no element.
constexpr const char* kFragmentText[16] = {"",  "H", "B",  "C",  "N",  "O",  "F",  "Si",
                                           "P", "S", "Cl", "As", "Br", "Sn", "I",  "RR"};

}  // namespace

int TCTab::NrHAtoms(int a) const
{
  if (!ValidAtom(a) || atoms_[a].AtNum == 1)
    return 0;
  const CTElem& e = atoms_[a];
  int h = 0, s = 0, arom = 0;
  bool tripleToLoneCarbon = false;
  // All kMaxConn slots are scanned and free ones skipped, so it does not matter where the used
  // slots sit.
  for (int k = 1; k <= kMaxConn; ++k) {
    const int b = e.ConnTo[k];
    if (b == 0)
      continue;
    const int type = e.TypConn[k];
    h += atoms_[b].AtNum == 1;
    // s sums the bond orders, counting an aromatic bond as 1, and arom adds one more, once, for
    // any aromatic bond. An aromatic carbon with two aromatic bonds gets 4 - 2 - 1 = 1 hydrogen, a
    // pyridine nitrogen 3 - 2 - 1 = 0.
    s += type == 4 ? 1 : type;
    arom = arom || type == 4;
    tripleToLoneCarbon = tripleToLoneCarbon || (type == 3 && atoms_[b].AtNum == 6 && GetNBonds(b) == 1);
  }
  const int v = Valence(e.AtNum);
  // At or above the valence the count is the stored hydrogens only. The exceptions are an
  // isocyanide nitrogen and a phosphorus whose orders sum to 4, as R2P=O with 1 + 1 + 2, which
  // gets one more.
  int count = h;
  // Stored hydrogens already count in s, so h is added back. The charge raises the count: an
  // unbonded N+ gives 3 - 0 + 1 = 4, and an O- with one bond gives 2 - 1 - 1 = 0.
  if (s + arom < v)
    count = v - s - arom + e.Charge + h;
  else if (e.AtNum == 7 && tripleToLoneCarbon)
    count = h - 1;  // takes back the hydrogen given to the lone carbon
  else if (e.AtNum == 15 && s == 4)
    count = h + 1;
  // The isocyanide nitrogen's -1 above would cancel this carbon's hydrogen,
  // but a count is never negative: the carbon gives it up itself.
  if (e.AtNum == 6 && e.Charge == 0 && GetNBonds(a) == 1)
    for (int k = 1; k <= kMaxConn; ++k)
      if (const int n = e.ConnTo[k]; n != 0 && e.TypConn[k] == 3 && atoms_[n].AtNum == 7 && atoms_[n].Charge == 0 &&
                                     GetNBonds(n) == 2)
        --count;
  return std::max(count, 0);  // a charge or that rule never makes a count negative
}

int TCTab::CalcMissingH() const
{
  int sum = 0;
  // A heavy atom's count includes its stored hydrogen neighbours, and hydrogen atoms give 0. The
  // sum is therefore every hydrogen on a heavy atom, stored or not, each counted once.
  for (int a = 1; a <= nAtoms_; ++a)
    sum += NrHAtoms(a);
  return sum;
}

double TCTab::CalcChemMolWeight() const
{
  // Hydrogen atoms are skipped below because CalcMissingH already counts them at their heavy
  // neighbours, all at the natural hydrogen weight.
  double weight = CalcMissingH() * ChemAtWeight(1);
  for (int a = 1; a <= nAtoms_; ++a)
    if (atoms_[a].AtNum != 1)
      weight += ChemAtWeight(atoms_[a].AtNum);
  return weight;
}

bool TCTab::CalcMolecularFormula(TFormulaRec& formula) const
{
  struct TSpecies {
    int atNum, mass, count;
  };
  // One entry per element and isotope mass, so [13C] and natural carbon stay apart. The hydrogen
  // entry comes first with mass 1, whatever isotopes the hydrogen atoms carry, and takes one of
  // the kMaxFormulaEntries places.
  std::vector<TSpecies> species;
  if (const int h = CalcMissingH(); h > 0)
    species.push_back({1, 1, h});
  for (int a = 1; a <= nAtoms_; ++a) {
    const CTElem& e = atoms_[a];
    if (e.AtNum <= 1)
      continue;  // hydrogens are counted above; a query atom is no element
    auto it = std::find_if(species.begin(), species.end(),
                           [&](const TSpecies& s) { return s.atNum == e.AtNum && s.mass == e.AtWeight; });
    if (it != species.end()) {
      ++it->count;
      continue;
    }
    // Failing here or at the 16-bit check leaves formula untouched, since the result is built and
    // copied only after both checks pass.
    if (species.size() >= kMaxFormulaEntries)
      return false;
    species.push_back({e.AtNum, e.AtWeight, 1});
  }
  if (std::any_of(species.begin(), species.end(), [](const TSpecies& s) { return s.count > 0xFFFF; }))
    return false;  // a count beyond the formula's 16 bits
  TFormulaRec result;
  std::vector<bool> taken(species.size());
  auto put = [&](std::size_t i) {
    const int n = ++result.NumAtoms;
    result.AtNum[n] = static_cast<std::uint8_t>(species[i].atNum);
    result.AtWgt[n] = static_cast<std::uint16_t>(species[i].mass);
    result.AtCnt[n] = static_cast<std::uint16_t>(species[i].count);
    taken[i] = true;
  };
  for (int z : {6, 1, 7, 8, 16, 15, 9, 17, 35, 53})
    for (std::size_t i = 0; i < species.size(); ++i)
      if (species[i].atNum == z)
        put(i);
  for (std::size_t i = 0; i < species.size(); ++i)
    if (!taken[i])
      put(i);
  formula = result;
  return true;
}

int TCTab::FragmentCode(int a, int& secondSphere) const
{
  secondSphere = 0;
  if (!ValidAtom(a))
    return -1;
  const int centre = FragmentElement(atoms_[a].AtNum);
  if (centre == 0)
    return -1;
  // Four entries fill bits 4 to 27; a fifth would reach bit 33, past an int.
  if (GetNBonds(a) > 4)
    return -2;
  std::vector<int> entries;
  for (int k = 1; k <= kMaxConn; ++k) {
    const int b = atoms_[a].ConnTo[k];
    if (b == 0)
      continue;
    const int code = FragmentElement(atoms_[b].AtNum);
    if (code == 0)
      return -1;
    // An entry is at most 4 x 15 + 3 = 63, so it fits 6 bits; an aromatic bond (4) is stored as 0.
    entries.push_back(4 * code + atoms_[a].TypConn[k] % 4);
    // secondSphere counts the neighbours' other bonds. When a later neighbour is refused with -1,
    // it keeps what was summed so far.
    secondSphere += GetNBonds(b) - 1;
  }
  // Sorting largest first makes the code independent of slot order. A carbon (3) with one O by a
  // single bond (21) and one by a double bond (22) gives 3 + (22 << 4) + (21 << 10) = 21859.
  std::sort(entries.begin(), entries.end(), std::greater<>());
  int result = centre;
  for (std::size_t c = 0; c < entries.size(); ++c)
    result += entries[c] << (6 * c + 4);
  return result;
}

std::string TCTab::FragmentStr(int code)
{
  if (code < 0)
    return "ERROR";
  constexpr const char* kBond[4] = {"4", "1", "2", "3"};
  // Reverses FragmentCode: 21859 gives the centre 3, "C", then entries 22, "2O", and 21, "1O", so
  // "C2O1O". A bond field of 0 is written as the digit 4.
  std::string text = kFragmentText[code & 15];
  for (int rest = code >> 4, n = 0; rest != 0 && n < 4; rest >>= 6, ++n) {
    const int entry = rest & 63;
    if (entry != 0)
      text += std::string(kBond[entry & 3]) + kFragmentText[entry >> 2];
  }
  return text;
}

// ---- Counting bonds and groups ------------------------------------------------------

int TCTab::FragmentCount(FrgType kind) const
{
  auto z = [&](int a) { return atoms_[a].AtNum; };
  auto bonds = [&](int a) { return GetNBonds(a); };
  // Neighbour and bond type of slot k.
  auto nb = [&](int a, int k) { return static_cast<int>(atoms_[a].ConnTo[k]); };
  auto type = [&](int a, int k) { return static_cast<int>(atoms_[a].TypConn[k]); };
  auto carbonyl = [&](int c) {
    if (z(c) != 6)
      return false;
    for (int k = 1; k <= kMaxConn; ++k)
      if (nb(c, k) && type(c, k) == 2 && z(nb(c, k)) == 8)
        return true;
    return false;
  };
  // Neighbours of element el bonded by type t among the first `slots` slots.
  auto countNb = [&](int a, int el, int t, int slots) {
    int n = 0;
    for (int k = 1; k <= slots; ++k)
      n += nb(a, k) && z(nb(a, k)) == el && type(a, k) == t;
    return n;
  };
  // A neighbour of one of the elements, by a bond of any type.
  auto anyNb = [&](int a, std::initializer_list<int> elements) {
    for (int k = 1; k <= kMaxConn; ++k)
      if (nb(a, k) && std::find(elements.begin(), elements.end(), z(nb(a, k))) != elements.end())
        return true;
    return false;
  };
  auto anyAromatic = [&](int a) {
    for (int k = 1; k <= kMaxConn; ++k)
      if (nb(a, k) && type(a, k) == 4)
        return true;
    return false;
  };
  // Every neighbour single-bonded and neither nitrogen nor a carbonyl carbon.
  auto plainAmineNeighbours = [&](int a) {
    for (int k = 1; k <= kMaxConn; ++k)
      if (nb(a, k) && (type(a, k) != 1 || z(nb(a, k)) == 7 || carbonyl(nb(a, k))))
        return false;
    return true;
  };

  // Relies on the enum listing the bond kinds NSglBnd to NAroBnd first. Each bond is met from both
  // of its atoms, hence the halving below.
  if (kind <= NAroBnd) {
    int ends = 0;
    for (int a = 1; a <= nAtoms_; ++a)
      for (int k = 1; k <= kMaxConn; ++k) {
        const int b = nb(a, k), t = type(a, k);
        if (b == 0)
          continue;
        const bool cc = z(a) == 6 && z(b) == 6;
        switch (kind) {
          case NSglBnd: ends += t == 1; break;
          case NCCSgl: ends += t == 1 && cc; break;
          case NDblBnd: ends += t == 2; break;
          case NCCDbl: ends += t == 2 && cc; break;
          case NTrplBnd: ends += t == 3; break;
          case NCCTrpl: ends += t == 3 && cc; break;
          default: ends += t == 4; break;
        }
      }
    return ends / 2;
  }

  int count = 0;
  for (int a = 1; a <= nAtoms_; ++a) {
    const int el = z(a), n = bonds(a);
    switch (kind) {
      case NBranch: count += n > 2; break;
      case XCnt: count += el == 17 || el == 35; break;
      case COOH:
      // A carbon of three bonds with a C=O among slots 1 to 3. A single-bonded oxygen of one bond,
      // its hydrogen implicit, makes it an acid; one of more bonds makes it an ester. Each carbon
      // counts once.
      case COO: {
        if (el != 6 || n != 3 || countNb(a, 8, 2, 3) == 0)
          break;
        bool hit = false;
        for (int k = 1; k <= 3; ++k)
          if (nb(a, k) && z(nb(a, k)) == 8 && type(a, k) == 1)
            hit = hit || (kind == COOH ? bonds(nb(a, k)) == 1 : bonds(nb(a, k)) > 1);
        count += hit;
        break;
      }
      case NO2:
        // Either two N=O, or the charge-separated form: one N=O, one N-O and a charge of +1 on the
        // nitrogen.
        if (el == 7 && n == 3)
          count += countNb(a, 8, 2, 3) == 2 ||
                   (countNb(a, 8, 2, 3) == 1 && countNb(a, 8, 1, 3) >= 1 && atoms_[a].Charge == 1);
        break;
      case AnyCO: count += n <= 3 && carbonyl(a); break;
      case AroCl:
      case AroBr:
        // Tests only the neighbour in slot 1, which must have some aromatic bond.
        count += el == (kind == AroCl ? 17 : 35) && nb(a, 1) && anyAromatic(nb(a, 1));
        break;
      case AnyOH:
      case PhOH:
        if (el == 8 && n == 1 && type(a, 1) == 1 && nb(a, 1))
          count += kind == AnyOH || (z(nb(a, 1)) == 6 && anyAromatic(nb(a, 1)));
        break;
      // Amines: a nitrogen of one, two or three single bonds, none to a nitrogen or a carbonyl
      // carbon, which leaves out amides and hydrazines.
      case NH2: count += el == 7 && n == 1 && plainAmineNeighbours(a); break;
      case NHR: count += el == 7 && n == 2 && plainAmineNeighbours(a); break;
      case NR2: count += el == 7 && n == 3 && plainAmineNeighbours(a); break;
      // Both count C=O carbons by their single-bonded nitrogens among slots 1 to 3: two for NCON,
      // exactly one for CONR2.
      case NCON: count += el == 6 && n == 3 && countNb(a, 8, 2, 3) == 1 && countNb(a, 7, 1, 3) == 2; break;
      case CONR2: count += el == 6 && n == 3 && countNb(a, 8, 2, 3) == 1 && countNb(a, 7, 1, 3) == 1; break;
      case CN: count += el == 6 && n == 2 && countNb(a, 7, 3, 2) >= 1; break;
      // A carbonyl carbon of at most two bonds, leaving out one whose first two slots are both
      // double bonds, as in O=C=O.
      case CHO: count += el == 6 && n <= 2 && !(type(a, 1) == 2 && type(a, 2) == 2) && carbonyl(a); break;
      case COX:
        count += el == 6 && n <= 3 && carbonyl(a) && anyNb(a, {17, 35, 53});
        break;
      case AnySO: count += el == 16 && n <= 3 && countNb(a, 8, 2, kMaxConn) > 0; break;
      case OCH3:
        // An oxygen of two bonds counts once when either neighbour is a carbon with no other bond,
        // so dimethyl ether counts 1.
        if (el == 8 && n == 2)
          count += (nb(a, 1) && z(nb(a, 1)) == 6 && bonds(nb(a, 1)) == 1) ||
                   (nb(a, 2) && z(nb(a, 2)) == 6 && bonds(nb(a, 2)) == 1);
        break;
      case NO: count += el == 7 && n == 2 && countNb(a, 8, 2, kMaxConn) > 0; break;
      case NNH2:
        // Tries both slot orders: the slot toward a terminal nitrogen must be single or double,
        // and the other slot single. For R-NH-NH2 only one order matches, but two single-bonded
        // terminal nitrogens add 2.
        if (el == 7 && n == 2)
          for (auto [first, second] : {std::pair{1, 2}, std::pair{2, 1}}) {
            const int other = nb(a, second);
            count += type(a, first) == 1 && other && z(other) == 7 && bonds(other) == 1 && type(a, second) < 3;
          }
        break;
      default: break;
    }
  }
  return count;
}

}  // namespace vrk

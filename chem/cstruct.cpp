/*
 * Keeps a connection table: atoms numbered from 1 in atoms_, whose entry 0 is never an atom. Each
 * atom has an element, isotope, charge, radical, flags, three coordinates, and up to kMaxConn
 * neighbour slots that pair an atom number with a bond type. Bonds are meant to be listed at both
 * ends; MakeConnection, MakeSymmetricConnections and DeleteAtom keep that, while SetConnTo,
 * EnterConn and AddAtom write one end only. The per-atom setters check the atom and fire OnChange
 * through Changed, but AddAtom, DeleteAtom, MakeConnection and the fragment and stripping methods
 * do not.
 */
#include "chem/cstruct.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/stringl.h"
#include "base/univconst.h"
#include "base/vrkbase.h"
#include "numerics/math2.h"
#include "numerics/matrix.h"

namespace vrk {

void ClearCTElem(CTElem& elem) { elem = CTElem{}; }

namespace {

// Removes empty slots and repeated neighbours, keeping the order.
void TidyConnections(CTElem& e)
{
  // to is the next slot to fill; it never passes k, so compacting in place is possible. For
  // example, neighbours {5, 0, 5, 7} become {5, 7, 0, 0}.
  int to = 1;
  for (int k = 1; k <= kMaxConn; ++k) {
    const int b = e.ConnTo[k];
    if (b == 0)
      continue;
    bool repeated = false;
    // Only the entries already kept are checked, so the first listing of a neighbour keeps its
    // bond type.
    for (int j = 1; j < to; ++j)
      repeated = repeated || e.ConnTo[j] == b;
    if (repeated)
      continue;
    e.ConnTo[to] = e.ConnTo[k];
    e.TypConn[to] = e.TypConn[k];
    ++to;
  }
  for (; to <= kMaxConn; ++to)
    e.ConnTo[to] = e.TypConn[to] = 0;
}

// Copies everything but the display word.
void CopyAtomData(CTElem& to, const CTElem& from)
{
  // The display word stays with the slot rather than travelling with the atom data, both when
  // DeleteAtom moves an atom and when TakeFrom copies a table.
  const std::uint32_t display = to.DisplayWord;
  to = from;
  to.DisplayWord = display;
}

// Lowers only the ASCII letters A-Z, whatever the locale; CompareWith uses it to compare names
// without regard to case.
std::string LowerAscii(std::string s)
{
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

TCTab::TCTab(TComponent* owner) : TComponent(owner) {}

void TCTab::Changed()
{
  if (OnChange)
    OnChange(this);
}

// ---- CAS number -----------------------------------------------------------------------

std::string TCTab::CASNr() const { return FormatCASNr(casNr_); }

void TCTab::SetCASNr(const std::string& text)
{
  TCASNr number = 0;
  // An unparsable number keeps the old value, yet listeners are still notified.
  if (ConvertStrToCASNr(StripLTBlanks(text), number))
    casNr_ = number;
  Changed();
}

// ---- Atom accessors -------------------------------------------------------------------

int TCTab::GetAtNum(int a) const { return ValidAtom(a) ? atoms_[a].AtNum : 0; }
// Each getter returns 0 for an atom that fails ValidAtom, and the slot getters also return 0 for k
// outside 1..kMaxConn (coordinates: 1..3).
int TCTab::GetAtWeight(int a) const { return ValidAtom(a) ? atoms_[a].AtWeight : 0; }
int TCTab::GetAtFlag(int a) const { return ValidAtom(a) ? atoms_[a].AtFlag : 0; }
int TCTab::GetAttrib(int a) const { return ValidAtom(a) ? atoms_[a].Attrib : 0; }
int TCTab::GetCharge(int a) const { return ValidAtom(a) ? atoms_[a].Charge : 0; }
int TCTab::GetRadical(int a) const { return ValidAtom(a) ? atoms_[a].Radical : 0; }

int TCTab::GetConnTo(int a, int k) const
{
  return ValidAtom(a) && k >= 1 && k <= kMaxConn ? atoms_[a].ConnTo[k] : 0;
}

int TCTab::GetTypConn(int a, int k) const
{
  return ValidAtom(a) && k >= 1 && k <= kMaxConn ? atoms_[a].TypConn[k] : 0;
}

double TCTab::GetCoords(int a, int k) const { return ValidAtom(a) && k >= 1 && k <= 3 ? atoms_[a].Coords[k] : 0; }

// An invalid atom yields a default-initialised record.
CTElem TCTab::GetAtomEntries(int a) const { return ValidAtom(a) ? atoms_[a] : CTElem{}; }

void TCTab::SetAtNum(int a, int z)
{
  // An element number outside 1..kMaxElement is ignored without notifying.
  if (!ValidAtom(a) || z < 1 || z > kMaxElement)
    return;
  atoms_[a].AtNum = static_cast<std::uint8_t>(z);
  Changed();
}

void TCTab::SetAtWeight(int a, int mass)
{
  if (!ValidAtom(a))
    return;
  atoms_[a].AtWeight = static_cast<std::uint16_t>(mass);
  Changed();
}

int TCTab::GetIsoFlag(int a) const { return ValidAtom(a) ? atoms_[a].IsoFlag : 0; }

void TCTab::SetIsoFlag(int a, int flag)
{
  if (!ValidAtom(a))
    return;
  atoms_[a].IsoFlag = static_cast<std::uint8_t>(flag);
  Changed();
}

bool TCTab::IsLabelledIsotope(int a) const
{
  if (!ValidAtom(a))
    return false;
  const CTElem& e = atoms_[a];
  // Weight 0 means no isotope is set. A set weight is labelled when it is flagged with
  // kIsoLabelled, or when it differs from IntAtWeight of the atom's element.
  return e.AtWeight != 0 && ((e.IsoFlag & kIsoLabelled) != 0 || e.AtWeight != IntAtWeight(e.AtNum));
}

void TCTab::SetAtFlag(int a, int flag)
{
  if (!ValidAtom(a))
    return;
  atoms_[a].AtFlag = static_cast<std::uint8_t>(flag);
  Changed();
}

void TCTab::SetAttrib(int a, int value)
{
  if (!ValidAtom(a))
    return;
  atoms_[a].Attrib = static_cast<std::uint8_t>(value);
  Changed();
}

void TCTab::SetCharge(int a, int charge)
{
  if (!ValidAtom(a))
    return;
  atoms_[a].Charge = static_cast<std::int8_t>(charge);
  Changed();
}

void TCTab::SetRadical(int a, int radical)
{
  if (!ValidAtom(a))
    return;
  atoms_[a].Radical = static_cast<std::uint8_t>(radical);
  Changed();
}

void TCTab::SetConnTo(int a, int k, int b)
{
  if (!ValidAtom(a) || k < 1 || k > kMaxConn)
    return;
  // Writes only a's side of the bond; the neighbour's list is untouched.
  atoms_[a].ConnTo[k] = static_cast<std::uint16_t>(b);
  Changed();
}

void TCTab::SetTypConn(int a, int k, int t)
{
  if (!ValidAtom(a) || k < 1 || k > kMaxConn)
    return;
  atoms_[a].TypConn[k] = static_cast<std::uint8_t>(t);
  Changed();
}

void TCTab::SetCoords(int a, int k, float v)
{
  if (!ValidAtom(a) || k < 1 || k > 3)
    return;
  atoms_[a].Coords[k] = v;
  Changed();
}

void TCTab::SetAtomEntries(int a, const CTElem& elem)
{
  if (!ValidAtom(a))
    return;
  // Unlike CopyAtomData, this replaces the display word too.
  atoms_[a] = elem;
  Changed();
}

// ---- Bonds ----------------------------------------------------------------------------

int TCTab::GetNBonds(int a) const
{
  if (!ValidAtom(a))
    return 0;
  // Every slot is scanned, so gaps left by SetConnTo(a, k, 0) do not hide later neighbours.
  int n = 0;
  for (int k = 1; k <= kMaxConn; ++k)
    n += atoms_[a].ConnTo[k] != 0;
  return n;
}

int TCTab::MaxNBonds(int& a) const
{
  int most = 0;
  a = 0;
  // The a == 0 test selects atom 1 even when it has no bonds. Ties keep the lowest number, and an
  // empty table gives a = 0 with a result of 0.
  for (int i = 1; i <= nAtoms_; ++i)
    if (a == 0 || GetNBonds(i) > most) {
      most = GetNBonds(i);
      a = i;
    }
  return most;
}

int TCTab::CheckConnect(int a, int b) const
{
  if (!ValidAtom(a) || b == 0)
    return 0;
  // The type comes from a's list alone; 0 means no bond.
  for (int k = 1; k <= kMaxConn; ++k)
    if (atoms_[a].ConnTo[k] == b)
      return atoms_[a].TypConn[k];
  return 0;
}

int TCTab::AtomCount(int z) const
{
  int n = 0;
  for (int i = 1; i <= nAtoms_; ++i)
    n += atoms_[i].AtNum == z;
  return n;
}

bool TCTab::ContainsUnconnectedAtom() const
{
  for (int i = 1; i <= nAtoms_; ++i)
    if (GetNBonds(i) == 0)
      return true;
  return false;
}

// ---- Editing --------------------------------------------------------------------------

bool TCTab::AddAtom(const CTElem& elem)
{
  // The table is left unchanged when it is full.
  if (nAtoms_ >= kMaxAtoms)
    return false;
  const int a = ++nAtoms_;
  // Index 0 stays unused, so atom a lives at atoms_[a].
  atoms_.resize(static_cast<std::size_t>(nAtoms_) + 1);
  CTElem& e = atoms_[a];
  // Fields are copied one by one, so a new atom starts with a default display word.
  e.AtNum = elem.AtNum;
  e.Coords = elem.Coords;
  e.Charge = elem.Charge;
  e.Radical = elem.Radical;
  e.AtWeight = elem.AtWeight;
  e.IsoFlag = elem.IsoFlag;
  e.AtFlag = elem.AtFlag;
  e.Attrib = elem.Attrib;
  // EnterConn accepts neighbour numbers up to kMaxAtoms, so an atom may name atoms not yet added;
  // LinkFragment relies on this.
  for (int k = 1; k <= kMaxConn; ++k)
    if (elem.ConnTo[k] != 0)
      EnterConn(a, elem.ConnTo[k], elem.TypConn[k]);
  return true;
}

void TCTab::EnterConn(int a, int b, int t)
{
  if (!ValidAtom(a) || b < 1 || b > kMaxAtoms)
    return;
  CTElem& e = atoms_[a];
  int k = 1;
  // Stops at the slot that already holds b, at the first empty slot, or at the last slot. A full
  // list without b therefore ends on another atom, and nothing is stored.
  while (k < kMaxConn && e.ConnTo[k] != b && e.ConnTo[k] != 0)
    ++k;
  if (e.ConnTo[k] == b) {
    e.TypConn[k] = static_cast<std::uint8_t>(t);
  } else if (e.ConnTo[k] == 0) {
    e.ConnTo[k] = static_cast<std::uint16_t>(b);
    e.TypConn[k] = static_cast<std::uint8_t>(t);
  }
}

bool TCTab::MakeConnection(int a, int b, int t)
{
  if (!ValidAtom(a) || !ValidAtom(b))
    return false;
  // A positive type adds the bond or retypes it at both ends. Zero or less removes every entry of
  // b at a and of a at b, compacts both lists, and reports whether anything was removed.
  if (t > 0) {
    EnterConn(a, b, t);
    EnterConn(b, a, t);
    return true;
  }
  bool removed = false;
  for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    CTElem& e = atoms_[from];
    for (int k = 1; k <= kMaxConn; ++k)
      if (e.ConnTo[k] == to) {
        e.ConnTo[k] = e.TypConn[k] = 0;
        removed = true;
      }
    TidyConnections(e);
  }
  return removed;
}

void TCTab::MakeSymmetricConnections()
{
  // Copies each bond to its partner with the same type. When the two ends disagree, the
  // lower-numbered end's type wins. For example, with 1→2 of type 1 and 2→1 of type 2, visiting
  // atom 1 retypes 2→1 to 1, and visiting atom 2 then writes type 1 back.
  for (int a = 1; a <= nAtoms_; ++a)
    for (int k = 1; k <= kMaxConn; ++k)
      if (atoms_[a].ConnTo[k] != 0)
        EnterConn(atoms_[a].ConnTo[k], a, atoms_[a].TypConn[k]);
}

void TCTab::DeleteAtom(int a)
{
  if (!ValidAtom(a))
    return;
  // The deleted atom's neighbours are bonded to each other. For chain 1-2-3, deleting atom 2 gives
  // atom 1 the neighbour 3 with type 2→3, and gives atom 3 the neighbour 1 with type 2→1.
  const CTElem gone = atoms_[a];
  struct TNewBond {
    int from, to, type;
  };
  std::vector<TNewBond> added;
  for (int i = 1; i <= nAtoms_; ++i) {
    if (i == a)
      continue;
    CTElem& e = atoms_[i];
    bool listed = false;
    for (int k = 1; k <= kMaxConn; ++k)
      if (e.ConnTo[k] == a) {
        e.ConnTo[k] = e.TypConn[k] = 0;
        listed = true;
      }
    if (!listed)
      continue;
    // free carries over between neighbours, so the search for an empty slot resumes where it
    // stopped; a full list drops the remaining new bonds.
    int free = 1;
    for (int k = 1; k <= kMaxConn; ++k) {
      const int b = gone.ConnTo[k];
      // b == i skips the neighbour itself, so deleting a terminal atom adds no bond.
      if (b == 0 || b == i || CheckConnect(i, b) != 0)
        continue;  // a bond already there keeps its type
      while (free <= kMaxConn && e.ConnTo[free] != 0)
        ++free;
      if (free > kMaxConn)
        break;
      e.ConnTo[free] = static_cast<std::uint16_t>(b);
      e.TypConn[free] = gone.TypConn[k];
      added.push_back({i, b, gone.TypConn[k]});
    }
  }
  // Both ends of a new bond got the deleted atom's type towards the other
  // end, which may differ: the lower-numbered end's type holds for both, and
  // an end whose list was full leaves no one-sided entry behind.
  for (const TNewBond& n : added) {
    int back = 0;
    // back is the slot in n.to that lists n.from, or 0 when n.to had no room.
    for (int k = 1; k <= kMaxConn; ++k)
      back = atoms_[n.to].ConnTo[k] == n.from ? k : back;
    if (back == 0) {
      for (int k = 1; k <= kMaxConn; ++k)
        if (atoms_[n.from].ConnTo[k] == n.to)
          atoms_[n.from].ConnTo[k] = atoms_[n.from].TypConn[k] = 0;
    } else if (n.from < n.to) {
      atoms_[n.to].TypConn[back] = static_cast<std::uint8_t>(n.type);
    }
  }

  const int last = nAtoms_;
  // The last atom moves into the freed slot to keep numbering dense, and every reference to it is
  // renamed to a. When a is the last atom, its references were already cleared above.
  if (a != last)
    CopyAtomData(atoms_[a], atoms_[last]);
  --nAtoms_;
  for (int i = 1; i <= nAtoms_; ++i)
    for (int k = 1; k <= kMaxConn; ++k)
      if (atoms_[i].ConnTo[k] == last)
        atoms_[i].ConnTo[k] = static_cast<std::uint16_t>(a);
  atoms_.pop_back();
  // Closes the gaps left by the cleared entries.
  for (int i = 1; i <= nAtoms_; ++i)
    TidyConnections(atoms_[i]);
}

void TCTab::RemoveHydrogen()
{
  for (int a = 1; a <= nAtoms_;) {
    if (atoms_[a].AtNum == 1)
      DeleteAtom(a);  // the last atom moved into a: look again
    else
      ++a;
  }
}

void TCTab::Clear()
{
  nAtoms_ = 0;
  strucName_.clear();
  casNr_ = 0;
  coordUnit_ = cuUnknown;
  // Leaves only the unused entry 0.
  atoms_.assign(1, CTElem{});
  Changed();
}

void TCTab::ClearAttributes()
{
  // Does not notify listeners.
  for (int a = 1; a <= nAtoms_; ++a)
    atoms_[a].Attrib = 0;
}

void TCTab::TakeFrom(const TCTab& source)
{
  nAtoms_ = source.nAtoms_;
  strucName_ = source.strucName_;
  coordUnit_ = source.coordUnit_;
  casNr_ = source.casNr_;
  // Slots added by the resize get default display words. No listeners are notified.
  atoms_.resize(source.atoms_.size());
  for (std::size_t a = 1; a < atoms_.size(); ++a)
    CopyAtomData(atoms_[a], source.atoms_[a]);
}

void TCTab::Replace(const TCTab& parsed)
{
  TakeFrom(parsed);
  // Overwrites the atoms again, display words included, so the parsed table's display words
  // replace the current ones.
  atoms_ = parsed.atoms_;
  Changed();
}

void TCTab::CopyFrom(const TCTab& source)
{
  // Unlike Replace, each slot keeps its own display word.
  TakeFrom(source);
  Changed();
}

bool TCTab::JoinFragment(const TCTab& frag)
{
  // Map every fragment atom first, so that a join that would not fit changes nothing.
  std::vector<int> map(static_cast<std::size_t>(frag.nAtoms_) + 1);
  int next = nAtoms_;
  for (int f = 1; f <= frag.nAtoms_; ++f) {
    const int label = frag.atoms_[f].AtFlag;
    int target = 0;
    // A fragment atom with a non-zero AtFlag merges into the existing atom with the same AtFlag,
    // the highest-numbered such atom if several match. Other fragment atoms are appended. For
    // example, with 10 atoms and fragment atoms 1..3, where only atom 1 matches existing atom 4,
    // the map is {4, 11, 12}.
    if (label != 0)
      for (int a = 1; a <= nAtoms_; ++a)
        if (atoms_[a].AtFlag == label)
          target = a;
    map[f] = target != 0 ? target : ++next;
  }
  if (next > kMaxAtoms)
    return false;

  for (int f = 1; f <= frag.nAtoms_; ++f) {
    CTElem e = frag.atoms_[f];
    for (int k = 1; k <= kMaxConn; ++k)
      if (e.ConnTo[k] != 0)
        e.ConnTo[k] = static_cast<std::uint16_t>(e.ConnTo[k] <= frag.nAtoms_ ? map[e.ConnTo[k]] : 0);
    const int a = map[f];
    if (a > nAtoms_) {
      // AddAtom numbers the new atoms in the same order as ++next above, so map[f] is the number
      // this atom receives.
      AddAtom(e);
      continue;
    }
    // A merged atom takes the fragment's element, isotope, charge and radical, but keeps its own
    // coordinates, AtFlag and Attrib.
    atoms_[a].AtNum = e.AtNum;
    atoms_[a].AtWeight = e.AtWeight;
    atoms_[a].IsoFlag = e.IsoFlag;
    atoms_[a].Charge = e.Charge;
    atoms_[a].Radical = e.Radical;
    for (int k = 1; k <= kMaxConn; ++k)
      if (e.ConnTo[k] != 0)
        EnterConn(a, e.ConnTo[k], e.TypConn[k]);
  }
  return true;
}

void TCTab::LinkFragment(const TCTab& frag)
{
  // A fragment that would push the table past kMaxAtoms is refused silently.
  if (nAtoms_ + frag.nAtoms_ >= kMaxAtoms + 1)
    return;
  const int old = nAtoms_;
  for (int f = 1; f <= frag.nAtoms_; ++f) {
    CTElem e = frag.atoms_[f];
    for (int k = 1; k <= kMaxConn; ++k)
      if (e.ConnTo[k] != 0)
        e.ConnTo[k] = static_cast<std::uint16_t>(e.ConnTo[k] + old);
    AddAtom(e);
  }
  for (int a = 1; a <= old; ++a) {
    // Each old atom with a non-zero AtFlag gets a single bond to every appended atom carrying the
    // same flag.
    if (atoms_[a].AtFlag == 0)
      continue;
    for (int b = old + 1; b <= nAtoms_; ++b)
      if (atoms_[b].AtFlag == atoms_[a].AtFlag)
        MakeConnection(a, b, 1);
  }
}

int TCTab::StripfromChains()
{
  // Repeats until no atom has exactly one bond, leaving ring systems and the atoms linking them.
  // An atom moved into a deleted slot is checked on the next pass.
  for (bool deleted = true; deleted;) {
    deleted = false;
    for (int a = 1; a <= nAtoms_; ++a)
      if (GetNBonds(a) == 1) {
        DeleteAtom(a);
        deleted = true;
      }
  }
  // A lone atom left by an acyclic chain is removed too. For ethane (1-2), atom 1 is deleted and
  // atom 2 moves to slot 1 with no bonds, so the table ends empty. Unbonded atoms in a larger
  // table stay.
  if (nAtoms_ == 1) {
    atoms_.resize(1);
    nAtoms_ = 0;
  }
  return nAtoms_;
}

int TCTab::FindNextEndAtom(int a) const
{
  // A start below 1 counts as 1. Calling again with the previous result plus 1 walks through all
  // terminal atoms; 0 means none remain.
  for (int i = std::max(a, 1); i <= nAtoms_; ++i)
    if (GetNBonds(i) == 1)
      return i;
  return 0;
}

// ---- Geometry -------------------------------------------------------------------------

bool TCTab::GetCoordsPresent() const
{
  // A table with every atom at the origin reports no coordinates.
  for (int a = 1; a <= nAtoms_; ++a)
    for (int k = 1; k <= 3; ++k)
      if (atoms_[a].Coords[k] != 0)
        return true;
  return false;
}

void TCTab::SetCoordsPresent(bool present)
{
  // true changes nothing; false zeroes every atom's coordinates.
  if (present)
    return;
  for (int a = 1; a <= nAtoms_; ++a)
    atoms_[a].Coords = {};
  Changed();
}

void TCTab::CalcMolCenter(double& x, double& y, double& z) const
{
  x = y = z = 0;
  // An empty table gives the origin.
  if (nAtoms_ == 0)
    return;
  for (int a = 1; a <= nAtoms_; ++a) {
    x += atoms_[a].Coords[1];
    y += atoms_[a].Coords[2];
    z += atoms_[a].Coords[3];
  }
  x /= nAtoms_;
  y /= nAtoms_;
  z /= nAtoms_;
}

double TCTab::CalcMolExtents(double& minX, double& minY, double& maxX, double& maxY, double& centerX,
                             double& centerY) const
{
  // Fewer than two atoms give a fixed default box and a mean bond length of 0.
  if (nAtoms_ < 2) {
    minX = 1;
    maxX = 10000;
    minY = 1;
    maxY = 7000;
    centerX = 5000;
    centerY = 3500;
    return 0;
  }
  // From the first atom, so that a molecule wholly at negative (or large)
  // coordinates gets its own box.
  minX = maxX = atoms_[1].Coords[1];
  minY = maxY = atoms_[1].Coords[2];
  double sumX = 0, sumY = 0, lengths = 0;
  int ends = 0;
  for (int a = 1; a <= nAtoms_; ++a) {
    const double x = atoms_[a].Coords[1], y = atoms_[a].Coords[2];
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    sumX += x;
    sumY += y;
    for (int k = 1; k <= kMaxConn; ++k) {
      const int b = atoms_[a].ConnTo[k];
      if (b == 0)
        continue;
      // Only x and y are used. A bond listed at both ends counts twice, which leaves the mean
      // unchanged: atoms at (0,0) and (1.5,0), listed both ways, give 3 / 2 = 1.5.
      lengths += std::hypot(x - atoms_[b].Coords[1], y - atoms_[b].Coords[2]);
      ++ends;
    }
  }
  centerX = sumX / nAtoms_;
  centerY = sumY / nAtoms_;
  return ends > 0 ? lengths / ends : 0;
}

int TCTab::FindAtomInBox(double x, double y, double z, double dx, double dy, double dz) const
{
  // Searches from the highest number, so among overlapping atoms the last one wins. Bounds are
  // inclusive, and no match gives -1, not 0.
  for (int a = nAtoms_; a >= 1; --a) {
    const auto& c = atoms_[a].Coords;
    if (std::fabs(c[1] - x) <= dx && std::fabs(c[2] - y) <= dy && std::fabs(c[3] - z) <= dz)
      return a;
  }
  return -1;
}

void TCTab::FindClosestAtom(double x, double y, double z, int& atom, double& dist) const
{
  atom = 0;
  dist = static_cast<double>(uc_MaxDouble);
  // Uses full 3D distance, and ties keep the lowest number. An empty table gives atom 0 at
  // distance uc_MaxDouble.
  for (int a = 1; a <= nAtoms_; ++a) {
    const auto& c = atoms_[a].Coords;
    const double d = std::sqrt((c[1] - x) * (c[1] - x) + (c[2] - y) * (c[2] - y) + (c[3] - z) * (c[3] - z));
    if (d < dist) {
      dist = d;
      atom = a;
    }
  }
}

void TCTab::RotateWithPCA()
{
  TMatrix m(nullptr);
  // Fills a 3 × n matrix with each atom's x and y and a zero z; if sizing or the principal
  // component calculation fails, the coordinates stay as they were.
  if (nAtoms_ < 1 || !m.Resize(3, nAtoms_))
    return;
  for (int a = 1; a <= nAtoms_; ++a) {
    m.SetVal(1, a, atoms_[a].Coords[1]);
    m.SetVal(2, a, atoms_[a].Coords[2]);
    m.SetVal(3, a, 0);
  }
  if (!CalcPrincComp(m, 1, 3, 1, nAtoms_, 1))
    return;
  // Kept as reals: rounding would bend the bonds of a small drawing.
  for (int i = 1; i <= 3; ++i)
    for (int a = 1; a <= nAtoms_; ++a) {
      double sum = 0;
      for (int k = 1; k <= 3; ++k)
        sum += m.GetVal(k, a) * GetEigenResult(i, k);
      atoms_[a].Coords[i] = static_cast<float>(sum);
    }
}

// ---- Comparison -----------------------------------------------------------------------

int TCTab::CompareWith(const TCTab& other) const
{
  // Returns a bitmask of differences, 0 when the tables match. Bit 1 is the atom count, 2 the name
  // ignoring ASCII case, 4 the coordinate unit and 8 the CAS number; the per-atom bits follow
  // below.
  int diff = 0;
  if (nAtoms_ != other.nAtoms_)
    diff |= 1;
  if (LowerAscii(strucName_) != LowerAscii(other.strucName_))
    diff |= 2;
  if (coordUnit_ != other.coordUnit_)
    diff |= 4;
  if (casNr_ != other.casNr_)
    diff |= 8;
  // Atoms beyond the shorter table are compared against empty records, so extra atoms set bits.
  // Display words are never compared.
  for (int a = 1; a <= std::max(nAtoms_, other.nAtoms_); ++a) {
    const CTElem p = GetAtomEntries(a), q = other.GetAtomEntries(a);
    if (p.AtNum != q.AtNum)
      diff |= 16;
    if (p.AtWeight != q.AtWeight || p.IsoFlag != q.IsoFlag)
      diff |= 32;
    if (p.AtFlag != q.AtFlag)
      diff |= 64;
    if (p.Attrib != q.Attrib)
      diff |= 128;
    if (p.Charge != q.Charge)
      diff |= 256;
    for (int k = 1; k <= 3; ++k)
      if (p.Coords[k] != q.Coords[k])
        diff |= 512 << (k - 1);
    // Whole slot arrays are compared, so the same bonds in a different slot order count as a
    // difference.
    if (p.ConnTo != q.ConnTo)
      diff |= 4096;
    if (p.TypConn != q.TypConn)
      diff |= 8192;
    if (p.Radical != q.Radical)
      diff |= 16384;
  }
  return diff;
}

}  // namespace vrk

/*
 * Exercises TCTab, the table of atoms and their bonds: reading and setting atom fields, entering
 * and removing bonds, deleting and renumbering atoms, stripping hydrogens and chains, copying and
 * comparing, joining fragments, and the geometry helpers. Each test builds its own small table,
 * mostly with BuildTab, which adds the atoms first and then makes each bond on both sides. Several
 * tests hang a counter on OnChange to check which edits report a change. CompareWith returns a
 * bitmask with one bit per kind of difference, and CopyAndCompare checks each bit in turn.
 */
#include "chem/cstruct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

using namespace vrk;

namespace {

// One bond for BuildTab: two 1-based atom numbers and the bond type handed to MakeConnection.
struct BondRec {
  int a, b, type;
};

// A table of the given elements bonded as listed, atom i at (x, y) = (i, i * i).
void BuildTab(TCTab& t, std::initializer_list<int> elements, std::initializer_list<BondRec> bonds)
{
  // Clear first, so one table can be rebuilt several times within a test.
  t.Clear();
  int i = 0;
  for (int z : elements) {
    CTElem e;
    e.AtNum = static_cast<std::uint8_t>(z);
    e.AtWeight = static_cast<std::uint16_t>(IntAtWeight(z));
    ++i;
    // Index 0 of Coords is unused because the accessors count from 1. Atom 3, for example, lands
    // at x 3, y 9, z 0, so every atom has its own position.
    e.Coords = {0, static_cast<float>(i), static_cast<float>(i * i), 0};
    // A fatal assertion in this void helper returns only from BuildTab. The calling test then goes
    // on with a partly built table.
    ASSERT_TRUE(t.AddAtom(e));
  }
  // Bonds come after all the atoms because MakeConnection refuses atom numbers beyond NAtoms.
  for (const BondRec& b : bonds)
    ASSERT_TRUE(t.MakeConnection(b.a, b.b, b.type));
}

// The neighbour list of atom a as "b:type b:type".
std::string Neighbours(const TCTab& t, int a)
{
  std::string s;
  // The walk follows slot order and skips empty slots (neighbour 0), so a bond added later prints
  // after the earlier ones.
  for (int k = 1; k <= kMaxConn; ++k)
    if (t.GetConnTo(a, k) != 0)
      s += (s.empty() ? "" : " ") + std::to_string(t.GetConnTo(a, k)) + ":" + std::to_string(t.GetTypConn(a, k));
  return s;
}

// GetAtomEntries on an atom that does not exist gives the same cleared element that ClearCTElem
// produces.
TEST(CTab, ANewTableIsEmpty)
{
  TCTab t(nullptr);
  EXPECT_EQ(t.NAtoms(), 0);
  EXPECT_EQ(t.CASNr(), "0-00-0");
  EXPECT_FALSE(t.GetCoordsPresent());
  EXPECT_EQ(t.CoordUnit(), cuUnknown);
  EXPECT_EQ(t.GetAtomEntries(1).DisplayWord, 0x80000000u);
  CTElem e;
  e.AtNum = 6;
  e.DisplayWord = 5;
  ClearCTElem(e);
  EXPECT_EQ(e.AtNum, 0);
  EXPECT_EQ(e.DisplayWord, 0x80000000u);
}

// The surrounding spaces are trimmed, and a refused number leaves the stored one in place. Both
// calls still fire OnChange, which is why changes reaches 2.
TEST(CTab, CASNumberIsTakenOnlyWhenValidAndAlwaysReported)
{
  TCTab t(nullptr);
  int changes = 0;
  t.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &t);
    ++changes;
  };
  t.SetCASNr(" 7732-18-5 ");
  EXPECT_EQ(t.CASNumber(), 7732185);
  EXPECT_EQ(t.CASNr(), "7732-18-5");
  t.SetCASNr("7732-18-6");
  EXPECT_EQ(t.CASNr(), "7732-18-5");
  EXPECT_EQ(changes, 2);
  t.SetCASNr("9999999-99-5");  // beyond 32 bits
  EXPECT_EQ(t.CASNr(), "9999999-99-5");
  EXPECT_TRUE(TCTab::CheckCASNr(7732185));
}

// Every call in the first group is out of range: atom 3 of 2, atomic numbers 104 and 0, slot 11,
// coordinate 4, and atom 0. None of them fires OnChange. Each of the six valid setters after them
// fires it exactly once.
TEST(CTab, AccessorsIgnoreWhatIsOutOfRangeAndReportChanges)
{
  TCTab t(nullptr);
  BuildTab(t, {6, 8}, {{1, 2, 2}});
  int changes = 0;
  t.OnChange = [&](TObject*) { ++changes; };
  t.SetAtNum(3, 6);
  t.SetAtNum(1, 104);
  t.SetAtNum(1, 0);
  t.SetConnTo(1, 11, 2);
  t.SetCoords(1, 4, 1);
  t.SetCharge(0, 1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(t.GetAtNum(1), 6);
  EXPECT_EQ(t.GetAtNum(3), 0);
  EXPECT_EQ(t.GetConnTo(1, 0), 0);
  EXPECT_EQ(t.GetCoords(1, 0), 0);
  t.SetAtNum(1, 7);
  t.SetAtWeight(1, 15);
  t.SetCharge(1, -1);
  t.SetAtFlag(1, 3);
  t.SetAttrib(1, 0x20);
  t.SetCoords(1, 3, 2.5f);
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(t.GetAtNum(1), 7);
  EXPECT_EQ(t.GetAtWeight(1), 15);
  EXPECT_EQ(t.GetCharge(1), -1);
  EXPECT_EQ(t.GetAtFlag(1), 3);
  EXPECT_EQ(t.GetAttrib(1), 0x20);
  EXPECT_EQ(t.GetCoords(1, 3), 2.5);
  CTElem e = t.GetAtomEntries(2);
  e.Charge = 2;
  t.SetAtomEntries(2, e);
  EXPECT_EQ(t.GetCharge(2), 2);
  EXPECT_EQ(t.GetAtomEntries(5).AtNum, 0);
}

TEST(CTab, BondQueries)
{
  TCTab t(nullptr);
  // Acetic acid skeleton and a lone sodium: C1-C2(=O3)-O4, Na5.
  BuildTab(t, {6, 6, 8, 8, 11}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}});
  // MaxNBonds returns the largest bond count and writes the atom holding it into a. Here that is
  // C2, with three bonds.
  int a = 0;
  EXPECT_EQ(t.MaxNBonds(a), 3);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(t.CheckConnect(2, 3), 2);
  EXPECT_EQ(t.CheckConnect(3, 2), 2);
  EXPECT_EQ(t.CheckConnect(1, 3), 0);
  EXPECT_EQ(t.GetNBonds(2), 3);
  EXPECT_EQ(t.GetNBonds(9), 0);
  EXPECT_EQ(t.AtomCount(8), 2);
  EXPECT_TRUE(t.ContainsUnconnectedAtom());
  // FindNextEndAtom searches from the given atom onward for an atom with a single bond. Na5 has no
  // bonds at all, so it is not an end atom and the result is 0.
  EXPECT_EQ(t.FindNextEndAtom(1), 1);
  EXPECT_EQ(t.FindNextEndAtom(2), 3);
  EXPECT_EQ(t.FindNextEndAtom(5), 0);
}

TEST(CTab, EnterConnStopsAtTenNeighbours)
{
  TCTab t(nullptr);
  BuildTab(t, {6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {});
  // EnterConn writes only atom 1's side of each bond, and the eleventh neighbour finds no free
  // slot.
  for (int b = 2; b <= 12; ++b)
    t.EnterConn(1, b, 1);
  EXPECT_EQ(t.GetNBonds(1), 10);
  EXPECT_EQ(t.CheckConnect(1, 12), 0);
  t.EnterConn(1, 5, 2);  // an existing neighbour changes its type
  EXPECT_EQ(t.CheckConnect(1, 5), 2);
  EXPECT_EQ(t.CheckConnect(5, 1), 0);  // one side only
  // Atom 64 and atom 0 are out of range, so neither call changes anything.
  t.EnterConn(1, 64, 1);
  t.EnterConn(0, 2, 1);
  EXPECT_EQ(t.GetNBonds(1), 10);
}

TEST(CTab, MakeConnectionAddsAndRemovesBothSides)
{
  TCTab t(nullptr);
  BuildTab(t, {6, 6, 6}, {{1, 2, 1}, {1, 3, 2}});
  // A type of 0 removes a bond, and the call returns false when there is nothing to remove or an
  // atom is out of range.
  EXPECT_FALSE(t.MakeConnection(2, 3, 0));  // not bonded: nothing to remove
  EXPECT_FALSE(t.MakeConnection(1, 4, 1));
  EXPECT_TRUE(t.MakeConnection(1, 2, 0));
  EXPECT_EQ(Neighbours(t, 1), "3:2");  // the gap is closed
  EXPECT_EQ(Neighbours(t, 2), "");
  EXPECT_TRUE(t.MakeConnection(2, 3, 3));
  EXPECT_EQ(Neighbours(t, 3), "1:2 2:3");
}

TEST(CTab, DeletingAnAtomBondsItsNeighboursAndRenumbers)
{
  TCTab t(nullptr);
  BuildTab(t, {6, 8, 7}, {{1, 2, 1}, {2, 3, 2}});
  // The two neighbours of the deleted atom become bonded to each other, and the last atom takes
  // the freed number.
  t.DeleteAtom(2);  // the chain 1-2-3 loses its middle
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.GetAtNum(2), 7);  // the last atom moved into place 2
  // Both ends record one type: the one the lower-numbered end received.
  EXPECT_EQ(Neighbours(t, 1), "2:2");
  EXPECT_EQ(Neighbours(t, 2), "1:2");
  // The coordinates move with the atom: x is still 3, as BuildTab gave old atom 3.
  EXPECT_EQ(t.GetCoords(2, 1), 3);
  EXPECT_EQ(t.GetAtomEntries(3).AtNum, 0);

  // A ring of four losing an atom becomes a ring of three; no double entries.
  BuildTab(t, {6, 6, 6, 6}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 1, 1}});
  t.DeleteAtom(1);
  ASSERT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(t.GetNBonds(1), 2);
  EXPECT_EQ(t.GetNBonds(2), 2);
  EXPECT_EQ(t.GetNBonds(3), 2);
  // Deleting atom 7 of 3 is ignored.
  t.DeleteAtom(7);
  EXPECT_EQ(t.NAtoms(), 3);
}

TEST(CTab, RemoveHydrogenAndStripChains)
{
  TCTab t(nullptr);
  // Methanol with hydrogens: C1 O2 H3 H4 H5 H6.
  BuildTab(t, {6, 8, 1, 1, 1, 1}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}, {2, 6, 1}});
  t.RemoveHydrogen();
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.GetAtNum(1), 6);
  EXPECT_EQ(t.GetAtNum(2), 8);
  EXPECT_EQ(Neighbours(t, 1), "2:1");

  // Methylcyclopropane: the methyl goes, the ring stays.
  BuildTab(t, {6, 6, 6, 6}, {{1, 2, 1}, {2, 3, 1}, {3, 1, 1}, {1, 4, 1}});
  // The result is the number of atoms left: the ring of three survives once the methyl end is cut
  // away.
  EXPECT_EQ(t.StripfromChains(), 3);
  // A chain goes altogether.
  BuildTab(t, {6, 6, 6, 6}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
  EXPECT_EQ(t.StripfromChains(), 0);
}

TEST(CTab, CopyAndCompare)
{
  TCTab a(nullptr), b(nullptr);
  BuildTab(a, {6, 8}, {{1, 2, 2}});
  a.SetStrucName("Formaldehyde");
  a.SetCASNr("50-00-0");
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  b.CopyFrom(a);
  // CopyFrom reports one change, whatever the number of fields it copies.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(a.CompareWith(b), 0);
  b.SetStrucName("FORMALDEHYDE");
  // The structure name is compared without regard to case.
  EXPECT_EQ(a.CompareWith(b), 0);

  struct Case {
    std::function<void(TCTab&)> change;
    int bits;
  };
  // Each case makes one edit to a fresh copy and gives the bits it must raise. Changing the type
  // of bond 1-2 from 2 to 1 raises only 8192, while removing the bond raises 4096 as well.
  // Deleting atom 2 leaves z unflagged (2048), because both tables have 0 there.
  const Case cases[] = {
      {[](TCTab& t) { t.SetStrucName("x"); }, 2},
      {[](TCTab& t) { t.SetCoordUnit(cuAngstrom); }, 4},
      {[](TCTab& t) { t.SetCASNr("7732-18-5"); }, 8},
      {[](TCTab& t) { t.SetAtNum(1, 7); }, 16},
      {[](TCTab& t) { t.SetAtWeight(1, 13); }, 32},
      {[](TCTab& t) { t.SetAtFlag(1, 1); }, 64},
      {[](TCTab& t) { t.SetAttrib(1, 1); }, 128},
      {[](TCTab& t) { t.SetCharge(1, 1); }, 256},
      {[](TCTab& t) { t.SetCoords(1, 1, 9); }, 512},
      {[](TCTab& t) { t.SetCoords(1, 2, 9); }, 1024},
      {[](TCTab& t) { t.SetCoords(1, 3, 9); }, 2048},
      {[](TCTab& t) { t.MakeConnection(1, 2, 0); }, 4096 | 8192},
      {[](TCTab& t) { t.MakeConnection(1, 2, 1); }, 8192},
      {[](TCTab& t) { t.DeleteAtom(2); }, 1 | 16 | 32 | 512 | 1024 | 4096 | 8192},
  };
  for (const Case& c : cases) {
    TCTab copy(nullptr);
    copy.CopyFrom(a);
    c.change(copy);
    EXPECT_EQ(a.CompareWith(copy), c.bits) << c.bits;
  }
  // Clear resets everything and fires OnChange.
  changes = 0;
  b.Clear();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.NAtoms(), 0);
  EXPECT_EQ(b.StrucName(), "");
  EXPECT_EQ(b.CASNumber(), 0);
}

// Once kMaxAtoms atoms are in, AddAtom returns false and the count stays as it is.
TEST(CTab, AddAtomGrowsTheTableToItsLimit)
{
  TCTab t(nullptr);
  CTElem e;
  e.AtNum = 6;
  for (int i = 0; i < kMaxAtoms; ++i)
    ASSERT_TRUE(t.AddAtom(e));
  EXPECT_FALSE(t.AddAtom(e));
  EXPECT_EQ(t.NAtoms(), kMaxAtoms);
}

TEST(CTab, JoinFragmentByLabels)
{
  TCTab t(nullptr), frag(nullptr);
  // Ethane C1-C2 with C2 labelled 7; the fragment O(7)... joins its oxygen-bearing atom at C2.
  BuildTab(t, {6, 6}, {{1, 2, 1}});
  t.SetAtFlag(2, 7);
  BuildTab(frag, {6, 8}, {{1, 2, 1}});
  frag.SetAtFlag(1, 7);
  // The fragment atom labelled 7 is merged into t's atom with the same label. Only the oxygen is
  // added, as atom 3, bonded to C2 on both sides.
  ASSERT_TRUE(t.JoinFragment(frag));
  ASSERT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(t.GetAtNum(3), 8);
  EXPECT_EQ(t.CheckConnect(2, 3), 1);
  EXPECT_EQ(t.CheckConnect(3, 2), 1);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
}

TEST(CTab, JoinAndLinkRefuseToPassTheAtomLimit)
{
  TCTab t(nullptr), frag(nullptr);
  CTElem e;
  e.AtNum = 6;
  for (int i = 0; i < kMaxAtoms - 3; ++i)
    t.AddAtom(e);
  BuildTab(frag, {6, 6, 6, 6}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
  TCTab before(nullptr);
  before.CopyFrom(t);
  // Three slots are free but the fragment has four atoms. JoinFragment refuses, LinkFragment adds
  // nothing, and t stays equal to before.
  EXPECT_FALSE(t.JoinFragment(frag));
  EXPECT_EQ(t.CompareWith(before), 0);
  t.LinkFragment(frag);
  EXPECT_EQ(t.CompareWith(before), 0);
  // With a label on the fragment's first atom three new atoms fit.
  t.SetAtFlag(kMaxAtoms - 3, 5);
  frag.SetAtFlag(1, 5);
  EXPECT_TRUE(t.JoinFragment(frag));
  EXPECT_EQ(t.NAtoms(), kMaxAtoms);
}

TEST(CTab, LinkFragmentBondsLabelledAtoms)
{
  TCTab t(nullptr), frag(nullptr);
  BuildTab(t, {6, 6}, {{1, 2, 1}});
  t.SetAtFlag(2, 4);
  BuildTab(frag, {8, 1}, {{1, 2, 1}});
  frag.SetAtFlag(1, 4);
  // Unlike JoinFragment, LinkFragment appends every fragment atom, including the labelled O, and
  // bonds the two labelled atoms. The fragment itself is left as it was.
  t.LinkFragment(frag);
  ASSERT_EQ(t.NAtoms(), 4);
  EXPECT_EQ(t.CheckConnect(2, 3), 1);
  EXPECT_EQ(t.CheckConnect(3, 2), 1);
  EXPECT_EQ(t.CheckConnect(3, 4), 1);
  EXPECT_EQ(frag.NAtoms(), 2);
}

TEST(CTab, CentreAndExtents)
{
  TCTab t(nullptr);
  double minX, minY, maxX, maxY, cx, cy;
  // An empty table returns 0 and gives the default box of 1..10000 by 1..7000, centred at (5000,
  // 3500).
  EXPECT_EQ(t.CalcMolExtents(minX, minY, maxX, maxY, cx, cy), 0);
  EXPECT_EQ(minX, 1);
  EXPECT_EQ(maxX, 10000);
  EXPECT_EQ(minY, 1);
  EXPECT_EQ(maxY, 7000);
  EXPECT_EQ(cx, 5000);
  EXPECT_EQ(cy, 3500);

  // A molecule wholly at negative coordinates gets its own box.
  BuildTab(t, {6, 6, 6}, {{1, 2, 1}, {2, 3, 1}});
  for (int a = 1; a <= 3; ++a) {
    t.SetCoords(a, 1, -10.0f - 3 * a);
    t.SetCoords(a, 2, -20.0f - 4 * a);
  }
  // The atoms lie at x -13, -16, -19 and y -24, -28, -32. The returned 5 equals the distance from
  // the centre (-16, -28) to either end atom, which is 3 by 4.
  EXPECT_DOUBLE_EQ(t.CalcMolExtents(minX, minY, maxX, maxY, cx, cy), 5);
  EXPECT_EQ(minX, -19);
  EXPECT_EQ(maxX, -13);
  EXPECT_EQ(minY, -32);
  EXPECT_EQ(maxY, -24);
  EXPECT_EQ(cx, -16);
  EXPECT_EQ(cy, -28);
  double x, y, z;
  t.CalcMolCenter(x, y, z);
  EXPECT_EQ(x, -16);
  EXPECT_EQ(y, -28);
  EXPECT_EQ(z, 0);
  // Setting coordinates has already marked them as present. SetCoordsPresent can still clear the
  // mark.
  EXPECT_TRUE(t.GetCoordsPresent());
  t.SetCoordsPresent(true);
  EXPECT_TRUE(t.GetCoordsPresent());
  t.SetCoordsPresent(false);
  EXPECT_FALSE(t.GetCoordsPresent());
}

TEST(CTab, FindingAtomsByPosition)
{
  TCTab t(nullptr);
  BuildTab(t, {6, 6, 6, 6}, {});  // at (1,1) (2,4) (3,9) (4,16)
  // FindAtomInBox takes a centre and half-widths. The second box spans x 1.5..3.5 and y 3..9, so
  // it holds both atom 2 and atom 3.
  EXPECT_EQ(t.FindAtomInBox(2, 4, 0, 0.5, 0.5, 0.5), 2);
  EXPECT_EQ(t.FindAtomInBox(2.5, 6, 0, 1, 3, 0), 3);  // the highest number of two in the box
  EXPECT_EQ(t.FindAtomInBox(10, 10, 0, 1, 1, 1), -1);
  int atom = -1;
  double dist = 0;
  // The point (3, 8) lies 1 from atom 3 at (3, 9). On an empty table the atom comes back as 0.
  t.FindClosestAtom(3, 8, 0, atom, dist);
  EXPECT_EQ(atom, 3);
  EXPECT_DOUBLE_EQ(dist, 1);
  TCTab empty(nullptr);
  empty.FindClosestAtom(0, 0, 0, atom, dist);
  EXPECT_EQ(atom, 0);
}

TEST(CTab, PrincipalAxesRotationKeepsDistancesAsReals)
{
  TCTab t(nullptr);
  // Three atoms on a slanted line, 1.5 apart: rounding would turn them into integers.
  BuildTab(t, {6, 6, 6}, {{1, 2, 1}, {2, 3, 1}});
  for (int a = 1; a <= 3; ++a) {
    // Atoms advance by 0.9 in x and 1.2 in y, a 3-4-5 step, so neighbouring atoms are exactly 1.5
    // apart.
    t.SetCoords(a, 1, static_cast<float>(1.5 * a * 0.6));
    t.SetCoords(a, 2, static_cast<float>(1.5 * a * 0.8));
  }
  t.RotateWithPCA();
  // The line lies along the first axis now, with its spacing kept exactly.
  EXPECT_NEAR(std::fabs(t.GetCoords(2, 1) - t.GetCoords(1, 1)), 1.5, 1e-5);
  EXPECT_NEAR(std::fabs(t.GetCoords(3, 1) - t.GetCoords(1, 1)), 3, 1e-5);
  bool fractional = false;
  for (int a = 1; a <= 3; ++a) {
    EXPECT_NEAR(t.GetCoords(a, 2), t.GetCoords(1, 2), 1e-5) << a;
    EXPECT_NEAR(t.GetCoords(a, 3), 0, 1e-5) << a;
    // At least one x coordinate off an integer shows that the rotated coordinates were not
    // rounded.
    fractional = fractional || std::fabs(t.GetCoords(a, 1) - std::round(t.GetCoords(a, 1))) > 0.01;
  }
  EXPECT_TRUE(fractional);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "chem/cstruct.h"
#include "chem_fixtures.h"

using namespace vrk;
using namespace chemtest;

namespace {

TCTab& Load(TCTab& t, const std::string& name)
{
  EXPECT_TRUE(ReadMolFile(t, FixtureDir() + name + ".mol")) << name;
  return t;
}

bool AllFlagsClear(const TCTab& t)
{
  for (int a = 1; a <= t.NAtoms(); ++a)
    if (t.GetAtFlag(a) != 0)
      return false;
  return true;
}

TEST(Rings, Benzene)
{
  TCTab t(nullptr);
  Load(t, "benzene");
  EXPECT_EQ(t.RingsInMolecule(), 1);
  for (int a = 1; a <= 6; ++a) {
    t.SetAtFlag(a, 5);  // the search's marks replace whatever was there
    RingListType list;
    ASSERT_EQ(t.FindShortestRings(a, list), 1) << a;
    EXPECT_EQ(list.Rings[1].Count, 6);
    EXPECT_EQ(list.Rings[1].Atoms[1], a);  // the ring starts at the atom it was found from
    EXPECT_TRUE(AllFlagsClear(t));
  }
  EXPECT_EQ(t.CalcAttributes(), 1);
  for (int a = 1; a <= 6; ++a)
    EXPECT_EQ(t.GetAttrib(a), 0x28) << a;
}

TEST(Rings, NaphthaleneSharesTwoAtoms)
{
  TCTab t(nullptr);
  Load(t, "naphthalene");
  RingListType list;
  EXPECT_EQ(t.FindSSSR(list), 2);
  EXPECT_EQ(t.CalcAttributes(), 2);
  int shared = 0;
  for (int a = 1; a <= t.NAtoms(); ++a) {
    if (t.GetNBonds(a) == 3) {
      EXPECT_EQ(t.GetAttrib(a), 0xB8) << a;
      ++shared;
    } else {
      EXPECT_EQ(t.GetAttrib(a), 0x28) << a;
    }
  }
  EXPECT_EQ(shared, 2);
}

TEST(Rings, ChainAtomsEndsAndBranches)
{
  TCTab t(nullptr);
  Load(t, "methylcyclohexane");
  t.CalcAttributes();
  for (int a = 1; a <= t.NAtoms(); ++a) {
    const int bonds = t.GetNBonds(a);
    const int expected = bonds == 1 ? 0x41 : bonds == 3 ? 0x38 : 0x28;
    EXPECT_EQ(t.GetAttrib(a), expected) << a;
  }
  // A five-membered ring and a chain branch in caffeine: ring attributes of both sizes.
  Load(t, "caffeine");
  EXPECT_EQ(t.CalcAttributes(), 2);
  int five = 0, six = 0, both = 0;
  for (int a = 1; a <= t.NAtoms(); ++a) {
    const int attrib = t.GetAttrib(a);
    five += (attrib & 0x04) != 0;
    six += (attrib & 0x08) != 0;
    both += (attrib & 0x80) != 0;
  }
  EXPECT_EQ(five, 5);
  EXPECT_EQ(six, 6);
  EXPECT_EQ(both, 2);
  t.ClearAttributes();
  for (int a = 1; a <= t.NAtoms(); ++a)
    EXPECT_EQ(t.GetAttrib(a), 0);
}

TEST(Rings, CubaneCountsFiveButFindsSixFaces)
{
  TCTab t(nullptr);
  Load(t, "cubane");
  EXPECT_EQ(t.RingsInMolecule(), 5);
  RingListType list;
  ASSERT_EQ(t.FindSSSR(list), 6);
  for (int r = 1; r <= 6; ++r)
    EXPECT_EQ(list.Rings[r].Count, 4);
  EXPECT_EQ(t.CalcAttributes(), 6);
  for (int a = 1; a <= 8; ++a)
    EXPECT_EQ(t.GetAttrib(a), 0x20 | 0x02 | 0x80 | 0x10) << a;
}

TEST(Rings, FragmentsCountInTheRingNumber)
{
  TCTab t(nullptr);
  Load(t, "sodium_acetate");
  EXPECT_EQ(t.CountFragments(), 2);
  EXPECT_EQ(t.RingsInMolecule(), 0);
  // Two benzene rings side by side, unbonded: two fragments, two rings.
  TCTab two(nullptr), other(nullptr);
  Load(two, "benzene");
  Load(other, "benzene");
  two.LinkFragment(other);
  EXPECT_EQ(two.CountFragments(), 2);
  EXPECT_EQ(two.RingsInMolecule(), 2);
  RingListType list;
  EXPECT_EQ(two.FindSSSR(list), 2);
  TCTab empty(nullptr);
  EXPECT_EQ(empty.RingsInMolecule(), 0);
}

TEST(Rings, SpiroAndBridgedRingsAreListedOnce)
{
  TCTab t(nullptr);
  for (const char* name : {"spirodecane", "norbornane", "adamantane", "steroid"}) {
    Load(t, name);
    RingListType list;
    const int n = t.FindSSSR(list);
    for (int r = 1; r <= n; ++r) {
      RingListType others;
      for (int s = 1; s <= n; ++s)
        if (s != r)
          others.Rings[++others.Count] = list.Rings[s];
      EXPECT_FALSE(TCTab::RingInRingList(list.Rings[r], others)) << name << " ring " << r;
    }
  }
}

TEST(Rings, NoRingThroughNoAtom)
{
  TCTab t(nullptr);
  Load(t, "methylcyclohexane");
  RingListType list;
  list.Count = 3;
  EXPECT_EQ(t.FindShortestRings(0, list), 0);
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(t.FindShortestRings(t.NAtoms() + 1, list), 0);
  for (int a = 1; a <= t.NAtoms(); ++a) {
    if (t.GetNBonds(a) == 1) {
      EXPECT_EQ(t.FindShortestRings(a, list), 0);
    }
  }
  Load(t, "octane63");
  EXPECT_EQ(t.FindSSSR(list), 0);
  EXPECT_EQ(t.CalcAttributes(), 0);
  EXPECT_EQ(t.GetAttrib(1), 0x41);
  EXPECT_EQ(t.GetAttrib(2), 0x01);
}

TEST(Rings, RingContainment)
{
  RingListType list;
  list.Count = 1;
  list.Rings[1].Count = 4;
  list.Rings[1].Atoms = {0, 1, 2, 3, 4};
  RingType ring;
  ring.Count = 3;
  ring.Atoms = {0, 4, 2, 1};
  EXPECT_TRUE(TCTab::RingInRingList(ring, list));
  ring.Atoms[2] = 5;
  EXPECT_FALSE(TCTab::RingInRingList(ring, list));
  list.Count = 0;
  EXPECT_FALSE(TCTab::RingInRingList(ring, list));
}

}  // namespace

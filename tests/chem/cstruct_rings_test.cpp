#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <map>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "chem/cstruct.h"
#include "chem_fixtures.h"
#include "platform/sysutils.h"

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

TEST(Rings, CubaneHasFiveIndependentFaces)
{
  TCTab t(nullptr);
  Load(t, "cubane");
  EXPECT_EQ(t.RingsInMolecule(), 5);
  RingListType list;
  ASSERT_EQ(t.FindSSSR(list), 5);
  for (int r = 1; r <= 5; ++r)
    EXPECT_EQ(list.Rings[r].Count, 4);
  EXPECT_EQ(t.CalcAttributes(), 5);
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
          others.Add(list.Rings[s]);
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
  RingType square;
  for (int a : {1, 2, 3, 4})
    square.Add(a);
  list.Add(square);
  RingType ring;
  for (int a : {4, 2, 1})
    ring.Add(a);
  EXPECT_TRUE(TCTab::RingInRingList(ring, list));
  ring.Atoms[2] = 5;
  EXPECT_FALSE(TCTab::RingInRingList(ring, list));
  list.Clear();
  EXPECT_FALSE(TCTab::RingInRingList(ring, list));
}

// One line of rings/rings.txt: what RDKit found in the file it wrote.
struct RingRecord {
  std::string name;
  int atoms = 0, bonds = 0, cyclomatic = 0, sssr = 0;
  std::vector<int> sizes, minRing, inRings;  // sizes and inRings empty where RDKit's set is no basis
};

std::vector<int> Numbers(const std::string& text)
{
  std::vector<int> list;
  std::istringstream s(text);
  for (std::string item; std::getline(s, item, ',');)
    if (item != "-")
      list.push_back(std::stoi(item));
  return list;
}

std::vector<RingRecord> RingRecords()
{
  std::vector<RingRecord> list;
  std::ifstream in(FixtureDir() + "rings/rings.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream s(line);
    RingRecord r;
    std::string sizes, minRing, inRings;
    s >> r.name >> r.atoms >> r.bonds >> r.cyclomatic >> r.sssr >> sizes >> minRing >> inRings;
    r.sizes = Numbers(sizes);
    r.minRing = Numbers(minRing);
    r.inRings = Numbers(inRings);
    list.push_back(r);
  }
  return list;
}

// The rank over GF(2) of the rings' bond sets: as many as rings when they are independent.
int Rank(const TCTab& t, const RingListType& list)
{
  std::map<std::pair<int, int>, std::size_t> bonds;
  for (int r = 1; r <= list.Count; ++r)
    for (int i = 1; i <= list.Rings[r].Count; ++i) {
      const int a = list.Rings[r].Atoms[i], b = list.Rings[r].Atoms[i % list.Rings[r].Count + 1];
      bonds.emplace(std::pair{std::min(a, b), std::max(a, b)}, bonds.size());
    }
  auto bit = [&](int a, int b) { return bonds.at({std::min(a, b), std::max(a, b)}); };
  const std::size_t words = (bonds.size() + 63) / 64;
  std::vector<std::vector<std::uint64_t>> rows;  // each with its leading bit cleared from the others
  auto lead = [](const std::vector<std::uint64_t>& row) {
    for (std::size_t w = 0; w < row.size(); ++w)
      if (row[w] != 0)
        return static_cast<std::ptrdiff_t>(w * 64 + std::countr_zero(row[w]));
    return std::ptrdiff_t{-1};
  };
  auto has = [](const std::vector<std::uint64_t>& row, std::ptrdiff_t k) { return (row[k / 64] >> (k % 64)) & 1; };
  auto add = [](std::vector<std::uint64_t>& row, const std::vector<std::uint64_t>& other) {
    for (std::size_t w = 0; w < row.size(); ++w)
      row[w] ^= other[w];
  };
  int rank = 0;
  for (int r = 1; r <= list.Count; ++r) {
    std::vector<std::uint64_t> row(words);
    const RingType& ring = list.Rings[r];
    for (int i = 1; i <= ring.Count; ++i) {
      const std::size_t k = bit(ring.Atoms[i], ring.Atoms[i % ring.Count + 1]);
      row[k / 64] |= std::uint64_t{1} << (k % 64);
    }
    for (const auto& other : rows)
      if (has(row, lead(other)))
        add(row, other);
    const std::ptrdiff_t k = lead(row);
    if (k < 0)
      continue;
    for (auto& other : rows)
      if (has(other, k))
        add(other, row);
    rows.push_back(row);
    ++rank;
  }
  return rank;
}

// Rings of fused systems up to 1024 atoms, cages, macrocycles of 65 to 200
// atoms, cyclic peptides and a random graph of 313 atoms of three bonds,
// against the rings RDKit finds in the same files: a minimum cycle basis has
// the cyclomatic number of rings, independent, of RDKit's sizes (a cage's
// symmetric set holds one ring more, of the largest size), and gives every
// atom its smallest ring (where RDKit misses some, as in the random graph,
// the script's own search in breadth gives them).
TEST(Rings, MinimumCycleBasisAgreesWithTheToolkit)
{
  const std::vector<RingRecord> records = RingRecords();
  ASSERT_EQ(records.size(), 20u);
  for (const RingRecord& e : records) {
    SCOPED_TRACE(e.name);
    TCTab t(nullptr);
    ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "rings/" + e.name + ".mol"));
    ASSERT_EQ(t.NAtoms(), e.atoms);
    ASSERT_EQ(BondCount(t), e.bonds);
    EXPECT_EQ(t.RingsInMolecule(), e.cyclomatic);
    RingListType list;
    ASSERT_EQ(t.FindSSSR(list), e.cyclomatic);
    std::vector<int> sizes, minRing(static_cast<std::size_t>(e.atoms)), inRings(static_cast<std::size_t>(e.atoms));
    for (int r = 1; r <= list.Count; ++r) {
      const RingType& ring = list.Rings[r];
      sizes.push_back(ring.Count);
      for (int i = 1; i <= ring.Count; ++i) {
        const int a = ring.Atoms[i];
        ASSERT_GT(t.CheckConnect(a, ring.Atoms[i % ring.Count + 1]), 0) << "ring " << r << " is no path";
        int& smallest = minRing[a - 1];
        smallest = smallest == 0 ? ring.Count : std::min(smallest, ring.Count);
        ++inRings[a - 1];
      }
      if (r > 1) {
        EXPECT_LE(list.Rings[r - 1].Count, ring.Count) << "shortest first";
      }
    }
    if (!e.sizes.empty()) {
      EXPECT_EQ(sizes, std::vector<int>(e.sizes.begin(), e.sizes.begin() + e.cyclomatic));
    }
    EXPECT_EQ(minRing, e.minRing);
    if (!e.inRings.empty()) {
      EXPECT_EQ(inRings, e.inRings);
    }
    EXPECT_EQ(Rank(t, list), e.cyclomatic);
    // The attributes mark exactly the atoms on a ring; the shortest rings through an atom have its smallest size.
    EXPECT_EQ(t.CalcAttributes(), e.cyclomatic);
    for (int a = 1; a <= e.atoms; a += std::max(1, e.atoms / 40)) {
      EXPECT_EQ((t.GetAttrib(a) & kAttrRing) != 0, e.minRing[a - 1] > 0) << a;
      RingListType through;
      const int n = t.FindShortestRings(a, through);
      EXPECT_EQ(n == 0 ? 0 : through.Rings[1].Count, e.minRing[a - 1]) << a;
    }
  }
}

// A square lattice of 10^4 atoms is one ring system of 9801 rings: the search
// ends with an error and leaves the table as it was; 1000 benzene rings in a
// chain, 6000 atoms in many small systems, are searched.
TEST(Rings, LargeRingSystemsEndWithAnErrorSmallOnesAreSearched)
{
  TCTab lattice(nullptr);
  CTElem c;
  c.AtNum = 6;
  constexpr int kSide = 100;
  for (int i = 0; i < kSide * kSide; ++i)
    ASSERT_TRUE(lattice.AddAtom(c));
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int a = y * kSide + x + 1;
      if (x + 1 < kSide)
        lattice.MakeConnection(a, a + 1, 1);
      if (y + 1 < kSide)
        lattice.MakeConnection(a, a + kSide, 1);
    }
  TCTab before(nullptr);
  before.CopyFrom(lattice);
  RingListType list;
  list.Add(RingType{});
  EXPECT_THROW(lattice.FindSSSR(list), EOutOfMemory);
  EXPECT_EQ(list.Count, 0);
  EXPECT_THROW(lattice.CalcAttributes(), EOutOfMemory);
  EXPECT_EQ(lattice.CompareWith(before), 0);
  EXPECT_EQ(lattice.RingsInMolecule(), 9801);

  TCTab chain(nullptr);
  for (int ring = 0; ring < 1000; ++ring) {
    const int first = chain.NAtoms() + 1;
    for (int i = 0; i < 6; ++i)
      ASSERT_TRUE(chain.AddAtom(c));
    for (int i = 0; i < 6; ++i)
      chain.MakeConnection(first + i, first + (i + 1) % 6, 1);
    if (ring > 0)
      chain.MakeConnection(first - 3, first, 1);
  }
  EXPECT_EQ(chain.FindSSSR(list), 1000);
  EXPECT_EQ(chain.CalcAttributes(), 1000);
  EXPECT_EQ(chain.GetAttrib(1), 0x28);
}

}  // namespace

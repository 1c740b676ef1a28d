#include <gtest/gtest.h>

#include <vector>

#include <fstream>
#include <sstream>
#include <string>

#include "chem/cstruct.h"
#include "chem_fixtures.h"

using namespace vrk;
using namespace chemtest;

namespace {

TCTab& LoadSub(TCTab& t, const std::string& name)
{
  EXPECT_TRUE(ReadMolFile(t, FixtureDir() + "sub/" + name + ".mol")) << name;
  return t;
}

int Marked(const std::vector<std::uint8_t>& map)
{
  int n = 0;
  for (std::uint8_t m : map)
    n += m;
  return n;
}

TEST(Substructure, AgreesWithTheToolkitOnEveryPair)
{
  std::ifstream in(FixtureDir() + "substructures.txt");
  std::string line;
  int pairs = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream s(line);
    std::string query, target;
    int typed = 0, plain = 0;
    s >> query >> target >> typed >> plain;
    TCTab q(nullptr), t(nullptr);
    LoadSub(q, query);
    LoadSub(t, target);
    std::vector<std::uint8_t> map;
    EXPECT_EQ(t.SearchSubStruc(q, map, true), typed == 1) << query << " in " << target;
    EXPECT_EQ(Marked(map), typed ? q.NAtoms() : 0) << query << " in " << target;
    EXPECT_EQ(t.SearchSubStruc(q, map, false), plain == 1) << query << " in " << target << " by elements";
    ++pairs;
  }
  EXPECT_GE(pairs, 15);
}

TEST(Substructure, BenzeneInTolueneMarksTheRing)
{
  TCTab q(nullptr), t(nullptr);
  LoadSub(q, "benzene");
  LoadSub(t, "toluene");
  std::vector<std::uint8_t> map;
  map.assign(100, 7);
  ASSERT_TRUE(t.SearchSubStruc(q, map, true));
  ASSERT_EQ(map.size(), static_cast<std::size_t>(t.NAtoms()));  // one entry per structure atom
  for (int a = 1; a <= t.NAtoms(); ++a)
    EXPECT_EQ(map[a - 1], t.GetNBonds(a) >= 2 ? 1 : 0) << a;  // the methyl carbon is left out
}

TEST(Substructure, CountsRingsAndAttributesComeFirst)
{
  TCTab q(nullptr), t(nullptr);
  std::vector<std::uint8_t> map;
  LoadSub(q, "chloromethane");
  LoadSub(t, "benzene");
  EXPECT_FALSE(t.SumForContained(q));
  LoadSub(t, "chlorobenzene");
  EXPECT_TRUE(t.SumForContained(q));
  EXPECT_TRUE(t.SearchSubStruc(q, map, true));

  // A ring is not found in a chain of as many atoms.
  LoadSub(q, "cyclopentane");
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "octane63.mol"));
  EXPECT_TRUE(t.SumForContained(q));
  EXPECT_FALSE(t.SearchSubStruc(q, map, false));

  // With attributes set, chain atoms of the query want chain atoms.
  LoadSub(q, "butane");
  LoadSub(t, "cyclohexane");
  EXPECT_TRUE(t.SearchSubStruc(q, map, true));
  q.CalcAttributes();
  t.CalcAttributes();
  EXPECT_FALSE(t.SearchSubStruc(q, map, true));
  LoadSub(t, "isobutane");
  t.CalcAttributes();
  LoadSub(q, "ethanol");
  q.SetAtNum(3, 6);  // propane
  q.CalcAttributes();
  EXPECT_TRUE(t.SearchSubStruc(q, map, true));

  TCTab empty(nullptr);
  EXPECT_FALSE(t.SearchSubStruc(empty, map, true));
}

TEST(Substructure, EveryQueryAtomHasItsOwnPartner)
{
  // Five carbons in a row cannot wind round a ring of three, though the
  // target has five carbons and a ring.
  TCTab q(nullptr), t(nullptr);
  LoadSub(q, "pentane");
  LoadSub(t, "cyclopropane_methanes");
  std::vector<std::uint8_t> map;
  EXPECT_FALSE(t.SearchSubStruc(q, map, false));
  // Two fragments of a query are both matched.
  LoadSub(t, "biphenyl");
  TCTab two(nullptr), ring(nullptr);
  LoadSub(two, "benzene");
  LoadSub(ring, "benzene");
  two.LinkFragment(ring);
  ASSERT_TRUE(t.SearchSubStruc(two, map, true));
  EXPECT_EQ(Marked(map), 12);
}

// A damaged table lists some bonds on one side only: it is still found in
// itself, and in a copy whose bonds are listed on both sides.
TEST(Substructure, BondsListedOnOneSideOnly)
{
  TCTab t(nullptr), both(nullptr);
  LoadSub(both, "biphenyl");
  t.CopyFrom(both);
  for (int a = 1; a <= t.NAtoms(); ++a)
    for (int k = 1; k <= kMaxConn; ++k)
      if (const int b = t.GetConnTo(a, k); b > a) {
        // Only the atom of the lower number keeps the bond.
        CTElem e = t.GetAtomEntries(b);
        for (int j = 1; j <= kMaxConn; ++j)
          if (e.ConnTo[j] == a)
            e.ConnTo[j] = e.TypConn[j] = 0;
        t.SetAtomEntries(b, e);
      }
  ASSERT_EQ(t.CheckConnect(2, 1), 0);
  std::vector<std::uint8_t> map;
  for (const bool types : {false, true}) {
    EXPECT_TRUE(t.SearchSubStruc(t, map, types)) << types;
    EXPECT_EQ(Marked(map), t.NAtoms());
    EXPECT_TRUE(both.SearchSubStruc(t, map, types)) << types;
  }
}

TEST(Substructure, AtomTemplates)
{
  TCTab t(nullptr);
  LoadSub(t, "aspirin");  // C1 C2(=O3) O4 c5..c10 C11(=O12) O13
  AtListType list;
  std::array<std::uint8_t, kMaxConn> none{};
  auto atoms = [&] {
    std::string s;
    for (int i = 1; i <= list.Count; ++i)
      s += (s.empty() ? "" : " ") + std::to_string(list.Atoms[i]);
    return s;
  };
  t.MatchAtomTemplate(8, 0, none, list);
  EXPECT_EQ(atoms(), "3 4 12 13");
  t.MatchAtomTemplate(-6, 0, none, list);
  EXPECT_EQ(atoms(), "3 4 12 13");
  t.MatchAtomTemplate(8, 1, none, list);
  EXPECT_EQ(atoms(), "3 12 13");
  t.MatchAtomTemplate(8, -1, none, list);
  EXPECT_EQ(atoms(), "4");
  std::array<std::uint8_t, kMaxConn> doubleBond{2};
  t.MatchAtomTemplate(0, 0, doubleBond, list);
  EXPECT_EQ(atoms(), "2 3 11 12");
  std::array<std::uint8_t, kMaxConn> twoAromatic{4, 4, 1};
  t.MatchAtomTemplate(6, 3, twoAromatic, list);
  EXPECT_EQ(atoms(), "5 10");
  std::array<std::uint8_t, kMaxConn> threeAromatic{4, 4, 4};
  t.MatchAtomTemplate(6, 0, threeAromatic, list);
  EXPECT_EQ(list.Count, 0);
}

}  // namespace

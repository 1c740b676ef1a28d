/*
 * Checks TCTab's hydrogen counts, molecular formula, weight and fragment analyses on small
 * molecules. Each molecule is built atom by atom with Build or read from the sub/ mol fixtures by
 * LoadSubstructure. The table-driven tests keep one TCTab and rebuild it for every case, so each
 * case's build has to replace the whole table before the query runs, and a failure names its case
 * through the case text. FormulaText flattens a TFormulaRec into symbol-and-count text, so a whole
 * formula compares as one string.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "chem/cdata.h"
#include "chem/cstruct.h"
#include "chem_fixtures.h"

using namespace vrk;
using namespace chemtest;

namespace {

// One bond for Build: the 1-based indices of its two atoms and its bond type.
struct Bond {
  int a, b, type;
};

// Clears the table and then adds the atoms in list order, so they are numbered 1, 2, ... as the
// bonds refer to them. Each atom's weight is its element's IntAtWeight. The bonds are made only
// after all atoms exist. Returns the table so a case can go on calling it.
TCTab& Build(TCTab& t, std::initializer_list<int> elements, std::initializer_list<Bond> bonds)
{
  t.Clear();
  for (int z : elements) {
    CTElem e;
    e.AtNum = static_cast<std::uint8_t>(z);
    e.AtWeight = static_cast<std::uint16_t>(IntAtWeight(z));
    t.AddAtom(e);
  }
  for (const Bond& b : bonds)
    t.MakeConnection(b.a, b.b, b.type);
  return t;
}

// EXPECT_TRUE and not ASSERT_TRUE, because gtest's fatal assertions only compile in functions
// returning void. A failed read is recorded with the fixture's name and the test goes on.
TCTab& LoadSubstructure(TCTab& t, const std::string& name)
{
  EXPECT_TRUE(ReadMolFile(t, FixtureDir() + "sub/" + name + ".mol")) << name;
  return t;
}

// Every species is written with its count, even a count of 1, so methanol gives "C1H4O1". Indices
// run from 1 to NumAtoms.
std::string FormulaText(const TFormulaRec& f)
{
  std::string s;
  for (int i = 1; i <= f.NumAtoms; ++i)
    s += CElemSymb(f.AtNum[i]) + std::to_string(f.AtCnt[i]);
  return s;
}

TEST(Hydrogens, MethanolFormulaAndWeight)
{
  TCTab t(nullptr);
  Build(t, {8, 6}, {{1, 2, 1}});
  // Oxygen bonded once gets 1 hydrogen and carbon bonded once gets 3, so 4 are missing in all.
  EXPECT_EQ(t.NrHAtoms(1), 1);
  EXPECT_EQ(t.NrHAtoms(2), 3);
  EXPECT_EQ(t.CalcMissingH(), 4);
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(FormulaText(f), "C1H4O1");
  // The weight adds the average weights of C, four H and O: 12.01115 + 4.03188 + 15.9994 =
  // 32.04243.
  EXPECT_DOUBLE_EQ(t.CalcChemMolWeight(), 12.01115 + 4 * 1.00797 + 15.9994);
}

TEST(Hydrogens, ValenceRulesAndTheirExceptions)
{
  TCTab t(nullptr);
  struct Case {
    const char* what;
    std::function<void(TCTab&)> build;
    int atom, hydrogens;
  };
  // The cases pin the edge rules. A charge of -3 on oxygen clamps the count to 0 rather than going
  // negative. Hydrogens stored as atoms still count toward their carbon's 4. A hydrogen atom,
  // arsenic and an atom index past the table all give 0.
  const Case cases[] = {
      {"benzene carbon", [](TCTab& t) { LoadSubstructure(t, "benzene"); }, 1, 1},
      {"pyridine nitrogen", [](TCTab& t) { LoadSubstructure(t, "pyridine"); }, 4, 0},
      {"ammonium", [](TCTab& t) { Build(t, {7}, {}); t.SetCharge(1, 1); }, 1, 4},
      {"hydroxide", [](TCTab& t) { Build(t, {8}, {}); t.SetCharge(1, -1); }, 1, 1},
      {"oxide dianion is no negative count", [](TCTab& t) { Build(t, {8}, {}); t.SetCharge(1, -3); }, 1, 0},
      {"hydrogen cyanide nitrogen", [](TCTab& t) { Build(t, {6, 7}, {{1, 2, 3}}); }, 2, 0},
      {"hydrogen cyanide carbon", [](TCTab& t) { Build(t, {6, 7}, {{1, 2, 3}}); }, 1, 1},
      {"acetonitrile nitrile carbon", [](TCTab& t) { Build(t, {6, 6, 7}, {{1, 2, 1}, {2, 3, 3}}); }, 2, 0},
      {"acetonitrile nitrogen", [](TCTab& t) { Build(t, {6, 6, 7}, {{1, 2, 1}, {2, 3, 3}}); }, 3, 0},
      {"phosphoric acid phosphorus",
       [](TCTab& t) { Build(t, {15, 8, 8, 8}, {{1, 2, 2}, {1, 3, 1}, {1, 4, 1}}); }, 1, 1},
      {"stored hydrogens count", [](TCTab& t) { Build(t, {6, 1, 1}, {{1, 2, 1}, {1, 3, 1}}); }, 1, 4},
      {"a hydrogen atom itself", [](TCTab& t) { Build(t, {6, 1}, {{1, 2, 1}}); }, 2, 0},
      {"arsenic has no valence", [](TCTab& t) { Build(t, {33}, {}); }, 1, 0},
      {"out of range", [](TCTab& t) { Build(t, {6}, {}); }, 2, 0},
  };
  // Each build replaces the shared table before NrHAtoms is asked about one atom.
  for (const Case& c : cases) {
    c.build(t);
    EXPECT_EQ(t.NrHAtoms(c.atom), c.hydrogens) << c.what;
  }
  Build(t, {6, 7}, {{1, 2, 3}});
  EXPECT_EQ(t.CalcMissingH(), 1);  // HCN

  // Methyl isocyanide, CH3-N#C: uncharged, the terminal carbon gives up the
  // hydrogen its nitrogen's rule cancels; charged (N+ and C-) it has none.
  Build(t, {6, 7, 6}, {{1, 2, 1}, {2, 3, 3}});
  // Only the methyl carbon's 3 hydrogens are missing. The test expects the same total once N is +1
  // and C is -1.
  EXPECT_EQ(t.NrHAtoms(3), 0);
  EXPECT_EQ(t.NrHAtoms(2), 0);
  EXPECT_EQ(t.CalcMissingH(), 3);
  t.SetCharge(2, 1);
  t.SetCharge(3, -1);
  EXPECT_EQ(t.CalcMissingH(), 3);
}

TEST(Hydrogens, FormulaOrderAndLimits)
{
  TCTab t(nullptr);
  // Br-C(Cl)=N-S-13CH3: every carbon species first, then H, N, S, Cl, Br.
  Build(t, {35, 6, 17, 7, 16, 6}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 2}, {4, 5, 1}, {5, 6, 1}});
  t.SetAtWeight(6, 13);
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  // Setting atom 6 to weight 13 splits carbon into two species. The test expects the weight-12
  // species first and the 13 second.
  EXPECT_EQ(FormulaText(f), "C1C1H3N1S1Cl1Br1");
  EXPECT_EQ(f.AtWgt[1], 12);
  EXPECT_EQ(f.AtWgt[2], 13);
  // Arsenic and tin come after the listed elements, in the order they appear.
  Build(t, {50, 6, 33}, {{1, 2, 1}, {2, 3, 1}});
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  // Carbon with two bonds gives H2, while tin and arsenic get none.
  EXPECT_EQ(FormulaText(f), "C1H2Sn1As1");

  // 21 species: 21 isotopes of carbon.
  Build(t, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, {});
  // Weights 1..21 make 21 distinct carbon species, more than CalcMolecularFormula accepts.
  for (int a = 1; a <= 21; ++a)
    t.SetAtWeight(a, a);
  TFormulaRec kept;
  kept.NumAtoms = 1;
  kept.AtNum[1] = 8;
  // On that failure the record passed in keeps its earlier contents, here the preset NumAtoms 1
  // and AtNum[1] 8.
  EXPECT_FALSE(t.CalcMolecularFormula(kept));
  EXPECT_EQ(kept.NumAtoms, 1);
  EXPECT_EQ(kept.AtNum[1], 8);
}

TEST(Fragments, CodesAndTheirText)
{
  TCTab t(nullptr);
  Build(t, {6, 6, 1, 1, 1}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}});
  int second = -1;
  const int code = t.FragmentCode(1, second);
  // The expected code for atom 1 of ethane with its three stored hydrogens is 3 in the low four
  // bits, then 13, 5, 5 and 5 in successive six-bit fields at shifts 4, 10, 16 and 22.
  EXPECT_EQ(code, 3 + (13 << 4) + (5 << 10) + (5 << 16) + (5 << 22));
  EXPECT_EQ(TCTab::FragmentStr(code), "C1C1H1H1H");
  // second is an out-parameter; the test expects 0 from atom 1 and 3 from atom 2.
  EXPECT_EQ(second, 0);
  EXPECT_EQ(TCTab::FragmentStr(t.FragmentCode(2, second)), "C1C");
  EXPECT_EQ(second, 3);

  Build(t, {15, 9, 9, 9, 9, 9}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}, {1, 6, 1}});
  // Error codes: phosphorus with five fluorines gives -2, while sodium, an atom bonded to sodium
  // and an index past the table give -1. FragmentStr renders -1 as "ERROR".
  EXPECT_EQ(t.FragmentCode(1, second), -2);
  Build(t, {11, 6}, {{1, 2, 1}});
  EXPECT_EQ(t.FragmentCode(1, second), -1);
  EXPECT_EQ(t.FragmentCode(2, second), -1);  // a neighbour outside the table
  EXPECT_EQ(t.FragmentCode(9, second), -1);
  EXPECT_EQ(TCTab::FragmentStr(-1), "ERROR");
  LoadSubstructure(t, "benzene");
  EXPECT_EQ(TCTab::FragmentStr(t.FragmentCode(1, second)), "C4C4C");
  // A hand-built code with 15 in the low field and 4 * 3 + 2 = 14 in the next.
  EXPECT_EQ(TCTab::FragmentStr(15 + ((4 * 3 + 2) << 4)), "RR2C");
}

TEST(Fragments, BondAndGroupCounts)
{
  struct Case {
    const char* what;
    std::function<void(TCTab&)> build;
    FrgType kind;
    int count;
  };
  const Case cases[] = {
      {"toluene single", [](TCTab& t) { LoadSubstructure(t, "toluene"); }, NSglBnd, 1},
      {"toluene C-C single", [](TCTab& t) { LoadSubstructure(t, "toluene"); }, NCCSgl, 1},
      {"toluene aromatic", [](TCTab& t) { LoadSubstructure(t, "toluene"); }, NAroBnd, 6},
      {"cyclohexene double", [](TCTab& t) { LoadSubstructure(t, "cyclohexene"); }, NCCDbl, 1},
      {"acetonitrile triple", [](TCTab& t) { Build(t, {6, 6, 7}, {{1, 2, 1}, {2, 3, 3}}); }, NTrplBnd, 1},
      {"acetonitrile no C-C triple", [](TCTab& t) { Build(t, {6, 6, 7}, {{1, 2, 1}, {2, 3, 3}}); }, NCCTrpl, 0},
      {"acetonitrile CN", [](TCTab& t) { Build(t, {6, 6, 7}, {{1, 2, 1}, {2, 3, 3}}); }, CN, 1},
      {"isobutane branch", [](TCTab& t) { LoadSubstructure(t, "isobutane"); }, NBranch, 1},
      {"halogens without F and I", [](TCTab& t) { Build(t, {6, 17, 17, 35, 9, 53}, {}); }, XCnt, 3},
      {"acetic acid COOH", [](TCTab& t) { LoadSubstructure(t, "acetic_acid"); }, COOH, 1},
      {"acetic acid COO", [](TCTab& t) { LoadSubstructure(t, "acetic_acid"); }, COO, 0},
      {"acetic acid AnyCO", [](TCTab& t) { LoadSubstructure(t, "acetic_acid"); }, AnyCO, 1},
      {"acetic acid AnyOH", [](TCTab& t) { LoadSubstructure(t, "acetic_acid"); }, AnyOH, 1},
      {"methyl acetate COO",
       [](TCTab& t) { Build(t, {6, 6, 8, 8, 6}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}}); }, COO, 1},
      {"methyl acetate OCH3",
       [](TCTab& t) { Build(t, {6, 6, 8, 8, 6}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}}); }, OCH3, 1},
      {"nitro with a charged nitrogen",
       [](TCTab& t) { Build(t, {6, 7, 8, 8}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}); t.SetCharge(2, 1); }, NO2, 1},
      {"nitro charge 3 is no nitro group",
       [](TCTab& t) { Build(t, {6, 7, 8, 8}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}); t.SetCharge(2, 3); }, NO2, 0},
      {"nitro with two double bonds", [](TCTab& t) { Build(t, {6, 7, 8, 8}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 2}}); },
       NO2, 1},
      {"chlorobenzene AroCl", [](TCTab& t) { LoadSubstructure(t, "chlorobenzene"); }, AroCl, 1},
      {"bromobenzene AroBr", [](TCTab& t) { LoadSubstructure(t, "chlorobenzene"); t.SetAtNum(1, 35); }, AroBr, 1},
      {"chloromethane is not aromatic", [](TCTab& t) { LoadSubstructure(t, "chloromethane"); }, AroCl, 0},
      {"phenol PhOH", [](TCTab& t) { LoadSubstructure(t, "phenol"); }, PhOH, 1},
      {"ethanol is no PhOH", [](TCTab& t) { LoadSubstructure(t, "ethanol"); }, PhOH, 0},
      {"methylamine NH2", [](TCTab& t) { Build(t, {7, 6}, {{1, 2, 1}}); }, NH2, 1},
      {"dimethylamine NHR", [](TCTab& t) { Build(t, {6, 7, 6}, {{1, 2, 1}, {2, 3, 1}}); }, NHR, 1},
      {"trimethylamine NR2", [](TCTab& t) { Build(t, {7, 6, 6, 6}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}}); }, NR2, 1},
      {"urea NCON", [](TCTab& t) { Build(t, {6, 8, 7, 7}, {{1, 2, 2}, {1, 3, 1}, {1, 4, 1}}); }, NCON, 1},
      {"urea has no NH2", [](TCTab& t) { Build(t, {6, 8, 7, 7}, {{1, 2, 2}, {1, 3, 1}, {1, 4, 1}}); }, NH2, 0},
      {"acetamide CONR2", [](TCTab& t) { Build(t, {6, 6, 8, 7}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}); }, CONR2, 1},
      {"propanal CHO", [](TCTab& t) { LoadSubstructure(t, "propanal"); }, CHO, 1},
      {"acetyl chloride COX", [](TCTab& t) { Build(t, {6, 6, 8, 17}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}); }, COX, 1},
      // The halogen counts whatever type its bond to the carbonyl carbon has.
      {"an aromatic-typed acyl bromide COX", [](TCTab& t) { Build(t, {6, 8, 35}, {{1, 2, 2}, {1, 3, 4}}); }, COX, 1},
      {"a double-typed acyl iodide COX", [](TCTab& t) { Build(t, {6, 8, 53}, {{1, 2, 2}, {1, 3, 2}}); }, COX, 1},
      {"acetone is no COX", [](TCTab& t) { Build(t, {6, 6, 8, 6}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}); }, COX, 0},
      {"dimethyl sulfoxide AnySO", [](TCTab& t) { Build(t, {16, 8, 6, 6}, {{1, 2, 2}, {1, 3, 1}, {1, 4, 1}}); },
       AnySO, 1},
      {"nitrosomethane NO", [](TCTab& t) { Build(t, {6, 7, 8}, {{1, 2, 1}, {2, 3, 2}}); }, NO, 1},
      {"methylhydrazine NNH2", [](TCTab& t) { Build(t, {6, 7, 7}, {{1, 2, 1}, {2, 3, 1}}); }, NNH2, 1},
  };
  TCTab t(nullptr);
  // The table is shared, so every build call has to replace what the previous case left.
  for (const Case& c : cases) {
    c.build(t);
    EXPECT_EQ(t.FragmentCount(c.kind), c.count) << c.what;
  }
}

}  // namespace

// Files as current tools write them: charges, isotopes and radicals in the
// properties block, V3000 blocks, molecules with their hydrogens past 63
// atoms, and SD files with records a reader refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chem/cstruct.h"
#include "chem_fixtures.h"
#include "platform/classes.h"
#include "platform/textfile.h"

using namespace vrk;
using namespace chemtest;

namespace {

// The three outcomes of ReadFromMDLSDFile. A loop reads until End, and Read and Refused tell a
// good record from one the reader rejects.
constexpr auto kSDRead = TCTab::TSDResult::Read;
constexpr auto kSDRefused = TCTab::TSDResult::Refused;
constexpr auto kSDEnd = TCTab::TSDResult::End;

std::string RealDir() { return FixtureDir() + "real/"; }

// One line of real/expected.txt, as make_real_fixtures.py recorded it from RDKit.
struct RealExpected {
  std::string name;
  // charges, isotopes and radicals hold Listed's "atom:value,..." text, or "-" for none. formula
  // holds the heavy species as "Z:mass:count" items joined by commas, as HeavyFormula expects.
  int atoms = 0, bonds = 0;
  std::string charges, isotopes, radicals, formula;
  int hydrogens = 0;
  double weight = 0;
};

// Fields are read in declaration order, separated by whitespace. Blank lines and lines starting
// with '#' are skipped. A missing file gives an empty list, which the callers' size checks catch.
std::vector<RealExpected> RealCounts()
{
  std::vector<RealExpected> list;
  std::ifstream in(RealDir() + "expected.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream s(line);
    RealExpected e;
    s >> e.name >> e.atoms >> e.bonds >> e.charges >> e.isotopes >> e.radicals >> e.formula >> e.hydrogens >> e.weight;
    list.push_back(e);
  }
  return list;
}

// "atom:value,..." of the atoms where value(a) is not 0; "-" for none.
template <class F>
std::string Listed(const TCTab& t, F value)
{
  std::string s;
  // Atoms are numbered from 1, and only non-zero values are listed. A -1 charge on atom 2 and +1
  // on atom 4 gives "2:-1,4:1".
  for (int a = 1; a <= t.NAtoms(); ++a)
    if (const int v = value(a); v != 0)
      s += (s.empty() ? "" : ",") + std::to_string(a) + ":" + std::to_string(v);
  return s.empty() ? "-" : s;
}

std::string Isotopes(const TCTab& t)
{
  // An atom's weight counts only when it is a labelled isotope, so an unlabelled atom of nominal
  // weight contributes 0 and is left out.
  return Listed(t, [&](int a) { return t.IsLabelledIsotope(a) ? t.GetAtWeight(a) : 0; });
}

// The heavy atoms of the formula as "Z:mass:count" (mass 0 for the nominal
// one), sorted, to compare with the toolkit's list whatever the order.
std::multiset<std::string> HeavyFormula(const TFormulaRec& f)
{
  // Hydrogen species are skipped here because Hydrogens compares them separately, and some files
  // are exempt from that check. A multiset keeps equal items while ignoring order: five ordinary
  // carbons and one 13C give {"6:0:5", "6:13:1"}.
  std::multiset<std::string> species;
  for (int i = 1; i <= f.NumAtoms; ++i)
    if (f.AtNum[i] != 1)
      species.insert(std::to_string(f.AtNum[i]) + ":" +
                     std::to_string(f.AtWgt[i] == IntAtWeight(f.AtNum[i]) ? 0 : f.AtWgt[i]) + ":" +
                     std::to_string(f.AtCnt[i]));
  return species;
}

std::multiset<std::string> HeavyFormula(const std::string& listed)
{
  std::multiset<std::string> species;
  std::istringstream s(listed);
  // Splits the recorded comma list into the same items for the multiset comparison.
  for (std::string item; std::getline(s, item, ',');)
    species.insert(item);
  return species;
}

int Hydrogens(const TFormulaRec& f)
{
  int n = 0;
  // Adds every hydrogen species, so a stored deuterium or tritium counts with the ordinary
  // hydrogens.
  for (int i = 1; i <= f.NumAtoms; ++i)
    n += f.AtNum[i] == 1 ? f.AtCnt[i] : 0;
  return n;
}

// The same atoms and bonds; a neighbour list may come back in another order.
bool SameTable(const TCTab& p, const TCTab& q, int ignored = 0)
{
  // Any difference outside bits 4096 and 8192 and the caller's mask fails. The bond-by-bond check
  // below takes their place.
  if ((p.CompareWith(q) & ~(4096 | 8192 | ignored)) != 0)
    return false;
  for (int a = 1; a <= p.NAtoms(); ++a) {
    if (p.GetNBonds(a) != q.GetNBonds(a))
      return false;
    // Neighbour slots run from 1 to kMaxConn, and an empty slot holds 0. Each bond of p is looked
    // up with CheckConnect on q, which returns the bond's type whatever its slot. Equal bond
    // counts per atom then leave q no room for extra bonds.
    for (int k = 1; k <= kMaxConn; ++k)
      if (const int b = p.GetConnTo(a, k); b != 0 && q.CheckConnect(a, b) != p.GetTypConn(a, k))
        return false;
  }
  return true;
}

std::string MolText(const TCTab& t)
{
  // Writes the table into memory and copies the bytes into a string, so written files can be
  // compared exactly and fed back to the stream reader.
  TMemoryStream out;
  std::string s1 = "vrk";
  t.WriteToMDLMolStream(out, s1, "", 1, "");
  return {static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())};
}

bool ReadText(TCTab& t, const std::string& text)
{
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  // WriteBuffer leaves the position at the end; without the rewind the reader would start past the
  // text.
  stream.SetPosition(0);
  return t.ReadFromMDLMolStream(stream);
}

std::string AtomLine(const char* symbol, const char* massAndCharge = " 0  0")
{
  // A fixed-column V2000 atom line at the origin. symbol must be padded to three characters, as in
  // "C  ". massAndCharge fills the mass-difference and charge columns: " 1  0" gives oxygen weight
  // 17, and " 0  3" gives nitrogen charge +1 in the properties-block test.
  return std::string("    0.0000    0.0000    0.0000 ") + symbol + massAndCharge + "  0  0  0  0  0  0  0  0  0  0\n";
}

// ---- The toolkit's files -------------------------------------------------------------------

TEST(RealFiles, ChargesIsotopesRadicalsFormulaAndWeightAgreeWithTheToolkit)
{
  // Where the valence rules of NrHAtoms give other hydrogen counts than the
  // toolkit: radicals (the rules ignore unpaired electrons), and a charged
  // nitrogen in a Kekule ring (the charge adds a hydrogen only below the valence).
  const std::set<std::string> ownHydrogenRule = {"pyridinium_chloride", "methyl_radical", "tempo", "tempo_v3000",
                                                 "hydroxyl_radical", "methylene_triplet"};
  // The weight is the elements' average weight whatever the isotope; a stored
  // hydrogen isotope counts as a hydrogen of the formula.
  const auto expected = RealCounts();
  // Guards against a missing or truncated expected.txt, which would let the loop pass without
  // checking anything.
  ASSERT_GE(expected.size(), 25u);
  for (const RealExpected& e : expected) {
    SCOPED_TRACE(e.name);
    TCTab t(nullptr);
    ASSERT_TRUE(ReadMolFile(t, RealDir() + e.name + ".mol")) << t.ReadError();
    EXPECT_EQ(t.StrucName(), e.name);
    EXPECT_EQ(t.NAtoms(), e.atoms);
    EXPECT_EQ(BondCount(t), e.bonds);
    EXPECT_EQ(Listed(t, [&](int a) { return t.GetCharge(a); }), e.charges);
    EXPECT_EQ(Isotopes(t), e.isotopes);
    EXPECT_EQ(Listed(t, [&](int a) { return t.GetRadical(a); }), e.radicals);
    TFormulaRec f;
    ASSERT_TRUE(t.CalcMolecularFormula(f));
    EXPECT_EQ(HeavyFormula(f), HeavyFormula(e.formula));
    // Files named in ownHydrogenRule skip only the hydrogen count and weight. Their charges,
    // isotopes, radicals and heavy atoms are still checked.
    if (!ownHydrogenRule.count(e.name)) {
      EXPECT_EQ(Hydrogens(f), e.hydrogens);
      // A relative tolerance: a weight of 300 may differ by 0.06.
      EXPECT_NEAR(t.CalcChemMolWeight(), e.weight, e.weight * 2e-4);
    }

    // Written and read back, the same table, and the same text once more.
    TCTab back(nullptr);
    // The round trip must keep the table, and writing the reread table must reproduce the text
    // byte for byte.
    const std::string written = MolText(t);
    ASSERT_TRUE(ReadText(back, written)) << back.ReadError();
    EXPECT_TRUE(SameTable(back, t));
    EXPECT_EQ(MolText(back), written);
  }
}

TEST(RealFiles, AV3000FileReadsAsItsV2000Twin)
{
  for (const char* name : {"cholesterol_h", "nitrobenzene", "aniline_15n", "tempo", "peptide20_h"}) {
    SCOPED_TRACE(name);
    TCTab v2(nullptr), v3(nullptr);
    ASSERT_TRUE(ReadMolFile(v2, RealDir() + name + ".mol"));
    ASSERT_TRUE(ReadMolFile(v3, RealDir() + name + "_v3000.mol")) << v3.ReadError();
    // The name differs; the V3000 file's longer coordinates may round a unit apart once scaled.
    EXPECT_TRUE(SameTable(v3, v2, 2 | 512 | 1024 | 2048));
    // Each of the three coordinates of every atom may differ by at most 1 after scaling.
    for (int a = 1; a <= v2.NAtoms(); ++a)
      for (int k = 1; k <= 3; ++k)
        EXPECT_LE(std::fabs(v3.GetCoords(a, k) - v2.GetCoords(a, k)), 1) << a;
  }
}

TEST(RealFiles, TheSDFileReadsEveryRecordOfBothVersions)
{
  const auto expected = RealCounts();
  TextFile f(RealDir() + "real.sdf");
  f.Reset();
  TCTab t(nullptr);
  TPropRec props;
  std::size_t n = 0;
  // ASSERT_EQ stops at the first record that is not Read, reporting its record number and error.
  // The records must match expected.txt in order, and SDRecordNumber counts them from 1.
  for (TCTab::TSDResult r; (r = t.ReadFromMDLSDFile(f, props)) != kSDEnd;) {
    ASSERT_EQ(r, kSDRead) << t.SDRecordNumber() << ": " << t.ReadError();
    ASSERT_LT(n, expected.size());
    EXPECT_EQ(t.StrucName(), expected[n].name);
    EXPECT_EQ(t.NAtoms(), expected[n].atoms);
    EXPECT_EQ(t.SDRecordNumber(), static_cast<int>(n) + 1);
    ++n;
  }
  EXPECT_EQ(n, expected.size());
}

TEST(RealFiles, RingsSubstructuresAndHydrogensOfAPeptideWithItsHydrogens)
{
  TCTab peptide(nullptr), phenol(nullptr), indole(nullptr);
  ASSERT_TRUE(ReadMolFile(peptide, RealDir() + "peptide20_h.mol"));
  ASSERT_EQ(peptide.NAtoms(), 273);
  // Phe, Trp and Tyr: three benzene rings and the five-ring of the indole.
  RingListType rings;
  // FindSSSR and RingsInMolecule must agree on 4 rings.
  EXPECT_EQ(peptide.FindSSSR(rings), 4);
  EXPECT_EQ(peptide.RingsInMolecule(), 4);
  ASSERT_TRUE(ReadMolFile(phenol, FixtureDir() + "sub/phenol.mol"));
  std::vector<std::uint8_t> map;
  EXPECT_TRUE(peptide.SearchSubStruc(phenol, map, false));  // tyrosine
  // The test expects the map to mark exactly as many entries with 1 as the phenol query has atoms.
  EXPECT_EQ(std::count(map.begin(), map.end(), 1), phenol.NAtoms());
  // Every hydrogen is stored: none is missing.
  int stored = 0;
  for (int a = 1; a <= peptide.NAtoms(); ++a)
    stored += peptide.GetAtNum(a) == 1;
  // With every hydrogen stored, CalcMissingH counts exactly the stored ones.
  EXPECT_EQ(peptide.CalcMissingH(), stored);
  peptide.RemoveHydrogen();
  EXPECT_EQ(peptide.NAtoms(), 273 - stored);
  // After RemoveHydrogen the atom count drops by those hydrogens, and CalcMissingH still reports
  // the same number, now all implied.
  EXPECT_EQ(peptide.CalcMissingH(), stored);
}

// ---- The properties block ------------------------------------------------------------------

TEST(PropertiesBlock, ChargeIsotopeAndRadicalLinesReplaceTheAtomLines)
{
  // Four atoms whose atom lines already carry values: nitrogen charge +1 and oxygen mass 17. Each
  // case appends properties lines to see which of these survive.
  const std::string head = "ions\n\n\n  4  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("N  ", " 0  3") +
                           AtomLine("O  ", " 1  0") + AtomLine("C  ") + AtomLine("Cl ");
  struct Case {
    const char* what;
    const char* lines;
    int charge[4], mass[4], radical[4];
  };
  // Cases that leave radical as {} expect all zeros through aggregate initialisation. Any CHG or
  // RAD line drops every atom-line charge, and an ISO line resets oxygen to 16 while nitrogen
  // keeps its +1. A bare "M  CHG" with no count is skipped here.
  const Case cases[] = {
      {"atom lines alone", "", {1, 0, 0, 0}, {14, 17, 12, 35}, {0, 0, 0, 0}},
      {"a charge line clears the atom lines' charges", "M  CHG  1   4  -1\n", {0, 0, 0, -1}, {14, 17, 12, 35}, {}},
      {"two charge lines", "M  CHG  1   1   1\nM  CHG  1   4  -1\n", {1, 0, 0, -1}, {14, 17, 12, 35}, {}},
      {"a radical line clears the charges too", "M  RAD  1   3   2\n", {0, 0, 0, 0}, {14, 17, 12, 35}, {0, 0, 2, 0}},
      {"an isotope line clears the mass differences", "M  ISO  2   3  13   4  37\n", {1, 0, 0, 0}, {14, 16, 13, 37},
       {}},
      {"other lines are skipped", "M  STY  1   1 SUP\nA    2\nM  CHG\nV    1 text\nM  ZZZ  1\n",
       {1, 0, 0, 0}, {14, 17, 12, 35}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCTab t(nullptr);
    ASSERT_TRUE(ReadText(t, head + c.lines + "M  END\n")) << t.ReadError();
    for (int a = 1; a <= 4; ++a) {
      EXPECT_EQ(t.GetCharge(a), c.charge[a - 1]) << a;
      EXPECT_EQ(t.GetAtWeight(a), c.mass[a - 1]) << a;
      EXPECT_EQ(t.GetRadical(a), c.radical[a - 1]) << a;
    }
    // The writers write what the other tools read: the lines hold every value.
    TCTab back(nullptr);
    ASSERT_TRUE(ReadText(back, MolText(t))) << back.ReadError();
    // The written file must carry every value in a form the reader restores exactly, whichever
    // lines set it.
    EXPECT_EQ(back.CompareWith(t), 0) << MolText(t);
  }
}

// "D" and "T" are hydrogen of mass 2 and 3 and are written back so; an
// isotope of the element's nominal mass stays labelled ("[12C]", "[208Pb]"),
// written with "M  ISO" (V2000) or MASS= (V3000) and read back.
TEST(PropertiesBlock, HydrogenIsotopeSymbolsAndLabelsOfTheNominalMass)
{
  struct Case {
    const char* what;
    std::string text;
    int z[3], mass[3];
    bool labelled[3];
    const char* written;  // a line the writer must write
  };
  const std::string v2 = "iso\n\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n";
  const std::string bonds = "  1  2  1  0\n  1  3  1  0\n";
  // Builds a V3000 file from three atom specifications, with atom 1 bonded to atoms 2 and 3.
  auto v3 = [](const char* a1, const char* a2, const char* a3) {
    return std::string("iso\n\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n"
                       "M  V30 COUNTS 3 2 0 0 0\nM  V30 BEGIN ATOM\n") +
           "M  V30 1 " + a1 + "\nM  V30 2 " + a2 + "\nM  V30 3 " + a3 +
           "\nM  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 2 1 1 3\nM  V30 END BOND\n"
           "M  V30 END CTAB\nM  END\n";
  };
  // The V3000 cases still expect V2000 lines such as " T   0  0", because a table this small is
  // written as V2000. The second case shows an ISO line for carbon leaving the D's mass 2 in
  // place.
  const Case cases[] = {
      {"D and T in the atom lines", v2 + AtomLine("C  ") + AtomLine("D  ") + AtomLine("T  ") + bonds + "M  END\n",
       {6, 1, 1}, {12, 2, 3}, {false, true, true}, " D   0  0"},
      {"D kept through an isotope line of another atom",
       v2 + AtomLine("C  ") + AtomLine("D  ") + AtomLine("H  ") + bonds + "M  ISO  1   1  13\nM  END\n", {6, 1, 1},
       {13, 2, 1}, {true, true, false}, "M  ISO  1   1  13"},
      {"hydrogen labelled by an isotope line", v2 + AtomLine("C  ") + AtomLine("H  ") + AtomLine("H  ") + bonds +
       "M  ISO  2   2   2   3   3\nM  END\n", {6, 1, 1}, {12, 2, 3}, {false, true, true}, "M  ISO  2   2   2   3   3"},
      {"carbon 12 and lead 208, nominal masses labelled",
       v2 + AtomLine("C  ") + AtomLine("Pb ") + AtomLine("C  ") + bonds + "M  ISO  2   1  12   2 208\nM  END\n",
       {6, 82, 6}, {12, 208, 12}, {true, true, false}, "M  ISO  2   1  12   2 208"},
      {"V3000 D and T", v3("D 0 0 0 0", "C 1 0 0 0", "T 2 0 0 0"), {1, 6, 1}, {2, 12, 3}, {true, false, true},
       " T   0  0"},
      {"V3000 nominal mass", v3("C 0 0 0 0 MASS=12", "C 1 0 0 0", "H 2 0 0 0 MASS=1"), {6, 6, 1}, {12, 12, 1},
       {true, false, true}, "M  ISO  2   1  12   3   1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCTab t(nullptr);
    ASSERT_TRUE(ReadText(t, c.text)) << t.ReadError();
    for (int a = 1; a <= 3; ++a) {
      EXPECT_EQ(t.GetAtNum(a), c.z[a - 1]) << a;
      EXPECT_EQ(t.GetAtWeight(a), c.mass[a - 1]) << a;
      EXPECT_EQ(t.IsLabelledIsotope(a), c.labelled[a - 1]) << a;
    }
    const std::string written = MolText(t);
    EXPECT_NE(written.find(c.written), std::string::npos) << written;
    TCTab back(nullptr);
    ASSERT_TRUE(ReadText(back, written)) << back.ReadError();
    EXPECT_EQ(back.CompareWith(t), 0) << written;
    // A third write must match the second, so the written form is stable.
    EXPECT_EQ(MolText(back), written);
  }
}

TEST(PropertiesBlock, ALineThatDoesNotMatchTheTableIsRefusedWithNothingLost)
{
  // The properties line is the file's 7th: three header lines, the counts line and two atom lines
  // come before it.
  const std::string head = "ions\n\n\n  2  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("N  ") + AtomLine("O  ");
  struct Case {
    const char* what;
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"count 0", "M  CHG  0\n", "count is none of 1..8"},
      {"count 9", "M  CHG  9   1   1   2   1   1   1   2   1   1   1   2   1   1   1   2   1   1   1\n",
       "count is none of 1..8"},
      {"fewer pairs than the count", "M  CHG  2   1   1\n", "fewer than 2"},
      {"more pairs than the count", "M  ISO  1   1  15   2  18\n", "more than 1"},
      {"atom 0", "M  CHG  1   0   1\n", "atom 0, outside 1..2"},
      {"atom beyond the table", "M  RAD  1   3   2\n", "atom 3, outside 1..2"},
      {"radical 4", "M  RAD  1   1   4\n", "the value 4"},
      {"mass 0", "M  ISO  1   1   0\n", "the value 0"},
      {"charge not a number", "M  CHG  1   1   x\n", "fewer than 1"},
  };
  TCTab t(nullptr);
  // The table holds caffeine before each bad read, so a refusal that clears or half-fills it shows
  // up in CompareWith.
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "caffeine.mol"));
  TCTab before(nullptr);
  before.CopyFrom(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same table is reused across cases; every refusal must leave caffeine intact for the next
    // one.
    EXPECT_FALSE(ReadText(t, head + c.line + "M  END\n"));
    EXPECT_EQ(t.CompareWith(before), 0);
    EXPECT_NE(t.ReadError().find(c.error), std::string::npos) << t.ReadError();
    EXPECT_EQ(t.ReadError().rfind("line 7: ", 0), 0u) << t.ReadError();
  }
}

// ---- V3000 ---------------------------------------------------------------------------------

const char* const kV3000 =
    "salt\n  hand\n\n  0  0  0     0  0            999 V3000\n"
    "M  V30 BEGIN CTAB\n"
    "M  V30 COUNTS 4 2 0 0 0\n"
    "M  V30 BEGIN ATOM\n"
    "M  V30 10 C 0 0 0 0\n"
    "M  V30 20 O 1.2 0.5 0 0 CHG=-1\n"
    "M  V30 30 O -1.2 0.5 0 0 MASS=18 -\n"
    "M  V30 RAD=2\n"
    "M  V30 40 Na 3 0 0 0 CHG=1\n"
    "M  V30 END ATOM\n"
    "M  V30 BEGIN BOND\n"
    "M  V30 1 1 10 20\n"
    "M  V30 2 2 30 10 CFG=0\n"
    "M  V30 END BOND\n"
    "M  V30 BEGIN COLLECTION\n"
    "M  V30 MDLV30/STEABS ATOMS=(1 1)\n"
    "M  V30 END COLLECTION\n"
    "M  V30 END CTAB\n"
    "M  END\n";

TEST(V3000, AtomsBondsChargesMassesAndContinuationLines)
{
  TCTab t(nullptr);
  // Atoms 10, 20, 30 and 40 become 1 to 4 in file order. The "-" at the end of atom 30's line
  // continues it, so RAD=2 belongs to that atom.
  ASSERT_TRUE(ReadText(t, kV3000)) << t.ReadError();
  EXPECT_EQ(t.StrucName(), "salt");
  ASSERT_EQ(t.NAtoms(), 4);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);  // atoms by their own index numbers
  EXPECT_EQ(t.CheckConnect(1, 3), 2);
  EXPECT_EQ(t.GetCharge(2), -1);
  EXPECT_EQ(t.GetAtWeight(3), 18);
  EXPECT_EQ(t.GetRadical(3), 2);
  EXPECT_EQ(t.GetCharge(4), 1);
  EXPECT_EQ(t.GetAtNum(4), 11);
  // C and both oxygens are bonded, and sodium stands alone, giving 2 fragments.
  EXPECT_EQ(t.CountFragments(), 2);
}

TEST(V3000, AFileCutShortOrBeyondTheLimitIsRefusedWithNothingLost)
{
  const std::string whole = kV3000;
  // cut keeps the text before the first occurrence of a marker. replaced swaps the first
  // occurrence of one string for another.
  auto cut = [&](const char* at) { return whole.substr(0, whole.find(at)); };
  auto replaced = [&](const char* from, const char* to) {
    std::string s = whole;
    s.replace(s.find(from), std::string(from).size(), to);
    return s;
  };
  const struct {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"cut in the atoms", cut("M  V30 40"), "ends before"},
      {"cut after a continuation", cut("M  V30 RAD=2"), "ends before"},
      {"cut in the bonds", cut("M  V30 2 2"), "ends before"},
      {"no end of the block", cut("M  V30 END CTAB"), "ends before"},
      {"more atoms than counted", replaced("COUNTS 4 2", "COUNTS 3 2"), "more atoms"},
      {"fewer atoms than counted", replaced("COUNTS 4 2", "COUNTS 5 2"), "V3000 atom line 5"},
      {"atoms beyond the limit", replaced("COUNTS 4 2", "COUNTS 40000 2"), "outside 1..32767"},
      {"a bond to an atom not there", replaced("M  V30 1 1 10 20", "M  V30 1 1 10 21"), "outside 1..4"},
      {"two atoms of one index", replaced("M  V30 20 O", "M  V30 10 O"), "the index 10"},
      {"a charge that is no number", replaced("CHG=-1", "CHG=x"), "the charge \"x\""},
      {"a line without its prefix", replaced("M  V30 1 1 10 20", "1 1 10 20"), "does not begin with \"M  V30 \""},
  };
  TCTab t(nullptr);
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "caffeine.mol"));
  TCTab before(nullptr);
  before.CopyFrom(t);
  // Each refusal must leave the caffeine table untouched and name its reason in ReadError.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReadText(t, c.text));
    EXPECT_EQ(t.CompareWith(before), 0);
    EXPECT_NE(t.ReadError().find(c.error), std::string::npos) << t.ReadError();
  }
}

// A chain of n carbons with a chlorine at its end, some charged and labelled.
void Chain(TCTab& t, int n)
{
  // Atoms 1..n are carbons except the last, a chlorine, each bonded to the one before. The n - 1
  // single bonds make one fragment with no ring. Atom 1 gets charge -1, atom 2 weight 13 and atom
  // 3 radical 2.
  t.Clear();
  t.SetStrucName("chain");
  CTElem e;
  for (int a = 1; a <= n; ++a) {
    e.AtNum = static_cast<std::uint8_t>(a == n ? 17 : 6);
    e.AtWeight = static_cast<std::uint16_t>(IntAtWeight(e.AtNum));
    e.Coords = {0, static_cast<float>(a % 2), static_cast<float>(a), 0};
    ASSERT_TRUE(t.AddAtom(e));
    if (a > 1)
      t.MakeConnection(a - 1, a, 1);
  }
  t.SetCharge(1, -1);
  t.SetAtWeight(2, 13);
  t.SetRadical(3, 2);
}

TEST(V3000, PastNineHundredNinetyNineAtomsTheWritersWriteV3000)
{
  // 999 atoms must still be written as V2000, while 1000 and 1500 switch to V3000.
  for (const int n : {999, 1000, 1500}) {
    SCOPED_TRACE(n);
    TCTab t(nullptr);
    Chain(t, n);
    const std::string written = MolText(t);
    EXPECT_EQ(written.find("V3000") != std::string::npos, n > 999);
    TCTab back(nullptr);
    ASSERT_TRUE(ReadText(back, written)) << back.ReadError();
    EXPECT_TRUE(SameTable(back, t, 512 | 1024 | 2048));  // coordinates are scaled when read
    TCTab again(nullptr);
    ASSERT_TRUE(ReadText(again, MolText(back)));
    // Once read, a rewrite and a reread must give the same table without masking any bits.
    EXPECT_TRUE(SameTable(again, back));
    // The analyses at that size.
    TFormulaRec f;
    ASSERT_TRUE(back.CalcMolecularFormula(f));
    EXPECT_EQ(f.AtNum[1], 6);
    // n atoms minus the chlorine and the 13C: 1000 atoms give 998 carbons of weight 12, a count
    // that does not fit in a byte.
    EXPECT_EQ(f.AtCnt[1], n - 2);  // carbon 12, past a byte; the carbon 13 is a species of its own
    EXPECT_EQ(back.CountFragments(), 1);
    RingListType rings;
    EXPECT_EQ(back.FindSSSR(rings), 0);
  }
}

// ---- SD files ------------------------------------------------------------------------------

TEST(SDFiles, ALoopReadsEveryGoodRecordAndNamesTheRefusedOnes)
{
  const std::string good = "good\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C  ") + "M  END\n";
  const std::string query = "query\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("R  ") + AtomLine("*  ") +
                            "  1  2  1  0\nM  END\n";
  // Seven records follow one another. Record 1 is good and carries a MELTP data item. Record 2
  // bonds an atom to itself, record 3 is a query and record 4 is empty. Record 5 declares 3 atoms
  // but ends after 1. Record 6 is the V3000 salt and record 7 is good again. Trailing blank lines
  // follow before the end.
  const std::string sd = good + "> <MELTP>\n1.5\n\n$$$$\n" +
                         "bad bond\n\n\n  1  1  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C  ") +
                         "  1  1  1  0\nM  END\n$$$$\n" + query + "$$$$\n" + "$$$$\n" +
                         "cut\n\n\n  3  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C  ") + "$$$$\n" +
                         std::string(kV3000) + "$$$$\n" + good + "$$$$\n\n\n";
  TempFile file(sd);
  TextFile f(file.Path());
  f.Reset();
  TCTab t(nullptr);
  TPropRec props;
  std::vector<std::string> read, refused;
  for (TCTab::TSDResult r; (r = t.ReadFromMDLSDFile(f, props)) != kSDEnd;) {
    if (r == kSDRead && t.StrucName() == "query") {
      EXPECT_EQ(t.AtomCount(0), 2);  // "R" and "*" are query atoms: atomic number 0
      EXPECT_EQ(t.CheckConnect(1, 2), 1);
    }
    if (r == kSDRead)
      read.push_back(std::to_string(t.SDRecordNumber()) + " " + t.StrucName());
    else
      refused.push_back(std::to_string(t.SDRecordNumber()) + " " + t.ReadError());
    // Properties entries are 1-based. The name is set only after record 1, so each later record,
    // even a refused one, must leave it empty.
    EXPECT_EQ(props.Entries[1].Name, r == kSDRead && t.SDRecordNumber() == 1 ? "MELTP" : "");
  }
  EXPECT_EQ(read, (std::vector<std::string>{"1 good", "3 query", "6 salt", "7 good"}));
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0], "2 line 6: a bond from an atom to itself");
  EXPECT_EQ(refused[1], "4 the record ends before its counts line");
  EXPECT_EQ(refused[2], "5 line 5: the block ends before atom line 2");
  // After End, a further call still returns End, and the table keeps the last good record, record
  // 7.
  EXPECT_EQ(t.ReadFromMDLSDFile(f, props), kSDEnd);
  EXPECT_EQ(t.StrucName(), "good");
}

// ---- Header lines ---------------------------------------------------------------------------

// Found by fuzzing: a NUL in the name line was kept by the file reader and
// written back, but dropped by the stream reader, so a second write differed.
TEST(HeaderLines, AControlByteInTheNameIsWrittenAsABlank)
{
  // The literal is split because a hex escape consumes every following hex digit, and "\x01c"
  // would be one character. The length 6 is passed explicitly so the embedded NUL is kept.
  const std::string name("a\0b\x01" "c\x7f", 6);
  TempFile file(name + "\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n" + AtomLine("C  ") + "M  END\n");
  TCTab fromFile(nullptr);
  ASSERT_TRUE(ReadMolFile(fromFile, file.Path()));
  const std::string first = MolText(fromFile);
  // The NUL, \x01 and \x7f each become one blank in the written name line.
  EXPECT_EQ(first.substr(0, first.find('\n')), "a b c ");
  TCTab fromStream(nullptr);
  ASSERT_TRUE(ReadText(fromStream, first));
  EXPECT_EQ(MolText(fromStream), first);
  TempFile written(first);
  TCTab again(nullptr);
  ASSERT_TRUE(ReadMolFile(again, written.Path()));
  // Read back from a file, the written text must reproduce itself exactly, as it does through the
  // stream reader.
  EXPECT_EQ(MolText(again), first);
}

}  // namespace

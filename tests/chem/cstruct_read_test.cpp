/*
 * Checks the structure readers and writers of TCTab against fixture files and hand-built text. It
 * covers MDL molfiles from both file and memory stream, SD records with their data items, the
 * clear-text CONTAB and CTABG records, and the MolConnX writer. Small helpers feed text through a
 * memory stream or a temporary file, compare bond lists regardless of slot order, and list ring
 * sizes. Many tests keep a copy of the table and check with CompareWith that a refused read leaves
 * it exactly as it was and fires no OnChange.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "chem/cstruct.h"
#include "chem_fixtures.h"
#include "platform/classes.h"
#include "platform/textfile.h"

using namespace vrk;
using namespace chemtest;

namespace {

// Outcomes of ReadFromMDLSDFile: a record read, a record refused (table left empty, as the tests
// below check), or no record left (table untouched).
constexpr auto kRead = TCTab::TSDResult::Read;
constexpr auto kRefused = TCTab::TSDResult::Refused;
constexpr auto kEnd = TCTab::TSDResult::End;

// Returns the sizes of the smallest set of smallest rings, sorted and comma-joined, so two fused
// six-rings give "6,6" and an acyclic table gives "-".
std::string RingSizes(TCTab& t)
{
  RingListType rings;
  // FindSSSR returns the ring count; the rings are stored from index 1, which is why the loop
  // below runs 1..n.
  const int n = t.FindSSSR(rings);
  std::vector<int> sizes;
  for (int r = 1; r <= n; ++r)
    sizes.push_back(rings.Rings[r].Count);
  std::sort(sizes.begin(), sizes.end());
  std::string s;
  for (int v : sizes)
    s += (s.empty() ? "" : ",") + std::to_string(v);
  return s.empty() ? "-" : s;
}

// True when both tables have the same atoms with the same neighbour counts and every bond p lists
// is found in q with the same type, whatever slot order each table uses.
bool SameBonds(const TCTab& p, const TCTab& q)
{
  if (p.NAtoms() != q.NAtoms())
    return false;
  for (int a = 1; a <= p.NAtoms(); ++a) {
    if (p.GetNBonds(a) != q.GetNBonds(a))
      return false;
    // Empty neighbour slots give 0 from GetConnTo and are skipped.
    for (int k = 1; k <= kMaxConn; ++k)
      if (int b = p.GetConnTo(a, k); b != 0 && q.CheckConnect(a, b) != p.GetTypConn(a, k))
        return false;
  }
  return true;
}

// Loads a whole molfile text into a memory stream and reads it back. The rewind to position 0 is
// needed because writing leaves the position at the end, where the reader would find nothing.
bool ReadMolText(TCTab& t, const std::string& text)
{
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  stream.SetPosition(0);
  return t.ReadFromMDLMolStream(stream);
}

// A fixture with more atoms than kMaxAtoms must be refused and leave the table with no atoms;
// every other fixture must match the counts in ExpectedCounts.
TEST(StructureFiles, ToolkitMolfilesGiveTheToolkitsCounts)
{
  const auto expected = ExpectedCounts();
  ASSERT_GE(expected.size(), 15u);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const std::string path = FixtureDir() + e.name + ".mol";
    TCTab t(nullptr);
    const bool fits = e.atoms <= kMaxAtoms;
    ASSERT_EQ(ReadMolFile(t, path), fits);
    if (!fits) {
      EXPECT_EQ(t.NAtoms(), 0);
      continue;
    }
    EXPECT_EQ(t.StrucName(), e.name);
    EXPECT_EQ(t.NAtoms(), e.atoms);
    EXPECT_EQ(BondCount(t), e.bonds);
    EXPECT_EQ(t.CountFragments(), e.fragments);
    EXPECT_EQ(t.RingsInMolecule(), e.rings);
    // A cage's symmetrised set holds one ring more than a basis: the largest.
    std::string sizes = e.ringSizes;
    // Expected sizes are ascending, so each extra ring beyond the basis drops the last entry: with
    // sssr one above rings, "4,4,4,4,4,4" becomes "4,4,4,4,4".
    for (int extra = e.sssr - e.rings; extra > 0; --extra)
      sizes.erase(sizes.rfind(','));
    EXPECT_EQ(RingSizes(t), sizes);
    // Each bond must be stored on both atoms with the same type: slot k of atom a naming b must
    // match what CheckConnect reports from b.
    for (int a = 1; a <= t.NAtoms(); ++a)
      for (int k = 1; k <= kMaxConn; ++k)
        if (int b = t.GetConnTo(a, k)) {
          EXPECT_EQ(t.CheckConnect(b, a), t.GetTypConn(a, k)) << a << "-" << b;
        }

    // The stream reader reads the same.
    TCTab s(nullptr);
    ASSERT_TRUE(ReadMolText(s, ReadAll(path)));
    // CompareWith returns 0 only when nothing differs; the later tests mask single bits of its
    // result.
    EXPECT_EQ(s.CompareWith(t), 0);
  }
}

// An aromatic ring must come in with bond type 4 on both neighbours of every atom, and coordinates
// shifted to start at 0 and rounded to whole numbers.
TEST(StructureFiles, AromaticBenzeneWithScaledCoordinates)
{
  TCTab t(nullptr);
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "benzene_aromatic.mol"));
  ASSERT_EQ(t.NAtoms(), 6);
  // Sentinels far outside any scaled coordinate, so the first atom sets each extreme.
  double minX = 1e9, minY = 1e9, maxX = -1e9;
  for (int a = 1; a <= 6; ++a) {
    EXPECT_EQ(t.GetNBonds(a), 2);
    EXPECT_EQ(t.GetTypConn(a, 1), 4);
    EXPECT_EQ(t.GetTypConn(a, 2), 4);
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(t.GetCoords(a, k), std::round(t.GetCoords(a, k)));
    minX = std::min(minX, t.GetCoords(a, 1));
    maxX = std::max(maxX, t.GetCoords(a, 1));
    minY = std::min(minY, t.GetCoords(a, 2));
  }
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxX, 800);  // the wider x range is scaled onto 800
}

TEST(StructureFiles, ElementsChargesAndSymbolCase)
{
  TCTab t(nullptr);
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "chlorobenzene.mol"));
  // Atomic number 17 found from the mixed-case symbol.
  EXPECT_EQ(t.AtomCount(17), 1);  // "Cl " in the symbol columns
  std::string text = ReadAll(FixtureDir() + "chlorobenzene.mol");
  const std::size_t cl = text.find(" Cl ");
  ASSERT_NE(cl, std::string::npos);
  // Replaces the four bytes " Cl " with " CL "; symbols are matched case-sensitively, so the
  // reread must not find chlorine.
  text.replace(cl, 4, " CL ");
  // A symbol the element table does not know reads as atomic number 0.
  ASSERT_TRUE(ReadMolText(t, text));
  EXPECT_EQ(t.AtomCount(17), 0);
  EXPECT_EQ(t.AtomCount(0), 1);

  // Charge codes and mass differences of the atom columns.
  const std::string mol =
      "ions\n\n\n"
      "  3  0  0  0  0  0  0  0  0  0999 V2000\n"
      "    0.0000    0.0000    0.0000 N   0  3  0  0  0  0  0  0  0  0  0  0\n"
      "    1.0000    0.0000    0.0000 O   0  5  0  0  0  0  0  0  0  0  0  0\n"
      "    2.0000    0.0000    0.0000 C   1  0  0  0  0  0  0  0  0  0  0  0\n"
      "M  END\n";
  // Charge code 3 reads as +1 and 5 as -1; the carbon's mass difference 1 gives weight 12 + 1 =
  // 13.
  ASSERT_TRUE(ReadMolText(t, mol));
  EXPECT_EQ(t.GetCharge(1), 1);
  EXPECT_EQ(t.GetCharge(2), -1);
  EXPECT_EQ(t.GetCharge(3), 0);
  EXPECT_EQ(t.GetAtWeight(3), 13);
}

// Benzene's molfile with one line changed, or cut short.
struct Damage {
  // Label reported when a damaged case is wrongly accepted.
  const char* what;
  // Edits benzene's lines in place before they are joined and read.
  std::function<void(std::vector<std::string>&)> change;
};

// Splits at '\n' and keeps any '\r'; a last piece without a newline is dropped, and empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Ends every line with '\n', so joining the lines of newline-terminated text gives that text back.
std::string Join(const std::vector<std::string>& lines)
{
  std::string s;
  for (const std::string& l : lines)
    s += l + "\n";
  return s;
}

// Every damaged variant of benzene must be refused while the table still holds naphthalene,
// exactly as copied into before, and OnChange must not fire until the intact benzene is read.
TEST(StructureFiles, DamagedMolfilesAreRefusedWithNothingLost)
{
  const std::string benzene = ReadAll(FixtureDir() + "benzene.mol");
  // Lines: 0-2 header, 3 counts, 4-9 atoms, 10-15 bonds, 16 "M  END".
  const Damage cases[] = {
      {"empty file", [](auto& l) { l.clear(); }},
      {"header only", [](auto& l) { l.resize(3); }},
      {"no bond lines", [](auto& l) { l.resize(10); }},
      {"cut in the atoms", [](auto& l) { l.resize(7); }},
      {"cut in the bonds", [](auto& l) { l.resize(13); }},
      {"counts not numbers", [](auto& l) { l[3] = "  a  6" + l[3].substr(6); }},
      {"bond count not a number", [](auto& l) { l[3] = "  6 xx" + l[3].substr(6); }},
      {"no atoms", [](auto& l) { l[3] = "  0  0" + l[3].substr(6); }},
      {"64 atoms", [](auto& l) { l[3] = " 64  6" + l[3].substr(6); }},
      {"negative bond count", [](auto& l) { l[3] = "  6 -1" + l[3].substr(6); }},
      {"bond count beyond any table", [](auto& l) { l[3] = "  6999" + l[3].substr(6); }},
      {"more bonds than lines", [](auto& l) { l[3] = "  6  9" + l[3].substr(6); }},
      {"bond to atom 0", [](auto& l) { l[10] = "  0  2  1  0"; }},
      {"bond beyond the atoms", [](auto& l) { l[10] = "  1  7  1  0"; }},
      {"bond to itself", [](auto& l) { l[10] = "  1  1  1  0"; }},
      {"bond of type 8", [](auto& l) { l[10] = "  1  2  8  0"; }},
      {"bond of type 0", [](auto& l) { l[10] = "  1  2  0  0"; }},
      {"bond atom not a number", [](auto& l) { l[10] = "  1  x  1  0"; }},
      {"no symbol", [](auto& l) { l[4].replace(31, 3, "   "); }},
      {"coordinate not a number", [](auto& l) { l[4].replace(0, 10, "    abcdef"); }},
      {"coordinate not finite", [](auto& l) { l[4].replace(0, 10, "       inf"); }},
      {"mass difference not a number", [](auto& l) { l[4].replace(34, 2, " x"); }},
      {"isotope mass below 1", [](auto& l) { l[4].replace(34, 2, "-9"); l[4].replace(31, 3, "H  "); }},
  };
  TCTab t(nullptr);
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "naphthalene.mol"));
  // Marks atom 1 so the table holds more than a fresh read of naphthalene would give.
  t.SetAtFlag(1, 9);
  TCTab before(nullptr);
  before.CopyFrom(t);
  int changes = 0;
  // Counts change notifications: zero after all refusals, exactly one after the good read.
  t.OnChange = [&](TObject*) { ++changes; };
  for (const Damage& d : cases) {
    auto lines = Lines(benzene);
    d.change(lines);
    // Each case starts again from the intact benzene lines.
    EXPECT_FALSE(ReadMolText(t, Join(lines))) << d.what;
    EXPECT_EQ(t.CompareWith(before), 0) << d.what;
  }
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(ReadMolText(t, benzene));
  EXPECT_EQ(changes, 1);
}

// A star of 12 carbons where atom 1 bonds to the 11 others must be refused by the stream reader
// and by the SD reader, both leaving the table empty.
TEST(StructureFiles, AnAtomWithMoreThanTenNeighboursIsRefused)
{
  // Bond lines from the crowded atom, and to it: then only the symmetric pass
  // finds that its list is full, and the eleventh bond stayed one-sided.
  for (const bool fromCentre : {true, false}) {
    SCOPED_TRACE(fromCentre ? "bonds from atom 1" : "bonds to atom 1");
    std::string mol = "star\n\n\n 12 11  0  0  0  0  0  0  0  0999 V2000\n";
    for (int a = 1; a <= 12; ++a)
      mol += "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
    for (int b = 2; b <= 12; ++b) {
      // Pads the atom number to the three columns of a bond line.
      const std::string other = std::string(b < 10 ? "  " : " ") + std::to_string(b);
      // Writes each bond either as 1-b or as b-1, single, with no stereo.
      mol += (fromCentre ? "  1" + other : other + "  1") + "  1  0\n";
    }
    TCTab t(nullptr);
    EXPECT_FALSE(ReadMolText(t, mol + "M  END\n"));
    EXPECT_EQ(t.NAtoms(), 0);
    // The same record, closed with "$$$$", for the SD reader.
    TempFile file(mol + "M  END\n$$$$\n");
    TextFile f(file.Path());
    f.Reset();
    TPropRec props;
    EXPECT_EQ(t.ReadFromMDLSDFile(f, props), kRefused);
    EXPECT_EQ(t.NAtoms(), 0);
  }
}

// Writes t as a molfile into memory and returns its bytes. The program string is passed as a
// non-const lvalue because the writer may change it, as the block test below shows.
std::string MolTextOf(const TCTab& t)
{
  TMemoryStream out;
  std::string s1 = "vrk";
  t.WriteToMDLMolStream(out, s1, "", 1, "");
  // Builds the string from the stream's buffer and byte size.
  return {static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size())};
}

// Builds a zero-coordinate atom line with a three-column symbol, mass difference 0, and the given
// three charge columns.
std::string ChargedAtomLine(const char* symbol, const char* chargeColumns)
{
  return std::string("    0.0000    0.0000    0.0000 ") + symbol + " 0" + chargeColumns +
         "  0  0  0  0  0  0  0  0  0\n";
}

// Every charge the columns can give must read back unchanged after a write. Rewriting the reread
// table must then give identical text, so the writer's form is stable.
TEST(StructureFiles, EveryChargeTheColumnsGiveIsWrittenBack)
{
  // Columns 37-39: codes 1..7 stand for +3..-3, any other code for itself.
  const struct {
    const char* columns;
    int charge;
  } cases[] = {{"  0", 0}, {"  1", 3}, {"  3", 1}, {"  4", 0}, {"  5", -1}, {"  7", -3},
               {"90 ", 90}, {" 90", 90}, {"  8", 8}, {"127", 127}, {" -1", -1}, {" -4", -4},
               {"-99", -99}, {" +9", 9}, {"   ", 0}};
  // Each case pairs the carbon with an oxygen of code 5 (-1) over one single bond.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    const std::string mol = "ion\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + ChargedAtomLine("C  ", c.columns) +
                            ChargedAtomLine("O  ", "  5") + "  1  2  1  0\nM  END\n";
    TCTab t(nullptr), back(nullptr);
    ASSERT_TRUE(ReadMolText(t, mol));
    EXPECT_EQ(t.GetCharge(1), c.charge);
    const std::string written = MolTextOf(t);
    ASSERT_TRUE(ReadMolText(back, written));
    EXPECT_EQ(back.GetCharge(1), c.charge);
    EXPECT_EQ(back.GetCharge(2), -1);
    EXPECT_EQ(MolTextOf(back), written);
  }
}

// Ten carbons; only the charges on atoms 1 to 9 are set.
TEST(StructureFiles, ChargeLinesListEveryChargedAtom)
{
  // Tools that read "M  CHG" ignore the atom lines' charges: once a charge
  // beyond +-3 needs the line, the others must be there too, eight to a line.
  TCTab t(nullptr);
  // AddAtom takes only an element record here; atomic number 6 is the only field set.
  for (int a = 1; a <= 10; ++a) {
    CTElem e;
    e.AtNum = 6;
    t.AddAtom(e);
  }
  t.SetCharge(1, -1);
  // A lone -1 fits code 5 of the atom line, so no charge line is written.
  EXPECT_EQ(MolTextOf(t).find("M  CHG"), std::string::npos);  // the atom lines hold it
  for (int a = 2; a <= 9; ++a)
    t.SetCharge(a, a);
  const std::string written = MolTextOf(t);
  // Nine charged atoms give one full line of eight pairs and a second with one; atom 10 is
  // uncharged and not listed.
  EXPECT_NE(written.find("M  CHG  8   1  -1   2   2   3   3   4   4   5   5   6   6   7   7   8   8\n"
                         "M  CHG  1   9   9\nM  END\n"),
            std::string::npos)
      << written;
  TCTab back(nullptr);
  ASSERT_TRUE(ReadMolText(back, written));
  // The charge lines replace every charge of the atom lines, 4..7 included.
  const int expected[] = {0, -1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  for (int a = 1; a <= 10; ++a)
    EXPECT_EQ(back.GetCharge(a), expected[a]) << a;
}

// Each case gives read coordinates and the values expected after scaling. Worked example: the
// first case has x and y ranges of 4, so the factor 200 maps x onto 800, the point (2, 4) to (400,
// 800) and z 0.5 to 100.
TEST(StructureFiles, ScaledCoordinatesAreWrittenSoThatTheyReadBack)
{
  // Coordinates read are scaled so that x spans 800 or y 600 unless that
  // takes one past 32767; when the limit sets the scale, a narrow axis
  // rounds flat, and written as it stands the file would be scaled again.
  const struct {
    const char* what;
    std::vector<std::array<double, 3>> read;
    std::vector<std::array<float, 3>> scaled;
  } cases[] = {
      {"x spans 800", {{0, 0, 0}, {2, 4, 0}, {4, 0, 0.5}}, {{0, 0, 0}, {400, 800, 0}, {800, 0, 100}}},
      {"x flat, y at the limit", {{0, 0, 0}, {1, 99999, 0}}, {{0, 0, 0}, {0, 32767, 0}}},
      {"y flat, x at the limit", {{0, 0, 0}, {99999, 0.001, 0}}, {{0, 0, 0}, {32767, 0, 0}}},
      {"x and y flat, z at the limit", {{0, 0, 0}, {1, 0.5, 99999}}, {{0, 0, 0}, {0, 0, 32767}}},
      // Beyond 10^10 (free-format columns): scaled as any other, not collapsed onto one point.
      {"beyond 10^10", {{3e10, 2e10, 0}, {3.3e10, 2e10, 0}, {3.6e10, 2.1e10, 0}}, {{0, 0, 0}, {1800, 0, 0}, {3600, 600, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Right-aligns the atom count in three columns of the counts line.
    std::string mol = "scaled\n\n\n" + std::string(c.read.size() < 10 ? "  " : " ") + std::to_string(c.read.size()) +
                      "  0  0  0  0  0  0  0  0  0999 V2000\n";
    for (const auto& p : c.read) {
      char line[128];
      // Fixed format fits the ten columns below 1e5; larger values use %g, so 3e10 prints as
      // "3e+10".
      if (std::fabs(p[0]) < 1e5)
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f C   0  0  0  0  0  0  0  0  0  0  0  0\n", p[0], p[1], p[2]);
      else
        std::snprintf(line, sizeof line, "%10.3g%10.3g%10.4f C   0  0  0  0  0  0  0  0  0  0  0  0\n", p[0], p[1], p[2]);
      mol += line;
    }
    TCTab t(nullptr), back(nullptr);
    ASSERT_TRUE(ReadMolText(t, mol + "M  END\n"));
    for (int a = 1; a <= t.NAtoms(); ++a)
      for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(t.GetCoords(a, k), c.scaled[a - 1][k - 1]) << a << "," << k;
    const std::string written = MolTextOf(t);
    ASSERT_TRUE(ReadMolText(back, written));
    // The written coordinates must read back equal to the scaled ones, and rewriting the reread
    // table must give the same text.
    EXPECT_EQ(back.CompareWith(t), 0) << written;
    EXPECT_EQ(MolTextOf(back), written);
  }
}

// The read name keeps the tab; after a write and reread it comes back as a blank. Carriage returns
// before each newline are accepted by the reader.
TEST(StructureFiles, NameBytesAreKeptAsTheyStand)
{
  // A name that is no UTF-8 (Latin-1 letters, a lone continuation byte) is
  // kept byte for byte by the stream and the file readers and writers; the
  // writers put a blank for a control byte, which not every reader keeps.
  const std::string read = "\xe9thanol \xdf\xcf\xc7 \x80 tab\tend";
  const std::string name = "\xe9thanol \xdf\xcf\xc7 \x80 tab end";
  TCTab t(nullptr);
  ASSERT_TRUE(ReadMolText(t, read + "\r\n\r\n\r\n  1  0  0  0  0  0  0  0  0  0999 V2000\r\n" +
                                 ChargedAtomLine("C  ", "  0") + "M  END\r\n"));
  EXPECT_EQ(t.StrucName(), read);
  TCTab back(nullptr);
  ASSERT_TRUE(ReadMolText(back, MolTextOf(t)));
  EXPECT_EQ(back.StrucName(), name);

  // The same check through the file writer and file reader.
  TempFile file("");
  {
    TextFile f(file.Path());
    f.Rewrite();
    std::string s1 = "vrk";
    t.WriteToMDLMolFile(f, s1, "", 1, "");
    f.Close();
  }
  TextFile f(file.Path());
  f.Reset();
  TCTab fromFile(nullptr);
  ASSERT_TRUE(fromFile.ReadFromMDLMolFile(f));
  EXPECT_EQ(fromFile.StrucName(), name);
}

// The program line is cut at 80 bytes without splitting a two-byte "é". Traced: 77 letters plus
// two "é" would be 81, so one is kept for 79; 78 letters plus one fits 80 exactly; 79 letters
// cannot take one whole "é" and end at 79; 80 letters take none.
TEST(StructureFiles, TheProgramLineIsCutBetweenCharacters)
{
  TCTab t(nullptr);
  CTElem e;
  e.AtNum = 6;
  t.AddAtom(e);
  for (const std::size_t ascii : {77u, 78u, 79u, 80u}) {
    // "é" is two bytes: 80 columns end before it or after it, never inside.
    std::string s1 = std::string(ascii, 'a') + "\xc3\xa9\xc3\xa9";
    TMemoryStream out;
    // The writer replaces s1 with the program line it wrote, which the checks below inspect.
    t.WriteToMDLMolStream(out, s1, "", 1, "");
    EXPECT_LE(s1.size(), 80u);
    EXPECT_GE(s1.size(), 79u);
    // A UTF-8 lead byte has its top two bits set; the last byte must not be one.
    EXPECT_NE(static_cast<unsigned char>(s1.back()) & 0xC0, 0xC0) << ascii;  // no lead byte at the end
    // Only whole two-byte characters follow the ASCII letters.
    EXPECT_EQ((s1.size() - ascii) % 2, 0u) << ascii;
  }
}

// Caffeine with changed charges and one mass is written and reread through the stream, then
// written and reread as a bare connection table through a file.
TEST(StructureFiles, BlockReaderAndWriterAgree)
{
  TCTab t(nullptr), back(nullptr);
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "caffeine.mol"));
  t.SetCharge(3, 1);
  t.SetCharge(4, -2);
  // Raises atom 5's weight by 1 so a nonzero mass difference is written.
  t.SetAtWeight(5, t.GetAtWeight(5) + 1);
  {
    TMemoryStream s;
    std::string s1 = "vrk";
    t.WriteToMDLMolStream(s, s1, "test", 7, "a comment");
    // The program line grows by the two following arguments, each after a blank.
    EXPECT_EQ(s1, "vrk test 7");
    s.SetPosition(0);
    ASSERT_TRUE(back.ReadFromMDLMolStream(s));
  }
  // Neighbours may come in another order: the same bonds, the rest equal.
  EXPECT_EQ(back.CompareWith(t) & ~4096, 0);
  EXPECT_TRUE(SameBonds(back, t));

  TempFile file("");
  {
    TextFile f(file.Path());
    f.Rewrite();
    t.WriteToMDLCTabFile(f);
    f.Close();
  }
  TextFile f(file.Path());
  f.Reset();
  TCTab block(nullptr);
  ASSERT_TRUE(block.ReadFromMDLCTabFile(f));
  // Bit 2 is the name difference; the bare block carries no name.
  EXPECT_EQ(block.CompareWith(t) & ~4096, 2);  // a bare block has no name
  EXPECT_TRUE(SameBonds(block, t));
}

// ---- SD files -----------------------------------------------------------------------------

TEST(StructureFiles, ToolkitSDFileRecordByRecord)
{
  // Reads the SD fixture record by record in the order of ExpectedCounts. Each record carries the
  // same CAS number and one MELTP item that rises by 1 per record.
  const auto expected = ExpectedCounts();
  TextFile f(FixtureDir() + "structures.sdf");
  f.Reset();
  TCTab t(nullptr);
  int record = 0;
  for (const Expected& e : expected) {
    if (e.name == "octane64")
      continue;  // not among the SD records
    SCOPED_TRACE(e.name);
    TPropRec props;
    ASSERT_EQ(t.ReadFromMDLSDFile(f, props), kRead);
    EXPECT_EQ(t.StrucName(), e.name);
    EXPECT_EQ(t.NAtoms(), e.atoms);
    EXPECT_EQ(BondCount(t), e.bonds);
    EXPECT_EQ(t.RingsInMolecule(), e.rings);
    EXPECT_EQ(t.CASNr(), "7732-18-5");
    EXPECT_EQ(props.Entries[1].Name, "MELTP");
    EXPECT_DOUBLE_EQ(props.Entries[1].Value, 100.5 + record);
    // An empty name in entry 2 shows only one data item was stored.
    EXPECT_EQ(props.Entries[2].Name, "");
    // The SD reader agrees with the molfile reader.
    TCTab m(nullptr);
    ASSERT_TRUE(ReadMolFile(m, FixtureDir() + e.name + ".mol"));
    // Bit 8 marks the CAS number, which the molfile does not carry.
    EXPECT_EQ(m.CompareWith(t), 8);  // only the CAS number differs
    ++record;
  }
  TPropRec props;
  TCTab before(nullptr);
  before.CopyFrom(t);
  // Past the last record the reader reports End and leaves the table as it was.
  EXPECT_EQ(t.ReadFromMDLSDFile(f, props), kEnd);
  EXPECT_EQ(t.CompareWith(before), 0);
}

TEST(StructureFiles, SDDataItems)
{
  // Minimal one-carbon record with a program line.
  const std::string block = "x\n  prog\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                            "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n";
  std::string sd = block;
  const char* names[] = {"MELTP", "BOILP", "DENSI", "REFRX", "LGKOC", "ACCOF", "WAALA", "WAALB", "WSOLU", "DHF0",
                         "DFF0",  "LOGKF", "ENTR0", "LOGHY", "DIPOL", "HEATV", "MOLVL", "RETIX", "CRITT", "POLAR"};
  // Lowercase "meltp", the unknown "OTHER" and a non-numeric BOILP take no entry, so entry 1 holds
  // MELTP = 1.5.
  sd += "> <meltp>\n1\n\n";     // names are compared exactly
  sd += "> <OTHER>\n2\n\n";
  sd += "> <BOILP>\nnot a number\n\n";
  int i = 0;
  for (const char* n : names)
    sd += std::string("> <") + n + ">\n" + std::to_string(++i) + ".5\n\n";
  sd += ">  <MELTP>  (1)\n99\n\n";  // a 21st item finds no free entry
  // The CASREGNR item sets the CAS number instead of a property entry.
  sd += "> <CASREGNR>\n64-17-5\n\n$$$$\n";
  sd += block + "$$$$\n";
  TempFile file(sd);
  TextFile f(file.Path());
  f.Reset();
  TCTab t(nullptr);
  TPropRec props;
  ASSERT_EQ(t.ReadFromMDLSDFile(f, props), kRead);
  for (int k = 1; k <= kMaxProps; ++k) {
    EXPECT_EQ(props.Entries[k].Name, names[k - 1]);
    EXPECT_DOUBLE_EQ(props.Entries[k].Value, k + 0.5);
  }
  EXPECT_EQ(t.CASNr(), "64-17-5");
  // The second record has no items: its entries start empty and its CAS number is 0.
  ASSERT_EQ(t.ReadFromMDLSDFile(f, props), kRead);
  EXPECT_EQ(props.Entries[1].Name, "");
  EXPECT_EQ(t.CASNumber(), 0);
}

TEST(StructureFiles, ABadSDRecordIsSkippedAndTheNextRead)
{
  std::string sdf = ReadAll(FixtureDir() + "structures.sdf");
  // Cut the first record's atom block short: its "$$$$" comes early.
  const std::size_t bondStart = sdf.find("  1  2  2  0");
  const std::size_t end = sdf.find("M  END");
  ASSERT_NE(bondStart, std::string::npos);
  // Erases from 70 bytes before the bond line up to "M  END", so the record holds fewer lines than
  // its counts line announces.
  sdf.erase(bondStart - 70, end - (bondStart - 70));
  TempFile file(sdf);
  TextFile f(file.Path());
  f.Reset();
  TCTab t(nullptr);
  TPropRec props;
  // A leftover entry that a refused record must still clear.
  props.Entries[1].Name = "stale";
  EXPECT_EQ(t.ReadFromMDLSDFile(f, props), kRefused);
  EXPECT_EQ(t.NAtoms(), 0);
  EXPECT_EQ(props.Entries[1].Name, "");  // no data items of an earlier record stay
  // After a refusal the reader continues with the next record.
  ASSERT_EQ(t.ReadFromMDLSDFile(f, props), kRead);
  EXPECT_EQ(t.StrucName(), "naphthalene");
}

TEST(StructureFiles, SDFreeFormatAtomLines)
{
  struct Case {
    const char* line;
    // Expected weight; 0 also stands for a refused record, which leaves no atom and so weight 0.
    int mass;  // 0: the record is refused
  };
  // The mass difference is any integer; the symbol field may end the line.
  for (const Case& k : {Case{"0.0 0.0 0.0 C", 12}, Case{"0.0 0.0 0.0 C  1 0", 13}, Case{"0.0 0.0 0.0 C  65535 0", 0},
                        Case{"0.0 0.0 0.0 C  2147483647 0", 0}, Case{"0.0 0.0 0.0 C  -2147483648 0", 0}}) {
    SCOPED_TRACE(k.line);
    TempFile file(std::string("x\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n") + k.line + "\nM  END\n$$$$\n");
    TextFile f(file.Path());
    f.Reset();
    TCTab t(nullptr);
    TPropRec props;
    EXPECT_EQ(t.ReadFromMDLSDFile(f, props), k.mass != 0 ? kRead : kRefused);
    EXPECT_EQ(t.NAtoms(), k.mass != 0 ? 1 : 0);
    EXPECT_EQ(t.GetAtWeight(1), k.mass);
  }
}

// ---- Clear-text formats -------------------------------------------------------------------

bool ReadClearText(TCTab& t, const std::string& text, bool ctabg)
{
  // Writes the text to a temporary file, opens it for reading, and picks the CTABG or the CONTAB
  // reader.
  TempFile file(text);
  TextFile f(file.Path());
  f.Reset();
  return ctabg ? t.ReadFromClearTextFileCTABG(f) : t.ReadFromClearTextFile(f);
}

// Two records are written after a line with a near-miss keyword. They must read back in order, and
// a third read must fail and leave the second record (8 atoms) in place.
TEST(StructureFiles, ClearTextRoundTripAndRecordsInARow)
{
  TCTab t(nullptr);
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "steroid.mol"));
  t.SetCharge(2, -1);
  // A set attribute byte that the clear-text round trip must keep.
  t.SetAttrib(3, 0x28);
  t.SetCoords(1, 1, 1.25f);
  t.SetStrucName("a steroid");
  TempFile file("");
  {
    TextFile f(file.Path());
    f.Rewrite();
    f.WriteLn("some text before / the record /CONTAX");
    t.WriteToClearTextFile(f);
    TCTab second(nullptr);
    ASSERT_TRUE(ReadMolFile(second, FixtureDir() + "cubane.mol"));
    second.WriteToClearTextFile(f);
    f.Close();
  }
  TextFile f(file.Path());
  f.Reset();
  TCTab back(nullptr);
  ASSERT_TRUE(back.ReadFromClearTextFile(f));
  EXPECT_EQ(back.CompareWith(t), 0);
  EXPECT_EQ(back.StrucName(), "a steroid");
  ASSERT_TRUE(back.ReadFromClearTextFile(f));
  EXPECT_EQ(back.NAtoms(), 8);
  EXPECT_FALSE(back.ReadFromClearTextFile(f));
  EXPECT_EQ(back.NAtoms(), 8);
}

// An empty unnamed table written as clear text must read back as a success. The target first holds
// cubane, so a read that failed to clear it would show atoms.
TEST(StructureFiles, AnEmptyUnnamedClearTextRecordReadsBack)
{
  TCTab empty(nullptr), back(nullptr);
  ASSERT_TRUE(ReadMolFile(back, FixtureDir() + "cubane.mol"));
  TempFile file("");
  {
    TextFile f(file.Path());
    f.Rewrite();
    empty.WriteToClearTextFile(f);
    f.Close();
  }
  TextFile f(file.Path());
  f.Reset();
  ASSERT_TRUE(back.ReadFromClearTextFile(f)) << ReadAll(file.Path());
  EXPECT_EQ(back.NAtoms(), 0);
  EXPECT_EQ(back.StrucName(), "");
}

TEST(StructureFiles, ClearTextRecordsAndTheirDamage)
{
  // Ethanol in both formats: C1-C2-O3.
  const std::string contab =
      "/CONTAB 7 3\n"
      " ethanol\n"
      "1 6 12 0 0 0.0 0.0 0.0\n1 2 1\n"
      "2 6 12 0 0 1.5 0.0 0.0\n2 1 3 1 1\n"
      "3 8 16 0 0 2.0 1.0 0.0\n1 2 1\n";
  // CTABG puts each atom on one line: atomic number, mass, two fields of which the second is the
  // charge (-1 on the oxygen), x, y, then eight neighbour slots and eight bond-type slots.
  const std::string ctabg =
      "x /CTABG 4 3\n"
      " ethanol\n"
      "6 12 0 0 0.0 0.0 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n"
      "6 12 0 0 1.5 0.0 1 3 0 0 0 0 0 0 1 1 0 0 0 0 0 0\n"
      "8 16 0 -1 2.0 1.0 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n";
  TCTab t(nullptr);
  ASSERT_TRUE(ReadClearText(t, contab, false));
  EXPECT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(t.StrucName(), "ethanol");
  EXPECT_EQ(t.CheckConnect(2, 3), 1);
  EXPECT_EQ(t.GetCoords(3, 2), 1.0);
  ASSERT_TRUE(ReadClearText(t, ctabg, true));
  EXPECT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(t.GetCharge(3), -1);
  EXPECT_EQ(t.CheckConnect(3, 2), 1);

  struct Case {
    const char* what;
    std::string text;
    bool ctabg;
  };
  // Replaces the first match only; each case's text contains its pattern.
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // One atom whose neighbour line lists 11 neighbours followed by 11 bond types, all 1.
  std::string eleven = "/CONTAB 3 1\n\n1 6 12 0 0 0 0 0\n11";
  for (int i = 0; i < 22; ++i)
    eleven += " 1";
  const Case cases[] = {
      {"no keyword", replace(contab, "CONTAB", "CONTAX"), false},
      {"no lines", replace(contab, "7 3", "0 3"), false},
      {"more atoms than a table", replace(contab, "7 3", "200 64"), false},
      {"atom count whose lines overflow", replace(contab, "7 3", "7 2000000000"), false},
      {"CTABG atom count whose lines overflow", replace(ctabg, "4 3", "4 -2147483648"), true},
      {"fewer lines than atoms", replace(contab, "7 3", "5 3"), false},
      {"cut short", contab.substr(0, contab.size() - 10), false},
      {"eleven neighbours", eleven, false},
      {"neighbour beyond the atoms", replace(contab, "2 1 3 1 1", "2 1 4 1 1"), false},
      {"neighbour 0", replace(contab, "2 1 3 1 1", "2 1 0 1 1"), false},
      {"unknown element", replace(contab, "3 8 16", "3 0 16"), false},
      {"count not a number", replace(contab, "2 1 3 1 1", "x 1 3 1 1"), false},
      {"bond type 9", replace(contab, "2 1 3 1 1", "2 1 3 1 9"), false},
      {"CTABG neighbour beyond", replace(ctabg, "1 3 0 0", "1 9 0 0"), true},
      {"CTABG cut short", ctabg.substr(0, ctabg.size() - 20), true},
  };
  // Every damaged record must be refused without touching the ethanol read last.
  TCTab before(nullptr);
  before.CopyFrom(t);
  for (const Case& c : cases) {
    EXPECT_FALSE(ReadClearText(t, c.text, c.ctabg)) << c.what;
    EXPECT_EQ(t.CompareWith(before), 0) << c.what;
  }
}

// Sodium acetate written as MolConnX: the text must open with "1 5" and CRLF and list sodium with
// a 0 after its symbol.
TEST(StructureFiles, MolConnXWriter)
{
  TCTab t(nullptr);
  ASSERT_TRUE(ReadMolFile(t, FixtureDir() + "sodium_acetate.mol"));
  TempFile file("");
  {
    TextFile f(file.Path());
    f.Rewrite();
    t.WriteToMolConnXFile(1, f);
    f.Close();
  }
  const std::string text = ReadAll(file.Path());
  EXPECT_EQ(text.substr(0, 5), "1 5\r\n");
  EXPECT_NE(text.find("Na 0"), std::string::npos);
}

}  // namespace

/*
 * Checks the chemistry data helpers against fixed expectations: per-element lookups by atomic
 * number (symbol, name, weights, outer electrons, short and full configurations, van der Waals
 * radius, periodic-table cell) and the reverse symbol lookup. It also checks CAS registry numbers
 * (check digit, dash formatting, parsing) and the round trip of chemical-name packing. Atomic
 * numbers 1 to 103 are treated as valid, and out-of-range input must give empty strings and zeros.
 * Every test stands alone; none depends on shared state or call order.
 */
#include "chem/cdata.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

using namespace vrk;

namespace {

// One expected table row; chemical weight 0 marks elements whose row stores none (here Tc, Pm, Ac,
// Fm, Lr), while the exact and nominal weights are still set.
struct ElementCase {
  int z;
  const char* symbol;
  const char* name;
  int nominal;
  double exact;
  double chemical;
  int outer;
  const char* config;
};

// Names are compared verbatim, so the expected strings must match the table's own spelling
// character for character.
TEST(ElementTable, RowsAsTheTableSpellsThem)
{
  const ElementCase cases[] = {
      {1, "H", "hydrogen", 1, 1.007825, 1.00797, 1, "1s1"},
      {3, "Li", "litium", 7, 7.016005, 6.939, 1, "[He] 2s1"},
      {6, "C", "carbon", 12, 12.0, 12.01115, 4, "[He] 2s2 2p2"},
      {9, "F", "flourine", 19, 18.998405, 18.9984, 7, "[He] 2s2 2p5"},
      {13, "Al", "aluminum", 27, 26.981541, 26.9815, 3, "[Ne] 3s2 3p1"},
      {23, "V", "vanadin", 51, 50.943964, 50.942, 2, "[Ar] 3d3 4s2"},
      {43, "Tc", "technetium", 97, 96.905, 0, 2, "[Kr] 4d6 5s1"},
      {46, "Pd", "palladium", 106, 105.903487, 106.4, 0, "[Kr] 4d10"},
      {61, "Pm", "prometium", 145, 144.907, 0, 2, "[Xe] 4f5 6s2"},
      {89, "Ac", "actinum", 227, 227.0278, 0, 2, "[Rn] 6d1 7s2"},
      {100, "Fm", "fermium", 257, 257.093, 0, 2, "[Rn] 5f12 7s2"},
      {103, "Lr", "lawrencium", 256, 256.02, 0, 2, "[Rn] 5f14 6d1 7s2"},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.z);
    EXPECT_EQ(CElemSymb(c.z), c.symbol);
    EXPECT_EQ(CElemName(c.z), c.name);
    EXPECT_EQ(IntAtWeight(c.z), c.nominal);
    EXPECT_DOUBLE_EQ(ExactAtWeight(c.z), c.exact);
    EXPECT_DOUBLE_EQ(ChemAtWeight(c.z), c.chemical);
    EXPECT_EQ(NumOuterElectrons(c.z), c.outer);
    EXPECT_EQ(ShortElectronConfig(c.z), c.config);
    // Reverse lookup must return the same number the forward lookup started from.
    EXPECT_EQ(AtomicNumber(c.symbol), c.z);
  }
}

TEST(ElementTable, EverySymbolIsDistinctAndFindsItsOwnNumber)
{
  std::set<std::string> seen;
  for (int z = 1; z <= kMaxElement; ++z) {
    const std::string s = CElemSymb(z);
    ASSERT_FALSE(s.empty()) << z;
    // insert().second is false for a symbol already seen, which flags a duplicate in the table.
    EXPECT_TRUE(seen.insert(s).second) << s;
    EXPECT_EQ(AtomicNumber(s), z);
    EXPECT_GT(IntAtWeight(z), 0);
  }
}

TEST(ElementTable, NumbersOutsideTheTableGiveEmptyAndZero)
{
  // 104 is one past Lr (103), the last element these tests accept; 0 and negatives fall below the
  // table.
  for (int z : {0, -1, 104, 1000}) {
    SCOPED_TRACE(z);
    EXPECT_EQ(CElemSymb(z), "");
    EXPECT_EQ(CElemName(z), "");
    EXPECT_EQ(IntAtWeight(z), 0);
    EXPECT_EQ(ExactAtWeight(z), 0);
    EXPECT_EQ(ChemAtWeight(z), 0);
    EXPECT_EQ(NumOuterElectrons(z), 0);
    EXPECT_EQ(ShortElectronConfig(z), "");
    EXPECT_EQ(FullElectronConfig(z), "");
    EXPECT_EQ(VDWRadius(z), 0);
  }
}

TEST(ElementTable, SymbolLookupIsCaseSensitive)
{
  EXPECT_EQ(AtomicNumber("Cl"), 17);
  EXPECT_EQ(AtomicNumber("CL"), 0);
  EXPECT_EQ(AtomicNumber("cl"), 0);
  EXPECT_EQ(AtomicNumber(""), 0);
  // A symbol absent from the table gives 0, just as the empty string does.
  EXPECT_EQ(AtomicNumber("D"), 0);
}

TEST(ElementTable, VanDerWaalsRadiiOnlyUpToIodine)
{
  // Zeros cover elements inside the range with no stored radius (He, Fe, Xe) as well as Cs, the
  // first number past iodine.
  const std::pair<int, double> cases[] = {{1, 1.20}, {5, 0.98}, {6, 1.80}, {17, 1.80}, {53, 2.15},
                                          {2, 0},    {26, 0},   {54, 0},   {55, 0}};
  for (const auto& [z, r] : cases)
    EXPECT_DOUBLE_EQ(VDWRadius(z), r) << z;
}

TEST(ElementTable, FullConfigurationWritesOutTheCore)
{
  // The full form expands the bracketed core in the table's order, so for 103 4f14 comes after 5p6
  // and 5f14 after 6p6.
  const std::pair<int, const char*> cases[] = {
      {1, "1s1"},
      {2, "1s2"},
      {3, "1s2 2s1"},
      {26, "1s2 2s2 2p6 3s2 3p6 3d6 4s2"},
      {46, "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10"},
      {103, "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6 4f14 5d10 6s2 6p6 5f14 6d1 7s2"},
  };
  for (const auto& [z, full] : cases)
    EXPECT_EQ(FullElectronConfig(z), full) << z;
}

TEST(ElementTable, PeriodicLayout)
{
  struct Case {
    int z, column, row;
  };
  // Columns and rows count from 0; lanthanides 58..71 sit in row 7 and actinides 90..103 in row 8,
  // while 57 and 89 stay in column 2 of the main rows.
  const Case cases[] = {{1, 0, 0},   {2, 17, 0},  {3, 0, 1},  {5, 12, 1},  {18, 17, 2}, {26, 7, 3},
                        {57, 2, 5},  {58, 4, 7},  {71, 17, 7}, {72, 3, 5}, {86, 17, 5}, {89, 2, 6},
                        {90, 4, 8},  {103, 17, 8}, {0, 0, 0},  {104, 0, 0}};
  for (const Case& c : cases) {
    // Starting at -1 shows that out-of-range numbers write (0, 0) rather than leaving the outputs
    // untouched.
    int column = -1, row = -1;
    PerSysCoord(c.z, column, row);
    EXPECT_EQ(column, c.column) << c.z;
    EXPECT_EQ(row, c.row) << c.z;
  }
  // Every element has a cell of its own.
  std::set<std::pair<int, int>> cells;
  for (int z = 1; z <= kMaxElement; ++z) {
    int column = 0, row = 0;
    PerSysCoord(z, column, row);
    EXPECT_TRUE(cells.insert({column, row}).second) << z;
  }
}

// ---- CAS registry numbers ---------------------------------------------------------------

// The check digit that makes the number body * 10 + digit valid.
int CheckDigitOf(TCASNr body)
{
  // Weights start at 1 on the body's last digit. Example: body 773218 gives 8*1 + 1*2 + 2*3 + 3*4
  // + 7*5 + 7*6 = 105, so the digit is 5, as in 7732185.
  TCASNr sum = 0;
  for (int weight = 1; body > 0; body /= 10)
    sum += body % 10 * weight++;
  return static_cast<int>(sum % 10);
}

TEST(CASNumber, CheckDigit)
{
  // 9999999999 has body 999999999, whose digits sum to 9*45 = 405, so the check digit is 5, not 9;
  // 5 fails because an empty body needs 0.
  const std::pair<TCASNr, bool> cases[] = {
      {7732185, true},        // water
      {7732186, false},
      {50000, true},          // 50-00-0
      {64175, true},          // ethanol 64-17-5
      {0, true},              // an empty body sums to 0
      {5, false},
      {-7732185, false},
      {9999999999, false},
  };
  for (const auto& [number, valid] : cases)
    EXPECT_EQ(CheckCASNr(number), valid) << number;
}

TEST(CASNumber, TenDigitNumbersBeyond32Bits)
{
  const TCASNr body = 999999999;  // seven-digit first part, the longest the format has
  const TCASNr number = body * 10 + CheckDigitOf(body);
  // The number exceeds 2^31, so TCASNr must be wider than 32 bits.
  ASSERT_GT(number, TCASNr{1} << 31);
  EXPECT_TRUE(CheckCASNr(number));
  EXPECT_FALSE(CheckCASNr(number - 1));
  EXPECT_EQ(FormatCASNr(number), "9999999-99-" + std::to_string(number % 10));
  TCASNr parsed = 0;
  EXPECT_TRUE(ConvertStrToCASNr(FormatCASNr(number), parsed));
  EXPECT_EQ(parsed, number);
}

TEST(CASNumber, FormatPadsAndInsertsDashes)
{
  const std::pair<TCASNr, const char*> cases[] = {
      {7732185, "7732-18-5"}, {50, "0-05-0"}, {0, "0-00-0"}, {1234, "1-23-4"}, {64175, "64-17-5"}, {-5, ""}};
  for (const auto& [number, text] : cases)
    EXPECT_EQ(FormatCASNr(number), text) << number;
}

TEST(CASNumber, EveryLengthRoundTrips)
{
  TCASNr body = 0;
  for (int digits = 1; digits <= 9; ++digits) {
    // Each pass adds one digit, (digits % 9) + 1: bodies 2, 23, 234, ..., 234567891, so numbers
    // run from 2 to 10 digits.
    body = body * 10 + (digits % 9) + 1;
    const TCASNr number = body * 10 + CheckDigitOf(body);
    TCASNr parsed = -1;
    EXPECT_TRUE(ConvertStrToCASNr(FormatCASNr(number), parsed)) << FormatCASNr(number);
    EXPECT_EQ(parsed, number);
  }
}

TEST(CASNumber, ParsingChecksShapeDigitsAndCheckDigit)
{
  struct Case {
    const char* text;
    bool result;
    TCASNr number;  // what number holds afterwards; it starts at 42
  };
  // Well-formed text with a wrong check digit still stores the number and returns false; malformed
  // text leaves the starting value. Surrounding spaces are accepted, but inner spaces, signs,
  // letters, non-ASCII bytes and overflow are not.
  const Case cases[] = {
      {" 7732-18-5 ", true, 7732185},
      {"7732-18-5", true, 7732185},
      {"7732-18-6", false, 7732186},  // well-formed: the number is taken, the check fails
      {"0-05-0", false, 50},  // formats, but 5 x 1 is no check digit 0
      {"7732-185", false, 42},
      {"773-21-85", false, 42},
      {"7732-18-55", false, 42},
      {"7732-1-85", false, 42},
      {"7-7-32-18-5", false, 42},
      {"", false, 42},
      {"   ", false, 42},
      {"77a2-18-5", false, 42},
      {"77 2-18-5", false, 42},
      {"+732-18-5", false, 42},
      {"99999999999999999999-18-5", false, 42},  // beyond 64 bits
      {"7732-18-\xC3\xA9", false, 42},
  };
  for (const Case& c : cases) {
    TCASNr number = 42;
    EXPECT_EQ(ConvertStrToCASNr(c.text, number), c.result) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
  }
}

// ---- Name packing -----------------------------------------------------------------------

TEST(NamePacking, LongerFragmentsWinAndUnpackingRestoresLowerCase)
{
  // The exact packed bytes are pinned, so any change to the fragment table shows up here.
  const std::string packed = CompressChemName("Methylbenzoyl");
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 139);
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 128);
  EXPECT_EQ(DeCompressChemName(packed), "methylbenzoyl");

  // Unpacking gives the lowercased name, and packing never lengthens it; this includes digits,
  // commas, spaces, a single letter and the empty string.
  for (const char* name : {"2,4,6-Trinitrotoluene", "Acetylsalicylic acid", "Benzyl alcohol", "Benzene", "x", ""}) {
    const std::string p = CompressChemName(name);
    std::string lower = name;
    for (char& ch : lower)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(DeCompressChemName(p), lower) << name;
    EXPECT_LE(p.size(), lower.size()) << name;
  }
  // Matching ignores case and prefers the longest fragment, so the whole word becomes one byte.
  EXPECT_EQ(CompressChemName("BENZYL").size(), 1u);  // benzyl, not benz + yl
}

TEST(NamePacking, BytesAbove127InTheNameAreReadAsCodes)
{
  // The é bytes are above 127 and are read back as fragment codes, so the round trip cannot
  // restore them.
  const std::string name = "caf\xC3\xA9";  // UTF-8 é
  EXPECT_NE(DeCompressChemName(CompressChemName(name)), name);
}

}  // namespace

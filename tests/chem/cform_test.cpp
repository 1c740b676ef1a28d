/*
 * Tests TMolForm's formula model apart from painting. They cover the default water formula,
 * parsing with parentheses through ScanMolFormula and without them through ReadFromString, the
 * static part scanner and element writer, the three molecular weights, comparison, range-checked
 * entry access, Clear, and Assign. Most cases parse into a fresh control and read the entries back
 * through AsString(1), which writes each entry with its mass in front. A false return still leaves
 * the entries read before the failure, and the tables record them.
 */
#include "chem/cform.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chem/cdata.h"

using namespace vrk;

namespace {

TEST(MolForm, ConstructedAsWater)
{
  TMolForm f(nullptr);
  // The default formula lists H before O, each with its nominal mass. AsString(0) leaves the
  // masses out, while MolFormula writes them.
  EXPECT_EQ(f.Width(), 120);
  EXPECT_EQ(f.GetNumAtoms(), 2);
  EXPECT_EQ(f.GetAtNum(1), 1);
  EXPECT_EQ(f.GetAtWgt(1), 1);
  EXPECT_EQ(f.GetAtCnt(1), 2);
  EXPECT_EQ(f.GetAtNum(2), 8);
  EXPECT_EQ(f.GetAtWgt(2), 16);
  EXPECT_EQ(f.GetAtCnt(2), 1);
  EXPECT_EQ(f.NominalMolWgt(), 18);
  EXPECT_EQ(f.FormulaText(), "H2O");
  EXPECT_EQ(f.AsString(0), "H2 O ");
  EXPECT_EQ(f.MolFormula(), "1H2 16O ");
  EXPECT_EQ(f.Alignment(), taCenter);
  EXPECT_EQ(f.ColorBkg(), clBtnFace);
  EXPECT_EQ(f.ColorTxt(), clBlack);
  EXPECT_EQ(f.IsotopeVis(), ivSpecial);
  EXPECT_TRUE(f.UseDeuterium());
  EXPECT_FALSE(f.ShowAsText());
  EXPECT_FALSE(f.Transparent());
  // There is no search target until InitFindFormula sets one; the tolerance already has its
  // default.
  EXPECT_EQ(f.TargetMass(), 0);
  EXPECT_EQ(f.Tolerance(), 0.05);
}

struct ParseCase {
  const char* text;
  // Read even when parsing fails: the entries kept up to the point where reading stopped.
  const char* entries;  // AsString (1) afterwards
  bool complete;
};

TEST(MolForm, ParsingWithParentheses)
{
  // For example, "(C1H2)200" keeps C at 1 × 200 = 200 but fails on H at 2 × 200 = 400, beyond one
  // byte. "Ca(OH)2" keeps Ca and then fails on OH.
  const ParseCase cases[] = {
      {"H2O", "1H2 16O ", true},
      {"13C6 H12 O6", "13C6 1H12 16O6 ", true},
      {"D2O", "2D2 16O ", true},
      {"cl2", "35Cl2 ", true},                 // symbols are case-insensitive
      {"CO", "59Co ", true},                   // two letters in a row are one symbol
      {"NO", "255No ", true},
      {"C O", "12C1 16O ", true},
      {"C1H4", "12C1 1H4 ", true},
      {"C6H6", "12C6 1H6 ", true},
      {"C1,H4.O", "12C1 1H4 16O ", true},
      {"C1H4  ", "12C1 1H4 ", true},            // trailing blanks are no failure
      {"CH4", "", false},                      // CH names no element
      {"(CH3)3N", "", false},
      {"(C1H3)3N", "12C3 1H9 14N ", true},
      {"Ca(O1H1)2", "40Ca1 16O2 1H2 ", true},
      {"Ca(OH)2", "40Ca ", false},
      {"C1 (H2)2", "12C ", false},             // a blank before "(" stops the parse
      {"(C1)0H2", " 1H2 ", true},               // multiplier 0 keeps the entry, counted 0 and written empty
      {"2H2", "2D2 ", true},
      {"Fm", "257Fm ", true},                  // nominal masses beyond one byte
      {"C255", "12C255 ", true},
      {"", "", false},
      {"   ", "", false},
      {"Xx2", "", false},
      {"C256", "", false},                     // count beyond one byte
      {"C99999999999999999999", "", false},    // no overflow however long
      {"H1 70000C", "1H ", false},             // mass beyond its entry
      {"(C1H2)200", "12C200 ", false},         // count times multiplier beyond one byte
      {"(C1)-2", "", false},                   // a negative multiplier
      {"(C1H4", "12C1 1H4 ", false},            // unbalanced parentheses
      {"C1H4)", "12C1 1H4 ", false},
      {"((C1)2)3", "12C2 ", false},            // no nesting
      {"C\xE2\x82\x86H\xE2\x82\x86", "", false},  // subscript digits are not digits: CH
      {"\xC3\xA9", "", false},
      // Parts read straight beside those that need the general scanner.
      {"c6h6", "12C6 1H6 ", true},
      {"C6-H6", "12C6 1H6 ", true},            // other characters are passed over
      {"-C6", "12C6 ", true},
      {"C6-7", "12C67 ", true},
      {"13 C6", "13C6 ", true},
      {"C 6H2", "12C6 1H2 ", true},
      {"13CO2", "13Co2 ", true},
      {"Cl2Cl", "35Cl2 35Cl ", true},
      {"ClCl2", "", false},
      {"C00H01", "12C1 1H ", true},            // a count of 0 is no count
      {"00013C2", "13C2 ", true},
      {"65535C1", "65535C ", true},
      {"65536C1", "", false},
  };
  // Each case uses a fresh control, whose default entries are H2O. The "" case ending with no
  // entries shows that the old entries are dropped even when the parse fails.
  for (const ParseCase& c : cases) {
    TMolForm f(nullptr);
    EXPECT_EQ(f.ScanMolFormula(c.text), c.complete) << c.text;
    EXPECT_EQ(f.AsString(1), c.entries) << c.text;
  }
}

TEST(MolForm, ParsingKeepsAtMostTwentyEntries)
{
  std::string text;
  for (int i = 0; i < 25; ++i)
    text += "C1";
  TMolForm f(nullptr);
  // Twenty-five parts exceed the cap: both readers return false but keep exactly
  // kMaxFormulaEntries entries, and repeated C parts are not merged.
  EXPECT_FALSE(f.ScanMolFormula(text));
  EXPECT_EQ(f.GetNumAtoms(), kMaxFormulaEntries);
  EXPECT_FALSE(f.ReadFromString(text));
  EXPECT_EQ(f.GetNumAtoms(), kMaxFormulaEntries);
}

TEST(MolForm, ReadingWithoutParentheses)
{
  // Without the parenthesis rules, "(" ends the reading: "C1(H2)" keeps C and fails, and "(C1)"
  // keeps nothing. An unknown symbol fails after the parts before it are kept.
  const ParseCase cases[] = {
      {"C6 H12 O6", "12C6 1H12 16O6 ", true},
      {"13C1 D3", "13C1 2D3 ", true},
      {"C1(H2)", "12C ", false},
      {"(C1)", "", false},
      {"", "", false},
      {"C1H4 Qq", "12C1 1H4 ", false},
  };
  for (const ParseCase& c : cases) {
    TMolForm f(nullptr);
    EXPECT_EQ(f.ReadFromString(c.text), c.complete) << c.text;
    EXPECT_EQ(f.AsString(1), c.entries) << c.text;
  }
}

TEST(MolForm, ScannerLeavesPosOnTheCharacterThatEndedThePart)
{
  const std::string text = "13C6 H12";
  // Positions count from 1. After "13C6", pos rests on the blank at 5. After "H12" it is 9, one
  // past the eight-character text, where the next call returns false.
  int pos = 1, atNum = 0, mass = 0, count = 0;
  ASSERT_TRUE(TMolForm::ScanNextFormPart(text, pos, atNum, mass, count));
  EXPECT_EQ(atNum, 6);
  EXPECT_EQ(mass, 13);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(pos, 5);
  ASSERT_TRUE(TMolForm::ScanNextFormPart(text, pos, atNum, mass, count));
  EXPECT_EQ(atNum, 1);
  EXPECT_EQ(mass, 1);
  EXPECT_EQ(count, 12);
  EXPECT_EQ(pos, 9);
  EXPECT_FALSE(TMolForm::ScanNextFormPart(text, pos, atNum, mass, count));
  // A position beyond the text reads as its end.
  pos = 100;
  EXPECT_FALSE(TMolForm::ScanNextFormPart(text, pos, atNum, mass, count));

  // Where each part of a text ends, whether it is read straight or not.
  const std::pair<std::string, std::vector<int>> ends[] = {
      {"C6-H6", {4, 6}}, {"C6 ", {3}},     {"C 6H2", {4, 6}}, {"13 C6", {6}},
      {"C6(", {3}},      {"c6h6", {3, 5}}, {"C6.H12", {3, 7}}, {"Cl2Cl", {4, 6}},
  };
  // Records pos after each successful call. For example, "13 C6" is read as one part that ends at
  // 6, one past its last character.
  for (const auto& [formula, stops] : ends) {
    pos = 1;
    std::vector<int> got;
    while (TMolForm::ScanNextFormPart(formula, pos, atNum, mass, count))
      got.push_back(pos);
    EXPECT_EQ(got, stops) << formula;
  }
}

TEST(MolForm, WrittenFormulasReadBack)
{
  // Round trip: a's written formula is parsed into b, and b must write the same text and compare
  // equal to a.
  for (const char* text : {"13C6 H12 O6", "D2O", "Ca(O1H1)2", "Fm1 U2", "C1 H3 D1"}) {
    TMolForm a(nullptr), b(nullptr);
    a.SetMolFormula(text);
    b.SetMolFormula(a.MolFormula());
    EXPECT_EQ(b.MolFormula(), a.MolFormula()) << text;
    EXPECT_EQ(b.CompareTo(a), 0) << text;
  }
}

TEST(MolForm, ChemElem)
{
  struct Case {
    int atNum, mass, count, mode;
    const char* text;
  };
  // Mode 0 writes the symbol and a count above 1; mode 1 puts the mass in front; hydrogen of mass
  // 2 is written D. Atomic number 0 or 104, or a count of 0 or less, gives "", and mode 2 writes
  // Cl3 without its mass 37.
  const Case cases[] = {
      {1, 2, 1, 0, "D"},     {1, 2, 1, 1, "2D"},   {6, 13, 6, 1, "13C6"}, {6, 12, 1, 0, "C"},
      {6, 12, 2, 0, "C2"},   {8, 16, 1, 1, "16O"}, {0, 1, 1, 0, ""},      {104, 1, 1, 0, ""},
      {6, 12, 0, 0, ""},     {6, 12, -1, 0, ""},   {17, 37, 3, 2, "Cl3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMolForm::ChemElem(c.atNum, c.mass, c.count, c.mode), c.text) << c.atNum << " " << c.mass;
}

TEST(MolForm, WeightsOfGlucose)
{
  TMolForm f(nullptr);
  f.SetMolFormula("C6H12O6");
  EXPECT_EQ(f.NominalMolWgt(), 180);
  EXPECT_NEAR(f.ExactMolWgt(), 180.06339, 1e-9);
  EXPECT_NEAR(f.ChemMolWgt(), 180.15894, 1e-9);
  // Isotope masses enter the nominal weight only.
  f.SetMolFormula("13C6H12O6");
  // Six 13C atoms raise the nominal weight by 6, from 180 to 186, while the exact weight stays
  // 180.06339, so the entries' masses do not change it.
  EXPECT_EQ(f.NominalMolWgt(), 186);
  EXPECT_NEAR(f.ExactMolWgt(), 180.06339, 1e-9);
}

TEST(MolForm, Compare)
{
  struct Case {
    const char* a;
    const char* b;
    int result;
  };
  // In this table, 1 means the first formula holds more of the other's species, 2 the reverse, -1
  // neither, and -2 that a side is empty; 0 means the same species in the same total counts.
  const Case cases[] = {
      {"C2H6O", "C2 H6 O", 0},
      {"C2H6O", "C2H4", 1},
      {"C2H4", "C2H6O", 2},
      {"C1H4", "N1H3", -1},
      {"C1H1C1H1", "C2H2", 0},    // the same species in two entries
      {"13C1", "C", -1},          // another isotope is another species
      {"", "C", -2},
      {"C", "", -2},
  };
  for (const Case& c : cases) {
    TMolForm a(nullptr), b(nullptr);
    a.SetMolFormula(c.a);
    b.SetMolFormula(c.b);
    EXPECT_EQ(a.CompareTo(b), c.result) << c.a << " vs " << c.b;
  }
}

TEST(MolForm, EntryAccessIgnoresWhatIsOutOfRange)
{
  TMolForm f(nullptr);
  // Counts of 21 and 0 are both refused, so the two water entries stay. Reads at index 0 or past
  // the count give 0. The setters below ignore atomic number 104, index 3, count 256 and weight
  // -1, so the formula is unchanged until the in-range writes.
  f.SetNumAtoms(21);
  f.SetNumAtoms(0);
  EXPECT_EQ(f.GetNumAtoms(), 2);
  EXPECT_EQ(f.GetAtNum(0), 0);
  EXPECT_EQ(f.GetAtNum(3), 0);
  EXPECT_EQ(f.GetAtCnt(-1), 0);
  f.SetAtNum(1, 104);
  f.SetAtNum(3, 6);
  f.SetAtCnt(1, 256);
  f.SetAtWgt(2, -1);
  EXPECT_EQ(f.MolFormula(), "1H2 16O ");
  f.SetAtNum(1, 6);
  f.SetAtWgt(1, 13);
  f.SetAtCnt(1, 3);
  EXPECT_EQ(f.MolFormula(), "13C3 16O ");
  f.SetNumAtoms(1);
  EXPECT_EQ(f.MolFormula(), "13C3 ");
}

TEST(MolForm, ClearEmptiesTextAndEntries)
{
  TMolForm f(nullptr);
  f.Clear();
  EXPECT_EQ(f.GetNumAtoms(), 0);
  EXPECT_EQ(f.FormulaText(), "");
  EXPECT_EQ(f.AsString(1), "");
  EXPECT_EQ(f.NominalMolWgt(), 0);
  // The entry revealed after Clear reads atomic number 0, not the earlier hydrogen.
  f.SetNumAtoms(1);
  EXPECT_EQ(f.GetAtNum(1), 0);
}

TEST(MolForm, AssignCopiesEverythingButTheFont)
{
  TMolForm a(nullptr), b(nullptr);
  a.SetMolFormula("C6H6");
  a.SetAlignment(taLeftJustify);
  a.SetColorBkg(clWhite);
  a.SetColorTxt(clNavy);
  a.SetUseDeuterium(false);
  a.SetShowAsText(true);
  a.SetIsotopeVis(ivAlways);
  a.Font()->SetSize(20);
  TFormulaRec lo, hi;
  hi.NumAtoms = 1;
  hi.AtNum[1] = 6;
  hi.AtWgt[1] = 12;
  hi.AtCnt[1] = 3;
  // The bounds allow up to three carbons of mass 12 and the target is 36. b, searching with the
  // copied state, finds 3 × 12 = 36, so C3.
  a.InitFindFormula(36, 0.1, lo, hi);
  b.Assign(&a);
  EXPECT_EQ(b.MolFormula(), a.MolFormula());
  EXPECT_EQ(b.FormulaText(), "C6H6");
  EXPECT_EQ(b.Alignment(), taLeftJustify);
  EXPECT_EQ(b.ColorBkg(), clWhite);
  EXPECT_EQ(b.ColorTxt(), clNavy);
  EXPECT_FALSE(b.UseDeuterium());
  EXPECT_TRUE(b.ShowAsText());
  EXPECT_EQ(b.IsotopeVis(), ivAlways);
  EXPECT_EQ(b.TargetMass(), 36);
  EXPECT_EQ(b.Tolerance(), 0.1);
  // The font is not copied, so b keeps its own size.
  EXPECT_NE(b.Font()->Size(), 20);
  // The search state came along: b finds what a would.
  EXPECT_TRUE(b.FindFormulaNominalMass(false));
  EXPECT_EQ(b.MolFormula(), "12C3 ");
}

}  // namespace

/*
 * Tests the formula search of TMolForm. InitFindFormula takes a target mass, a tolerance, and
 * records of lowest and highest counts per element. Each call to FindFormulaNominalMass or
 * FindFormulaExactMass moves on to the next combination that fits, counting down from the highest
 * counts and making it the current formula. It returns False once the combinations run out, and
 * the following call starts over. The plausible flag drops some fits. A long search reports
 * progress through MathFeedBackProc and stops when AbortMathProc is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "chem/cdata.h"
#include "chem/cform.h"

using namespace vrk;

namespace {

// One element: atomic number, mass, and the lowest and highest count.
struct Range {
  int z, mass, min, max;
};

// Both records are cleared first so entries from an earlier call do not remain. Entries are
// numbered from 1, and lo and hi differ only in the count.
void Bounds(std::initializer_list<Range> ranges, TFormulaRec& lo, TFormulaRec& hi)
{
  lo = hi = TFormulaRec{};
  for (const Range& r : ranges) {
    // Pre-increment makes the first index 1.
    const int i = ++hi.NumAtoms;
    ++lo.NumAtoms;
    hi.AtNum[i] = lo.AtNum[i] = static_cast<std::uint8_t>(r.z);
    hi.AtWgt[i] = lo.AtWgt[i] = static_cast<std::uint16_t>(r.mass);
    hi.AtCnt[i] = static_cast<std::uint8_t>(r.max);
    lo.AtCnt[i] = static_cast<std::uint8_t>(r.min);
  }
}

// Every entry with its count, zero counts included: "C3 H10 O0".
std::string Counts(const TMolForm& f)
{
  std::string s;
  for (int i = 1; i <= f.GetNumAtoms(); ++i)
    s += (s.empty() ? "" : " ") + CElemSymb(f.GetAtNum(i)) + std::to_string(f.GetAtCnt(i));
  return s;
}

std::vector<std::string> FindAll(TMolForm& f, bool nominal, bool plausible)
{
  std::vector<std::string> found;
  // The cap of 100 stops a search that never returns False from hanging the test, so at most 101
  // entries are collected.
  while (nominal ? f.FindFormulaNominalMass(plausible) : f.FindFormulaExactMass(plausible)) {
    found.push_back(Counts(f));
    if (found.size() > 100)
      break;
  }
  return found;
}

using Found = std::vector<std::string>;

// With masses 12, 1 and 16, every listed formula sums to 46; for example, C1 H18 O1 is 12 + 18 +
// 16.
TEST(FormulaSearch, NominalMassListsEveryFitFromTheHighestCountsDown)
{
  TMolForm f(nullptr);
  TFormulaRec lo, hi;
  Bounds({{6, 12, 0, 10}, {1, 1, 0, 20}, {8, 16, 0, 5}}, lo, hi);
  ASSERT_TRUE(f.InitFindFormula(46, 0.05, lo, hi));
  EXPECT_EQ(FindAll(f, true, false), (Found{"C3 H10 O0", "C2 H6 O1", "C1 H18 O1", "C1 H2 O2", "C0 H14 O2"}));
  // After the last False the next call starts again from the maximum counts.
  EXPECT_EQ(FindAll(f, true, true), (Found{"C2 H6 O1", "C1 H2 O2"}));
  // The target is rounded to the nearest integer.
  f.InitFindFormula(45.6, 0.05, lo, hi);
  EXPECT_EQ(FindAll(f, true, true), (Found{"C2 H6 O1", "C1 H2 O2"}));
}

TEST(FormulaSearch, ExactMassWithinTheTolerance)
{
  TMolForm f(nullptr);
  TFormulaRec lo, hi;
  Bounds({{6, 12, 0, 10}, {1, 1, 0, 20}, {8, 16, 0, 5}}, lo, hi);
  struct Case {
    double tolerance;
    bool plausible;
    Found found;
  };
  // C2 H6 O1 lies about 0.0001 from 46.0419. C1 H2 O2 (46.0055) and C3 H10 (46.0783) each lie
  // about 0.036 away, which is inside 0.05 but outside 0.005.
  const Case cases[] = {
      {0.005, true, {"C2 H6 O1"}},
      {0.05, true, {"C2 H6 O1", "C1 H2 O2"}},
      {0.05, false, {"C3 H10 O0", "C2 H6 O1", "C1 H2 O2"}},
  };
  for (const Case& c : cases) {
    f.InitFindFormula(46.0419, c.tolerance, lo, hi);
    EXPECT_EQ(FindAll(f, false, c.plausible), c.found) << c.tolerance << " " << c.plausible;
  }
  // The hit becomes the displayed formula with its element and masses.
  f.InitFindFormula(46.0419, 0.005, lo, hi);
  ASSERT_TRUE(f.FindFormulaExactMass(true));
  // 2 × 12 + 6 × 1.007825 + 15.994915 = 46.041865.
  EXPECT_NEAR(f.ExactMolWgt(), 46.041865, 1e-9);
  EXPECT_EQ(f.NominalMolWgt(), 46);
}

TEST(FormulaSearch, GlucoseAmongTheFormulasOfItsExactMass)
{
  TMolForm f(nullptr);
  TFormulaRec lo, hi;
  Bounds({{6, 12, 0, 30}, {1, 1, 0, 60}, {7, 14, 0, 10}, {8, 16, 0, 15}}, lo, hi);
  // C6 H12 O6 weighs about 180.06339, within 0.001 of the target.
  f.InitFindFormula(180.0634, 0.001, lo, hi);
  Found found;
  while (f.FindFormulaExactMass(true)) {
    found.push_back(Counts(f));
    EXPECT_LT(std::abs(f.ExactMolWgt() - 180.0634), 0.001) << found.back();
  }
  EXPECT_NE(std::find(found.begin(), found.end(), "C6 H12 N0 O6"), found.end());
}

TEST(FormulaSearch, LowerBoundsAndSingleFormulaRanges)
{
  TMolForm f(nullptr);
  TFormulaRec lo, hi;
  Bounds({{6, 12, 2, 10}, {1, 1, 0, 20}, {8, 16, 0, 5}}, lo, hi);
  f.InitFindFormula(46, 0.05, lo, hi);
  // A carbon minimum of 2 removes the C1 and C0 fits found in the earlier test.
  EXPECT_EQ(FindAll(f, true, false), (Found{"C3 H10 O0", "C2 H6 O1"}));

  Bounds({{6, 12, 2, 2}, {1, 1, 6, 6}, {8, 16, 1, 1}}, lo, hi);
  f.InitFindFormula(46, 0.05, lo, hi);
  EXPECT_EQ(FindAll(f, true, true), (Found{"C2 H6 O1"}));
  f.InitFindFormula(47, 0.05, lo, hi);
  EXPECT_EQ(FindAll(f, true, false), Found{});

  // A fit on the very last combination is still followed by False, once.
  Bounds({{6, 12, 0, 2}}, lo, hi);
  // With one element and target 0, only C0 fits. The second FindAll restarts and finds it again.
  f.InitFindFormula(0, 0.05, lo, hi);
  EXPECT_EQ(FindAll(f, true, false), (Found{"C0"}));
  EXPECT_EQ(FindAll(f, true, false), (Found{"C0"}));

  // A lower bound above the upper one leaves the position at its maximum.
  Bounds({{6, 12, 5, 2}, {1, 1, 0, 30}}, lo, hi);
  f.InitFindFormula(30, 0.05, lo, hi);
  // Carbon stays at 2, so only 24 + 6 = 30 fits.
  EXPECT_EQ(FindAll(f, true, false), (Found{"C2 H6"}));
}

TEST(FormulaSearch, PlausibilityCountsHalogensAgainstCarbonAndNitrogen)
{
  TMolForm f(nullptr);
  TFormulaRec lo, hi;
  // C1 N1 H? Cl?: H + Cl <= 2 + 1 + 2.
  Bounds({{6, 12, 1, 1}, {7, 14, 1, 1}, {1, 1, 0, 9}, {17, 35, 0, 3}}, lo, hi);
  // 26 is carbon's 12 plus nitrogen's 14.
  f.InitFindFormula(26 + 35 + 4, 0.05, lo, hi);  // C N H4 Cl: 5 <= 5
  EXPECT_EQ(FindAll(f, true, true), (Found{"C1 N1 H4 Cl1"}));
  f.InitFindFormula(26 + 35 + 5, 0.05, lo, hi);  // C N H5 Cl: 6 > 5
  EXPECT_EQ(FindAll(f, true, true), Found{});
  EXPECT_EQ(FindAll(f, true, false), (Found{"C1 N1 H5 Cl1"}));
}

TEST(FormulaSearch, AnEmptyElementListFindsNothing)
{
  TMolForm f(nullptr);
  TFormulaRec lo, hi;
  f.InitFindFormula(46, 0.05, lo, hi);
  EXPECT_FALSE(f.FindFormulaNominalMass(false));
  EXPECT_FALSE(f.FindFormulaExactMass(false));
  // The failed search leaves the formula the new TMolForm was constructed with.
  EXPECT_EQ(f.MolFormula(), "1H2 16O ");  // the displayed formula stays
}

int g_feedbackCalls = 0;
// Requests an abort at the first progress report, so the test can count the reports.
void AbortAtFirstFeedback(std::int32_t)
{
  ++g_feedbackCalls;
  AbortMathProc = true;
}
void CountFeedback(std::int32_t) { ++g_feedbackCalls; }

TEST(FormulaSearch, ALongSearchReportsProgressAndCanBeAbandoned)
{
  TMolForm f(nullptr);
  TFormulaRec lo, hi;
  // 10^6 combinations; the first fit lies about 980000 steps in.
  Bounds({{6, 12, 0, 99}, {1, 1, 0, 99}, {8, 16, 0, 99}}, lo, hi);
  f.InitFindFormula(16, 0.05, lo, hi);
  // The test expects an abandoned search to advance ProcStat by exactly one.
  const std::int32_t before = ProcStat;
  g_feedbackCalls = 0;
  MathFeedBackProc = AbortAtFirstFeedback;
  EXPECT_FALSE(f.FindFormulaNominalMass(false));
  EXPECT_TRUE(f.FindAborted());
  // The search is expected to clear the abort flag itself.
  EXPECT_FALSE(AbortMathProc);
  EXPECT_EQ(g_feedbackCalls, 1);
  EXPECT_EQ(ProcStat, before + 1);

  // The next call goes on from where the first stopped.
  MathFeedBackProc = CountFeedback;
  g_feedbackCalls = 0;
  // All three formulas sum to 16: 12 + 4, then 16 × 1, then 16.
  EXPECT_EQ(FindAll(f, true, false), (Found{"C1 H4 O0", "C0 H16 O0", "C0 H0 O1"}));
  EXPECT_FALSE(f.FindAborted());
  EXPECT_GE(g_feedbackCalls, 13);  // 934464 further combinations
  // Reset so that later tests do not call a handler that belongs to this one.
  MathFeedBackProc = nullptr;
}

}  // namespace

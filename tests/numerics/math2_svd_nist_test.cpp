// The polynomial fit and the SVD least squares on the NIST linear least
// squares reference sets, against their certified estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"

namespace vrk {
namespace {

struct ReferenceSet {
  std::string name;
  bool polynomial = true;
  int order = 0;  // the degree, or the number of predictors
  std::vector<double> certified;
  std::vector<std::vector<double>> rows;  // y, then x or x1..xk
};

std::vector<ReferenceSet> LoadReferenceSets()
{
  std::ifstream in(std::string(VRK_TEST_DATA_DIR) + "/nist_lls.txt");
  std::vector<ReferenceSet> sets;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "set") {
      ReferenceSet s;
      std::string kind;
      int observations = 0;
      words >> s.name >> kind >> s.order >> observations;
      s.polynomial = kind == "poly";
      sets.push_back(s);
      continue;
    }
    std::vector<double>& target = first == "certified" ? sets.back().certified
                                                       : sets.back().rows.emplace_back();
    if (first != "certified")
      target.push_back(std::stod(first));
    for (std::string w; words >> w;)
      target.push_back(std::stod(w));
  }
  return sets;
}

// The log relative error of the worst estimate: the number of its correct digits.
double CorrectDigits(const std::vector<double>& estimates, const std::vector<double>& certified)
{
  double worst = 15;
  for (std::size_t i = 0; i < certified.size(); ++i) {
    const double c = certified[i];
    const double error = c == 0 ? std::fabs(estimates[i]) : std::fabs(estimates[i] - c) / std::fabs(c);
    worst = std::min(worst, error == 0 ? 15.0 : -std::log10(error));
  }
  return worst;
}

TEST(NistReferenceSets, DataFileHoldsEverySetWhole)
{
  const std::vector<ReferenceSet> sets = LoadReferenceSets();
  struct Expected {
    const char* name;
    std::size_t observations;
    std::size_t estimates;
  };
  const Expected expected[] = {{"Norris", 36, 2},   {"Pontius", 40, 3},  {"Filip", 82, 11},
                               {"Longley", 16, 7},  {"Wampler1", 21, 6}, {"Wampler2", 21, 6},
                               {"Wampler3", 21, 6}, {"Wampler4", 21, 6}, {"Wampler5", 21, 6}};
  ASSERT_EQ(sets.size(), std::size(expected));
  for (std::size_t i = 0; i < sets.size(); ++i) {
    EXPECT_EQ(sets[i].name, expected[i].name);
    EXPECT_EQ(sets[i].rows.size(), expected[i].observations) << sets[i].name;
    EXPECT_EQ(sets[i].certified.size(), expected[i].estimates) << sets[i].name;
    for (const auto& row : sets[i].rows)
      EXPECT_EQ(row.size(), sets[i].polynomial ? 2u : std::size_t(sets[i].order) + 1) << sets[i].name;
  }
  EXPECT_EQ(sets[2].certified[0], -1467.48961422980);
}

// The correct digits of the worst coefficient, half a digit below what the
// fit reaches; a least squares solve of the library of linear algebra on the
// same data reaches about as many (Filip: 6.1, Wampler3-5: 9.5, 8.0, 6.0).
TEST(NistReferenceSets, PolynomialFitKeepsTheDigitsDoublePrecisionAllows)
{
  struct Case {
    const char* name;
    double digits;
  };
  const Case cases[] = {{"Norris", 11.5},  {"Pontius", 11.5},  {"Filip", 6.5},
                        {"Wampler1", 8.5}, {"Wampler2", 11.5}, {"Wampler3", 8.5},
                        {"Wampler4", 7},   {"Wampler5", 5}};
  const std::vector<ReferenceSet> sets = LoadReferenceSets();
  for (const Case& c : cases) {
    const auto s = std::find_if(sets.begin(), sets.end(), [&](const ReferenceSet& r) { return r.name == c.name; });
    ASSERT_NE(s, sets.end()) << c.name;
    TRegressor reg(nullptr);
    for (const auto& row : s->rows)
      reg.EnterStatValue(row[1], row[0]);
    std::vector<double> coefficients;
    double r2 = 0;
    bool singular = true;
    ASSERT_TRUE(reg.CalcPolyFit(static_cast<std::uint8_t>(s->order), coefficients, r2, singular)) << c.name;
    EXPECT_FALSE(singular) << c.name;
    EXPECT_GE(CorrectDigits(coefficients, s->certified), c.digits) << c.name;
  }
}

// The multiple regression through the SVD least squares routine, on the raw
// columns and on columns scaled by powers of two as the polynomial fit does.
TEST(NistReferenceSets, SvdLeastSquaresSolvesTheMultipleRegression)
{
  const std::vector<ReferenceSet> sets = LoadReferenceSets();
  const auto s = std::find_if(sets.begin(), sets.end(), [](const ReferenceSet& r) { return r.name == "Longley"; });
  ASSERT_NE(s, sets.end());
  struct Case {
    bool scaled;
    double digits;
  };
  for (const Case c : {Case{false, 6.5}, Case{true, 11.5}}) {
    const int unknowns = s->order + 1;
    const int n = static_cast<int>(s->rows.size());
    std::vector<int> exponents(static_cast<std::size_t>(unknowns) + 1, 0);
    if (c.scaled)
      for (int j = 2; j <= unknowns; ++j) {
        double largest = 0;
        for (const auto& row : s->rows)
          largest = std::max(largest, std::fabs(row[static_cast<std::size_t>(j) - 1]));
        std::frexp(largest, &exponents[static_cast<std::size_t>(j)]);
      }
    TMatrix a(nullptr);
    a.Resize(unknowns, n);
    TVector y(nullptr);
    y.Resize(n);
    for (int i = 1; i <= n; ++i) {
      const auto& row = s->rows[static_cast<std::size_t>(i) - 1];
      y.SetVal(i, row[0]);
      a.SetVal(1, i, 1);
      for (int j = 2; j <= unknowns; ++j)
        a.SetVal(j, i, std::ldexp(row[static_cast<std::size_t>(j) - 1], -exponents[static_cast<std::size_t>(j)]));
    }
    TVector x(nullptr);
    x.Resize(unknowns);
    bool singular = true;
    ASSERT_TRUE(SVDLeastSquares(a, y, x, nullptr, singular));
    EXPECT_FALSE(singular);
    std::vector<double> estimates;
    for (int j = 1; j <= unknowns; ++j)
      estimates.push_back(std::ldexp(x.GetVal(j), -exponents[static_cast<std::size_t>(j)]));
    EXPECT_GE(CorrectDigits(estimates, s->certified), c.digits) << (c.scaled ? "scaled" : "raw");
  }
}

}  // namespace
}  // namespace vrk

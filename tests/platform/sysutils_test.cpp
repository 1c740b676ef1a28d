#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vrk {
namespace {

struct RealCase {
  const char* name;
  long double x;
  int width;
  int decimals;
  const char* text;
};

TEST(StrReal, FixedAndExponentForms)
{
  const RealCase cases[] = {
      {"fixed two decimals", 3.14159L, 0, 2, "3.14"},
      {"fixed right aligned", 3.5L, 6, 1, "   3.5"},
      {"fixed no decimals rounds half even", 2.5L, 0, 0, "2"},
      {"fixed negative", -12.345L, 8, 2, "  -12.35"},
      {"fixed wider than width", 12345.678L, 3, 1, "12345.7"},
      {"exponent form", 100.0L, 12, -1, " 1.000E+0002"},
      {"exponent negative", -0.00125L, 12, -1, "-1.250E-0003"},
      {"exponent at least two digits", 5.0L, 0, -1, " 5.0E+0000"},
      {"huge fixed goes exponent", 1e40L, 12, 2, " 1.000E+0040"},
      {"nan", std::numeric_limits<long double>::quiet_NaN(), 5, 2, "  Nan"},
      {"plus infinity", std::numeric_limits<long double>::infinity(), 0, 2, "+Inf"},
      {"minus infinity", -std::numeric_limits<long double>::infinity(), 0, -1, "-Inf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StrReal(c.x, c.width, c.decimals), c.text) << c.name;
}

TEST(FloatToStr, ShortestRoundTrip)
{
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  EXPECT_EQ(FloatToStr(100), "100");
  EXPECT_EQ(FloatToStr(1e20), "1E20");
  EXPECT_EQ(FloatToStr(-1.5e-7), "-1.5E-7");
  for (double x : {0.1, 1.0 / 3.0, 6.02214076e23, -2.2250738585072014e-308})
    EXPECT_EQ(StrToFloat(FloatToStr(x)), x);
}

TEST(StrToInt, AcceptsAndRefuses)
{
  EXPECT_EQ(StrToInt(" 42 "), 42);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<int>::min());
  for (const char* bad : {"", "abc", "12a", "2147483648", "1.5", "--1"}) {
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  }
  try {
    StrToInt("x1");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
  }
}

TEST(StrToFloat, PointIsTheSeparator)
{
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat("+2e3"), 2000);
  EXPECT_DOUBLE_EQ(StrToFloat(" .5"), 0.5);
  for (const char* bad : {"1,5", "", "e5", "1e999", "+-1"})
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
}

TEST(Rounding, HalvesToEvenAndSaturation)
{
  EXPECT_EQ(Round(0.5), 0);
  EXPECT_EQ(Round(1.5), 2);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(RoundInt(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(RoundInt(-1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(RoundInt(std::nan("")), 0);
  EXPECT_EQ(TruncInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
}

TEST(Random, DeterministicAfterSeed)
{
  SetRandSeed(1234);
  const double a = Random();
  const int b = Random(10);
  SetRandSeed(1234);
  EXPECT_EQ(Random(), a);
  EXPECT_EQ(Random(10), b);
  for (int i = 0; i < 1000; ++i) {
    const double r = Random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    const int k = Random(7);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 7);
  }
  EXPECT_EQ(Random(0), 0);
}

}  // namespace
}  // namespace vrk

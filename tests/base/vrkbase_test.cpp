/*
 * Tests the base unit's shared declarations. It checks that a suite error can be caught through
 * the platform's Exception base, and that the name tables index by their enumerations. It also
 * checks the per-language month, weekday, number and language tables, and the ISO and HTML entity
 * tables. Finally it checks a few numeric constants, including the log-factorial table, against
 * values worked out independently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/univconst.h"
#include "base/vrkbase.h"

namespace vrk {
namespace {

// The handler names only the platform Exception type, so catching EVRKError here shows it derives
// from it and keeps its message.
TEST(VrkBase, SuiteErrorsAreCaughtAsPlatformExceptions) {
  try {
    throw EVRKError("boom");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "boom");
  }
}

TEST(VrkBase, NameTablesFollowTheEnumerations) {
  EXPECT_EQ(xmlVarKind[Bool], "bool");  // the one name that differs from its identifier
  EXPECT_EQ(xmlVarKind[strg], "strg");
  EXPECT_EQ(xmlMouseActMode[maRotZOnly], "maRotZOnly");
  // Checking the table's length as well as single entries means a table that grew or shrank is
  // caught even when the sampled names still match.
  EXPECT_EQ(std::size(xmlMouseActMode), 15u);
  EXPECT_EQ(xmlTxtLblMode[tlsimple], "tlsimple");
  EXPECT_EQ(xmlFrameStyle[fsEngraved], "fsEngraved");
  EXPECT_EQ(xmlDateForTime[dtOnePedAdive], "dtOnePedAdive");
  EXPECT_EQ(xmlFontStyle[3], "fsStrikeOut");
  EXPECT_EQ(static_cast<int>(dsBoth), 3);
}

// Each case pairs a table lookup with its expected text. The comparison is between string_views,
// so the lengths must match too; that is why the trailing blank of the French February counts.
TEST(VrkBase, LanguageTables) {
  struct Case {
    std::string_view got, want;
  } cases[] = {
      {MonthShort[lgFrench][6], "juin"},
      {MonthShort[lgUnknown][12], "M12"},
      {MonthShort[lgGerman][1], "Jän"},
      {MonthLong[lgFrench][2], "février "},  // trailing blank kept
      {MonthLong[lgSpanish][5], "mayo"},
      {WeekDayLong[lgSpanish][3], "miércoles"},
      {WeekDayShort[lgGerman][7], "So"},
      {NumWords[lgGerman][12], "zwölf"},
      {NumWords[lgUnknown][0], "N00"},
      {LanguageID[lgGerman][lgFrench], "französisch"},
      {LanguageID[lgUnknown][lgEnglish], "???"},
      {LanguageID[lgSpanish][lgUnknown], "???"},
      {ISO639_2Char[lgSpanish], "es"},
      {ISO639_3Char[lgGerman], "ger"},
      {HTMLLat1Entities[160], "&nbsp;"},
      {HTMLLat1Entities[215], "&times;"},
      {HTMLLat1Entities[247], "&divide;"},
      {HTMLLat1Entities[255], "&yuml;"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(VrkBase, ConstantsAndLnFactorial) {
  // ln 0! and ln 1! are both exactly 0, so exact equality is used for these two entries and
  // DOUBLE_EQ for the larger ones.
  EXPECT_EQ(uc_LnFactorial[0], 0.0);
  EXPECT_EQ(uc_LnFactorial[1], 0.0);
  EXPECT_DOUBLE_EQ(uc_LnFactorial[170], 706.573062245787);
  EXPECT_DOUBLE_EQ(uc_LnFactorial[1000], 5912.12817848816);
  // 10! = 3628800, so entry 10 must equal its natural logarithm up to rounding.
  EXPECT_NEAR(uc_LnFactorial[10], std::log(3628800.0), 1e-12);
  EXPECT_GT(uc_MinExtended, 0.0L);
  EXPECT_EQ(uc_MinExtended / 2, 0.0L);  // nothing smaller is representable
  // The stored logarithm of the largest double is checked against std::log of that value, both
  // narrowed to double.
  EXPECT_NEAR(std::log(static_cast<double>(uc_MaxDouble)), static_cast<double>(uc_lnMaxDouble),
              1e-9);
  EXPECT_EQ(ProcStat, 0);
}

}  // namespace
}  // namespace vrk

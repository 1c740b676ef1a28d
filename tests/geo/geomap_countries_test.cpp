/*
 * Checks the built-in country table CountryData: its size and alphabetical order, the exact values
 * of a few sample rows, the form and uniqueness of its three codes, and the length and coordinate
 * limits of every row. Three local helpers support these checks: an accent-folding sort key, a
 * UTF-8 character count and a great-circle distance.
 */
#include "geo/geomap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

namespace vrk {
namespace {

// Lower-case ASCII form of a name for alphabetical order; accented letters
// sort with their base letter. An unmapped non-ASCII letter fails the test,
// so a new one is looked at rather than sorted by its bytes.
std::string SortKey(std::string_view name)
{
  // Each entry pairs a multi-byte UTF-8 sequence with the ASCII letter it sorts as. A match is
  // only tried at a byte of 0x80 or above, so each sequence must start with such a byte.
  static const struct {
    std::string_view utf8;
    char base;
  } kAccents[] = {{"\xC3\xA9", 'e'}, {"\xC3\xB4", 'o'}, {"\xC3\xBC", 'u'}, {"\xC3\xA7", 'c'},
                  {"\xC3\xA5", 'a'}, {"\xC3\x85", 'a'}, {"\xC3\xA3", 'a'}, {"\xC3\xAD", 'i'}};
  std::string key;
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      key += static_cast<char>(std::tolower(c));
      ++i;
      continue;
    }
    bool mapped = false;
    for (const auto& a : kAccents) {
      // substr clips at the end of name, so a sequence cut short by the end of the string never
      // matches.
      if (name.substr(i, a.utf8.size()) == a.utf8) {
        key += a.base;
        i += a.utf8.size();
        mapped = true;
        break;
      }
    }
    // After the failure is recorded, the partial key is still returned, so the order check goes on
    // and reports any further pairs.
    if (!mapped) {
      ADD_FAILURE() << "unmapped letter in " << name;
      return key;
    }
  }
  return key;
}

size_t Utf8Length(std::string_view s)
{
  size_t n = 0;
  for (char c : s)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool LowerLetters(std::string_view s, size_t length)
{
  // The byte length is checked first, so a code of the wrong size fails without the letter loop
  // running.
  if (s.size() != length)
    return false;
  for (char c : s)
    if (c < 'a' || c > 'z')
      return false;
  return true;
}

double DistanceKm(double lat1, double long1, double lat2, double long2)
{
  const double r = std::numbers::pi / 180;
  // Spherical law of cosines: c is the cosine of the central angle between the two points, and
  // 6371 is the mean Earth radius in km.
  const double c = std::sin(lat1 * r) * std::sin(lat2 * r) +
                   std::cos(lat1 * r) * std::cos(lat2 * r) * std::cos((long1 - long2) * r);
  // For two equal points, rounding can push c slightly above 1. Clamping keeps acos from returning
  // NaN and gives 0 km.
  return 6371 * std::acos(std::min(1.0, c));
}

TEST(CountryData, HoldsTheCountriesInAlphabeticalOrder)
{
  ASSERT_EQ(CountryData.size(), 231u);
  EXPECT_EQ(CountryData.front().Name, "Afghanistan");
  EXPECT_EQ(CountryData.back().Name, "Zimbabwe");
  // The comparison is strictly less, so two names with the same key also fail, not only a wrong
  // order.
  for (size_t i = 1; i < CountryData.size(); ++i)
    EXPECT_LT(SortKey(CountryData[i - 1].Name), SortKey(CountryData[i].Name))
        << CountryData[i - 1].Name << " / " << CountryData[i].Name;
}

TEST(CountryData, TellingRowsHoldTheirValues)
{
  const TCountryRec kRows[] = {
      {"Afghanistan", "af", "af", "afg", 33, 65, "Kabul", 34.53, 69.14, 1807},
      {"Germany", "gm", "de", "deu", 51, 9, "Berlin", 52.52, 13.33, 34},
      {"Netherlands", "nl", "nl", "nld", 52.5, 5.75, "Amsterdam", 52.37, 4.89, -1},
      {"Antarctica", "ay", "aq", "ata", -90, 0, "", -90, 0, 0},
  };
  for (const auto& want : kRows) {
    SCOPED_TRACE(want.Name);
    const TCountryRec* got = nullptr;
    // A linear search by name; if a name occurs twice, the last row wins.
    for (const auto& rec : CountryData)
      if (rec.Name == want.Name)
        got = &rec;
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->FIPS, want.FIPS);
    EXPECT_EQ(got->ISO2, want.ISO2);
    EXPECT_EQ(got->ISO3, want.ISO3);
    // Coordinates are compared exactly, so the table must hold these literal values, not values
    // that round to them.
    EXPECT_EQ(got->Lat, want.Lat);
    EXPECT_EQ(got->Long, want.Long);
    EXPECT_EQ(got->Capital, want.Capital);
    EXPECT_EQ(got->CapLat, want.CapLat);
    EXPECT_EQ(got->CapLong, want.CapLong);
    EXPECT_EQ(got->CapElev, want.CapElev);
  }
}

TEST(CountryData, CodesAreUniqueLowerCaseAndOfTheirLength)
{
  std::set<std::string_view> fips, iso2, iso3;
  for (const auto& rec : CountryData) {
    SCOPED_TRACE(rec.Name);
    EXPECT_TRUE(LowerLetters(rec.FIPS, 2)) << rec.FIPS;
    EXPECT_TRUE(LowerLetters(rec.ISO2, 2)) << rec.ISO2;
    EXPECT_TRUE(LowerLetters(rec.ISO3, 3)) << rec.ISO3;
    // insert sets .second to false when the code was already seen, and the trace names the row
    // that repeats it.
    EXPECT_TRUE(fips.insert(rec.FIPS).second) << "repeated " << rec.FIPS;
    EXPECT_TRUE(iso2.insert(rec.ISO2).second) << "repeated " << rec.ISO2;
    EXPECT_TRUE(iso3.insert(rec.ISO3).second) << "repeated " << rec.ISO3;
  }
}

TEST(CountryData, NamesFitAndPositionsAreOnTheGlobe)
{
  for (const auto& rec : CountryData) {
    SCOPED_TRACE(rec.Name);
    EXPECT_FALSE(rec.Name.empty());
    // The limits count characters, not bytes, so a name's accented letters count once each.
    EXPECT_LE(Utf8Length(rec.Name), 40u);
    EXPECT_LE(Utf8Length(rec.Capital), 31u);
    for (double lat : {rec.Lat, rec.CapLat})
      EXPECT_TRUE(lat >= -90 && lat <= 90) << lat;
    for (double lon : {rec.Long, rec.CapLong})
      EXPECT_TRUE(lon >= -180 && lon <= 180) << lon;
    // Metres, not feet: no capital lies above La Paz (3640 m) or far below the sea.
    EXPECT_TRUE(rec.CapElev >= -30 && rec.CapElev <= 3700) << rec.CapElev;
    // A capital far from its country's centre is one joined to the wrong
    // country (Moscow is the farthest, about 3600 km from Russia's centre).
    EXPECT_LT(DistanceKm(rec.Lat, rec.Long, rec.CapLat, rec.CapLong), 4000) << rec.Capital;
  }
}

}  // namespace
}  // namespace vrk

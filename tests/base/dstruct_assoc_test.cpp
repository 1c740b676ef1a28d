/*
 * Tests TVariant's conversions between typed values and text, and the keyed store TAssocArray:
 * case handling, reading values as numbers or text, removal order, 1-based indexed access, growth,
 * and XML stream input and output. It also tests the free helpers NextCombination, NextPermutation
 * and IndexOfNearestArrayValue. Combinations and permutations are held in a TBytes whose first
 * byte is the member count and whose later bytes are the members. Each test builds its own
 * objects, so no state carries between tests.
 */
#include "base/dstruct.h"

#include "platform/classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vrk {
namespace {

// Renders a count-prefixed TBytes as one character per member, reading b[1]..b[b[0]]. For example,
// {2, 1, 3} gives "13". A member above 9 yields a non-digit character.
std::string Members(const TBytes& b)
{
  std::string s;
  for (int i = 1; i <= b[0]; ++i)
    s += static_cast<char>('0' + b[i]);
  return s;
}

// Each case checks the type tag, the numeric reading and the text form. It then parses that text
// back under the same type and expects an equal variant, so AsString and SetFromString must stay
// inverse for every type listed.
TEST(Variant, NumbersAndTexts)
{
  struct Case {
    const char* name;
    TVariant value;
    TVarType type;
    double number;
    const char* text;
  };
  // Currency counts ten-thousandths, so -12345 reads as -1.2345 and 30000 prints as a bare "3".
  // Boolean and string values read as number 0, even the string "2,5".
  const Case cases[] = {
      {"empty", TVariant(), varEmpty, 0, ""},
      {"null", TVariant::Null(), varNull, 0, ""},
      {"integer", TVariant(-5), varInteger, -5, "-5"},
      {"smallint", TVariant(std::int16_t{300}), varSmallint, 300, "300"},
      {"shortint", TVariant(std::int8_t{-7}), varShortInt, -7, "-7"},
      {"byte", TVariant(std::uint8_t{200}), varByte, 200, "200"},
      {"word", TVariant(std::uint16_t{60000}), varWord, 60000, "60000"},
      {"longword", TVariant(4000000000u), varLongWord, 4e9, "4000000000"},
      {"int64", TVariant(std::int64_t{1} << 40), varInt64, 1099511627776.0, "1099511627776"},
      {"single", TVariant(0.1f), varSingle, static_cast<double>(0.1f), "0.1"},
      {"double", TVariant(2.5), varDouble, 2.5, "2.5"},
      {"currency", TVariant(TCurrency{-12345}), varCurrency, -1.2345, "-1.2345"},
      {"whole currency", TVariant(TCurrency{30000}), varCurrency, 3, "3"},
      {"boolean", TVariant(true), varBoolean, 0, "True"},
      {"string", TVariant("2,5"), varString, 0, "2,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.VarType(), c.type);
    EXPECT_DOUBLE_EQ(c.value.AsNumber(), c.number);
    EXPECT_EQ(c.value.AsString(), c.text);
    TVariant back;
    // ASSERT ends the whole test at the first text that cannot be parsed back, since comparing
    // after a failed parse would be meaningless.
    ASSERT_TRUE(back.SetFromString(c.type, c.value.AsString()));
    EXPECT_TRUE(back == c.value);
  }
}

// Each text is wrong for its type: out of byte range, a fraction for an integer, an unknown
// boolean word, a fifth currency decimal, and non-numeric text for a double. Every refusal must
// leave the variant holding its original integer 1.
TEST(Variant, TextsThatDoNotFitTheirType)
{
  TVariant v(1);
  EXPECT_FALSE(v.SetFromString(varByte, "256"));
  EXPECT_FALSE(v.SetFromString(varInteger, "1.5"));
  EXPECT_FALSE(v.SetFromString(varBoolean, "maybe"));
  EXPECT_FALSE(v.SetFromString(varCurrency, "1.23456"));
  EXPECT_FALSE(v.SetFromString(varDouble, "x"));
  EXPECT_TRUE(v == TVariant(1));
}

TEST(Variant, CurrencyOutsideItsRangeIsRefused)
{
  // Scaled by 10000 the value must fit 64 bits; beyond, the product wrapped.
  struct Case {
    const char* text;
    bool fits;
  };
  // The bounds are the 64-bit limits divided by 10000. For example, 9223372036854775807 becomes
  // 922337203685477.5807, so one ten-thousandth beyond either end must fail.
  const Case cases[] = {
      {"922337203685477.5807", true},   {"-922337203685477.5808", true}, {"922337203685477.5808", false},
      {"-922337203685477.5809", false}, {"922337203685478", false},      {"-922337203685478", false},
      {"9223372036854775807", false},
  };
  for (const Case& c : cases) {
    TVariant v(1);
    EXPECT_EQ(v.SetFromString(varCurrency, c.text), c.fits) << c.text;
    // A value that fits must print back exactly as it was given, including all four decimals.
    if (c.fits)
      EXPECT_EQ(v.AsString(), c.text);
    else
      EXPECT_TRUE(v == TVariant(1)) << c.text;
  }
  // From a file, such a value is kept as the text it is.
  TMemoryStream stream;
  // The root element's id is what the second argument of ReadFromXMLStream is matched against. The
  // type attribute is unquoted here, so the reader must accept that form.
  const std::string xml =
      "<assocarray sig=\"DARAVoriz\" vers=\"1.0\" id=\"x\">\r\n"
      "<assoc key=\"m\" type=currency>922337203685478</assoc>\r\n</assocarray>\r\n";
  stream.Write(xml.data(), static_cast<std::int64_t>(xml.size()));
  stream.SetPosition(0);
  TAssocArray a(nullptr);
  ASSERT_TRUE(a.ReadFromXMLStream(stream, "x"));
  EXPECT_EQ(a.Resolve("m").VarType(), varString);
  EXPECT_EQ(a.ResolveAsString("m"), "922337203685478");
}

// Keys are stored lowered while ignoring case, which is the default. A second Add that differs
// only in case therefore replaces the value instead of adding an entry.
TEST(AssocArray, IgnoreCaseLowersKeys)
{
  TAssocArray a(nullptr);
  EXPECT_TRUE(a.IgnoreCase());
  EXPECT_EQ(a.Granularity(), 1024);
  a.Add("Key", 5);
  EXPECT_DOUBLE_EQ(a.Resolve("KEY").AsNumber(), 5);
  EXPECT_EQ(a.GetKeys(1), "key");
  a.Add("KEY", "new");
  EXPECT_EQ(a.NumEntries(), 1);
  EXPECT_EQ(a.ResolveAsString("key"), "new");
  a.SetKeys(1, "MiXed");  // stored as given, found in any case
  EXPECT_EQ(a.GetKeys(1), "MiXed");
  EXPECT_EQ(a.ResolveAsString("mixed"), "new");
}

// With case sensitivity on, both spellings become separate entries that keep their case, and a
// third spelling finds nothing and yields a null variant.
TEST(AssocArray, CaseSensitiveKeys)
{
  TAssocArray a(nullptr);
  a.SetIgnoreCase(false);
  a.Add("Key", 1);
  a.Add("key", 2);
  EXPECT_EQ(a.NumEntries(), 2);
  EXPECT_EQ(a.GetKeys(1), "Key");
  EXPECT_TRUE(a.Resolve("KEY").IsNull());
}

// Text is parsed leniently: a comma works as the decimal point, and a numeric prefix such as
// "1.5e3" is read before trailing junk, giving 1500. Non-numeric text, booleans, nulls and absent
// keys all give 0.
TEST(AssocArray, ResolveAsNumber)
{
  TAssocArray a(nullptr);
  a.Add("comma", "2,5");
  a.Add("exponent", "1.5e3x");
  a.Add("word", "abc");
  a.Add("byte", std::uint8_t{7});
  a.Add("currency", TCurrency{15000});
  a.Add("flag", true);
  a.Add("null", TVariant::Null());
  struct Case {
    const char* key;
    double number;
  };
  const Case cases[] = {{"comma", 2.5}, {"exponent", 1500}, {"word", 0},  {"byte", 7},
                        {"currency", 1.5}, {"flag", 0},      {"null", 0}, {"absent", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_DOUBLE_EQ(a.ResolveAsNumber(c.key), c.number);
  }
  EXPECT_EQ(a.ResolveAsString("absent"), "");
  EXPECT_EQ(a.ResolveAsString("null"), "");
  EXPECT_TRUE(a.Resolve("absent").IsNull());
}

// Removal does not shift entries; the last entry fills the gap. Removing "b" from a,b,c,d leaves
// a,d,c, so slot 2 holds "d". An absent key returns false.
TEST(AssocArray, RemoveMovesTheLastEntryIntoTheGap)
{
  TAssocArray a(nullptr);
  for (const char* k : {"a", "b", "c", "d"})
    a.Add(k, k);
  EXPECT_FALSE(a.Remove("x"));
  EXPECT_TRUE(a.Remove("b"));
  EXPECT_EQ(a.NumEntries(), 3);
  EXPECT_EQ(a.GetKeys(2), "d");
  EXPECT_EQ(a.GetValues(2).AsString(), "d");
  EXPECT_TRUE(a.Remove("d"));
  EXPECT_TRUE(a.Remove("c"));
  EXPECT_TRUE(a.Remove("a"));
  EXPECT_EQ(a.NumEntries(), 0);
}

// Slots are numbered 1..NumEntries. Reading slot 0 or a slot beyond the end gives an empty key and
// an empty string variant. Writing there is dropped without adding entries, while SetValues(1,
// ...) replaces the value in place.
TEST(AssocArray, IndexedAccessOutsideTheEntries)
{
  TAssocArray a(nullptr);
  a.Add("k", 3);
  EXPECT_EQ(a.GetKeys(0), "");
  EXPECT_EQ(a.GetKeys(2), "");
  EXPECT_EQ(a.GetValues(2).VarType(), varString);
  EXPECT_EQ(a.GetValues(2).AsString(), "");
  a.SetKeys(2, "x");
  a.SetValues(0, 9);
  EXPECT_EQ(a.NumEntries(), 1);
  a.SetValues(1, 2.5);
  EXPECT_DOUBLE_EQ(a.ResolveAsNumber("k"), 2.5);
}

// A granularity of 0 is raised to 1. With a granularity of 3, ten Adds force several growth steps,
// and Clear must empty lookups as well as the count.
TEST(AssocArray, GrowsPastItsGranularityAndClears)
{
  TAssocArray a(nullptr);
  a.SetGranularity(0);
  EXPECT_EQ(a.Granularity(), 1);
  a.SetGranularity(3);
  for (int i = 0; i < 10; ++i)
    a.Add("k" + std::to_string(i), i);
  EXPECT_EQ(a.NumEntries(), 10);
  EXPECT_DOUBLE_EQ(a.ResolveAsNumber("k9"), 9);
  a.Clear();
  EXPECT_EQ(a.NumEntries(), 0);
  EXPECT_TRUE(a.Resolve("k9").IsNull());
}

// The values stress the writer: XML special characters in text, a repeating-fraction double, a
// float, a negative currency, false, null, a key with blanks and an int64 beyond 32 bits. A second
// array is written after the first under another id.
TEST(AssocArray, XMLStreamRoundTrip)
{
  TAssocArray a(nullptr);
  a.Add("name", "a <b> & \"c\"");
  a.Add("count", 12);
  a.Add("ratio", 1.0 / 3);
  a.Add("small", 0.1f);
  a.Add("money", TCurrency{-5});
  a.Add("flag", false);
  a.Add("nothing", TVariant::Null());
  a.Add("key with blanks", std::int64_t{-9000000000});
  TStringStream stream;
  a.WriteToXMLStream(stream, true, "first");
  TAssocArray other(nullptr);
  other.Add("x", 1);
  other.WriteToXMLStream(stream, false, "second");

  TAssocArray b(nullptr);
  // The stale entry must be discarded by the read, or the entry counts would differ.
  b.Add("stale", 1);
  stream.SetPosition(0);
  // Entries are compared slot by slot, so reading must restore insertion order as well as the
  // values.
  ASSERT_TRUE(b.ReadFromXMLStream(stream, "first"));
  ASSERT_EQ(b.NumEntries(), a.NumEntries());
  for (int i = 1; i <= a.NumEntries(); ++i) {
    SCOPED_TRACE(a.GetKeys(i));
    EXPECT_EQ(b.GetKeys(i), a.GetKeys(i));
    EXPECT_TRUE(b.GetValues(i) == a.GetValues(i));
  }
  stream.SetPosition(0);
  // Ids match regardless of case, and an id not present in the stream makes the read return false.
  ASSERT_TRUE(b.ReadFromXMLStream(stream, "SECOND"));
  EXPECT_EQ(b.NumEntries(), 1);
  stream.SetPosition(0);
  EXPECT_FALSE(b.ReadFromXMLStream(stream, "third"));
}

// The attribute text mixes unquoted, double-quoted and single-quoted values and an &amp; entity.
// Names are lowered by the default case mode, and an empty quoted value is stored as an empty
// string rather than null.
TEST(AssocArray, AddXMLAttributes)
{
  TAssocArray a(nullptr);
  a.AddXMLAttributes(" width=12 Title=\"two words\" empty=\"\" amp='a&amp;b' ");
  EXPECT_EQ(a.NumEntries(), 4);
  EXPECT_EQ(a.ResolveAsString("title"), "two words");
  EXPECT_DOUBLE_EQ(a.ResolveAsNumber("width"), 12);
  EXPECT_EQ(a.ResolveAsString("empty"), "");
  EXPECT_EQ(a.Resolve("empty").VarType(), varString);
  EXPECT_EQ(a.ResolveAsString("amp"), "a&b");
}

// Starting from {2,1,2}, the combinations over members 1..4 advance in lexicographic order. At the
// last one, NextCombination returns false without altering it.
TEST(Combinations, TwoOfFour)
{
  TBytes comb = {2, 1, 2};
  std::vector<std::string> seen = {Members(comb)};
  while (NextCombination(comb, 4))
    seen.push_back(Members(comb));
  EXPECT_EQ(seen, (std::vector<std::string>{"12", "13", "14", "23", "24", "34"}));
  EXPECT_EQ(Members(comb), "34");  // unchanged after the last
}

// The starting combination counts too, so the loop must reach 7 choose 3 = 35. Missing members, a
// size above n, and an empty array are all refused.
TEST(Combinations, CountsAndBadInput)
{
  TBytes comb = {3, 1, 2, 3};
  int count = 1;
  while (NextCombination(comb, 7))
    ++count;
  EXPECT_EQ(count, 35);
  TBytes tooShort = {3, 1, 2};
  EXPECT_FALSE(NextCombination(tooShort, 5));
  TBytes tooMany = {3, 1, 2, 3};
  EXPECT_FALSE(NextCombination(tooMany, 2));
  TBytes empty;
  EXPECT_FALSE(NextCombination(empty, 5));
}

// The order produced is not lexicographic; the test fixes the exact sequence. The final "321"
// returns false and stays in place.
TEST(Permutations, ThreeMembers)
{
  TBytes perm = {3, 1, 2, 3};
  std::vector<std::string> seen = {Members(perm)};
  while (NextPermutation(perm))
    seen.push_back(Members(perm));
  EXPECT_EQ(seen, (std::vector<std::string>{"123", "213", "231", "132", "312", "321"}));
  EXPECT_EQ(Members(perm), "321");
}

// 120 distinct entries, which is 5!, means no arrangement repeats before NextPermutation reports
// the end.
TEST(Permutations, AllOfFiveAreDistinct)
{
  TBytes perm = {5, 1, 2, 3, 4, 5};
  std::set<std::string> seen = {Members(perm)};
  while (NextPermutation(perm))
    seen.insert(Members(perm));
  EXPECT_EQ(seen.size(), 120u);
}

// Fewer than two members, a count without enough members, a member outside 1..n, or a repeated
// member all return false. In each case the bytes must stay untouched.
TEST(Permutations, NothingToPermuteOrForeignMembers)
{
  struct Case {
    const char* name;
    TBytes perm;
  };
  const Case cases[] = {
      {"one member", {1, 1}},
      {"no member", {0}},
      {"too short", {3, 1, 2}},
      {"not 1..n", {3, 1, 2, 9}},
      {"repeated member", {3, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes perm = c.perm;
    EXPECT_FALSE(NextPermutation(perm));
    EXPECT_EQ(perm, c.perm);
  }
}

// Results are zero-based indices. On a tie the first index wins: 2.5 is 0.5 away from both 2 and
// 3, giving index 1. Infinite or NaN distances are skipped, so a NaN target or empty data gives
// -1.
TEST(NearestArrayValue, Doubles)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double x;
    std::vector<double> data;
    int index;
  };
  const Case cases[] = {
      {"first of equal distances", 2.5, {1, 2, 3}, 1},
      {"exact hit", 3, {1, 2, 3}, 2},
      {"empty", 1, {}, -1},
      {"infinite distances do not count", 1, {inf, -inf, 5}, 2},
      {"not a number does not count", 1, {nan, 7}, 1},
      {"none counts", nan, {1, 2}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IndexOfNearestArrayValue(c.x, c.data), c.index);
  }
}

// Distances here exceed int range; for example, max minus min would overflow. Still, 2147483647
// must choose 10, and -2000000000 must choose min, which is 147483648 away, over 0.
TEST(NearestArrayValue, IntegersAcrossTheWholeRange)
{
  const std::vector<int> data = {std::numeric_limits<int>::min(), 0, 10};
  EXPECT_EQ(IndexOfNearestArrayValue(std::numeric_limits<int>::max(), data), 2);
  EXPECT_EQ(IndexOfNearestArrayValue(5, data), 1);
  EXPECT_EQ(IndexOfNearestArrayValue(-2000000000, data), 0);
  EXPECT_EQ(IndexOfNearestArrayValue(1, std::vector<int>{}), -1);
}

}  // namespace
}  // namespace vrk

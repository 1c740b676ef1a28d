/*
 * Implements a tagged value type and a key/value array with an XML text form. TVariant keeps its
 * data in int_, real_ or text_, chosen by type_; AsString turns it into text and SetFromString
 * reads it back. TAssocArray holds keys and values in two parallel vectors that are searched
 * linearly. WriteToXMLStream and ReadFromXMLStream link the two through the type names in
 * kVarTypeNames.
 */
#include "base/dstruct.h"

#include "base/streams.h"
#include "base/univconst.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace vrk {

// ---- TVariant ----------------------------------------------------------------

namespace {

// Indexed by TVarType value both when writing the type attribute and when mapping it back on read,
// so its order must follow the enum.
constexpr std::string_view kVarTypeNames[] = {"empty",    "null",    "smallint", "integer", "single",
                                              "double",   "currency", "boolean", "shortint", "byte",
                                              "word",     "longword", "int64",   "string"};

// Formats the shortest decimal text that reads back as the same float, then prints that as a
// double, so 0.1f shows as 0.1 rather than the longer digits of the widened value.
std::string SingleText(float v)
{
  char buffer[64];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, v);
  double shortest = 0;
  // The shortest text of the single, shown the way every real is shown.
  if (!TryStrToFloat(std::string_view(buffer, static_cast<std::size_t>(res.ptr - buffer)), shortest))
    return FloatToStr(v);
  return FloatToStr(shortest);
}

// The value is scaled by 10000: -125000 gives magnitude 125000, whole part "12" and fraction
// "5000" trimmed to "5", so "-12.5". Negating through uint64 keeps the most negative value from
// overflowing.
std::string CurrencyText(std::int64_t scaled)
{
  const bool negative = scaled < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  std::string text = std::to_string(magnitude / 10000);
  std::string fraction = std::to_string(magnitude % 10000);
  fraction.insert(0, 4 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  if (!fraction.empty())
    text += "." + fraction;
  return negative ? "-" + text : text;
}

// Accepts an optional sign, whole digits and at most four fraction digits; "12.5" pads the
// fraction to "5000" and yields 12*10000+5000 = 125000. Text containing '$' is refused even if
// TryStrToInt64 accepts it.
bool ParseCurrency(std::string_view text, std::int64_t& scaled)
{
  const std::string t = Trim(text);
  const std::size_t point = t.find('.');
  std::string whole = t.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : t.substr(point + 1);
  if (fraction.size() > 4 || fraction.find_first_not_of("0123456789") != std::string::npos)
    return false;
  fraction.append(4 - fraction.size(), '0');
  // The sign comes from the text, not from units, because "-0.5" has units 0 and must still give
  // -5000.
  const bool negative = !whole.empty() && whole[0] == '-';
  std::int64_t units = 0;
  if (!TryStrToInt64(whole, units) || whole.find('$') != std::string::npos)
    return false;
  const std::int64_t part = std::stoll(fraction);
  // The scaled value must fit the 64-bit store.
  std::int64_t value = 0;
  if (__builtin_mul_overflow(units, 10000, &value) ||
      __builtin_add_overflow(value, negative ? -part : part, &value))
    return false;
  scaled = value;
  return true;
}

bool InRange(std::int64_t v, std::int64_t low, std::int64_t high) { return v >= low && v <= high; }

}  // namespace

TVariant TVariant::Null()
{
  TVariant v;
  v.type_ = varNull;
  return v;
}

bool TVariant::IsNumeric() const
{
  switch (type_) {
  case varSmallint:
  case varInteger:
  case varSingle:
  case varDouble:
  case varCurrency:
  case varShortInt:
  case varByte:
  case varWord:
  case varLongWord:
  case varInt64: return true;
  default: return false;
  }
}

// Strings and booleans give 0; currency is unscaled, so 125000 returns 12.5.
double TVariant::AsNumber() const
{
  if (!IsNumeric())
    return 0;
  if (type_ == varSingle || type_ == varDouble)
    return real_;
  if (type_ == varCurrency)
    return static_cast<double>(int_) / 10000.0;
  return static_cast<double>(int_);
}

// Empty and null give an empty string; every integer-like type falls to IntToStr of int_.
std::string TVariant::AsString() const
{
  switch (type_) {
  case varEmpty:
  case varNull: return {};
  case varSingle: return SingleText(static_cast<float>(real_));
  case varDouble: return FloatToStr(real_);
  case varCurrency: return CurrencyText(int_);
  case varBoolean: return int_ != 0 ? "True" : "False";
  case varString: return text_;
  default: return IntToStr(int_);
  }
}

// The result is built in a fresh variant and assigned only on success, so rejected text leaves
// this value untouched.
bool TVariant::SetFromString(TVarType type, std::string_view text)
{
  TVariant v;
  v.type_ = type;
  std::int64_t i = 0;
  double d = 0;
  switch (type) {
  case varEmpty:
  case varNull: break;
  case varString: v.text_ = std::string(text); break;
  case varBoolean:
    if (!SameText(Trim(text), "True") && !SameText(Trim(text), "False"))
      return false;
    v.int_ = SameText(Trim(text), "True") ? 1 : 0;
    break;
  case varSingle:
  case varDouble:
    if (!TryStrToFloat(text, d))
      return false;
    // A single is rounded through float so it holds exactly what a float can.
    v.real_ = type == varSingle ? static_cast<double>(static_cast<float>(d)) : d;
    break;
  case varCurrency:
    if (!ParseCurrency(text, v.int_))
      return false;
    break;
  default: {
    if (!TryStrToInt64(text, i))
      return false;
    // Inclusive bounds for smallint, integer, shortint, byte, word and longword; int64 gets row -1
    // and is limited only by TryStrToInt64, so "300" fails as byte but passes as int64.
    static constexpr std::int64_t kLimits[][2] = {
        {-32768, 32767}, {INT32_MIN, INT32_MAX}, {-128, 127}, {0, 255}, {0, 65535}, {0, UINT32_MAX}};
    const int row = type == varSmallint ? 0 : type == varInteger ? 1 : type == varShortInt ? 2
                  : type == varByte ? 3 : type == varWord ? 4 : type == varLongWord ? 5 : -1;
    if (row >= 0 && !InRange(i, kLimits[row][0], kLimits[row][1]))
      return false;
    v.int_ = i;
  }
  }
  *this = std::move(v);
  return true;
}

// All fields are compared, not just the active one, and two NaN reals count as equal since NaN
// differs from itself.
bool TVariant::operator==(const TVariant& other) const
{
  return type_ == other.type_ && int_ == other.int_ &&
         (real_ == other.real_ || (real_ != real_ && other.real_ != other.real_)) &&
         text_ == other.text_;
}

// ---- TAssocArray -------------------------------------------------------------

namespace {

enum AssocTag { atNumEntries, atAssoc, atEnd, atOther };
// Order matches AssocTag so the returned tag index compares against atNumEntries, atAssoc, atEnd
// and atOther.
constexpr std::string_view kAssocTags[] = {"numentries", "assoc", "/assocarray", ""};

void WriteLine(TStream& stream, const std::string& line) { WriteLnStream(stream, line); }

// Splits an attribute list into its name=value pairs; values may be quoted.
std::vector<std::pair<std::string, std::string>> SplitAttributes(std::string_view s)
{
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
      ++i;
  };
  while (true) {
    skipBlanks();
    if (i >= s.size())
      break;
    const std::size_t nameStart = i;
    while (i < s.size() && s[i] != '=' && static_cast<unsigned char>(s[i]) > ' ')
      ++i;
    std::string name(s.substr(nameStart, i - nameStart));
    skipBlanks();
    std::string value;
    if (i < s.size() && s[i] == '=') {
      ++i;
      skipBlanks();
      // A quoted value runs to the matching quote, or to the end if there is none; a="x y" b=2 /
      // gives (a, "x y") and (b, "2").
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        const char quote = s[i++];
        const std::size_t end = std::min(s.find(quote, i), s.size());
        value = std::string(s.substr(i, end - i));
        i = end + 1;
      } else {
        const std::size_t start = i;
        while (i < s.size() && static_cast<unsigned char>(s[i]) > ' ')
          ++i;
        value = std::string(s.substr(start, i - start));
      }
    }
    // A lone "/" and empty names are dropped; a name without '=' keeps an empty value.
    if (!name.empty() && name != "/")
      pairs.emplace_back(ResolveXMLEntities(name), ResolveXMLEntities(value));
  }
  return pairs;
}

}  // namespace

TAssocArray::TAssocArray(TComponent* owner) : TComponent(owner)
{
  Reserve();
}

void TAssocArray::SetGranularity(int n)
{
  // A step of 0 would never make room.
  granularity_ = std::max(n, 1);
}

// Grows the capacity of both vectors to granularity_ entries past the current count, so Add
// reallocates only every granularity_ insertions.
void TAssocArray::Reserve()
{
  const std::size_t wanted = keys_.size() + static_cast<std::size_t>(granularity_);
  keys_.reserve(wanted);
  values_.reserve(wanted);
}

// With ignoreCase_ both the wanted key and each stored key are lowercased on every comparison.
int TAssocArray::IndexOf(const std::string& key) const
{
  const std::string wanted = ignoreCase_ ? AnsiLowerCase(key) : key;
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if ((ignoreCase_ ? AnsiLowerCase(keys_[i]) : keys_[i]) == wanted)
      return static_cast<int>(i);
  return -1;
}

// An existing key has its value replaced in place, so keys stay unique; a new key goes to the end.
void TAssocArray::Add(const std::string& key, const TVariant& value)
{
  const int index = IndexOf(key);
  if (index >= 0) {
    values_[index] = value;
    return;
  }
  if (keys_.size() == keys_.capacity())
    Reserve();
  keys_.push_back(ignoreCase_ ? AnsiLowerCase(key) : key);
  values_.push_back(value);
}

// A missing key gives a Null variant, which reads as an empty string or 0.
TVariant TAssocArray::Resolve(const std::string& key) const
{
  const int index = IndexOf(key);
  return index < 0 ? TVariant::Null() : values_[index];
}

std::string TAssocArray::ResolveAsString(const std::string& key) const
{
  return Resolve(key).AsString();
}

// String values are scanned with ScanFPNum from position 1; other types go through AsNumber.
double TAssocArray::ResolveAsNumber(const std::string& key) const
{
  const TVariant value = Resolve(key);
  if (value.VarType() != varString)
    return value.AsNumber();
  int pos = 1;
  return ScanFPNum(value.AsString(), true, dsBoth, pos);
}

// The last entry is moved into the hole, so its 1-based index changes.
bool TAssocArray::Remove(const std::string& key)
{
  const int index = IndexOf(key);
  if (index < 0)
    return false;
  keys_[index] = std::move(keys_.back());
  values_[index] = std::move(values_.back());
  keys_.pop_back();
  values_.pop_back();
  return true;
}

void TAssocArray::Clear()
{
  std::vector<std::string>().swap(keys_);
  std::vector<TVariant>().swap(values_);
  Reserve();
}

// Indices run from 1 to NumEntries; outside that, GetKeys gives an empty string and the setters do
// nothing.
std::string TAssocArray::GetKeys(int i) const
{
  if (i < 1 || i > NumEntries())
    return {};
  return keys_[i - 1];
}

void TAssocArray::SetKeys(int i, const std::string& key)
{
  if (i >= 1 && i <= NumEntries())
    keys_[i - 1] = key;
}

// Out of range yields a string variant with empty text, unlike Resolve's Null.
TVariant TAssocArray::GetValues(int i) const
{
  if (i < 1 || i > NumEntries())
    return TVariant(std::string());
  return values_[i - 1];
}

void TAssocArray::SetValues(int i, const TVariant& value)
{
  if (i >= 1 && i <= NumEntries())
    values_[i - 1] = value;
}

// Each entry becomes one assoc element with escaped key and value; the reader ignores numentries
// and counts assoc elements instead.
void TAssocArray::WriteToXMLStream(TStream& stream, bool createHeader, std::string_view dataID) const
{
  if (createHeader)
    WriteLine(stream, "<?xml version=\"1.0\"?>");
  WriteLine(stream, "");
  WriteLine(stream, "<!-- TAssocArray / VRK Component Suite -->");
  WriteLine(stream, "<assocarray sig=\"DARAVoriz\" vers=\"1.0\" id=\"" + EscapeXMLText(dataID) + "\">");
  WriteLine(stream, "  <numentries>" + IntToStr(NumEntries()) + "</numentries>");
  for (std::size_t i = 0; i < keys_.size(); ++i)
    WriteLine(stream, "  <assoc key=\"" + EscapeXMLText(keys_[i]) + "\" type=" +
                          std::string(kVarTypeNames[values_[i].VarType()]) + ">" +
                          EscapeXMLText(values_[i].AsString()) + "</assoc>");
  WriteLine(stream, "</assocarray>");
}

// Tries each assocarray block in turn and loads the first whose sig matches and, for a non-blank
// dataID, whose trimmed id matches case-insensitively. If no block qualifies it returns false and
// the array is unchanged.
bool TAssocArray::ReadFromXMLStream(TStream& stream, std::string_view dataID)
{
  const std::string wantedID = AnsiLowerCase(Trim(dataID));
  std::string attributes, contents;
  while (ScanStreamForXMLTag(stream, "assocarray", attributes, contents)) {
    if (!SameText(ScanForXMLAttrib(attributes, "sig"), "DARAVoriz"))
      continue;
    if (!wantedID.empty() &&
        AnsiLowerCase(Trim(ResolveXMLEntities(ScanForXMLAttrib(attributes, "id")))) != wantedID)
      continue;
    Clear();
    int pos = 1;
    std::string elementAttributes, value;
    while (true) {
      const int tag = ReadNextTagInString(contents, pos, kAssocTags, elementAttributes, value);
      // Reading ends only when no known tag is found and the position is past the end of contents.
      if (tag == atOther && pos > static_cast<int>(contents.size()))
        return true;
      if (tag != atAssoc)
        continue;
      const std::string text = ResolveXMLEntities(value);
      const auto type = std::find(std::begin(kVarTypeNames), std::end(kVarTypeNames),
                                  ScanForXMLAttrib(elementAttributes, "type"));
      TVariant v(text);  // a value of an unknown type, or not fitting its type, is kept as text
      if (type != std::end(kVarTypeNames))
        v.SetFromString(static_cast<TVarType>(type - std::begin(kVarTypeNames)), text);
      Add(ResolveXMLEntities(ScanForXMLAttrib(elementAttributes, "key")), v);
    }
  }
  return false;
}

// Each attribute becomes a string variant; a repeated name overwrites the earlier value through
// Add.
void TAssocArray::AddXMLAttributes(std::string_view attributes)
{
  for (const auto& [name, value] : SplitAttributes(attributes))
    Add(name, TVariant(value));
}

}  // namespace vrk

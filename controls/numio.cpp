/*
 * Reads and writes numbers as text for numeric inputs and implements TNumIO, an edit that keeps
 * only numbers. The scanners and checks work on 1-based positions and the separator code from
 * AcceptedSeparators, and ConvertNumString combines them into a whole-text read per TInFormat.
 * TNumIO::Change runs on each text change: CutFixPoint trims fixed-point text, ConvertNumString
 * reads it, the range test decides, and a refused text is replaced by lastAccepted_. Writes
 * through SetEditText raise internalChange_, so Change skips its own writes. Every setter that
 * alters the grammar or range calls Revalidate, which empties lastAccepted_ and then checks the
 * shown text again.
 */
#include "controls/numio.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/streams.h"
#include "base/stringl.h"
#include "base/univconst.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for any non-hex character, so IsDigitOfBase can test any base up to 16 with one range
// check: 'b' gives 11, which passes for base 16 and fails for base 10.
int DigitValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool IsDigitOfBase(char c, int base)
{
  const int d = DigitValue(c);
  return d >= 0 && d < base;
}

bool AllDigitsOfBase(std::string_view s, int base)
{
  // An empty text fails even though all_of over an empty range would be true.
  return !s.empty() && std::all_of(s.begin(), s.end(), [base](char c) { return IsDigitOfBase(c, base); });
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool IsSeparator(char c, int separators)
{
  // The separator code is a bit set: bit 1 allows the point, bit 2 the comma, so 3 allows both.
  return (c == '.' && (separators & 1) != 0) || (c == ',' && (separators & 2) != 0);
}

// Blanks before a number are skipped, but never past the last character.
void SkipBlanks(std::string_view s, int& pos)
{
  if (pos < 1)
    pos = 1;
  // The bound is s.size(), not size+1, so "   " stops at position 3, its last blank, and an empty
  // text leaves position 1.
  while (pos < static_cast<int>(s.size()) && s[static_cast<std::size_t>(pos - 1)] == ' ')
    ++pos;
}

// An integer's digits in base, with an optional sign for base 10 and an
// optional "$" at position 1 for base 16, as the platform's scanners read
// them. The magnitude stops growing once it passes limit, and overflow tells.
struct CheckedScan {
  std::uint64_t magnitude = 0;
  bool negative = false;
  bool overflow = false;
};

CheckedScan ScanInteger(std::string_view s, int base, std::uint64_t limit, int& pos)
{
  CheckedScan r;
  SkipBlanks(s, pos);
  const int len = static_cast<int>(s.size());
  // Empty or fully skipped text returns a zero magnitude with pos left past the end.
  if (pos > len)
    return r;
  const char first = s[static_cast<std::size_t>(pos - 1)];
  if (base == 10 && (first == '+' || first == '-')) {
    r.negative = first == '-';
    ++pos;
  } else if (base == 16 && pos == 1 && first == '$') {
    ++pos;
  }
  for (; pos <= len && IsDigitOfBase(s[static_cast<std::size_t>(pos - 1)], base); ++pos) {
    // Digits after an overflow are still consumed, so pos still ends after the whole digit run.
    if (r.overflow)
      continue;
    // With the 32-bit limit, magnitude is at most 2^32-1 before this step, so the product cannot
    // wrap 64 bits. With the 64-bit limit used for binary and octal, it wraps instead.
    r.magnitude = r.magnitude * static_cast<std::uint64_t>(base) +
                  static_cast<std::uint64_t>(DigitValue(s[static_cast<std::size_t>(pos - 1)]));
    // Hex "100000000" reaches 2^32, which exceeds the limit and sets overflow.
    r.overflow = r.magnitude > limit;
  }
  return r;
}

constexpr std::uint64_t kUnsigned32 = std::numeric_limits<std::uint32_t>::max();

// The 32-bit pattern of an unsigned scan, read as a signed integer.
int As32BitPattern(std::uint64_t magnitude) { return static_cast<int>(static_cast<std::uint32_t>(magnitude)); }

std::string DigitsOf(std::int64_t value, int digits, int maxDigits, int bitsPerDigit)
{
  digits = std::clamp(digits, 1, maxDigits);
  const auto v = static_cast<std::uint32_t>(value);
  // Three bits per digit gives mask 7. Digits are filled from the right, so value 5 with 4 binary
  // digits gives "0101".
  const std::uint32_t mask = (1u << bitsPerDigit) - 1;
  std::string t(static_cast<std::size_t>(digits), '0');
  for (int i = 0; i < digits; ++i) {
    const int shift = i * bitsPerDigit;
    // Shifting a 32-bit value by 32 or more is undefined in C++, so those digits are written as 0
    // instead.
    const std::uint32_t d = shift < 32 ? (v >> shift) & mask : 0;
    t[static_cast<std::size_t>(digits - 1 - i)] = static_cast<char>('0' + d);
  }
  return t;
}

// The first "e" ends the text, or is followed by one last sign: an exponent
// still being typed, which the edit must not refuse.
void DropOpenExponent(std::string& t)
{
  // The text is lowercased by ConvertNumString before this, so only 'e' needs finding. "1.5e" and
  // "1.5e-" become "1.5", while "1.5e-3" is kept.
  const std::size_t e = t.find('e');
  if (e == std::string::npos)
    return;
  const bool last = e + 1 == t.size();
  const bool signLast = e + 2 == t.size() && (t.back() == '+' || t.back() == '-');
  if (last || signLast)
    t.erase(e);
}

double ScanUnsigned(std::string_view t, int base, int& pos, bool& overflow)
{
  const CheckedScan r = ScanInteger(t, base, kUnsigned32, pos);
  overflow = r.overflow;
  // "ffffffff" scans as 4294967295 without overflow and comes back as -1.
  return As32BitPattern(r.magnitude);
}

// The integer formats show 32-bit patterns; values beyond them are held at
// the nearest end rather than wrapped into another number.
std::int64_t Pattern32(double x)
{
  // Clamps to the range -2^31..2^32-1, which covers both signed and unsigned 32-bit patterns, so
  // 5e9 is shown as hex FFFFFFFF.
  return std::clamp<std::int64_t>(Round(x), std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::uint32_t>::max());
}

}  // namespace

// ---- Scanners and checks ------------------------------------------------------------

int ScanBinary(std::string_view s, int& pos)
{
  // Unsigned arithmetic wraps, so the low 32 bits come out as 32-bit sums would.
  return As32BitPattern(ScanInteger(s, 2, std::numeric_limits<std::uint64_t>::max(), pos).magnitude);
}

int ScanOctal(std::string_view s, int& pos)
{
  return As32BitPattern(ScanInteger(s, 8, std::numeric_limits<std::uint64_t>::max(), pos).magnitude);
}

bool IsValidBinary(std::string_view s) { return AllDigitsOfBase(s, 2); }
bool IsValidOctal(std::string_view s) { return AllDigitsOfBase(s, 8); }
bool IsValidHex(std::string_view s) { return AllDigitsOfBase(s, 16); }

bool IsValidInteger(std::string_view s)
{
  if (s.empty())
    return false;
  // A lone "+" or "-" passes, because the check of the remaining characters covers an empty range.
  const bool signOrDigit = s[0] == '+' || s[0] == '-' || IsDigitChar(s[0]);
  return signOrDigit && std::all_of(s.begin() + 1, s.end(), IsDigitChar);
}

bool IsValidFloat(std::string_view s, bool allowExponent, TDecPSep decPSep)
{
  // States: 1 start and blanks, 2 after a sign, 3 integer digits, 4 after a separator, 5 decimals,
  // 6 after E, 7 exponent sign, 8 exponent digits. State 9 accepts and 0 rejects.
  constexpr int kEnd = 9;
  constexpr int kReject = 0;
  constexpr int kMaxExponent = 4200;
  const int separators = AcceptedSeparators(decPSep);
  int state = 1;
  int exponent = 0;
  for (std::size_t i = 0; state != kEnd && state != kReject; ++i) {
    // Past the end, 'Z' matches no class. States 3, 4, 5 and 8 then end the number, and states 1,
    // 2, 6 and 7 reject, so the loop always stops.
    const char c = i < s.size() ? UpperAscii(s[i]) : 'Z';  // the sentinel ends every number
    const bool sep = IsSeparator(c, separators);
    const bool blank = c == ' ';
    const bool sign = c == '+' || c == '-';
    const bool digit = IsDigitChar(c);
    const bool expLetter = c == 'E' && allowExponent;
    switch (state) {
      case 1: state = sep ? 4 : blank ? 1 : sign ? 2 : digit ? 3 : kReject; break;
      case 2: state = sep ? 4 : digit ? 3 : kReject; break;
      case 3: state = sep ? 4 : digit ? 3 : expLetter ? 6 : kEnd; break;
      // A second separator rejects ("1.."). A sentinel right after a separator ends the number, so
      // "." and "-." pass.
      case 4: state = sep ? kReject : digit ? 5 : expLetter ? 6 : kEnd; break;
      // After decimals, another separator ends the number when both are accepted ("1.5," passes).
      // With a single separator it rejects ("1.5.").
      case 5: state = sep ? (separators == 3 ? kEnd : kReject) : digit ? 5 : expLetter ? 6 : kEnd; break;
      case 6: state = sign ? 7 : digit ? 8 : kReject; break;
      case 7: state = digit ? 8 : kReject; break;
      case 8: state = digit ? 8 : kEnd; break;
    }
    if (digit && state == 8) {
      // The value is checked digit by digit, so "1E4201" is rejected at its last digit.
      exponent = exponent * 10 + (c - '0');
      if (exponent > kMaxExponent)
        state = kReject;
    }
  }
  return state == kEnd;
}

bool IsValidFixPoint(std::string_view s, TDecPSep decPSep)
{
  if (s.empty())
    return false;
  const int separators = AcceptedSeparators(decPSep);
  constexpr int kReject = -1;
  int state = 0;
  for (char c : s) {
    const bool sign = c == '+' || c == '-';
    const bool sep = IsSeparator(c, separators);
    const bool digit = IsDigitChar(c);
    switch (state) {
      case 0: state = sign ? 1 : sep ? 2 : digit ? 3 : kReject; break;
      case 1: state = sep ? 2 : digit ? 3 : kReject; break;
      case 2: state = digit ? 4 : kReject; break;
      case 3: state = sep ? 2 : digit ? 3 : kReject; break;
      case 4: state = digit ? 4 : kReject; break;
    }
    // Only kReject is terminal, so any other final state passes: "1.2.3" goes through states 3, 2,
    // 4, then rejects at the second point.
    if (state == kReject)
      return false;
  }
  return true;
}

// Eleven octal digits hold 33 bits, enough for any 32-bit pattern.
std::string OctStr(std::int64_t value, int digits) { return DigitsOf(value, digits, 11, 3); }
std::string BinStr(std::int64_t value, int digits) { return DigitsOf(value, digits, 32, 1); }

int AcceptedSeparators(TDecPSep decPSep)
{
  switch (decPSep) {
    case dsDot: return 1;
    case dsComma: return 2;
    case dsBoth: return 3;
    case dsSystem: break;
  }
  // dsSystem, and any value not matched above, follows the platform's decimal separator.
  return DecimalSeparator() == ',' ? 2 : 1;
}

bool ConvertNumString(std::string_view text, TInFormat format, TDecPSep decPSep, double& value)
{
  if (text.empty())
    return false;
  // From here on a failed read still leaves value at 0.
  value = 0;
  // If the text is all blanks, find_first_not_of gives npos, which is clamped to the size, so t is
  // empty and the read succeeds with 0.
  std::string t(text.substr(std::min(text.find_first_not_of(' '), text.size())));
  if (t.find(' ') != std::string::npos)
    return false;
  // Lowercasing lets "1E5" drop an open exponent and lets hex digits "ABC" scan like "abc".
  std::transform(t.begin(), t.end(), t.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  if (t.empty())
    return true;

  if (format == itDynamic)
    format = t[0] == '$' ? itHex : t[0] == '%' ? itBin : t[0] == '&' ? itOct : itExp;
  const int separators = AcceptedSeparators(decPSep);
  int pos = 1;
  double v = 0;
  bool overflow = false;
  switch (format) {
    case itExp:
    case itDynamic:
      DropOpenExponent(t);
      v = ScanFPNum(t, true, separators, pos);
      break;
    case itFloat:
    case itFixPoint:
      v = ScanFPNum(t, false, separators, pos);
      break;
    case itInt: {
      // The limit is 2^31. The scan only flags magnitudes above it, and this line adds positive
      // 2^31 itself, so "-2147483648" is accepted while "2147483648" fails.
      const std::uint64_t limit = std::uint64_t{1} << 31;
      const CheckedScan r = ScanInteger(t, 10, limit, pos);
      overflow = r.overflow || (!r.negative && r.magnitude == limit);
      v = r.negative ? -static_cast<double>(r.magnitude) : static_cast<double>(r.magnitude);
      break;
    }
    case itHex:
      // A lone "$" leaves t empty. The scan then stops at position 1, which equals size+1, so the
      // read succeeds with 0.
      if (t[0] == '$')
        t.erase(0, 1);
      v = ScanUnsigned(t, 16, pos, overflow);
      break;
    case itOct:
      if (t[0] == '&')
        t.erase(0, 1);
      v = ScanUnsigned(t, 8, pos, overflow);
      break;
    case itBin:
      if (t[0] == '%')
        t.erase(0, 1);
      v = ScanUnsigned(t, 2, pos, overflow);
      break;
  }
  // The whole text must be consumed: for "12x" pos stops at 3 rather than 4, so the read fails.
  if (overflow || pos != static_cast<int>(t.size()) + 1)
    return false;
  value = v;
  return true;
}

// ---- TNumIO ------------------------------------------------------------------------

TNumIO::TNumIO(TComponent* owner) : TCustomEdit(owner)
{
  // Outside design time the range stays at its 0..0 defaults.
  if (IsDesigning() || (owner && owner->IsDesigning())) {
    rangeLow_ = -static_cast<double>(uc_MaxDouble);
    rangeHigh_ = static_cast<double>(uc_MaxDouble);
  }
  // Goes through SetEditText so that setting the initial empty text skips the check.
  SetEditText(std::string());
}

void TNumIO::Assign(const TPersistent* source)
{
  const auto* src = dynamic_cast<const TNumIO*>(source);
  if (!src) {
    // A source that is not a TNumIO is handled by the base class.
    TCustomEdit::Assign(source);
    return;
  }
  inputFormat_ = src->inputFormat_;
  beep_ = src->beep_;
  rangeLow_ = src->rangeLow_;
  rangeHigh_ = src->rangeHigh_;
  decPSep_ = src->decPSep_;
  // Clears the fallback text and checks the current text under the copied settings.
  Revalidate();
}

void TNumIO::AssignTo(TPersistent* dest) const
{
  if (auto* target = dynamic_cast<TNumIO*>(dest)) {
    // Copying to another TNumIO is done by the target's Assign, so both directions copy the same
    // fields.
    target->Assign(this);
    return;
  }
  TCustomEdit::AssignTo(dest);
}

void TNumIO::SetInputFormat(TInFormat value)
{
  // An unchanged format keeps lastAccepted_ and does not trigger a check.
  if (value == inputFormat_)
    return;
  inputFormat_ = value;
  Revalidate();
}

void TNumIO::SetFixPDecPl(int value) { fixPointDecPlaces_ = std::clamp(value, 1, 8); }

void TNumIO::SetRangeLow(double value)
{
  // With range 0..10, SetRangeLow(20) gives 10..20: the old high end becomes the low end.
  if (value >= rangeHigh_) {
    rangeLow_ = rangeHigh_;
    rangeHigh_ = value;
  } else {
    rangeLow_ = value;
  }
  Revalidate();
}

void TNumIO::SetRangeHigh(double value)
{
  // With range 5..10, SetRangeHigh(3) gives 3..5.
  if (value > rangeLow_) {
    rangeHigh_ = value;
  } else {
    rangeHigh_ = rangeLow_;
    rangeLow_ = value;
  }
  Revalidate();
}

void TNumIO::SetDecPSep(TDecPSep value)
{
  if (value == decPSep_)
    return;
  decPSep_ = value;
  Revalidate();
}

// A text the new settings refuse gives way to the empty text.
void TNumIO::Revalidate()
{
  // After clearing, a text refused under the new settings is replaced by the empty text.
  lastAccepted_.clear();
  Change();
}

void TNumIO::SetEditText(const std::string& text)
{
  // The edit reports no change for an unchanged text, so the flag must not
  // outlive this call and swallow the user's next change.
  internalChange_ = true;
  SetText(text);
  internalChange_ = false;
}

std::string TNumIO::WithAcceptedSeparator(std::string text) const
{
  // Points become commas only when the comma is the only accepted separator. Under dsBoth the
  // point is already accepted.
  if (AcceptedSeparators(decPSep_) == 2)
    std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

namespace {

// Octal and binary texts of a value show at least eight digits, and as many
// more as its 32-bit pattern needs, so that no digit is cut.
int LabDigits(std::int64_t pattern, int bitsPerDigit)
{
  int digits = 1;
  // For pattern 511 in octal, the digit count grows to 3, then the minimum raises it to 8. For -1
  // in binary all 32 digits are kept.
  for (auto v = static_cast<std::uint32_t>(pattern) >> bitsPerDigit; v != 0; v >>= bitsPerDigit)
    ++digits;
  return std::max(digits, 8);
}

}  // namespace

void TNumIO::SetLabValue(double x)
{
  std::string text;
  switch (inputFormat_) {
    case itExp:
    case itDynamic:
      text = strff(x, 12, -2);
      if (text.find('*') != std::string::npos)  // the exponent needs more than two digits
        text = strff(x, 12, -1);
      break;
    case itFloat: text = strff(x, 1, 8); break;
    case itFixPoint: text = strff(x, 1, fixPointDecPlaces_); break;
    case itInt: text = IntToStr(RoundInt(x)); break;
    // The hex text shows the 32-bit pattern with 8 digits, so a negative value appears in two's
    // complement.
    case itHex: text = Hex(static_cast<int>(static_cast<std::uint32_t>(Pattern32(x))), 8); break;
    case itOct: text = OctStr(Pattern32(x), LabDigits(Pattern32(x), 3)); break;
    case itBin: text = BinStr(Pattern32(x), LabDigits(Pattern32(x), 1)); break;
  }
  text = WithAcceptedSeparator(std::move(text));
  // Set before writing, so that a refused edit restores exactly this text.
  lastAccepted_ = text;
  SetEditText(text);
}

double TNumIO::GetLabValue() const
{
  std::string text = Text();
  // Only the first comma becomes a point.
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos)
    text[comma] = '.';
  // A trailing point gets a 0 so that a half-typed "12." still reads as 12.
  if (!text.empty() && text.back() == '.')
    text += '0';
  double value = 0;
  return vrk::ConvertNumString(text, inputFormat_, dsDot, value) ? value : 0;
}

bool TNumIO::ConvertNumString(const std::string& text, double& value) const
{
  return vrk::ConvertNumString(text, inputFormat_, decPSep_, value);
}

// The fixed-point text must keep exactly one separator and no more decimals
// than allowed: a text without one, or with two, gives way to the last
// accepted text; surplus decimals are cut off.
void TNumIO::CutFixPoint(std::string& current, int& caret, std::string& replacement, bool& replace) const
{
  const std::string separators = AcceptedSeparators(decPSep_) == 1 ? "." : AcceptedSeparators(decPSep_) == 2 ? "," : ".,";
  const std::size_t p = current.find_first_of(separators);
  const std::size_t pLast = lastAccepted_.find_first_of(separators);
  // Holds the 1-based position of the separator in the last accepted text, or 0 when it has none.
  const int lastPos = pLast == std::string::npos ? 0 : static_cast<int>(pLast) + 1;
  if (p == std::string::npos) {
    replacement = lastAccepted_;
    replace = true;
    if (lastPos > 0)  // else the caret stays behind what was typed
      caret = lastPos > 1 ? lastPos - 1 : lastPos;
    return;
  }
  if (current.find_first_of(separators, p + 1) != std::string::npos) {
    replacement = lastAccepted_;
    replace = true;
    // With a second separator typed, the caret goes to 3 for "12.50", just after the old
    // separator.
    caret = lastPos;
    return;
  }
  // With 2 decimals, "1.234" is cut to "1.23".
  if (current.size() - p - 1 > static_cast<std::size_t>(fixPointDecPlaces_)) {
    current.resize(p + 1 + static_cast<std::size_t>(fixPointDecPlaces_));
    replacement = current;
    replace = true;
  }
}

void TNumIO::Change()
{
  if (IsDesigning())
    return;
  if (internalChange_) {
    internalChange_ = false;
    return;
  }
  std::string current = Text();
  int caret = SelStart();
  std::string replacement;
  bool replace = false;
  if (inputFormat_ == itFixPoint)
    CutFixPoint(current, caret, replacement, replace);

  double value = 0;
  const bool valid = ConvertNumString(current, value);
  if (valid && inputFormat_ == itFixPoint) {
    // Every valid fixed-point text is rewritten as its formatted value, with the accepted
    // separator.
    replacement = WithAcceptedSeparator(strff(value, 1, fixPointDecPlaces_));
    replace = true;
  }
  // An empty text fails ConvertNumString and is refused. Deleting everything therefore restores
  // the last accepted text, unless that text is empty.
  const bool accepted = valid && ((rangeLow_ <= value && value <= rangeHigh_) || value == 0);
  if (accepted) {
    // Stores the cut text, which can differ from the reformatted replacement written below.
    lastAccepted_ = current;
  } else {
    replacement = lastAccepted_;
    replace = true;
    // Steps the caret back by one, clamped at 0.
    caret = std::max(caret - 1, 0);
    if (beep_ && replacement != Text())  // a writer's check of an unchanged text is no refused edit
      MessageBeep(0);
  }
  if (replace) {
    // Written through SetEditText, so this replacement does not start another check.
    SetEditText(replacement);
    SetSelStart(caret);
  }
  // After the replacement, so that OnChange reads the text the edit shows.
  if (accepted)
    TCustomEdit::Change();
}

}  // namespace vrk

/*
 * Reads and writes texts and binary numbers on TStream objects, and scans numbers, tags and
 * attributes out of streams and strings. The real-number readers for strings and streams share
 * FPScanner, which builds a normalised number text for ConvertNumberText; the string scanners take
 * and update a 1-based position. The XML helpers find tags, and find the state-file root line that
 * WriteXMLStateHeader writes. ExtractRun interprets a line-based script that copies parts of an
 * input into an output, and SearchAndReplace rewrites a memory stream's whole content into
 * another.
 */
#include "base/streams.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "base/univconst.h"
#include "base/vrkbase.h"
#include "platform/datetime.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// The 80-bit long double keeps its value in its first 10 bytes; only those are written and read,
// whatever size sizeof(long double) pads it to.
constexpr int kExtendedBytes = 10;

// One byte from the stream, -1 at its end.
int NextByte(TStream& stream) {
  std::uint8_t b = 0;
  // A byte is 0..255, so -1 cannot be mistaken for one.
  return stream.Read(&b, 1) == 1 ? b : -1;
}

std::string AsciiLower(std::string_view s) {
  std::string t(s);
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return t;
}

bool IsDigitCode(int c) { return c >= '0' && c <= '9'; }

// value * 10 + digit, held at the limits of 32 bits.
std::int64_t Accumulate(std::int64_t value, int digit) {
  // Using 2^31 rather than INT32_MAX lets "-2147483648" keep its full magnitude; "99999999999"
  // stops growing at 2147483648 and then goes to ClampToInt.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  return std::min(value * 10 + digit, kLimit);
}

int Signed(std::int64_t magnitude, bool negative) {
  return ClampToInt(negative ? -magnitude : magnitude);
}

// ---- The real-number scanner shared by the string and stream forms -----------------------

// Decimal exponent of the leading digit of a number text such as "-0.00123E5".
long LeadingDigitExponent(std::string_view text) {
  const std::size_t e = text.find('E');
  long exponent = 0;
  if (e != std::string_view::npos) {
    // pos is 1-based, so e + 2 is the character after "E".
    int pos = static_cast<int>(e) + 2;
    exponent = ScanDecimal(text, pos);
  }
  const std::string_view mantissa = text.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return std::numeric_limits<long>::min();  // zero
  // For "0.00123E5": point 1, first digit at 4, shift -3, result 5 - 3 = 2, the exponent of 123.
  // For "123.4E-400" the shift is 2 and the result -398.
  const long shift = first < point ? static_cast<long>(point - first) - 1 : -static_cast<long>(first - point);
  return exponent + shift;
}

double ConvertNumberText(std::string text) {
  // A trailing point gets a digit: "5." becomes "5.0".
  if (text.ends_with(".")) text += '0';
  bool negative = false;
  std::string_view digits = text;
  // The sign is taken off because from_chars does not accept a leading "+".
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  double v = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::general);
  // Any text left over means the number was not fully parsed, and the result is 0.
  if (res.ptr != digits.data() + digits.size()) return 0;
  // On overflow or underflow the leading-digit exponent decides: "1E9999" gives infinity,
  // "1E-9999" gives zero.
  if (res.ec == std::errc::result_out_of_range)
    v = LeadingDigitExponent(digits) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  else if (res.ec != std::errc())
    return 0;
  // Caps the magnitude at uc_MaxDouble, infinity included.
  v = std::min(v, static_cast<double>(uc_MaxDouble));
  return negative ? -v : v;
}

// The number scanner's state machine. next() yields the next character
// (-1 past the end); returns true when the character that ended the scan
// was a real one, so the caller can step back onto it.
struct FPScanner {
  // When false, an "E" ends the number instead of starting an exponent.
  bool allowExponent;
  // 1 accepts "." as decimal separator, 2 accepts ",", 3 accepts either.
  int decPSep;
  bool streamRules;  // line ends count as leading blanks; one separator only

  double Run(const std::function<int()>& next, bool& stoppedOnChar) const {
    enum { kDone = 0, kError = -1 };
    // States: 1 leading blanks, 2 after the sign, 3 integer digits, 4 right after the separator, 5
    // fraction digits, 6 after "E", 7 after the exponent sign, 8 exponent digits; 0 is a finished
    // number, -1 an error.
    int state = 1;
    std::string text;
    int exponent = 0;
    int c = -1;
    while (state > 0) {
      c = next();
      // Lower-case letters are folded, so "e" works like "E".
      const int uc = c >= 'a' && c <= 'z' ? c - 32 : c;
      const bool separator = (uc == '.' && (decPSep == 1 || decPSep == 3)) ||
                             (uc == ',' && (decPSep == 2 || decPSep == 3));
      const bool blank = uc == ' ' || (streamRules && state == 1 && (uc == '\t' || uc == '\n' || uc == '\r'));
      const bool sign = uc == '+' || uc == '-';
      const bool digit = IsDigitCode(uc);
      const bool expLetter = uc == 'E';
      const int afterE = allowExponent ? 6 : kDone;
      int to = kError;
      switch (state) {
        case 1: to = separator ? 4 : blank ? 1 : sign ? 2 : digit ? 3 : kError; break;
        case 2: to = separator ? 4 : digit ? 3 : kError; break;
        case 3: to = separator ? 4 : digit ? 3 : expLetter ? afterE : kDone; break;
        case 4: to = separator ? kError : digit ? 5 : expLetter ? afterE : kDone; break;
        case 5:
          // With decPSep 3 in the string form, a second separator ends the number: "1.5,2" gives
          // 1.5 and stops on ","; the stream form rejects it.
          to = separator ? (decPSep == 3 && !streamRules ? kDone : kError)
                         : digit ? 5 : expLetter ? afterE : kDone;
          break;
        case 6: to = sign ? 7 : digit ? 8 : kError; break;
        case 7: to = digit ? 8 : kError; break;
        case 8: to = digit ? 8 : kDone; break;
      }
      // Blanks and the ending character are never stored; separators are stored as "." because
      // that is the only one from_chars reads, so "1,5" with decPSep 2 becomes "1.5".
      if (to > 0 && !blank) {
        // A huge exponent only needs enough digits to overflow the conversion.
        const bool exponentDigit = (state == 6 || state == 7 || state == 8) && digit;
        if (exponentDigit) {
          // Once the value passes 4200, further digits are dropped: "1E99999" keeps "1E9999",
          // which still overflows, and the int cannot overflow.
          if (exponent <= 4200) {
            exponent = exponent * 10 + (uc - '0');
            text += static_cast<char>(uc);
          }
        } else {
          text += separator ? '.' : static_cast<char>(uc);
        }
      }
      state = to;
    }
    // Also true after an error, so the caller steps back onto the offending character as well.
    stoppedOnChar = c >= 0;
    // An error gives 0, the same as a zero number.
    return state == kDone ? ConvertNumberText(std::move(text)) : 0.0;
  }
};

}  // namespace

// ---- Writing ---------------------------------------------------------------------------------

void WriteStringStream(TStream& stream, std::string_view s) {
  constexpr std::size_t kChunk = 4096;
  for (std::size_t i = 0; i < s.size(); i += kChunk) {
    const std::size_t n = std::min(kChunk, s.size() - i);
    stream.WriteBuffer(s.data() + i, static_cast<std::int64_t>(n));
  }
}

void WriteLnStream(TStream& stream, std::string_view s) {
  WriteStringStream(stream, s);
  // The line end is always CR LF.
  stream.WriteBuffer("\r\n", 2);
}

void WriteExtendedToStream(TStream& stream, long double x) {
  static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the 80-bit format");
  unsigned char bytes[sizeof(long double)] = {};
  // memcpy copies the whole object, but only the first kExtendedBytes bytes go to the stream.
  std::memcpy(bytes, &x, sizeof x);
  stream.WriteBuffer(bytes, kExtendedBytes);
}

void WriteLongintToStream(TStream& stream, std::int32_t n) {
  // Written little-endian byte by byte, independent of the host's byte order.
  const auto u = static_cast<std::uint32_t>(n);
  const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                  static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  stream.WriteBuffer(bytes, 4);
}

// ---- Reading ----------------------------------------------------------------------------------

long double ReadExtendedFromStream(TStream& stream, bool& readError) {
  unsigned char bytes[sizeof(long double)] = {};
  // A short read sets readError and returns 0; bytes past the tenth stay zero.
  readError = stream.Read(bytes, kExtendedBytes) != kExtendedBytes;
  if (readError) return 0;
  long double x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

std::int32_t ReadLongintFromStream(TStream& stream, bool& readError) {
  unsigned char b[4] = {};
  readError = stream.Read(b, 4) != 4;
  if (readError) return 0;
  return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                   std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
}

std::string ReadLnStream(TStream& stream, bool& endOfStream, int lineEndMode) {
  std::string line;
  int previous = -1;
  endOfStream = false;
  while (true) {
    const int c = NextByte(stream);
    if (c < 0) {
      // The bytes read so far are returned, so a last line without a line end is kept; endOfStream
      // tells the caller.
      endOfStream = true;
      return line;
    }
    // Control bytes below 32 other than tab never enter the line; detail::EndsLine decides from
    // the byte, the byte before it and lineEndMode whether one ends it.
    if (c >= 32 || c == '\t') {
      line += static_cast<char>(c);
    } else {
      if (detail::EndsLine(c, previous, lineEndMode)) return line;
    }
    previous = c;
  }
}

std::string StreamAsString(TStream& stream) {
  std::string text;
  char buffer[4096];
  // Reads from the current position to the end.
  for (std::int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// On success the stream is left just after the byte; otherwise it is at its end.
bool FindInStream(TStream& stream, std::uint8_t b) {
  for (int c; (c = NextByte(stream)) >= 0;)
    if (c == b) return true;
  return false;
}

std::string ReadStreamUntil(TStream& stream, std::string_view delimiter, int& errCode) {
  errCode = -1;
  // An empty delimiter reads nothing and reports -1.
  if (delimiter.empty()) return {};
  constexpr std::int64_t kChunk = 256;
  const std::int64_t start = stream.Position();
  const std::string lowDelimiter = AsciiLower(delimiter);
  std::string text, lowText;
  char buffer[kChunk];
  while (true) {
    const std::int64_t n = stream.Read(buffer, kChunk);
    // The search starts delimiter.size() - 1 bytes before the new chunk, so a delimiter split
    // across two chunks is found without rescanning old text: with "</a>" and 256 bytes kept, it
    // starts at 253.
    const std::size_t searchFrom = lowText.size() >= delimiter.size() ? lowText.size() - delimiter.size() + 1 : 0;
    text.append(buffer, static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    // ASCII lowering keeps lowText as long as text, so an index in one fits the other.
    lowText += AsciiLower(std::string_view(buffer, static_cast<std::size_t>(std::max<std::int64_t>(n, 0))));
    const std::size_t at = lowText.find(lowDelimiter, searchFrom);
    if (at != std::string::npos) {
      errCode = 0;
      // The text ends with the delimiter, and the stream is put back right after it, undoing the
      // chunk's overshoot.
      text.resize(at + delimiter.size());
      stream.SetPosition(start + static_cast<std::int64_t>(text.size()));
      return text;
    }
    // A short read means the end: the rest is returned and errCode stays -1.
    if (n < kChunk) return text;
  }
}

int CountLinesInStream(TStream& stream) {
  int lines = 0;
  char buffer[4096];
  for (std::int64_t n; (n = stream.Read(buffer, sizeof buffer)) > 0;)
    lines += static_cast<int>(std::count(buffer, buffer + n, '\n'));
  return lines;
}

// ---- Number scanners --------------------------------------------------------------------------

int ScanStreamDecimal(TStream& stream) {
  int c;
  // Only plain blanks are skipped.
  do c = NextByte(stream);
  while (c == ' ');
  const bool negative = c == '-';
  if (c == '+' || c == '-') c = NextByte(stream);
  std::int64_t value = 0;
  // The byte that ends the digits is consumed and not put back.
  for (; IsDigitCode(c); c = NextByte(stream)) value = Accumulate(value, c - '0');
  return Signed(value, negative);
}

double ScanStreamFPNum(TStream& stream, bool allowExponent, int decPSep) {
  bool stoppedOnChar = false;
  const double v = FPScanner{allowExponent, decPSep, true}.Run([&] { return NextByte(stream); }, stoppedOnChar);
  if (stoppedOnChar) stream.Seek(-1, TSeekOrigin::soCurrent);  // the ending byte is read again
  return v;
}

int ScanDecimal(std::string_view s, int& pos) {
  const int len = static_cast<int>(s.size());
  if (len == 0) return 0;
  // pos is 1-based and on return points to the first character after the digits: "  -12x" from 1
  // gives -12 with pos 6 on "x".
  if (pos < 1) pos = 1;
  // A position beyond the end returns 0 and leaves pos as it is.
  if (pos > len) return 0;
  while (pos < len && s[pos - 1] == ' ') ++pos;
  const bool negative = s[pos - 1] == '-';
  if (s[pos - 1] == '+' || s[pos - 1] == '-') ++pos;
  std::int64_t value = 0;
  for (; pos <= len && IsDigitCode(s[pos - 1]); ++pos) value = Accumulate(value, s[pos - 1] - '0');
  return Signed(value, negative);
}

double ScanFPNum(std::string_view s, bool allowExponent, int decPSep, int& pos) {
  if (pos < 1) pos = 1;
  const int len = static_cast<int>(s.size());
  // next advances pos, and past the end it returns -1 without moving, so pos stops at len + 1.
  auto next = [&]() -> int {
    if (pos > len) return -1;
    return static_cast<unsigned char>(s[pos++ - 1]);
  };
  bool stoppedOnChar = false;
  // "3.5kg" from 1 gives 3.5, with pos back at 4 on "k".
  const double v = FPScanner{allowExponent, decPSep, false}.Run(next, stoppedOnChar);
  if (stoppedOnChar) --pos;  // left on the character that ended the scan
  return v;
}

// ---- XML ----------------------------------------------------------------------------------------

std::string ScanForXMLAttrib(std::string_view attributes, std::string_view name) {
  enum class St { Name, AfterEquals, Quoted, Plain };
  // Names are compared case-insensitively, with surrounding blanks removed.
  const std::string wanted = AsciiLower(StripLTBlanks(name));
  St state = St::Name;
  std::string pairName, value;
  for (std::size_t i = 0; i <= attributes.size(); ++i) {
    bool complete = i == attributes.size();
    if (!complete) {
      const char c = attributes[i];
      switch (state) {
        case St::Name:
          // A quote inside a name, or "=" where a value should start or continue, ends the whole
          // search with an empty result.
          if (c == '"') return {};
          if (c == '=') state = St::AfterEquals;
          else pairName += c;
          break;
        case St::AfterEquals:
          // Blanks between "=" and its value are skipped.
          if (c == ' ') break;
          if (c == '"') state = St::Quoted;
          else if (c == '=') return {};
          else {
            value += c;
            state = St::Plain;
          }
          break;
        case St::Quoted:
          if (c == '"') complete = true;
          else value += c;
          break;
        case St::Plain:
          // An unquoted value ends at a blank or a quote.
          if (c == ' ' || c == '"') complete = true;
          else if (c == '=') return {};
          else value += c;
          break;
      }
    }
    if (!complete) continue;
    // `id="x y" size=3` searched for "SIZE": the pair "id" completes at the closing quote, the
    // blank after it begins the next name " size", and "3" completes at the end of the text,
    // giving "3".
    const std::string found = AsciiLower(StripLTBlanks(pairName));
    if (found == wanted) return value;
    pairName.clear();
    value.clear();
    state = St::Name;
  }
  // A missing name and an empty value both give an empty string.
  return {};
}

int ReadNextTagInTextFile(TextFile& f, TStringViewList tagList, std::string& attributes,
                          std::string& contents) {
  // Both tag readers turn their source into a function that yields the next byte and -1 at the
  // end, so detail::ReadNextTag serves both.
  auto next = [&]() -> int { return f.Eof() ? -1 : static_cast<unsigned char>(f.ReadChar()); };
  return detail::ReadNextTag(next, tagList, attributes, contents);
}

int ReadNextTagInStream(TStream& stream, TStringViewList tagList, std::string& attributes,
                        std::string& contents) {
  return detail::ReadNextTag([&] { return NextByte(stream); }, tagList, attributes, contents);
}

bool ScanStreamForXMLTag(TStream& stream, std::string_view tagName, std::string& attributes,
                         std::string& contents) {
  contents.clear();
  const std::string wanted = AsciiLower(tagName);
  auto next = [&] { return NextByte(stream); };
  std::string name;
  bool selfClosing = false;
  while (detail::ReadTag(next, name, attributes, selfClosing)) {
    // Tags with other names are read past; matching ignores ASCII case.
    if (AsciiLower(name) != wanted) continue;
    // A self-closing tag succeeds without contents; otherwise the result is whether its contents
    // could be read.
    return selfClosing || detail::ReadContents(next, name, contents);
  }
  // When no tag matches, attributes are left empty.
  attributes.clear();
  return false;
}

std::string ReadStreamUntilTagList(TStream& stream, TStringViewList tagList, int& tagIndex) {
  // The last entry of tagList is a sentinel: its index is reported at the end of the stream, and
  // meeting that tag does not stop the scan.
  const int sentinel = static_cast<int>(tagList.size()) - 1;
  std::string text;
  while (true) {
    int c = NextByte(stream);
    if (c < 0) break;
    if (c != '<') {
      text += static_cast<char>(c);
      continue;
    }
    // Position of the "<", which has already been consumed.
    const std::int64_t tagStart = stream.Position() - 1;
    std::string tag;
    while ((c = NextByte(stream)) >= 0 && c != '>') tag += static_cast<char>(c);
    std::string name = tag.substr(0, tag.find(' '));
    // "<br/>" and "<br attr>" both give the name "br".
    if (name.ends_with("/")) name.pop_back();
    const int index = c < 0 ? sentinel : detail::LookUpTag(name, tagList);
    if (index >= 0 && index < sentinel) {
      // The stream goes back to the "<" so the found tag can be read next.
      stream.SetPosition(tagStart);
      tagIndex = index;
      return text;
    }
    // A tag that does not stop the scan is copied back in full; an unterminated one at the end
    // lacks its ">".
    text += '<' + tag + (c < 0 ? "" : ">");
  }
  tagIndex = sentinel;
  return text;
}

void WriteXMLStateHeader(TextFile& f, bool withHeader, std::string_view indent,
                         std::string_view classTitle, std::string_view root,
                         std::string_view version, std::string_view dataID) {
  const std::string in(indent);
  if (withHeader) f.WriteLn(in + "<?xml version=\"1.0\"?>");
  f.WriteLn();
  f.WriteLn(in + "<!-- " + std::string(classTitle) + " / VRK Component Suite -->");
  // FindXMLStateRoot recognises the root line by this sig attribute.
  f.WriteLn(in + "<" + std::string(root) + " sig=\"DARAVoriz\" vers=\"" + std::string(version) +
            "\" id=\"" + std::string(dataID) + "\">");
}

bool FindXMLStateRoot(TextFile& f, std::string_view root, std::string_view dataID, int* linesRead) {
  const std::string wantedID = AsciiLower(dataID);
  const std::string start = "<" + AsciiLower(root);
  int count = 0;
  // A null linesRead counts into a local instead.
  if (linesRead == nullptr) linesRead = &count;
  *linesRead = 0;
  while (!f.Eof()) {
    const std::string line = AsciiLower(f.ReadLn());
    ++*linesRead;
    // Both the root's opening and the signature must appear on the same line, matched in lower
    // case anywhere in it.
    if (line.find(start) == std::string::npos || line.find("daravoriz") == std::string::npos) continue;
    // An empty dataID accepts the first root found.
    if (wantedID.empty()) return true;
    const std::size_t at = line.find("id=\"");
    if (at == std::string::npos) continue;
    const std::size_t from = at + 4;
    const std::size_t to = line.find('"', from);
    // Identifiers are written escaped.
    if (to != std::string::npos && AsciiLower(StripLTBlanks(ResolveXMLEntities(line.substr(from, to - from)))) == wantedID)
      return true;
  }
  return false;
}


// ---- Stream editing ------------------------------------------------------------------------

namespace {

// The extraction script's command words, in their fixed order.
constexpr std::string_view kExtractCommands[24] = {
    "incpos",   "resetpos",     "find",        "insert",     "dellast",  "copyrel",
    "endpos",   "setmark",      "moveto",      "makeupper",  "makelower", "noconversion",
    "loadconvtab", "copyabs",   "copyall",     "label",      "loop",     "#",
    "iffound",  "ifnotfound",   "findwithin",  "insertbyte", "insertdate", "convertbyte"};

// The order matches kExtractCommands, so a word's index there is its command.
enum ExtractCommand {
  xcIncPos, xcResetPos, xcFind, xcInsert, xcDelLast, xcCopyRel, xcEndPos, xcSetMark, xcMoveTo,
  xcMakeUpper, xcMakeLower, xcNoConversion, xcLoadConvTab, xcCopyAbs, xcCopyAll, xcLabel, xcLoop,
  xcComment, xcIfFound, xcIfNotFound, xcFindWithin, xcInsertByte, xcInsertDate, xcConvertByte
};

// "FindWithin 20 abc" gives word "findwithin" and rest "20 abc".
void SplitWord(std::string_view line, std::string& word, std::string& rest) {
  const std::string trimmed = StripLTBlanks(line);
  const std::size_t blank = trimmed.find(' ');
  word = AsciiLower(trimmed.substr(0, blank));
  rest = blank == std::string::npos ? std::string() : StripLTBlanks(std::string_view(trimmed).substr(blank + 1));
}

class ExtractRun {
public:
  ExtractRun(std::string input, const TStringList& script) : input_(std::move(input)), script_(script) {
    // The table starts as the identity, so "convertbyte" changes only the bytes it names.
    for (std::size_t i = 0; i < table_.size(); ++i) table_[i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < script.Count(); ++i) {
      std::string word, rest;
      SplitWord(script.Strings(i), word, rest);
      // Labels are collected before running, so a loop may jump forward or back; a repeated label
      // keeps its last line.
      if (word == "label") labels_[AsciiLower(rest)] = i;
    }
  }

  // 0 when the script ran, else the 1-based line of the command that failed.
  int Run() {
    // A loop that never ends is a faulty script; give up after this many steps.
    constexpr long kMaxSteps = 10'000'000;
    long steps = 0;
    for (int line = 0; line < script_.Count(); ++line) {
      // Every executed line counts as a step, jumps included; at the limit the current line is
      // reported as failed.
      if (++steps > kMaxSteps) return line + 1;
      int jump = -1;
      if (!Execute(script_.Strings(line), line, jump)) return line + 1;
      // After a jump, the loop's ++line resumes on the line after the label.
      if (jump >= 0) line = jump;
    }
    return 0;
  }

  const std::string& Output() const { return output_; }

private:
  // Negative or non-numeric text fails the command; large values are held at INT_MAX.
  static bool ToInt(const std::string& s, long& v) {
    std::int64_t x = 0;
    if (!TryStrToInt64(s, x) || x < 0) return false;
    v = static_cast<long>(std::min<std::int64_t>(x, std::numeric_limits<int>::max()));
    return true;
  }

  void Copy(std::size_t from, std::size_t count) {
    // The range is clipped to the input, so a count past the end copies only what is there.
    from = std::min(from, input_.size());
    count = std::min(count, input_.size() - from);
    for (std::size_t i = from; i < from + count; ++i) {
      auto b = static_cast<unsigned char>(input_[i]);
      // conversion_ holds the command that chose the mode; the table applies after loadconvtab or
      // convertbyte.
      if (conversion_ == xcMakeUpper && b >= 'a' && b <= 'z') b -= 32;
      else if (conversion_ == xcMakeLower && b >= 'A' && b <= 'Z') b += 32;
      else if (conversion_ == xcLoadConvTab) b = table_[b];
      output_ += static_cast<char>(b);
    }
  }

  void Find(const std::string& text, std::size_t limit) {
    const std::size_t at = input_.find(text, pos_);
    // A match counts only if it ends within limit, and an empty text never matches; on failure
    // pos_ stays where it was.
    found_ = !text.empty() && at != std::string::npos && at + text.size() <= limit;
    if (found_) pos_ = at + text.size();
  }

  bool Execute(std::string_view lineText, int line, int& jump) {
    std::string word, rest;
    SplitWord(lineText, word, rest);
    if (word.empty()) return true;
    if (word.starts_with("#")) return true;
    const int command = StringIx(word, kExtractCommands) - 1;
    long a = 0, b = 0;
    std::string first, second;
    // Two-argument commands split rest again: for "copyabs 10 20", first is "10" and second "20".
    SplitWord(rest, first, second);
    switch (command) {
      case xcIncPos:
        if (!ToInt(rest, a)) return false;
        pos_ = std::min(input_.size(), pos_ + static_cast<std::size_t>(a));
        return true;
      case xcResetPos: pos_ = 0; return true;
      case xcEndPos: pos_ = input_.size(); return true;
      case xcSetMark: mark_ = pos_; return true;
      case xcMoveTo: pos_ = mark_; return true;
      case xcFind: Find(ProcessHexChars(rest), input_.size()); return true;
      case xcFindWithin: {
        if (!ToInt(first, a)) return false;
        // The match must end no later than a bytes after the current position.
        Find(ProcessHexChars(second), std::min(input_.size(), pos_ + static_cast<std::size_t>(a)));
        return true;
      }
      case xcInsert: output_ += ProcessHexChars(rest); return true;
      case xcInsertByte:
        if (!ToInt(rest, a) || a > 255) return false;
        output_ += static_cast<char>(a);
        return true;
      case xcInsertDate: output_ += FormatDateTime(rest.empty() ? "yyyy-mm-dd" : rest, Now()); return true;
      case xcDelLast:
        if (!ToInt(rest, a)) return false;
        // Removes at most the whole output.
        output_.resize(output_.size() - std::min(output_.size(), static_cast<std::size_t>(a)));
        return true;
      case xcCopyRel:
        if (rest.empty()) {  // from the mark up to the position
          // Copies nothing when the mark is at or after the position.
          if (mark_ < pos_) Copy(mark_, pos_ - mark_);
          return true;
        }
        if (!ToInt(rest, a)) return false;
        Copy(pos_, static_cast<std::size_t>(a));
        pos_ = std::min(input_.size(), pos_ + static_cast<std::size_t>(a));
        return true;
      case xcCopyAbs:
        if (!ToInt(first, a) || !ToInt(second, b)) return false;
        // Copies the bytes from a up to, not including, b, and leaves the position alone.
        if (b > a) Copy(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
        return true;
      case xcCopyAll:
        Copy(pos_, input_.size());
        pos_ = input_.size();
        return true;
      case xcMakeUpper:
      case xcMakeLower:
      case xcNoConversion: conversion_ = command; return true;
      case xcLoadConvTab: return LoadTable(rest);
      case xcConvertByte:
        if (!ToInt(first, a) || !ToInt(second, b) || a > 255 || b > 255) return false;
        table_[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(b);
        // Switches to table mode and keeps earlier table entries.
        conversion_ = xcLoadConvTab;
        return true;
      case xcLabel: return true;
      case xcLoop: {
        const auto target = labels_.find(AsciiLower(rest));
        if (target == labels_.end()) return false;
        // Repeats only while the input is being consumed, so a loop cannot spin in place.
        const auto last = loopPos_.find(line);
        // Jumps back only while input remains and the position has moved since this loop's last
        // pass; otherwise it falls through and forgets its state, so an outer loop can run it
        // again.
        if (pos_ < input_.size() && (last == loopPos_.end() || last->second != pos_)) {
          loopPos_[line] = pos_;
          jump = target->second;
        } else {
          loopPos_.erase(line);
        }
        return true;
      }
      case xcIfFound:
      case xcIfNotFound:
        // The rest of the line runs as a command only when the condition holds; that rest may
        // itself be another condition.
        if (found_ != (command == xcIfFound)) return true;
        return Execute(rest, line, jump);
      default: return false;
    }
  }

  bool LoadTable(const std::string& fileName) {
    try {
      TMemoryStream file;
      file.LoadFromFile(fileName);
      // The file must hold at least 256 bytes; only the first 256 are used.
      if (file.Size() < 256) return false;
      std::memcpy(table_.data(), file.Memory(), 256);
    } catch (const Exception&) {
      // A failed load fails the command and leaves the table and mode as they were.
      return false;
    }
    conversion_ = xcLoadConvTab;
    return true;
  }

  std::string input_;
  const TStringList& script_;
  std::string output_;
  std::size_t pos_ = 0;
  std::size_t mark_ = 0;
  bool found_ = false;
  int conversion_ = xcNoConversion;
  std::array<std::uint8_t, 256> table_{};
  std::map<std::string, int> labels_;
  std::map<int, std::size_t> loopPos_;  // input position at each loop's last pass
};

}  // namespace

int ExtractFromStream(TStream& inStream, TMemoryStream& outStream, const TStringList& script) {
  // Reads inStream from its current position.
  ExtractRun run(StreamAsString(inStream), script);
  const int failedLine = run.Run();
  // The output is written even when a line failed, holding what was produced before it.
  WriteStringStream(outStream, run.Output());
  return failedLine;
}

int SearchAndReplace(TMemoryStream& source, TMemoryStream& target, std::string_view searchText,
                     std::string_view replaceText, bool ignoreCase, int startPos, int maxCount,
                     std::string_view stopText,
                     const std::function<void(std::string_view found, std::string& replacement)>& modify) {
  // Works on the whole memory whatever source's position is; startPos is a 0-based offset.
  const std::string text(static_cast<const char*>(source.Memory()), static_cast<std::size_t>(source.Size()));
  const std::string hay = ignoreCase ? AsciiLower(text) : text;
  const std::string needle = ignoreCase ? AsciiLower(searchText) : std::string(searchText);
  const std::string stop = ignoreCase ? AsciiLower(stopText) : std::string(stopText);
  const std::size_t from = std::min(static_cast<std::size_t>(std::max(startPos, 0)), text.size());
  // stopAt is the first occurrence of stopText at or after startPos, and matches must end there at
  // the latest; without it the whole text counts.
  const std::size_t stopAt = stop.empty() ? text.size() : std::min(hay.find(stop, from), text.size());
  std::string out = text.substr(0, from);
  std::size_t p = from;
  int count = 0;
  // A maxCount of 0 or less means no limit; an empty search text replaces nothing.
  while (!needle.empty() && (maxCount <= 0 || count < maxCount)) {
    const std::size_t at = hay.find(needle, p);
    if (at == std::string::npos || at + needle.size() > stopAt) break;
    out.append(text, p, at - p);
    std::string replacement(replaceText);
    // modify sees the match in its original case and may rewrite the replacement.
    if (modify) modify(std::string_view(text).substr(at, needle.size()), replacement);
    out += replacement;
    // The search resumes after the match, so matches never overlap: "aXbxc" with "x", ignoreCase
    // and "-" gives "a-b-c" and 2.
    p = at + needle.size();
    ++count;
  }
  out.append(text, p, std::string::npos);
  target.Clear();
  WriteStringStream(target, out);
  // target is rewound so it can be read from the start.
  target.SetPosition(0);
  return count;
}

}  // namespace vrk

#pragma once

// The suite's plain string routines: number formatting, lookups, trimming and
// padding, character filters, words and fields, line splitting, a quoted-name
// parser and a byte scrambler.
//
// Strings are UTF-8. Positions are 1-based byte positions (the routines look
// for ASCII characters, which never occur inside a multi-byte character);
// widths and lengths of text meant for display count characters.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/vrkbase.h"

namespace vrk {

class EVRKStringlError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// A set of single-byte characters.
class TCharSet {
public:
  // The set of the given characters.
  constexpr explicit TCharSet(std::string_view chars) {
    for (char c : chars) {
      const auto b = static_cast<unsigned char>(c);
      words_[b >> 6] |= std::uint64_t{1} << (b & 63);
    }
  }
  // Whether c is in the set.
  constexpr bool Contains(char c) const {
    const auto b = static_cast<unsigned char>(c);
    return ((words_[b >> 6] >> (b & 63)) & 1) != 0;
  }

private:
  std::uint64_t words_[4] = {};
};

// Word separators of the word routines: NUL, LF, CR, blank, quotes, comma and
// # % ( ) * + - . / : ; < = > [ \ ] { }
inline constexpr TCharSet WordSeps{std::string_view("\0\n\r \"',#%()*+-./:;<=>[\\]{}", 26)};

// A list of strings.
using TOpenStringArray = std::vector<std::string>;
// A read-only list of strings.
using TStringViewList = std::span<const std::string_view>;

// States of ParseQuotedName.
enum TQuotedStrState : std::uint8_t { vsStart, vs1stQuote, vsQuote, vsNormal, vsEnd };

// ---- Number formatting ----------------------------------------------------------
// Fixed form for decimals >= 0, exponent form with a two-digit exponent for
// decimals = -2 (a row of stars when the exponent needs more digits), a
// four-digit exponent for other negative decimals. A negative width pads
// with zeros.
std::string strff(long double x, int width, int decimals);
std::string strffForcePlus(long double x, int width, int decimals);
// Fixed form while eight significant digits (nine without decimals) show
// the value, else the exponent form of strff with width + 6.
std::string FormatData(double x, int width, int decimals);
std::string SigDigStr(double x, int width, int sigDigits);
// Upper-case hexadecimal text of value with at least digits digits.
std::string Hex(int value, int digits);
// Hexadecimal number at pos; a leading "$" is skipped only at position 1.
// Accumulates in 32 bits, so "FFFFFFFF" reads as -1. No digit gives 0.
int ScanHex(std::string_view s, int& pos);
// Text of b in one of the modes (True/False, Yes/No, ...).
std::string BoolToStr(bool b, int mode);
// Modes: 0 HH:MM:SS.CC, 1 HH:MM:SS, 2 hh"h"MM, 3 hh"h"MM'SS", 4 HH:MM,
// 5 twelve-hour "hh:MMa"/"hh:MMp"; others give the empty string.
std::string TimeString(double secs, std::uint8_t mode);

// ---- Lookups and positions ----------------------------------------------------------
// 1-based index of the first element equal to s (case-sensitive), 0 if none.
int StringIx(std::string_view s, TStringViewList values);
int StringIx(std::string_view s, std::initializer_list<std::string_view> values);
int StringIx(std::string_view s, const std::vector<std::string>& values);
// Position of the num-th occurrence of sub at or after startAt (occurrences do not overlap); 0 when none.
int NumberedPos(std::string_view sub, std::string_view s, int startAt, int num, bool ignoreCase);
// Position of the last occurrence of a one-character sub, 0 when none.
int PosLast(std::string_view sub, std::string_view s);
// Position of the first character that is not a blank, 0 when none.
int FindFirstNonBlank(std::string_view s);
// Number of occurrences of c.
int CountCharInString(char c, std::string_view s, bool caseSensitive);
// Whether s is not empty and every character is c.
bool TestAllChar(std::string_view s, char c);
// Whether a and b are equal ignoring case.
bool EqualAnsiStrings(std::string_view a, std::string_view b);

// ---- Trimming, padding and cutting (only the blank counts as blank) -------------------
// s without leading and trailing blanks.
std::string StripLTBlanks(std::string_view s);
// s without leading blanks.
std::string StripLeadingBlanks(std::string_view s);
// s without trailing blanks.
std::string StripTrailingBlanks(std::string_view s);
// s without leading c.
std::string StripLeadingChars(char c, std::string_view s);
// s without trailing c.
std::string StripTrailingChars(char c, std::string_view s);
// s padded with blanks on the right to width, or its first width characters.
std::string LeftString(std::string_view s, std::uint8_t width);
// s padded with blanks on the left to width, or its first width characters.
std::string RightString(std::string_view s, std::uint8_t width);
// s centred in width with blanks, or its first width characters.
std::string CenterString(std::string_view s, std::uint8_t width);
// n copies of c (n taken in 1..255).
std::string MultiChar(char c, int n);
// s, or its first maxLen - 2 characters and "..".
std::string AbbrevString(std::string_view s, int maxLen);
// s with a trailing backslash, unless empty.
std::string EnsureTrailingBkSlash(std::string_view s);
// s with a trailing c, unless empty.
std::string EnsureTrailingChar(char c, std::string_view s);

// ---- Replacing and filtering -----------------------------------------------------------
// s with every oldChar replaced.
std::string ReplaceCharInString(std::string_view s, char oldChar, char newChar);
// s with every occurrence of oldText replaced by newText, left to right.
std::string ReplaceStringInString(std::string_view s, std::string_view oldText,
                                  std::string_view newText, bool ignoreCase);
// s without c.
std::string RemoveCharInString(std::string_view s, char c);
// s without control characters.
std::string RemoveControlChars(std::string_view s);
// s with every character other than 0-9, A-Z, a-z replaced by "_".
std::string ReduceStringToAZ09(std::string_view s);
// s with every character not allowed in an 8.3 file name replaced by "_".
std::string ReduceStringToFN83CompliantChars(std::string_view s);
// s reversed.
std::string ReverseString(std::string_view s);
// s with umlauts and sharp s spelled out ("ae", "ss").
std::string ExpandDiphthongs(std::string_view s);
// s with each "\#hh" replaced by the character of hexadecimal code hh.
std::string ProcessHexChars(std::string_view s);
// OEM code page 850 bytes to UTF-8 and back; characters the code page lacks
// become "?".
std::string WinAnsiString(std::string_view s);
std::string OEMString(std::string_view s);

// ---- Case ------------------------------------------------------------------------------
// s with the case of every character inverted.
std::string ChangeCase(std::string_view s);
// s with the first letter of each word upper-cased.
std::string CapitalizeString(std::string_view s);
// Whether s looks like an abbreviation: a run of at least two capitals longer than its lower-case letters and digits together.
bool IsAbbreviation(std::string_view s);

// Character classes: 0-9, A-Z and a-z, both, hexadecimal digits.
bool IsDigit(char c);
bool IsLetter(char c);
bool IsDigitLetter(char c);
bool IsHexChar(char c);

// ---- Words, fields and tokens -------------------------------------------------------------
// Number of words (separated by WordSeps).
int CountWords(std::string_view s);
// The word around position pos; the second form also gives its bounds.
std::string ExtractWordFromString(std::string_view s, int pos);
std::string ExtractWordFromString(std::string_view s, int pos, int& startPos, int& endPos);
// Field index of s between delim separators.
std::string ExtractSubString(std::string_view s, int index, std::string_view delim);
// Splits s at delim into tokens (at most 100); returns their number.
int Tokenize(std::string_view s, std::string_view delim, TOpenStringArray& tokens);
// Reads a quoted name one character at a time.
bool ParseQuotedName(char c, char quoteChar, std::string& name, TQuotedStrState& state);
// Line-end modes: 0 LF, 1 CR, 2 either, 3 CR after LF, 4 LF after CR.
std::string ReadLnString(std::string_view s, int& pos, bool& endOfString, int lineEndMode);

// The index-th (1-based) text enclosed by c1 and c2, defaultValue when there is none.
std::string ExtractParam(std::string_view s, int index, char c1, char c2,
                         std::string_view defaultValue);
std::string UUEncodeStr(std::string_view s);
std::string UUDecodeStr(std::string_view s);
// Line and column (1-based, columns in characters) of the byte at pos.
void TextLineCoords(std::string_view text, int pos, int& line, int& column);
// The tag readers on a string: pos moves past what was consumed; the
// result is the 0-based index of the tag's name in tagList, or the last index.
int ReadNextTagInString(std::string_view s, int& pos, TStringViewList tagList,
                        std::string& attributes, std::string& contents);
// Finds the next tag from pos1 without reading contents: pos1 and pos2 get the
// positions of its "<" and ">" (both 0 when there is none); an end tag is
// looked up without its "/".
int DetectNextTagInString(std::string_view s, int& pos1, int& pos2, TStringViewList tagList,
                          std::string& attributes, bool& isEndTag);

// ---- Scrambling --------------------------------------------------------------------------
// Reseeds the process-wide random generator with seed to build the tables.
void InitScramble(int seed);
// A reversible scrambling of s, and its inverse.
std::string Scramble(std::string_view s);
std::string DeScramble(std::string_view s);

// ---- Regular-expression matcher --------------------------------------------------------------
// A small language: literals, "." (any character), sets "[a-z]" and "[^...]",
// the anchors "^" and "$", literal groups "(...)", and the repeaters "*",
// "+" and "?" after a character, set, "." or group. "\" quotes the next
// character and "\#hh" gives a character by its hexadecimal code. Sets hold
// single bytes; positions are 1-based byte positions.
enum TGrepTokenAct : std::uint8_t { taNormal, taAnyByte, taEol, taBol, taSet, taMult0, taMult1, taOpti };

// One compiled element of a TGrep pattern.
struct TGrepToken {
  // What the token matches.
  TGrepTokenAct Action = taNormal;
  // taNormal: the number of characters; repeaters: -1 for a set, 0 for any
  // character, n > 0 for a text of n bytes.
  std::int32_t Count = 0;
  // Texts at 1..Count; for sets '*' marks a member, ' ' a non-member, by code.
  char Data[256] = {};
  int MatchPos = 0;  // where the token matched in the last match
};

// A regular-expression matcher: Compile a pattern, then Match texts and read where the match
// lies.
class TGrep : public TComponent {
public:
  // Most tokens a pattern compiles to.
  static constexpr int kMaxTokens = 64;

  // A matcher without a pattern, owned by owner, which deletes it.
  explicit TGrep(TComponent* owner);
  std::string ClassName() const override { return "TGrep"; }

  // The pattern last set.
  const std::string& RegExp() const { return regExp_; }
  // Compiles s; raises EVRKStringlError on an error when StopOnError is set.
  void SetRegExp(const std::string& s);
  // Whether letters match either case.
  bool IgnoreCase() const { return ignoreCase_; }
  void SetIgnoreCase(bool b);  // compiles again, never raises
  // Byte position MatchString starts at.
  int SearchStartPos() const { return searchStartPos_; }
  void SetSearchStartPos(int pos) { searchStartPos_ = pos; }
  // Whether a pattern that does not compile raises.
  bool StopOnError() const { return stopOnError_; }
  void SetStopOnError(bool b) { stopOnError_ = b; }

  // Builds the token list; 0 or the error code (its text by ErrorText).
  int CompileRegExp(const std::string& s);
  // Code of the last compilation's error, 0 for none.
  int ErrorCode() const { return errorCode_; }
  // Text of an error code.
  static std::string ErrorText(int code);
  // Number of compiled tokens.
  int NumRegExpTokens() const { return static_cast<int>(tokens_.size()); }
  // Token i, clamped into 1..NumRegExpTokens.
  TGrepToken GetRegExpToken(int i) const;

  // The leftmost match from SearchStartPos on; false also when the last
  // compilation failed or the expression is empty.
  bool MatchString(const std::string& s, int& matchPos);
  int MatchStart() const { return matchStart_; }
  int MatchEnd() const { return matchEnd_; }  // the last byte of the match

  // Writes the compiled tokens as text to a file.
  void PrintRegExp(const std::string& fileName) const;

private:
  bool TryToken(std::size_t k, int p);
  bool TryTokenAt(std::size_t k, int p);
  int ItemLength(const TGrepToken& t, int p) const;
  int RunEnd(const TGrepToken& t, int p) const;

  std::string regExp_;
  bool ignoreCase_ = false;
  int searchStartPos_ = 1;
  bool stopOnError_ = true;
  std::vector<TGrepToken> tokens_;
  int errorCode_ = 0;
  int matchStart_ = 0;
  int matchEnd_ = 0;
  std::string subject_;  // the string being matched
  // Per text position, bit k set when token k is known to fail there: each
  // (token, position) pair is worked out once, so matching stays polynomial.
  std::vector<std::uint64_t> failed_;
};

namespace detail {
// The pieces of the tag readers, shared by their string, stream and text-file
// forms. next() returns the next byte, or -1 at the end of the input.
using TNextByte = std::function<int()>;
// Skips to the next "<" and splits the tag up to ">"; false when the input
// ends first.
bool ReadTag(const TNextByte& next, std::string& name, std::string& attributes, bool& selfClosing);
// Reads up to the end tag of name and drops it; false when the input ends first.
bool ReadContents(const TNextByte& next, const std::string& name, std::string& contents);
// 0-based index of the lower-cased name in tagList, else the last index.
int LookUpTag(const std::string& name, TStringViewList tagList);
int ReadNextTag(const TNextByte& next, TStringViewList tagList, std::string& attributes,
                std::string& contents);
// Whether control character c ends a line under lineEndMode, previous being
// the character read just before it.
bool EndsLine(int c, int previous, int lineEndMode);
}  // namespace detail

}  // namespace vrk

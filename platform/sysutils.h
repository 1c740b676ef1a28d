#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vrk {

// Root of every exception the suite and its platform layer raise.
class Exception : public std::exception {
public:
  // An exception with its message text.
  explicit Exception(std::string message) : message_(std::move(message)) {}
  // The message, as what() gives it.
  const std::string& Message() const noexcept { return message_; }
  // Replaces the message.
  void SetMessage(std::string message) { message_ = std::move(message); }
  // The message.
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

// Arithmetic faults: invalid arguments of math routines, overflow, division by zero.
class EMathError : public Exception {
public:
  using Exception::Exception;
};

// A failed file operation; ErrorCode is the operating system's error number (0 when unknown).
class EInOutError : public Exception {
public:
  // An error with its message and the system's error number.
  explicit EInOutError(std::string message, int errorCode = 0)
      : Exception(std::move(message)), errorCode_(errorCode) {}
  // The system's error number, 0 when unknown.
  int ErrorCode() const noexcept { return errorCode_; }

private:
  int errorCode_;
};

// Text that does not convert to the number or value asked for.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// Assign between persistent objects that do not know each other.
class EAssignError : public EConvertError {
public:
  using EConvertError::EConvertError;
};

// An index outside a list's bounds.
class EListError : public Exception {
public:
  using Exception::Exception;
};

class EStreamError : public Exception {
public:
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EOutOfMemory : public Exception {
public:
  using Exception::Exception;
};

// ---- Rounding --------------------------------------------------------------
// Halves go to the even neighbour. Conversions to integers saturate at the
// target type's limits and map NaN to 0, so no input is undefined behaviour.
double RoundHalfEven(double x);
std::int64_t Round(double x);
// Towards zero, saturating.
std::int64_t Trunc(double x);
// Rounded (halves to even) or truncated to int, saturating.
int RoundInt(double x);
int TruncInt(double x);
// v clamped into the range of int.
int ClampToInt(std::int64_t v);

// ---- Real to text (independent of the process locale) ----------------------
// Formatted conversion of a real with field width and decimal count:
// decimals >= 0 gives the fixed form, decimals < 0 the exponent form
// " d.dddE+dddd" with width - 8 significant digits (2..18). Right-aligned in
// width. NaN is "Nan", infinities "+Inf" and "-Inf".
std::string StrReal(long double x, int width, int decimals = -1);

// Shortest text that reads back to the same double; '.' as decimal point,
// exponent as "E" followed by an optional "-" ("1E20", "1.5E-7").
std::string FloatToStr(double x);

// Fixed-point text with the given decimals, '.' as decimal point ("%.*f").
std::string FloatToStrF(double x, int decimals);

// Decimal text of v.
std::string IntToStr(std::int64_t v);

// Upper-case hexadecimal, at least `digits` digits (two's complement for negatives).
std::string IntToHex(std::int64_t v, int digits);

// ---- Text to number ---------------------------------------------------------
// Leading and trailing blanks are allowed; a "$" prefix reads hexadecimal.
// Failures raise EConvertError ("'x' is not a valid integer value").
int StrToInt(std::string_view s);
std::int64_t StrToInt64(std::string_view s);
// As StrToInt and StrToInt64, false instead of raising.
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, std::int64_t& value);
// As StrToInt, defaultValue instead of raising.
int StrToIntDef(std::string_view s, int defaultValue);

// '.' is the decimal point whatever the locale; raises EConvertError
// ("'x' is not a valid floating point value").
double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, double& value);
double StrToFloatDef(std::string_view s, double defaultValue);

// ---- UTF-8 text ---------------------------------------------------------------
// Strings hold UTF-8; these count, cut, change case and compare by characters.
int Utf8Length(std::string_view s);
// count characters from the 1-based character position index1; an index below
// 1 counts as 1, a negative count gives the empty string.
std::string Utf8Copy(std::string_view s, int index1, int count);

std::string AnsiUpperCase(std::string_view s);  // every character, Unicode case mapping
// Every character, Unicode case mapping.
std::string AnsiLowerCase(std::string_view s);
std::string UpperCase(std::string_view s);      // a-z only
std::string LowerCase(std::string_view s);      // A-Z only

// Negative, zero or positive like strcmp. The Ansi forms fold the case of every
// character; the others only that of A-Z and a-z.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);

// Remove leading and/or trailing blanks and control characters (codes up to 32).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ---- Pattern formatting ------------------------------------------------------
// Formats x by a pattern: "0" a digit always shown, "#" a digit shown when
// significant, the first "." the decimal point, "," anywhere before it groups
// thousands, "E+"/"E-" (or "e+"/"e-") followed by "0"s an exponent, text in
// single or double quotes verbatim, ";" separating the sections for positive,
// negative and zero values. The point and the comma always come out as '.'
// and ','; NaN and infinities read "NAN", "INF", "-INF".
std::string FormatFloat(std::string_view format, double x);

// The decimal separator of the user's locale ('.' when it is no single ASCII
// character). Only for showing numbers to the user: conversions above never
// use it. SetDecimalSeparator overrides it; '\0' goes back to the locale's.
char DecimalSeparator();
void SetDecimalSeparator(char c);

// ---- Random numbers -------------------------------------------------------
// One generator for the whole process, deterministic after a seed.
double Random();                 // in [0, 1)
int Random(int range);           // in [0, range); 0 when range <= 0
std::uint32_t RandSeed();
void SetRandSeed(std::uint32_t seed);
void Randomize();                // seeds from the clock

// Lets the system back a large block with huge pages: a fresh block is
// otherwise taken one page fault per 4 KiB.
void AdviseLargeBlock(void* block, std::size_t bytes) noexcept;

}  // namespace vrk

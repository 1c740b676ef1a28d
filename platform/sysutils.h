#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vrk {

// Root of every exception the suite and its platform layer raise.
class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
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
  explicit EInOutError(std::string message, int errorCode = 0)
      : Exception(std::move(message)), errorCode_(errorCode) {}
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
std::int64_t Trunc(double x);
int RoundInt(double x);
int TruncInt(double x);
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

std::string IntToStr(std::int64_t v);

// Upper-case hexadecimal, at least `digits` digits (two's complement for negatives).
std::string IntToHex(std::int64_t v, int digits);

// ---- Text to number ---------------------------------------------------------
// Leading and trailing blanks are allowed; a "$" prefix reads hexadecimal.
// Failures raise EConvertError ("'x' is not a valid integer value").
int StrToInt(std::string_view s);
std::int64_t StrToInt64(std::string_view s);
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, std::int64_t& value);
int StrToIntDef(std::string_view s, int defaultValue);

// '.' is the decimal point whatever the locale; raises EConvertError
// ("'x' is not a valid floating point value").
double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, double& value);
double StrToFloatDef(std::string_view s, double defaultValue);

// ---- Random numbers -------------------------------------------------------
// One generator for the whole process, deterministic after a seed.
double Random();                 // in [0, 1)
int Random(int range);           // in [0, range); 0 when range <= 0
std::uint32_t RandSeed();
void SetRandSeed(std::uint32_t seed);
void Randomize();                // seeds from the clock

}  // namespace vrk

#pragma once

// The number grammar shared by the numeric inputs, the report list's row
// editor and the numeric label, and TNumIO, a single-line edit that only
// ever holds a number: every change of its text is read again, and a text
// that is not a number in range gives way to the last accepted one.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/vrkbase.h"
#include "platform/stdctrls.h"

namespace vrk {

// itDynamic lets the first character choose: "$" hexadecimal, "%" binary,
// "&" octal, anything else as itExp.
enum TInFormat : std::uint8_t { itExp, itFloat, itFixPoint, itInt, itHex, itOct, itBin, itDynamic };

// ---- Number grammar -------------------------------------------------------------
// Scanners take a 1-based position, skip blanks before the number (never past
// the last character) and leave the position on the first character that does
// not belong to it. Values accumulate in 32 bits: 32 binary ones read as -1.
int ScanBinary(std::string_view s, int& pos);
int ScanOctal(std::string_view s, int& pos);

// Not empty, and every character a digit of the base (hex: 0-9, a-f, A-F).
bool IsValidBinary(std::string_view s);
bool IsValidOctal(std::string_view s);
bool IsValidHex(std::string_view s);
// Not empty, a leading "+", "-" or digit, then digits only; a lone sign passes.
bool IsValidInteger(std::string_view s);
// True when the text starts with a complete real number; what follows the
// character that ends it is not looked at ("12AB" passes). Exponents above
// 4200 fail.
bool IsValidFloat(std::string_view s, bool allowExponent, TDecPSep decPSep);
// The whole text is an optional sign, digits and at most one separator, with
// no digit required after it; "-", "." and "12." pass.
bool IsValidFixPoint(std::string_view s, TDecPSep decPSep);

// Exactly `digits` digits of the value's low 32 bits (octal at most 11,
// binary at most 32; fewer than 1 counts as 1), leading zeros kept and
// higher digits dropped.
std::string OctStr(std::int64_t value, int digits);
std::string BinStr(std::int64_t value, int digits);

// The separator characters a TDecPSep accepts, dsSystem resolved through the
// user's decimal separator: the comma when it is a comma, else the point.
// Returns the scanners' separator code: 1 point, 2 comma, 3 both.
int AcceptedSeparators(TDecPSep decPSep);

// Reads a whole text as a number of the format, the way the edit does: empty
// text fails and leaves value alone; leading blanks are dropped, any other
// blank fails; blanks only, a lone sign, a lone separator, a lone prefix and
// an exponent still being typed ("1.5e", "1.5e-") read as far as they go.
// Integers that do not fit in 32 bits (signed for itInt, unsigned for the
// other bases) fail; the unsigned bases give the 32-bit pattern as a signed
// value, as the hexadecimal scanner does ("FFFFFFFF" is -1).
bool ConvertNumString(std::string_view text, TInFormat format, TDecPSep decPSep, double& value);

// ---- TNumIO ------------------------------------------------------------------------
// A control created by code accepts only 0 until its range is set; at design
// time the range starts at +-1.7e308. Zero always passes the range test.
class TNumIO : public TCustomEdit {
public:
  explicit TNumIO(TComponent* owner);
  std::string ClassName() const override { return "TNumIO"; }
  // From another TNumIO: format, beep, range and separator (not the decimals
  // or the text), and the text is checked again.
  void Assign(const TPersistent* source) override;

  TInFormat InputFormat() const { return inputFormat_; }
  void SetInputFormat(TInFormat value);
  // Decimals of itFixPoint, kept in 1..8.
  int FixPointDecPlaces() const { return fixPointDecPlaces_; }
  void SetFixPDecPl(int value);
  // A refused edit sounds the message beep.
  bool Beep() const { return beep_; }
  void SetBeep(bool value) { beep_ = value; }
  // Setting one end beyond the other swaps them.
  double RangeLow() const { return rangeLow_; }
  void SetRangeLow(double value);
  double RangeHigh() const { return rangeHigh_; }
  void SetRangeHigh(double value);
  TDecPSep DecPlaceSep() const { return decPSep_; }
  void SetDecPSep(TDecPSep value);

  // Writes the text without checking it and without OnChange.
  void SetEditText(const std::string& text);
  // Shows x in the input format, with the separator the edit accepts, so
  // that the user can edit it; the text becomes the one a refused edit restores.
  void SetLabValue(double x);
  // The text's value whatever the separator mode (a comma reads as a point);
  // 0 for a text that is not a number.
  double GetLabValue() const;
  // The number grammar of the input format and separator.
  bool ConvertNumString(const std::string& text, double& value) const;

protected:
  void AssignTo(TPersistent* dest) const override;
  // Checks the new text: a number in range is accepted (OnChange fires),
  // anything else gives way to the last accepted text.
  void Change() override;

private:
  void Revalidate();
  std::string WithAcceptedSeparator(std::string text) const;
  void CutFixPoint(std::string& current, int& caret, std::string& replacement, bool& replace) const;

  TInFormat inputFormat_ = itDynamic;
  int fixPointDecPlaces_ = 2;
  std::string lastAccepted_;
  bool internalChange_ = false;
  bool beep_ = false;
  double rangeLow_ = 0;
  double rangeHigh_ = 0;
  TDecPSep decPSep_ = dsSystem;
};

}  // namespace vrk

/*
 * Shows a double as read-only text, framed and flanked by optional texts, in one of several
 * display forms. FormattedValue picks the notation: the local fixed, exponent, general and decimal
 * formatters, 32-bit patterns, DegreeStr, date/time or SI prefixes. NumberText then swaps the
 * separator, adds a plus sign, lets OnBeforeDisplay edit the text, and falls back to the overflow
 * indicator when the text is empty or too wide. Paint draws the side texts, the field and the
 * number into an off-screen bitmap of the control's size and copies it to the screen; in
 * transparent mode it ANDs the bitmap onto the screen. Setters go through Store, which repaints
 * only when a value really changes.
 */
#include "controls/numlab.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/stringl.h"
#include "controls/numio.h"
#include "numerics/math1.h"
#include "platform/datetime.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

const std::string kDegreeSign = "\xC2\xB0";

// Pads on the left up to width and never shortens: "5" with width 3 becomes "  5".
std::string PadLeft(std::string s, int width)
{
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

// ---- The platform's Format notations with field width 1 and precision p --------------------

std::string NonFinite(double v) { return std::isnan(v) ? "NAN" : v > 0 ? "INF" : "-INF"; }

// Mantissa digits and decimal exponent of v in scientific form with
// `decimals` digits after the point ("1.23", 3 for 1234.5 and 2 decimals).
void Scientific(double v, int decimals, std::string& mantissa, int& exponent)
{
  // to_chars writes mantissa, 'e' and exponent; the exponent is read from just after the 'e'.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
  const std::string text(buf, res.ptr);
  const std::size_t e = text.find('e');
  mantissa = text.substr(0, e);
  exponent = std::atoi(text.c_str() + e + 1);
}

// The exponent always gets a sign and at least three digits: -5 gives "E-005", 123 gives "E+123".
std::string ExponentText(int exponent)
{
  std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 3)
    digits.insert(0, 3 - digits.size(), '0');
  return std::string("E") + (exponent < 0 ? "-" : "+") + digits;
}

// Only text with a point is trimmed, so "100" keeps its zeros; "1.500" becomes "1.5" and "2.000"
// becomes "2".
void DropTrailingZeros(std::string& t)
{
  if (t.find('.') == std::string::npos)
    return;
  t.erase(t.find_last_not_of('0') + 1);
  if (t.back() == '.')
    t.pop_back();
}

// f: p decimals.
std::string FormatFixed(double v, int p)
{
  if (!std::isfinite(v))
    return NonFinite(v);
  // Up to 309 integer digits of the largest double, with a sign, the point and at most 15
  // decimals, fit into this buffer.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, p);
  return std::string(buf, res.ptr);
}

// e: p significant digits (at least one), "E", a sign and three or more exponent digits.
std::string FormatExponent(double v, int p)
{
  if (!std::isfinite(v))
    return NonFinite(v);
  std::string mantissa;
  int exponent = 0;
  // p significant digits are p - 1 decimals in scientific form: 1234.5 with p = 3 gives
  // "1.23E+003".
  Scientific(v, std::max(p, 1) - 1, mantissa, exponent);
  return mantissa + ExponentText(exponent);
}

// g: p significant digits without trailing zeros, in fixed notation while the
// value is at least 0.00001 and has no more than p integer digits, else in
// the exponent notation of e.
std::string FormatGeneral(double v, int p)
{
  if (!std::isfinite(v))
    return NonFinite(v);
  const int digits = std::max(p, 1);
  std::string mantissa;
  int exponent = 0;
  Scientific(v, digits - 1, mantissa, exponent);
  // The exponent is taken after rounding to p digits. With p = 3, 1234.5 gives "1.23E+003", 12.5
  // gives "12.5", 0.0000012 goes to exponent form, and 0 gives "0".
  if (v != 0 && (exponent < -5 || exponent >= digits)) {
    DropTrailingZeros(mantissa);
    return mantissa + ExponentText(exponent);
  }
  std::string fixed = FormatFixed(v, v == 0 ? 0 : digits - 1 - exponent);
  DropTrailingZeros(fixed);
  return fixed;
}

// d: at least p digits, zero-filled after the sign.
std::string FormatDecimal(std::int64_t v, int p)
{
  // The magnitude is negated as unsigned, so the smallest int64 does not overflow; -5 with p = 3
  // gives "-005".
  const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  std::string digits = std::to_string(magnitude);
  if (static_cast<int>(digits.size()) < p)
    digits.insert(0, static_cast<std::size_t>(p) - digits.size(), '0');
  return (v < 0 ? "-" : "") + digits;
}

// ---- Display forms ------------------------------------------------------------------

bool InInt32(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }
// The integers that hexadecimal, binary and octal show as 32-bit patterns.
bool In32BitPattern(double v) { return v >= -2147483648.0 && v <= 4294967295.0; }
// The upper bound is exclusive because 2^63 is a double but no int64.
bool InInt64(double v) { return v >= -9223372036854775808.0 && v < 9223372036854775808.0; }

// The last `digits` digits of the pattern; precision 0 shows as many digits
// as the value needs, so that it never shows nothing.
std::string PatternDigits(std::int64_t v, int precision, int maxDigits, int bitsPerDigit)
{
  // The digits are cut to at most maxDigits, and only the last n characters of the formatted
  // pattern are kept.
  if (precision > 0) {
    const int n = std::min(precision, maxDigits);
    std::string t = bitsPerDigit == 4 ? IntToHex(static_cast<std::uint32_t>(v), n)
                    : bitsPerDigit == 3 ? OctStr(v, n)
                                        : BinStr(v, n);
    return t.substr(t.size() - std::min(t.size(), static_cast<std::size_t>(n)));
  }
  auto pattern = static_cast<std::uint32_t>(v);
  // Adds digits while bits remain above them; 255 needs two hex digits, and -1 fills all eight,
  // since its 32-bit pattern is all ones.
  int needed = 1;
  while (bitsPerDigit * needed < 32 && (pattern >> (bitsPerDigit * needed)) != 0)
    ++needed;
  return bitsPerDigit == 4 ? IntToHex(pattern, needed) : bitsPerDigit == 3 ? OctStr(v, needed) : BinStr(v, needed);
}

// Only these forms get the comma swap and the forced plus sign; hex, binary, date/time and state
// text are shown as formatted.
bool TakesSeparatorAndSign(TDisplay d) { return d != dtHex && d != dtDateTime && d != dtState && d != dtBin; }

}  // namespace

// ---- Angles -------------------------------------------------------------------------

std::string DegreeStr(int kind, int decimals, double value)
{
  // The decimals are held to 0..8; non-finite values give an empty text, which shows as overflow.
  const int d = std::clamp(decimals, 0, 8);
  if (!std::isfinite(value))
    return {};
  if (kind == 0)
    return strff(value, 1, d) + kDegreeSign;
  // Kinds other than 0, 1 and 2 give the plain number without a degree sign.
  if (kind != 1 && kind != 2)
    return strff(value, 1, d);

  // Rounded once in units of the last decimal shown and then split, so that
  // 12.9999 carries into 13° instead of showing 60 minutes; the sign stands
  // apart, so that -0.5 keeps it.
  std::int64_t scale = 1;
  for (int i = 0; i < d; ++i)
    scale *= 10;
  const std::int64_t partsPerDegree = kind == 1 ? 60 : 3600;
  const double units = std::fabs(value) * static_cast<double>(partsPerDegree * scale);
  // Stops before Round could overflow int64; such values give an empty text.
  if (units >= 9e18)
    return {};
  const std::int64_t total = Round(units);
  // A value that rounds to zero shows without a sign, so -0.00001 never reads as "-0°".
  const std::string sign = value < 0 && total != 0 ? "-" : "";
  // Splits whole and fractional units and zero-pads the fraction: 75 at scale 100 gives "0.75",
  // padded to d + 3 characters.
  auto withDecimals = [&](std::int64_t u) {
    std::string t = std::to_string(u / scale);
    if (d > 0) {
      std::string frac = std::to_string(u % scale);
      t += "." + std::string(static_cast<std::size_t>(d) - frac.size(), '0') + frac;
    }
    return PadLeft(t, d + 3);
  };
  const std::int64_t perDegree = partsPerDegree * scale;
  std::string text = sign + std::to_string(total / perDegree) + kDegreeSign + " ";
  const std::int64_t rest = total % perDegree;
  // Kind 1 with d = 1 and 12.9999: 600 parts per degree, 7799.94 rounds to 7800, which shows as
  // 13° and 0.0 minutes.
  if (kind == 1)
    return text + withDecimals(rest) + "'";
  const std::int64_t perMinute = 60 * scale;
  // Kind 2 with d = 0 and 1.5: a total of 5400 seconds gives 1 degree, 30 minutes and 0 seconds.
  return text + PadLeft(std::to_string(rest / perMinute), 2) + "' " + withDecimals(rest % perMinute) + "\"";
}

// ---- TNumLab ------------------------------------------------------------------------

TNumLab::TNumLab(TComponent* owner) : TGraphicControl(owner)
{
  SetBounds(Left(), Top(), 160, 28);
}

template <typename T>
void TNumLab::Store(T& field, const T& value)
{
  // Compares with ==, so a NaN value is never equal to itself and always repaints.
  if (field == value)
    return;
  field = value;
  Repaint();
}

void TNumLab::SetLabValue(double value) { Store(value_, value); }
void TNumLab::SetDisplayType(TDisplay value) { Store(displayType_, value); }

void TNumLab::SetPrecision(int value)
{
  // Negative precision is ignored, and larger values are capped at 15.
  if (value < 0)
    return;
  Store(precision_, std::min(value, 15));
}

void TNumLab::SetComma(bool value) { Store(comma_, value); }
void TNumLab::SetForcePlusSign(bool value) { Store(forcePlusSign_, value); }
void TNumLab::SetDTFormat(const std::string& value) { Store(dtFormat_, value); }
void TNumLab::SetStateText(const std::string& value) { Store(stateText_, value); }
void TNumLab::SetOverflowIndicator(const std::string& value) { Store(overflowIndicator_, value); }
void TNumLab::SetEmpty(bool value) { Store(empty_, value); }
void TNumLab::SetLeftText(const std::string& value) { Store(leftText_, value); }
void TNumLab::SetRightText(const std::string& value) { Store(rightText_, value); }

void TNumLab::SetLeftSpace(int value)
{
  if (value < 0)
    return;
  // Negative space is ignored; larger values are capped at the current width at the time of the
  // call.
  Store(leftSpace_, std::min(value, Width()));
}

void TNumLab::SetLabelWidth(int value) { Store(labelWidth_, value); }
void TNumLab::SetAlignment(TAlignment value) { Store(alignment_, value); }
void TNumLab::SetLeftTextAlignment(TAlignment value) { Store(leftTextAlignment_, value); }
void TNumLab::SetRightTextAlignment(TAlignment value) { Store(rightTextAlignment_, value); }
void TNumLab::SetFrameStyle(TFrameStyle value) { Store(frameStyle_, value); }

void TNumLab::SetColorScheme(TColorScheme value)
{
  // Shadow and highlight follow the scheme; frameDark_ keeps its value.
  if (value == colorScheme_)
    return;
  colorScheme_ = value;
  frameShadow_ = SchemeShadowColor(value);
  frameHighlight_ = SchemeHighlightColor(value);
  Repaint();
}

void TNumLab::SetColorLabBakG(TColor value) { Store(colorLabBakG_, value); }
void TNumLab::SetColorLabText(TColor value) { Store(colorLabText_, value); }
void TNumLab::SetColorOutBakG(TColor value) { Store(colorOutBakG_, value); }
void TNumLab::SetColorOutText(TColor value) { Store(colorOutText_, value); }
void TNumLab::SetTransparent(bool value) { Store(transparent_, value); }

void TNumLab::SetEnabled(bool enabled)
{
  TGraphicControl::SetEnabled(enabled);
  Repaint();
}

void TNumLab::Assign(const TPersistent* source)
{
  const auto* src = dynamic_cast<const TNumLab*>(source);
  if (!src) {
    TGraphicControl::Assign(source);
    return;
  }
  // Copies the fields directly, bypassing the setters' limits, and repaints once at the end.
  leftSpace_ = src->leftSpace_;
  empty_ = src->empty_;
  labelWidth_ = src->labelWidth_;
  precision_ = src->precision_;
  leftText_ = src->leftText_;
  rightText_ = src->rightText_;
  frameStyle_ = src->frameStyle_;
  alignment_ = src->alignment_;
  rightTextAlignment_ = src->rightTextAlignment_;
  leftTextAlignment_ = src->leftTextAlignment_;
  overflowIndicator_ = src->overflowIndicator_;
  value_ = src->value_;
  stateText_ = src->stateText_;
  transparent_ = src->transparent_;
  colorLabBakG_ = src->colorLabBakG_;
  colorLabText_ = src->colorLabText_;
  colorOutBakG_ = src->colorOutBakG_;
  colorOutText_ = src->colorOutText_;
  frameDark_ = src->frameDark_;
  frameShadow_ = src->frameShadow_;
  frameHighlight_ = src->frameHighlight_;
  colorScheme_ = src->colorScheme_;
  displayType_ = src->displayType_;
  Repaint();
}

void TNumLab::AssignTo(TPersistent* dest) const
{
  if (auto* target = dynamic_cast<TNumLab*>(dest)) {
    target->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(dest);
}

void TNumLab::MouseMove(TShiftState shift, int x, int y)
{
  // 0 left of the field, 1 over it, 2 to its right: with leftSpace_ 20 and labelWidth_ 80, x = 50
  // gives 1.
  mouseArea_ = x <= leftSpace_ ? 0 : x <= leftSpace_ + labelWidth_ ? 1 : 2;
  TGraphicControl::MouseMove(shift, x, y);
}

// ---- Text of the number -------------------------------------------------------------

// The number in the display form, or an empty text when it does not fit the form.
std::string TNumLab::FormattedValue() const
{
  const double v = value_;
  const int p = precision_;
  switch (displayType_) {
    case dtFloat: return FormatGeneral(v, p);
    case dtFixP: return FormatFixed(v, p);
    case dtExp: return FormatExponent(v, p);
    case dtHex: return In32BitPattern(v) ? PatternDigits(Round(v), p, 8, 4) : std::string();
    case dtZeroInt: return InInt32(v) ? FormatDecimal(Round(v), p) : std::string();
    // dtInt uses the full int64 span and ignores the precision; dtZeroInt pads to p digits but
    // stays within int32.
    case dtInt: return InInt64(v) ? FormatDecimal(Round(v), 0) : std::string();
    case dtDateTime:
      // A value FormatDateTime cannot convert throws; the empty result then shows the overflow
      // indicator.
      try {
        return FormatDateTime(dtFormat_, v);
      } catch (const Exception&) {
        return {};  // no calendar day
      }
    case dtState: return stateText_;
    case dtBin: return In32BitPattern(v) ? PatternDigits(Round(v), p, 32, 1) : std::string();
    case dtOct: return In32BitPattern(v) ? PatternDigits(Round(v), p, 12, 3) : std::string();
    case dtDeg: return DegreeStr(0, p, v);
    case dtDegMin: return DegreeStr(1, p, v);
    case dtDegMinSec: return DegreeStr(2, p, v);
    case dtEEng: return FormatSIPrefix(v, p);
    case dtEEngNoDP: return FormatSIPrefix(v, -p);
  }
  return {};
}

std::string TNumLab::NumberText()
{
  if (empty_)
    return {};
  std::string text = FormattedValue();
  // An empty result means overflow in every form but dtState, where an empty state text is simply
  // shown as empty.
  const bool overflow = text.empty() && displayType_ != dtState;
  if (overflow) {
    text = overflowIndicator_;  // shown as it stands, without sign or separator
  } else if (TakesSeparatorAndSign(displayType_)) {
    // With comma_ set every point becomes a comma, otherwise every comma becomes a point; the plus
    // sign goes only before values above 0.
    std::replace(text.begin(), text.end(), comma_ ? '.' : ',', comma_ ? ',' : '.');
    if (forcePlusSign_ && value_ > 0)
      text.insert(0, 1, '+');
  }
  // The handler may change the text, and its result still goes through the width check below.
  if (OnBeforeDisplay)
    OnBeforeDisplay(this, text);
  // Text wider than the field less six pixels is replaced by the overflow indicator, except for
  // state text, which is clipped by DrawNumber instead.
  if (displayType_ != dtState && Canvas()->TextWidth(text) > labelWidth_ - 6)
    text = overflowIndicator_;
  return text;
}

// ---- Drawing ------------------------------------------------------------------------

void TNumLab::DrawSideTexts(TCanvas& canvas, int textTop) const
{
  const int w = Width();
  const int fieldEnd = leftSpace_ + labelWidth_;
  // When disabled, the white copy is shifted by disabledDx; a right-justified right text moves it
  // left instead of right.
  auto draw = [&](const std::string& text, int x, int disabledDx) {
    if (text.empty())
      return;
    canvas.Brush()->SetStyle(bsClear);
    if (Enabled()) {
      canvas.Font()->SetColor(colorOutText_);
    } else {
      canvas.Font()->SetColor(clWhite);
      canvas.TextOut(x + disabledDx, textTop + 1, text);
      canvas.Font()->SetColor(clGray);
    }
    canvas.TextOut(x, textTop, text);
  };

  const int lw = canvas.TextWidth(leftText_);
  // The same placement rules as TNumIO2: 7 pixels in, 5 pixels before the field, or centred in the
  // space.
  const int lx = leftTextAlignment_ == taLeftJustify    ? 7
                 : leftTextAlignment_ == taRightJustify ? leftSpace_ - lw - 5
                                                        : (leftSpace_ - lw) / 2;
  draw(leftText_, lx, 1);

  const int rw = canvas.TextWidth(rightText_);
  const int rx = rightTextAlignment_ == taLeftJustify    ? fieldEnd + 7
                 : rightTextAlignment_ == taRightJustify ? w - rw - 6
                                                         : (w - leftSpace_ - labelWidth_ - rw) / 2 + fieldEnd + 1;
  draw(rightText_, rx, rightTextAlignment_ == taRightJustify ? -1 : 1);
}

// The field's frame ends two pixels past LeftSpace + LabelWidth; the value's
// text and the frame round it set the height.
TPoint TNumLab::MinimumSize() const
{
  return Point(leftSpace_ + labelWidth_ + 3, TextExtent("(8g]}").Y + 4);
}

void TNumLab::DrawField(TCanvas& canvas) const
{
  const int h = Height();
  const int ls = leftSpace_;
  const int lw = labelWidth_;
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(colorLabBakG_);
  // With fsNone the border takes the fill colour and disappears; flat styles are a single
  // rectangle.
  canvas.Pen()->SetColor(frameStyle_ == fsNone       ? colorLabBakG_
                         : frameStyle_ == fsEmbossed ? frameHighlight_
                                                     : frameShadow_);
  if (frameStyle_ == fsNone || frameStyle_ == fsSimple) {
    canvas.Rectangle(ls, 0, ls + lw + 2, h);
    return;
  }
  canvas.Rectangle(ls, 0, ls + lw + 2, h - 1);
  // The lowered bevel is the default; raised swaps its colours, and engraved and embossed draw
  // both edges in one colour.
  TColor topLeft = frameDark_, bottomRight = frameHighlight_;  // fsLowered
  if (frameStyle_ == fsRaised) {
    topLeft = frameHighlight_;
    bottomRight = frameDark_;
  } else if (frameStyle_ == fsEngraved) {
    topLeft = bottomRight = frameHighlight_;
  } else if (frameStyle_ == fsEmbossed) {
    topLeft = bottomRight = frameShadow_;
  }
  canvas.Pen()->SetColor(topLeft);
  canvas.MoveTo(ls + 1, h - 3);
  canvas.LineTo(ls + 1, 1);
  canvas.LineTo(ls + lw + 1, 1);
  canvas.Pen()->SetColor(bottomRight);
  canvas.MoveTo(ls + 1, h - 1);
  canvas.LineTo(ls + lw + 2, h - 1);
  canvas.LineTo(ls + lw + 2, 0);
}

void TNumLab::DrawNumber(TCanvas& canvas, int textTop, const std::string& text) const
{
  const int tw = canvas.TextWidth(text);
  // The same x offsets as TNumIO2's box, so both controls line up their numbers.
  const int x = alignment_ == taLeftJustify    ? leftSpace_ + 4
                : alignment_ == taRightJustify ? leftSpace_ + labelWidth_ - tw - 2
                                               : leftSpace_ + (labelWidth_ - tw) / 2 + 2;
  canvas.Brush()->SetStyle(bsClear);
  canvas.Font()->SetColor(Enabled() ? colorLabText_ : clGray);
  // TextRect clips the number to the inside of the frame.
  canvas.TextRect(Rect(leftSpace_ + 3, 2, leftSpace_ + labelWidth_ - 1, Height() - 3), x, textTop, text);
}

void TNumLab::Paint()
{
  if (!Visible() && !IsDesigning())
    return;
  const int w = Width();
  const int h = Height();
  // Everything is drawn off-screen first and copied to the screen in one step.
  TBitmap bitmap(w, h);
  // At the screen's ratio, or the picture would be enlarged there.
  bitmap.SetDevicePixelRatio(Canvas()->DevicePixelRatio());
  TCanvas& c = *bitmap.Canvas();
  // The bitmap gets the control's font, so measurements and text match the screen.
  c.SetFont(Font());
  // In transparent mode the outside is white, which the AND copy below turns into "keep the
  // screen".
  const TColor outside = transparent_ ? clWhite : colorOutBakG_;
  c.Pen()->SetColor(outside);
  c.Brush()->SetColor(outside);
  c.Brush()->SetStyle(bsSolid);
  c.Rectangle(0, 0, w, h);

  const int textTop = (h - c.TextHeight("(8g]}\xC3\x9C\xC3\x84\xC2\xA7")) / 2;
  DrawSideTexts(c, textTop);
  DrawField(c);
  // NumberText would also return empty here; the test spares the formatting.
  if (!empty_)
    DrawNumber(c, textTop, NumberText());

  TCanvas& screen = *Canvas();
  if (!transparent_) {
    screen.Draw(0, 0, &bitmap);
    return;
  }
  // White in the picture keeps what lies beneath; the field's inside is
  // whitened first so that it shows its own background.
  screen.Brush()->SetStyle(bsSolid);
  screen.Brush()->SetColor(clWhite);
  screen.FillRect(Rect(leftSpace_ + 2, 2, leftSpace_ + labelWidth_, h - 2));
  const TCopyMode mode = screen.CopyMode();
  // cmSrcAnd ANDs the bitmap onto the screen, and the previous copy mode is put back afterwards.
  screen.SetCopyMode(cmSrcAnd);
  screen.Draw(0, 0, &bitmap);
  screen.SetCopyMode(mode);
}

}  // namespace vrk

namespace vrk {

std::string TNumLab::AccessibleValue() const
{
  // Gives the raw value through FloatToStr, whatever display form, precision or overflow the label
  // shows.
  return FloatToStr(value_);
}

}  // namespace vrk

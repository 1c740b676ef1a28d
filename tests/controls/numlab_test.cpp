/*
 * Tests TNumLab, a label that turns its value into text by display type and draws it in a framed
 * field between a left and a right text, as well as DegreeStr. Text tests set the type, precision,
 * comma and plus sign, then read NumberText. They use WideLabel so that field width never brings
 * in the overflow indicator; narrow labels test that replacement separately. Drawing tests read
 * pixels from ControlBitmap, which holds the label's last painting. Default geometry puts the
 * field from x 35 to 115 in a 160 by 28 label, and several pixel positions below rely on it.
 */
#include "controls/numlab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/datetime.h"

using namespace vrk;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// This matches the default OverflowIndicator, as the defaults test checks.
const std::string kStars = "*********";

// A label whose field is wide enough for any text of the table.
struct WideLabel {
  TNumLab lab{nullptr};
  WideLabel()
  {
    // A 1100-pixel field keeps long texts such as the fixed-point 1e20 from being replaced by the
    // indicator.
    lab.SetWidth(1200);
    lab.SetLabelWidth(1100);
  }
};

struct TextCase {
  TDisplay type;
  int precision;
  double value;
  const char* text;
};

// Each row gets a fresh label, so no setting carries over between rows, and the value is set last,
// after the format.
void ExpectTexts(const TextCase* cases, std::size_t n, bool comma, bool plus)
{
  for (std::size_t i = 0; i < n; ++i) {
    const TextCase& c = cases[i];
    WideLabel w;
    w.lab.SetDisplayType(c.type);
    w.lab.SetPrecision(c.precision);
    w.lab.SetComma(comma);
    w.lab.SetForcePlusSign(plus);
    w.lab.SetLabValue(c.value);
    EXPECT_EQ(w.lab.NumberText(), c.text) << "type " << int(c.type) << ", precision " << c.precision << ", value "
                                          << c.value;
  }
}

// Pixels come from the control's own bitmap canvas, so the label must have painted into it first.
TColor DrawnPixel(TControl& c, int x, int y) { return c.ControlBitmap()->Canvas()->Pixels(x, y); }

// ---- Text of the number ---------------------------------------------------------------

TEST(NumLabText, EveryDisplayTypeAtSeveralPrecisions)
{
  // dtFixP precision counts decimals; dtFloat precision counts significant digits and switches to
  // a three-digit exponent when the integer part needs more. dtHex, dtOct and dtBin pad to the
  // precision, keep the low digits when it is too small (70000 in 4 hex digits gives "1170") and
  // cap at 8, 11 and 15 digits. dtInt ignores precision. Its -42.5 and 43.5 rows go to the even
  // neighbour.
  const TextCase cases[] = {
      {dtFixP, 2, 3.14159, "3.14"},
      {dtFixP, 0, 2.7182, "3"},
      {dtFixP, 5, -2.7182, "-2.71820"},
      {dtFixP, 2, 1e20, "100000000000000000000.00"},
      {dtFloat, 2, 3.14159, "3.1"},
      {dtFloat, 4, 1234.56, "1235"},
      {dtFloat, 3, 1234.5, "1.23E+003"},
      {dtFloat, 6, 0.000123, "0.000123"},
      {dtFloat, 3, 1e-7, "1E-007"},
      {dtFloat, 15, 0.1, "0.1"},
      {dtFloat, 5, 100, "100"},
      {dtFloat, 2, 0, "0"},
      {dtExp, 3, 1234.5, "1.23E+003"},
      {dtExp, 1, 1234.5, "1E+003"},
      {dtExp, 0, 1234.5, "1E+003"},
      {dtExp, 4, -0.000123456, "-1.235E-004"},
      {dtExp, 2, 1e300, "1.0E+300"},
      {dtExp, 2, 0, "0.0E+000"},
      {dtHex, 4, 255, "00FF"},
      {dtHex, 4, 70000, "1170"},
      {dtHex, 8, -1, "FFFFFFFF"},
      {dtHex, 8, 4294967295.0, "FFFFFFFF"},
      {dtHex, 8, -2147483648.0, "80000000"},
      {dtHex, 12, 255, "000000FF"},
      {dtHex, 2, 254.6, "FF"},
      {dtHex, 0, 255, "FF"},
      {dtHex, 0, 0, "0"},
      {dtZeroInt, 5, 42, "00042"},
      {dtZeroInt, 3, -7, "-007"},
      {dtZeroInt, 0, 0, "0"},
      {dtZeroInt, 2, 2147483647.0, "2147483647"},
      {dtInt, 5, 42, "42"},
      {dtInt, 0, 3e9, "3000000000"},
      {dtInt, 0, -42.5, "-42"},
      {dtInt, 0, 43.5, "44"},
      {dtBin, 4, 5, "0101"},
      {dtBin, 0, 5, "101"},
      {dtBin, 32, -1, "111111111111111"},  // precision stops at 15
      {dtBin, 15, 256, "000000100000000"},
      {dtBin, 8, 256, "00000000"},
      {dtOct, 12, 8, "00000000010"},
      {dtOct, 3, 8, "010"},
      {dtOct, 0, 64, "100"},
      {dtOct, 11, -1, "37777777777"},
      {dtDeg, 2, 12.5, "12.50\xC2\xB0"},
      {dtDegMin, 1, 12.5, "12\xC2\xB0 30.0'"},
      {dtDegMin, 1, 12.999999999999, "13\xC2\xB0  0.0'"},
      {dtDegMinSec, 1, 12.5, "12\xC2\xB0 30'  0.0\""},
      {dtEEng, 3, 1234, "1.23k"},
      {dtEEng, 3, 0.00456, "4.56m"},
      {dtEEngNoDP, 3, 1234, "1k23"},
  };
  ExpectTexts(cases, std::size(cases), false, false);
}

TEST(NumLabText, CommaAndPlusSignSpareHexBinaryDateAndState)
{
  // The comma replaces the point and a plus marks positive values but not zero. Hexadecimal and
  // binary ignore both settings, while octal takes the plus.
  const TextCase cases[] = {
      {dtFixP, 2, 3.14159, "+3,14"},
      {dtFixP, 2, 0, "0,00"},
      {dtFixP, 2, -3.14159, "-3,14"},
      {dtFloat, 3, 1234.5, "+1,23E+003"},
      {dtExp, 2, 5, "+5,0E+000"},
      {dtZeroInt, 3, 7, "+007"},
      {dtOct, 3, 8, "+010"},
      {dtDegMin, 1, 12.25, "+12\xC2\xB0 15,0'"},
      {dtEEng, 3, 1234, "+1,23k"},
      {dtHex, 4, 255, "00FF"},
      {dtBin, 4, 5, "0101"},
  };
  ExpectTexts(cases, std::size(cases), true, true);

  WideLabel w;
  w.lab.SetDisplayType(dtState);
  w.lab.SetStateText("a.b,c");
  w.lab.SetComma(true);
  w.lab.SetForcePlusSign(true);
  w.lab.SetLabValue(5);
  // The state text is shown exactly as set, with neither setting applied.
  EXPECT_EQ(w.lab.NumberText(), "a.b,c");
}

TEST(NumLabText, DateAndTimeUseThePlatformTokens)
{
  WideLabel w;
  w.lab.SetDisplayType(dtDateTime);
  // The format uses the platform's date tokens, with nn for minutes; the comma setting has no
  // effect on date text.
  w.lab.SetDTFormat("yyyy-mm-dd hh:nn:ss");
  w.lab.SetComma(true);
  w.lab.SetLabValue(EncodeDateTime(2024, 3, 5, 13, 7, 9, 0));
  EXPECT_EQ(w.lab.NumberText(), "2024-03-05 13:07:09");
  w.lab.SetDTFormat("dd.mm.yy");
  EXPECT_EQ(w.lab.NumberText(), "05.03.24");
  w.lab.SetLabValue(kNaN);
  EXPECT_EQ(w.lab.NumberText(), kStars);
  // NaN and 1e9 both show the overflow indicator instead of a date.
  w.lab.SetLabValue(1e9);
  EXPECT_EQ(w.lab.NumberText(), kStars);
}

TEST(NumLabText, ValuesBeyondTheFormShowTheOverflowIndicator)
{
  // Values outside what a type can show use the indicator even with the plus sign and comma set.
  // That means outside 32 bits for hexadecimal, octal, binary and zero-padded integers, far
  // outside for dtInt, and NaN, infinity or 1e20 for the angle types.
  const TextCase cases[] = {
      {dtHex, 8, 5e9, ""},
      {dtHex, 8, -2147483649.0, ""},
      {dtHex, 8, kNaN, ""},
      {dtZeroInt, 5, 3e9, ""},
      {dtZeroInt, 5, -2147483649.0, ""},
      {dtInt, 0, 1e19, ""},
      {dtInt, 0, -1e19, ""},
      {dtInt, 0, kInf, ""},
      {dtInt, 0, kNaN, ""},
      {dtBin, 8, 4294967296.0, ""},
      {dtOct, 8, -3e9, ""},
      {dtDeg, 2, kInf, ""},
      {dtDegMin, 2, kNaN, ""},
      {dtDegMinSec, 8, 1e20, ""},
  };
  for (const TextCase& c : cases) {
    WideLabel w;
    w.lab.SetDisplayType(c.type);
    w.lab.SetPrecision(c.precision);
    w.lab.SetForcePlusSign(true);
    w.lab.SetComma(true);
    w.lab.SetLabValue(c.value);
    EXPECT_EQ(w.lab.NumberText(), kStars) << "type " << int(c.type) << ", value " << c.value;
  }
}

TEST(NumLabText, TextTooWideForTheFieldIsReplacedExceptTheStateText)
{
  TNumLab lab(nullptr);
  // At 40 pixels, 123456.789 with ten decimals is too wide and is replaced, but "1" at precision 0
  // fits.
  lab.SetLabelWidth(40);
  lab.SetOverflowIndicator("#");
  lab.SetPrecision(10);
  lab.SetLabValue(123456.789);
  EXPECT_EQ(lab.NumberText(), "#");
  lab.SetPrecision(0);
  lab.SetLabValue(1);
  EXPECT_EQ(lab.NumberText(), "1");

  lab.SetDisplayType(dtState);
  lab.SetStateText("a state text far wider than the field");
  // The state text is never replaced, however wide it is.
  EXPECT_EQ(lab.NumberText(), "a state text far wider than the field");
}

TEST(NumLabText, BeforeDisplayMayChangeTheTextAndEmptyShowsNothing)
{
  WideLabel w;
  // The handler receives the finished text by reference and may rewrite it; the default type gives
  // "1.50".
  w.lab.OnBeforeDisplay = [](TObject*, std::string& text) { text = "<" + text + ">"; };
  w.lab.SetLabValue(1.5);
  EXPECT_EQ(w.lab.NumberText(), "<1.50>");
  w.lab.SetEmpty(true);
  // An empty label shows nothing, and the handler's brackets are not added to it.
  EXPECT_EQ(w.lab.NumberText(), "");
}

// ---- Angles ---------------------------------------------------------------------------

TEST(NumLabDegrees, KindsSignsAndCarries)
{
  struct Case {
    int kind;
    int decimals;
    double value;
    const char* text;
  };
  // Kind 0 shows decimal degrees with the mark and kind 3 without it; kind 1 adds minutes and kind
  // 2 adds minutes and seconds. Rounding carries upwards: 59.96 seconds at one decimal become 60
  // and add a minute, giving 6 minutes. Decimals cap at 8. -0.0001 rounds to zero and loses its
  // sign, while -0.01 keeps it because 36 seconds show.
  const Case cases[] = {
      {0, 2, 12.5, "12.50\xC2\xB0"},
      {3, 2, -12.5, "-12.50"},
      {1, 1, 12.5, "12\xC2\xB0 30.0'"},
      {1, 1, 12.9999, "13\xC2\xB0  0.0'"},
      {1, 1, -0.5, "-0\xC2\xB0 30.0'"},
      {1, 1, -12.25, "-12\xC2\xB0 15.0'"},
      {1, 0, 12.5, "12\xC2\xB0  30'"},
      {1, 1, -0.0001, "0\xC2\xB0  0.0'"},
      {1, 20, 0.5, "0\xC2\xB0 30.00000000'"},
      {2, 1, 12.5, "12\xC2\xB0 30'  0.0\""},
      {2, 2, 12.51, "12\xC2\xB0 30' 36.00\""},
      {2, 0, -0.01, "-0\xC2\xB0  0'  36\""},
      {2, 1, 12.99999, "13\xC2\xB0  0'  0.0\""},
      {2, 1, 10.0 + 5.0 / 60 + 59.96 / 3600, "10\xC2\xB0  6'  0.0\""},
      {1, 1, kNaN, ""},
      {0, 1, kInf, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DegreeStr(c.kind, c.decimals, c.value), c.text) << c.kind << " " << c.decimals << " " << c.value;
}

// ---- Properties -----------------------------------------------------------------------

TEST(NumLabProperties, DefaultsAndClampingWriters)
{
  TNumLab lab(nullptr);
  EXPECT_EQ(lab.Width(), 160);
  EXPECT_EQ(lab.Height(), 28);
  EXPECT_EQ(lab.DisplayType(), dtFixP);
  EXPECT_EQ(lab.Precision(), 2);
  EXPECT_EQ(lab.DTFormat(), "mmm-dd, yyyy");
  EXPECT_EQ(lab.StateText(), "undefined");
  EXPECT_EQ(lab.OverflowIndicator(), kStars);
  EXPECT_EQ(lab.LeftSpace(), 35);
  EXPECT_EQ(lab.LabelWidth(), 80);
  EXPECT_EQ(lab.Alignment(), taCenter);
  EXPECT_EQ(lab.LeftTextAlignment(), taRightJustify);
  EXPECT_EQ(lab.RightTextAlignment(), taLeftJustify);
  EXPECT_EQ(lab.FrameStyle(), fsLowered);
  EXPECT_EQ(lab.ColorScheme(), csBWG);
  EXPECT_EQ(lab.ColorLabBakG(), clBtnFace);
  EXPECT_EQ(lab.ColorOutText(), clBlack);

  lab.SetPrecision(20);
  // After 20 is clamped to 15, writing -1 still reads 15.
  EXPECT_EQ(lab.Precision(), 15);
  lab.SetPrecision(-1);
  EXPECT_EQ(lab.Precision(), 15);
  lab.SetLeftSpace(500);
  // Left space is held within the label's width of 160.
  EXPECT_EQ(lab.LeftSpace(), 160);
  lab.SetLeftSpace(-3);
  EXPECT_EQ(lab.LeftSpace(), 160);
}

TEST(NumLabProperties, AnUnchangedValueDoesNotRepaint)
{
  TNumLab lab(nullptr);
  lab.SetLabValue(1);
  // A red mark in the bitmap shows whether the next write painted again.
  lab.ControlBitmap()->Canvas()->SetPixels(0, 0, clRed);
  lab.SetLabValue(1);
  // The same value again leaves the mark, so nothing was redrawn; a new value paints over it.
  EXPECT_EQ(DrawnPixel(lab, 0, 0), clRed);
  lab.SetLabValue(2);
  EXPECT_NE(DrawnPixel(lab, 0, 0), clRed);
}

TEST(NumLabProperties, AssignCopiesTheLookButNotSeparatorSignFormatOrEvent)
{
  TNumLab a(nullptr), b(nullptr);
  a.SetLabValue(7.25);
  a.SetDisplayType(dtExp);
  a.SetPrecision(4);
  a.SetLeftText("X:");
  a.SetRightText("mm");
  a.SetLeftSpace(20);
  a.SetLabelWidth(60);
  a.SetFrameStyle(fsRaised);
  a.SetAlignment(taLeftJustify);
  a.SetColorScheme(csSystem);
  a.SetColorLabBakG(clYellow);
  a.SetOverflowIndicator("!");
  a.SetTransparent(true);
  a.SetComma(true);
  a.SetForcePlusSign(true);
  a.SetDTFormat("yyyy");
  b.Assign(&a);
  EXPECT_EQ(b.Value(), 7.25);
  EXPECT_EQ(b.DisplayType(), dtExp);
  EXPECT_EQ(b.Precision(), 4);
  EXPECT_EQ(b.LeftText(), "X:");
  EXPECT_EQ(b.RightText(), "mm");
  EXPECT_EQ(b.LeftSpace(), 20);
  EXPECT_EQ(b.LabelWidth(), 60);
  EXPECT_EQ(b.FrameStyle(), fsRaised);
  EXPECT_EQ(b.Alignment(), taLeftJustify);
  EXPECT_EQ(b.ColorScheme(), csSystem);
  EXPECT_EQ(b.ColorLabBakG(), clYellow);
  EXPECT_EQ(b.OverflowIndicator(), "!");
  EXPECT_TRUE(b.Transparent());
  // The comma, plus sign and date format stay at b's defaults, while the value and look are
  // copied.
  EXPECT_FALSE(b.Comma());
  EXPECT_FALSE(b.ForcePlusSign());
  EXPECT_EQ(b.DTFormat(), "mmm-dd, yyyy");

  TPersistent plain;
  // Only another label can be assigned; a plain TPersistent throws.
  EXPECT_THROW(b.Assign(&plain), EAssignError);
}

TEST(NumLabProperties, MouseMoveRecordsThePartUnderThePointer)
{
  TNumLab lab(nullptr);  // field from 35 to 115
  const int xs[] = {0, 35, 36, 115, 116};
  // Area 0 runs up to and including the field's left edge at 35, 1 runs through 115, and 2 lies
  // beyond.
  const int areas[] = {0, 0, 1, 1, 2};
  for (int i = 0; i < 5; ++i) {
    lab.HandleMouseMove(0, xs[i], 5);
    EXPECT_EQ(lab.MouseArea(), areas[i]) << xs[i];
  }
}

// ---- Drawing --------------------------------------------------------------------------

// First and last column inside the field that holds text ink.
std::pair<int, int> InkColumns(TNumLab& lab)
{
  int first = -1, last = -1;
  // ColorToRGB turns a system colour such as the default clBtnFace into the RGB value that pixels
  // hold.
  const TColor bak = ColorToRGB(lab.ColorLabBakG());
  // Columns stop three pixels in from the frame on the left and one on the right. A column counts
  // as ink at its first pixel that differs from the field background, and first stays -1 if none
  // does.
  for (int x = lab.LeftSpace() + 3; x < lab.LeftSpace() + lab.LabelWidth() - 1; ++x)
    for (int y = 2; y < lab.Height() - 3; ++y)
      if (DrawnPixel(lab, x, y) != bak) {
        if (first < 0)
          first = x;
        last = x;
        break;
      }
  return {first, last};
}

TEST(NumLabDrawing, NumberSitsInTheFieldByItsAlignment)
{
  TNumLab lab(nullptr);
  lab.SetOverflowIndicator("***");
  lab.SetLabelWidth(50);
  lab.SetPrecision(12);
  // Twelve decimals of 1 do not fit 50 pixels, so "***" is drawn and its width tw places it.
  lab.SetLabValue(1);  // far too wide: the indicator shows
  ASSERT_EQ(lab.NumberText(), "***");
  const int tw = lab.Canvas()->TextWidth("***");
  lab.SetAlignment(taLeftJustify);
  const auto left = InkColumns(lab);
  // The tolerance of 2 allows for the glyphs' own side spacing.
  EXPECT_NEAR(left.first, 35 + 4, 2);
  lab.SetAlignment(taRightJustify);
  const auto right = InkColumns(lab);
  EXPECT_NEAR(right.second, 35 + 50 - 2, 2);
  EXPECT_NEAR(right.first, 35 + 50 - 2 - tw, 2);
  lab.SetAlignment(taCenter);
  const auto centre = InkColumns(lab);
  // Centred text starts half the spare width in from the field edge, plus the same 2-pixel inset.
  EXPECT_NEAR(centre.first, 35 + (50 - tw) / 2 + 2, 2);
}

TEST(NumLabDrawing, FrameEdgesFollowStyleAndScheme)
{
  struct Case {
    TFrameStyle style;
    TColorScheme scheme;
    TColor topLeft;
    TColor bottomRight;
  };
  const Case cases[] = {
      {fsLowered, csBWG, clBlack, clWhite},
      {fsRaised, csBWG, clWhite, clBlack},
      {fsEngraved, csBWG, clWhite, clWhite},
      {fsEmbossed, csBWG, clGray, clGray},
      {fsLowered, csSystem, clBlack, ColorToRGB(clBtnHighlight)},
  };
  for (const Case& c : cases) {
    TNumLab lab(nullptr);
    lab.SetFrameStyle(c.style);
    lab.SetColorScheme(c.scheme);
    lab.Repaint();
    // The four samples lie on the left, top, bottom and right frame edges. Row 27 is the last in a
    // 28-high label, and column 117 lies just past the field's right end at 115.
    EXPECT_EQ(DrawnPixel(lab, 36, 10), c.topLeft) << int(c.style);
    EXPECT_EQ(DrawnPixel(lab, 60, 1), c.topLeft) << int(c.style);
    EXPECT_EQ(DrawnPixel(lab, 60, 27), c.bottomRight) << int(c.style);
    EXPECT_EQ(DrawnPixel(lab, 117, 10), c.bottomRight) << int(c.style);
  }
  TNumLab plain(nullptr);
  plain.SetFrameStyle(fsNone);
  plain.SetColorLabBakG(clYellow);
  // With no frame, the field's corners show its background.
  EXPECT_EQ(DrawnPixel(plain, 35, 0), clYellow);
  EXPECT_EQ(DrawnPixel(plain, 116, 27), clYellow);
}

TEST(NumLabDrawing, TransparentLabelLetsTheParentShowThrough)
{
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 300, 100);
  parent.SetColor(clTeal);
  TNumLab label(nullptr);
  // label is declared after parent, so it is destroyed first, while its parent still exists.
  TNumLab* lab = &label;
  lab->SetParent(&parent);
  lab->SetColorOutBakG(clYellow);
  lab->SetColorLabBakG(clSilver);
  lab->SetLeftText("X:");
  lab->SetLabValue(8);
  // An opaque label fills its outside area with its own background.
  EXPECT_EQ(DrawnPixel(*lab, 2, 2), clYellow);

  lab->SetTransparent(true);
  EXPECT_EQ(DrawnPixel(*lab, 2, 2), clTeal);
  EXPECT_EQ(DrawnPixel(*lab, 150, 2), clTeal);
  // Transparency shows the parent's colour outside the field only.
  EXPECT_EQ(DrawnPixel(*lab, 60, 4), clSilver);  // the field keeps its own background
  bool leftTextInk = false;
  for (int x = 0; x < 35; ++x)
    for (int y = 0; y < 28; ++y)
      leftTextInk = leftTextInk || DrawnPixel(*lab, x, y) == clBlack;
  // The left text is still drawn in black on the parent's colour.
  EXPECT_TRUE(leftTextInk);
}

TEST(NumLabDrawing, DisabledLabelDrawsItsTextsGrey)
{
  TNumLab lab(nullptr);
  lab.SetColorLabText(clRed);
  lab.SetLabValue(88.88);
  auto count = [&lab](TColor colour) {
    int n = 0;
    // Only the field's interior is counted, so frame pixels cannot add to either colour.
    for (int x = 36; x < 114; ++x)
      for (int y = 2; y < 25; ++y)
        n += DrawnPixel(lab, x, y) == colour;
    return n;
  };
  EXPECT_GT(count(clRed), 0);
  lab.SetEnabled(false);
  // Disabled, no text is drawn in its own red and the field holds grey ink instead.
  EXPECT_EQ(count(clRed), 0);
  EXPECT_GT(count(clGray), 0);
}

}  // namespace

// At ratio 2 the label draws at full resolution: its picture is not the
// ratio-1 picture enlarged (they differ at the glyphs' edges).
TEST(NumLabPaint, AtRatioTwoTheLabelIsNotItsOneToOnePictureEnlarged)
{
  const auto paint = [](double ratio) {
    // The label is returned in a unique_ptr so its bitmap outlives the lambda for comparison.
    auto lab = std::make_unique<TNumLab>(nullptr);
    lab->SetBounds(0, 0, 120, 22);
    lab->SetLeftText("re(Gamma)");
    lab->SetLeftSpace(60);
    lab->SetLabelWidth(50);
    lab->SetLabValue(-0.5);
    lab->ControlBitmap()->SetDevicePixelRatio(ratio);
    lab->Repaint();
    return lab;
  };
  const auto one = paint(1), two = paint(2);
  TBitmap& small = *one->ControlBitmap();
  TBitmap& large = *two->ControlBitmap();
  ASSERT_EQ(large.Width(), 120);
  // Width stays 120 in label units, while each row holds 240 pixels of four bytes.
  ASSERT_EQ(large.BytesPerLine(), 4 * 240);
  int differing = 0;
  for (int y = 0; y < 44; ++y) {
    const auto* big = reinterpret_cast<const std::uint32_t*>(large.ScanLine(y));
    const auto* px = reinterpret_cast<const std::uint32_t*>(small.ScanLine(y / 2));
    // Each large pixel is compared with the small one that covers it. The mask drops the top byte
    // so that only the colour decides.
    for (int x = 0; x < 240; ++x)
      differing += (big[x] & 0xFFFFFFu) != (px[x / 2] & 0xFFFFFFu);
  }
  EXPECT_GT(differing, 20);
  // Read in the label's own coordinates, the field is where it was.
  EXPECT_EQ(large.Canvas()->Pixels(100, 11), small.Canvas()->Pixels(100, 11));
}

// The minimum width holds the field's frame whole: its right edge is the
// last column.
TEST(NumLabPaint, TheMinimumWidthEndsAtTheFieldsFrame)
{
  TNumLab lab(nullptr);
  lab.SetLeftSpace(75);
  lab.SetLabelWidth(94);
  lab.SetFrameStyle(fsLowered);
  lab.SetColorOutBakG(clRed);
  const TPoint least = lab.MinimumSize();
  // The frame reaches three columns past LeftSpace plus LabelWidth.
  EXPECT_EQ(least.X, 75 + 94 + 3);
  lab.SetBounds(0, 0, least.X, 22);
  lab.Repaint();
  // At exactly the minimum width, the last column is frame, not the red outer background.
  EXPECT_NE(DrawnPixel(lab, least.X - 1, 10), clRed);
  lab.SetBounds(0, 0, least.X + 1, 22);
  lab.Repaint();
  // One column wider, the extra column shows the outer background.
  EXPECT_EQ(DrawnPixel(lab, least.X, 10), clRed);
}

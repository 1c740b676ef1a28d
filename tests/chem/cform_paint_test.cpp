/*
 * Checks how TMolForm paints a formula into its control bitmap by reading pixels back after each
 * paint. Formula builds a 300-pixel-wide control with black text on white and paints it once.
 * InkOf reduces a picture to the box of its non-background pixels within a band of columns.
 * WidthAt measures text at a given size, so a band can start just past a symbol or a mass.
 * SamePicture compares two controls pixel by pixel. Any setter that changes the look must be
 * followed by Repaint before pixels are read, which is why the tests call it again after each
 * change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "chem/cform.h"
#include "common/ratio_picture.h"
#include "platform/controls.h"

using namespace vrk;

namespace {

constexpr int kNormal = 20;
// HeightIsTwiceASmallCapital depends on this size: the control's height must equal twice the
// height of "M" set at it.
constexpr int kSmall = 17;  // 0.8 x 20 rounded, plus 1

struct Ink {
  // Starts inverted, so the first pixel found sets all four sides; right stays -1 only when no
  // pixel differed, which is what Empty tests.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  bool Empty() const { return right < 0; }
};

// The box of the pixels in columns [x0, x1) that differ from background.
Ink InkOf(TControl& c, TColor background, int x0 = 0, int x1 = 1 << 30)
{
  Ink ink;
  TCanvas& canvas = *c.ControlBitmap()->Canvas();
  // With the default x1 of 1 << 30 the band runs to the right edge, and x0 is clamped at 0 below.
  // For example, InkOf(c, bg, afterSymbol) scans the columns [afterSymbol, Width()).
  x1 = std::min(x1, c.Width());
  for (int y = 0; y < c.Height(); ++y)
    for (int x = std::max(x0, 0); x < x1; ++x)
      if (canvas.Pixels(x, y) != background) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

int WidthAt(const std::string& text, int size)
{
  // A one-pixel bitmap only hosts a canvas to measure on; the font gets the same size Formula
  // gives the control's font.
  TBitmap probe(1, 1);
  TFont font;
  font.SetSize(size);
  probe.Canvas()->SetFont(&font);
  return probe.Canvas()->TextWidth(text);
}

std::unique_ptr<TMolForm> Formula(const std::string& text, TAlignment alignment = taLeftJustify)
{
  auto f = std::make_unique<TMolForm>(nullptr);
  f->SetWidth(300);
  f->Font()->SetSize(kNormal);
  f->SetColorBkg(clWhite);
  f->SetColorTxt(clBlack);
  f->SetAlignment(alignment);
  // The formula is set before the first Repaint, so the returned control already holds its
  // picture.
  f->SetMolFormula(text);
  f->Repaint();
  return f;
}

TEST(MolFormPaint, HeightIsTwiceASmallCapital)
{
  auto f = Formula("H2O");
  TBitmap probe(1, 1);
  TFont font;
  font.SetSize(kSmall);
  probe.Canvas()->SetFont(&font);
  EXPECT_EQ(f->Height(), 2 * probe.Canvas()->TextHeight("M"));
  EXPECT_EQ(f->ControlBitmap()->Height(), f->Height());
}

TEST(MolFormPaint, CountsAreSubscriptsAndIsotopeMassesSuperscripts)
{
  auto plain = Formula("C1");
  const Ink symbol = InkOf(*plain, clWhite);
  ASSERT_FALSE(symbol.Empty());
  // At least one blank column is left before the text, which is why the band boundaries below add
  // 1 to a measured width.
  EXPECT_GE(symbol.left, 1);

  auto counted = Formula("C2");
  // The band starts one column past "C" at normal size, so it holds only the count; a lower top
  // and bottom than the plain symbol mark it as a subscript.
  const int afterSymbol = 1 + WidthAt("C", kNormal);
  const Ink count = InkOf(*counted, clWhite, afterSymbol);
  ASSERT_FALSE(count.Empty());
  EXPECT_GT(count.bottom, symbol.bottom);
  EXPECT_GT(count.top, symbol.top);

  auto isotope = Formula("13C1");  // ivSpecial: 13 is not carbon's nominal mass
  // The mass is drawn at the small size, so its band ends one column past "13" measured at kSmall.
  // The symbol after it must start at the same top as a plain C, so the superscript does not push
  // the symbol down.
  const int afterMass = 1 + WidthAt("13", kSmall);
  const Ink mass = InkOf(*isotope, clWhite, 0, afterMass);
  const Ink symbolAfterMass = InkOf(*isotope, clWhite, afterMass);
  ASSERT_FALSE(mass.Empty());
  EXPECT_LT(mass.top, symbolAfterMass.top);
  EXPECT_LT(mass.bottom, symbolAfterMass.bottom);
  EXPECT_EQ(symbolAfterMass.top, symbol.top);
}

// The same picture as another, pixel for pixel.
bool SamePicture(TControl& a, TControl& b)
{
  // Controls of different sizes count as different without reading any pixel.
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.ControlBitmap()->Canvas()->Pixels(x, y) != b.ControlBitmap()->Canvas()->Pixels(x, y))
        return false;
  return true;
}

TEST(MolFormPaint, WhichIsotopeMassesAreDrawn)
{
  struct Case {
    const char* text;
    TIsotVisib vis;
    bool deuterium;
    const char* sameAs;  // drawn as this text under ivNone
    bool same;
  };
  // Each case paints text under vis and compares it with sameAs painted under ivNone; same is true
  // when the setting adds nothing to the picture. For example, "12C6" under ivSpecial matches, but
  // under ivAlways the 12 is drawn.
  const Case cases[] = {
      {"12C6", ivSpecial, true, "12C6", true},    // the element's own nominal mass is not shown
      {"12C6", ivAlways, true, "12C6", false},
      {"13C6", ivNone, true, "12C6", true},
      {"13C6", ivSpecial, true, "12C6", false},
      {"D2", ivAlways, true, "D2", true},         // D is never given a mass
      {"D2O", ivSpecial, false, "H2O", false},    // H with the superscript 2
      {"D2O", ivNone, false, "H2O", true},
  };
  for (const Case& c : cases) {
    auto a = Formula(c.text);
    a->SetUseDeuterium(c.deuterium);
    a->SetIsotopeVis(c.vis);
    a->Repaint();
    auto b = Formula(c.sameAs);
    b->SetUseDeuterium(c.deuterium);
    b->SetIsotopeVis(ivNone);
    b->Repaint();
    EXPECT_EQ(SamePicture(*a, *b), c.same) << c.text << " vis " << int(c.vis);
  }
}

TEST(MolFormPaint, ZeroCountsAreSkipped)
{
  // The entry multiplied by 0 is kept by the parser but paints nothing, so the picture equals
  // plain H2.
  auto a = Formula("(C1)0H2");
  auto b = Formula("H2");
  EXPECT_TRUE(SamePicture(*a, *b));
}

TEST(MolFormPaint, Alignment)
{
  auto left = Formula("C6H12O6", taLeftJustify);
  auto right = Formula("C6H12O6", taRightJustify);
  auto centre = Formula("C6H12O6", taCenter);
  const Ink l = InkOf(*left, clWhite), r = InkOf(*right, clWhite), c = InkOf(*centre, clWhite);
  const int w = left->Width();
  // Allowed slack: the left ink within 3 pixels of the left edge, the right ink within 4 pixels of
  // the right edge, and the centre's ink midpoint within 3 pixels of the middle. The equal widths
  // checked below show that alignment only shifts the text.
  EXPECT_LE(l.left, 3);
  EXPECT_GE(r.right, w - 4);
  EXPECT_NEAR((c.left + c.right) / 2.0, w / 2.0, 3);
  EXPECT_EQ(l.right - l.left, r.right - r.left);
  EXPECT_EQ(l.right - l.left, c.right - c.left);
}

TEST(MolFormPaint, TooWideFormulasAreCutByTheAlignment)
{
  const char* text = "C6H12O6N2S2Cl2Br2";
  auto wide = Formula(text, taLeftJustify);
  // A 1000-pixel control first measures the formula's full ink. At half that width no alignment
  // fits, and each alignment must still carry ink to within 6 pixels of both edges.
  wide->SetWidth(1000);
  wide->Repaint();
  const int full = InkOf(*wide, clWhite).right;
  for (TAlignment a : {taLeftJustify, taRightJustify, taCenter}) {
    auto f = Formula(text, a);
    f->SetWidth(full / 2);
    f->Repaint();
    const Ink ink = InkOf(*f, clWhite);
    EXPECT_LE(ink.left, 6) << int(a);  // the picture is full of ink at both ends
    EXPECT_GE(ink.right, f->Width() - 6) << int(a);
  }
}

TEST(MolFormPaint, ShowAsTextDrawsTheStoredTextInOneSize)
{
  auto f = Formula("C6H6");
  const Ink formula = InkOf(*f, clWhite);
  f->SetShowAsText(true);
  f->Repaint();
  const Ink text = InkOf(*f, clWhite);
  // In one size the digits sit on the symbols' line and are as large as they are, so the ink ends
  // higher and runs wider.
  EXPECT_LT(text.bottom, formula.bottom);  // no subscripts
  EXPECT_GT(text.right - text.left, formula.right - formula.left);
}

TEST(MolFormPaint, TransparentLetsTheParentShowThrough)
{
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 400, 100);
  parent.SetColor(clYellow);
  auto f = Formula("C6H6");
  f->SetParent(&parent);
  f->SetColorTxt(clRed);
  f->Repaint();
  // While opaque, the corner pixel shows the control's own white background; once transparent, it
  // shows the parent's yellow, and at least 20 red text pixels must lie inside the ink box.
  EXPECT_EQ(f->ControlBitmap()->Canvas()->Pixels(f->Width() - 1, 0), clWhite);
  f->SetTransparent(true);
  f->Repaint();
  const Ink ink = InkOf(*f, clYellow);
  ASSERT_FALSE(ink.Empty());
  EXPECT_EQ(f->ControlBitmap()->Canvas()->Pixels(f->Width() - 1, 0), clYellow);
  int red = 0;
  for (int y = ink.top; y <= ink.bottom; ++y)
    for (int x = ink.left; x <= ink.right; ++x)
      red += f->ControlBitmap()->Canvas()->Pixels(x, y) == clRed;
  EXPECT_GT(red, 20);
  f->SetParent(nullptr);
}

// At the screen's ratio the formula is set at full resolution, opaque or
// over its parent; over the parent, text and mask stay in register at a
// fractional ratio too: every pixel is the text's or the parent's colour.
TEST(MolFormPaint, AtAFinerRatioTheFormulaIsSharpAndItsMaskFitsItsText)
{
  TWinControl parent(nullptr);
  parent.SetBounds(0, 0, 400, 100);
  parent.SetColor(clYellow);
  const auto paint = [&](double ratio, bool transparent) {
    auto f = Formula("C6H12O6");
    // The device pixel ratio is set on the bitmap before the control is parented and painted. The
    // control is detached before it is returned, so it no longer refers to parent.
    f->ControlBitmap()->SetDevicePixelRatio(ratio);
    f->SetParent(&parent);
    f->SetColorTxt(clRed);
    f->SetTransparent(transparent);
    f->Repaint();
    f->SetParent(nullptr);
    return f;
  };
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "over the parent" : "opaque");
    // The shared helper checks that the bitmap painted at ratio 2 matches the one at ratio 1, for
    // both the opaque and the transparent paint.
    EXPECT_TRUE(test::DrawnAtRatioTwo(*paint(1, transparent)->ControlBitmap(), *paint(2, transparent)->ControlBitmap()));
  }
  for (const double ratio : {1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    const auto f = paint(ratio, true);
    TCanvas& canvas = *f->ControlBitmap()->Canvas();
    int red = 0, other = 0;
    for (int y = 0; y < f->Height(); ++y)
      for (int x = 0; x < f->Width(); ++x) {
        const TColor p = canvas.Pixels(x, y);
        red += p == clRed;
        // Any pixel that is neither the text's red nor the parent's yellow, such as a blended edge
        // or a gap between text and mask, counts here and must not occur at either ratio.
        other += p != clRed && p != clYellow;
      }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
  }
}

}  // namespace

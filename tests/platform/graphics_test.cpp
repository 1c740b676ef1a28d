/*
 * Checks the small value types of the graphics layer: font size and height conversion through a
 * resolution, change notices and assignment rules, brush and pen defaults, system colour values
 * and names, and rectangle helpers with MulDiv rounding.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vrk {
namespace {

TEST(TFont, SizeAndHeightConvertThroughPixelsPerInch)
{
  TFont f;
  // Size 8 gives height -11, as MulDiv(8, 96, 72) rounds 10.67 to 11; 12 gives 16, and at 300 ppi
  // 12 * 300 / 72 = 50.
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Height(), -11);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  // A new resolution keeps the stored height; only the next SetSize converts through it.
  f.SetPixelsPerInch(300);
  EXPECT_EQ(f.Height(), -16);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -50);

  int changes = 0;
  TFont g;
  g.OnChange = [&](TObject*) { ++changes; };
  g.Assign(&f);  // keeps the point size at its own resolution
  EXPECT_EQ(g.Size(), 12);
  EXPECT_EQ(g.Height(), -16);
  EXPECT_EQ(changes, 1);
  g.SetColor(clRed);
  // Setting the colour it already has raises no second change.
  g.SetColor(clRed);
  EXPECT_EQ(changes, 2);

  TPen pen;
  EXPECT_THROW(g.Assign(&pen), EAssignError);
}

TEST(TBrush, ColourMakesAClearBrushSolid)
{
  TBrush b;
  b.SetStyle(bsClear);
  b.SetColor(clRed);
  EXPECT_EQ(b.Style(), bsSolid);
  TPen p;
  // A zero width is raised to 1.
  p.SetWidth(0);
  EXPECT_EQ(p.Width(), 1);
}

TEST(TColor, SystemColoursResolveToFixedValuesAndHaveNames)
{
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC0C0C0);
  EXPECT_EQ(ColorToRGB(clBtnShadow), 0x808080);
  EXPECT_EQ(ColorToRGB(clBtnHighlight), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  // Red sits in the low byte, blue in the third.
  EXPECT_EQ(RGB(1, 2, 3), 0x030201);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);

  struct Case {
    TColor color;
    const char* name;
  };
  const std::vector<Case> cases = {{clRed, "clRed"}, {clSilver, "clSilver"}, {clMedGray, "clMedGray"},
                                   {clBtnFace, "clBtnFace"}, {cl3DDkShadow, "cl3DDkShadow"},
                                   {clNone, "clNone"}, {clDefault, "clDefault"}, {0x123456, "$00123456"}};
  for (const Case& tc : cases)
    EXPECT_EQ(ColorToString(tc.color), tc.name);
}

TEST(TRect, Helpers)
{
  TRect r = Rect(0, 0, 10, 10);
  EXPECT_TRUE(PtInRect(r, Point(0, 0)));
  EXPECT_FALSE(PtInRect(r, Point(10, 5)));
  TRect out;
  EXPECT_TRUE(IntersectRect(out, r, Rect(5, 5, 20, 20)));
  EXPECT_EQ(out, Rect(5, 5, 10, 10));
  EXPECT_FALSE(IntersectRect(out, r, Rect(10, 0, 20, 10)));
  // A failed intersection leaves the output empty.
  EXPECT_EQ(out, TRect{});
  InflateRect(r, 1, 2);
  EXPECT_EQ(r, Rect(-1, -2, 11, 12));
  OffsetRect(r, 1, 2);
  EXPECT_EQ(r, Bounds(0, 0, 12, 14));
  EXPECT_EQ(MulDiv(8, 96, 72), 11);
  EXPECT_EQ(MulDiv(-8, 96, 72), -11);
  // Division by zero yields -1 rather than trapping.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace
}  // namespace vrk

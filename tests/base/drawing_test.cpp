/*
 * Checks the pixel output of the drawing helpers: DrawFrame's bevel styles, the 48 built-in mark
 * symbols on screen and on the printer canvas, character marks from code 48 up, PrintBitmap,
 * CreateMarkAsBitmap and the fractional-position DrawMarkOnCanvasF. Most tests draw a reference
 * with plain canvas primitives (DrawShapes on a Sheet from a MarkCase table) and compare it pixel
 * for pixel with the helper's output. Many tests also check that the caller's brush colour and
 * style come back unchanged. The fine-position tests compare ink centres of mass instead of
 * pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/vrkbase.h"
#include "platform/graphics.h"
#include "platform/printers.h"

namespace vrk {
namespace {

// Background of every sheet; any pixel of another colour counts as ink in InkBox and Enclosed.
constexpr TColor kPaper = clWhite;
// The pen colour used for marks; the screen mark test requires every pixel to be either kPaper or
// kInk, which rules out blended edges.
constexpr TColor kInk = clRed;
// Set as the brush before drawing and checked afterwards, so a helper that keeps its fill colour
// in the brush is caught.
constexpr TColor kCallerBrush = clBlue;

// Pixels of a canvas region as rows of colours, for readable failure messages.
std::vector<TColor> Region(const TCanvas& c, int left, int top, int width, int height) {
  // Row-major order, y outer, so index (y - top) * width + (x - left) matches the expected vectors
  // built below.
  std::vector<TColor> pixels;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) pixels.push_back(c.Pixels(x, y));
  return pixels;
}

// Reports the first differing pixel relative to the regions' top left corners.
::testing::AssertionResult SameRegion(const TCanvas& a, TPoint aAt, const TCanvas& b, TPoint bAt,
                                      int width, int height) {
  // Reads both canvases from their own offsets, which lets a printer-canvas region be compared
  // with a small screen sheet, and stops at the first mismatch.
  for (int dy = 0; dy < height; ++dy) {
    for (int dx = 0; dx < width; ++dx) {
      const TColor pa = a.Pixels(aAt.X + dx, aAt.Y + dy);
      const TColor pb = b.Pixels(bAt.X + dx, bAt.Y + dy);
      if (pa != pb)
        return ::testing::AssertionFailure() << "pixel (" << dx << ", " << dy << ") is " << std::hex
                                             << pa << ", expected " << pb;
    }
  }
  return ::testing::AssertionSuccess();
}

// The smallest rectangle (right and bottom inclusive) holding every pixel
// that is not paper; all zero when there is none.
TRect InkBox(const TCanvas& c, int width, int height) {
  // The box starts inverted (Left = width, Right = -1) so the first ink pixel sets all four sides;
  // if Right is still negative, no ink was found.
  TRect box{width, height, -1, -1};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (c.Pixels(x, y) == kPaper) continue;
      box.Left = std::min(box.Left, x);
      box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x);
      box.Bottom = std::max(box.Bottom, y);
    }
  }
  return box.Right < 0 ? TRect{} : box;
}

// A small sheet of paper with the ink pen and the caller's brush.
struct Sheet {
  // 21 pixels with centre 10 leaves room for the widest marks, which reach 4 pixels from the
  // centre.
  static constexpr int kSize = 21;
  static constexpr int kMid = 10;
  TBitmap bitmap{kSize, kSize};
  // Bound to the bitmap's canvas; it works only because bitmap is declared, and so constructed,
  // first.
  TCanvas& canvas = *bitmap.Canvas();

  // The paper fill needs the paper brush, so the caller's brush colour can be set only after
  // FillRect.
  Sheet() {
    canvas.Brush()->SetColor(kPaper);
    canvas.FillRect(Rect(0, 0, kSize, kSize));
    canvas.Pen()->SetColor(kInk);
    canvas.Brush()->SetColor(kCallerBrush);
  }
};

// ---- Frames -------------------------------------------------------------------------------

TEST(DrawFrame, BevelStylesHoldPixelForPixel) {
  // Five distinct colours, so each painted pixel shows which of DrawFrame's colour arguments
  // produced it.
  constexpr TColor kHi = clWhite, kLight = clSilver, kShadow = clGray, kDark = clBlack, kFrame = clRed;
  constexpr TColor kBack = clAqua;
  struct Case {
    TFrameStyle style;
    TColor outerUL, outerLR, innerUL, innerLR;
  };
  const Case cases[] = {
      {fsRaised, kHi, kDark, kLight, kShadow},
      {fsLowered, kShadow, kHi, kDark, kLight},
      {fsEmbossed, kHi, kShadow, kShadow, kHi},
      {fsEngraved, kShadow, kHi, kHi, kShadow},
  };
  // R and B are inclusive pixel coordinates of the frame; the inner ring lies one pixel inside.
  constexpr int W = 16, H = 14, L = 2, T = 3, R = 12, B = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(xmlFrameStyle[c.style]);
    TBitmap bmp(W, H);
    TCanvas& canvas = *bmp.Canvas();
    canvas.Brush()->SetColor(kBack);
    canvas.FillRect(Rect(0, 0, W, H));
    DrawFrame(canvas, c.style, L, T, R, B, kHi, kLight, kShadow, kDark, kFrame);

    // Each corner is two lines that leave out their end points, later ones
    // painting over earlier ones.
    std::vector<TColor> expected(W * H, kBack);
    auto put = [&](int x, int y, TColor color) { expected[y * W + x] = color; };
    // Example with L=2, T=3, R=12, B=10: pixel (2,10) is set by the left column and then
    // overwritten by the bottom row with outerLR, while (12,3) keeps outerUL because the right
    // column starts at T+1.
    for (int y = T + 1; y <= B; ++y) put(L, y, c.outerUL);
    for (int x = L; x <= R; ++x) put(x, T, c.outerUL);
    for (int y = T + 1; y <= B - 1; ++y) put(R, y, c.outerLR);
    for (int x = L; x <= R; ++x) put(x, B, c.outerLR);
    for (int y = T + 2; y <= B - 1; ++y) put(L + 1, y, c.innerUL);
    for (int x = L + 1; x <= R - 1; ++x) put(x, T + 1, c.innerUL);
    for (int y = T + 2; y <= B - 2; ++y) put(R - 1, y, c.innerLR);
    for (int x = L + 1; x <= R - 1; ++x) put(x, B - 1, c.innerLR);
    EXPECT_EQ(Region(canvas, 0, 0, W, H), expected);
    // DrawFrame does not restore the pen; it is left at the colour it used last.
    EXPECT_EQ(canvas.Pen()->Color(), c.innerLR);
  }
}

TEST(DrawFrame, RaisedSquareFromZeroToNine) {
  TBitmap bmp(12, 12);
  TCanvas& canvas = *bmp.Canvas();
  canvas.Brush()->SetColor(clAqua);
  canvas.FillRect(Rect(0, 0, 12, 12));
  // With corners 0 and 9, the top row runs through (9,0) in the highlight and the bottom row
  // through (0,9) in the dark colour, as the two loops check.
  DrawFrame(canvas, fsRaised, 0, 0, 9, 9, clWhite, clSilver, clGray, clBlack, clRed);
  for (int i = 0; i <= 9; ++i) {
    EXPECT_EQ(canvas.Pixels(i, 0), clWhite) << i;
    EXPECT_EQ(canvas.Pixels(i, 9), clBlack) << i;
  }
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(canvas.Pixels(0, i), clWhite) << i;
    EXPECT_EQ(canvas.Pixels(9, i), clBlack) << i;
  }
}

TEST(DrawFrame, SimpleOutlinesInTheFrameColourAndNoneDrawsNothing) {
  constexpr int W = 12, H = 10, L = 1, T = 2, R = 9, B = 7;
  for (TFrameStyle style : {fsSimple, fsNone}) {
    SCOPED_TRACE(xmlFrameStyle[style]);
    TBitmap bmp(W, H);
    TCanvas& canvas = *bmp.Canvas();
    canvas.Brush()->SetColor(clAqua);
    canvas.FillRect(Rect(0, 0, W, H));
    canvas.Pen()->SetColor(clBlack);
    DrawFrame(canvas, style, L, T, R, B, clWhite, clSilver, clGray, clBlack, clRed);
    std::vector<TColor> expected(W * H, clAqua);
    // fsSimple outlines L..R by T..B inclusive in the frame colour and leaves the pen at that
    // colour; fsNone paints nothing and leaves the caller's black pen.
    if (style == fsSimple) {
      for (int x = L; x <= R; ++x) expected[T * W + x] = expected[B * W + x] = clRed;
      for (int y = T; y <= B; ++y) expected[y * W + L] = expected[y * W + R] = clRed;
    }
    EXPECT_EQ(Region(canvas, 0, 0, W, H), expected);
    EXPECT_EQ(canvas.Pen()->Color(), style == fsSimple ? clRed : clBlack);
  }
}

// ---- Marker symbols ---------------------------------------------------------------------

// The shapes of a mark, relative to its centre.
enum class Kind { Dots, Bits, Lines, Path, Box, Ellipse, Polygon };
// One primitive of a mark, drawn by DrawShapes relative to the mark's centre.
struct Shape {
  Kind kind;
  std::vector<TPoint> pts;  // Lines: pairs; Box, Ellipse: left top, right bottom
};
// filled makes the brush take the pen colour; otherwise the brush is clear. extent is the expected
// ink bounding box relative to the centre.
struct MarkCase {
  int mark;
  std::vector<Shape> shapes;
  bool filled;
  TRect extent;  // right and bottom inclusive
};

Shape Dot() { return {Kind::Dots, {{0, 0}}}; }
Shape Bits() { return {Kind::Bits, {}}; }
Shape Seg(int x0, int y0, int x1, int y1) { return {Kind::Lines, {{x0, y0}, {x1, y1}}}; }
Shape Path(std::vector<TPoint> pts) { return {Kind::Path, std::move(pts)}; }
Shape Box(int l, int t, int r, int b) { return {Kind::Box, {{l, t}, {r, b}}}; }
Shape Ell(int l, int t, int r, int b) { return {Kind::Ellipse, {{l, t}, {r, b}}}; }
Shape Poly(std::vector<TPoint> pts) { return {Kind::Polygon, std::move(pts)}; }
// Polygon vertices, closed by Polygon itself; Square repeats its first point because it is drawn
// as an open Path.
std::vector<TPoint> Diamond(int a) { return {{-a, 0}, {0, a}, {a, 0}, {0, -a}}; }
std::vector<TPoint> DownTriangle(int a) { return {{-a, 0}, {0, a}, {a, 0}}; }
std::vector<TPoint> Square(int a) { return {{-a, -a}, {-a, a}, {a, a}, {a, -a}, {-a, -a}}; }

// The 7 x 7 screen patterns, top row first, bit 0 the rightmost column.
std::vector<std::uint8_t> Pattern(int mark) {
  switch (mark) {
    // Only marks drawn as Bits have a pattern; any other mark gets an empty vector, which the Bits
    // drawing must not index.
    case 1: return {0x00, 0x00, 0x08, 0x1C, 0x08, 0x00, 0x00};
    case 2: return {0x00, 0x08, 0x08, 0x3E, 0x08, 0x08, 0x00};
    case 3: return {0x08, 0x08, 0x08, 0x7F, 0x08, 0x08, 0x08};
    case 4: return {0x00, 0x00, 0x14, 0x08, 0x14, 0x00, 0x00};
    case 5: return {0x00, 0x22, 0x14, 0x08, 0x14, 0x22, 0x00};
    case 6: return {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41};
    case 18: return {0x55, 0x2A, 0x55, 0x2A, 0x55, 0x2A, 0x55};
    case 25: return {0x63, 0x77, 0x3E, 0x1C, 0x3E, 0x77, 0x63};
    default: return {};
  }
}

// The vector index equals the mark number 0..47, which the screen test asserts and the printer
// test relies on. The table shows primitives leaving out right and bottom ends: Box(-1,-1,2,2)
// inks only -1..1, and Seg(0,0,-3,3) inks down to y 2.
std::vector<MarkCase> ScreenMarks() {
  return {
      {0, {Dot()}, false, {0, 0, 0, 0}},
      {1, {Bits()}, false, {-1, -1, 1, 1}},
      {2, {Bits()}, false, {-2, -2, 2, 2}},
      {3, {Bits()}, false, {-3, -3, 3, 3}},
      {4, {Bits()}, false, {-1, -1, 1, 1}},
      {5, {Bits()}, false, {-2, -2, 2, 2}},
      {6, {Bits()}, false, {-3, -3, 3, 3}},
      {7, {Box(-1, -1, 2, 2)}, true, {-1, -1, 1, 1}},
      {8, {Box(-2, -2, 3, 3)}, true, {-2, -2, 2, 2}},
      {9, {Box(-3, -3, 4, 4)}, true, {-3, -3, 3, 3}},
      {10, {Path(Square(1))}, false, {-1, -1, 1, 1}},
      {11, {Path(Square(2))}, false, {-2, -2, 2, 2}},
      {12, {Path(Square(3))}, false, {-3, -3, 3, 3}},
      {13, {Poly(Diamond(1))}, true, {-1, -1, 1, 1}},
      {14, {Poly(Diamond(2))}, true, {-2, -2, 2, 2}},
      {15, {Poly(Diamond(3))}, true, {-3, -3, 3, 3}},
      {16, {Ell(-2, -2, 3, 3)}, false, {-2, -2, 2, 2}},
      {17, {Ell(-3, -3, 4, 4)}, false, {-3, -3, 3, 3}},
      {18, {Bits()}, false, {-3, -3, 3, 3}},
      {19, {Path({{-3, 0}, {0, 3}, {3, 0}, {0, -3}, {-3, 0}})}, false, {-3, -3, 3, 3}},
      {20, {Seg(0, 0, -3, 3), Seg(0, 0, 3, 3)}, false, {-2, 0, 2, 2}},
      {21, {Seg(0, 0, -4, 4), Seg(0, 0, 4, 4)}, false, {-3, 0, 3, 3}},
      {22, {Seg(0, 0, -3, -3), Seg(0, 0, 3, -3)}, false, {-2, -2, 2, 0}},
      {23, {Seg(0, 0, -4, -4), Seg(0, 0, 4, -4)}, false, {-3, -3, 3, 0}},
      {24, {Ell(-3, -3, 4, 4)}, true, {-3, -3, 3, 3}},
      {25, {Bits()}, false, {-3, -3, 3, 3}},
      {26, {Ell(-2, -2, 3, 3)}, true, {-2, -2, 2, 2}},
      {27, {Ell(-2, -2, 2, 2)}, false, {-2, -2, 1, 1}},
      {28, {Ell(-2, -2, 2, 2)}, true, {-2, -2, 1, 1}},
      {29, {Poly(DownTriangle(2))}, true, {-2, 0, 2, 2}},
      {30, {Poly(DownTriangle(3))}, true, {-3, 0, 3, 3}},
      {31, {Poly(DownTriangle(2))}, false, {-2, 0, 2, 2}},
      {32, {Poly(DownTriangle(3))}, false, {-3, 0, 3, 3}},
      {33, {Poly({{-4, -3}, {0, 4}, {4, -3}})}, false, {-4, -3, 4, 4}},
      {34, {Poly({{-4, -3}, {0, 4}, {4, -3}})}, true, {-4, -3, 4, 4}},
      {35, {Poly({{-4, 3}, {0, -4}, {4, 3}})}, false, {-4, -4, 4, 3}},
      {36, {Poly({{-4, 3}, {0, -4}, {4, 3}})}, true, {-4, -4, 4, 3}},
      {37, {Seg(-3, 0, 4, 0), Seg(0, 0, 0, -8)}, false, {-3, -7, 3, 0}},
      {38, {Seg(-3, -2, 4, -2), Seg(-3, 2, 4, 2), Seg(0, -2, 0, 2)}, false, {-3, -2, 3, 2}},
      {39, {Ell(-3, -3, 4, 4), Seg(-3, 0, 4, 0), Seg(0, -3, 0, 4)}, false, {-3, -3, 3, 3}},
      {40, {Poly({{3, -2}, {-2, 0}, {3, 2}})}, false, {-2, -2, 3, 2}},
      {41, {Poly({{3, -2}, {-2, 0}, {3, 2}})}, true, {-2, -2, 3, 2}},
      {42, {Poly({{4, -3}, {-3, 0}, {4, 3}})}, false, {-3, -3, 4, 3}},
      {43, {Poly({{4, -3}, {-3, 0}, {4, 3}})}, true, {-3, -3, 4, 3}},
      {44, {Poly({{-3, -2}, {2, 0}, {-3, 2}})}, false, {-3, -2, 2, 2}},
      {45, {Poly({{-3, -2}, {2, 0}, {-3, 2}})}, true, {-3, -2, 2, 2}},
      {46, {Poly({{-4, -3}, {3, 0}, {-4, 3}})}, false, {-4, -3, 3, 3}},
      {47, {Poly({{-4, -3}, {3, 0}, {-4, 3}})}, true, {-4, -3, 3, 3}},
  };
}

// The marks that the printer's canvas draws with lines and points instead
// of the screen patterns.
std::vector<MarkCase> PrinterMarks() {
  // Points with an even coordinate sum on the 7 by 7 grid centred on zero, 25 in all, the centre
  // included.
  std::vector<TPoint> checker;
  for (int i = 1; i <= 7; ++i)
    for (int j = 1; j <= 7; ++j)
      if ((i + j) % 2 == 0) checker.push_back({i - 4, j - 4});
  // Entries that replace the screen version of marks 1 to 6, 18 and 25 when the canvas is a
  // printer's.
  return {
      {1, {Seg(-2, 0, 2, 0), Seg(0, -2, 0, 2)}, false, {-2, -2, 1, 1}},
      {2, {Seg(-3, 0, 3, 0), Seg(0, -3, 0, 3)}, false, {-3, -3, 2, 2}},
      {3, {Seg(-4, 0, 4, 0), Seg(0, -4, 0, 4)}, false, {-4, -4, 3, 3}},
      {4, {Seg(-2, -2, 2, 2), Seg(-2, 2, 2, -2)}, false, {-2, -2, 1, 2}},
      {5, {Seg(-3, -3, 3, 3), Seg(-3, 3, 3, -3)}, false, {-3, -3, 2, 3}},
      {6, {Seg(-4, -4, 4, 4), Seg(-4, 4, 4, -4)}, false, {-4, -4, 3, 4}},
      {18, {Shape{Kind::Dots, checker}}, false, {-3, -3, 3, 3}},
      {25,
       {Seg(-3, -3, 3, 3), Seg(-3, -2, 2, 3), Seg(-2, -3, 3, 2), Seg(-3, 3, 3, -3), Seg(-3, 2, 2, -3),
        Seg(-2, 3, 3, -2)},
       false,
       {-3, -3, 2, 3}},
  };
}

// Draws a mark's shapes with the canvas primitives, centred on (x, y).
void DrawShapes(TCanvas& c, const MarkCase& m, int x, int y, bool filled) {
  // Changes the brush without restoring it; this is acceptable only because the function draws on
  // reference sheets.
  TBrush& brush = *c.Brush();
  if (filled) brush.SetColor(c.Pen()->Color());
  else brush.SetStyle(bsClear);
  auto at = [&](TPoint p) { return TPoint{x + p.X, y + p.Y}; };
  for (const Shape& s : m.shapes) {
    switch (s.kind) {
      case Kind::Dots:
        for (TPoint p : s.pts) c.SetPixels(x + p.X, y + p.Y, c.Pen()->Color());
        break;
      case Kind::Bits: {
        const std::vector<std::uint8_t> rows = Pattern(m.mark);
        for (int r = 0; r < 7; ++r)
          for (int k = 0; k < 7; ++k)
            if (rows[r] & (1 << k)) c.SetPixels(x + 3 - k, y - 3 + r, c.Pen()->Color());
        break;
      }
      case Kind::Lines:
        // Points pair up as segment ends; an odd last point is ignored.
        for (std::size_t i = 0; i + 1 < s.pts.size(); i += 2) {
          c.MoveTo(at(s.pts[i]).X, at(s.pts[i]).Y);
          c.LineTo(at(s.pts[i + 1]).X, at(s.pts[i + 1]).Y);
        }
        break;
      case Kind::Path:
        // Requires at least one point; each following point extends the path from the previous
        // one.
        c.MoveTo(at(s.pts[0]).X, at(s.pts[0]).Y);
        for (std::size_t i = 1; i < s.pts.size(); ++i) c.LineTo(at(s.pts[i]).X, at(s.pts[i]).Y);
        break;
      case Kind::Box: c.Rectangle(x + s.pts[0].X, y + s.pts[0].Y, x + s.pts[1].X, y + s.pts[1].Y); break;
      case Kind::Ellipse: c.Ellipse(x + s.pts[0].X, y + s.pts[0].Y, x + s.pts[1].X, y + s.pts[1].Y); break;
      case Kind::Polygon: {
        std::vector<TPoint> pts;
        for (TPoint p : s.pts) pts.push_back(at(p));
        c.Polygon(pts);
        break;
      }
    }
  }
}

// Moves a centre-relative extent to the sheet coordinates of a mark centred on (x, y).
TRect Around(const TRect& extent, int x, int y) {
  return {x + extent.Left, y + extent.Top, x + extent.Right, y + extent.Bottom};
}

TEST(MarkSymbols, EveryScreenMarkDrawsItsShapeInThePenColour) {
  const std::vector<MarkCase> marks = ScreenMarks();
  // All 48 built-in marks must be listed, in order, before any is drawn.
  ASSERT_EQ(marks.size(), 48u);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const MarkCase& m = marks[i];
    ASSERT_EQ(m.mark, static_cast<int>(i));
    SCOPED_TRACE("mark " + std::to_string(m.mark));
    Sheet drawn, expected;
    DrawMarkOnCanvas(drawn.canvas, static_cast<std::uint8_t>(m.mark), Sheet::kMid, Sheet::kMid);
    DrawShapes(expected.canvas, m, Sheet::kMid, Sheet::kMid, m.filled);
    EXPECT_TRUE(SameRegion(drawn.canvas, {0, 0}, expected.canvas, {0, 0}, Sheet::kSize, Sheet::kSize));
    // The ink box checks the table's extent against the helper's actual output, not only against
    // the reference.
    EXPECT_EQ(InkBox(drawn.canvas, Sheet::kSize, Sheet::kSize), Around(m.extent, Sheet::kMid, Sheet::kMid));
    for (TColor p : Region(drawn.canvas, 0, 0, Sheet::kSize, Sheet::kSize))
      ASSERT_TRUE(p == kPaper || p == kInk) << std::hex << p;
    // After drawing, the brush must be back at the caller's colour and the solid style the Sheet
    // left it in.
    EXPECT_EQ(drawn.canvas.Brush()->Color(), kCallerBrush);
    EXPECT_EQ(drawn.canvas.Brush()->Style(), bsSolid);
  }
}

TEST(MarkSymbols, FilledSquareIsExactlyTheSevenBySevenBlock) {
  Sheet s;
  // Mark 9 is Box(-3,-3,4,4); centred on (8,12), it covers x 5..11 and y 9..15, the block checked
  // below.
  DrawMarkOnCanvas(s.canvas, 9, 8, 12);
  for (int y = 0; y < Sheet::kSize; ++y)
    for (int x = 0; x < Sheet::kSize; ++x) {
      const bool inside = x >= 5 && x <= 11 && y >= 9 && y <= 15;
      ASSERT_EQ(s.canvas.Pixels(x, y), inside ? kInk : kPaper) << x << ", " << y;
    }
  EXPECT_EQ(s.canvas.Brush()->Color(), kCallerBrush);
}

// Pixels a filled mark should cover: its outline and everything the outline
// encloses (what a flood from the sheet's border cannot reach).
std::vector<bool> Enclosed(const MarkCase& m) {
  // The outline is drawn hollow; a 4-connected flood over paper from every border pixel marks the
  // outside. Everything not reached, both outline and enclosed holes, must be ink.
  Sheet outline;
  DrawShapes(outline.canvas, m, Sheet::kMid, Sheet::kMid, false);
  constexpr int N = Sheet::kSize;
  std::vector<bool> reached(N * N, false);
  std::vector<TPoint> todo;
  // Corner pixels are pushed twice; the reached check below drops the second visit.
  for (int i = 0; i < N; ++i) todo.insert(todo.end(), {{i, 0}, {i, N - 1}, {0, i}, {N - 1, i}});
  while (!todo.empty()) {
    const TPoint p = todo.back();
    todo.pop_back();
    // The bounds check has to come before the index, because neighbours of edge pixels fall
    // outside the sheet.
    if (p.X < 0 || p.Y < 0 || p.X >= N || p.Y >= N || reached[p.Y * N + p.X]) continue;
    if (outline.canvas.Pixels(p.X, p.Y) != kPaper) continue;
    reached[p.Y * N + p.X] = true;
    todo.insert(todo.end(), {{p.X + 1, p.Y}, {p.X - 1, p.Y}, {p.X, p.Y + 1}, {p.X, p.Y - 1}});
  }
  std::vector<bool> covered(N * N);
  for (int i = 0; i < N * N; ++i) covered[i] = !reached[i];
  return covered;
}

void ExpectSolidFilledMarks(const std::vector<int>& which) {
  for (const MarkCase& m : ScreenMarks()) {
    if (std::find(which.begin(), which.end(), m.mark) == which.end()) continue;
    SCOPED_TRACE("mark " + std::to_string(m.mark));
    // Only filled marks are valid here; a hollow one would fail the exact comparison on its
    // interior.
    ASSERT_TRUE(m.filled);
    Sheet drawn;
    DrawMarkOnCanvas(drawn.canvas, static_cast<std::uint8_t>(m.mark), Sheet::kMid, Sheet::kMid);
    const std::vector<bool> covered = Enclosed(m);
    // Every pixel must be ink exactly where the flood says covered, so both a hole and a spill
    // outside fail.
    for (int y = 0; y < Sheet::kSize; ++y)
      for (int x = 0; x < Sheet::kSize; ++x)
        EXPECT_EQ(drawn.canvas.Pixels(x, y), covered[y * Sheet::kSize + x] ? kInk : kPaper)
            << "at (" << x - Sheet::kMid << ", " << y - Sheet::kMid << ")";
  }
}

TEST(MarkSymbols, FilledMarksAreSolidWithinTheirOutline) {
  ExpectSolidFilledMarks({7, 8, 9, 13, 14, 15, 24, 26, 28, 29, 30});
}

// The canvas fills polygons half a pixel off their outline: these triangles
// get holes inside and fill outside the outline on their slanted edges.
TEST(MarkSymbols, FilledSlantedTrianglesAreSolidWithinTheirOutline) {
  // The same exact check, applied to the filled triangles that have slanted edges.
  ExpectSolidFilledMarks({34, 36, 41, 43, 45, 47});
}

TEST(MarkSymbols, CallersBrushComesBackWithItsStyle) {
  struct Case {
    int mark;
    const char* what;
  };
  // One mark of each drawing path: filled, hollow, hollow with lines, bit pattern and character.
  const Case marks[] = {{9, "filled"}, {16, "hollow"}, {39, "hollow with lines"}, {3, "pattern"}, {65, "character"}};
  for (TBrushStyle style : {bsSolid, bsClear, bsCross, bsFDiagonal}) {
    for (const Case& c : marks) {
      SCOPED_TRACE(std::string(c.what) + " mark, brush style " + std::to_string(style));
      Sheet s;
      s.canvas.Brush()->SetStyle(style);
      DrawMarkOnCanvas(s.canvas, static_cast<std::uint8_t>(c.mark), Sheet::kMid, Sheet::kMid);
      EXPECT_EQ(s.canvas.Brush()->Color(), kCallerBrush);
      EXPECT_EQ(s.canvas.Brush()->Style(), style);
    }
  }
  // A filled mark is solid whatever the caller's brush.
  Sheet hatched;
  hatched.canvas.Brush()->SetStyle(bsCross);
  DrawMarkOnCanvas(hatched.canvas, 9, Sheet::kMid, Sheet::kMid);
  for (int y = -3; y <= 3; ++y)
    for (int x = -3; x <= 3; ++x) EXPECT_EQ(hatched.canvas.Pixels(Sheet::kMid + x, Sheet::kMid + y), kInk);
}

// ---- The printer's canvas --------------------------------------------------------------

class PrinterCanvas : public ::testing::Test {
protected:
  void SetUp() override {
    // The random seed in the name separates the output files of differently seeded runs.
    const std::string file =
        (std::filesystem::temp_directory_path() /
         ("vrk_drawing_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".pdf"))
            .string();
    Printer().SetOutputFileName(file);
    Printer().BeginDoc();
    // The canvas is valid only between BeginDoc and TearDown's Abort.
    canvas_ = Printer().Canvas();
    canvas_->Pen()->SetColor(kInk);
    canvas_->Brush()->SetColor(kCallerBrush);
    canvas_->Brush()->SetStyle(bsSolid);
  }
  void TearDown() override {
    // Aborting the document and clearing the file name leaves the printer not printing, as
    // PrintBitmap.WithoutADocumentNothingHappens asserts before drawing.
    Printer().Abort();
    Printer().SetOutputFileName("");
  }
  TCanvas* canvas_ = nullptr;
};

TEST_F(PrinterCanvas, PatternMarksBecomeLinesAndPointsTheOthersStayTheSame) {
  ASSERT_TRUE(canvas_->IsPrinter());
  std::vector<MarkCase> marks = ScreenMarks();
  // Printer variants overwrite the screen entries at their mark number; this relies on index equal
  // to mark.
  for (const MarkCase& printed : PrinterMarks()) marks[printed.mark] = printed;
  for (const MarkCase& m : marks) {
    SCOPED_TRACE("mark " + std::to_string(m.mark));
    // Marks sit 30 pixels apart, eight per row; mark 47, for example, is centred at (250, 190).
    const TPoint at{40 + 30 * (m.mark % 8), 40 + 30 * (m.mark / 8)};
    DrawMarkOnCanvas(*canvas_, static_cast<std::uint8_t>(m.mark), at.X, at.Y);
    Sheet expected;
    DrawShapes(expected.canvas, m, Sheet::kMid, Sheet::kMid, m.filled);
    const TPoint corner{at.X - Sheet::kMid, at.Y - Sheet::kMid};
    EXPECT_TRUE(SameRegion(*canvas_, corner, expected.canvas, {0, 0}, Sheet::kSize, Sheet::kSize));
    // Checks the reference's ink box against the table, since the printer canvas is compared only
    // region by region.
    EXPECT_EQ(InkBox(expected.canvas, Sheet::kSize, Sheet::kSize), Around(m.extent, Sheet::kMid, Sheet::kMid));
    EXPECT_EQ(canvas_->Brush()->Color(), kCallerBrush);
  }
}

TEST_F(PrinterCanvas, PrintBitmapCopiesEveryPixelPlainly) {
  TBitmap bmp(5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) bmp.Canvas()->SetPixels(x, y, RGB(40 * x, 60 * y, 200));
  bmp.SetTransparent(true);  // the bottom-left colour would be left out by Draw
  // Set so the test shows that PrintBitmap ignores both the canvas copy mode and the bitmap's
  // transparency.
  canvas_->SetCopyMode(cmSrcInvert);
  PrintBitmap(bmp, 100, 200);
  EXPECT_TRUE(SameRegion(*canvas_, {100, 200}, *bmp.Canvas(), {0, 0}, 5, 4));
  // The pixels just left of, right of and below the 5 by 4 block stay white, so nothing spills
  // out.
  EXPECT_EQ(canvas_->Pixels(99, 200), clWhite);
  EXPECT_EQ(canvas_->Pixels(105, 203), clWhite);
  EXPECT_EQ(canvas_->Pixels(100, 204), clWhite);
  // PrintBitmap must not change the copy mode; the next line resets it for the fixture.
  EXPECT_EQ(canvas_->CopyMode(), cmSrcInvert);
  canvas_->SetCopyMode(cmSrcCopy);
}

TEST(PrintBitmap, WithoutADocumentNothingHappens) {
  ASSERT_FALSE(Printer().Printing());
  TBitmap bmp(3, 3);
  PrintBitmap(bmp, 0, 0);
  // Outside a document the printer canvas has zero width, so no drawing took place.
  EXPECT_EQ(Printer().Canvas()->Width(), 0);
}

// ---- Character marks ------------------------------------------------------------------

// What a mark from 48 up must show: the character centred on (x, y).
void DrawCentredText(TCanvas& c, const std::string& text, int x, int y) {
  // Integer halves of the text size, so odd widths round the same way the mark code is expected
  // to.
  c.TextOut(x - c.TextWidth(text) / 2, y - c.TextHeight(text) / 2, text);
}

struct TextSheet {
  static constexpr int kSize = 41;
  TBitmap bitmap{kSize, kSize};
  TCanvas& canvas = *bitmap.Canvas();
  TextSheet() {
    canvas.Brush()->SetColor(kPaper);
    canvas.FillRect(Rect(0, 0, kSize, kSize));
    canvas.Font()->SetSize(14);
    canvas.Font()->SetColor(kInk);
    // A pen colour different from the font colour; HasInk finds kInk only if the character is
    // drawn in the font colour.
    canvas.Pen()->SetColor(clLime);
  }
};

bool HasInk(const TCanvas& c, int size) {
  for (TColor p : Region(c, 0, 0, size, size))
    if (p == kInk) return true;
  return false;
}

TEST(MarkSymbols, CharacterMarksAreCentredInTheCanvasFont) {
  struct Case {
    int code;
    const char* text;
  };
  // Codes 128 and 150 lie in 128..159, where the expected characters are not the Latin-1 ones; the
  // next test skips that range.
  const Case cases[] = {{48, "0"}, {65, "A"}, {119, "w"}, {128, "€"}, {150, "–"}, {169, "©"},
                        {196, "Ä"}, {233, "é"}, {255, "ÿ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TextSheet drawn, expected;
    DrawMarkOnCanvas(drawn.canvas, static_cast<std::uint8_t>(c.code), 20, 20);
    DrawCentredText(expected.canvas, c.text, 20, 20);
    EXPECT_TRUE(HasInk(drawn.canvas, TextSheet::kSize));
    EXPECT_TRUE(SameRegion(drawn.canvas, {0, 0}, expected.canvas, {0, 0}, TextSheet::kSize, TextSheet::kSize));
    // The brush stays at paper, the colour the TextSheet fill left it in.
    EXPECT_EQ(drawn.canvas.Brush()->Color(), kPaper);
  }
}

TEST(MarkSymbols, EveryCodeFrom48UpIsItsLatin1Character) {
  for (int code = 48; code <= 255; ++code) {
    if (code >= 128 && code < 160) continue;  // the code page's own characters, see above
    SCOPED_TRACE(code);
    std::string text;
    if (code < 128) {
      text = std::string(1, static_cast<char>(code));
    } else {
      // Two-byte UTF-8 for 128..255: code 233 gives 0xC0 | 3 and 0x80 | 41, and code 200 gives
      // 0xC0 | 3 and 0x80 | 8.
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
    TextSheet drawn, expected;
    DrawMarkOnCanvas(drawn.canvas, static_cast<std::uint8_t>(code), 20, 20);
    DrawCentredText(expected.canvas, text, 20, 20);
    ASSERT_TRUE(SameRegion(drawn.canvas, {0, 0}, expected.canvas, {0, 0}, TextSheet::kSize, TextSheet::kSize));
  }
}

// ---- Mark bitmaps -------------------------------------------------------------------------

TEST(MarkBitmap, SizeOnlyAddsMargin) {
  struct Case {
    int size, side;
  };
  // The side is 2 * size + 7 for sizes 0..255: 5 gives 17 and 255 gives 517. The cases 300 and -4
  // show sizes clamped to that range.
  for (const Case c : {Case{0, 7}, Case{1, 9}, Case{5, 17}, Case{255, 517}, Case{300, 517}, Case{-4, 7}}) {
    SCOPED_TRACE(c.size);
    const std::unique_ptr<TBitmap> bmp = CreateMarkAsBitmap(9, clRed, clYellow, c.size);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(bmp->Width(), c.side);
    ASSERT_EQ(bmp->Height(), c.side);
    const int mid = c.side / 2;
    const TCanvas& canvas = *bmp->Canvas();
    for (int y = 0; y < c.side; ++y)
      for (int x = 0; x < c.side; ++x) {
        // Mark 9 stays a 7 by 7 block at the centre whatever the margin, in the mark colour on the
        // background colour.
        const bool mark = std::abs(x - mid) <= 3 && std::abs(y - mid) <= 3;
        ASSERT_EQ(canvas.Pixels(x, y), mark ? clRed : clYellow) << x << ", " << y;
      }
  }
}

TEST(MarkBitmap, CharacterMarksTakeTheMarkColour) {
  const std::unique_ptr<TBitmap> bmp = CreateMarkAsBitmap(65, clRed, clWhite, 10);
  bool red = false;
  for (TColor p : Region(*bmp->Canvas(), 0, 0, bmp->Width(), bmp->Height())) {
    // A character mark may use only the two given colours, with no blended pixels, and must use
    // the mark colour at least once.
    ASSERT_TRUE(p == clRed || p == clWhite) << std::hex << p;
    red = red || p == clRed;
  }
  EXPECT_TRUE(red);
}

// ---- Marks between pixels ------------------------------------------------------------------

// A white 32-bit sheet at a device pixel ratio, black ink, smoothing as asked.
struct FineSheet {
  static constexpr int kSize = 41;
  TBitmap bitmap;
  TCanvas& canvas = *bitmap.Canvas();

  FineSheet(double ratio, bool smooth) {
    // Pixel format and device ratio are set before SetSize.
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetDevicePixelRatio(ratio);
    bitmap.SetSize(kSize, kSize);
    canvas.Brush()->SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, kSize, kSize));
    canvas.SetSmooth(smooth);
    canvas.Pen()->SetColor(clBlack);
    canvas.Brush()->SetColor(kCallerBrush);
  }
  // The ink's centre of mass in device pixels (a pixel's centre at +0.5).
  TPointF InkCentre() const {
    double ink = 0, mx = 0, my = 0;
    // The bitmap holds kSize times the ratio device pixels per side; at ratio 2 that is 82.
    const int side = static_cast<int>(kSize * bitmap.DevicePixelRatio());
    for (int row = 0; row < side; ++row) {
      const std::uint8_t* line = bitmap.ScanLine(row);
      for (int col = 0; col < side; ++col) {
        // Byte 1 of each 4-byte pixel is green; white weighs 0 and black weighs 1.
        const double w = (255.0 - line[4 * col + 1]) / 255.0;  // green: black ink on white
        ink += w;
        mx += w * (col + 0.5);
        my += w * (row + 0.5);
      }
    }
    // A sheet without ink returns (-1, -1) instead of dividing by zero.
    return ink > 0 ? TPointF{mx / ink, my / ink} : TPointF{-1, -1};
  }
};

// How far, in device pixels, the mark drawn at (20 + dx, 20 + dy) lies from
// where the mark at (20, 20) would lie moved by (dx, dy).
double MarkShiftError(int mark, double ratio, bool smooth, double dx, double dy) {
  // The reference is always smooth and drawn at whole coordinates; only the moved copy uses the
  // smoothing under test.
  FineSheet whole(ratio, true), moved(ratio, smooth);
  DrawMarkOnCanvasF(whole.canvas, static_cast<std::uint8_t>(mark), 20, 20);
  DrawMarkOnCanvasF(moved.canvas, static_cast<std::uint8_t>(mark), 20 + dx, 20 + dy);
  const TPointF a = whole.InkCentre(), b = moved.InkCentre();
  // The expected shift is scaled by the ratio because the centres are measured in device pixels.
  return std::hypot(b.X - a.X - dx * ratio, b.Y - a.Y - dy * ratio);
}

TEST(MarkSymbols, SmoothMarksStandWhereTheirPositionsLieBetweenPixels) {
  // Dots and bit patterns, lines, filled and hollow squares, diamonds,
  // circles, triangles and the lopsided ones; 37 and 38 end a pixel short.
  const int marks[] = {0, 3, 6, 9, 12, 15, 17, 18, 21, 24, 25, 27, 31, 34, 37, 38, 39, 43, 65};
  const TPointF shifts[] = {{0.3, 0.4}, {0.75, 0.2}, {0.5, 0.5}};
  for (const double ratio : {1.0, 2.0}) {
    for (const int mark : marks) {
      double worstRounded = 0;
      for (const TPointF& d : shifts) {
        SCOPED_TRACE("ratio " + std::to_string(ratio) + " mark " + std::to_string(mark) + " shift " +
                     std::to_string(d.X) + ", " + std::to_string(d.Y));
        EXPECT_LT(MarkShiftError(mark, ratio, true, d.X, d.Y), 0.1);
        // Unsmoothed, shift (0.3, 0.4) rounds back to (20, 20), which gives an error of hypot(0.3,
        // 0.4) * ratio = 0.5 * ratio.
        worstRounded = std::max(worstRounded, MarkShiftError(mark, ratio, false, d.X, d.Y));
      }
      // Rounded to whole pixels, a mark is off by up to half a pixel.
      if (mark < 48) {
        EXPECT_GT(worstRounded, 0.4 * ratio) << "mark " << mark << " ratio " << ratio;
      }
    }
  }
}

TEST(MarkSymbols, WithoutSmoothingTheFloatFormRoundsToTheIntForm) {
  for (const int mark : {0, 3, 9, 17, 24, 33, 37, 65}) {
    SCOPED_TRACE("mark " + std::to_string(mark));
    FineSheet rounded(1, false), exact(1, false);
    // 19.6 and 20.49 both round to 20, so the result must match the integer form at (20, 20) pixel
    // for pixel.
    DrawMarkOnCanvasF(rounded.canvas, static_cast<std::uint8_t>(mark), 19.6, 20.49);
    DrawMarkOnCanvas(exact.canvas, static_cast<std::uint8_t>(mark), 20, 20);
    EXPECT_TRUE(SameRegion(rounded.canvas, {0, 0}, exact.canvas, {0, 0}, FineSheet::kSize, FineSheet::kSize));
    EXPECT_EQ(rounded.canvas.Brush()->Color(), kCallerBrush);
  }
  // Smooth, but far off or not a number: nothing, and no hang.
  FineSheet smooth(2, true);
  // Not-a-number, infinite and far-off coordinates on either axis must return without drawing, so
  // the ink box stays empty.
  for (const double v : {std::nan(""), HUGE_VAL, 1e300, -1e12}) {
    DrawMarkOnCanvasF(smooth.canvas, 9, v, 20);
    DrawMarkOnCanvasF(smooth.canvas, 17, 20, v);
  }
  EXPECT_EQ(InkBox(smooth.canvas, FineSheet::kSize, FineSheet::kSize), TRect{});
}

}  // namespace
}  // namespace vrk

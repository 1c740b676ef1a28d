/*
 * Draws on small TBitmap canvases and reads the pixels back to pin down TCanvas's conventions: end
 * points left out, right and bottom edges exclusive, pens and fills, raster modes, copies,
 * clipping, logical mapping and text. WhiteBitmap prepares a white 32-bit bitmap with a black pen
 * and a red brush, so that outlines show as '#' and fills as 'r' when Picture turns the pixels
 * into text to compare with strings built by Rows. InkBox and CountColor reduce a picture to a
 * bounding box or a pixel count, for shapes whose exact pixels are not fixed.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrk {
namespace {

// A white 32-bit bitmap whose pixels read back as a picture: '.' white,
// '#' black, 'r' red, '?' anything else.
std::string Picture(TBitmap& bmp)
{
  std::string out;
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x < bmp.Width(); ++x) {
      const TColor c = bmp.Canvas()->Pixels(x, y);
      // Any colour outside the three known ones shows as '?', so an unexpected tint fails the
      // comparison instead of passing as one of them.
      out += c == clWhite ? '.' : c == clBlack ? '#' : c == clRed ? 'r' : '?';
    }
    out += '\n';
  }
  return out;
}

// Adds a newline to each row, the same layout Picture produces.
std::string Rows(std::initializer_list<const char*> rows)
{
  std::string out;
  for (const char* r : rows)
    out += std::string(r) + '\n';
  return out;
}

TBitmap* WhiteBitmap(TBitmap& bmp, int w, int h)
{
  // The pixel format is set before the size and the white fill, so every pixel starts as exact
  // white.
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(w, h);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(Rect(0, 0, w, h));
  bmp.Canvas()->Pen()->SetColor(clBlack);
  // Pen and brush are set after the fill, so shapes drawn next show outline and interior in
  // different colours.
  bmp.Canvas()->Brush()->SetColor(clRed);
  return &bmp;
}

struct ShapeCase {
  const char* name;
  std::function<void(TCanvas&)> draw;
  std::string expected;
};

TEST(TCanvas, PrimitivesFollowThePixelConventions)
{
  // Right and bottom edges are exclusive, so Rectangle(1,1,6,5) covers columns 1 to 5. For the
  // reversed shallow line from (4,2) to (0,0): x=3 has y=1.5, and the tie goes down to 1; x=1 has
  // y=0.5, which goes to 0; the end point (0,0) is left out.
  const std::vector<ShapeCase> cases = {
      {"line leaves out its end point", [](TCanvas& c) { c.MoveTo(0, 0); c.LineTo(7, 0); },
       Rows({"#######.", "........", "........", "........", "........", "........"})},
      {"vertical line upwards", [](TCanvas& c) { c.MoveTo(2, 5); c.LineTo(2, 1); },
       Rows({"........", "........", "..#.....", "..#.....", "..#.....", "..#....."})},
      {"diagonal", [](TCanvas& c) { c.MoveTo(0, 0); c.LineTo(4, 4); },
       Rows({"#.......", ".#......", "..#.....", "...#....", "........", "........"})},
      {"shallow line: a tie takes the smaller coordinate", [](TCanvas& c) { c.MoveTo(0, 0); c.LineTo(4, 2); },
       Rows({"##......", "..##....", "........", "........", "........", "........"})},
      {"the reverse line lights the same pixels", [](TCanvas& c) { c.MoveTo(4, 2); c.LineTo(0, 0); },
       Rows({".#......", "..##....", "....#...", "........", "........", "........"})},
      {"polyline joins without gaps", [](TCanvas& c) { c.Polyline({{1, 1}, {4, 1}, {4, 4}}); },
       Rows({"........", ".####...", "....#...", "....#...", "........", "........"})},
      {"rectangle: pen outline on the inside, brush within", [](TCanvas& c) { c.Rectangle(1, 1, 6, 5); },
       Rows({"........", ".#####..", ".#rrr#..", ".#rrr#..", ".#####..", "........"})},
      {"rectangle with clear brush", [](TCanvas& c) { c.Brush()->SetStyle(bsClear); c.Rectangle(0, 0, 5, 5); },
       Rows({"#####...", "#...#...", "#...#...", "#...#...", "#####...", "........"})},
      {"rectangle with clear pen is all brush", [](TCanvas& c) { c.Pen()->SetStyle(psClear); c.Rectangle(1, 1, 4, 3); },
       Rows({"........", ".rrr....", ".rrr....", "........", "........", "........"})},
      {"inside frame of width 2", [](TCanvas& c) { c.Pen()->SetStyle(psInsideFrame); c.Pen()->SetWidth(2); c.Rectangle(0, 0, 6, 6); },
       Rows({"######..", "######..", "##rr##..", "##rr##..", "######..", "######.."})},
      {"fill rect takes left and top only", [](TCanvas& c) { c.FillRect(Rect(1, 1, 4, 3)); },
       Rows({"........", ".rrr....", ".rrr....", "........", "........", "........"})},
      {"frame rect in the brush colour", [](TCanvas& c) { c.FrameRect(Rect(1, 1, 5, 5)); },
       Rows({"........", ".rrrr...", ".r..r...", ".r..r...", ".rrrr...", "........"})},
      {"polygon: brush inside, pen on every edge", [](TCanvas& c) { c.Polygon({{0, 0}, {5, 0}, {5, 5}, {0, 5}}); },
       Rows({"######..", "#rrrr#..", "#rrrr#..", "#rrrr#..", "#rrrr#..", "######.."})},
      {"triangle", [](TCanvas& c) { c.Polygon({{0, 0}, {4, 0}, {0, 4}}); },
       Rows({"#####...", "#rr#....", "#r#.....", "##......", "#.......", "........"})},
      {"small circle", [](TCanvas& c) { c.Ellipse(0, 0, 4, 4); },
       Rows({".##.....", "#rr#....", "#rr#....", ".##.....", "........", "........"})},
  };
  for (const ShapeCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    TBitmap bmp;
    WhiteBitmap(bmp, 8, 6);
    // Each case draws on its own fresh bitmap, so no earlier shape can show through.
    tc.draw(*bmp.Canvas());
    EXPECT_EQ(Picture(bmp), tc.expected);
  }
}

// Bounding box of the pixels that are not white.
TRect InkBox(TBitmap& bmp)
{
  // Starts inverted, so an all-white bitmap returns it unchanged (Left = width, Right = -1). Each
  // non-white pixel widens it, with the right and bottom edges kept exclusive.
  TRect box{bmp.Width(), bmp.Height(), -1, -1};
  for (int y = 0; y < bmp.Height(); ++y) {
    for (int x = 0; x < bmp.Width(); ++x) {
      if (bmp.Canvas()->Pixels(x, y) == clWhite)
        continue;
      box.Left = std::min(box.Left, x);
      box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x + 1);
      box.Bottom = std::max(box.Bottom, y + 1);
    }
  }
  return box;
}

TEST(TCanvas, CurvedShapesFillTheirBoundsExactly)
{
  // The boxes include one pixel wide or high and 1x1, where a curve degenerates into a line or a
  // dot.
  const std::vector<TRect> boxes = {Rect(0, 0, 7, 7), Rect(2, 1, 12, 5), Rect(3, 3, 5, 5), Rect(1, 1, 2, 9),
                                    Rect(4, 2, 25, 19), Rect(0, 0, 1, 1)};
  for (const TRect& r : boxes) {
    SCOPED_TRACE(std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                 std::to_string(r.Bottom));
    TBitmap ellipse, round;
    WhiteBitmap(ellipse, 30, 24)->Canvas()->Ellipse(r);
    // The ink must reach every edge of the box and go no further.
    EXPECT_EQ(InkBox(ellipse), r);
    WhiteBitmap(round, 30, 24)->Canvas()->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 4, 4);
    EXPECT_EQ(InkBox(round), r);
  }
}

TEST(TCanvas, EllipseIsSymmetricAndOutlinedByThePen)
{
  TBitmap bmp;
  TCanvas& c = *WhiteBitmap(bmp, 20, 16)->Canvas();
  c.Ellipse(2, 3, 17, 12);
  for (int y = 3; y < 12; ++y) {
    for (int x = 2; x < 17; ++x) {
      // Mirror across the box's centre column: the last column is 16 because the right edge, 17,
      // is exclusive, so 2 maps to 16.
      EXPECT_EQ(c.Pixels(x, y), c.Pixels(2 + 16 - x, y)) << x << "," << y;
      // Same mirror vertically: rows 3 and 11 swap.
      EXPECT_EQ(c.Pixels(x, y), c.Pixels(x, 3 + 11 - y)) << x << "," << y;
    }
  }
  // The centre is brush, the extremes on both axes are pen, and the box corner lies outside the
  // curve.
  EXPECT_EQ(c.Pixels(9, 7), clRed);
  EXPECT_EQ(c.Pixels(2, 7), clBlack);
  EXPECT_EQ(c.Pixels(16, 7), clBlack);
  EXPECT_EQ(c.Pixels(9, 3), clBlack);
  EXPECT_EQ(c.Pixels(9, 11), clBlack);
  EXPECT_EQ(c.Pixels(2, 3), clWhite);
}

TEST(TCanvas, ArcsRunCounterClockwiseFromStartToEnd)
{
  struct Case {
    const char* name;
    TPoint start, end;
    bool upperRight, upperLeft, lowerLeft, lowerRight;
  };
  // Box (0,0)-(21,21): centre (10.5, 10.5); the rays point right, up, left, down.
  const TPoint right{20, 10}, up{10, 0}, left{0, 10}, down{10, 20};
  const std::vector<Case> cases = {
      {"right to up: one quarter", right, up, true, false, false, false},
      {"up to right: three quarters", up, right, false, true, true, true},
      {"left to right through the bottom", left, right, false, false, true, true},
      {"down to up through the right", down, up, true, false, false, true},
  };
  // Each check covers an 8x8 block in one corner. Columns and rows 8 to 12 are left out, so pixels
  // on the rays or near the centre count for no quadrant.
  auto inQuadrant = [](TBitmap& bmp, int x0, int y0) {
    for (int y = y0; y < y0 + 8; ++y)
      for (int x = x0; x < x0 + 8; ++x)
        if (bmp.Canvas()->Pixels(x, y) != clWhite)
          return true;
    return false;
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    TBitmap arc, pie;
    WhiteBitmap(arc, 21, 21)->Canvas()->Arc(0, 0, 21, 21, tc.start.X, tc.start.Y, tc.end.X, tc.end.Y);
    EXPECT_EQ(inQuadrant(arc, 13, 0), tc.upperRight);
    EXPECT_EQ(inQuadrant(arc, 0, 0), tc.upperLeft);
    EXPECT_EQ(inQuadrant(arc, 0, 13), tc.lowerLeft);
    EXPECT_EQ(inQuadrant(arc, 13, 13), tc.lowerRight);

    TCanvas& c = *WhiteBitmap(pie, 21, 21)->Canvas();
    c.Pie(0, 0, 21, 21, tc.start.X, tc.start.Y, tc.end.X, tc.end.Y);
    // Pie fills its wedge with the brush, so one sample inside each quadrant tells whether the
    // wedge covers it.
    EXPECT_EQ(c.Pixels(15, 5) == clRed, tc.upperRight);
    EXPECT_EQ(c.Pixels(5, 5) == clRed, tc.upperLeft);
    EXPECT_EQ(c.Pixels(5, 15) == clRed, tc.lowerLeft);
    EXPECT_EQ(c.Pixels(15, 15) == clRed, tc.lowerRight);
  }
}

// A box one pixel high or wide is a flat ellipse; a ray nearly along its
// missing axis once sent the arc's ends far out of the int range.
TEST(TCanvas, ArcsOfFlatBoxesStayInTheirBox)
{
  struct Case {
    TRect box;
    TPoint start, end;
  };
  // The rays point far along the box's zero-height (or zero-width) axis, which pushes the
  // computation to its extremes.
  const Case cases[] = {
      {{2, 10, 30, 11}, {16, -1000000}, {16, 1000000}},
      {{2, 10, 30, 11}, {17, 0}, {15, 20}},
      {{10, 2, 11, 30}, {-1000000, 16}, {1000000, 15}},
  };
  for (const Case& c : cases) {
    TBitmap bmp;
    TCanvas& canvas = *WhiteBitmap(bmp, 40, 40)->Canvas();
    canvas.Arc(c.box.Left, c.box.Top, c.box.Right, c.box.Bottom, c.start.X, c.start.Y, c.end.X, c.end.Y);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (canvas.Pixels(x, y) != clWhite) {
          // Every drawn pixel must lie within the box.
          EXPECT_TRUE(x >= c.box.Left && x < c.box.Right && y >= c.box.Top && y < c.box.Bottom) << x << ", " << y;
        }
  }
}

TEST(TCanvas, ChordFillsTheSideOfTheArc)
{
  TBitmap bmp;
  TCanvas& c = *WhiteBitmap(bmp, 21, 21)->Canvas();
  // From the left ray to the right ray counter-clockwise: the lower half.
  c.Chord(0, 0, 21, 21, 0, 10, 20, 10);
  EXPECT_EQ(c.Pixels(10, 15), clRed);
  EXPECT_EQ(c.Pixels(10, 5), clWhite);
  // Row 10 is the chord from one ray to the other, drawn by the pen.
  EXPECT_EQ(c.Pixels(10, 10), clBlack);  // the chord itself
}

TEST(TCanvas, WideAndStyledPens)
{
  TBitmap bmp;
  TCanvas& c = *WhiteBitmap(bmp, 40, 12)->Canvas();
  // A width of 3 centred on y=5 covers rows 4 to 6.
  c.Pen()->SetWidth(3);
  c.MoveTo(5, 5);
  c.LineTo(30, 5);
  for (int y = 0; y < 12; ++y)
    EXPECT_EQ(c.Pixels(15, y), y >= 4 && y <= 6 ? clBlack : clWhite) << y;

  struct Case {
    TPenStyle style;
    TBrushStyle brush;
    std::string row;
  };
  // Each row is 30 pixels of one pattern: for example psDash is 18 on and 6 off, and psDot is 3 on
  // and 3 off.
  const std::vector<Case> cases = {
      {psDash, bsClear, "##################......######"},
      {psDot, bsClear, "###...###...###...###...###..."},
      {psDashDot, bsClear, "#########......###......######"},
      {psDashDotDot, bsClear, "#########...###...###...######"},
      // An opaque background fills the gaps with the brush colour.
      {psDash, bsSolid, "##################rrrrrr######"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(static_cast<int>(tc.style));
    TBitmap line;
    TCanvas& lc = *WhiteBitmap(line, 30, 1)->Canvas();
    lc.Pen()->SetStyle(tc.style);
    lc.Brush()->SetStyle(tc.brush);
    lc.MoveTo(0, 0);
    lc.LineTo(30, 0);
    EXPECT_EQ(Picture(line), tc.row + "\n");
  }
}

TEST(TCanvas, PenModesCombinePenAndDestinationBits)
{
  const TColor pen = 0x00F0CC33, dest = 0x0055AA0F;
  // As plain integers, so the expected value can be computed bitwise.
  const std::uint32_t p = pen, d = dest;
  struct Case {
    TPenMode mode;
    std::uint32_t expected;
  };
  const std::vector<Case> cases = {
      {pmBlack, 0}, {pmWhite, 0xFFFFFF}, {pmNop, d}, {pmNot, ~d}, {pmCopy, p}, {pmNotCopy, ~p},
      {pmMergePenNot, p | ~d}, {pmMaskPenNot, p & ~d}, {pmMergeNotPen, ~p | d}, {pmMaskNotPen, ~p & d},
      {pmMerge, p | d}, {pmNotMerge, ~(p | d)}, {pmMask, p & d}, {pmNotMask, ~(p & d)}, {pmXor, p ^ d},
      {pmNotXor, ~(p ^ d)},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(static_cast<int>(tc.mode));
    TBitmap bmp(3, 1);
    bmp.SetPixelFormat(pf32bit);
    TCanvas& c = *bmp.Canvas();
    c.SetPixels(1, 0, dest);
    c.Pen()->SetColor(pen);
    c.Pen()->SetMode(tc.mode);
    // A line from x=1 to 2 lights only x=1, because the end is left out; this is the one pixel
    // that combines pen and destination.
    c.MoveTo(1, 0);
    c.LineTo(2, 0);
    // Masked to 24 bits, because ~ also sets the high byte that the pixel does not hold.
    EXPECT_EQ(static_cast<std::uint32_t>(c.Pixels(1, 0)), tc.expected & 0xFFFFFF);
  }
}

TEST(TCanvas, XorTwiceRestoresEveryPixelFormat)
{
  // Formats with fewer bits per channel, where a colour may be rounded on the way in; XOR must
  // still undo itself.
  for (TPixelFormat format : {pf32bit, pf24bit, pf16bit, pf15bit, pf8bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    TBitmap bmp(40, 30);
    bmp.SetPixelFormat(format);
    TCanvas& c = *bmp.Canvas();
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        c.SetPixels(x, y, RGB(x * 6, y * 8, (x * y) % 256));
    TBitmap before;
    before.Assign(&bmp);

    auto shapes = [&c] {
      c.Pen()->SetMode(pmXor);
      c.Pen()->SetColor(clWhite);
      c.Brush()->SetStyle(bsClear);
      c.Rectangle(3, 3, 30, 20);
      c.Ellipse(5, 4, 35, 28);
      c.MoveTo(0, 29);
      c.LineTo(39, 0);
      c.Polygon({{2, 2}, {20, 5}, {9, 25}});
      c.Pen()->SetWidth(3);
      c.MoveTo(0, 15);
      c.LineTo(39, 16);
      c.Pen()->SetWidth(1);
    };
    shapes();
    // The first pass must have changed something, or the restore check below would pass trivially.
    EXPECT_NE(c.Pixels(3, 3), before.Canvas()->Pixels(3, 3));
    shapes();
    // The second pass XORs each pixel with the same value again, including where the shapes
    // overlap, so every pixel returns to its start.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(c.Pixels(x, y), before.Canvas()->Pixels(x, y)) << x << "," << y;
  }
}

TEST(TCanvas, CopyModesAreExact)
{
  const TColor src = 0x00F0CC33, dst = 0x0055AA0F;
  const std::uint32_t s = src, d = dst;
  struct Case {
    TCopyMode mode;
    std::uint32_t expected;
  };
  const std::vector<Case> cases = {
      {cmSrcCopy, s}, {cmSrcAnd, s & d}, {cmSrcPaint, s | d}, {cmSrcInvert, s ^ d}, {cmDstInvert, ~d},
      {cmBlackness, 0}, {cmWhiteness, 0xFFFFFF}, {cmNotSrcCopy, ~s}, {cmSrcErase, s & ~d},
      {cmNotSrcErase, ~(s | d)}, {cmMergePaint, ~s | d},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.mode);
    TBitmap from(2, 2), to(2, 2);
    from.SetPixelFormat(pf32bit);
    to.SetPixelFormat(pf32bit);
    from.Canvas()->SetPixels(1, 1, src);
    to.Canvas()->SetPixels(0, 0, dst);
    to.Canvas()->SetCopyMode(tc.mode);
    // Copies only the source's (1,1) pixel onto the target's (0,0), combined according to the copy
    // mode.
    to.Canvas()->CopyRect(Rect(0, 0, 1, 1), *from.Canvas(), Rect(1, 1, 2, 2));
    EXPECT_EQ(static_cast<std::uint32_t>(to.Canvas()->Pixels(0, 0)), tc.expected & 0xFFFFFF);
  }
}

TEST(TCanvas, DrawStretchAndTransparency)
{
  TBitmap tile(2, 2);
  tile.SetPixelFormat(pf24bit);
  tile.Canvas()->SetPixels(0, 0, clRed);
  tile.Canvas()->SetPixels(1, 0, clBlack);
  tile.Canvas()->SetPixels(0, 1, clWhite);
  tile.Canvas()->SetPixels(1, 1, clRed);

  TBitmap target;
  TCanvas& c = *WhiteBitmap(target, 6, 4)->Canvas();
  // Stretching the 2x2 tile to 4x4 doubles each pixel, while Draw at (4,0) copies it 1:1.
  c.StretchDraw(Rect(0, 0, 4, 4), &tile);
  c.Draw(4, 0, &tile);
  EXPECT_EQ(Picture(target), Rows({"rr##r#", "rr##.r", "..rr..", "..rr.."}));

  // Mirrored destination.
  WhiteBitmap(target, 6, 4);
  // A rectangle with Left greater than Right mirrors the copy horizontally, so the top row reads
  // black then red.
  c.StretchDraw(Rect(2, 0, 0, 2), &tile);
  EXPECT_EQ(Picture(target), Rows({"#r....", "r.....", "......", "......"}));

  // Transparent: the bottom-left colour (white) is left out.
  WhiteBitmap(target, 6, 4);
  c.FillRect(Rect(0, 0, 6, 4));
  tile.SetTransparent(true);
  // The transparent colour is taken from the bottom-left pixel, (0,1), which is white.
  EXPECT_EQ(tile.TransparentColor(), clWhite);
  c.Draw(0, 0, &tile);
  EXPECT_EQ(Picture(target), Rows({"r#rrrr", "rrrrrr", "rrrrrr", "rrrrrr"}));
}

TEST(TCanvas, CopyWithinOneCanvasHandlesOverlap)
{
  TBitmap bmp;
  TCanvas& c = *WhiteBitmap(bmp, 6, 1)->Canvas();
  c.SetPixels(0, 0, clBlack);
  c.SetPixels(1, 0, clRed);
  // Shifts the row one pixel right within the same canvas. "##r" shows the source was read before
  // it was overwritten; a front-to-back copy would have smeared black across the row.
  c.CopyRect(Rect(1, 0, 5, 1), c, Rect(0, 0, 4, 1));
  EXPECT_EQ(Picture(bmp), "##r...\n");
}

TEST(TCanvas, ClipLimitsDrawingAndPixelsOutsideReadInvalid)
{
  TBitmap bmp;
  TCanvas& c = *WhiteBitmap(bmp, 6, 4)->Canvas();
  c.SetClipRect(Rect(1, 1, 4, 3));
  EXPECT_EQ(c.ClipRect(), Rect(1, 1, 4, 3));
  c.FillRect(Rect(0, 0, 6, 4));
  c.MoveTo(0, 0);
  // Row 0 is outside the clip, so the line leaves no trace.
  c.LineTo(6, 0);
  EXPECT_EQ(Picture(bmp), Rows({"......", ".rrr..", ".rrr..", "......"}));
  c.ResetClip();
  EXPECT_EQ(c.ClipRect(), Rect(0, 0, 6, 4));
  // Reads outside the bitmap give -1 rather than a colour.
  EXPECT_EQ(c.Pixels(-1, 0), -1);
  EXPECT_EQ(c.Pixels(6, 0), -1);
  // Inverting white gives black.
  c.InvertRect(Rect(0, 0, 1, 1));
  EXPECT_EQ(c.Pixels(0, 0), clBlack);
}

// Solid thin lines and solid fills, clipped or not, light the same pixels in
// every pixel format, and each line the pixel nearest to it at every step
// along its major axis (a tie to the smaller coordinate), its end left out.
TEST(TCanvas, SolidLinesAndFillsAreTheSameInEveryPixelFormat)
{
  constexpr int kW = 64, kH = 48;
  struct Segment {
    TPoint a, b;
  };
  std::vector<Segment> segments;
  // A fixed seed, so the 60 segments are the same on every run; they reach 20 pixels past each
  // edge of the bitmap.
  unsigned seed = 17;
  const auto next = [&](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    // Uses the generator's bits from 8 upwards, not its low bits.
    return lo + static_cast<int>((seed >> 8) % static_cast<unsigned>(hi - lo + 1));
  };
  for (int i = 0; i < 60; ++i)
    segments.push_back({{next(-20, kW + 20), next(-20, kH + 20)}, {next(-20, kW + 20), next(-20, kH + 20)}});
  segments.push_back({{-5000, 3}, {7000, 40}});  // long, mostly outside
  segments.push_back({{10, 10}, {10, 10}});      // no length: nothing

  // The pixels of one line by its rule, each computed on its own.
  std::vector<bool> expected(kW * kH, false);
  for (const Segment& s : segments) {
    const std::int64_t dx = s.b.X - s.a.X, dy = s.b.Y - s.a.Y;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const std::int64_t major = std::max(std::abs(dx), std::abs(dy));
    for (std::int64_t i = 0; i < major; ++i) {
      // Nearest to along + i * (minor step) / major: floor(v + 1/2) would take a tie upwards.
      const std::int64_t num = 2 * i * (xMajor ? dy : dx) - major;  // 2 major (v - 1/2)
      const std::int64_t den = 2 * major;
      // Ceiling division: upwards for positive numerators, and truncation toward zero, which is
      // also the ceiling, for negative ones.
      const std::int64_t offset = num >= 0 ? (num + den - 1) / den : -((-num) / den);
      const std::int64_t step = (xMajor ? dx : dy) >= 0 ? i : -i;
      const std::int64_t x = s.a.X + (xMajor ? step : offset);
      const std::int64_t y = s.a.Y + (xMajor ? offset : step);
      // Only points inside the bitmap are recorded; the rule itself takes no account of clipping.
      if (x >= 0 && x < kW && y >= 0 && y < kH)
        expected[static_cast<std::size_t>(y * kW + x)] = true;
    }
  }

  const auto draw = [&](TPixelFormat format, bool clipped) {
    auto bmp = std::make_unique<TBitmap>();
    TCanvas& c = *WhiteBitmap(*bmp, kW, kH)->Canvas();
    // The format is changed after the white fill, so the fill goes through the conversion too.
    bmp->SetPixelFormat(format);
    if (clipped)
      c.SetClipRect(Rect(5, 7, 50, 40));
    for (const Segment& s : segments) {
      c.MoveTo(s.a.X, s.a.Y);
      c.LineTo(s.b.X, s.b.Y);
    }
    // Runs past the right edge, so the fill must also be clipped at the bitmap's edge.
    c.FillRect(Rect(30, 2, 90, 9));
    c.Brush()->SetStyle(bsDiagCross);
    c.FillRect(Rect(40, 30, 60, 45));  // hatched: not solid
    return bmp;
  };
  for (const bool clipped : {false, true}) {
    SCOPED_TRACE(clipped ? "clipped" : "unclipped");
    // The 24-bit result is the reference that the other formats must match pixel for pixel.
    auto reference = draw(pf24bit, clipped);
    for (const TPixelFormat format : {pf32bit, pfDevice, pf16bit}) {
      SCOPED_TRACE(static_cast<int>(format));
      auto bmp = draw(format, clipped);
      EXPECT_EQ(Picture(*bmp), Picture(*reference));
    }
    // The clipped drawing is only compared across formats; the rule-based check assumes no clip.
    if (clipped)
      continue;
    int wrong = 0;
    // The window from row 10 down and columns 0 to 39 avoids both fills: the solid one covers rows
    // 2 to 8, the hatched one starts at x=40.
    for (int y = 10; y < kH; ++y)  // below the solid fill
      for (int x = 0; x < 40; ++x)  // left of the hatched one
        wrong += (reference->Canvas()->Pixels(x, y) == clBlack) != expected[static_cast<std::size_t>(y * kW + x)];
    EXPECT_EQ(wrong, 0);
  }
}

TEST(TCanvas, PenPositionFollowsLinesAndText)
{
  TBitmap bmp(50, 20);
  TCanvas& c = *bmp.Canvas();
  c.MoveTo(3, 4);
  EXPECT_EQ(c.PenPos(), Point(3, 4));
  c.LineTo(10, 12);
  EXPECT_EQ(c.PenPos(), Point(10, 12));
  c.TextOut(2, 2, "ab");
  // TextOut leaves the pen after the text on the same baseline row: x grows by the text width, y
  // stays put.
  EXPECT_EQ(c.PenPos(), Point(2 + c.TextWidth("ab"), 2));
}

TEST(TCanvas, IsotropicMappingScalesEverythingLogical)
{
  TBitmap bmp;
  TCanvas& c = *bmp.Canvas();
  // Drawing is logical; the checks read device pixels with the mapping off.
  auto mapped = [&c] {
    c.SetMapMode(TCanvas::mmIsotropic);
    c.SetWindowExt(96, 96);
    // 288/96 = 3 and 300/96 = 3.125; isotropic mapping takes the smaller ratio, 3, for both axes.
    c.SetViewportExt(288, 300);  // the smaller ratio, 3, serves both axes
    c.SetViewportOrg(5, 2);
  };
  WhiteBitmap(bmp, 60, 80);
  mapped();
  // Logical (0,0)-(4,3) maps to device x 5 to 17 and y 2 to 11, given origin (5,2) and a scale of
  // 3.
  c.FillRect(Rect(0, 0, 4, 3));
  EXPECT_EQ(c.Pixels(1, 1), clRed);
  // The device bitmap's 60x80 pixels in logical units, rounded outward: (0-5)/3 gives -2, (60-5)/3
  // gives 18, (0-2)/3 gives -1 and (80-2)/3 gives 26.
  EXPECT_EQ(c.ClipRect(), Rect(-2, -1, 18, 26));
  c.ResetMapping();
  EXPECT_EQ(InkBox(bmp), Rect(5, 2, 17, 11));

  WhiteBitmap(bmp, 60, 80);
  mapped();
  c.MoveTo(0, 5);
  // Logical y=5 is device row 17; a pen one unit wide covers rows 16 to 18.
  c.LineTo(10, 5);  // a one-unit pen is three pixels wide
  EXPECT_EQ(c.PenPos(), Point(10, 5));
  c.ResetMapping();
  for (int y = 14; y <= 20; ++y)
    EXPECT_EQ(c.Pixels(20, y), y >= 16 && y <= 18 ? clBlack : clWhite) << y;

  WhiteBitmap(bmp, 60, 80);
  c.Brush()->SetStyle(bsClear);
  mapped();
  // Logical y=8 is device row 26, so no ink may appear above it.
  c.TextOut(0, 8, "W");
  c.ResetMapping();
  const TRect ink = InkBox(bmp);
  EXPECT_GE(ink.Top, 26);
  EXPECT_GT(ink.Height(), 20);  // an 11-pixel font drawn three times as large
}

// Counts the pixels of one colour in a rectangle.
int CountColor(TCanvas& c, const TRect& r, TColor color)
{
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      n += c.Pixels(x, y) == color ? 1 : 0;
  return n;
}

TEST(TCanvas, TextExtentsGrowWithTextAndFont)
{
  TBitmap bmp(10, 10);
  TCanvas& c = *bmp.Canvas();
  c.Font()->SetSize(10);
  const TSize one = c.TextExtent("W");
  const TSize three = c.TextExtent("WWW");
  EXPECT_GT(one.cx, 0);
  EXPECT_GT(three.cx, 2 * one.cx);
  EXPECT_EQ(one.cy, three.cy);
  // Empty text has zero width.
  EXPECT_EQ(c.TextWidth(""), 0);
  c.Font()->SetSize(20);
  EXPECT_GT(c.TextWidth("WWW"), three.cx);
  EXPECT_GT(c.TextHeight("W"), one.cy);
  c.Font()->SetStyle(fsBold);
  EXPECT_GE(c.TextWidth("WWW"), c.TextExtent("WWW").cx);
  // A positive height asks for the whole cell.
  c.Font()->SetHeight(20);
  EXPECT_NEAR(c.TextHeight("W"), 20, 1);
  c.Font()->SetHeight(-20);
  EXPECT_GT(c.TextHeight("W"), 21);
  // Unknown families draw in the fallback family, the same everywhere.
  c.Font()->SetStyle(0);
  const int fallback = c.TextWidth("Hello");
  // An unknown family measures the same as the fallback, so layouts do not depend on which fonts
  // are installed.
  c.Font()->SetName("No Such Family 123");
  EXPECT_EQ(c.TextWidth("Hello"), fallback);
}

TEST(TCanvas, TextBackgroundFollowsTheBrush)
{
  TBitmap bmp;
  TCanvas& c = *WhiteBitmap(bmp, 60, 30)->Canvas();
  c.Font()->SetColor(clBlack);
  c.Font()->SetSize(12);
  const TSize ext = c.TextExtent("Hi");
  c.TextOut(5, 5, "Hi");
  const TRect cell = Bounds(5, 5, ext.cx, ext.cy);
  EXPECT_GT(CountColor(c, cell, clBlack), 0);
  // With an opaque brush, every pixel of the text cell is either glyph or background.
  EXPECT_EQ(CountColor(c, cell, clBlack) + CountColor(c, cell, clRed), ext.cx * ext.cy);
  // Nothing is drawn outside the cell.
  EXPECT_EQ(CountColor(c, Rect(0, 0, 60, 30), clRed) + CountColor(c, Rect(0, 0, 60, 30), clBlack), ext.cx * ext.cy);

  WhiteBitmap(bmp, 60, 30);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(5, 5, "Hi");
  // With a clear brush, no background is drawn at all.
  EXPECT_EQ(CountColor(c, Rect(0, 0, 60, 30), clRed), 0);
  EXPECT_GT(CountColor(c, cell, clBlack), 0);
}

// Text is the same pixels wherever it lands and however it is cut: each
// case is drawn whole in a large bitmap first, then moved, cut by a clip, a
// TextRect or the bitmap's edge, opaque and clear, in an order where a label
// drawn again could reuse what an earlier one left.
TEST(TCanvas, TextIsTheSamePixelsWhereverItLandsAndHoweverItIsCut)
{
  struct Case {
    const char* name;
    int x, y;        // where the text starts
    TRect cut;       // the clip or TextRect bounds
    bool textRect;   // cut by TextRect rather than by the clip
  };
  const Case cases[] = {
      {"whole", 9, 7, Rect(0, 0, 70, 40), false},
      {"moved by one", 10, 8, Rect(0, 0, 70, 40), false},
      {"cut left and top by the clip", 9, 7, Rect(13, 10, 70, 40), false},
      {"cut right and bottom by the clip", 9, 7, Rect(0, 0, 20, 14), false},
      {"cut by TextRect", 12, 5, Rect(14, 8, 30, 16), true},
      {"past the bitmap's left and top", -6, -4, Rect(0, 0, 70, 40), false},
      {"past the bitmap's right and bottom", 55, 30, Rect(0, 0, 70, 40), false},
  };
  for (const bool opaque : {true, false})
    for (const char* text : {"-0.25", "1e+06", "Wq|"})
      for (const int size : {8, 13}) {
        const auto prepare = [&](TBitmap& bmp, int w, int h) -> TCanvas& {
          TCanvas& c = *WhiteBitmap(bmp, w, h)->Canvas();
          c.Font()->SetSize(size);
          c.Font()->SetColor(clBlack);
          c.Brush()->SetStyle(opaque ? bsSolid : bsClear);
          return c;
        };
        // The text whole at (100, 100) of a bitmap far larger than it.
        TBitmap whole;
        // The reference: the text drawn whole at (100,100) of a bitmap large enough that no edge
        // cuts it.
        prepare(whole, 300, 300).TextOut(100, 100, text);
        for (const Case& k : cases) {
          SCOPED_TRACE(std::string(k.name) + ", \"" + text + "\" at " + std::to_string(size) + " pt" +
                       (opaque ? ", opaque" : ", clear"));
          TBitmap bmp;
          TCanvas& c = prepare(bmp, 70, 40);
          if (k.textRect) {
            c.TextRect(k.cut, k.x, k.y, text);
          } else {
            c.SetClipRect(k.cut);
            c.TextOut(k.x, k.y, text);
            c.ResetClip();
          }
          // TextRect paints its bounds with an opaque brush before the text.
          const TColor outside = k.textRect && opaque ? clRed : clWhite;
          int differ = 0;
          for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 70; ++x) {
              const bool in = k.cut.Left <= x && x < k.cut.Right && k.cut.Top <= y && y < k.cut.Bottom;
              // Maps each pixel of the small bitmap to the matching pixel of the reference by the
              // difference between the two text origins.
              const int wx = x - k.x + 100, wy = y - k.y + 100;
              const TColor expected = !in ? clWhite : wx >= 0 && wy >= 0 && wx < 300 && wy < 300 ? whole.Canvas()->Pixels(wx, wy) : clWhite;
              const TColor got = c.Pixels(x, y);
              // Inside the cut, a pixel that is white in the reference may instead be TextRect's
              // background colour.
              if (got != expected && !(in && expected == clWhite && got == outside))
                ++differ;
            }
          EXPECT_EQ(differ, 0);
        }
      }
}

TEST(TCanvas, TextRectClipsAndRotatedTextRisesFromItsOrigin)
{
  TBitmap bmp;
  TCanvas& c = *WhiteBitmap(bmp, 80, 80)->Canvas();
  c.Font()->SetSize(14);
  c.Brush()->SetStyle(bsClear);
  // The glyphs run past x=20, but TextRect must keep all ink inside its rectangle.
  c.TextRect(Rect(10, 10, 20, 40), 10, 10, "WWWWWW");
  EXPECT_GT(CountColor(c, Rect(10, 10, 20, 40), clBlack), 0);
  EXPECT_EQ(CountColor(c, Rect(20, 0, 80, 80), clBlack), 0);

  WhiteBitmap(bmp, 80, 80);
  c.Brush()->SetStyle(bsClear);
  // Orientation is in tenths of a degree, so this is a quarter turn counter-clockwise.
  c.Font()->SetOrientation(900);
  c.TextOut(30, 70, "WWW");
  // Turned a quarter counter-clockwise, the text runs upwards from (30, 70)
  // with its glyphs to the right of x = 30.
  EXPECT_GT(CountColor(c, Rect(30, 20, 60, 70), clBlack), 0);
  EXPECT_EQ(CountColor(c, Rect(0, 0, 29, 80), clBlack), 0);
  // Nothing may appear below the starting point either: the text rises from (30,70) rather than
  // hanging below it.
  EXPECT_EQ(CountColor(c, Rect(0, 72, 80, 80), clBlack), 0);
}

}  // namespace
}  // namespace vrk

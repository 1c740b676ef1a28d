#include "platform/graphics_bars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrk {
namespace {

// A bitmap of 12 x 9 pixels striped in two colours, so that a pixel written
// in the wrong colour or left out shows.
void Striped(TBitmap& bmp, TPixelFormat format, double ratio)
{
  bmp.SetPixelFormat(format);
  bmp.SetDevicePixelRatio(ratio);
  bmp.SetSize(12, 9);
  TCanvas& c = *bmp.Canvas();
  for (int y = 0; y < 9; ++y) {
    c.Brush()->SetColor(y % 2 == 0 ? clWhite : TColor{0x40C0F0});
    c.FillRect(Rect(0, y, 12, y + 1));
  }
}

// The bytes of every device row.
std::string Bytes(const TBitmap& bmp)
{
  std::string out;
  const int rows = bmp.Empty() ? 0 : static_cast<int>(bmp.Height() * bmp.DevicePixelRatio() + 0.5);
  for (int y = 0; y < rows; ++y)
    out.append(reinterpret_cast<const char*>(bmp.ScanLine(y)), static_cast<std::size_t>(bmp.BytesPerLine()));
  return out;
}

// Each polyline of rows and columns, set as bars, has exactly the pixels the
// canvas's own Polyline gives it, in each direction and length (none, one
// pixel, through a corner, back over itself), partly or wholly outside the
// picture or its clip, under a moved origin, at each whole ratio and in each
// pixel format; the brush comes back as it was.
TEST(PolylineAsBars, AreThePixelsOfTheCanvasOutline)
{
  struct Line {
    std::vector<TPoint> points;
    const char* what;
  };
  const Line lines[] = {
      {{{2, 3}, {9, 3}}, "right"},
      {{{9, 3}, {2, 3}}, "left"},
      {{{4, 1}, {4, 8}}, "down"},
      {{{4, 8}, {4, 1}}, "up"},
      {{{5, 5}, {5, 5}}, "no length"},
      {{{5, 5}, {6, 5}}, "one pixel right"},
      {{{5, 5}, {4, 5}}, "one pixel left"},
      {{{5, 5}, {5, 4}}, "one pixel up"},
      {{{1, 1}, {10, 1}, {10, 7}, {1, 7}, {1, 1}}, "closed frame"},
      {{{0, 0}, {0, 0}, {3, 0}, {3, 0}}, "repeated points"},
      {{{2, 2}, {8, 2}, {3, 2}}, "back over itself"},
      {{{-5, 4}, {20, 4}}, "across the picture"},
      {{{6, -3}, {6, 15}}, "down across the picture"},
      {{{-9, -1}, {30, -1}}, "above the picture"},
      {{{11, 8}, {12, 8}}, "last pixel"},
      {{{5, 5}}, "a single point"},
  };
  const double ratios[] = {1, 2, 3};
  const TPixelFormat formats[] = {pf32bit, pfDevice, pf24bit, pf16bit, pf15bit, pf8bit, pf4bit, pf1bit};
  for (const double ratio : ratios) {
    for (const TPixelFormat format : formats) {
      for (const bool clipped : {false, true}) {
        for (const TPoint origin : {TPoint{0, 0}, TPoint{2, -1}}) {
          for (const Line& line : lines) {
            SCOPED_TRACE(testing::Message() << line.what << ", ratio " << ratio << ", format " << format
                                            << (clipped ? ", clipped" : "") << ", origin " << origin.X << ","
                                            << origin.Y);
            TBitmap want, got;
            for (TBitmap* b : {&want, &got}) {
              Striped(*b, format, ratio);
              TCanvas& c = *b->Canvas();
              c.SetViewportOrg(origin.X, origin.Y);
              if (clipped)
                c.SetClipRect(Rect(3, 2, 8, 6));
              c.Pen()->SetColor(TColor{0x2080FF});
              c.Brush()->SetColor(clLime);
              c.Brush()->SetStyle(bsClear);
            }
            want.Canvas()->Polyline(line.points);
            ASSERT_TRUE(PolylineAsBars(*got.Canvas(), line.points));
            EXPECT_EQ(Bytes(got), Bytes(want));
            EXPECT_EQ(got.Canvas()->Brush()->Color(), clLime);
            EXPECT_EQ(got.Canvas()->Brush()->Style(), bsClear);
          }
        }
      }
    }
  }
}

// Where bars would not be the outline's pixels nothing is drawn and the
// caller draws the line.
TEST(PolylineAsBars, RefusesWhatBarsWouldNotDraw)
{
  struct Case {
    const char* what;
    double ratio;
    std::vector<TPoint> points;
    void (*set)(TCanvas&);
  };
  const Case cases[] = {
      {"slanted", 1, {{1, 1}, {5, 5}}, [](TCanvas&) {}},
      {"slanted after a row", 2, {{1, 1}, {5, 1}, {6, 4}}, [](TCanvas&) {}},
      {"fractional ratio", 1.5, {{1, 1}, {5, 1}}, [](TCanvas&) {}},
      {"smooth", 2, {{1, 1}, {5, 1}}, [](TCanvas& c) { c.SetSmooth(true); }},
      {"dashed", 1, {{1, 1}, {5, 1}}, [](TCanvas& c) { c.Pen()->SetStyle(psDot); }},
      {"no pen", 1, {{1, 1}, {5, 1}}, [](TCanvas& c) { c.Pen()->SetStyle(psClear); }},
      {"wide", 2, {{1, 1}, {5, 1}}, [](TCanvas& c) { c.Pen()->SetWidth(2); }},
      {"xor", 1, {{1, 1}, {5, 1}}, [](TCanvas& c) { c.Pen()->SetMode(pmXor); }},
      {"scaled", 1, {{1, 1}, {5, 1}},
       [](TCanvas& c) {
         c.SetMapMode(TCanvas::mmIsotropic);
         c.SetWindowExt(6, 6);
         c.SetViewportExt(12, 12);
       }},
      {"far off", 1, {{-2000000000, 1}, {5, 1}}, [](TCanvas&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap bmp, before;
    Striped(bmp, pf32bit, c.ratio);
    Striped(before, pf32bit, c.ratio);
    c.set(*bmp.Canvas());
    EXPECT_FALSE(PolylineAsBars(*bmp.Canvas(), c.points));
    EXPECT_EQ(Bytes(bmp), Bytes(before));
  }
  // A canvas of another kind, as a figure's file draws on, keeps its lines.
  class TOther : public TCanvas {};
  TOther other;
  EXPECT_FALSE(PolylineAsBars(other, {{1, 1}, {5, 1}}));
}

}  // namespace
}  // namespace vrk

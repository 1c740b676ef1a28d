/*
 * Checks that the canvas's damage record, which lets a fill skip chunks it knows already hold the
 * fill's colour, never leaves an earlier frame's pixels behind. Pair runs each drawing closure on
 * a tracked bitmap and on a plain one whose damage record is replaced at construction, then
 * compares the two images one 32-bit device pixel at a time. The first test draws random
 * chart-like frames of fills, canvas calls, raw scan-line writes, direct QPainter paints, resizes
 * and ratio changes. The second puts each kind of write between two whole-picture white fills. The
 * third checks that a line only marks the chunks along its trail.
 */
#include "platform/graphics.h"
#include "platform/graphics_p.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vrk {
namespace {

// Two bitmaps drawn alike: the first's fills skip what it knows holds their
// colour, the second's write every pixel. Any mark missed shows as a pixel
// the first left from an earlier frame.
struct Pair {
  TBitmap tracked, plain;
  Pair(int w, int h, double ratio)
  {
    // Only the plain bitmap's record is replaced, and this happens before the loop below sets
    // format, ratio and size on both bitmaps in the same order.
    plain.Canvas()->Data()->damage = Damage();
    for (TBitmap* b : {&tracked, &plain}) {
      b->SetPixelFormat(pf32bit);
      b->SetDevicePixelRatio(ratio);
      b->SetSize(w, h);
    }
  }
  // The tracked bitmap is drawn first and then the plain one, with the same closure. Closures must
  // take every random value before they are built, so both bitmaps get identical arguments.
  void Both(const std::function<void(TBitmap&)>& draw)
  {
    draw(tracked);
    draw(plain);
  }
  // Empty when every byte is the same, else where the first difference is.
  std::string Difference() const
  {
    // Both images use the 32-bit format set in the constructor, which is why a row can be read as
    // uint32 words below. Their width and height count device pixels, so a 90 by 60 bitmap at
    // ratio 2 is compared over 180 by 120 words.
    const QImage& a = BitmapImage(tracked);
    const QImage& b = BitmapImage(plain);
    // A resize or ratio change that reached only one bitmap ends the comparison here, before any
    // scan line is read.
    if (a.size() != b.size() || a.format() != b.format())
      return "size or format";
    for (int y = 0; y < a.height(); ++y) {
      const auto* ra = reinterpret_cast<const std::uint32_t*>(a.constScanLine(y));
      const auto* rb = reinterpret_cast<const std::uint32_t*>(b.constScanLine(y));
      for (int x = 0; x < a.width(); ++x)
        if (ra[x] != rb[x])
          return "device pixel " + std::to_string(x) + ", " + std::to_string(y);
    }
    return {};
  }
};

// The background of a chart's frame: the whole picture, or a data area and
// the margins round it in another colour.
void FrameBackground(TBitmap& b, bool split, TColor area, TColor margin)
{
  TCanvas& c = *b.Canvas();
  // Brush style is forced back to solid because earlier random calls can leave a hatched brush
  // behind.
  c.Brush()->SetStyle(bsSolid);
  const int w = b.Width(), h = b.Height();
  if (!split) {
    c.Brush()->SetColor(area);
    c.FillRect(Rect(0, 0, w, h));
    return;
  }
  // The data area is inset by a fifth and a seventh at the top left, and by a ninth and a quarter
  // at the bottom right. For example, w=100 and h=70 gives Rect(20, 10, 89, 53). The four margin
  // strips then tile the rest of the picture without overlapping it.
  const TRect data = Rect(w / 5, h / 7, w - w / 9, h - h / 4);
  c.Brush()->SetColor(margin);
  c.FillRect(Rect(0, 0, w, data.Top));
  c.FillRect(Rect(0, data.Bottom, w, h));
  c.FillRect(Rect(0, data.Top, data.Left, data.Bottom));
  c.FillRect(Rect(data.Right, data.Top, w, data.Bottom));
  c.Brush()->SetColor(area);
  c.FillRect(data);
}

// A small picture to draw, stretch and copy from.
TBitmap& DamageStamp()
{
  // The stamp is built once and kept for the whole run, so every test and both bitmaps of a pair
  // copy from the same source. It is a teal fill crossed by a maroon diagonal, so the copied
  // pixels are not all one colour.
  static TBitmap* stamp = [] {
    auto* b = new TBitmap;
    b->SetPixelFormat(pf32bit);
    b->SetSize(13, 9);
    b->Canvas()->Brush()->SetColor(clTeal);
    b->Canvas()->FillRect(Rect(0, 0, 13, 9));
    b->Canvas()->Pen()->SetColor(clMaroon);
    b->Canvas()->MoveTo(0, 0);
    b->Canvas()->LineTo(13, 9);
    return b;
  }();
  return *stamp;
}

// One drawing call of every kind the canvas has, its arguments drawn from
// rng once so that both bitmaps get the same call.
std::function<void(TBitmap&)> RandomCall(std::mt19937& rng, int w, int h)
{
  // pick(n) gives a value from 0 to n-1. Coordinates then range from 20 before the picture to 19
  // past it, so calls also cross the edges. For example, w=100 gives x from -20 to 119, and fx
  // adds hundredths on top for the float calls.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto x = [&] { return pick(w + 40) - 20; };
  auto y = [&] { return pick(h + 40) - 20; };
  auto fx = [&] { return x() + pick(100) / 100.0; };
  auto fy = [&] { return y() + pick(100) / 100.0; };
  const TColor colors[] = {clBlack, clRed, clNavy, clWhite, clYellow, clGreen};
  const TColor color = colors[pick(6)];
  // One call in five takes a pen style cast from 0 to 6, one in three a width of 2 to 6, and one
  // in eight the xor mode. One in three takes a brush style cast from 0 to 7. Every other call
  // keeps solid style, width 1, copy mode and a solid brush.
  const TPenStyle style = static_cast<TPenStyle>(pick(5) == 0 ? pick(7) : psSolid);
  const int width = pick(3) == 0 ? 1 + pick(5) : 1;
  const TPenMode mode = pick(8) == 0 ? pmXor : pmCopy;
  const bool smooth = pick(2) == 0;
  const TBrushStyle brush = static_cast<TBrushStyle>(pick(3) == 0 ? pick(8) : bsSolid);
  auto setUp = [=](TCanvas& c) {
    c.Pen()->SetColor(color);
    c.Pen()->SetStyle(style);
    c.Pen()->SetWidth(width);
    c.Pen()->SetMode(mode);
    c.Brush()->SetStyle(brush);
    // The brush colour is always different from the pen colour: fuchsia when the pen is white,
    // aqua otherwise.
    c.Brush()->SetColor(color == clWhite ? clFuchsia : clAqua);
    c.SetSmooth(smooth);
  };
  // All arguments are drawn here, whichever case is picked below, so the rng advances the same way
  // for every call. The returned closures copy these values rather than calling x() or y() again.
  std::vector<TPoint> pts;
  std::vector<TPointF> ptsF;
  const int n = 2 + pick(6);
  for (int i = 0; i < n; ++i) {
    pts.push_back({x(), y()});
    ptsF.push_back({fx(), fy()});
  }
  // The corners are drawn independently, so Left may exceed Right or Top exceed Bottom, which
  // gives reversed or empty rectangles.
  const TRect r = Rect(x(), y(), x(), y());
  const double a = fx(), b = fy(), c = fx(), d = fy();
  const int e = x(), f = y(), g = x(), k = y();
  const std::string text = std::string("Wy") + std::to_string(pick(1000)) + (pick(2) ? " fj|/" : "");
  const int size = 6 + pick(16);
  const TFontStyles fontStyle = pick(2) ? TFontStyles{fsItalic} : pick(2) ? TFontStyles{fsBold} : TFontStyles{0};
  // One call in three turns the text to a multiple of 450 from 0 to 3150; the rest leave it
  // unturned.
  const int orientation = pick(3) == 0 ? 900 * pick(4) + pick(2) * 450 : 0;
  auto font = [=](TCanvas& cv) {
    cv.Font()->SetSize(size);
    cv.Font()->SetStyle(fontStyle);
    cv.Font()->SetOrientation(orientation);
    cv.Font()->SetColor(color);
  };
  // Cases 0 to 22 each pick one kind of write, and 23 falls to the default, so about one call in
  // 24 resizes the bitmap or changes its ratio.
  switch (pick(24)) {
  case 0: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->Polyline(pts); };
  case 1: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->PolylineF(ptsF); };
  case 2:  // a thin line across the picture, as a chart's series crosses it
    return [=](TBitmap& bm) {
      setUp(*bm.Canvas());
      bm.Canvas()->PolylineF({{-5.5, a}, {w / 2.0, b}, {w + 5.0, c}});
    };
  case 3: return [=](TBitmap& bm) { setUp(*bm.Canvas()); font(*bm.Canvas()); bm.Canvas()->TextOut(e, f, text); };
  case 4: return [=](TBitmap& bm) { setUp(*bm.Canvas()); font(*bm.Canvas()); bm.Canvas()->TextOutF(a, b, text); };
  case 5: return [=](TBitmap& bm) { setUp(*bm.Canvas()); font(*bm.Canvas()); bm.Canvas()->TextRect(r, e, f, text); };
  case 6: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->Polygon(pts); };
  case 7: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->PolygonF(ptsF); };
  case 8: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->Ellipse(r); };
  case 9: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->EllipseF(a, b, c, d); };
  case 10: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->Arc(r.Left, r.Top, r.Right, r.Bottom, e, f, g, k); };
  case 11: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->Pie(r.Left, r.Top, r.Right, r.Bottom, e, f, g, k); };
  case 12: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->Chord(r.Left, r.Top, r.Right, r.Bottom, e, f, g, k); };
  case 13: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->Rectangle(r); };
  case 14: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 7, 5); };
  case 15: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->FillRect(r); };
  case 16:
    return [=](TBitmap& bm) {
      setUp(*bm.Canvas());
      bm.Canvas()->FrameRect(r);
      bm.Canvas()->InvertRect(Rect(e, f, e + 9, f + 4));
      bm.Canvas()->SetPixels(g, k, color);
    };
  case 17: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->Draw(e, f, &DamageStamp()); };
  case 18: return [=](TBitmap& bm) { setUp(*bm.Canvas()); bm.Canvas()->StretchDraw(r, &DamageStamp()); };
  case 19:
    return [=](TBitmap& bm) {
      setUp(*bm.Canvas());
      bm.Canvas()->CopyRect(r, *DamageStamp().Canvas(), Rect(0, 0, 13, 9));
      // The source and target rectangles lie in the same bitmap and may overlap.
      bm.Canvas()->CopyRect(Rect(e, f, e + 20, f + 10), *bm.Canvas(), Rect(g, k, g + 20, k + 10));
    };
  case 20:  // the clip and the viewport origin stay for the calls after
    return [=](TBitmap& bm) {
      // e and f may be negative, but e % 3 == 0 and f % 2 == 0 still hold for every multiple,
      // negative ones included.
      if (e % 3 == 0)
        bm.Canvas()->ResetClip();
      else
        bm.Canvas()->SetClipRect(r);
      bm.Canvas()->SetViewportOrg(f % 2 == 0 ? 0 : g / 3, f % 2 == 0 ? 0 : k / 3);
    };
  case 21:  // bytes written through a scan line
    return [=](TBitmap& bm) {
      // The cast makes this a read through a const reference, so only the ScanLine call below
      // writes.
      const int rows = BitmapImage(static_cast<const TBitmap&>(bm)).height();
      const int cols = BitmapImage(static_cast<const TBitmap&>(bm)).width();
      if (rows == 0)
        return;
      std::uint8_t* line = bm.ScanLine(std::abs(k) % rows);
      // This writes up to 7 pixels of 4 bytes each, cut off at the row's end. For example, with
      // cols=180 and e=-178 the write starts at pixel 178 and covers min(7, 2) = 2 pixels, which
      // is 8 bytes.
      std::memset(line + 4 * (std::abs(e) % cols), 0x40, 4 * std::min(7, cols - std::abs(e) % cols));
    };
  case 22:  // Qt's painter straight on the pixels
    return [=](TBitmap& bm) {
      // The painter writes straight into the image, without going through any canvas call.
      QPainter qp(&BitmapImage(bm));
      qp.fillRect(QRect(e, f, 11, 5), Qt::magenta);
    };
  default:  // a new size, or a new ratio
    return [=](TBitmap& bm) {
      // The width changes by 3 pixels either way, or the ratio switches between 2 and 1.5. In both
      // cases every later call in the frame runs on a different device grid.
      if (e % 2 == 0)
        bm.SetSize(bm.Width() + (f % 2 == 0 ? 3 : -3), bm.Height());
      else
        bm.SetDevicePixelRatio(bm.DevicePixelRatio() == 2.0 ? 1.5 : 2.0);
    };
  }
}

TEST(CanvasDamage, FramesOfEveryCallDrawTheSameAsWritingEveryFill)
{
  for (const double ratio : {1.0, 1.5, 2.0, 3.0}) {
    // Each ratio has its own fixed seed (1000, 1500, 2000 or 3000), so a failure repeats on every
    // run.
    std::mt19937 rng(static_cast<unsigned>(ratio * 1000));
    // Sizes run from 90 to 129 wide and 60 to 89 high, so the chunk edges fall at varied places.
    Pair pair(90 + static_cast<int>(rng() % 40), 60 + static_cast<int>(rng() % 30), ratio);
    for (int frame = 0; frame < 60; ++frame) {
      const bool split = rng() % 2 == 0;
      const TColor area = rng() % 4 == 0 ? clSilver : clWhite;
      // Half the frames keep the clip and viewport origin left by an earlier case 20, so the
      // background fill below also runs clipped or offset.
      if (rng() % 2 == 0)
        pair.Both([](TBitmap& b) {
          b.Canvas()->ResetClip();
          b.Canvas()->SetViewportOrg(0, 0);
        });
      pair.Both([&](TBitmap& b) { FrameBackground(b, split, area, clBtnFace); });
      // This checks the background fill on its own, before any random call, so a fill that wrongly
      // skipped a chunk is reported apart from the calls.
      ASSERT_EQ(pair.Difference(), "") << "ratio " << ratio << " frame " << frame << " background";
      const int calls = 1 + static_cast<int>(rng() % 12);
      for (int i = 0; i < calls; ++i) {
        // The tracked bitmap's size can be read for both, because every resize has already reached
        // the two bitmaps alike.
        const auto call = RandomCall(rng, pair.tracked.Width(), pair.tracked.Height());
        pair.Both(call);
      }
      ASSERT_EQ(pair.Difference(), "") << "ratio " << ratio << " frame " << frame;
    }
  }
}

struct WriteCase {
  // The name is only used to say which write failed.
  const char* name;
  std::function<void(TBitmap&)> write;
};

// Each kind of write once, between two fills of the whole picture in one
// colour: the second fill must leave nothing of it.
TEST(CanvasDamage, AFillAfterEachKindOfWriteLeavesNothingOfIt)
{
  // Only the pen and smoothing are set here; the write cases that skip this helper keep the black
  // pen set before them.
  auto pen = [](TCanvas& c, TPenStyle style, int width, bool smooth) {
    c.Pen()->SetColor(clRed);
    c.Pen()->SetStyle(style);
    c.Pen()->SetWidth(width);
    c.SetSmooth(smooth);
  };
  const std::vector<WriteCase> cases = {
      {"thin line", [&](TBitmap& b) { pen(*b.Canvas(), psSolid, 1, false); b.Canvas()->Polyline({{3, 70}, {117, 2}}); }},
      {"dotted line", [&](TBitmap& b) { pen(*b.Canvas(), psDot, 1, false); b.Canvas()->Polyline({{3, 60}, {110, 9}}); }},
      {"wide line", [&](TBitmap& b) { pen(*b.Canvas(), psSolid, 5, false); b.Canvas()->Polyline({{3, 60}, {60, 5}, {110, 60}}); }},
      // Steps too short to go band by band, taken as one box: the pen's
      // reach must widen it past the chunk edge at device column 32 or 64.
      {"wide line of short steps", [&](TBitmap& b) { pen(*b.Canvas(), psSolid, 6, false); b.Canvas()->Polyline({{34, 10}, {35, 30}, {34, 50}, {35, 70}}); }},
      {"smooth wide line of short steps", [&](TBitmap& b) { pen(*b.Canvas(), psSolid, 6, true); b.Canvas()->PolylineF({{34, 10}, {35, 30}, {34, 50}, {35, 70}}); }},
      {"smooth line", [&](TBitmap& b) { pen(*b.Canvas(), psSolid, 3, true); b.Canvas()->Polyline({{3, 60}, {60, 5}, {110, 60}}); }},
      {"smooth hairline", [&](TBitmap& b) { pen(*b.Canvas(), psSolid, 1, true); b.Canvas()->PolylineF({{0.3, 70.2}, {117.6, 1.5}}); }},
      {"smooth wide line", [&](TBitmap& b) { pen(*b.Canvas(), psSolid, 4, true); b.Canvas()->PolylineF({{0.3, 50.2}, {60, 3}, {117.6, 41.5}}); }},
      {"line from far off", [&](TBitmap& b) { pen(*b.Canvas(), psSolid, 1, true); b.Canvas()->PolylineF({{-1e7, 30}, {1e7, 31}}); }},
      {"text", [](TBitmap& b) { b.Canvas()->TextOut(40, 30, "Wg|"); }},
      {"italic text", [](TBitmap& b) { b.Canvas()->Font()->SetStyle(fsItalic); b.Canvas()->Font()->SetSize(18); b.Canvas()->TextOut(40, 30, "fff"); }},
      {"turned text", [](TBitmap& b) { b.Canvas()->Font()->SetOrientation(900); b.Canvas()->TextOut(40, 60, "Turned"); }},
      {"smooth text between pixels", [](TBitmap& b) { b.Canvas()->SetSmooth(true); b.Canvas()->TextOutF(40.4, 30.7, "Wg"); }},
      {"text in a box", [](TBitmap& b) { b.Canvas()->TextRect(Rect(20, 20, 70, 40), 25, 22, "Wg"); }},
      {"polygon", [](TBitmap& b) { b.Canvas()->Polygon({{10, 10}, {100, 20}, {50, 70}}); }},
      {"smooth polygon", [](TBitmap& b) { b.Canvas()->SetSmooth(true); b.Canvas()->PolygonF({{10.5, 10}, {100, 20.5}, {50, 70}}); }},
      {"ellipse", [](TBitmap& b) { b.Canvas()->Ellipse(10, 10, 90, 60); }},
      {"smooth ellipse", [](TBitmap& b) { b.Canvas()->SetSmooth(true); b.Canvas()->EllipseF(10.5, 10, 90, 60.5); }},
      {"arc", [](TBitmap& b) { b.Canvas()->Arc(10, 10, 90, 60, 90, 10, 10, 60); }},
      {"pie", [](TBitmap& b) { b.Canvas()->Pie(10, 10, 90, 60, 90, 10, 10, 60); }},
      {"chord", [](TBitmap& b) { b.Canvas()->Chord(10, 10, 90, 60, 90, 10, 10, 60); }},
      {"rectangle", [](TBitmap& b) { b.Canvas()->Rectangle(10, 10, 90, 60); }},
      {"rounded rectangle", [](TBitmap& b) { b.Canvas()->RoundRect(10, 10, 90, 60, 9, 9); }},
      {"hatched fill", [](TBitmap& b) { b.Canvas()->Brush()->SetStyle(bsCross); b.Canvas()->FillRect(Rect(5, 5, 100, 50)); }},
      {"frame", [](TBitmap& b) { b.Canvas()->FrameRect(Rect(5, 5, 100, 50)); }},
      {"inverted", [](TBitmap& b) { b.Canvas()->InvertRect(Rect(5, 5, 100, 50)); }},
      {"pixel", [](TBitmap& b) { b.Canvas()->SetPixels(77, 33, clBlue); }},
      {"drawn picture", [](TBitmap& b) { b.Canvas()->Draw(50, 20, &DamageStamp()); }},
      {"stretched picture", [](TBitmap& b) { b.Canvas()->StretchDraw(Rect(5, 5, 100, 50), &DamageStamp()); }},
      {"copied rectangle", [](TBitmap& b) { b.Canvas()->CopyRect(Rect(5, 5, 100, 50), *DamageStamp().Canvas(), Rect(0, 0, 13, 9)); }},
      {"fill in the viewport's place", [](TBitmap& b) {
         // With the origin at 33,17, the fill lands at logical 33..53 by 17..37, and that is where
         // it has to count as written.
         b.Canvas()->SetViewportOrg(33, 17);
         b.Canvas()->Brush()->SetColor(clBlue);
         b.Canvas()->FillRect(Rect(0, 0, 20, 20));
         // The origin is restored so the closing whole-picture fill covers the picture from 0,0.
         b.Canvas()->SetViewportOrg(0, 0);
       }},
      {"scan line", [](TBitmap& b) { b.ScanLine(33)[40] = 7; }},
      {"scan line kept and written after a fill", [](TBitmap& b) {
         // The pointer is taken before the fill and written through after it, so the write happens
         // after the canvas fill has run.
         std::uint8_t* line = b.ScanLine(20);
         b.Canvas()->FillRect(Rect(0, 0, b.Width(), b.Height()));
         // Byte 120 is the first byte of pixel 30 in a row of 4-byte pixels.
         line[120] = 9;
       }},
      {"Qt's painter", [](TBitmap& b) { QPainter(&BitmapImage(b)).fillRect(QRect(50, 30, 3, 3), Qt::blue); }},
      {"written while the canvas announces a change", [](TBitmap& b) {
         TBitmap* self = &b;
         // The handler paints through QPainter while the fill on the next line announces its
         // change, so pixels change during a canvas call.
         b.Canvas()->OnChanging = [self](TObject*) { QPainter(&BitmapImage(*self)).fillRect(QRect(70, 40, 2, 2), Qt::blue); };
         b.Canvas()->FillRect(Rect(0, 0, 4, 4));
         // The handler is cleared before the closing whole-picture fill, so it does not paint
         // again then.
         b.Canvas()->OnChanging = nullptr;
       }},
      {"assigned", [](TBitmap& b) { b.Assign(&DamageStamp()); b.SetSize(120, 80); }},
  };
  for (const double ratio : {1.0, 2.0}) {
    for (const WriteCase& c : cases) {
      // Each case gets a fresh pair, so no damage from one case carries into the next.
      Pair pair(120, 80, ratio);
      pair.Both([&](TBitmap& b) {
        b.Canvas()->Brush()->SetColor(clWhite);
        b.Canvas()->FillRect(Rect(0, 0, b.Width(), b.Height()));
        b.Canvas()->Pen()->SetColor(clBlack);
        b.Canvas()->Font()->SetColor(clBlack);
        c.write(b);
        // Smoothing and brush style are reset because some cases change them, so the closing fill
        // is a plain solid white rectangle in every case.
        b.Canvas()->SetSmooth(false);
        b.Canvas()->Brush()->SetStyle(bsSolid);
        b.Canvas()->Brush()->SetColor(clWhite);
        // This fill covers every pixel, so any pixel still different after it is one the tracked
        // bitmap skipped while believing it was white.
        b.Canvas()->FillRect(Rect(0, 0, b.Width(), b.Height()));
      });
      EXPECT_EQ(pair.Difference(), "") << c.name << " at ratio " << ratio;
    }
  }
}

// What a pan frame gains: the chunks a thin line crossing the picture passes
// through are written again, not the whole picture.
TEST(CanvasDamage, ALineAcrossMarksItsTrailOnly)
{
  for (const bool smooth : {false, true}) {
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    // At ratio 2 the 800 by 600 picture is 1600 by 1200 device pixels, which is the grid the loops
    // below walk.
    b.SetDevicePixelRatio(2);
    b.SetSize(800, 600);
    TCanvas& c = *b.Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect(Rect(0, 0, 800, 600));
    c.SetSmooth(smooth);
    // The path runs corner to corner and then back along the bottom row.
    c.PolylineF({{0, 0}, {800, 600}, {0, 599}});
    const Damage& damage = c.Data()->damage;
    // Chunk returns this value only for a chunk whose content is known to be white; any other
    // value counts as unknown.
    const std::uint32_t white = 0xFFFFFFFFu;
    int unknown = 0, chunks = 0;
    for (int y = 0; y < 1200; ++y)
      for (int x = 0; x < 1600; x += Damage::kChunk, ++chunks)
        unknown += damage.Chunk(x, y) != white ? 1 : 0;
    // Fewer than a tenth of the chunks may be marked, or the line would cost nearly a
    // whole-picture write.
    EXPECT_LT(unknown, chunks / 10) << "smooth " << smooth;
    EXPECT_GT(unknown, 2 * 1200) << "smooth " << smooth;  // each row's two crossings
    // A second whole white fill must make the marked chunks known as white again. Column 800 is
    // checked every 7th device row, through the middle where the diagonal passed.
    c.FillRect(Rect(0, 0, 800, 600));
    for (int y = 0; y < 1200; y += 7)
      ASSERT_EQ(damage.Chunk(800, y), white) << y;
  }
}

}  // namespace
}  // namespace vrk

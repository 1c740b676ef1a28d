// The map control's view of large images: the tiled store, drawing from it
// as the whole image was drawn before, the pixel limit and failed loads.

#include "geo/geomap.h"
#include "geo/geomap_tiles_p.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipbrd.h"
#include "platform/jpeg.h"

#include "common/errormessage.h"
#include "geomap_fixture.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

constexpr TColor kViewSilver = static_cast<TColor>(0xC0C0C0);

using vrk::test::Message;

// Every pixel its own colour, so that a pixel picked or averaged from the
// wrong place shows.
std::unique_ptr<TBitmap> NoiseMap(int w, int h)
{
  auto bmp = std::make_unique<TBitmap>(w, h);
  bmp->SetPixelFormat(pf24bit);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = bmp->ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const unsigned v = static_cast<unsigned>(x * 2654435761u ^ y * 40503u) * 2246822519u;
      p[0] = static_cast<std::uint8_t>(v >> 24);
      p[1] = static_cast<std::uint8_t>(v >> 16);
      p[2] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  return bmp;
}

// Gradients: neighbouring pixels differ little, so averages over slightly
// different boxes differ little too.
std::unique_ptr<TBitmap> SmoothMap(int w, int h)
{
  auto bmp = std::make_unique<TBitmap>(w, h);
  bmp->SetPixelFormat(pf24bit);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = bmp->ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>((x + y) * 255 / (w + h));
    }
  }
  return bmp;
}

// The picture the control showed when it drew its map through the canvas
// from one whole bitmap: above the cache limit the visible part stretched,
// below it the whole map stretched into a cache copied at the view's offset.
std::unique_ptr<TBitmap> WholeMapView(TBitmap& image, int w, int h, double mag, TPoint tl, bool antiAlias,
                                      double cacheLimit = 2.0 / 3.0)
{
  auto out = std::make_unique<TBitmap>(w, h);
  out->SetPixelFormat(pf32bit);
  TCanvas& c = *out->Canvas();
  c.Brush()->SetColor(kViewSilver);
  c.FillRect(Rect(0, 0, w, h));
  const TCanvas::TStretchMode mode = antiAlias ? TCanvas::smHalftone : TCanvas::smColorOnColor;
  const int mw = image.Width(), mh = image.Height();
  auto part = [&](TBitmap& source, double srcLeft, double srcTop, double scale) {
    const double x0 = std::max(srcLeft, 0.0), y0 = std::max(srcTop, 0.0);
    const double x1 = std::min(srcLeft + w / scale, static_cast<double>(source.Width()));
    const double y1 = std::min(srcTop + h / scale, static_cast<double>(source.Height()));
    if (!(x1 > x0) || !(y1 > y0))
      return;
    const int sx0 = static_cast<int>(std::floor(x0)), sy0 = static_cast<int>(std::floor(y0));
    const int sx1 = static_cast<int>(std::ceil(x1)), sy1 = static_cast<int>(std::ceil(y1));
    c.CopyRect(Rect(RoundInt((sx0 - srcLeft) * scale), RoundInt((sy0 - srcTop) * scale),
                    RoundInt((sx1 - srcLeft) * scale), RoundInt((sy1 - srcTop) * scale)),
               *source.Canvas(), Rect(sx0, sy0, sx1, sy1));
  };
  if (mag >= cacheLimit) {
    c.SetStretchMode(mode);
    part(image, tl.X, tl.Y, mag);
    return out;
  }
  TBitmap cache;
  cache.SetPixelFormat(pf32bit);
  const int cw = std::max(RoundInt(mw * mag), 1), ch = std::max(RoundInt(mh * mag), 1);
  cache.SetSize(cw, ch);
  cache.Canvas()->SetStretchMode(mode);
  cache.Canvas()->CopyRect(Rect(0, 0, cw, ch), *image.Canvas(), Rect(0, 0, mw, mh));
  c.SetStretchMode(TCanvas::smColorOnColor);
  part(cache, RoundInt(mag * tl.X), RoundInt(mag * tl.Y), 1.0);
  return out;
}

int ChannelDifference(TColor a, TColor b)
{
  int most = 0;
  for (int shift : {0, 8, 16})
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

class GeoMapView : public test::MapFixture {
protected:
  GeoMapView() : MapFixture("vrk_geomapview_") {}
  void SetUp() override
  {
    MapFixture::SetUp();
    map->SetBounds(0, 0, kW, kH);
  }

  // The largest difference of a colour channel between the control and the
  // expected view, inside the frame; where records the first pixel off.
  int MostDifferent(TBitmap& expected, TPoint* where = nullptr)
  {
    TCanvas& shown = *map->ControlBitmap()->Canvas();
    int most = 0;
    for (int y = 1; y < kH - 1; ++y)
      for (int x = 1; x < kW - 1; ++x) {
        const int d = ChannelDifference(shown.Pixels(x, y), expected.Canvas()->Pixels(x, y));
        if (d > most && where != nullptr && most == 0)
          *where = TPoint{x, y};
        most = std::max(most, d);
      }
    return most;
  }

  static constexpr int kW = 300, kH = 220;
};

struct View {
  double mag;
  TPoint topLeft;
};

// Magnifications from the cache limit up draw from the full image; below it
// picked pixels come from the full image too: the same pixels as before.
TEST_F(GeoMapView, ViewsMatchTheWholeImageDrawnThroughTheCanvas)
{
  auto image = NoiseMap(1203, 917);  // several tiles, odd sizes
  map->SetMapBitMap(*image);
  map->WaitForMapLevels();
  const View exact[] = {{1, {0, 0}},      {1, {257, 301}},  {1, {1100, 800}}, {1, {-20, -7}},
                        {2, {250, 255}},  {3.7, {600, 17}}, {1.5, {-3, 800}}, {0.8, {40, 20}},
                        {0.7, {1000, 0}}, {10, {511, 511}}};
  for (bool antiAlias : {false, true})
    for (const View& v : exact) {
      SCOPED_TRACE(testing::Message() << "mag " << v.mag << " at " << v.topLeft.X << "," << v.topLeft.Y
                                      << (antiAlias ? " averaged" : " picked"));
      map->SetAntiAlias(antiAlias);
      map->SetMagnification(v.mag);
      map->SetTopLeft(v.topLeft);
      EXPECT_EQ(MostDifferent(*WholeMapView(*image, kW, kH, v.mag, v.topLeft, antiAlias)), 0);
    }
  const View small[] = {{0.5, {10, 10}}, {0.3, {400, 300}}, {0.25, {0, 0}}, {0.13, {-100, 50}}, {0.1, {0, 0}}};
  map->SetAntiAlias(false);
  for (const View& v : small) {
    SCOPED_TRACE(testing::Message() << "mag " << v.mag << " at " << v.topLeft.X << "," << v.topLeft.Y);
    map->SetMagnification(v.mag);
    map->SetTopLeft(v.topLeft);
    EXPECT_EQ(MostDifferent(*WholeMapView(*image, kW, kH, v.mag, v.topLeft, false)), 0);
  }
  // A raised cache limit moves the border between the two ways.
  map->SetAntiAlias(true);
  map->SetCacheMagLimit(0.5);
  map->SetMagnification(0.55);
  map->SetTopLeft(TPoint{99, 33});
  EXPECT_EQ(MostDifferent(*WholeMapView(*image, kW, kH, 0.55, TPoint{99, 33}, true, 0.5)), 0);
}

// At device pixel ratio 2 the map lands where it does at ratio 1, read in
// the control's coordinates, and fills the view (nothing of the picture
// before, such as the empty map's message, shows through).
TEST_F(GeoMapView, AtRatioTwoTheViewsAreThoseOfRatioOne)
{
  auto image = NoiseMap(640, 480);
  map->SetMapBitMap(*image);
  map->WaitForMapLevels();
  map->ControlBitmap()->SetDevicePixelRatio(2);
  const View views[] = {{1, {0, 0}}, {1, {257, 201}}, {2, {250, 255}}, {1, {-20, -7}}};
  for (const View& v : views) {
    SCOPED_TRACE(testing::Message() << "mag " << v.mag << " at " << v.topLeft.X << "," << v.topLeft.Y);
    map->SetMagnification(v.mag);
    map->SetTopLeft(v.topLeft);
    map->Repaint();
    TPoint where{-1, -1};
    EXPECT_EQ(MostDifferent(*WholeMapView(*image, kW, kH, v.mag, v.topLeft, false), &where), 0)
        << "first at " << where.X << "," << where.Y;
  }
}

// Averaged views below the cache limit come from the reduced levels: at
// half size exactly the whole image's averages, elsewhere within rounding
// on a picture without sharp edges.
TEST_F(GeoMapView, ReducedLevelsGiveTheAveragedViews)
{
  auto noise = NoiseMap(1200, 900);
  map->SetMapBitMap(*noise);
  map->WaitForMapLevels();
  map->SetMagnification(0.5);
  map->SetTopLeft(TPoint{321, 123});
  EXPECT_EQ(MostDifferent(*WholeMapView(*noise, kW, kH, 0.5, TPoint{321, 123}, true)), 0);

  auto smooth = SmoothMap(3100, 1500);
  map->SetMapBitMap(*smooth);
  map->WaitForMapLevels();
  const View views[] = {{0.25, {0, 0}}, {0.3, {700, 333}}, {0.125, {64, 64}}, {0.11, {0, 0}}, {0.6, {900, 700}}};
  for (const View& v : views) {
    SCOPED_TRACE(testing::Message() << "mag " << v.mag);
    map->SetMagnification(v.mag);
    map->SetTopLeft(v.topLeft);
    EXPECT_LE(MostDifferent(*WholeMapView(*smooth, kW, kH, v.mag, v.topLeft, true)), 3);
  }
  // The smallest magnification ZoomFitPage gives, below the clamp of SetMagnification.
  map->ZoomFitPage();
  EXPECT_LT(map->Magnification(), 0.1);
  EXPECT_LE(MostDifferent(*WholeMapView(*smooth, kW, kH, map->Magnification(), TPoint{0, 0}, true)), 3);
}

TEST_F(GeoMapView, MapImageIsTheWholePictureAndCopiesDrawFromIt)
{
  auto image = NoiseMap(700, 530);
  map->SetMapBitMap(*image);
  const TBitmap& whole = map->MapImage();
  ASSERT_EQ(whole.Width(), 700);
  ASSERT_EQ(whole.Height(), 530);
  for (int y : {0, 255, 256, 529})
    for (int x : {0, 255, 256, 511, 512, 699})
      EXPECT_EQ(const_cast<TBitmap&>(whole).Canvas()->Pixels(x, y), image->Canvas()->Pixels(x, y)) << x << "," << y;

  TBitmap part;
  map->SetAntiAlias(false);
  map->CopyToBMP(part, TPoint{0, 0}, 1.0, 250, 250, 270, 262);
  ASSERT_EQ(part.Width(), 20);
  ASSERT_EQ(part.Height(), 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(part.Canvas()->Pixels(x, y), image->Canvas()->Pixels(250 + x, 250 + y));
}

// A JPEG map is decoded row by row into its tiles, to the same pixels as
// the whole-picture decoder gives.
TEST_F(GeoMapView, JpegMapsDecodeAsTheWholePictureDecoderDoes)
{
  auto image = SmoothMap(613, 300);
  TJPEGImage jpeg;
  jpeg.Assign(image.get());
  jpeg.SaveToFile(Path("map.jpg"));
  TJPEGImage decoded;
  decoded.LoadFromFile(Path("map.jpg"));
  TBitmap expected;
  expected.Assign(&decoded);
  int progressEnds = 0;
  map->OnDataLoading = [&](TObject* sender, TProgressStage stage, int percent, bool, const TRect&,
                           const std::string&) {
    EXPECT_EQ(sender, map.get());
    progressEnds += stage == psEnding && percent == 100;
  };
  map->SetMapImgName(Path("map.jpg"));
  EXPECT_EQ(progressEnds, 1);
  TBitmap& whole = const_cast<TBitmap&>(map->MapImage());
  for (int y = 0; y < 300; y += 7)
    for (int x = 0; x < 613; x += 5)
      ASSERT_EQ(whole.Canvas()->Pixels(x, y), expected.Canvas()->Pixels(x, y)) << x << "," << y;
}

TEST_F(GeoMapView, PixelLimitIsAPropertyThatOvertakesThePictureReaders)
{
  EXPECT_EQ(map->MaxMapPixels(), 38000000);
  map->SetMaxMapPixels(1200);
  EXPECT_EQ(Message([&] { map->SetMapBitMap(*NoiseMap(40, 31)); }),
            "Component \"Map1\": Cannot use map image, maximum of 1200 pixels exceeded (size of map is 40 x 31)");
  EXPECT_EQ(Message([&] { map->SetMapBitMap(*NoiseMap(40, 30)); }), "no error");
  EXPECT_EQ(map->MapWidth(), 40);

  // Files: refused from the header, before any decoding is reported; taken
  // when the map's limit allows, whatever the readers' own limit.
  auto image = NoiseMap(300, 200);
  image->SaveToFile(Path("map.bmp"));
  TJPEGImage jpeg;
  jpeg.Assign(image.get());
  jpeg.SaveToFile(Path("map.jpg"));
  int progress = 0;
  map->OnDataLoading = [&](TObject*, TProgressStage, int, bool, const TRect&, const std::string&) { ++progress; };
  const std::int64_t readers = TGraphic::MaxPixels();
  for (const char* name : {"map.bmp", "map.jpg"}) {
    SCOPED_TRACE(name);
    map->SetMaxMapPixels(300 * 200 - 1);
    progress = 0;
    const std::string shown = map->MapImgName();
    EXPECT_EQ(Message([&] { map->SetMapImgName(Path(name)); }),
              "Component \"Map1\": Cannot use map image, maximum of 59999 pixels exceeded (size of map is 300 x 200): \"" +
                  Path(name) + "\"");
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(map->MapImgName(), shown);

    TGraphic::SetMaxPixels(1000);
    map->SetMaxMapPixels(300 * 200);
    EXPECT_EQ(Message([&] { map->SetMapImgName(Path(name)); }), "no error");
    EXPECT_EQ(map->MapWidth(), 300);
    EXPECT_EQ(TGraphic::MaxPixels(), 1000);
    TGraphic::SetMaxPixels(readers);
  }
}

TEST_F(GeoMapView, BadFilesNameTheFileAndKeepTheMap)
{
  auto image = NoiseMap(400, 300);
  TJPEGImage jpeg;
  jpeg.Assign(image.get());
  jpeg.SaveToFile(Path("whole.jpg"));
  std::ifstream in(Path("whole.jpg"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(Path("cut.jpg"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::string corrupt = bytes;
  for (std::size_t i = corrupt.size() / 3; i < corrupt.size() / 3 + 64; ++i)
    corrupt[i] = static_cast<char>(0xFF);
  std::ofstream(Path("corrupt.jpg"), std::ios::binary) << corrupt;
  std::ofstream(Path("garbage.bmp"), std::ios::binary) << "BM this is no bitmap at all";

  map->SetMapBitMap(*NoiseMap(320, 240));
  map->SetTopLeft(TPoint{7, 9});
  map->Repaint();
  const TColor before = map->ControlBitmap()->Canvas()->Pixels(50, 60);
  map->SetMaxMapPixels(100000);
  for (const char* name : {"cut.jpg", "corrupt.jpg", "garbage.bmp", "whole.jpg"}) {
    SCOPED_TRACE(name);
    const std::string message = Message([&] { map->SetMapImgName(Path(name)); });
    EXPECT_NE(message.find("\"" + Path(name) + "\""), std::string::npos) << message;
    EXPECT_EQ(map->MapImgName(), "$unknown$");
    EXPECT_EQ(map->MapWidth(), 320);
    EXPECT_EQ(map->TopLeft(), (TPoint{7, 9}));
    map->Repaint();
    EXPECT_EQ(map->ControlBitmap()->Canvas()->Pixels(50, 60), before);
  }
}

// A paint composes into the control's picture what the drawing image holds
// (which the clipboard and the printer copy), in the drawing image's font
// whatever the control's own.
TEST_F(GeoMapView, PaintShowsWhatTheDrawingImageHolds)
{
  auto sameAsClipboard = [&] {
    map->CopyToClipboard();
    TBitmap copied;
    if (!Clipboard().GetBitmap(copied))
      return -1;
    int differ = 0;
    for (int y = 2; y < kH - 2; ++y)
      for (int x = 2; x < kW - 2; ++x)
        differ += copied.Canvas()->Pixels(x, y) != map->ControlBitmap()->Canvas()->Pixels(x, y);
    return differ;
  };
  map->Repaint();
  TBitmap empty;
  empty.Assign(map->ControlBitmap());
  map->Font()->SetSize(30);
  map->Repaint();
  for (int y = 0; y < kH; y += 3)
    for (int x = 0; x < kW; x += 2)
      ASSERT_EQ(map->ControlBitmap()->Canvas()->Pixels(x, y), empty.Canvas()->Pixels(x, y));
  EXPECT_EQ(sameAsClipboard(), 0);

  map->SetMapBitMap(*NoiseMap(500, 400));
  map->SetShowGrat(sgPoints);
  map->AddCalibPoint(45, 10, 100, 100);
  map->OnDataRendered = [](TObject*, TCanvas& c) { c.TextOut(20, 20, "rendered"); };
  for (double mag : {1.0, 0.4, 2.5}) {
    SCOPED_TRACE(mag);
    map->SetMagnification(mag);
    EXPECT_EQ(sameAsClipboard(), 0);
  }
}

// ---- The tile store ------------------------------------------------------------------------

std::unique_ptr<detail::MapTiles> Store(TBitmap& image, std::int64_t budget)
{
  auto tiles = std::make_unique<detail::MapTiles>(image.Width(), image.Height(), budget);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(image.Width()));
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x)
      row[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 13);
    tiles->PutRow(y, row.data());
  }
  tiles->Finish();
  return tiles;
}

TEST(MapTiles, LevelsHalveDownToOneTile)
{
  TBitmap shape(1000, 300);
  auto tiles = Store(shape, 0);
  ASSERT_EQ(tiles->Levels(), 3);
  EXPECT_EQ(tiles->Width(1), 500);
  EXPECT_EQ(tiles->Height(1), 150);
  EXPECT_EQ(tiles->Width(2), 250);
  EXPECT_EQ(tiles->Height(2), 75);
  tiles->WaitUntilBuilt();
  EXPECT_EQ(tiles->ReadyLevels(), 3);
  // Level 1's pixel (x, y) is the rounded mean of level 0's 2 x 2 block.
  TBitmap out(1, 1);
  out.SetPixelFormat(pf32bit);
  detail::DrawTiles(*tiles, 1, out, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Rect(300, 100, 301, 101), false);
  std::uint32_t sum = 0;
  for (int dy : {0, 1})
    for (int dx : {0, 1})
      sum += (static_cast<std::uint32_t>(600 + dx) * 7 + (200 + dy) * 13) & 0xFF;
  EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(out.ScanLine(0)) & 0xFF, (sum + 2) / 4);
}

// Each level is the rounded mean of the up to 2 x 2 pixels of the one above,
// odd last rows and columns included; the reduced levels follow the rows
// band by band while they come, and all are whole when Finish returns.
TEST(MapTiles, ReducedLevelsFollowTheRowsAsTheyCome)
{
  const int w = 1001, h = 701;
  auto pixel = [](int x, int y) {
    return 0xFF000000u | (static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u) & 0xFFFFFFu);
  };
  // The levels as plain loops compute them.
  std::vector<std::vector<std::uint32_t>> expected(1);
  std::vector<std::pair<int, int>> sizes{{w, h}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      expected[0].push_back(pixel(x, y));
  while (sizes.back().first > detail::kTileSide || sizes.back().second > detail::kTileSide) {
    const auto [uw, uh] = sizes.back();
    const int lw = (uw + 1) / 2, lh = (uh + 1) / 2;
    std::vector<std::uint32_t> level;
    for (int y = 0; y < lh; ++y)
      for (int x = 0; x < lw; ++x) {
        std::uint32_t out = 0xFF000000u;
        for (int shift : {0, 8, 16}) {
          unsigned sum = 0, n = 0;
          for (int yy = 2 * y; yy < std::min(2 * y + 2, uh); ++yy)
            for (int xx = 2 * x; xx < std::min(2 * x + 2, uw); ++xx, ++n)
              sum += (expected.back()[static_cast<std::size_t>(yy) * uw + xx] >> shift) & 0xFF;
          out |= ((sum + n / 2) / n) << shift;
        }
        level.push_back(out);
      }
    expected.push_back(std::move(level));
    sizes.emplace_back(lw, lh);
  }

  detail::MapTiles tiles(w, h, 0);
  ASSERT_EQ(tiles.Levels(), static_cast<int>(sizes.size()));
  std::vector<std::uint32_t> row(w);
  auto put = [&](int from, int to) {
    for (int y = from; y < to; ++y) {
      for (int x = 0; x < w; ++x)
        row[x] = pixel(x, y);
      tiles.PutRow(y, row.data());
    }
  };
  put(0, 600);
  EXPECT_EQ(tiles.FilledRows(0), 600);
  // The two whole bands are halved while the third fills.
  for (int i = 0; i < 10000 && tiles.FilledRows(1) < 256; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(tiles.FilledRows(1), 256);
  EXPECT_EQ(tiles.FilledRows(2), 128);
  EXPECT_EQ(tiles.ReadyLevels(), 0);
  put(600, h);
  tiles.Finish();
  EXPECT_EQ(tiles.ReadyLevels(), tiles.Levels());
  for (int level = 0; level < tiles.Levels(); ++level) {
    SCOPED_TRACE(level);
    const auto [lw, lh] = sizes[level];
    ASSERT_EQ(tiles.Width(level), lw);
    ASSERT_EQ(tiles.Height(level), lh);
    EXPECT_EQ(tiles.FilledRows(level), lh);
    TBitmap out(lw, lh);
    out.SetPixelFormat(pf32bit);
    const TRect all = Rect(0, 0, lw, lh);
    detail::DrawTiles(tiles, level, out, all, all, all, false);
    for (int y = 0; y < lh; ++y)
      ASSERT_EQ(std::memcmp(out.ScanLine(y), expected[level].data() + static_cast<std::size_t>(y) * lw,
                            static_cast<std::size_t>(lw) * 4), 0) << "row " << y;
  }
}

// Tiles beyond the budget wait in the scratch file and come back unchanged.
TEST(MapTiles, BudgetKeepsTilesInAScratchFile)
{
  TBitmap shape(1500, 1100);
  auto kept = Store(shape, 0);
  auto budgeted = Store(shape, 4 * detail::kTileBytes);
  kept->WaitUntilBuilt();
  budgeted->WaitUntilBuilt();
  EXPECT_LE(budgeted->ResidentBytes(), 4 * detail::kTileBytes);
  EXPECT_GT(kept->ResidentBytes(), 30 * detail::kTileBytes);
  for (int level = 0; level < kept->Levels(); ++level) {
    const int w = kept->Width(level), h = kept->Height(level);
    TBitmap a(w, h), b(w, h);
    a.SetPixelFormat(pf32bit);
    b.SetPixelFormat(pf32bit);
    const TRect all = Rect(0, 0, w, h);
    detail::DrawTiles(*kept, level, a, all, all, all, false);
    detail::DrawTiles(*budgeted, level, b, all, all, all, false);
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(w) * 4), 0)
          << "level " << level << " row " << y;
  }
  EXPECT_LE(budgeted->ResidentBytes(), 4 * detail::kTileBytes);
}

}  // namespace
}  // namespace vrk
